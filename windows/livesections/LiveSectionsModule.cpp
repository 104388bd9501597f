// The live sections family in the program: the "Live Sections" tab's two
// grids are made in the main window's splits panel ("pnlSplits": the
// fastest splits grid "sgdFastestSplits" above the live sections grid
// "sgdLiveSections") and the view over them; the live sections popup "ppmLiveSections" opens on
// the live grid (with the grid's own "Font" and "Reset Columns") and the
// fastest splits popup "ppmFastestSplits" on the splits grid. Its column
// commands act on the column of the last press on the live grid, the wheel
// scrolls that grid one row at a time, the display tick's
// "RefreshLiveSections" refreshes both grids, and the options dialog and
// the core's track changes rebuild and size the columns through it. The
// session clear empties the live sections grid.
#include "windows/livesections/LiveSectionsModule.h"

#include <QAction>
#include <QActionGroup>
#include <QBoxLayout>
#include <QEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QPointer>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "engine/input/MainCore.h"
#include "generated/MenuNames.h"
#include "model/FeedBuffer.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "platform/ini/IniFile.h"
#include "platform/prompts/UserPrompts.h"
#include "platform/ui/EventHook.h"
#include "platform/ui/Menus.h"
#include "platform/ui/QtPrompts.h"
#include "platform/ui/StringGrid.h"
#include "windows/frame/grids/core/ResultsLayout.h"
#include "windows/frame/host/MainGrids.h"
#include "windows/frame/host/WindowHost.h"
#include "windows/livesections/LiveSectionsView.h"

namespace {

bool Checked(IWindowHost& Host, const std::string& Name) {
  const QAction* A = Host.Item(Name);
  return A && A->isChecked();
}

// The settings part of the view's options and its colours, taken before
// every use.
void ReadSettings(IWindowHost& Host, TLiveSectionsView& V) {
  TMainGrids& G = Host.Grids();
  const TLiveSectionsValues S = G.LiveSectionsValues ? G.LiveSectionsValues() : TLiveSectionsValues{};
  V.Options.Digits = S.Digits;
  V.Options.HoldTime = S.HoldTime;
  V.Options.DiffThreshold = S.DiffThreshold;
  V.Options.DeltaPercentage = S.DeltaPercentage;
  V.Options.CompareCar = S.CompareCar;
  TGridPaintSettings& P = V.Paint;
  if (G.LiveSectionsPaint) G.LiveSectionsPaint(P);
  P.VsSessionOptimal = Checked(Host, "mnuvsOptimal");
  P.ExcludeOtherClasses = S.ExcludeOtherClasses;
  V.FlashColor = S.FlashColor;
}

// The fastest splits grid in the shown splits panel: hidden with "Hide
// Fastest Splits", rows of the font's height, the rows the team car list,
// the hide options, the track and the run type leave out at height 0, and
// the grid as high as its shown rows.
void LayoutSplitsPanel(IWindowHost& Host, const QWidget& Panel, TStringGrid& Splits) {
  if (!Panel.isVisible()) return;
  Splits.setVisible(!Checked(Host, "mnuHideFastestSplits"));
  const QFontMetrics M(Splits.font());
  Splits.SetDefaultRowHeight(M.height());
  Splits.SetRowCount(8);
  TSplitsRowOptions O;
  O.HideTeamCar = Checked(Host, "mnuHideTeamCar");
  O.HideDeltaRank = Checked(Host, "mnuHideDeltaRank");
  O.HideTeamLive = Checked(Host, "mnuHideLiveTeam");
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    O.OvalTrack = TrackData.OvalTrack;
    O.RunType = LiveSession.RunType;
  }
  O.TeamCarsEmpty = Host.Settings().TeamCars.empty();
  for (int R : HiddenFastestSplitsRows(O)) Splits.SetRowHeight(R, 0);
  int Height = 4;
  for (int R = 0; R < 8; ++R) Height += Splits.RowHeight(R) + Splits.GridLineWidth();
  Splits.setFixedHeight(Height);
}

void LayoutSplitsPanel(TMainGrids& G) {
  if (G.LayoutSplitsPanel) G.LayoutSplitsPanel();
}

