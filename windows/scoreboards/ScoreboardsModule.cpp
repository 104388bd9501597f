// The scoreboards in the program: the start-up board (form "F7", tag 0,
// registered under "TF7", saved in slot "F7"; it rebuilds when shown and on
// "Refresh"), the boards the shell's "Scoreboard" makes through the list's
// factory (tag = slot), every visible list board refreshed in order by the
// display update, each in its own guard, and the reset of every board after
// a track definition update.
#include "windows/scoreboards/ScoreboardsModule.h"

#include <QPointer>

#include <memory>
#include <vector>

#include "engine/input/MainCore.h"
#include "windows/frame/AnalysisHost.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Dock.h"
#include "platform/ui/StringGrid.h"
#include "windows/frame/host/HostServices.h"
#include "windows/frame/host/HostWindows.h"
#include "windows/frame/host/LayoutWidget.h"
#include "windows/frame/host/MainGrids.h"
#include "windows/frame/host/WindowHost.h"
#include "windows/frame/host/core/SaveParticipants.h"
#include "windows/frame/host/services/Scoreboards.h"
#include "windows/scoreboards/ScoreboardWindow.h"

namespace {

struct TBoards {
  QPointer<TF7> StartUp;
  std::vector<std::pair<ILayoutWindow*, QPointer<TF7>>> Listed;

  TF7* BoardOf(ILayoutWindow* Entry) const {
    for (const auto& [E, W] : Listed)
      if (E == Entry) return W.data();
    return nullptr;
  }
  // Every board alive, the start-up board first.
  std::vector<TF7*> All() const {
    std::vector<TF7*> Out;
    if (StartUp) Out.push_back(StartUp.data());
    for (const auto& B : Listed)
      if (B.second) Out.push_back(B.second.data());
    return Out;
  }
};

// A board about to be shown: the results grid's font and row height, the
// program's row spacing, its columns laid out.
class TScoreboardsService : public IScoreboards {
 public:
  TScoreboardsService(IWindowHost& Host, std::shared_ptr<TBoards> Boards) : FHost(Host), FBoards(std::move(Boards)) {}
  void PrepareBoard(ILayoutWindow& Entry, int32_t RowSpace) override {
    TF7* W = FBoards->BoardOf(&Entry);
    if (!W) return;
    if (TStringGrid* Results = FHost.Grids().ResultsGrid) {
      W->RowSpace = RowSpace;
      W->SetBoardFont(Results->font());
      W->sgdResults->SetDefaultRowHeight(Results->DefaultRowHeight());
    } else {
      W->RowSpace = RowSpace;
    }
    W->SetupColumns();
  }

 private:
  IWindowHost& FHost;
  std::shared_ptr<TBoards> FBoards;
};

// The titles of the main window's results grid, read at use.
std::function<std::vector<std::string>()> ResultsTitles(IWindowHost& Host) {
  IWindowHost* H = &Host;
  return [H] {
    std::vector<std::string> Titles;
    if (TStringGrid* G = H->Grids().ResultsGrid)
      for (int C = 0; C < G->ColCount(); ++C) Titles.push_back(G->Cell(C, 0));
    return Titles;
  };
}

// The board's settings through the layout and the program's save.
void RouteSettings(TLayoutWidget& Layout, QPointer<TF7> P) {
  Layout.Load = [P](const IniFile& Ini, const std::string& Section, const std::string& FileName) {
    if (P) P->LoadSettings(&Ini, FileName, Section);
  };
  Layout.Save = [P](IniFile& Ini, const std::string& Section, const std::string& FileName) {
    if (P) P->SaveSettings(&Ini, FileName, Section);
  };
}

void SavedWithProgram(IWindowHost& Host, TF7& W, TSaveSlot Slot, const std::shared_ptr<bool>& Alive) {
  QPointer<TF7> P(&W);
  TSaveParticipants& Participants = Host.SaveParticipants();
  const int Id = Participants.Add(Slot, {[P] { return P && IsOpenWindow(*P); },
                                         [P](IniFile& Content, const std::string& Section) {
                                           if (P) P->SaveSettings(&Content, "", Section.empty() ? "F7" : Section);
                                         }});
  QObject::connect(&W, &QObject::destroyed, [&Participants, Id, Alive] {
    if (*Alive) Participants.Remove(Id);
  });
}

}  // namespace

