/*
 * Applies corrections typed by the user to the shared LiveSession. SetSessionDuration picks a
 * routine by grid column; those that ask for a value copy the session under FeedBufferLock, show a
 * default built from the copy, and lock again to store the answer. Another thread can change the
 * session while a box is open, so figures combined with the answer are taken afresh from
 * LiveSession at the store. The flag setters and ChangeTrackStatus ask nothing.
 */
#include "engine/commands/SessionTiming.h"

#include <cmath>
#include <mutex>

#include "common/DateTime.h"
#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "common/TimeText.h"
#include "common/TimeUnits.h"
#include "model/CompetitorRecords.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveLaps.h"
#include "model/LiveSessionRecord.h"
#include "model/ViewModel.h"
#include "platform/prompts/UserPrompts.h"

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// Returns a copy, so callers can read it without the lock while a box is open.
TSessionInfo Session() {
  Guard Lock(FeedBufferLock);
  return LiveSession;
}

// StartTime holds milliseconds times this factor: one hour is 3600000 at factor 1 and 36000000 at
// factor 10.
int32_t Factor(const TSessionInfo& S) { return TimeFactorOrOne(S.TimeFactor); }

std::string Caption(int Column, const char* Title) { return "[" + std::to_string(Column) + "] " + Title; }

// An integer answer; false (nothing stored) when it is not a number.
bool ReadInteger(const std::string& Text, int32_t& Value) { return TryStrToInt(Trim(Text), Value); }

void AskStartTime(IUserPrompts& Prompts) {
  const TSessionInfo S = Session();
  const std::string Shown = FormatSeconds(S.StartTime / 1000.0 / Factor(S), true, 3);
  const double Answer = TimeTextToSeconds(
      Prompts.InputBox(Caption(colSessionTime, "Session Start Time"), "Enter Session Start Time (h:mm:ss)", Shown));
  Guard Lock(FeedBufferLock);
  // The factor is read again because it may have changed while the box was open.
  const int32_t K = Factor(LiveSession);
  LiveSession.StartTime = static_cast<int32_t>(std::llround(Answer * 1000.0 * K));
  // Whole days plus the start as a part of a day: 9:30:00 is 34200 s, and 34200 / 86400 adds
  // 0.3958 to today's midnight.
  LiveSession.StartDateTime = std::floor(Now()) + LiveSession.StartTime / 1000.0 / K / 86400.0;
}

void AskDuration(IUserPrompts& Prompts) {
  const TSessionInfo S = Session();
  const std::string Title = Caption(colTimeToGo, "Session Duration");
  const double Duration = TimeTextToSeconds(
      Prompts.InputBox(Title, "Enter Session Duration (h:mm:ss)", FormatSeconds(S.SessionDuration, true, 3)));
  {
    // Stored before the laps question, so a lap answer that is no number does not lose the
    // duration. The inner block frees the lock before the next box.
    Guard Lock(FeedBufferLock);
    LiveSession.SessionDuration = Duration;
  }
  if (S.RunType == "R") {
    int32_t Laps = 0;
    if (ReadInteger(Prompts.InputBox(Title, "Enter Total Laps (Laps)", std::to_string(S.SessionLaps)), Laps)) {
      Guard Lock(FeedBufferLock);
      LiveSession.SessionLaps = Laps;
    }
  }
  Guard Lock(FeedBufferLock);
  // Runs whatever the lap answer was, since the duration has been stored by then.
  for (TCompetitorInfo& C : LiveCompetitors) {
    try {
      SelectViewModel(C);
    } catch (...) {
      // One car's projections failing leaves the others to be refreshed.
    }
  }
}

void ResetFlags(IUserPrompts& Prompts) {
  if (Prompts.Confirm({}, "Reset Flag Times?", TButtonSet::YesNo) == TPromptResult::Yes) {
    Guard Lock(FeedBufferLock);
    LiveSession.GreenTime = 0;
    LiveSession.YellowTime = 0;
    LiveSession.RedTime = 0;
  }
  // Asked even when the first answer was No; the two resets do not depend on each other.
  if (Prompts.Confirm({}, "Reset Lap Counts?", TButtonSet::YesNo) != TPromptResult::Yes) return;
  Guard Lock(FeedBufferLock);
  LiveSession.GreenLaps = 0;
  LiveSession.YellowLaps = 0;
  // The lap counts are rebuilt from the stored laps, not left at zero. Entry 0 is passed over, and
  // a lap needs two rows because the flag is read from row 1. Flags "G", "Y", "Y" and "" give one
  // green and two yellow laps.
  for (size_t Lap = 1; Lap < PerLapOrder.size(); ++Lap) {
    if (PerLapOrder[Lap].size() < 2) continue;
    const std::string& Flag = PerLapOrder[Lap][1].TrackStatus;
    if (Flag.empty()) continue;
    if (Flag[0] == 'Y') ++LiveSession.YellowLaps;
    if (Flag[0] == 'G') ++LiveSession.GreenLaps;
  }
}

