// The replay log of the record feed: an 8-bit text file that holds every
// received feed line byte for byte, status records of type "$V" and comment
// lines beginning "*** ". Callers hold LogWriteLock around every call.
#pragma once

#include "engine/input/InputSession.h"

#include <cstdint>
#include <string>

// File name (without folder) of the replay log for the session as it stands:
// the intersession log named after the application when no event is known.
std::string ReplayLogName(const TInputSessionText& Session, const std::string& AppTitle, const std::string& DateIso);

// A status record in the form of a feed record of type "$V", fields separated
// by the broken bar (byte A6), ended by CR LF; 8-bit text.
std::string StatusRecordLine(const std::string& SessionCode, const std::string& EventText, const std::string& Addr,
                             const std::string& Port, const std::string& AppTitle, const std::string& VersionText,
                             const std::string& DateTimeText);

// Lines are written whole or not at all: a write that fails part-way (a
// full disk) is cut back to the last line end, so the log stays a sequence
// of whole lines. Lines that could not be written are counted; the first
// write that succeeds afterwards is preceded by one comment line that notes
// how many were lost, and TakeNotedLoss tells the caller once.
class TReplayLog {
 public:
  TReplayLog() = default;
  ~TReplayLog() { Close(); }
  TReplayLog(const TReplayLog&) = delete;
  TReplayLog& operator=(const TReplayLog&) = delete;

  bool IsOpen() const { return FFile >= 0; }
  const std::string& Path() const { return FPath; }

  // Opens Path for appending (Truncate false) or as a new, empty file.
  bool Open(const std::string& Path, bool Truncate);
  void Close();

  // Writes the bytes unchanged (their lines whole, or none of them); false
  // when the file is not open or the write failed (the caller goes on
  // either way).
  bool WriteRaw(const std::string& Bytes);
  // A comment line: UTF-8 text stored in the 8-bit code page, with CR LF.
  bool WriteLine(const std::string& Utf8Text);

  // Lines lost and not yet noted in the log.
  uint64_t LostLines() const { return FLost; }
  // The count of lost lines that the log has just noted, once; else 0.
  uint64_t TakeNotedLoss();

  // The comment line that notes lost lines (without its line end).
  static std::string LossNote(uint64_t Lines, const std::string& DateTimeText);

 private:
  bool WriteWhole(const std::string& Bytes);

  int FFile = -1;
  std::string FPath;
  uint64_t FLost = 0;   // lines that could not be written since the last note
  uint64_t FNoted = 0;  // lines noted and not yet taken
};
