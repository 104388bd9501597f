// The results grid in the program: the view is made inside the main
// window's results panel ("pnlSessionResults", its resize places the grid
// below the session status), the results popup "ppmSessionResults" opens
// on it and its items run the view's car and column commands. The display
// tick's "UpdateScoreboard" copies the menus' options into the view and
// refreshes the rows. A press on any of the three data grids (the results
// grid, the live sections grid, the fastest splits grid) is one popup
// record the car and column commands read. The session clear empties the
// rows.
#include "windows/results/ResultsModule.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>

#include "generated/MenuNames.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StringGrid.h"
#include "windows/frame/host/MainGrids.h"
#include "windows/frame/host/HostServices.h"
#include "windows/frame/host/WindowHost.h"
#include "windows/frame/host/services/ResultsCheckMarks.h"
#include "windows/frame/host/services/TimeCards.h"
#include "windows/results/ResultsGridView.h"

namespace {

bool Checked(IWindowHost& Host, const char* Name) {
  const QAction* A = Host.Item(Name);
  return A && A->isChecked();
}

// The options the menus and the settings give the results grid, read at
// every refresh: the colours, then the renderers' options, the sort mode
// and the class filter.
void SyncResultsOptions(IWindowHost& Host, TResultsGridView& V) {
  TMainGrids& G = Host.Grids();
  if (G.ResultsPaint) G.ResultsPaint(V.Paint);
  TResultsGridOptions& O = V.Options;
  O.Columns.ShowAsSpeed = Checked(Host, mnu::ResultsShowAsSpeed);
  O.Columns.FullName = Checked(Host, mnu::FullName);
  O.Columns.IncludeTowCar = Checked(Host, mnu::IncludeTowCar);
  O.Columns.LiveGapOnTrack = Checked(Host, "mnuLiveGapOnTrack");
  O.SortByQRank = Checked(Host, mnu::SortbyQRank);
  O.Rows.Mode = Checked(Host, mnu::SortByNTR)     ? TResultsSortMode::NonTowRank
                : Checked(Host, mnu::SortbyQRank) ? TResultsSortMode::QRank
                                                  : TResultsSortMode::Overall;
  O.Rows.SortScoreboard = Checked(Host, "mnuSortScoreboard");
  O.Rows.ClassHidden = [&G](const std::string& ClassName) {
    return G.ResultsClassHidden && G.ResultsClassHidden(ClassName);
  };
  if (G.QRankLap) V.QRankLap = G.QRankLap();
  V.SortColumnTitles = Checked(Host, mnu::SortColumnTitles);
  if (G.ResultsDigits) V.ResultsDigits = G.ResultsDigits();
}

// The check marks' service: each refresh runs after the grid's own work of
// the change, in the order they were added.
class TCheckMarks : public IResultsCheckMarks {
 public:
  explicit TCheckMarks(TResultsGridView& View) : FView(&View) {}
  void AddCheckMarkRefresh(std::function<void()> Run) override {
    if (!Run || !FView) return;
    auto& Hook = FView->Hooks.RefreshSelectedCarWindows;
    Hook = [Before = Hook, Run = std::move(Run)] {
      if (Before) Before();
      Run();
    };
  }