TWindowModule ScoreboardsModule() {
  TWindowModule M;
  M.Name = "scoreboards";
  M.Classes = {"TF7"};
  M.ToggleItems = {"mnuScoreboard"};
  M.Refresh = {TModuleRefresh::DisplayTick};
  M.Create = [](IWindowHost& Host) {
    auto Boards = std::make_shared<TBoards>();
    const auto Others = [Boards] { return Boards->All(); };
    auto* StartUp = new TF7(0, Host.AnalysisHooks());
    StartUp->SessionResultsTitles = ResultsTitles(Host);
    StartUp->OtherBoards = Others;
    Boards->StartUp = StartUp;
    TLayoutWidget& StartLayout = RegisterAnalysisWindow(Host, "TF7", *StartUp);
    RouteSettings(StartLayout, QPointer<TF7>(StartUp));
    {
      // The start-up board's section is "F7" in the program's save (its
      // board section "TimingWindow_0").
      QPointer<TF7> P(StartUp);
      const auto Alive = FreedWithHost(Host, P);
      TSaveParticipants& Participants = Host.SaveParticipants();
      const int Id = Participants.Add(TSaveSlot::Scoreboard, {{}, [P](IniFile& Content, const std::string&) {
                                                                if (P) P->SaveSettings(&Content, "", "F7");
                                                              }});
      QObject::connect(StartUp, &QObject::destroyed, [&Participants, Id, Alive] {
        if (*Alive) Participants.Remove(Id);
      });
    }
    ProvideForHostLife<IScoreboards>(Host, std::make_shared<TScoreboardsService>(Host, Boards));
    Host.Registry().SetFactory(TWindowList::Scoreboards, [Boards, Others, &Host](int32_t Tag) -> ILayoutWindow* {
      auto* W = new TF7(Tag, Host.AnalysisHooks());
      W->SessionResultsTitles = ResultsTitles(Host);
      W->OtherBoards = Others;
      QPointer<TF7> P(W);
      const auto Alive = FreedWithHost(Host, P);
      TLayoutWidget& Layout = LayoutWidgetOf(*W);
      RouteSettings(Layout, P);
      ILayoutWindow* Entry = &Layout;
      Host.AddAnalysisWindow(*W);
      SavedWithProgram(Host, *W, TSaveSlot::TimingWindow, Alive);
      Boards->Listed.emplace_back(Entry, P);
      IWindowHost* H = &Host;
      QObject::connect(W, &QObject::destroyed, [H, Entry, Boards, Alive] {
        if (!*Alive) return;
        for (ILayoutWindow*& E : H->Registry().List(TWindowList::Scoreboards))
          if (E == Entry) E = nullptr;
        std::erase_if(Boards->Listed, [Entry](const auto& B) { return B.first == Entry; });
      });
      return Entry;
    });
    // Every visible list board, in list order; one that throws reports in
    // the main caption and the next one goes on.
    IWindowHost* H = &Host;
    Host.SetDisplayStep("UpdateTimingWindows", [Boards, H] {
      for (ILayoutWindow* E : H->Registry().List(TWindowList::Scoreboards)) {
        TF7* W = Boards->BoardOf(E);
        if (!W || !W->isVisible()) continue;
        try {
          W->UpdateBoard(false);
        } catch (const std::exception&) {
          if (H->Grids().SetCaption) H->Grids().SetCaption("Error: Update TimingWindow");
        }
      }
    });
    // After a track definition update every board starts from an empty table.
    auto& Rebuild = Host.Core().Hooks.RebuildScoreboards;
    Rebuild = [Previous = Rebuild, Boards] {
      if (Previous) Previous();
      if (Boards->StartUp) Boards->StartUp->Core.ResetPending = true;
      for (const auto& B : Boards->Listed)
        if (B.second) B.second->Core.ResetPending = true;
    };
  };
  return M;
}
