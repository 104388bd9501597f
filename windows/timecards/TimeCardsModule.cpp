// The time cards in the program: the start-up card "frmTimeCard" (tag -1,
// registered under its class, never filled), the cards ShowTimeCard makes
// in the registry's time card list (tags 1, 2 ..., each 10 pixels right of
// and below the one before), and ITimeCards, which opens them for the
// results grid's and the pit stop analysis' double clicks and the main
// window's "Time Card" and "Compare 2 Laps".
#include "windows/timecards/TimeCardsModule.h"

#include <QPointer>
#include <QTabWidget>

#include <algorithm>

#include <memory>
#include <vector>

#include "platform/ui/DbGrid.h"
#include "store/SessionDatabase.h"
#include "windows/frame/AnalysisHost.h"
#include "windows/frame/host/HostServices.h"
#include "windows/frame/host/HostWindows.h"
#include "windows/frame/host/SetupPortTable.h"
#include "windows/frame/host/WindowHost.h"
#include "windows/frame/host/services/TimeCards.h"
#include "windows/timecards/TimeCardWindow.h"

namespace {

class TTimeCards : public ITimeCards {
 public:
  explicit TTimeCards(IWindowHost& Host) : FHost(Host) {}

  // A card of the list: made, brought under the window management and the
  // shell's options, taken out of the list when it goes first.
  TfrmTimeCard* NewCard(int32_t Tag) {
    TfrmTimeCard::TCardHooks H;
    IWindowHost* Host = &FHost;
    H.MainColor = [Host] { return Host->Settings().ApplicationColor; };
    H.ShowTimeCard = [this](const std::string& Cars) { ShowTimeCard(Cars); };
    auto* W = new TfrmTimeCard(Tag, FHost.AnalysisHooks(), std::move(H));
    QPointer<TfrmTimeCard> P(W);
    const auto Alive = FreedWithHost(FHost, P);
    FHost.AddAnalysisWindow(*W);
    ILayoutWindow* Entry = &W->Entry();
    QObject::connect(W, &QObject::destroyed, [Host, Entry, Alive] {
      if (!*Alive) return;
      for (ILayoutWindow*& E : Host->Registry().List(TWindowList::TimeCards))
        if (E == Entry) E = nullptr;
    });
    W->LoadSettings(nullptr, "");
    // What the setup dialog's time card page runs after writing an option.
    auto Port = std::make_shared<TSetupPortTable>(*W);
    Port->Operations["ResetColumns"] = [P] {
      if (P) P->ResetColumns();
    };
    Port->Operations["UpdateMenuItem"] = [P] {
      if (P) P->UpdateMenuItem();
    };
    HandSetupPort(AnalysisLayoutOf(*W), *W, Port);
    FCards.push_back(P);
    return W;
  }

  TfrmTimeCard* CardOf(ILayoutWindow* Entry) const {
    for (const QPointer<TfrmTimeCard>& C : FCards)
      if (C && &C->Entry() == Entry) return C.data();
    return nullptr;
  }

  void ShowTimeCard(const std::string& CarList) override {
    auto& List = FHost.Registry().List(TWindowList::TimeCards);
    TfrmTimeCard* Card = nullptr;
    for (ILayoutWindow* E : List)
      if (TfrmTimeCard* C = CardOf(E); C && C->Core.CarList == CarList) {
        Card = C;
        ShowWindowFromTabs(*C);
        break;
      }
    if (!Card) {
      TfrmTimeCard* Previous = nullptr;
      for (auto It = List.rbegin(); It != List.rend() && !Previous; ++It) Previous = CardOf(*It);
      const int32_t Tag = Previous ? Previous->Core.Tag + 1 : 1;
      Card = NewCard(Tag);
      List.push_back(&Card->Entry());
      if (Previous) Card->move(Previous->x() + 10, Previous->y() + 10);
    }
    Card->raise();
    Card->Core.CarList = CarList;
    if (!Card->isVisible()) Card->show();
    ::SetChecked(Card->Menus(), "mnuShowAllCars", false);
    Card->RefreshTimeCard(CarList);
    Card->dbgResults->setFocus();
  }

  bool AddCars(const std::string& Cars) override {
    auto& List = FHost.Registry().List(TWindowList::TimeCards);
    for (auto It = List.rbegin(); It != List.rend(); ++It)
      if (TfrmTimeCard* C = CardOf(*It)) {
        C->AddCars(Cars);
        return true;
      }
    return false;
  }

  void TimeCardQuery() override { ::TimeCardQuery(true); }

 private:
  // Brings the card forward wherever it is: restored, toggled while it
  // floats (ShowTimeCard shows it again), its page made current when docked.
  static void ShowWindowFromTabs(TfrmTimeCard& W) {
    if (W.isVisible() && W.isMinimized()) {
      W.showNormal();
      W.raise();
      return;
    }
    if (W.isWindow()) {
      W.setVisible(!W.isVisible());
      return;
    }
    for (QWidget* P = W.parentWidget(); P; P = P->parentWidget()) {
      if (auto* Pages = qobject_cast<QTabWidget*>(P)) {
        for (int I = 0; I < Pages->count(); ++I)
          if (Pages->widget(I)->isAncestorOf(&W)) Pages->setCurrentIndex(I);
      } else if (P->isWindow()) {
        P->show();
        P->raise();
      }
    }
    W.show();
    if (W.isVisible()) W.setFocus();
  }

  IWindowHost& FHost;
  std::vector<QPointer<TfrmTimeCard>> FCards;
};

}  // namespace

TWindowModule TimeCardsModule() {
  TWindowModule M;
  M.Name = "timecards";
  M.Classes = {"TfrmTimeCard"};
  M.ToggleItems = {"mnuTimeCard", "mnuCompare2Laps"};
  M.Create = [](IWindowHost& Host) {
    TfrmTimeCard::TCardHooks H;
    IWindowHost* P = &Host;
    H.MainColor = [P] { return P->Settings().ApplicationColor; };
    auto* StartUp = new TfrmTimeCard(-1, Host.AnalysisHooks(), std::move(H));
    RegisterAnalysisWindow(Host, "TfrmTimeCard", *StartUp);
    StartUp->LoadSettings(nullptr, "");
    auto Cards = std::make_shared<TTimeCards>(Host);
    Host.Registry().SetFactory(TWindowList::TimeCards, [Cards, &Host](int32_t Tag) -> ILayoutWindow* {
      auto& List = Host.Registry().List(TWindowList::TimeCards);
      TfrmTimeCard* Previous = nullptr;
      for (auto It = List.rbegin(); It != List.rend() && !Previous; ++It) Previous = Cards->CardOf(*It);
      TfrmTimeCard* W = Cards->NewCard(Previous ? Previous->Core.Tag + 1 : std::max(Tag, 1));
      if (Previous) W->move(Previous->x() + 10, Previous->y() + 10);
      return &W->Entry();
    });
    ProvideForHostLife<ITimeCards>(Host, Cards);
  };
  return M;
}