// The view, its hooks, the display step and the column rebuilds the
// options dialog and the core ask for.
TLiveSectionsView* MountView(IWindowHost& Host, TStringGrid& Live, TStringGrid& Splits) {
  TMainGrids& G = Host.Grids();
  auto* V = new TLiveSectionsView(Live, Splits, Host.Prompts());
  V->setObjectName("LiveSectionsView");
  V->Hooks.Checked = [&Host](const std::string& Name) { return Checked(Host, Name); };
  V->Hooks.Check = [&Host](const std::string& Name) {
    if (QAction* A = Host.Item(Name)) A->setChecked(true);
  };
  V->Hooks.TabActive = [&G] { return G.LiveSectionsTabActive && G.LiveSectionsTabActive(); };
  V->Hooks.SetCaption = [&G](const std::string& C) {
    if (G.SetCaption) G.SetCaption(C);
  };
  V->Hooks.RefreshWindows = [&Host] {
    Host.Core().RefreshBestLapWindows();
    Host.Core().RefreshSplitWindows();
    Host.Core().RefreshLapWindows();
  };
  G.RefreshLiveSections = [&Host, V] {
    ReadSettings(Host, *V);
    V->RefreshLiveSections();
  };
  // The class filter: the live sections popup's own "Classes" sub-menu.
  V->Hooks.HiddenClasses = [&G] {
    return G.LiveSectionsHiddenClasses ? G.LiveSectionsHiddenClasses() : std::vector<std::string>{};
  };
  V->Hooks.MapsVsP1 = [&G](bool VsP1) {
    if (G.MapsVsP1) G.MapsVsP1(VsP1);
  };
  // The core rebuilds the columns on a new track only with "Reset on
  // NewSession" checked: it keeps its own copy of the check, taken here at
  // every option change (start-up's pass included).
  TfrmMain& Core = Host.Core();
  Core.Options.ResetOnNewSession = Checked(Host, mnu::ResetonNewSession);
  G.SetupLiveSectionsColumns = [&Host, V](const std::string& Sender) {
    Host.Core().Options.ResetOnNewSession = Checked(Host, mnu::ResetonNewSession);
    ReadSettings(Host, *V);
    V->SetupLiveSectionsColumns(Sender == "Application" || Sender == "mnuResetLiveSectionColumns");
  };
  G.SizeLiveSectionsColumns = [&Host, V](const std::string& Sender) {
    ReadSettings(Host, *V);
    V->SizeLiveSectionsColumns(Sender == "mnuBasicFieldsOnly" ? TSizeSender::BasicFieldsOnly : TSizeSender::None);
  };
  // A change of the track definition rebuilds them through the core.
  TMainHooks& C = Core.Hooks;
  C.SetLiveSectionsColumns = [V](int Columns) { V->SetLiveSectionsColumns(Columns); };
  C.LiveSectionsColumns = [V] { return int(V->LiveSectionsColumns()); };
  C.SetupLiveSectionsColumns = [&Host, V](bool WithApplication) {
    ReadSettings(Host, *V);
    V->SetupLiveSectionsColumns(WithApplication);
  };
  C.SizeLiveSectionsColumns = [&Host, V] {
    ReadSettings(Host, *V);
    V->SizeLiveSectionsColumns(TSizeSender::None);
  };
  // The active layout's digits, column titles and widths; the digits go
  // back to the main settings.
  C.LoadGridLayout = [&G, V] {
    if (!G.GridLayoutFile) return;
    const std::string File = G.GridLayoutFile();
    std::error_code Ec;
    if (!std::filesystem::is_regular_file(File, Ec)) return;
    const IniFile Ini(File);
    int32_t Live = G.LiveSectionsDigits ? *G.LiveSectionsDigits : 4;
    int32_t Reports = G.ReportsDigits ? *G.ReportsDigits : 4;
    V->LoadGridLayout(Ini, Live, Reports);
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    if (G.LiveSectionsDigits) *G.LiveSectionsDigits = Live;
    if (G.ReportsDigits) *G.ReportsDigits = Reports;
  };
  // A track map's own "vs P1" item chose the fastest splits reference.
  G.FastestSplitsReference = [&Host, V](bool VsP1) {
    if (QAction* A = Host.Item(VsP1 ? "mnuvsP1Optimal" : "mnuvsOptimal")) A->setChecked(true);
    V->Paint.VsSessionOptimal = Checked(Host, "mnuvsOptimal");
    V->UpdateFastestSplitsMenus(false);
  };
  return V;
}

