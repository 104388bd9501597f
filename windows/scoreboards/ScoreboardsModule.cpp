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
#include "windows/frame/host/HostWindows.h"
#include "windows/frame/host/LayoutWidget.h"
#include "windows/frame/host/MainGrids.h"
#include "windows/frame/host/WindowHost.h"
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
};

}  // namespace

TWindowModule ScoreboardsModule() {
  TWindowModule M;
  M.Name = "scoreboards";
  M.Classes = {"TF7"};
  M.ToggleItems = {"mnuScoreboard"};
  M.Refresh = {TModuleRefresh::DisplayTick};
  M.Create = [](IWindowHost& Host) {
    auto Boards = std::make_shared<TBoards>();
    auto* StartUp = new TF7(0, Host.AnalysisHooks());
    Boards->StartUp = StartUp;
    RegisterAnalysisWindow(Host, "TF7", *StartUp, TSaveSlot::Scoreboard);
    Host.Registry().SetFactory(TWindowList::Scoreboards, [Boards, &Host](int32_t Tag) -> ILayoutWindow* {
      auto* W = new TF7(Tag, Host.AnalysisHooks());
      QPointer<TF7> P(W);
      const auto Alive = FreedWithHost(Host, P);
      TLayoutWidget& Layout = LayoutWidgetOf(*W);
      Layout.Load = [P](const IniFile& Ini, const std::string& Section, const std::string&) {
        if (P) P->LoadBoardSettings(Ini, Section);
      };
      Layout.Save = [P](IniFile& Ini, const std::string& Section, const std::string&) {
        if (P) P->SaveBoardSettings(Ini, Section);
      };
      ILayoutWindow* Entry = &Layout;
      Host.AddAnalysisWindow(*W);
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
