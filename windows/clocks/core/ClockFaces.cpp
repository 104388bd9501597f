/*
 * Computes what a clock's label shows. ClockFace picks a helper by type, which fills a TClockFace
 * with text, caption and colours from the session copies in TClockInputs. Some helpers write
 * corrected lap figures back into In.View, and the countdown and penalty helpers advance the
 * TClockState, so each clock must pass its own state again on every tick. Integer session times
 * become seconds through Secs before they are formatted. The remaining functions fit font sizes,
 * read times typed or received as text, and build captions and default answers without touching
 * the session.
 */
#include "windows/clocks/core/ClockFaces.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <variant>

#include "common/DateTime.h"
#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "common/TimeText.h"

namespace {

using T = TClockType;

// An integer time in seconds of a session with that time factor.
double Secs(double Time, int32_t TimeFactor) { return Time / 1000.0 / (TimeFactor == 0 ? 1 : TimeFactor); }

std::string Compact(double Seconds, int Decimals) { return FormatSeconds(Seconds, true, Decimals); }

// An empty status gives the null character, which equals none of the letters the helpers compare
// with.
char FlagLetter(const TSessionInfo& S) { return S.TrackStatus.empty() ? '\0' : S.TrackStatus[0]; }
bool FlagIn(const TSessionInfo& S, const char* Letters) {
  const char L = FlagLetter(S);
  return L != '\0' && std::string(Letters).find(L) != std::string::npos;
}
bool IsRace(const TSessionInfo& S) { return S.RunType == "R"; }

// A flag without known colours leaves the face's colours as they were.
void SetFlag(TClockFace& F, const std::string& Flag) {
  if (auto C = FlagColors(Flag)) {
    F.Background = C->first;
    F.TextColor = C->second;
  }
}

// The clock's own colour back on the label when it carries another one.
void RestoreClockColor(TClockFace& F, const TClockState& S, const TClockLabel& L) {
  // The comparison leaves the face's colours unset when the label already has the right
  // background.
  if (L.Background != S.ClockColor) {
    F.Background = S.ClockColor;
    F.TextColor = ContrastColor(S.ClockColor, kClockBlack);
  }
}

std::string StartTimeCaption(const char* Name, const TSessionInfo& S) {
  return std::string(Name) + ": (StartTime:" + Compact(Secs(S.StartTime, S.TimeFactor), S.Decimals) + ")";
}

// Seven significant digits at most, then cut to the session's decimals.
std::string AverageLapText(int32_t Lap, const TSessionInfo& S) {
  return FixedDigits(Secs(Lap, S.TimeFactor), 7, S.Decimals);
}

// ---- Time types -----------------------------------------------------------------

void FlagTotal(TClockType Type, const TClockInputs& In, TClockFace& F) {
  const TSessionInfo& S = In.View;
  const double Total = Type == T::GreenTime ? S.GreenTime : Type == T::YellowTime ? S.YellowTime : S.RedTime;
  const char Letter = Type == T::GreenTime ? 'G' : Type == T::YellowTime ? 'Y' : 'R';
  // While the type's own flag is out, its stored total lacks the current period, so the time since
  // FlagStart is added: 600.4 + 1000.7 - 900.2 gives 700.9, shown as 700. Under another flag the
  // stored total is rounded instead, here to 600.
  const double Value = FlagLetter(S) == Letter ? static_cast<double>(Trunc(Total + S.ElapsedSeconds - S.FlagStart))
                                               : static_cast<double>(RoundHalfEven(Total));
  std::string Text = NormalizeTimeText(FormatSeconds(Value, false, 3));
  // The value is already whole, so only zeros are removed here.
  if (const size_t P = Text.find(".000"); P != std::string::npos) Text.erase(P, 4);
  if (Type == T::YellowTime && IsRace(S)) Text += " / " + std::to_string(S.YellowLaps) + " L";
  F.Text = Type == T::RedTime ? Text : IntegerPartText(Text);
}

// "Countdown to ..." and "Count Down from ...".
void Countdown(const TClockInputs& In, TClockState& St, TClockFace& F) {
  std::optional<double> V;
  // BaseTime holds milliseconds and waits here until the session has a start. Then it becomes a
  // target in days: 600000 adds 600000 / 86400000, ten minutes. Setting BaseTime to -1 marks it as
  // used up. Until the start, the full duration is shown and also selects the stage colour.
  if (St.BaseTime >= 1 && St.TargetTime == 0) {
    if (In.Live.StartDateTime > 0) {
      St.TargetTime = In.Live.StartDateTime + St.BaseTime / 86400000.0;
      St.BaseTime = -1;
      return;
    }
    F.Text = Compact(St.BaseTime / 1000.0, 0);
    V = St.BaseTime / 1000.0;
  } else if (St.TargetTime > 0) {
    TDateTime Now = 0;
    if (!ReadTimeOfDay(In.View.TimeOfDay, Now)) return;
    // A target up to 1 is a bare time of day, compared with the time alone. A larger one carries a
    // date, so the session's current day is added to Now; if the session has no date, the target's
    // own day is used, so that both sides lie on the same scale.
    if (St.TargetTime > 1) {
      Now += static_cast<double>(Trunc(In.View.StartDateTime + In.View.ElapsedSeconds / 86400.0));
      if (Now < 1) Now += static_cast<double>(Trunc(St.TargetTime));
    }
    int H = 0, M = 0, S = 0, Ms = 0;
    // The difference is decoded without its sign, and the sign is put back below: the value turns
    // negative once the target has passed, which also drives the stage colour.
    DecodeTime(std::fabs(St.TargetTime - Now), H, M, S, Ms);
    double Value = H * 3600.0 + M * 60.0 + S + Ms / 1000.0;
    if (Now > St.TargetTime) Value = -Value;
    F.Text = Compact(Value, 0);
    V = Value;
  }
  if (V)
    if (auto C = StageColor(St.Stages, *V, St.WindowColor)) F.Background = *C;
}

void Penalty(const TClockInputs& In, TClockState& St, TClockFace& F) {
  // Two phases: while waiting, only the caption changes; the green flag fixes the target, and the
  // remaining time appears from the next tick on.
  if (St.PenaltyWaiting) {
    // The clock waits for the green flag; then the penalty runs from now.
    if (!In.Live.TrackStatus.empty() && In.Live.TrackStatus[0] == 'G') {
      TDateTime Now = 0;
      const std::string Tod = WithoutStars(In.Live.TimeOfDay);
      St.PenaltyWaiting = false;
      if (!ReadTimeOfDay(Tod, Now)) return;
      // PenaltyTime is a fraction of a day, like Now: eight minutes are 480 / 86400.
      St.TargetTime = Now + St.PenaltyTime;
      F.Caption = "Penalty Clock - started at: " + Tod;
    } else {
      F.Caption = "Penalty Clock - WAITING FOR GREEN";
    }
    return;
  }
  TDateTime Now = 0;
  if (!ReadTimeOfDay(In.View.TimeOfDay, Now)) return;
  // The milliseconds are decoded but not used, so the clock moves in whole seconds.
  int H = 0, M = 0, S = 0, Ms = 0;
  DecodeTime(std::fabs(St.TargetTime - Now), H, M, S, Ms);
  std::string Text = Compact(H * 3600.0 + M * 60.0 + S, 3);
  // Red while the penalty runs; lime with a leading minus once the target has passed.
  const bool Passed = Now > St.TargetTime;
  if (Passed) Text = "-" + Text;
  F.Background = Passed ? kClockLime : kClockRed;
  F.Text = IntegerPartText(Text);
}

void GuaranteedGreen(const TClockInputs& In, const TClockState& St, TClockFace& F) {
  const TSessionInfo& S = In.View;
  const double G = S.GreenTime, E = S.ElapsedSeconds, Fs = S.FlagStart;
  // B is the green time that had already run when counting began, A the guaranteed amount. With G
  // 600, E 1000, Fs 900 and B 300, the green time since then is 400 seconds under green.
  const double B = Secs(St.BaseTime, S.TimeFactor), A = Secs(St.GuaranteedGreen, S.TimeFactor);
  const bool Green = FlagLetter(S) == 'G';
  // With no guaranteed amount the clock counts the green time upwards; otherwise it counts down
  // what is left of it.
  if (A == 0) {
    F.Text = Green ? Compact(G + E - Fs - B, 0) : Compact(static_cast<double>(RoundHalfEven(G - B)), 0);
    return;
  }
  std::string Text = Green ? Compact(A - (G + E - Fs - B), 0) : Compact(A - (G - B), 0);
  // Time beyond the guarantee comes out negative and is shown with a plus: A 300 against 400
  // seconds run gives -100, displayed as 100 over.
  std::replace(Text.begin(), Text.end(), '-', '+');
  F.Text = Text;
}

void CurrentFlag(const TClockInputs& In, const TClockLabel& L, TClockFace& F) {
  const TSessionInfo& S = In.View;
  if (!S.TrackStatus.empty()) {
    SetFlag(F, S.TrackStatus);
    // A changed background means the flag has just changed, and L.Text still holds the last time
    // shown for the old one, so it is saved in the caption before the new text replaces it. 'C'
    // and 'K' share their colours, so a change between them does not update the caption.
    if (F.Background && *F.Background != L.Background) F.Caption = "Previous Flag Time: " + L.Text;
  }
  F.Text = Compact(S.ElapsedSeconds - S.FlagStart, 0);
}

void PreviousFlag(const TClockInputs& In, TClockFace& F) {
  F.Caption = "Previous Flag Time";
  // The previous period's length is the distance between two starts, so at least two periods are
  // needed.
  if (In.FlagPeriodCount < 2) {
    F.Text = "N/A";
    return;
  }
  if (In.PreviousFlag.empty()) {
    F.Background = kClockWhite;
    F.TextColor = kClockBlack;
  } else {
    SetFlag(F, In.PreviousFlag);
  }
  // The difference of the two starts plus one second: starts at 100000 and 160000 with factor 1
  // show 61 seconds.
  F.Text = Compact(Secs(static_cast<double>(In.LastFlagStart) - In.PreviousFlagStart, In.Live.TimeFactor) + 1, 0);
}

// ---- Lap types --------------------------------------------------------------------

void LapsToGo(const TClockInputs& Cin, TClockInputs& In, const TClockState& St, const TClockLabel& L,
              TClockFace& F) {
  (void)Cin;
  // S refers to the caller's inputs, so the lap figures corrected below stay changed in In.View
  // after the return.
  TSessionInfo& S = In.View;
  if (!IsRace(S)) {
    // The out-lap projection needs an out-lap reference, which nothing fills.
    if (S.SessionDuration > 0) {
      F.Text = IntegerPartText(S.TimeToGo);
      F.Caption = "Time To Go";
    } else {
      S.LapsToGo = 0;
      F.Text = "N/A";
      F.Caption = "Laps To Go";
    }
    return;
  }
  // Counts above 65000 and the statuses 'C' and 'K' mean no laps to go; under 'U' the whole
  // session is still ahead.
  if (S.LapsToGo > 65000 || FlagIn(S, "CK"))
    S.LapsToGo = 0;
  else if (FlagLetter(S) == 'U')
    S.LapsToGo = S.SessionLaps;
  const int32_t A = In.LeaderAverageLapTime;
  const int64_t E = In.Leader ? In.Leader->ElapsedTime : 0;
  // A finishing time can be projected only with the leader's elapsed time and average lap;
  // otherwise the plain lap count at the end is shown.
  if (In.Leader && E > 0 && A > 0) {
    if (FlagIn(S, "CK")) {
      RestoreClockColor(F, St, L);
      F.Caption = "Laps To Go";
      F.Text = FlagLetter(S) == 'K' ? "CHECKERED" : "";
      return;
    }
    const int32_t N = S.LapsToGo;
    int32_t Fn = S.LapsToGoEstimate;
    // Time of day at the finish. With a start at 50400000 (14:00), no adjustment, 10 laps of 90000
    // and 3600000 elapsed, factor 1 gives 54900 seconds, which is 15:15:00.
    const auto End = [&](int32_t Laps, double Extra) {
      return Compact(Secs(static_cast<double>(S.StartTime) + S.TODAdjust + static_cast<double>(Laps) * A + E,
                          S.TimeFactor) +
                         Extra,
                     3) +
             " using " + AverageLapText(A, S);
    };
    // The smaller limit wins: 20 laps left with an estimate of 25 uses the 20, while an estimate
    // of 12 goes to the branch below. An estimate of zero or less counts as none.
    if (N >= 1 && (Fn <= 0 || Fn > N)) {
      F.Text = std::to_string(N) + "L = " + Compact(Secs(static_cast<double>(N) * A + E, S.TimeFactor), 3);
      if (!St.HideBorders) F.Caption = "End Of Race: " + End(N, S.RedTime);
    } else if (Fn > 0) {
      if (S.SessionLaps > 0) {
        // The estimate may not exceed the laps the leader still has: with 100 session laps, 95
        // done and an estimate of 8, it becomes 5, and the view gets that value too.
        Fn = std::min(Fn, S.SessionLaps - In.Leader->Laps);
        S.LapsToGoEstimate = Fn;
      }
      F.Text = std::to_string(Fn) + "L = " + Compact(Secs(static_cast<double>(Fn) * A + E, S.TimeFactor), 3);
      if (!St.HideBorders) F.Caption = "End Of Race: " + End(Fn, 0);
    } else {
      RestoreClockColor(F, St, L);
    }
    return;
  }
  F.Text = S.SessionDuration > 0 ? std::to_string(S.LapsToGo) + "L = " + Compact(S.SessionDuration, 3)
                                 : std::to_string(S.LapsToGo) + "L";
  F.Caption = "Laps To Go";
}

void TeamLapsToGo(TClockInputs& In, const TClockState& St, TClockFace& F) {
  TSessionInfo& S = In.View;
  const TClockCar& C = In.Team;
  if (!IsRace(S)) {
    S.LapsToGo = 0;
    F.Text = std::to_string(C.ProjectedLaps);
    F.Caption = "Team Laps To Go";
    return;
  }
  // The projection needs two cars in the order, an elapsed time and some average lap; without them
  // the session's own lap count is shown below.
  if (In.OrderSize >= 2 && C.ElapsedTime > 0 && (C.RollingAverage > 0 || C.AverageLapOverride > 0)) {
    const int32_t P = C.ProjectedLaps;
    // With no projected laps, the text is set only under 'C', 'K' or 'U'; under another status the
    // face stays as it was made.
    if (P > 0 || FlagIn(S, "CKU")) {
      const bool Override = C.AverageLapOverride > 0;
      // An average entered by the user takes precedence over the rolling one, and the caption says
      // so.
      const int32_t A = Override ? C.AverageLapOverride : C.RollingAverage;
      const double E = static_cast<double>(C.ElapsedTime);
      F.Text = std::to_string(P) + "L = " + Compact(Secs(static_cast<double>(P) * A + E, S.TimeFactor), 3);
      if (!St.HideBorders)
        F.Caption = "Team End Of Race: " +
                    Compact(Secs(static_cast<double>(S.StartTime) + S.TODAdjust + static_cast<double>(P) * A + E,
                                 S.TimeFactor),
                            3) +
                    (Override ? " using OVERRIDE " : " using ") + AverageLapText(A, S);
    }
    return;
  }
  F.Text = std::to_string(S.LapsToGo) + "L = " + Compact(S.SessionDuration, 3);
  F.Caption = "Team Laps To Go";
}

void CurrentTotalLaps(TClockInputs& In, TClockFace& F) {
  TSessionInfo& S = In.View;
  if (!IsRace(S)) {
    F.Text = std::to_string(S.SessionLaps);
    return;
  }
  const auto Pair = [](int32_t A, int32_t B) { return std::to_string(A) + " / " + std::to_string(B); };
  // This compares the whole status, not only its first letter. The leader's lap is taken from the
  // order and shown as both current and total.
  if (S.TrackStatus == "C" && In.OrderSize >= 2) {
    S.LeaderLap = In.LeaderValue;
    F.Text = Pair(S.LeaderLap, S.LeaderLap);
    return;
  }
  const int32_t Sl = S.SessionLaps, Ll = S.LeaderLap;
  // The lap limit is the total when there is no time limit or when it comes before the estimated
  // end. With 100 laps, leader lap 95 and an estimate of 8, 100 < 103 gives "95 / 100"; an
  // estimate of 3 gives "95 / 97", since the current lap is one of those still to go. Past the
  // limit the total follows the current lap, except under 'K'.
  if (Sl > 0 && (S.SessionDuration < 1 || Sl < Ll + S.LapsToGoEstimate))
    F.Text = Ll < Sl || FlagLetter(S) == 'K' ? Pair(Ll, Sl) : Pair(Ll, Ll);
  else
    F.Text = Pair(Ll, Ll + S.LapsToGoEstimate - 1);
}

void TeamCurrentTotalLaps(const TClockInputs& In, TClockFace& F) {
  if (!In.TeamEntry) return;
  const TClockCar& C = *In.TeamEntry;
  const TSessionInfo& S = In.View;
  if (C.Number.empty()) {
    F.Text = "N/A";
    return;
  }
  if (!IsRace(S)) {
    F.Text = std::to_string(C.CurrentLap);
    return;
  }
  if (C.ProjectedLaps > 0) {
    // The total is capped so that the current lap never exceeds it: 5 projected laps after 95 done
    // give "96 / 100" on lap 96 and "100 / 100" on lap 101.
    const int32_t Total = C.ProjectedLaps + In.Team.Laps;
    F.Text = C.CurrentLap > Total ? std::to_string(Total) + " / " + std::to_string(Total)
                                  : std::to_string(C.CurrentLap) + " / " + std::to_string(C.ProjectedLaps + C.Laps);
  } else {
    F.Text = std::to_string(C.CurrentLap) + " / " + std::to_string(S.SessionLaps);
  }
}

// ---- Information types ------------------------------------------------------------

std::string Celsius(double Fahrenheit) { return FixedDigits((Fahrenheit - 32) * 5 / 9, 3, 0); }

void Weather(const TClockInputs& In, TClockFace& F) {
  const TSessionInfo& S = In.View;
  std::string Text;
  const bool Metric = S.Metric;
  const char* Degrees = Metric ? "\u00BA" "C " : "\u00BA" "F ";
  const auto Temp = [&](double V) { return Metric ? Celsius(V) : FixedDigits(V, 3, 0); };
  // Zero stands for a missing reading, so a temperature of exactly 0 Fahrenheit is left out.
  // Values arrive in Fahrenheit, inches of mercury and miles per hour, humidity as a fraction, and
  // are converted only for display.
  if (S.AmbTemp != 0) Text += "Ambient: " + Temp(S.AmbTemp) + Degrees;
  if (S.TrackTemp != 0) Text += "Track: " + Temp(S.TrackTemp) + Degrees;
  if (S.Humidity > 0) Text += "Humidity: " + FixedDigits(S.Humidity * 100, 3, 0) + "% ";
  if (S.Pressure > 0)
    Text += Metric ? "Pressure: " + FixedDigits(S.Pressure * 3.386389, 4, 2) + "kpa "
                   : "Pressure: " + FixedDigits(S.Pressure, 4, 2) + " ";
  if (S.WindSpeed > 0)
    Text += (Metric ? "Wind: " + FixedDigits(S.WindSpeed * 1.609344, 4, 1) + "kph "
                    : "Wind: " + FixedDigits(S.WindSpeed, 4, 0) + "mph ") +
            S.WindDirection;
  if (S.DewPoint > 0) Text += " DewPoint: " + Temp(S.DewPoint) + Degrees;
  if (S.HeatIndex > 0) {
    const double V = Metric ? (S.HeatIndex - 32) * 5 / 9 : S.HeatIndex;
    Text += "HeatIndex: " + FixedDigits(V, 4, 0) + Degrees;
  }
  // The offset is in hours and the weather time in days, hence the division by 24.
  if (S.WeatherTime > 0) Text += "@ " + FormatDateTime("h:nn:ss", S.WeatherTime + In.Live.TODOffsetHours / 24.0);
  F.Text = Text;
}

// Fifteen significant digits print a double such as 0.1 without its binary remainder; a kind not
// tested here gives an empty text.
std::string ValueText(const TVariant& V) {
  if (std::holds_alternative<bool>(V)) return std::get<bool>(V) ? "True" : "False";
  if (std::holds_alternative<int64_t>(V)) return std::to_string(std::get<int64_t>(V));
  if (std::holds_alternative<double>(V)) {
    char B[64];
    std::snprintf(B, sizeof B, "%.15g", std::get<double>(V));
    return B;
  }
  if (std::holds_alternative<std::string>(V)) return std::get<std::string>(V);
  return "";
}

void MostImproved(const TClockInputs& In, TClockFace& F) {
  const TSessionInfo& S = In.View;
  std::string Text;
  if (!IsRace(S)) {
    // Outside a race the text stays empty unless the car in Leader is ranked first and has a lap
    // time.
    if (In.Leader && In.Leader->Rank == 1 && In.Leader->FastTime > 0)
      Text = "P1 #" + In.Leader->Number + " (" +
             Compact(Secs(static_cast<double>(In.Leader->FastTime), S.TimeFactor), S.Decimals) + ")";
    F.Caption = "Best Lap: " + Text;
  } else {
    int64_t Best = 0;
    for (const TClockCar& C : In.Cars) {
      const int64_t Gain = C.StartPosition - C.Rank;
      // Starting at zero with a strict comparison, cars that gained nothing are ignored and the
      // first of equal gains in list order is kept. A start from 12 and rank 5 gives "+7, P5".
      if (Gain > Best) {
        Best = Gain;
        Text = "#" + C.Number + " (+" + std::to_string(Gain) + ", P" + std::to_string(C.Rank) + ")";
      }
    }
    F.Caption = "Most Improved: " + Text;
  }
  F.Text = Text;
}

void Fueling(const TClockInputs& In, TClockFace& F) {
  const TClockCar& C = In.Team;
  if (C.Number.empty()) return;
  std::string Text;
  if (IsRace(In.View)) {
    // The amount is limited by the tank. Filling time is worked out in gallons even when litres
    // are shown: 12 gallons at 2 per second take 6 seconds, and a 15 second stop makes 21. A flow
    // rate of zero counts as no filling time.
    const double N = std::min(C.FuelCapacity, C.LastLapFuelUsed);
    const double Q = In.FuelFlowRate;
    const double P = Secs(In.PitStopTime, In.Live.TimeFactor);
    const bool Metric = In.Live.Metric;
    const double Fill = Q > 0 ? N / Q : 0;
    Text = "ADD: " + FixedDigits(Metric ? N * 3.7854118 : N, 6, 1) + (Metric ? " L (" : " gal (") +
           FixedDigits(Fill, 6, 1) + "s + " + FixedDigits(P, 6, 1) + "s = " + FixedDigits(Fill + P, 6, 1) + "s)";
  }
  F.Text = Text;
  F.Caption = "Fueling: " + Text;
}

// All three must hold, because the last stop's record remains after the car has left and would
// otherwise look current.
bool InPit(const TClockCar& C) { return C.Status == "In Pit" && C.HasPitStop && C.LastPitStop.StartElapsed > 0; }

void PitTimer(const TClockInputs& In, TClockFace& F) {
  const TClockCar& C = In.Team;
  const TSessionInfo& L = In.Live;
  F.Caption = "Pit Lane Timer for Car #" + C.Number;
  const TSectionTimes& S = C.LastPitStop;
  if (InPit(C)) {
    // Time since pit entry. With a full date the entry is taken relative to the session start:
    // 0.01 day after it is 864 seconds, so 900 elapsed shows 36. Without one, the integer entry
    // time less StartTime serves the same purpose.
    F.Text = S.StartDateTime > 0
                 ? Compact(L.ElapsedSeconds - (S.StartDateTime - L.StartDateTime) * 86400, 0)
                 : Compact(L.ElapsedSeconds - Secs(static_cast<double>(S.StartElapsed) - L.StartTime, L.TimeFactor), 0);
  } else if (!C.HasPitStop) {
    F.Text = "N/A";
  } else {
    // Once out of the pit, the length of the last stop stays on show, with the smaller of the two
    // decimal settings.
    F.Text = Compact(Secs(S.SectionTime, L.TimeFactor), std::min(L.Decimals, In.ResultsDigits));
  }
}

void PitLaunchTimer(const TClockInputs& In, const TClockState& St, TClockFace& F) {
  const TClockCar& C = In.Team;
  const TSessionInfo& L = In.Live;
  if (!InPit(C)) {
    F.Text = "N/A";
    // Sets the clock's own colour again, so that the lime of an earlier stop does not remain.
    F.Background = St.ClockColor;
    return;
  }
  F.Caption = PitLaunchCaption(C.Number, St.MinimumPitTime, St.BoxToOutTime, L.TimeFactor);
  const TSectionTimes& S = C.LastPitStop;
  // R is the time until the car should leave its box: entry plus minimum pit time, less the drive
  // from box to exit. Entry at 864 seconds, minimum 60 and box to out 15 give 909, so at 900
  // elapsed R is 9. The background turns lime below 0.5 seconds here, and below 1 when only the
  // integer entry time is known.
  double R = 0;
  if (S.StartDateTime > 0) {
    R = (S.StartDateTime - L.StartDateTime) * 86400 +
        Secs(static_cast<double>(St.MinimumPitTime) - St.BoxToOutTime, L.TimeFactor) - L.ElapsedSeconds;
    F.Background = R < 0.5 ? kClockLime : St.ClockColor;
  } else {
    R = Secs(static_cast<double>(S.StartElapsed) + St.MinimumPitTime - L.StartTime - St.BoxToOutTime, L.TimeFactor) -
        L.ElapsedSeconds;
    F.Background = R < 1 ? kClockLime : St.ClockColor;
  }
  F.Text = Compact(R, 0);
}

void TrackCar(const TClockInputs& In, TClockFace& F) {
  if (!In.Team.Number.empty() && In.TeamEntry) {
    const TClockCar& C = *In.TeamEntry;
    F.Text = FixedDigits(C.EstimatedDistance, 6, 1);
    F.Caption = "Car #" + C.Number + " Current Section:" + In.TeamSectionName + " LastLine:" + C.LastLineName;
  } else {
    F.Caption = "Team Car Not Selected.";
    F.Text = "N/A";
  }
}

}  // namespace

