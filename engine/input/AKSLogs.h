#pragma once
// The supplier feed's four log files (raw, error, parsed, activity), each
// held open by the client. The raw log takes the received bytes as they
// came; the others take UTF-8 lines ended by CR LF. Every opening writes a
// header line, which starts on a line of its own even when the file ended
// in the middle of a line. A failed write is ignored; a log that failed to
// open stays closed and drops its lines until the next opening. Each file
// has its own lock, so the background consumer and the main thread may
// write the same log (taken after FeedBufferLock, never before it).

#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/input/AKSTexts.h"

class TAKSLogFile {
 public:
  explicit TAKSLogFile(TAKSLogKind Kind) : FKind(Kind) {}
  ~TAKSLogFile() { Close(); }
  TAKSLogFile(const TAKSLogFile&) = delete;
  TAKSLogFile& operator=(const TAKSLogFile&) = delete;

  // Closes the open file and opens Folder + the name for When (appending to
  // an existing file), then writes the header. False when that failed.
  bool Open(const std::string& Folder, TDateTime When, bool FromReplay = false);
  void Close();
  bool IsOpen() const;
  // The path of the file last opened ("" before the first opening).
  std::string Path() const;

  // Bytes as they are (the raw log), flushed.
  bool Write(std::string_view Bytes);
  // A line and CR LF; Flush also flushes the file.
  bool WriteLine(std::string_view Line, bool Flush = true);

 private:
  const TAKSLogKind FKind;
  mutable std::mutex FMutex;
  std::FILE* FFile = nullptr;
  std::string FPath;
};

struct TAKSLogs {
  TAKSLogFile Raw{TAKSLogKind::Raw};
  TAKSLogFile Error{TAKSLogKind::Error};
  TAKSLogFile Parsed{TAKSLogKind::Parsed};
  TAKSLogFile Activity{TAKSLogKind::Activity};
};
