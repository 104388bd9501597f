/*
 * Appends to one log file through a C stream that stays open between writes. Opening again closes
 * the previous file, creates the folder and writes the header, and until that succeeds each write
 * returns false. All methods take the same mutex, so a line and its CR LF are not split by another
 * thread's write.
 */
#include "engine/input/AKSLogs.h"

#include <filesystem>

bool TAKSLogFile::Open(const std::string& Folder, TDateTime When, bool FromReplay) {
  std::lock_guard<std::mutex> Lock(FMutex);
  if (FFile) {
    std::fclose(FFile);  // a failure to close is ignored
    FFile = nullptr;
  }
  FPath = Folder + AKSLogFileName(FKind, When);
  // With the error code no exception is thrown; a folder that could not be made shows up as a
  // failed fopen.
  std::error_code Ec;
  if (!Folder.empty()) std::filesystem::create_directories(Folder, Ec);
  FFile = std::fopen(FPath.c_str(), "ab+");
  if (!FFile) return false;
  // The header starts on its own line: a file that ends inside a line (a
  // connection that ended mid-line) gets a line end first.
  bool EndsInLine = false;
  // In an empty file this seek fails, so EndsInLine stays false and the header gets no blank line
  // before it.
  if (std::fseek(FFile, -1, SEEK_END) == 0) {
    const int Last = std::fgetc(FFile);
    EndsInLine = Last != EOF && Last != '\n';
  }
  // An update stream needs a reposition between reading and writing, and the fgetc above has just
  // read.
  std::fseek(FFile, 0, SEEK_END);
  const std::string Header = (EndsInLine ? "\r\n" : "") + AKSLogHeader(FKind, When, FromReplay) + "\r\n";
  const bool Ok = std::fwrite(Header.data(), 1, Header.size(), FFile) == Header.size() && std::fflush(FFile) == 0;
  if (!Ok) {
    std::fclose(FFile);
    FFile = nullptr;
  }
  return Ok;
}

void TAKSLogFile::Close() {
  std::lock_guard<std::mutex> Lock(FMutex);
  if (FFile) std::fclose(FFile);
  FFile = nullptr;
}

bool TAKSLogFile::IsOpen() const {
  std::lock_guard<std::mutex> Lock(FMutex);
  return FFile != nullptr;
}

std::string TAKSLogFile::Path() const {
  std::lock_guard<std::mutex> Lock(FMutex);
  return FPath;
}

bool TAKSLogFile::Write(std::string_view Bytes) {
  std::lock_guard<std::mutex> Lock(FMutex);
  if (!FFile) return false;
  return std::fwrite(Bytes.data(), 1, Bytes.size(), FFile) == Bytes.size() && std::fflush(FFile) == 0;
}

bool TAKSLogFile::WriteLine(std::string_view Line, bool Flush) {
  std::lock_guard<std::mutex> Lock(FMutex);
  if (!FFile) return false;
  bool Ok = std::fwrite(Line.data(), 1, Line.size(), FFile) == Line.size() && std::fwrite("\r\n", 1, 2, FFile) == 2;
  // The flush stands first in the expression so that it runs even after a short write.
  if (Flush) Ok = std::fflush(FFile) == 0 && Ok;
  return Ok;
}