// ---- The faces ----------------------------------------------------------------------

TClockFace ClockFace(TClockType Type, TClockInputs& In, TClockState& St, const TClockLabel& L) {
  // A case that lacks its data returns this face as constructed or partly filled, so the caller
  // must not expect a text each time.
  TClockFace F;
  TSessionInfo& S = In.View;
  const TClockCar& Team = In.Team;
  switch (Type) {
    case T::TimeOfDay:
      if (S.TimeFactor > 0) {
        F.Caption = StartTimeCaption("Time Of Day", S);
        F.Text = IntegerPartText(S.TimeOfDay);
      }
      break;
    case T::ElapsedTime:
      F.Caption = StartTimeCaption("Elapsed Time", S);
      F.Text = IntegerPartText(S.RaceTime);
      SetFlag(F, S.TrackStatus);
      break;
    case T::SessionTime:
      F.Text = S.StartDateTime > 0 ? Compact((S.CurrentDateTime - S.StartDateTime) * 86400, 0) : "0";
      F.Caption = StartTimeCaption("Session Time", S);
      SetFlag(F, S.TrackStatus);
      break;
    case T::TimeToGo:
      // A session with laps but no duration has no time to go, so the laps are shown instead.
      if (S.SessionDuration > 0 || In.Live.SessionLaps == 0) {
        F.Text = IntegerPartText(S.TimeToGo);
        F.Caption = "Time To Go";
      } else if (S.SessionDuration == 0) {
        LapsToGo(In, In, St, L, F);
      }
      break;
    case T::TTGatSF:
      // The leader's own elapsed time is used, not the running clock, so the value moves only when
      // that time does.
      if (In.Leader) F.Text = Compact(S.SessionDuration - Secs(static_cast<double>(In.Leader->ElapsedTime), S.TimeFactor), 3);
      break;
    case T::GreenTime:
    case T::YellowTime:
    case T::RedTime:
      FlagTotal(Type, In, F);
      break;
    case T::CountdownTo:
    case T::CountDownFrom:
      // An exception discards a half-filled face; changes already made to St stay.
      try {
        Countdown(In, St, F);
      } catch (...) {
        F = TClockFace();
      }
      break;
    case T::PenaltyClock:
      try {
        Penalty(In, St, F);
      } catch (...) {
        F = TClockFace();
      }
      break;
    case T::GuaranteedGreenTime:
      GuaranteedGreen(In, St, F);
      break;
    case T::CurrentFlagTime:
      CurrentFlag(In, L, F);
      break;
    case T::PreviousFlagTime:
      PreviousFlag(In, F);
      break;
    case T::LapTimer:
      // The car's elapsed time ends where its recorded laps end, so the difference is the time on
      // the current lap.
      F.Text = Team.Number.empty() ? "N/A"
                                   : Compact(S.ElapsedSeconds - Secs(static_cast<double>(Team.ElapsedTime), S.TimeFactor), 0);
      break;
    // Counts down to the moment when the team car's current lap equals the leader's best, and goes
    // negative after it. With a best of 90, 3600 elapsed for the car and 3650 on the session
    // clock, 40 seconds remain. The next type does the same with the car's own best lap.
    case T::LapCountDownTimer:
      if (In.BestLapP1Valid && In.Leader)
        F.Text = Team.Number.empty()
                     ? "N/A"
                     : Compact(Secs(static_cast<double>(In.Leader->FastTime) + Team.ElapsedTime, S.TimeFactor) -
                                   S.ElapsedSeconds,
                               0);
      break;
    case T::BestLapCountdownTimer:
      F.Text = Team.Number.empty()
                   ? "N/A"
                   : Compact(Secs(static_cast<double>(Team.FastTime) + Team.ElapsedTime, S.TimeFactor) - S.ElapsedSeconds, 0);
      break;
    case T::EventName:
      F.Text = In.Live.EventName;
      break;
    case T::TrackName:
      F.Text = In.Live.TrackName;
      break;
    case T::SessionName:
      F.Text = In.Live.RunDescription;
      break;
    case T::Date:
      // The elapsed time is added so that the date changes when a session runs past midnight.
      F.Text = FormatDateTime("mmm d yyyy", In.Live.StartDateTime + In.Live.ElapsedSeconds / 86400.0);
      break;
    case T::LapsToGo:
      LapsToGo(In, In, St, L, F);
      break;
    case T::TeamLapsToGo:
      TeamLapsToGo(In, St, F);
      break;
    case T::CurrentTotalLaps:
      CurrentTotalLaps(In, F);
      break;
    case T::TeamCurrentTotalLaps:
      TeamCurrentTotalLaps(In, F);
      break;
    case T::Weather:
      try {
        Weather(In, F);
      } catch (...) {
        F = TClockFace();
      }
      break;
    case T::BioMetric:
      // The telemetry block carries no heart rate, breathing or skin
      // temperature: a found car shows them as 0.
      F.Text = In.BioMetricCarFound ? "HR:" + FixedDigits(0, 4, 1) + " RR:" + FixedDigits(0, 4, 1) +
                                          " SkinTemp:" + FixedDigits(0, 4, 1)
                                    : "N/A";
      break;
    case T::TotalPasses:
      F.Text = std::to_string(S.TotalPasses);
      break;
    case T::ManufacturerPoints: {
      std::string Text;
      for (const TValuePair& P : S.Values) Text += P.Name + ": " + ValueText(P.Value) + "\r\n";
      // Trimming removes the line break after the last pair.
      F.Text = Trim(Text);
      break;
    }
    case T::MostImproved:
      MostImproved(In, F);
      break;
    case T::Fueling:
      Fueling(In, F);
      break;
    case T::PitTimer:
      PitTimer(In, F);
      break;
    case T::PitLaunchTimer:
      PitLaunchTimer(In, St, F);
      break;
    case T::TrackCar:
      TrackCar(In, F);
      break;
  }
  return F;
}