 private:
  QPointer<TResultsGridView> FView;
};

TFeedWarningInput FeedWarning(TMainGrids& G) { return G.FeedWarning ? G.FeedWarning() : TFeedWarningInput{}; }

// Makes and wires the view; Made takes its grid.
void WireResultsGrid(IWindowHost& Host, QPointer<TStringGrid>& Made) {
  QWidget* Panel = Host.Panel("pnlSessionResults");
  if (!Panel) return;
  TMainGrids& G = Host.Grids();
  // The grid with its field editor "cbxFieldList"; owned by the panel.
  auto* View = new TResultsGridView(Panel, Host.Prompts());
  View->setObjectName("ResultsView");
  TResultsGridView& V = *View;
  TStringGrid& Grid = V.Grid();
  Grid.SetRowSelect(true);
  Grid.SetRowCount(19);
  G.ResultsView = View;
  G.ResultsGrid = &Grid;
  // The graph windows follow the grid's check marks; a double click on a
  // row opens the car's time card.
  ProvideWhileAlive<IResultsCheckMarks>(Host, *View, std::make_shared<TCheckMarks>(*View));
  V.Hooks.TimeCardQuery = [&Host] {
    if (ITimeCards* Cards = Host.Services().Find<ITimeCards>()) Cards->TimeCardQuery();
  };
  V.Hooks.ShowTimeCard = [&Host](const std::string& Number) {
    if (ITimeCards* Cards = Host.Services().Find<ITimeCards>()) Cards->ShowTimeCard(Number);
  };
  Made = &Grid;
  if (auto* Popup = qobject_cast<QMenu*>(Host.Panel("ppmSessionResults"))) AttachPopupMenu(Grid, *Popup);

  const auto On = [&Host](const char* Name, std::function<void()> Work) { Host.BindItem(Name, std::move(Work)); };
  const auto Refreshed = [&Host, &V](std::function<void()> Work) {
    return [&Host, &V, Work] {
      Work();
      SyncResultsOptions(Host, V);
      V.RefreshResults(FeedWarning(Host.Grids()));
    };
  };
  On(mnu::AddColumn, [&V] { V.InsertColumn(); });
  On(mnu::DeleteColumn, [&V] { V.DeleteColumn(); });
  On(mnu::EditColumn, [&V] { V.EditColumn(); });
  On(mnu::AutoSizeResultsColumns1, [&V] { V.AutoSizeResultsColumns(); });
  On(mnu::ResultsSelectAll, [&V] { V.SelectAllResults(); });
  On(mnu::ResultsClearAll, Refreshed([&V] { V.DeselectAllResults(); }));
  On(mnu::FindCar, Refreshed([&V] { V.FindCar(); }));
  On(mnu::HideCompetitor, [&G, &V] {
    // The live sections grid's number under the press, when it was pressed.
    std::string Preset;
    TStringGrid* Live = G.LiveGrid;
    if (Live && V.PopupSource == Live && V.PopupRow > 0) {
      const int32_t Nr = FindColumn(*Live, "Nr");
      if (Nr >= 0) Preset = CarNumberOfCell(Live->Cell(Nr, V.PopupRow));
    }
    V.HideCompetitor(Preset);
  });
  On(mnu::SortByQRankPlus, [&Host, &V] {
    V.setSortByQRankPlus(true);
    if (QAction* A = Host.Item(mnu::SortByQRankPlus)) {
      A->setChecked(V.QRankPlusChecked);
      A->setText(QString::fromStdString(V.QRankPlusCaption));
    }
    if (Host.Grids().SetQRankLap) Host.Grids().SetQRankLap(V.QRankLap);
  });
  On(mnu::PrintResults, [&V] { V.PrintResults(); });
  On(mnu::CopyToClipboard, [&V] { V.CopyToClipboard(false); });
  On(mnu::CopytoClipboardCSV, [&V] { V.CopyToClipboard(true); });
  On(mnu::CopyGraphicToClipboard, [&V] { V.CopyGraphicToClipboard(); });
  On("mnuColumnTitleColor", [&V] { V.setTitleColor(); });
  Host.Grids().SetTitleColor = [&V] { V.setTitleColor(); };

  // What the view reaches of the main window.
  TResultsGridView::THooks& H = V.Hooks;
  H.SetCaption = [&G](const std::string& C) {
    if (G.SetCaption) G.SetCaption(C);
  };
  H.DefaultCaption = [&G] { return G.ComposeCaption ? G.ComposeCaption() : std::string(); };
  H.AddAnnouncement = [&G](const std::string& Text) {
    if (G.AddAnnouncement) G.AddAnnouncement(Text);
  };
  H.ShowStatusTexts = [&G](const TStatusText& CarsInPit, const TStatusText& Banner) {
    if (G.ShowStatusTexts) G.ShowStatusTexts(CarsInPit, Banner);
  };
  H.SetMainWindowWidth = [&G](int32_t Width) {
    if (G.SetMainWindowWidth) G.SetMainWindowWidth(Width);
  };
  H.TitleColorChanged = [&G](TColor Color) {
    if (G.TitleColorChanged) G.TitleColorChanged(Color);
  };
  H.TeamCarsChanged = [&G] {
    if (G.TeamCarsChanged) G.TeamCarsChanged();
  };
  V.TeamCars = G.TeamCars;

  // The display step: the grid lines, the options, the rows.
  G.UpdateScoreboard = [&Host, &V] {
    V.Grid().SetGridLineWidth(Checked(Host, mnu::Gridborders) ? 1 : 0);
    SyncResultsOptions(Host, V);
    V.RefreshResults(FeedWarning(Host.Grids()));
  };
  // One popup record for the three grids: a press on the live sections or
  // the fastest splits grid records its cell as the results grid's does.
  G.RecordPress = [&G, &V](TStringGrid& Other, int32_t Col, int32_t Row) {
    V.PopupCol = Col;
    V.PopupRow = Row;
    V.PopupSource = &Other;
    if (G.PopupColumn) G.PopupColumn(Col);
  };
  QObject::connect(&Grid, &TStringGrid::mousePressed, &V, [&G, &V](Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
    if (G.PopupColumn) G.PopupColumn(V.PopupCol);
  });
  G.LastPress = [&V] { return TGridPress{V.PopupCol, V.PopupRow, V.PopupSource.data()}; };

  // The column layout the main window saves and restores.
  G.ResultsLayout = [&V] { return V.Layout(); };
  G.SetResultsLayout = [&V](const TColumnLayout& L) { V.SetLayout(L); };
  G.ResultsNrCol = [&V] { return V.NrCol; };
  G.SizeResultsColumns = [&V](bool WithSender) { V.SizeResultsColumns(WithSender); };
  G.SaveResultsColumns = [&V](IniFile& Ini) { V.SaveResultsColumns(Ini); };
  G.SetLTRThreshold = [&V](double Threshold) { V.Options.Columns.LTRThreshold = Threshold; };
}

}  // namespace

TWindowModule ResultsModule() {
  TWindowModule M;
  M.Name = "results";
  M.ToggleItems = {mnu::AddColumn,
                   mnu::DeleteColumn,
                   mnu::EditColumn,
                   mnu::AutoSizeResultsColumns1,
                   mnu::ResultsSelectAll,
                   mnu::ResultsClearAll,
                   mnu::FindCar,
                   mnu::HideCompetitor,
                   mnu::SortByQRankPlus,
                   mnu::PrintResults,
                   mnu::CopyToClipboard,
                   mnu::CopytoClipboardCSV,
                   mnu::CopyGraphicToClipboard};
  M.Refresh = {TModuleRefresh::DisplayTick};
  auto Grid = std::make_shared<QPointer<TStringGrid>>();
  M.Create = [Grid](IWindowHost& Host) { WireResultsGrid(Host, *Grid); };
  // The session clear empties the rows.
  M.ClearAfter = [Grid](bool) {
    if (*Grid) (*Grid)->ClearCells();
  };
  return M;
}
