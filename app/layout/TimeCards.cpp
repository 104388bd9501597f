#include "app/layout/TimeCards.h"

#include "windows/frame/host/services/TimeCards.h"

#include <algorithm>
#include <exception>

namespace {

// Asks for a car and opens its time card; a failure is announced.
void AskAndShow(const TTimeCardActions& A) {
  const std::string Offered = A.TeamCarNumber ? A.TeamCarNumber() : std::string();
  const std::string Car = A.AskCarNumber ? A.AskCarNumber(Offered) : Offered;
  try {
    if (A.ShowTimeCard) A.ShowTimeCard(Car);
  } catch (const std::exception&) {
    if (A.Announce) A.Announce("Error Adding TimeCard. Please try again");
  }
}

}  // namespace

int32_t DisplayTimeCard(TWindowRegistry& R, TTimeCardSender Sender, std::vector<std::string>& Pending,
                        const TTimeCardActions& A) {
  const bool FromMenu = Sender == TTimeCardSender::TimeCard;
  // No time card yet: ask for one.
  if (FromMenu && R.List(TWindowList::TimeCards).empty()) {
    AskAndShow(A);
    return 0;
  }
  // The live windows, each rebuilt at most once.
  int32_t Rebuilt = 0;
  bool Queried = false;
  // A rebuild may open or close windows: the list is read afresh for each slot.
  for (size_t I = 0; I < R.List(TWindowList::TimeCards).size(); ++I) {
    auto* W = dynamic_cast<ITimeCardWindow*>(R.List(TWindowList::TimeCards)[I]);
    if (!W || !W->Visible() || W->Rebuilding() || (!FromMenu && !W->LiveUpdate())) continue;
    if (!Queried) {
      if (A.TimeCardQuery) A.TimeCardQuery();
      Queried = true;
    }
    if (W->ShowAllCars()) {
      W->RefreshTimeCard();
      Pending.clear();
      ++Rebuilt;
      continue;
    }
    const std::vector<std::string> Cars = W->CarNumbers();
    const auto Hit = std::find_if(Pending.begin(), Pending.end(), [&Cars](const std::string& Car) {
      return std::find(Cars.begin(), Cars.end(), Car) != Cars.end();
    });
    if (Hit == Pending.end()) continue;
    Pending.erase(Hit);
    W->Rebuild();
    ++Rebuilt;
  }
  // "Time Card" with nothing rebuilt asks for a car.
  if (FromMenu && Rebuilt == 0) AskAndShow(A);
  // "Compare 2 Laps": the last time card switches to the two-lap view.
  if (Sender == TTimeCardSender::Compare2Laps) {
    if (R.List(TWindowList::TimeCards).empty() && A.ShowTimeCard) {
      try {
        A.ShowTimeCard("X");
      } catch (const std::exception&) {
        if (A.Announce) A.Announce("Error Adding TimeCard. Please try again");
      }
    }
    auto& Cards = R.List(TWindowList::TimeCards);
    if (!Cards.empty())
      if (auto* Last = dynamic_cast<ITimeCardWindow*>(Cards.back())) {
        Last->SetLiveUpdate(false);
        Last->Compare2Laps();
      }
  }
  return Rebuilt;
}
