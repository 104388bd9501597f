/*
 * Runs the trap speed window: menu checks and options are copied into the core, the core builds
 * its table from the model, and the finished cells go to the string grid. Refresh does the whole
 * round and ends in FillGrid, which can also run alone on the held table. Each of the two takes
 * its own model guard. The paint handler works without the model, from the layout, colours and
 * section names kept by the last fill.
 */
#include "windows/splits/TrapSpeedsWindow.h"

#include <QFontMetrics>

#include <algorithm>
#include <mutex>

#include "common/StringHelpers.h"
#include "model/Classes.h"
#include "model/ColorSettings.h"
#include "model/Competitors.h"
#include "model/FeedBuffer.h"
#include "model/LiveSessionRecord.h"
#include "model/ModelView.h"
#include "model/Settings.h"
#include "platform/prompts/UserPrompts.h"
#include "platform/ui/GridOutput.h"
#include "platform/ui/Menus.h"
#include "platform/ui/QtText.h"
#include "platform/ui/StringGrid.h"
#include "windows/frame/host/services/SetupPages.h"
#include "windows/frame/host/services/TimeCards.h"
#include "windows/splits/SplitGridViews.h"
#include "windows/splits/core/SplitLooks.h"
#include "windows/splits/core/SplitMenus.h"

namespace {

TAnalysisWindow::TTraits F2Traits() {
  TAnalysisWindow::TTraits T = TSplitWindowBase::FamilyTraits("F2", "F2 - TrapSpeeds");
  T.ClassMenu = TClassMenuWindow::TrapSpeeds;
  // "Driver Ratings" always shows; its checks are read from "BestSplits"
  // and never written back by this window.
  T.WritesRatingChecks = false;
  T.RatingsShownBy = "";
  T.FontDialogFromGrid = false;
  T.SetFontRefreshes = true;
  return T;
}

}  // namespace

TF2::TF2(TAnalysisHooks Hooks, TF2Hooks Own)
    : TSplitWindowBase(F2Traits(), std::move(Hooks), std::move(Own), 6, TrapMenuRows(), "mnuCopyImageToClipboard") {
  setWindowTitle("F2 - TrapSpeeds");
  sgdResults->setToolTip("Fastest Trap Speeds in Session");
  Refresh = [this] {
    // The sender is taken before the try block, so a refresh that fails still uses it up and the
    // next one does not inherit it.
    const bool R = TakeRefresh();
    try {
      TakeMainColour();
      ppmMenuPopup();
      SyncChecks();
      TTrapOutcome O;
      std::string Caption;
      {
        // The guard covers the core's work and the caption's data only; it is released before the
        // grid is touched and before FillGrid takes its own.
        TModelReadGuard G;
        const TModelView& M = G.View();
        O = Core.FormShow(M, R);
        Caption = TrapCaption(Core.Checks.ShowByDrivers, isWindow(), M.ViewSession().SessionCode,
                              M.ViewSession().ElapsedSeconds);
      }
      setWindowTitle(Q(Caption));
      // The core turned "show all" on by itself. The menu must follow before FillGrid, whose
      // SyncChecks would otherwise read the old check back into the core.
      if (O.ShowAllChecked) ::SetChecked(Menus(), "mnuShowAll", true);
      sgdResults->SetColCount(std::max<int>(6, static_cast<int>(Core.Layout.Titles.size())));
      sgdResults->SetRowTexts(0, Core.Layout.Titles);
      if (O.Built) SetColumnWidths();
      FillGrid();
    } catch (const std::exception& E) {
      ReportFailure(E);
    }
  };
  // The commands both windows share are tried first; what they don't recognise is handled as a
  // toggle of this window.
  MenuClick = [this](const std::string& Item) {
    try {
      if (!CommonMenuItem(Item)) toggleMenuItem(Item);
    } catch (const std::exception& E) {
      if (FHooks.Prompts) FHooks.Prompts->ShowMessage(E.what(), TMessageKind::Error);
    }
  };
  sgdResults->SetDrawCellHandler([this](int Col, int Row, const TCellState&, TCellLook& Look) {
    try {
      const TGridPaintSettings& S = Options.Paint;
      if (Row == 0) {
        PutTitleLook(S, Options.UseAlternateSectionNames ? &FSectionNames : nullptr, Look);
        return;
      }
      const TSplitPaint P = SplitPaintOf(S, FWindowColor, Core.Checks.CarColorRows);
      const std::string Number = Trim(sgdResults->Cell(2, Row));
      // The "R" cell of the cell's trap group.
      std::string Rank;
      const auto& Of = Core.Layout.TrapOfCol;
      // A negative trap number means the column is outside the trap groups and has no rank.
      // Otherwise the walk left finds the group's first column, and the rank stands two to its
      // right: for a group starting at column 6, a cell in column 9 reads its rank from column 8.
      if (Col >= 0 && Col < static_cast<int>(Of.size()) && Of[static_cast<size_t>(Col)] >= 0) {
        int First = Col;
        while (First > 0 && Of[static_cast<size_t>(First - 1)] == Of[static_cast<size_t>(Col)]) --First;
        Rank = sgdResults->Cell(First + 2, Row);
      }
      // The model as the last fill copied it: the paint takes no lock.
      TSplitCarColors Car;
      if (const auto It = FCarColors.find(Number); It != FCarColors.end()) Car = It->second;
      PutSplitLook(SplitCellLook(P, Core.Layout.Titles, Col, Row, Number, Car, Rank, std::nullopt, 0),
                   sgdResults->font().pointSize(), Look);
    } catch (const std::exception&) {
      // The cell stays as far as it got.
    }
  });
}