std::optional<std::pair<TColor, TColor>> FlagColors(const std::string& Flag) {
  // Only the first letter counts; an empty or unknown flag gives no colours, and callers keep what
  // they have.
  if (Flag.empty()) return std::nullopt;
  switch (Flag[0]) {
    case 'C':
    case 'K':
      return std::make_pair(kClockWhite, kClockBlack);
    case 'G':
      return std::make_pair(kClockLime, kClockBlack);
    case 'R':
      return std::make_pair(kClockRed, kClockWhite);
    case 'U':
      return std::make_pair(kClockAqua, kClockBlack);
    case 'Y':
      return std::make_pair(kClockYellow, kClockBlack);
    default:
      return std::nullopt;
  }
}

std::optional<TColor> StageColor(const std::vector<TStages>& Stages, double Value, TColor WindowColor) {
  if (Stages.empty()) return std::nullopt;
  // The stages must be in ascending order of Time. The search finds the last stage at or below the
  // value, and the one after it gives the colour. With stages at 60 and 300, a value of 30 takes
  // the first, 200 the second, and 300 or more the window's colour.
  int64_t I = static_cast<int64_t>(Stages.size()) - 1;
  const int64_t Last = I;
  while (I >= 0 && Stages[static_cast<size_t>(I)].Time > Value) --I;
  if (I == Last) return WindowColor;
  return Stages[static_cast<size_t>(I + 1)].Color;
}

