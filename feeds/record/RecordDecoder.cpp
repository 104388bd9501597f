// Decoder frame: cutting records out of the feed buffer, the dispatch by
// command and filter box, the result codes and the error log.

#include "feeds/record/RecordDecoder.h"
#include "feeds/record/ReaderHelpers.h"

#include <exception>

#include "common/Cp1252.h"
#include "common/DateTime.h"
#include "common/StringHelpers.h"
#include "model/DebugLog.h"
#include "model/FeedBuffer.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/RefreshFlags.h"
#include "model/SplitWatch.h"
#include "model/TrackOrder.h"
#include "model/TrackSections.h"
#include "common/Numeric.h"
#include "common/Tokens.h"

namespace {

// Codes 100..999 name cars 0..899, codes 1000..1999 cars 0..999; a car
// beyond them gets the general "positions changed" / "no action" code.
int32_t CarResult(int32_t index) {
  if (index < 0 || index > 899) return 2;
  return 100 + index;
}

int32_t CrossingResult(int32_t index) {
  if (index < 0 || index > 999) return 1;
  return 1000 + index;
}

}  // namespace

TRMON::TRMON() {
  rmon::ResetLineResetCounts();
  InputFilters.resize(FilterBoxCount);
  for (int32_t i = 0; i < FilterBoxCount; ++i) {
    InputFilters[i].Caption = kRecordFilterCaptions[i];
    InputFilters[i].Checked = kRecordFilterDefaults[i];
  }
}

TRMON::~TRMON() { CloseErrorLog(); }

bool TRMON::Filter(int32_t box) const {
  return box >= 0 && static_cast<size_t>(box) < InputFilters.size() && InputFilters[box].Checked;
}

// ---------------------------------------------------------------------------
// Cutting records

size_t TRMON::PendingLength(const std::string& buffer) const {
  if (drainBuffer_ == &buffer && drainOffset_ <= buffer.size()) return buffer.size() - drainOffset_;
  return buffer.size();
}

void TRMON::ReleaseBuffer(std::string& buffer) {
  if (drainBuffer_ == &buffer && drainOffset_ > 0 && drainOffset_ <= buffer.size()) buffer.erase(0, drainOffset_);
  drainBuffer_ = nullptr;
  drainOffset_ = 0;
}

void TRMON::CommitOffset(std::string& buffer, size_t offset, bool endOfDrain) {
  const size_t remaining = buffer.size() - offset;
  if (offset == 0) {
    drainBuffer_ = nullptr;
    drainOffset_ = 0;
    return;
  }
  if (remaining == 0) {
    buffer.clear();
  } else if (endOfDrain || remaining <= 4 || (offset >= kMaxStaleText && offset >= remaining)) {
    // Moving the rest costs no more than the text decoded since the last
    // compaction, so cutting stays proportional to the records cut.
    buffer.erase(0, offset);
  } else {
    drainBuffer_ = &buffer;
    drainOffset_ = offset;
    return;
  }
  drainBuffer_ = nullptr;
  drainOffset_ = 0;
}

std::string TRMON::getPacket(std::string& buffer) {
  size_t offset = 0;
  if (drainBuffer_ == &buffer && drainOffset_ <= buffer.size()) offset = drainOffset_;

  const size_t dollar = buffer.find('$', offset);
  if (dollar == std::string::npos) {
    // No record start: the buffer stays as it is, unless the noise has
    // grown past the bound.
    if (buffer.size() - offset > kMaxStaleText) {
      DebugLog("Record feed: dropped " + std::to_string(buffer.size() - offset) +
               " characters of text without a record");
      offset = buffer.size();
    }
    CommitOffset(buffer, offset, true);
    return std::string();
  }
  offset = dollar;  // text before the first "$" is dropped

  const size_t lf = buffer.find('\n', offset);
  if (lf == std::string::npos) {
    // The record waits for its line feed. A "record" that grows past the
    // bound without one keeps only its last "$" (what cutting would keep
    // once the line feed came), or nothing when that is its first.
    if (buffer.size() - offset > kMaxStaleText) {
      size_t last = buffer.rfind('$');
      size_t keep = (last != std::string::npos && last > offset) ? last : buffer.size();
      DebugLog("Record feed: dropped " + std::to_string(keep - offset) + " characters of a record without a line feed");
      offset = keep;
    }
    CommitOffset(buffer, offset, true);
    return std::string();
  }

  std::string record = buffer.substr(offset, lf - offset + 1);
  CommitOffset(buffer, lf + 1, false);

  // A record interrupted by another: keep the text from the last "$".
  const size_t last = record.rfind('$');
  if (last != std::string::npos && last > 0) record.erase(0, last);
  return record;
}

