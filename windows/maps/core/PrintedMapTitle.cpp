/*
 * Builds the text lines of a printed map page from the live session data. PrintedMapTitle chooses
 * a title builder by display type; the builders pick the other car from the scoreboard, the
 * best-lap order, the class leader or the typed numbers, and format each lap through
 * PrintedLapTime. A car that cannot be found is a null pointer inside these helpers, and mostly
 * ends as an empty title. The pointers lead straight into the shared lists, so they hold only
 * while the caller keeps the lock.
 */
#include "windows/maps/core/PrintedMapTitle.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "common/TimeText.h"
#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveLaps.h"
#include "model/LiveOrders.h"
#include "model/LiveView.h"

namespace {

// Each index taken from an order, a class or a search passes through here, so a stale or negative
// one gives null instead of a read outside the list.
const TCompetitorInfo* ViewCar(int64_t Index) {
  if (!ViewCompetitors || Index < 0 || static_cast<size_t>(Index) >= ViewCompetitors->size()) return nullptr;
  return &(*ViewCompetitors)[static_cast<size_t>(Index)];
}

// The car at position p of an order (entry 0 stays empty).
const TCompetitorInfo* AtPosition(const TArrayOfScoreboard* Order, size_t p) {
  if (!Order || Order->size() <= p) return nullptr;
  return ViewCar((*Order)[p].CompetitorIndex);
}

// Entry 0 is not a car, so an order of 21 entries has 20. The test for an empty order keeps 0 - 1
// from wrapping round to a huge count.
size_t CarsIn(const TArrayOfScoreboard* Order) { return Order && !Order->empty() ? Order->size() - 1 : 0; }

// "Car #n (t)" of one car and one of its laps.
std::string CarAndTime(const std::string& Number, int64_t Time) {
  return "Car #" + Number + " (" + PrintedLapTime(Time) + ")";
}

using TLapOf = const TLapTimes& (*)(const TCompetitorInfo&);
// These three have the same signature so that TwoCars and TeamAgainst can be told which lap to
// print.
const TLapTimes& BestLapOf(const TCompetitorInfo& C) { return C.BestLap; }
const TLapTimes& OptimalLapOf(const TCompetitorInfo& C) { return C.BestSectors; }
const TLapTimes& RollingLapOf(const TCompetitorInfo& C) { return C.BestRollingLap; }

// "<Head>: Car #1 (t1) Vs. Car #2 (t2)" of the two typed cars; empty when
// either is not in the view's list.
std::string TwoCars(const std::string& Head, const TPrintTitleInput& In, TLapOf Lap) {
  const TCompetitorInfo* A = ViewCar(PrintedCompareCar(In.CompareCar1));
  const TCompetitorInfo* B = ViewCar(PrintedCompareCar(In.CompareCar2));
  if (!A || !B) return {};
  return Head + ": " + CarAndTime(A->Number, Lap(*A).LapTime) + " Vs. " + CarAndTime(B->Number, Lap(*B).LapTime);
}

// The team car's data comes from TeamCarInfo, so only the other car has to be in the view's list.
std::string TeamAgainst(const std::string& Head, const TCompetitorInfo& Other, TLapOf Lap) {
  return Head + ": " + CarAndTime(TeamCarInfo.Number, Lap(TeamCarInfo).LapTime) + " Vs. " +
         CarAndTime(Other.Number, Lap(Other).LapTime);
}

std::string BestLapTitle(const TPrintTitleInput& In) {
  const char* Head = "Best Lap Comparison";
  // Two typed cars take precedence, and an unknown number gives an empty title here rather than
  // one of the comparisons below.
  if (CarsIn(ViewScoreboard) > 0 && In.Compare2Cars) return TwoCars(Head, In, BestLapOf);
  // In a session of run type "R" the rival is the first of the best-lap order. If there is none,
  // the choice falls through to the scoreboard.
  if (!In.Compare2Cars && ViewSession.RunType == "R" && CarsIn(&BestLapOrder) > 0)
    if (const TCompetitorInfo* Best = AtPosition(&BestLapOrder, 1)) return TeamAgainst(Head, *Best, BestLapOf);
  // A team car in first place is set against the second car, since position 1 would be the team
  // car itself.
  if (TeamCarInfo.Rank == 1 && CarsIn(ViewScoreboard) >= 2)
    if (const TCompetitorInfo* Second = AtPosition(ViewScoreboard, 2)) return TeamAgainst(Head, *Second, BestLapOf);
  if (CarsIn(ViewScoreboard) >= 1)
    if (const TCompetitorInfo* First = AtPosition(ViewScoreboard, 1)) return TeamAgainst(Head, *First, BestLapOf);
  return {};
}

std::string BestSplitsTitle(const TPrintTitleInput& In) {
  if (In.Compare2Cars) return TwoCars("Best Splits Comparison", In, OptimalLapOf);
  const std::string Team = CarAndTime(TeamCarInfo.Number, TeamCarInfo.BestSectors.LapTime);
  if (In.VsP1) {
    const int32_t Class = TeamCarInfo.ClassIndex;
    const TCompetitorInfo* Leader = nullptr;
    if (Class >= 0 && static_cast<size_t>(Class) < ClassList.size())
      Leader = ViewCar(ClassList[static_cast<size_t>(Class)].LeaderIndex);
    if (Leader)
      return "Best Splits: " + Team + " vs. P1 - #" + Leader->Number + " (" +
             PrintedLapTime(Leader->BestSectors.LapTime) + ")";
    // No class leader: the car in position 1, with the session's optimal lap.
    const TCompetitorInfo* First = AtPosition(ViewScoreboard, 1);
    // When position 1 cannot be found either, the title is still made, with nothing after the "#".
    return "Best Splits: " + Team + " vs. P1 - #" + (First ? First->Number : std::string()) + " (" +
           PrintedLapTime(SessionBestSectors.LapTime) + ")";
  }
  return "Best Splits Comparison: " + Team + " Vs. Optimal Lap (" + PrintedLapTime(SessionBestSectors.LapTime) + ")";
}

std::string RollingLapTitle(const TPrintTitleInput& In) {
  if (In.Compare2Cars) return TwoCars("Best Rolling Lap Comparison", In, RollingLapOf);
  // Position 1 is used only with two or more cars on the scoreboard; otherwise the first car of
  // the view's list stands in.
  const TCompetitorInfo* Other = CarsIn(ViewScoreboard) >= 2 ? AtPosition(ViewScoreboard, 1) : nullptr;
  if (!Other) Other = ViewCar(0);
  if (!Other) return {};
  return "Best Rolling Lap: " + CarAndTime(TeamCarInfo.Number, TeamCarInfo.BestRollingLap.LapTime) + " vs. P1 - Car #" +
         Other->Number + " (" + PrintedLapTime(Other->BestRollingLap.LapTime) + ")";
}

}  // namespace