// ---- Font sizes -----------------------------------------------------------------------

namespace {

// The first size from 8 points up for which Reached holds (sizes are
// searched by halving: a text grows with its font).
int32_t FirstSizeReaching(const std::function<bool(int32_t)>& Reached) {
  // If no size in the range satisfies the test, the upper bound is returned as the answer.
  constexpr int32_t Low = 8, High = 4000;
  if (Reached(Low)) return Low;
  int32_t Lo = Low, Hi = High;  // Reached(Lo) false; Hi assumed true
  // Lo stays a size that fails, and Hi moves only to sizes that pass, so they end next to each
  // other: a threshold at 50 points ends with Lo 49 and Hi 50. The 3992 steps need about twelve
  // measurements. The test must not turn false again at larger sizes.
  while (Hi - Lo > 1) {
    const int32_t Mid = Lo + (Hi - Lo) / 2;
    (Reached(Mid) ? Hi : Lo) = Mid;
  }
  return Hi;
}

}  // namespace

int32_t FirstFitFontSize(const TTextMeasure& Measure, const std::string& Sample, int32_t ClientWidth,
                         int32_t ClientHeight) {
  // One less than the first size that fills the client area, so the text stays smaller than it.
  // Height reached at 41 and width at 30 give 40 and 29, and the smaller one is used. If 8 points
  // already reach, the result is 7.
  const int32_t H = FirstSizeReaching([&](int32_t P) { return Measure(P, "X").Height >= ClientHeight; }) - 1;
  const int32_t W = FirstSizeReaching([&](int32_t P) { return Measure(P, Sample).Width >= ClientWidth; }) - 1;
  return std::min(H, W);
}

