/*
 * Makes the decisions of a map window's refresh tick and returns them as values, texts or a list
 * of drawing steps, without drawing anything itself. PlanCarDrawing works only on its input, while
 * CarsInPitTicker and SecondProjectionCar read the shared model: the ticker tries to take
 * FeedBufferLock itself, the projection functions count on the caller holding it.
 * SecondProjectionOf checks the row's texts and leaves finding the car to SecondProjectionCar.
 * Order lists are read from slot 1, and indices taken from the model are checked with ValidIndex
 * before use.
 */
#include "windows/maps/core/MapRefresh.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <stdexcept>

#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveOrders.h"
#include "model/LiveView.h"
#include "windows/maps/core/TrackMapData.h"

namespace {

// TDateTime counts in days, so the 250 ms are divided by the milliseconds of a day.
constexpr double kResizeSettleDays = 250.0 / 86400000.0;

bool ValidIndex(int32_t Index, size_t Size) { return Index >= 0 && static_cast<size_t>(Index) < Size; }

// The list split at commas and blanks, empty entries dropped.
std::vector<std::string> SplitTeamList(const std::string& List) {
  std::vector<std::string> Out;
  std::string Item;
  for (char Ch : List + ",") {
    if (Ch == ',' || Ch == ' ') {
      if (!Item.empty()) Out.push_back(Item);
      Item.clear();
    } else {
      Item += Ch;
    }
  }
  return Out;
}

}  // namespace

// Besides answering, this clears ResizePending once the pause is over, so later ticks return at
// the first test until a new resize sets it. A clock set back gives a negative difference, which
// also counts as within the pause.
bool ResizePauseHolds(TMapViewState& View, TDateTime Now) {
  if (!View.ResizePending) return false;
  if (Now - View.ResizeTime <= kResizeSettleDays) return true;
  View.ResizePending = false;
  return false;
}

// An empty status alone never causes a reload, but a pit lane change does even then. The last
// values are not updated here; that is left to the caller.
bool FlagNeedsReload(const std::string& TrackStatus, char16_t PitLaneOpen, const std::string& LastTrackStatus,
                     char16_t LastPitLaneState) {
  return (!TrackStatus.empty() && TrackStatus != LastTrackStatus) || PitLaneOpen != LastPitLaneState;
}

// The whole text is compared, not its first letter as in PlanCarDrawing, so "UNFLAGGED" reaches
// the last line like "U" does.
std::string FlagImageFile(const std::string& FlagLetter) {
  const std::string Letter = FlagLetter.empty() ? std::string("U") : FlagLetter;
  if (Letter == "G") return "images/flag_green.png";
  if (Letter == "Y") return "images/flag_yellow.png";
  if (Letter == "R") return "images/flag_red.png";
  if (Letter == "C" || Letter == "K") return "images/flag_checker.png";
  if (Letter == "W") return "images/flag_white.png";
  return "images/flag_unflagged.png";
}

// For example "7", "SC1", "12" and "12345" with no cars on track give "IN PIT: 7,12".
std::string CarsInPitText(const std::vector<std::string>& PitNumbers, int32_t CarsOnTrack) {
  std::string List;
  for (const std::string& Number : PitNumbers) {
    if (Number.empty() || Number.size() >= 5 || Number[0] < '0' || Number[0] > '9') continue;
    List += "," + Number;
  }
  // Each number was added with a comma before it, so the first character is cut off. The empty
  // test is needed because substr(1) throws on an empty string.
  std::string Text = "IN PIT: " + (List.empty() ? List : List.substr(1));
  if (CarsOnTrack >= 1) Text += " [" + std::to_string(CarsOnTrack) + " cars on track]";
  return Text;
}

