// The replay log of the record feed: an 8-bit text file that holds every
// received feed line byte for byte, status records of type "$V" and comment
// lines beginning "*** ". Callers hold LogWriteLock around every call.
#pragma once

#include "app/input/InputSession.h"

#include <cstdio>
#include <string>

// File name (without folder) of the replay log for the session as it stands:
// the intersession log named after the application when no event is known.
std::string ReplayLogName(const TInputSessionText& Session, const std::string& AppTitle, const std::string& DateIso);

// A status record in the form of a feed record of type "$V", fields separated
// by the broken bar (byte A6), ended by CR LF; 8-bit text.
std::string StatusRecordLine(const std::string& SessionCode, const std::string& EventText, const std::string& Addr,
                             const std::string& Port, const std::string& AppTitle, const std::string& VersionText,
                             const std::string& DateTimeText);

class TReplayLog {
 public:
  TReplayLog() = default;
  ~TReplayLog() { Close(); }
  TReplayLog(const TReplayLog&) = delete;
  TReplayLog& operator=(const TReplayLog&) = delete;

  bool IsOpen() const { return FFile != nullptr; }
  const std::string& Path() const { return FPath; }

  // Opens Path for appending (Truncate false) or as a new, empty file.
  bool Open(const std::string& Path, bool Truncate);
  void Close();

  // Writes the bytes unchanged and flushes; false when the file is not open or
  // the write failed (the caller goes on either way).
  bool WriteRaw(const std::string& Bytes);
  // A comment line: UTF-8 text stored in the 8-bit code page, with CR LF.
  bool WriteLine(const std::string& Utf8Text);

 private:
  std::FILE* FFile = nullptr;
  std::string FPath;
};