int32_t OverflowFontSize(const TTextMeasure& Measure, const std::string& Text, int32_t ClientWidth,
                         int32_t ClientHeight) {
  // Unlike the first fit, this takes the reaching size itself, and the width test leaves 5 pixels
  // spare.
  const int32_t H = FirstSizeReaching([&](int32_t P) { return Measure(P, "X").Height >= ClientHeight; });
  const int32_t W = FirstSizeReaching([&](int32_t P) { return Measure(P, Text).Width + 5 >= ClientWidth; });
  return std::min(H, W);
}

int32_t WeatherFontSize(const TTextMeasure& Measure, const std::string& Text, int32_t ClientWidth, int32_t Current) {
  // Only the width is measured; the current size caps the result, so a long text can shrink the
  // font but a short one cannot enlarge it.
  const int32_t W = FirstSizeReaching([&](int32_t P) { return Measure(P, Text).Width >= ClientWidth; }) - 1;
  return std::min(W, Current);
}

std::string FontSample(TClockType Type, const std::string& LabelText) {
  // The fixed samples keep the font size steady while the digits change; only the weather is
  // measured by its own text, with a run of X while the label is empty.
  if (Type == T::Weather) return LabelText.empty() ? "XXXXXXXXXXXXXXXXXXXX" : LabelText;
  if (IsLapTimerType(Type)) return "0:00";
  return "00:00:00";
}

