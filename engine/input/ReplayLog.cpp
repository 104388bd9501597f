/*
 * Names a feed log, builds its status lines and appends to it through a file descriptor. WriteLine
 * passes converted text to WriteRaw, which settles an outstanding loss note first and then hands
 * the bytes to WriteWhole. FLost and FNoted outlive Close, so lines lost in one log are noted in
 * the next one opened.
 */
#include "engine/input/ReplayLog.h"

#include "common/Cp1252.h"
#include "common/DateTime.h"
#include "common/FileNames.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

std::string ReplayLogName(const TInputSessionText& S, const std::string& AppTitle, const std::string& DateIso) {
  std::string Name;
  if (S.EventName.empty())
    Name = AppTitle + "_" + DateIso + ".log";
  else if (S.SessionCode.empty())
    Name = S.EventName + "(" + S.TrackName + ")-" + S.RunName + "_" + S.Series + "_" + DateIso + ".log";
  else
    Name = S.EventName + "(" + S.TrackName + ")-" + S.RunName + "_(" + S.SessionCode + ")_" + DateIso + ".log";
  return CleanFileName(Name);
}

std::string StatusRecordLine(const std::string& SessionCode, const std::string& EventText, const std::string& Addr,
                             const std::string& Port, const std::string& AppTitle, const std::string& VersionText,
                             const std::string& DateTimeText) {
  // The bar is already an 8-bit byte and is joined outside the UTF-8 conversion, because a lone A6
  // is not valid UTF-8.
  const std::string Bar = "\xA6";
  return "$V" + Bar + "N" + Bar + "1" + Bar + Utf8ToCp1252(SessionCode) + Bar + "0" + Bar + "0" + Bar +
         Utf8ToCp1252(EventText + " (" + Addr + ":" + Port + ") : " + AppTitle + " " + VersionText + " " +
                      DateTimeText) +
         "\r\n";
}

bool TReplayLog::Open(const std::string& Path, bool Truncate) {
  Close();
  // O_APPEND puts each write at the current end, so after a failed line is cut off the next one
  // starts where that line began.
  FFile = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_APPEND | (Truncate ? O_TRUNC : 0), 0644);
  if (FFile >= 0) FPath = Path;
  return FFile >= 0;
}

void TReplayLog::Close() {
  if (FFile >= 0) ::close(FFile);
  FFile = -1;
  FPath.clear();
}

bool TReplayLog::WriteWhole(const std::string& Bytes) {
  struct stat Info {};
  if (::fstat(FFile, &Info) != 0) return false;
  const off_t Start = Info.st_size;
  size_t Done = 0;
  while (Done < Bytes.size()) {
    const ssize_t N = ::write(FFile, Bytes.data() + Done, Bytes.size() - Done);
    // An interrupted write has stored nothing and is repeated. A return of 0 counts as a failure
    // below, so the loop cannot spin.
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) {
      // Nothing of a line that could not be written whole stays.
      if (Done > 0 && ::ftruncate(FFile, Start) != 0) {
      }
      return false;
    }
    Done += static_cast<size_t>(N);
  }
  return true;
}

bool TReplayLog::WriteRaw(const std::string& Bytes) {
  if (FFile < 0) return false;
  if (FLost > 0) {
    const std::string Note = Utf8ToCp1252(LossNote(FLost, FormatDateTime("yyyy-mm-dd hh:nn:ss", Now()))) + "\r\n";
    if (WriteWhole(Note)) {
      FNoted += FLost;
      FLost = 0;
    }
  }
  // While the note itself cannot be written, FLost stays above 0 and the bytes are not tried, so
  // no line follows a gap without its note. With 3 lines lost, a further block of two lines makes
  // 5.
  if (FLost == 0 && WriteWhole(Bytes)) return true;
  const uint64_t Lines = static_cast<uint64_t>(std::count(Bytes.begin(), Bytes.end(), '\n'));
  FLost += Lines > 0 ? Lines : 1;
  return false;
}

bool TReplayLog::WriteLine(const std::string& Utf8Text) { return WriteRaw(Utf8ToCp1252(Utf8Text) + "\r\n"); }

uint64_t TReplayLog::TakeNotedLoss() { return std::exchange(FNoted, 0); }

std::string TReplayLog::LossNote(uint64_t Lines, const std::string& DateTimeText) {
  return "*** " + std::to_string(Lines) + " lines lost: the log could not be written (disk full?) @" + DateTimeText;
}