TF2::~TF2() = default;

// Copies one way, from menu and options to the core, so the menu holds the truth. The methods that
// depend on the checks call it first; a check set only in the core is lost at the next call.
void TF2::SyncChecks() {
  TTrapChecks& C = Core.Checks;
  C.ShowPitTraps = Checked("mnuShowPitTraps");
  C.ShowAll = Checked("mnuShowAll");
  C.ShowByDrivers = Checked("mnuShowByDrivers");
  C.IncludeLap = Checked("mnuIncludeLap");
  C.IncludeElapsedTime = Checked("mnuIncludeElapsedTime");
  C.IncludeTOD = Checked("mnuIncludeTOD");
  C.Engine = Checked("mnuEngine");
  C.CarColorRows = Checked("mnuCarColorRows");
  C.ExcludeOtherClasses = Checked("mnuExcludeOtherClasses");
  C.SortByTopSpeed = Checked("mnuSortByTime");
  C.IncludeInvalidatedLaps = Checked("mnuIncludeInvalidatedLaps");
  TTrapProgram& P = Core.Program;
  P.ReportDigits = Options.ReportsDigits;
  P.ShowMinutes = Options.ShowMinutes;
  P.TowFilter = ::TowFilter != 0;
  Core.Choices.ClassShown = ClassShownRule();
  Core.Choices.Rating = OnceADriverClassification();
  Core.Choices.RatingCounts = OnceARatingCounts();
}

// Sets the widths from the titles, the checks and the longest driver text now in the grid, so the
// driver column depends on the rows of the last fill.
void TF2::SetColumnWidths() {
  SyncChecks();
  const QFontMetrics M(sgdResults->font());
  const auto Width = [&M](const std::string& S) { return static_cast<int32_t>(M.horizontalAdvance(Q(S))); };
  int32_t Driver = 0;
  for (int R = 1; R < sgdResults->RowCount(); ++R) Driver = std::max(Driver, Width(sgdResults->Cell(4, R)));
  const auto W = TrapColumnWidths(Core.Layout.Titles, Core.Checks, Width, Driver, FGrid.RatingShown);
  if (sgdResults->ColCount() < 6) sgdResults->SetColCount(6);
  for (int C = 1; C <= 5 && C < static_cast<int>(Core.Layout.Titles.size()); ++C)
    sgdResults->SetCell(C, 0, Core.Layout.Titles[static_cast<size_t>(C)]);
  for (size_t C = 0; C < W.size() && static_cast<int>(C) < sgdResults->ColCount(); ++C)
    sgdResults->SetColWidth(static_cast<int>(C), W[C]);
}