std::optional<std::string> CarsInPitTicker() {
  std::vector<std::string> Numbers;
  int32_t Active = 0;
  {
    std::unique_lock<std::recursive_mutex> Lock(FeedBufferLock, std::try_to_lock);
    // No value means "not read this time", which differs from the plain "IN PIT: " returned when
    // there is no view list.
    if (!Lock.owns_lock()) return std::nullopt;
    if (!ViewCompetitors) return CarsInPitText({}, 0);
    const ArrayOfCompetitors& Cars = *ViewCompetitors;
    for (size_t i = 1; i < PitOrder.size(); ++i)
      if (ValidIndex(PitOrder[i].CompetitorIndex, Cars.size())) Numbers.push_back(Cars[PitOrder[i].CompetitorIndex].Number);
    if (ViewScoreboard) {
      const TArrayOfScoreboard& Board = *ViewScoreboard;
      for (size_t i = 1; i < Board.size(); ++i) {
        if (!ValidIndex(Board[i].CompetitorIndex, Cars.size())) continue;
        const TCompetitorInfo& Car = Cars[Board[i].CompetitorIndex];
        if (Car.Status == "Active" && Car.ClassName != "Safety") ++Active;
      }
    }
  }
  // The numbers were copied, so the text is built after the lock is released.
  return CarsInPitText(Numbers, Active);
}

std::string RefreshIntervalCaption(int32_t Interval) { return "Refresh (" + std::to_string(Interval) + " ms)"; }

std::string TrackMapCaption(const std::string& TrackName, double LengthMiles, bool Metric) {
  if (LengthMiles <= 0) return "(Track Map)";
  char Buffer[64];
  std::snprintf(Buffer, sizeof Buffer, "%.3f", Metric ? LengthMiles * 1.609344 : LengthMiles);
  return TrackName + " (" + Buffer + (Metric ? " Km)" : " miles)");
}

int32_t DisplayTimerInterval(double PlaybackSpeed, int32_t RefreshInterval) {
  // From a speed of 50 the refresh interval is ignored: 50 gives 5000 ms even if the interval is
  // 250.
  if (PlaybackSpeed >= 50) return static_cast<int32_t>(std::trunc(PlaybackSpeed * 100));
  return RefreshInterval > 0 ? RefreshInterval : 100;
}

// Later steps are painted over earlier ones, so the order of the list decides which car stays
// visible where several overlap.
std::vector<TCarDrawStep> PlanCarDrawing(const TCarDrawInput& In) {
  std::vector<TCarDrawStep> Steps;
  if (!In.Order || !In.Cars) return Steps;
  const TArrayOfScoreboard& Order = *In.Order;
  const std::vector<TCompetitorInfo>& Cars = *In.Cars;
  const bool FollowApart = !In.SideBySide && In.HighlightFollowCars;
  // The commas on both ends let a search for ",7," find only car 7 and not 77.
  const std::string TeamList = "," + In.TeamCarList + ",";
  int32_t TeamIndex = -1;
  int32_t SafetyCar = -1;
  // Counts from the last slot down to 1, so the leader is drawn over the cars behind. The test
  // comes before the decrement, so an empty list ends at once and slot 0 is never read.
  for (size_t Slot = Order.size(); Slot-- > 1;) {
    const int32_t Index = Order[Slot].CompetitorIndex;
    if (!ValidIndex(Index, Cars.size())) continue;
    const TCompetitorInfo& Car = Cars[Index];
    if (Car.Status == "IN PIT" || Car.Hidden) continue;
    if (!In.TeamCarNumber.empty() && Car.Number == In.TeamCarNumber) {
      TeamIndex = Index;
      // The team car is not drawn at its turn; the step marks the point where the side-by-side
      // count is to be kept for DrawTeamCar.
      Steps.push_back({TCarDrawStep::RememberTeamCar, Index});
    } else if (FollowApart && !Car.Number.empty() && TeamList.find("," + Car.Number + ",") != std::string::npos) {
      // A car skipped here is drawn by the follow pass below, above the rest of the field.
      Steps.push_back({TCarDrawStep::SkipCaption, Index});
    } else {
      Steps.push_back({TCarDrawStep::Draw, Index});
    }
    // With several safety cars the one highest in the order remains, as the loop ends there.
    if (Car.Number.rfind("SC", 0) == 0) SafetyCar = Index;
  }
  if (FollowApart && !In.TeamCarList.empty()) {
    const std::vector<std::string> Entries = SplitTeamList(In.TeamCarList);
    // Runs backwards and stops before entry 0, the team car: "5,12,14" draws 14, then 12, so cars
    // named earlier end up on top.
    for (size_t e = Entries.size(); Entries.size() > 1 && e-- > 1;) {
      for (size_t i = 0; i < Cars.size(); ++i) {
        if (Cars[i].Number != Entries[e]) continue;
        if (static_cast<int32_t>(i) != TeamIndex && !Cars[i].Hidden && Cars[i].Number != In.TeamCarNumber)
          Steps.push_back({TCarDrawStep::Draw, static_cast<int32_t>(i)});
        // Only the first car with this number counts, even when it was not drawn.
        break;
      }
    }
  }
  // Set only if the loop met the team car, so a team car in the pits or hidden gets neither step.
  if (TeamIndex >= 0) {
    Steps.push_back({TCarDrawStep::DrawTeamCar, TeamIndex});
    if (In.DisplayPostPitCar) Steps.push_back({TCarDrawStep::ProjectTeamCar, TeamIndex});
  }
  // Independent of the team car: the second row can name another car.
  if (In.DisplayPostPitCar) Steps.push_back({TCarDrawStep::ProjectSecondCar, -1});
  // The status's first letter counts: a new session's "UNFLAGGED" is "U".
  const char Letter = In.FlagLetter.empty() ? '\0' : In.FlagLetter[0];
  // The safety car already had its turn in the loop; this last step puts it above all others.
  if (SafetyCar >= 0 && (Letter == 'Y' || Letter == 'U')) Steps.push_back({TCarDrawStep::Draw, SafetyCar});
  return Steps;
}