std::string PrintedLapTime(int64_t Time) {
  // A factor of 0 or less counts as 1, which avoids a division by zero.
  const int32_t Factor = ViewSession.TimeFactor > 0 ? ViewSession.TimeFactor : 1;
  const double Seconds = static_cast<double>(Time) / 1000.0 / Factor;
  // Six significant digits first, then the session's decimals.
  char Buffer[64];
  // With factor 1 and 3 decimals, 1234567 becomes 1234.567 s, then 1234.57 at six digits, and
  // prints as "1234.570".
  std::snprintf(Buffer, sizeof Buffer, "%.6g", Seconds);
  const double Rounded = std::strtod(Buffer, nullptr);
  // Held to 0 to 9, so that the text fits the buffer whatever the session holds.
  const int Decimals = ViewSession.Decimals < 0 ? 0 : ViewSession.Decimals > 9 ? 9 : ViewSession.Decimals;
  std::snprintf(Buffer, sizeof Buffer, "%.*f", Decimals, Rounded);
  std::string Text = Buffer;
  // The C locale setting may make snprintf write a decimal comma. It is replaced only now, because
  // strtod above expects the same separator that snprintf wrote.
  for (char& C : Text)
    if (C == ',') C = '.';
  return Text;
}

int32_t PrintedCompareCar(const std::string& Number) {
  const int32_t i = FindCompetitor(Number, -1, false);
  return ViewCar(i) ? i : -1;
}

std::string PrintedMapTitle(const TPrintTitleInput& In) {
  switch (In.Display) {
    case TPrintDisplay::VsBestLap:
      return BestLapTitle(In);
    case TPrintDisplay::Compare2Laps:
      // The typed numbers go in as they stand, without a search, so this title appears even for a
      // car that is not in the list.
      return "Compare 2 Laps: Car #" + In.CompareCar1 + " Lap " + std::to_string(In.CompareLap1.Lap) + " (" +
             PrintedLapTime(In.CompareLap1.LapTime) + ") vs. Car #" + In.CompareCar2 + " Lap " +
             std::to_string(In.CompareLap2.Lap) + " (" + PrintedLapTime(In.CompareLap2.LapTime) + ")";
    case TPrintDisplay::VsBestSplits:
      return BestSplitsTitle(In);
    case TPrintDisplay::VsBestRollingLap:
      return RollingLapTitle(In);
    default:
      return {};
  }
}

std::string PrintedSessionLine() {
  return ViewSession.EventName + "-" + ViewSession.TrackName + " [" + ViewSession.SessionCode +
         "] Printed at: " + ViewSession.TimeOfDay +
         " SessionTime:" + FormatSeconds(ViewSession.ElapsedSeconds, true, 3);
}

std::string PrintedJobTitle(const std::string& Number, const std::string& FirstName, const std::string& LastName) {
  return "Car #" + Number + " - " + FirstName + " " + LastName + " (" + ViewSession.EventName + " " +
         ViewSession.SessionCode + ")";
}