// ---- Texts and rules ---------------------------------------------------------------------

std::string FixedDigits(double Value, int Precision, int Decimals) {
  const char Sep = LocaleDecimalSeparator();
  // Precision counts significant digits. A value that is not finite becomes 0.
  Precision = std::clamp(Precision, 1, 17);
  if (!std::isfinite(Value)) Value = 0;
  char Buffer[64];
  const double Magnitude = std::fabs(Value);
  // When the whole part has more digits than allowed, scientific form is used: 12346 with
  // precision 4 gives 1.235E+04, with the locale's separator.
  if (Magnitude >= 1 && std::floor(std::log10(Magnitude)) + 1 > Precision) {
    std::snprintf(Buffer, sizeof Buffer, "%.*E", Precision - 1, Value);
    std::string Text = Buffer;
    if (const size_t P = Text.find('.'); P != std::string::npos) Text[P] = Sep;
    return Text;
  }
  // Rounding to the significant digits comes first, by way of text, and the decimals are applied
  // to that result: 101.3208 with precision 4 and 2 decimals becomes 101.3 and then 101.30.
  std::snprintf(Buffer, sizeof Buffer, "%.*e", Precision - 1, Value);
  return FormatFixed(std::strtod(Buffer, nullptr), Decimals, Sep);
}