// ---------------------------------------------------------------------------
// Decoding one record

int32_t TRMON::ProcessInput(std::string& buffer) {
  int32_t result = -1;
  LiveSession.TimeFactor = 1;
  // The team car's copy is refreshed whole once a drain ends, not on every
  // crossing of the drain.
  struct TDeferredTeamCar {
    TDeferredTeamCar() { DeferTeamCarRecords(true); }
    ~TDeferredTeamCar() { DeferTeamCarRecords(false); }
  } deferred;

  std::string record;
  bool cut = false;
  try {
    std::string packet = getPacket(buffer);
    cut = !packet.empty();
    if (packet.size() > kMaxRecordLength) {
      DebugLog("Record feed: dropped a record of " + std::to_string(packet.size()) + " characters (more than " +
               std::to_string(kMaxRecordLength) + ")");
      packet.clear();
      StatsMessage.clear();
    } else {
      // Trim the 8-bit text, then decode it once to UTF-8.
      const std::string raw = Trim(packet);
      if (raw.size() < 5) StatsMessage = "malformed packet:" + Cp1252ToUtf8(raw);
      if (raw.size() >= 2) record = Cp1252ToUtf8(raw);
    }
  } catch (...) {
    record.clear();
  }

  // A complete line that holds no readable record (a lone "$", or one too
  // long) is skipped: the drain goes on with the next line.
  if (cut && record.empty()) result = 0;

  if (!record.empty()) {
    ++incount;
    result = 0;
    StatsMessage.clear();

    std::string command;
    bool haveCommand = true;
    try {
      std::string_view line = record;
      command = NextToken(line, delimiter);
    } catch (...) {
      StatsMessage = "Error getting Command - using delimiter:\"" + delimiter + "\"";
      haveCommand = false;
    }

    if (!haveCommand || command.size() < 2) {
      ++count;
    } else {
      try {
        // Only the line crossing reader knows which car's laps it reads:
        // every other record finds the cars' laps realigned.
        if (command != "$L" && RealignmentDeferred()) FinishDeferredRealignment();
        result = Dispatch(command, record);
      } catch (...) {
        ++count;
        WriteErrorLog(record);
        result = 0;
      }
    }

    if (count > 5) {
      SetFilter(BoxTabDelimiter, !Filter(BoxTabDelimiter));
      count = 0;
    }
    if (!StatsMessage.empty()) StatsMessage = LiveSession.TimeOfDay + " - " + StatsMessage;
  }

  // The drain stops on -1: leave the buffer holding only the undecoded text.
  if (result == -1) ReleaseBuffer(buffer);
  // No complete record left (the drains stop at 4 characters or fewer): the
  // drain ends with this record.
  const size_t rest = drainBuffer_ == &buffer && drainOffset_ <= buffer.size() ? drainOffset_ : 0;
  const size_t next = buffer.find('$', rest);
  const bool drainEnds = result == -1 || PendingLength(buffer) <= 4 || next == std::string::npos ||
                         buffer.find('\n', next) == std::string::npos;
  if (drainEnds) {
    // The moves of the control lines the drain held realign the cars' laps
    // here, once, before the windows, the store and the team car's copy
    // read them.
    if (RealignmentDeferred()) {
      try {
        FinishDeferredRealignment();
      } catch (...) {
      }
    }
    SettleTeamCarInfo();
    NoteSplitValues();
  }

  try {
    if (TrackData.Length > 0 && TrackData.TimeLines.empty()) ResetSession();
  } catch (...) {
  }
  return result;
}