void TF2::FillGrid() {
  if (!Core.ResultsTable()) return;
  SyncChecks();
  {
    TModelReadGuard G;
    FGrid = Core.FillGrid(G.View());
    std::vector<std::string> Numbers;
    for (size_t R = 1; R < FGrid.Cells.size(); ++R)
      if (FGrid.Cells[R].size() > 2) Numbers.push_back(Trim(FGrid.Cells[R][2]));
    FCarColors = CarColoursOf(G.View(), Numbers);
  }
  FSectionNames = FHooks.TrackSections ? FHooks.TrackSections() : TTrackSectionNames{};
  // The cells include the title row. With no result rows the grid gets one row more, which is
  // blanked below so that no old text stays under the titles.
  sgdResults->SetRowCount(static_cast<int>(FGrid.Cells.size()) + (FGrid.Rows == 0 ? 1 : 0));
  sgdResults->SetColCount(FGrid.ColCount);
  sgdResults->SetRowTexts(0, FGrid.Cells[0]);
  for (size_t R = 1; R < FGrid.Cells.size(); ++R) sgdResults->SetRowTexts(static_cast<int>(R), FGrid.Cells[R]);
  if (FGrid.Rows == 0)
    for (int C = 0; C < sgdResults->ColCount(); ++C) sgdResults->SetCell(C, 1, "");
  // The core asks for new widths when its layout changed during the fill. This comes before the
  // class and rating adjustments below, which would otherwise be overwritten.
  if (FGrid.RecomputeAsked) SetColumnWidths();
  // The class column holds its longest class name ("Prototype Am").
  if (sgdResults->ColCount() > 3 && sgdResults->ColWidth(3) > 0) {
    const QFontMetrics M(sgdResults->font());
    int Class = 0;
    for (int R = 1; R < sgdResults->RowCount(); ++R)
      Class = std::max(Class, static_cast<int>(M.horizontalAdvance(Q(sgdResults->Cell(3, R)))) + 4);
    if (Class > sgdResults->ColWidth(3)) sgdResults->SetColWidth(3, Class);
  }
  // The rating column shows once a row has a rating.
  if (Core.Layout.RatingCol >= 0 && Core.Layout.RatingCol < sgdResults->ColCount()) {
    const QFontMetrics M(sgdResults->font());
    if (FGrid.RatingShown) sgdResults->SetColWidth(Core.Layout.RatingCol, M.horizontalAdvance("0000.000") + 4);
    else if (sgdResults->ColWidth(Core.Layout.RatingCol) > 0) sgdResults->SetColWidth(Core.Layout.RatingCol, 0);
  }
  // Only a floating window is fitted to its cells; the height adds the frame's own share and 40
  // pixels.
  if (isWindow()) {
    const QSize Cells = GridCellsExtent(*sgdResults);
    ResizeOnScreen(QSize(Cells.width() + 2, Cells.height() + (frameGeometry().height() - height()) + 40));
  }
  sgdResults->Invalidate();
}

// Rebuild sets widths only when the table was made anew, so they are set again here for columns
// the toggle shows or hides. The last FillGrid then widens the class and rating columns again.
void TF2::toggleMenuItem(const std::string& Item) {
  SyncChecks();
  if (Item == "mnuSortByTime") Core.ApplySort();
  Rebuild(false);
  SetColumnWidths();
  FillGrid();
  if (ISetupPages* Pages = Service<ISetupPages>()) Pages->tabF2Show();
}

// The clicked cell is kept as it came, for the double click that follows; ActiveColumn becomes -1
// when the column is outside the grid.
void TF2::sgdResultsMouseUp(int Col, int Row) {
  ClickedCol = Col;
  ClickedRow = Row;
  ActiveColumn = Col >= 0 && Col < sgdResults->ColCount() ? Col : -1;
}

// Relies on the cell stored by sgdResultsMouseUp. A title click changes the order and clears the
// menu's sort check before the refill reads the checks; a click on a row opens the time card of
// the car number in column 2.
void TF2::sgdResultsDblClick() {
  if (ClickedRow == 0) {
    try {
      if (!Core.TitleDoubleClick(ClickedCol)) return;
    } catch (const std::exception&) {
      return;  // the order stays as it was
    }
    ::SetChecked(Menus(), "mnuSortByTime", false);
    FillGrid();
  } else if (ClickedRow > 0) {
    try {
      if (ITimeCards* Cards = Service<ITimeCards>()) Cards->ShowTimeCard(Trim(sgdResults->Cell(2, ClickedRow)));
    } catch (const std::exception&) {
    }
  }
}