// The two keywords are case-sensitive, so "p1" is returned as a car number.
std::string SecondProjectionCar(const std::string& Text) {
  const std::string Car = Trim(Text);
  if (Car == "P1") {
    if (PositionOrder.size() > 1 && ValidIndex(PositionOrder[1].CompetitorIndex, LiveCompetitors.size()))
      return LiveCompetitors[PositionOrder[1].CompetitorIndex].Number;
    return "";
  }
  // Goes from the team car to its class and on to that class's leader; a bad index at any link
  // gives an empty text.
  if (Car == "CP1") {
    if (!ValidIndex(TeamCarIndex, LiveCompetitors.size())) return "";
    const int32_t Class = LiveCompetitors[TeamCarIndex].ClassIndex;
    if (!ValidIndex(Class, ClassList.size())) return "";
    const int32_t Leader = ClassList[Class].LeaderIndex;
    return ValidIndex(Leader, LiveCompetitors.size()) ? LiveCompetitors[Leader].Number : "";
  }
  return Car;
}

// The texts are converted before the car is looked up, so a bad time throws even while the "P1"
// car is unknown. With an empty car they are not looked at.
std::optional<TSecondProjection> SecondProjectionOf(const std::string& Car, const std::string& Start,
                                                    const std::string& Range, double TimeFactor) {
  if (Trim(Car).empty()) return std::nullopt;
  auto Ms = [TimeFactor](const std::string& Seconds) {
    double Value = 0;
    if (!TryStrToFloat(Trim(Seconds), Value))
      throw std::invalid_argument("'" + Seconds + "' is not a valid floating point value");
    // Truncated, not rounded: "12.3456" with a factor of 1 gives 12345 ms.
    const double Product = std::trunc(Value * 1000 * TimeFactor);
    // The negated form also catches NaN; casting either to int32_t would be undefined.
    if (!(Product >= INT32_MIN && Product <= INT32_MAX))
      throw std::invalid_argument("'" + Seconds + "' is out of range");
    return static_cast<int32_t>(Product);
  };
  TSecondProjection P;
  P.Loss = Ms(Start);
  P.Range = Ms(Range);
  P.Number = SecondProjectionCar(Car);
  if (P.Number.empty()) return std::nullopt;
  return P;
}