int32_t TRMON::Dispatch(const std::string& command, const std::string& record) {
  const bool jumping = JumpingFlag != 0;
  int32_t result = 0;
  switch (command[1]) {
    case 'A':
      if (command == "$A" && Filter(BoxNames) && !jumping) {
        ReadCompetitorRecord(record);
        result = 1;
      }
      break;
    case 'B':
      if (command == "$B" && Filter(BoxRunDescription) && !jumping) ReadRunRecord(record);
      break;
    case 'C':
      if (command == "$COMP" && Filter(BoxCompetitorInfo) && !jumping) {
        ReadCompRecord(record);
        result = 1;
      }
      if (command == "$C" && Filter(BoxClassDescription)) {
        ReadClassRecord(record);
        result = 4;
      }
      break;
    case 'D':
      if (command == "$D" && Filter(BoxResultInfo) && !jumping) result = CarResult(ReadResultRecord(record));
      break;
    case 'E':
      if (command == "$E" && Filter(BoxSettings) && !jumping) ReadSettingRecord(record);
      break;
    case 'F':
      // With the wrong delimiter the command of every "$F" heartbeat is the
      // whole record: counting those is how the delimiter switch notices it.
      if (command == "$F" && Filter(BoxGeneralInfo)) {
        ReadGeneralInfoRecord(record);
        count = 0;
      } else {
        ++count;
      }
      break;
    case 'G':
      if (command == "$G" && Filter(BoxRaceInfo) && !jumping) result = CarResult(ReadRaceInfoRecord(record));
      break;
    case 'H':
      if (command == "$H" && Filter(BoxPracticeQual) && !jumping) {
        result = CarResult(ReadPracticeQualRecord(record));
        BestLapsChanged = 1;
      }
      break;
    case 'Q':
      if (command == "$Q" && Filter(BoxPracticeQual) && !jumping) {
        result = CarResult(ReadQualifyRecord(record));
        LapsChanged = 1;
        BestLapsChanged = 1;
      }
      break;
    case 'I':
      if (command == "$I" && Filter(BoxInit) && !jumping) {
        ReadInitRecord(record);
        result = 9;
      }
      break;
    case 'J':
      if (Filter(BoxPassing) && !jumping) {
        if (command == "$J") {
          ReadPassingRecord(record);
          result = 2;
        } else if (command == "$JQ") {
          ReadQualPassingRecord(record);
          result = 2;
        }
      }
      break;
    case 'L':
      if (command == "$L" && !jumping) result = CrossingResult(getLineCrossing(record));
      break;
    case 'T':
      if (command == "$T" && Filter(BoxTrackDefinition) && !jumping) {
        getTrackInfo(record);
        result = 2;
      }
      break;
    case 'S':
      if ((command == "$STATUS" || command == "$STAT") && Filter(BoxLapRank) && !jumping) ReadStatusRecord(record);
      break;
    default:
      break;
  }
  return result;
}

// ---------------------------------------------------------------------------
// Error log and user messages

void TRMON::OpenErrorLog(const std::string& settingsBase) {
  CloseErrorLog();
  if (settingsBase.empty()) return;
  errorLogPath_ = settingsBase + "_ErrorLog_" + FormatDateTime("yyyy-mm-dd_hhnnss", Now()) + ".log";
  errorLog_ = std::fopen(errorLogPath_.c_str(), "wb");
  if (!errorLog_) errorLogPath_.clear();
}

void TRMON::CloseErrorLog() {
  if (errorLog_) std::fclose(errorLog_);
  errorLog_ = nullptr;
  errorLogPath_.clear();
}

void TRMON::WriteErrorLog(const std::string& record) {
  if (!errorLog_) return;
  // A failed write is ignored: the log must never stop the decoding.
  std::fwrite(record.data(), 1, record.size(), errorLog_);
  std::fputc('\n', errorLog_);
  std::fflush(errorLog_);
}

void TRMON::PostUserMessage(const std::string& text) {
  std::lock_guard<std::mutex> guard(messagesLock_);
  // Bounded: a feed cannot grow the set of distinct texts without limit.
  if (postedMessages_.count(text) || postedMessages_.size() >= 256) return;
  postedMessages_.insert(text);
  userMessages_.push_back(text);
}

std::vector<std::string> TRMON::TakeUserMessages() {
  std::lock_guard<std::mutex> guard(messagesLock_);
  std::vector<std::string> out;
  out.swap(userMessages_);
  return out;
}