// The live sections popup's own items and the fastest splits popup.
void WirePopups(IWindowHost& Host, TLiveSectionsView& V, TStringGrid& Live, TStringGrid& Splits) {
  TMainGrids& G = Host.Grids();
  QWidget& Main = Host.MainWindow();
  if (auto* Popup = qobject_cast<QMenu*>(Host.Panel("ppmLiveSections"))) {
    AttachPopupMenu(Live, *Popup);
    QAction* Font = Popup->addAction("Font");
    Font->setObjectName("mnuSetLiveSectionFont");
    QObject::connect(Font, &QAction::triggered, &Main, [&Host, &G, &V, &Live] {
      QFont N = Live.font();
      if (!PickFont(Host.Prompts(), N)) return;
      V.SetLiveSectionsFont(N);
      LayoutSplitsPanel(G);
    });
    QAction* Reset = Popup->addAction("Reset Columns");
    Reset->setObjectName("mnuResetLiveSectionColumns");
    QObject::connect(Reset, &QAction::triggered, &Main, [&Host, &V] {
      ReadSettings(Host, V);
      V.ResetLiveSectionColumns();
    });
  }
  auto* Menu = new QMenu(&Main);
  Menu->setObjectName("ppmFastestSplits");
  auto* Group = new QActionGroup(Menu);
  for (const auto& [Name, Caption] :
       {std::pair{"mnuvsOptimal", "vs Session Optimal"}, {"mnuvsP1Optimal", "vs P1 Optimal"}}) {
    QAction* A = Menu->addAction(Caption);
    A->setObjectName(Name);
    A->setCheckable(true);
    A->setChecked(std::string_view(Name) == "mnuvsOptimal");
    Group->addAction(A);
    QObject::connect(A, &QAction::triggered, &Main, [&Host, &V] {
      ReadSettings(Host, V);
      V.UpdateFastestSplitsMenus(true);
    });
  }
  for (const auto& [Name, Caption] : {std::pair{"mnuShowLoss", "% Loss"}, {"mnuFLTAsPercentage", "FLT %"}}) {
    QAction* A = Menu->addAction(Caption);
    A->setObjectName(Name);
    A->setCheckable(true);
  }
  // The summary table's hide options, read by its layout.
  for (const auto& [Name, Caption] : {std::pair{"mnuHideFastestSplits", "Hide Fastest Splits"},
                                      {"mnuHideTeamCar", "Hide Team Car"},
                                      {"mnuHideDeltaRank", "Hide Delta Rank"},
                                      {"mnuHideLiveTeam", "Hide Team Live"}}) {
    QAction* A = Menu->addAction(Caption);
    A->setObjectName(Name);
    A->setCheckable(true);
    QObject::connect(A, &QAction::triggered, &Main, [&G] { LayoutSplitsPanel(G); });
  }
  AttachPopupMenu(Splits, *Menu);
  if (G.AddMenuRoot) G.AddMenuRoot("ppmFastestSplits", Menu);
}

