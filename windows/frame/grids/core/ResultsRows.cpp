/*
 * Plans which car goes in which grid row, and keeps two status texts current. PlanResultRows runs
 * one TPlanner, which walks the cars for the chosen mode and collects pairs of row and car index,
 * with -1 for a row that gets no car. Planning is not read-only: it refills ImprovementList, may
 * set a car's QualifyingPosition and may correct slots of the overall order, so a later plan can
 * fill rows this one left at -1. UpdateStatusTexts works apart from the planner, on the feed's
 * state and a car count passed in.
 */
#include "windows/frame/grids/core/ResultsRows.h"

#include "common/Colors.h"
#include "model/CompetitorRecords.h"
#include "model/Housekeeping.h"
#include "model/LiveClasses.h"
#include "model/LiveOrders.h"
#include "model/Orders.h"
#include "model/ViewAccess.h"

std::vector<int32_t> ImprovementList;

namespace {

// Colour values hold red in the lowest byte, so yellow is red plus the green byte above it.
constexpr uint32_t kRowRed = 0x000000FF;
constexpr uint32_t kRowYellow = 0x0000FFFF;

// The view car of an order slot; nullptr when the slot's index is not one of
// the view list.
TCompetitorInfo* SlotCar(const TArrayOfScoreboard& Order, size_t Slot, int32_t* Index = nullptr) {
  if (Slot >= Order.size()) return nullptr;
  const int32_t I = Order[Slot].CompetitorIndex;
  if (!IsCompetitorIndex(I, ViewList())) return nullptr;
  if (Index) *Index = I;
  return &ViewList()[I];
}

bool IsActive(const TCompetitorInfo& C) { return C.Status == "Active"; }

bool StartsWith(const std::string& Text, std::string_view Prefix) { return Text.rfind(Prefix, 0) == 0; }

class TPlanner {
 public:
  explicit TPlanner(const TResultsRowOptions& Options) : FOptions(Options) {}

  TResultsRowPlan Run() {
    ImprovementList.clear();
    switch (FOptions.Mode) {
      case TResultsSortMode::QRankPlus:
        QRankPlus();
        break;
      case TResultsSortMode::NonTowRank:
        ClassOrder(NonTowOrder, false);
        break;
      case TResultsSortMode::QRank:
        ClassOrder(BestLapOrder, true);
        break;
      case TResultsSortMode::Overall:
        Overall();
        break;
    }
    return std::move(FPlan);
  }

 private:
  bool Hidden(const TCompetitorInfo& C) const {
    // With a single class the filter is ignored, so hiding that class cannot empty the grid.
    return ClassList.size() > 1 && FOptions.ClassHidden && FOptions.ClassHidden(C.ClassName);
  }
  void Count(const TCompetitorInfo& C) {
    if (IsActive(C)) ++FPlan.CarsOnTrack;
  }
  void Write(int32_t Row, int32_t Car) { FPlan.Writes.push_back({Row, Car}); }
  // One row more than K for the titles, and at least 5: K = 2 gives 5, K = 20 gives 21.
  void Finish(int32_t K) { FPlan.RowCount = std::max(K + 1, 5); }

  void QRankPlus() {
    if (FOptions.QRankLap < 0) {
      FPlan.UncheckQRankPlus = true;
      return;
    }
    const size_t Lap = size_t(FOptions.QRankLap);
    for (size_t I = 0; I < ViewList().size(); ++I) {
      const TCompetitorInfo& C = ViewList()[I];
      // The rank is itself the row number; a car without that lap, or with rank 0, gets no row.
      if (C.QRollingLapList.size() > Lap && C.QRollingLapList[Lap].Rank > 0)
        Write(C.QRollingLapList[Lap].Rank, int32_t(I));
    }
  }

  // The cars with no rank of the mode's own follow in overall order.
  void Unranked(int32_t& K, bool Qualifying) {
    const TArrayOfScoreboard& Order = ViewOrder();
    for (size_t J = 1; J < Order.size(); ++J) {
      int32_t I = -1;
      TCompetitorInfo* C = SlotCar(Order, J, &I);
      if (!C) continue;
      const int32_t Own = Qualifying ? C->QualifyingPosition : C->NonTowRank;
      if (Own != 0 || C->Rank <= 0) continue;
      Count(*C);
      Write(++K, I);
    }
  }

  void ClassOrder(const TArrayOfScoreboard& Order, bool Qualifying) {
    int32_t K = 0;
    for (size_t J = 1; J < Order.size(); ++J) {
      int32_t I = -1;
      TCompetitorInfo* C = SlotCar(Order, J, &I);
      if (!C) continue;
      Count(*C);
      if (Hidden(*C)) continue;
      ++K;
      if (!Qualifying) {
        Write(K, I);
        continue;
      }
      Write(K, C->QualifyingPosition == K ? I : -1);
      // A car without a position takes its row number after -1 was written for it: as the third
      // shown car it leaves row 3 at -1 and gets position 3, which a later plan can match. The new
      // position also keeps Unranked from adding it again.
      if (C->QualifyingPosition == 0) C->QualifyingPosition = K;
    }
    Unranked(K, Qualifying);
    Finish(K);
  }