void AskYellowLaps(IUserPrompts& Prompts) {
  const TSessionInfo S = Session();
  int32_t Laps = 0;
  if (!ReadInteger(
          Prompts.InputBox("Set Yellow Laps", "Enter Number of Yellow Laps in race.", std::to_string(S.YellowLaps)),
          Laps))
    return;
  Guard Lock(FeedBufferLock);
  LiveSession.YellowLaps = Laps;
  // With LeaderLap 50 and 10 yellow laps, 39 green laps remain.
  LiveSession.GreenLaps = LiveSession.LeaderLap - Laps - 1;
}

// Each answer is stored before the next box, whose default is what the earlier answers leave of
// the elapsed time. At 3600 s elapsed, a green time of 3000 offers 600 for yellow; answering 400
// then offers 200 for red. The green answer only shapes these defaults, as the last step computes
// GreenTime again.
void AskFlagTimes(IUserPrompts& Prompts) {
  TSessionInfo S = Session();
  const int D = S.Decimals;
  const double Green = TimeTextToSeconds(Prompts.InputBox("Set Green Time", "Enter Green Time in h:mm:ss.zzz format",
                                                          FormatSeconds(S.GreenTime, true, D)));
  {
    Guard Lock(FeedBufferLock);
    LiveSession.GreenTime = Green;
  }
  S = Session();
  const double Yellow = TimeTextToSeconds(Prompts.InputBox("Set Yellow Time", "Enter Yellow Time in h:mm:ss.zzz format",
                                                           FormatSeconds(S.ElapsedSeconds - S.GreenTime, true, D)));
  {
    Guard Lock(FeedBufferLock);
    LiveSession.YellowTime = Yellow;
  }
  S = Session();
  const double Red =
      TimeTextToSeconds(Prompts.InputBox("Set Red Time", "Enter Red Time in h:mm:ss.zzz format",
                                         FormatSeconds(S.ElapsedSeconds - S.GreenTime - S.YellowTime, true, D)));
  Guard Lock(FeedBufferLock);
  TSessionInfo& L = LiveSession;
  L.RedTime = Red;
  // The green total is what the other two leave of the time flagged so far.
  if (L.FlagStart == 0) {
    // FlagStart is held at 0 or above during the first second. At 3600 s elapsed it becomes 3599.
    L.FlagStart = L.ElapsedSeconds - 1 < 0 ? 0 : L.ElapsedSeconds - 1;
    L.GreenTime = L.ElapsedSeconds - L.YellowTime - L.RedTime;
  } else {
    // A FlagStart of 3500 with 400 yellow and 200 red gives 2900 green.
    L.GreenTime = L.FlagStart - L.YellowTime - L.RedTime;
  }
}

}  // namespace

void SetSessionDuration(int Column, IUserPrompts& Prompts) {
  switch (Column) {
    case colTimeOfDay:
      return SetTODoffset(Prompts);
    case colSessionTime:
      return AskStartTime(Prompts);
    case colTimeToGo:
      return AskDuration(Prompts);
    case colGreen:
      return ResetFlags(Prompts);
    case colYellow:
      return AskYellowLaps(Prompts);
    case colRed:
      return AskFlagTimes(Prompts);
    default:
      return;
  }
}

void SetTODoffset(IUserPrompts& Prompts) {
  const TSessionInfo S = Session();
  int32_t Hours = 0;
  if (!ReadInteger(Prompts.InputBox("Time Of Day Offset", "Hours to offset TOD", std::to_string(S.TODOffsetHours)),
                   Hours))
    return;
  Guard Lock(FeedBufferLock);
  LiveSession.TODOffsetHours = Hours;
}

// Laps already in PerLapOrder keep their own flags, and those are what ResetFlags counts.
void SetFlagGREEN() {
  Guard Lock(FeedBufferLock);
  LiveSession.TrackStatus = "G";
}

void SetFlagYELLOW() {
  Guard Lock(FeedBufferLock);
  LiveSession.TrackStatus = "Y";
}

void ChangeTrackStatus(const std::function<bool()>& SupplierConnected,
                       const std::function<void(const std::string& Command)>& SendCommand) {
  // The empty checks come first because calling an empty std::function throws.
  if (!SupplierConnected || !SendCommand || !SupplierConnected()) return;
  // LEAVE has to go before JOIN; the other order would end with the topic left.
  SendCommand("LEAVE:9000:timing.session.status:");
  SendCommand("JOIN:9000:timing.session.status:");
}