std::string WithoutStars(const std::string& Text) {
  std::string Out;
  for (char C : Text)
    if (C != '*') Out += C;
  return Out;
}

namespace {

bool ReadNumber(const std::string& S, size_t& I, int& Value, size_t MaxDigits = 4) {
  size_t Digits = 0;
  Value = 0;
  while (I < S.size() && std::isdigit(static_cast<unsigned char>(S[I])) && Digits < MaxDigits) {
    Value = Value * 10 + (S[I] - '0');
    ++I;
    ++Digits;
  }
  return Digits > 0;
}

}  // namespace

bool ReadTimeOfDay(const std::string& Text, TDateTime& Value) {
  // Value is written only on success, so a caller's value survives a text that cannot be read.
  std::string S = Trim(WithoutStars(Text));
  TDateTime Date = 0;
  size_t I = 0;
  // An optional date first: m/d/yyyy and a blank.
  if (const size_t Slash = S.find('/'); Slash != std::string::npos) {
    int Mo = 0, D = 0, Y = 0;
    if (!ReadNumber(S, I, Mo) || I >= S.size() || S[I++] != '/' || !ReadNumber(S, I, D) || I >= S.size() ||
        S[I++] != '/' || !ReadNumber(S, I, Y))
      return false;
    // A short year belongs to this century: 24 becomes 2024.
    if (Y < 100) Y += 2000;
    if (!TryEncodeDate(Y, Mo, D, Date)) return false;
    while (I < S.size() && S[I] == ' ') ++I;
    // A date alone is accepted and means midnight of that day.
    if (I >= S.size()) {
      Value = Date;
      return true;
    }
  }
  int H = 0, M = 0, Sec = 0, Ms = 0;
  if (!ReadNumber(S, I, H, 2)) return false;
  if (I >= S.size() || S[I] != ':') return false;
  ++I;
  if (!ReadNumber(S, I, M, 2)) return false;
  // Seconds are optional, so "4:00" reads as four hours, not four minutes.
  if (I < S.size() && S[I] == ':') {
    ++I;
    if (!ReadNumber(S, I, Sec, 2)) return false;
    if (I < S.size() && (S[I] == '.' || S[I] == LocaleDecimalSeparator())) {
      ++I;
      int Scale = 100;
      size_t Digits = 0;
      while (I < S.size() && std::isdigit(static_cast<unsigned char>(S[I]))) {
        // Each digit weighs a tenth of the one before: ".25" gives 200 + 50 = 250 milliseconds.
        // Digits after the third are consumed but neither added nor rounded.
        if (Digits < 3) Ms += (S[I] - '0') * Scale;
        Scale /= 10;
        ++I;
        ++Digits;
      }
      if (Digits == 0) return false;
    }
  }
  while (I < S.size() && S[I] == ' ') ++I;
  const std::string Rest = UpperCase(S.substr(I));
  if (Rest == "AM" || Rest == "A" || Rest == "PM" || Rest == "P") {
    // With a suffix the hour must be 1 to 12. Twelve is set to 0 before the afternoon adds 12, so
    // 12 AM is 0, 12 PM is 12 and 1 PM is 13.
    if (H < 1 || H > 12) return false;
    const bool Pm = Rest[0] == 'P';
    if (H == 12) H = 0;
    if (Pm) H += 12;
  } else if (!Rest.empty()) {
    return false;
  }
  TDateTime Time = 0;
  if (!TryEncodeTime(H, M, Sec, Ms, Time)) return false;
  Value = Date + Time;
  return true;
}

