/*
 * Names the replay log, builds its status records and writes its bytes to disk. TReplayLog owns
 * one file at a time, and WriteLine goes through WriteRaw, so both flush after each call.
 */
#include "app/input/ReplayLog.h"

#include "common/Cp1252.h"
#include "common/FileNames.h"

std::string ReplayLogName(const TInputSessionText& S, const std::string& AppTitle, const std::string& DateIso) {
  std::string Name;
  if (S.EventName.empty())
    Name = AppTitle + "_" + DateIso + ".log";
  else if (S.SessionCode.empty())
    Name = S.EventName + "(" + S.TrackName + ")-" + S.RunName + "_" + S.Series + "_" + DateIso + ".log";
  else
    Name = S.EventName + "(" + S.TrackName + ")-" + S.RunName + "_(" + S.SessionCode + ")_" + DateIso + ".log";
  // The whole name is cleaned at the end, so a "/" in an event or track name becomes "_" instead
  // of pointing into a folder.
  return CleanFileName(Name);
}

std::string StatusRecordLine(const std::string& SessionCode, const std::string& EventText, const std::string& Addr,
                             const std::string& Port, const std::string& AppTitle, const std::string& VersionText,
                             const std::string& DateTimeText) {
  // A lone A6 byte is not valid UTF-8, so the bar is joined on after the texts have been
  // converted.
  const std::string Bar = "\xA6";
  return "$V" + Bar + "N" + Bar + "1" + Bar + Utf8ToCp1252(SessionCode) + Bar + "0" + Bar + "0" + Bar +
         Utf8ToCp1252(EventText + " (" + Addr + ":" + Port + ") : " + AppTitle + " " + VersionText + " " +
                      DateTimeText) +
         "\r\n";
}

bool TReplayLog::Open(const std::string& Path, bool Truncate) {
  // The old file is closed even if the new one then fails to open; Path is empty in that case.
  Close();
  FFile = std::fopen(Path.c_str(), Truncate ? "wb" : "ab");
  if (FFile) FPath = Path;
  return FFile != nullptr;
}

void TReplayLog::Close() {
  if (FFile) std::fclose(FFile);
  FFile = nullptr;
  FPath.clear();
}

bool TReplayLog::WriteRaw(const std::string& Bytes) {
  if (!FFile) return false;
  const bool Ok = std::fwrite(Bytes.data(), 1, Bytes.size(), FFile) == Bytes.size();
  // The flush comes first in the test so that it also runs after a short write.
  return std::fflush(FFile) == 0 && Ok;
}

bool TReplayLog::WriteLine(const std::string& Utf8Text) { return WriteRaw(Utf8ToCp1252(Utf8Text) + "\r\n"); }
