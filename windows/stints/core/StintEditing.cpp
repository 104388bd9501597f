/*
 * Asks for a stint's laps, times and driver in a chain of input boxes, stores the answers in the
 * stint, and fits the stints next to it in the list. Each lap is asked before its time, because a
 * changed lap decides which crossing is proposed as the time. Stints hold elapsed time units; a
 * time of day is built from them for a prompt and turned back on the answer. The neighbour rules
 * run on the list afterwards and take J - 1 and J + 1 as the stints before and after, so the list
 * must be in driving order.
 */
#include "windows/stints/core/StintEditing.h"

#include <charconv>
#include <cmath>
#include <optional>

#include "common/StringHelpers.h"
#include "common/TimeText.h"
#include "model/CompetitorRecords.h"
#include "model/LapRecords.h"

namespace {

constexpr int64_t kDayMs = 86400000;

// A factor of zero or below counts as 1, so the divisions by it never meet a zero.
double Factor(const TStintEditSession& S) { return S.TimeFactor > 0 ? S.TimeFactor : 1; }

// With a time factor of 10, 905000 units are 905000 / 1000 / 10 = 90.5 seconds.
std::string SecondsText(int64_t Units, const TStintEditSession& S) {
  return FormatSeconds(static_cast<double>(Units) / 1000.0 / Factor(S), false, 3);
}

// A time answer in time units; none for text that reads as no time at all
// (an empty answer is time 0).
std::optional<int64_t> UnitsOf(const std::string& Answer, const TStintEditSession& S) {
  // A result of 0 can be a real zero or text that was not understood, so only then does the second
  // parser decide. Blank text skips that test and stays 0.
  const double Seconds = TimeTextToSeconds(Answer);
  int32_t Ms = 0;
  if (Seconds == 0 && !Trim(Answer).empty() && !TryTimeTextToMs(Answer, '.', Ms)) return std::nullopt;
  // Rounded and not cut off, as a decimal fraction times 1000 may land just below the whole unit.
  return static_cast<int64_t>(std::nearbyint(Seconds * 1000.0 * Factor(S)));
}

// A stint keeps its times in 32 bits; a value outside that range stops at the limit and does not
// wrap to the other sign.
int32_t Clamp32(int64_t V) {
  if (V > INT32_MAX) return INT32_MAX;
  if (V < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(V);
}

// A lap answer; text that is no whole number keeps the lap.
int32_t LapAnswer(const std::string& Answer, int32_t Lap) {
  // The number must use up the whole trimmed text: " 12 " gives 12, while "12a", "1.5", "+5" and a
  // number too large for 32 bits keep the lap. A negative number is accepted, so lookups by lap
  // have to check their range.
  const std::string T = Trim(Answer);
  int32_t V = 0;
  const auto [End, Error] = std::from_chars(T.data(), T.data() + T.size(), V);
  if (T.empty() || Error != std::errc() || End != T.data() + T.size()) return Lap;
  return V;
}

// The remainder takes the sign of V in C++, so a negative one is moved up by a day: -5 with a day
// of 100 gives 95. The result lies from 0 to Day - 1.
int64_t Wrapped(int64_t V, int64_t Day) {
  V %= Day;
  return V < 0 ? V + Day : V;
}

// A stint without an end keeps the duration it had.
void FollowDuration(TStint& S) {
  if (S.EndTime > 0) S.Duration = S.EndTime - S.StartTime;
}

// The start or the end by time of day; Wrap: a proposal beyond a day is
// taken modulo a day and an answer before the session start is the next
// day's (Edit), else neither (Insert).
void TimeOfDayBoxes(TStint& S, bool Start, const std::string& Caption, bool Wrap, const TStintAsk& Ask,
                    const TStintEditSession& Session, const TStintLapCrossings& Crossings) {
  // The references point into S itself, so the lap is already stored when the time is asked and
  // stays changed even if the time answer is rejected.
  int32_t& Lap = Start ? S.StartLap : S.EndLap;
  int32_t& Time = Start ? S.StartTime : S.EndTime;
  double& Tod = Start ? S.StartTOD : S.EndTOD;
  const int32_t Old = Lap;
  Lap = LapAnswer(Ask(Caption, Start ? "StartLap" : "EndLap", std::to_string(Lap)), Lap);
  int64_t Proposal = Time + Session.SessionStart;
  const int64_t Crossing = Start ? Crossings.PitOutOf(Lap) : Crossings.PitInOf(Lap);
  // The crossing replaces the stint's own time only when the lap was changed and has a crossing.
  // Confirming the same lap therefore proposes the stored time again, including one corrected by
  // hand.
  if (Lap != Old && Crossing > 0) Proposal = Session.SessionStart + Crossing;
  const int64_t Day = Session.DayUnits();
  if (Wrap) Proposal = Wrapped(Proposal, Day);
  const std::string Prompt = Start ? "TOD Start Time (Pit Out for Lap " + std::to_string(Lap) + ")"
                                   : "TOD End Time (Pit In for Lap " + std::to_string(Lap) + ")";
  const std::optional<int64_t> Answer = UnitsOf(Ask(Caption, Prompt, SecondsText(Proposal, Session)), Session);
  if (!Answer) return;
  int64_t V = *Answer - Session.SessionStart;
  // For a start at 23:00 and factor 1, an elapsed 7200000 is proposed as 82800000 + 7200000 -
  // 86400000 = 3600000, which is 01:00. Answering 01:00 gives 3600000 - 82800000 = -79200000, and
  // the added day brings back 7200000.
  if (Wrap && V < 0) V += Day;
  Time = Clamp32(V);
  // Taken from the stored time, after clamping, so that both describe the same moment.
  Tod = Session.TimeOfDay(Time);
}

// Follows the same steps as TimeOfDayBoxes, but the prompt and the answer are elapsed time as the
// stint stores it: no session start is added or taken off, and nothing is folded into one day.
void ElapsedBoxes(TStint& S, bool Start, const std::string& Caption, const TStintAsk& Ask,
                  const TStintEditSession& Session, const TStintLapCrossings& Crossings) {
  int32_t& Lap = Start ? S.StartLap : S.EndLap;
  int32_t& Time = Start ? S.StartTime : S.EndTime;
  double& Tod = Start ? S.StartTOD : S.EndTOD;
  const int32_t Old = Lap;
  Lap = LapAnswer(Ask(Caption, Start ? "StartLap" : "EndLap", std::to_string(Lap)), Lap);
  int64_t Proposal = Time;
  const int64_t Crossing = Start ? Crossings.PitOutOf(Lap) : Crossings.PitInOf(Lap);
  if (Lap != Old && Crossing > 0) Proposal = Crossing;
  const std::string Prompt = Start ? "Elapsed Start Time (Pit Out for Lap " + std::to_string(Lap) + ")"
                                   : "Elapsed End Time (Pit In for Lap " + std::to_string(Lap) + ")";
  const std::optional<int64_t> Answer = UnitsOf(Ask(Caption, Prompt, SecondsText(Proposal, Session)), Session);
  if (!Answer) return;
  Time = Clamp32(*Answer);
  Tod = Session.TimeOfDay(Time);
}

// One value, 0, stands for a missing line, a lap past the end, a lap with too few crossings and a
// time that is not positive, so callers need only test for above 0.
int64_t CrossingAt(const TCompetitorInfo& Car, int32_t Line, size_t Lap) {
  if (Line < 0 || Lap >= Car.LapTimes.size()) return 0;
  const auto& X = Car.LapTimes[Lap].Crossings;
  if (static_cast<size_t>(Line) >= X.size()) return 0;
  return X[static_cast<size_t>(Line)].ElapsedTime > 0 ? X[static_cast<size_t>(Line)].ElapsedTime : 0;
}

// Lap may come straight from a typed answer, hence the check of both ends before indexing.
int64_t LapValue(const std::vector<int64_t>& V, int32_t Lap) {
  return Lap >= 0 && static_cast<size_t>(Lap) < V.size() ? V[static_cast<size_t>(Lap)] : 0;
}

}  // namespace

int64_t TStintEditSession::DayUnits() const { return static_cast<int64_t>(std::nearbyint(kDayMs * Factor(*this))); }

// Date-times count in days: 43200000 units at factor 1 add 0.5.
double TStintEditSession::TimeOfDay(int64_t Elapsed) const {
  return StartDateTime + static_cast<double>(Elapsed) / static_cast<double>(kDayMs) / Factor(*this);
}

int64_t TStintLapCrossings::PitOutOf(int32_t Lap) const { return LapValue(PitOut, Lap); }
int64_t TStintLapCrossings::PitInOf(int32_t Lap) const { return LapValue(PitIn, Lap); }

TStintLapCrossings StintLapCrossingsOf(const TCompetitorInfo& Car, int32_t PitOutIndex, int32_t PitInIndex) {
  TStintLapCrossings C;
  // With neither line the lists stay empty and each lookup gives 0. With one line missing, its
  // list is filled with zeros.
  if (PitOutIndex < 0 && PitInIndex < 0) return C;
  C.PitOut.resize(Car.LapTimes.size());
  C.PitIn.resize(Car.LapTimes.size());
  for (size_t L = 0; L < Car.LapTimes.size(); ++L) {
    C.PitOut[L] = CrossingAt(Car, PitOutIndex, L);
    C.PitIn[L] = CrossingAt(Car, PitInIndex, L);
  }
  return C;
}

// Laps and driver must be those the stint has in the list, not the edited ones. Test for -1 before
// using the result as an index.
int32_t FindStint(const std::vector<TStint>& Stints, int32_t StartLap, int32_t EndLap, const std::string& Driver) {
  for (size_t I = 0; I < Stints.size(); ++I)
    if (Stints[I].StartLap == StartLap && Stints[I].EndLap == EndLap && Stints[I].DriverName == Driver)
      return static_cast<int32_t>(I);
  return -1;
}

// The lap and time-of-day fields of one end open the same two boxes. The elapsed groups need their
// own field name, since an empty Field would otherwise ask for the same times twice. The duration
// comes last, when both ends are settled.
void EditStintBoxes(TStint& S, const std::string& Field, const TStintAsk& Ask, const TStintEditSession& Session,
                    const TStintLapCrossings& Crossings) {
  const std::string Caption = "Edit Stint";
  if (Field.empty() || Field == "TOD_IN" || Field == "Lap_IN")
    TimeOfDayBoxes(S, true, Caption, true, Ask, Session, Crossings);
  if (Field == "Elapsed_IN") ElapsedBoxes(S, true, Caption, Ask, Session, Crossings);
  if (Field.empty() || Field == "Driver") S.DriverName = Ask(Caption, "Driver", S.DriverName);
  if (Field.empty() || Field == "TOD_OUT" || Field == "Lap_OUT")
    TimeOfDayBoxes(S, false, Caption, true, Ask, Session, Crossings);
  if (Field == "Elapsed_OUT") ElapsedBoxes(S, false, Caption, Ask, Session, Crossings);
  FollowDuration(S);
}

void InsertStintBoxes(TStint& S, const TStintAsk& Ask, const TStintEditSession& Session,
                      const TStintLapCrossings& Crossings) {
  const std::string Caption = "Insert Stint";
  // The start lap's box names the lap it splits from.
  const TStintAsk First = [&Ask, &S](const std::string& C, const std::string& Prompt, const std::string& D) {
    // S.StartLap is read while the box is being asked, before the answer is stored, so a selected
    // stint starting on lap 12 shows "StartLap (>12)".
    return Ask(C, Prompt == "StartLap" ? "StartLap (>" + std::to_string(S.StartLap) + ")" : Prompt, D);
  };
  TimeOfDayBoxes(S, true, Caption, false, First, Session, Crossings);
  S.DriverName = Ask(Caption, "Driver", S.DriverName);
  TimeOfDayBoxes(S, false, Caption, false, Ask, Session, Crossings);
  FollowDuration(S);
}

void ApplyStintNeighbours(std::vector<TStint>& Stints, size_t J, const TStintEditSession& Session,
                          const TStintLapCrossings& Crossings) {
  if (J >= Stints.size()) return;
  const TStint& S = Stints[J];
  if (J > 0) {
    TStint& P = Stints[J - 1];
    // A running stint (no end yet) before it is cut as well: a car has one
    // running stint, the last.
    const bool Running = P.EndTime <= 0;
    // The lap is cut first because the crossing below is looked up by the new end lap: if J starts
    // on lap 10, an end lap of 12 becomes 9 and the pit-in of lap 9 is used.
    if (Running || S.StartLap <= P.EndLap) P.EndLap = S.StartLap - 1;
    if (Running || S.StartTime <= P.EndTime) {
      const int64_t PitIn = Crossings.PitInOf(P.EndLap);
      P.EndTime = PitIn > 0 ? Clamp32(PitIn) : S.StartTime;
      P.EndTOD = Session.TimeOfDay(P.EndTime);
      FollowDuration(P);
    }
  }
  if (J + 1 < Stints.size()) {
    TStint& N = Stints[J + 1];
    // If J ends on lap 20, a next stint starting on lap 18 now starts on 21, and the pit-out below
    // is that of lap 21.
    if (S.EndLap >= N.StartLap) N.StartLap = S.EndLap + 1;
    // Only an ended stint pulls its next one back; a running one has no end.
    if (S.EndTime > 0 && S.EndTime <= N.StartTime) {
      const int64_t PitOut = Crossings.PitOutOf(N.StartLap);
      N.StartTime = PitOut > 0 ? Clamp32(PitOut) : S.EndTime;
      N.StartTOD = Session.TimeOfDay(N.StartTime);
      FollowDuration(N);
    }
  }
}

// The rules run around the new stint at J + 1, so it is the selected stint J that gets cut. The
// insertion may move the list's storage; references into it do not survive.
void InsertStintAfter(std::vector<TStint>& Stints, size_t J, const TStint& New, const TStintEditSession& Session,
                      const TStintLapCrossings& Crossings) {
  if (J >= Stints.size()) return;
  Stints.insert(Stints.begin() + static_cast<std::ptrdiff_t>(J + 1), New);
  ApplyStintNeighbours(Stints, J + 1, Session, Crossings);
}

void DeleteStintAt(std::vector<TStint>& Stints, size_t J, const std::string& RowDriver) {
  if (J >= Stints.size()) return;
  const auto Merge = [&Stints, &RowDriver](size_t Into, size_t From) {
    TStint& P = Stints[Into];
    const TStint& S = Stints[From];
    P.EndLap = S.EndLap;
    P.EndTime = S.EndTime;
    P.EndTOD = S.EndTOD;
    P.EndRank = S.EndRank;
    P.DriverName = RowDriver;
    // Merging a running stint leaves the result running, with an end of 0 and no duration.
    P.Duration = S.EndTime > 0 ? S.EndTime - P.StartTime : 0;
    // Erased last, since S refers to the element that goes.
    Stints.erase(Stints.begin() + static_cast<std::ptrdiff_t>(From));
  };
  // The second stint is merged into the first only when it has a start lap above 0; otherwise the
  // first is simply erased.
  if (J >= 1) Merge(J - 1, J);
  else if (Stints.size() > 1 && Stints[1].StartLap > 0) Merge(0, 1);
  else Stints.erase(Stints.begin());
}

std::string DeleteStintQuestion(const std::string& Car, int32_t StartLap, int32_t EndLap) {
  return "Delete Stint for Car #" + Car + " from Lap " + std::to_string(StartLap) + " to Lap " +
         std::to_string(EndLap) + ".";
}