std::string PenaltyDefault(const std::string& SessionCode) {
  // The code needs a further character after the 'A' to get the shorter time; "A" alone gets 8:00.
  return SessionCode.size() > 1 && SessionCode[0] == 'A' ? "4:00" : "8:00";
}

std::optional<int32_t> OpacityOfPercent(const std::string& Answer) {
  int32_t Percent = 0;
  if (!TryStrToInt(Answer, Percent)) return std::nullopt;
  // Answers above 100 count as 100. The lower bound of 10 in the result keeps the window faintly
  // visible even for 0 or a negative answer; 50 gives 127.5, rounded to 128.
  Percent = std::min(Percent, 100);
  return std::max<int32_t>(10, static_cast<int32_t>(RoundHalfEven(Percent * 255.0 / 100.0)));
}

// Because of rounding and the lower bound, the way back is not exact: 128 returns 50, but an
// answer of 0, stored as 10, returns 4.
int32_t PercentOfOpacity(int32_t Opacity) { return static_cast<int32_t>(RoundHalfEven(Opacity * 100.0 / 255.0)); }

std::string StageCountMessage(const std::string& Answer) {
  return "\"" + Answer + "\" is not a valid number of stages. Please try again.";
}

std::string GuaranteedGreenCaption(int32_t GuaranteedGreen, int32_t BaseTime, int32_t TimeFactor) {
  const std::string Amount = Compact(Secs(GuaranteedGreen, TimeFactor), 0);
  const std::string Base = Compact(Secs(BaseTime, TimeFactor), 0);
  // Zero means not set, so each part appears in the caption only when it has a value.
  if (GuaranteedGreen == 0 && BaseTime == 0) return "Guaranteed Green Time";
  if (GuaranteedGreen == 0) return "Guaranteed Green Time (initial Green Time: " + Base + ")";
  if (BaseTime == 0) return "Guaranteed Green Time " + Amount;
  return "Guaranteed Green Time " + Amount + " (initial Green Time: " + Base + ")";
}

std::string PitLaunchCaption(const std::string& Number, int32_t MinimumPitTime, int32_t BoxToOutTime,
                             int32_t TimeFactor) {
  return "Leave Pit Box Timer for Car #" + Number + ", Pit Time:" + Compact(Secs(MinimumPitTime, TimeFactor), 0) +
         ", Box To Out:" + Compact(Secs(BoxToOutTime, TimeFactor), 0);
}
