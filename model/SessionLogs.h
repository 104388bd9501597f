#pragma once
// The stored session as the live model sees it: the section times it logs,
// the driver stints it keeps a row of, and the log of line crossings it reads
// back for passes and line ranks (and whose flags it corrects after a flag
// period). The model owns no storage: the session store implements the three
// logs and the program connects them at start-up (ConnectSessionLogs). A log
// that is not connected takes no rows and reads as empty, so the model also
// runs without any store.
//
// Every call is made with FeedBufferLock held. A failure of the storage is
// thrown to the caller; the model changes made before the call stay.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/RecordBasics.h"

struct TCompetitorInfo;
struct TStint;

// One SectionLog row: a finished section of a car. A time left unset is not
// written.
struct TSectionLogRow {
  std::string SessionCode, Number, Driver, Section, Status, TrackStatus, PriorCar, LapStatus;
  int32_t TransponderID = 0;
  std::optional<int64_t> ElapsedTime, TOD;
  int64_t GapOnTrack = 0;
  int32_t SectionTime = 0, Lap = 0;
};

class ISectionLog {
 public:
  virtual ~ISectionLog() = default;
  // True while rows can be appended.
  virtual bool Writable() = 0;
  // Appends the row. A failure to store the driver or the transponder leaves
  // that column empty and the row goes on (with NoteFailures the car's number
  // becomes FeedMessage); any other failure abandons the row and is thrown.
  virtual void Append(const TSectionLogRow& Row, bool NoteFailures) = 0;
};

// The row of each of a car's stints, kept in step with TCompetitorInfo.Stints.
class IStintLog {
 public:
  virtual ~IStintLog() = default;
  // The car's stint was opened or corrected (StartStint); FormerStartLap is
  // the start lap the stint had before, by which its row is found.
  virtual void StintStarted(const TCompetitorInfo& Car, const TStint& Stint, int32_t FormerStartLap) = 0;
  // The stint got its end (UpdateStint).
  virtual void StintEnded(const TCompetitorInfo& Car, const TStint& Stint) = 0;
  // A pit stop closed the running stint and opened Added at a lap above 0
  // (EndStint); Time is the elapsed time of the change.
  virtual void StintAdded(const TCompetitorInfo& Car, const TStint& Added, int64_t Time) = 0;
};

// One row of the line-crossing log as the passes count reads it.
struct TPassCrossing {
  std::string Number;
  int32_t Lap = 0;
  std::string TimeLine;
  int64_t ElapsedTime = 0;
  std::string TrackStatus;
};

class ICrossingLog {
 public:
  virtual ~ICrossingLog() = default;
  // Place (from 1) of the car's crossing among the crossings of Line on Lap
  // under Flag, in order of time to the line; -1 when it has none.
  virtual int32_t LineRank(const std::string& Line, int32_t Lap, const std::string& Flag,
                           const std::string& Number) = 0;
  // The distinct (Number, Lap, ElapsedTime, TrackStatus) crossings of ToLine
  // strictly inside (FromElapsed, ToElapsed) by cars that also crossed
  // FromLine strictly inside it; TimeLine is left empty.
  virtual std::vector<TPassCrossing> Passers(int64_t FromElapsed, const std::string& FromLine, int64_t ToElapsed,
                                             const std::string& ToLine) = 0;
  // Every crossing, in the order logged.
  virtual std::vector<TPassCrossing> Crossings() = 0;
  // Gives every crossing with an elapsed time above 0 the flag FlagAt returns
  // for that time, where it differs ("" leaves the crossing as it is).
  virtual void RestampFlags(const std::function<std::string(int64_t Elapsed)>& FlagAt) = 0;
};

struct TSessionLogs {
  ISectionLog* Sections = nullptr;
  IStintLog* Stints = nullptr;
  ICrossingLog* Crossings = nullptr;
};

// Connects the logs (null: none) and returns the ones connected before. The
// program does this once at start-up, before any feed is decoded.
TSessionLogs ConnectSessionLogs(const TSessionLogs& Logs);
const TSessionLogs& SessionLogs();