  void Overall() {
    TArrayOfScoreboard& Order = ViewOrder();
    if (FOptions.HasImpColumn) {
      for (const TCompetitorInfo& C : ViewList()) ImprovementList.push_back(int32_t(C.StartPosition - C.Rank));
      SortIntegers(ImprovementList, int32_t(ImprovementList.size()) - 1);
    }
    int32_t K = 0;
    bool Rebuild = false;
    for (size_t J = 1; J < Order.size(); ++J) {
      int32_t I = -1;
      TCompetitorInfo* C = SlotCar(Order, J, &I);
      if (!C) continue;
      Count(*C);
      if (StartsWith(C->Number, "SC") || StartsWith(C->Number, "E")) continue;
      if (Hidden(*C)) continue;
      ++K;
      // Slots and rows differ once a car is skipped. With one "SC" car before it, slot 5 is row 4:
      // a car there with rank 5 is written to row 4, while one with rank 7 leaves row 4 at -1 and
      // has slot 5 repaired.
      if (!StartsWith(C->Number, "P") && C->Rank == int32_t(J)) {
        Write(K, I);
        continue;
      }
      // Repair stands first so that an earlier failure held in Rebuild cannot short-circuit the
      // call.
      if (C->Rank != K) Rebuild = !Repair(Order, J) || Rebuild;
      Write(K, -1);
    }
    // The rebuilt order shows at the next refresh, like a repaired slot.
    if (Rebuild && FOptions.SortScoreboard) BuildOverallScoreboard();
    Finish(K);
  }

  // Points slot J at the first view car ranked J; false when none is.
  static bool Repair(TArrayOfScoreboard& Order, size_t J) {
    for (size_t I = 0; I < ViewList().size(); ++I)
      if (ViewList()[I].Rank == int32_t(J)) {
        Order[J].CompetitorIndex = int32_t(I);
        return true;
      }
    return false;
  }

  const TResultsRowOptions& FOptions;
  TResultsRowPlan FPlan;
};

}  // namespace

TResultsRowPlan PlanResultRows(const TResultsRowOptions& Options) { return TPlanner(Options).Run(); }

std::string PitLaneSummary(int32_t CarsOnTrack) {
  std::string List;
  for (size_t J = 1; J < PitOrder.size(); ++J) {
    const TCompetitorInfo* C = SlotCar(PitOrder, J);
    if (!C) continue;
    const std::string& N = C->Number;
    // Lists numbers of one to four characters that start with a digit: "7" and "12" pass, "SC1"
    // does not.
    if (N.empty() || N.size() >= 5 || N[0] < '0' || N[0] > '9') continue;
    List += "," + N;
  }
  if (!List.empty()) List.erase(0, 1);
  return "IN PIT: " + List + " [" + std::to_string(CarsOnTrack) + " cars on track]";
}

bool FeedWarningActive(const TFeedWarningInput& In) {
  // A lost connection warns at once, an open one only after more than 2 idle seconds.
  return !In.ReplayLoaded && In.RemoteWindowHidden && In.HasSocket && (!In.Connected || In.IdleSeconds > 2) &&
         !In.SupplierConnected;
}

namespace {
bool ShowsWarning(const std::string& Text) {
  return Text.find("NO DATA FEED") != std::string::npos || Text.find("NOT CONNECTED") != std::string::npos;
}
}  // namespace

void UpdateStatusTexts(const TFeedWarningInput& In, int32_t CarsOnTrack, TStatusText& CarsInPit,
                       TStatusText& Announcements) {
  if (FeedWarningActive(In)) {
    CarsInPit.Color = In.Second % 2 == 0 ? kRowRed : kRowYellow;
    const std::string Text = In.Connected ? "NO DATA FEED (" + In.Address + ":" + In.Port + ")" : "NOT CONNECTED";
    CarsInPit.Text = Text;
    Announcements.Text = Text;
  } else {
    // Resets only texts that ShowsWarning recognises, so other announcements stay. The warnings
    // built above must keep its two phrases, or they would neither be cleared here nor hold back
    // the pit summary below.
    for (TStatusText* T : {&CarsInPit, &Announcements})
      if (ShowsWarning(T->Text)) *T = {"", clBtnFace};
  }
  if (!ShowsWarning(CarsInPit.Text)) CarsInPit.Text = PitLaneSummary(CarsOnTrack);
}