// The popup's column commands on the column the last press hit on the live
// grid, the caption of "Show Column as Speed" for the pressed column, and
// the wheel.
void WireColumnCommands(IWindowHost& Host, TLiveSectionsView& V, TStringGrid& Live) {
  TMainGrids& G = Host.Grids();
  const auto LiveCol = [&G, &Live] {
    const TGridPress P = G.LastPress ? G.LastPress() : TGridPress{};
    return P.Source == &Live ? P.Col : -1;
  };
  Host.BindItem(mnu::ResetSectionColumns, [&Host, &V] {
    V.Paint.TeamCars = Host.Settings().TeamCars;
    V.ResetSectionColumns();
  });
  Host.BindItem(mnu::ShowColumnAsSpeed, [&V, LiveCol] { V.ShowColumnAsSpeed(LiveCol(), true); });
  Host.BindItem(mnu::HideColumn, [&V, LiveCol] { V.HideColumn(LiveCol()); });
  Host.BindItem(mnu::FreezeColumns, [&Host, &V, LiveCol] {
    const int32_t Count = V.FreezeColumns(LiveCol());
    if (Count < 0) return;
    if (QAction* A = Host.Item(mnu::FreezeColumns)) A->setText(QString::fromStdString(FreezeColumnsCaption(Count)));
  });
  QObject::connect(&Live, &TStringGrid::mousePressed, &Host.MainWindow(),
                   [&Host, &V, &Live](Qt::MouseButton, Qt::KeyboardModifiers, QPoint P) {
                     const TGridCoord At = Live.MouseToCell(P);
                     if (At.Col < 0) return;
                     if (QAction* A = Host.Item(mnu::ShowColumnAsSpeed))
                       A->setText(QString::fromStdString(V.ShowAsSpeedCaption(At.Col)));
                   });
  new TEventHook(Live.Viewport(), QEvent::Wheel, [&Live](QEvent* E) {
    TStringGrid& L = Live;
    const int Y = static_cast<QWheelEvent*>(E)->angleDelta().y();
    if (Y < 0)
      L.SetTopRow(std::min(L.TopRow() + 1, std::max(1, L.RowCount() - L.VisibleRowCount())));
    else if (Y > 0)
      L.SetTopRow(std::max(1, L.TopRow() - 1));
    E->accept();
    return true;
  });
}

}  // namespace

TWindowModule LiveSectionsModule() {
  TWindowModule M;
  M.Name = "livesections";
  M.ToggleItems = {mnu::ResetSectionColumns, mnu::ShowColumnAsSpeed,       mnu::HideColumn, mnu::FreezeColumns,
                   "mnuSetLiveSectionFont",  "mnuResetLiveSectionColumns", "mnuvsOptimal",  "mnuvsP1Optimal",
                   "mnuHideFastestSplits",   "mnuHideTeamCar",             "mnuHideDeltaRank", "mnuHideLiveTeam"};
  M.Refresh = {TModuleRefresh::DisplayTick};
  auto Made = std::make_shared<QPointer<TStringGrid>>();
  M.Create = [Made](IWindowHost& Host) {
    QWidget* Panel = Host.Panel("pnlSplits");
    auto* Layout = Panel ? qobject_cast<QBoxLayout*>(Panel->layout()) : nullptr;
    if (!Layout) return;
    // The fastest splits grid above the live sections grid, which takes the
    // rest of the panel.
    TMainGrids& G = Host.Grids();
    auto* S = new TStringGrid(Panel);
    S->setObjectName("sgdFastestSplits");
    S->SetRowCount(8);
    auto* L = new TStringGrid(Panel);
    L->setObjectName("sgdLiveSections");
    Layout->addWidget(S);
    Layout->addWidget(L, 1);
    G.LiveGrid = L;
    G.LayoutSplitsPanel = [&Host, Panel, S] { LayoutSplitsPanel(Host, *Panel, *S); };
    *Made = L;
    G.SplitsGrid = S;
    // A press on either grid is the popup record the car and column commands read.
    for (TStringGrid* Grid : {L, S})
      QObject::connect(Grid, &TStringGrid::mousePressed, &Host.MainWindow(),
                       [&G, Grid](Qt::MouseButton, Qt::KeyboardModifiers, QPoint P) {
                         const TGridCoord At = Grid->MouseToCell(P);
                         if (G.RecordPress) G.RecordPress(*Grid, At.Col, At.Row);
                       });
    TLiveSectionsView* V = MountView(Host, *L, *S);
    WirePopups(Host, *V, *L, *S);
    WireColumnCommands(Host, *V, *L);
    ReadSettings(Host, *V);
    V->InitColumns();
  };
  // The session clear empties the live sections grid.
  M.ClearAfter = [Made](bool) {
    if (*Made) (*Made)->ClearCells();
  };
  return M;
}
