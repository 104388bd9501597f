#include "windows/splits/TrapSpeedsWindow.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QShowEvent>
#include <QVBoxLayout>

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
#include "windows/splits/core/SplitLooks.h"
#include "windows/splits/core/SplitMenus.h"

namespace {

TAnalysisWindow::TTraits F2Traits() {
  TAnalysisWindow::TTraits T;
  T.FormName = "F2";
  T.Caption = "F2 - TrapSpeeds";
  T.HasClassMenu = true;
  T.ClassMenu = TClassMenuWindow::TrapSpeeds;
  T.WritesClassChecks = true;
  T.ClassAllItem = mnu::AllClasses;
  // "Driver Ratings" always shows; its checks are read from "BestSplits"
  // and never written back by this window.
  T.RatingsSection = "BestSplits";
  T.WritesRatingChecks = false;
  T.RatingsShownBy = "";
  T.CopyWithSectionAliases = true;
  T.FontDialogFromGrid = false;
  T.SetFontRefreshes = true;
  T.LoadKeepsFloatingVisibility = true;
  T.FormStateSettings = true;
  T.SizeGridFromFont = true;
  return T;
}

int32_t TrapDecimals() {
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  return LiveSession.Decimals;
}

}  // namespace

TF2::TF2(TAnalysisHooks Hooks, TF2Hooks Own)
    : TAnalysisWindow(F2Traits(), Hooks), FHooks(std::move(Hooks)), FOwn(std::move(Own)) {
  setWindowTitle("F2 - TrapSpeeds");
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  sgdResults = new TStringGrid(this);
  sgdResults->setObjectName("sgdResults");
  sgdResults->SetColCount(6);
  sgdResults->SetRowCount(2);
  sgdResults->SetFixedCols(5);
  sgdResults->SetGridLineWidth(0);
  sgdResults->setToolTip("Fastest Trap Speeds in Session");
  Layout->addWidget(sgdResults);
  SetGrip(*sgdResults);
  SetGrid(*sgdResults);
  SetMenuRows(TrapMenuRows());
  AttachPopupMenu(*sgdResults, ppmMenu);
  AddMenuShortcuts(*this, Menu);
  resize(800, 400);
  Refresh = [this] {
    const bool R = FNextRefresh;
    FNextRefresh = false;
    try {
      ppmMenuPopup();
      SyncChecks();
      TTrapOutcome O;
      std::string Caption;
      {
        TModelReadGuard G;
        const TModelView& M = G.View();
        O = Core.FormShow(M, R);
        Caption = TrapCaption(Core.Checks.ShowByDrivers, isWindow(), M.ViewSession().SessionCode,
                              M.ViewSession().ElapsedSeconds);
      }
      setWindowTitle(Q(Caption));
      if (O.ShowAllChecked) ::SetChecked(Menus(), "mnuShowAll", true);
      sgdResults->SetColCount(std::max<int>(6, static_cast<int>(Core.Layout.Titles.size())));
      sgdResults->SetRowTexts(0, Core.Layout.Titles);
      if (O.Built) SetColumnWidths();
      FillGrid();
    } catch (const std::exception& E) {
      // The failure shows in the main caption; the group's next member runs.
      if (FOwn.MainCaption) FOwn.MainCaption(std::string("Error: Update F2 - ") + E.what());
    }
  };
  MenuClick = [this](const std::string& Item) {
    try {
      if (Item == "mnuRefresh") Rebuild(true);
      else if (Item == "mnuSetFont") SetFont(*sgdResults);
      else if (Item == "mnuPrint") mnuPrintClick(sgdResults, nullptr, TrapDecimals());
      else if (Item == "mnuSaveCSV") SaveCSV(sgdResults, nullptr);
      else if (Item == "mnuCopytoClipboard") CopyToClipboard(sgdResults, nullptr, false, TrapDecimals());
      else if (Item == "mnuCopyImageToClipboard") ::CopyToClipboard(sgdResults, FHooks.Prompts);
      else if (Item == "mnuClose") mnuCloseClick();
      else toggleMenuItem(Item);
    } catch (const std::exception& E) {
      if (FHooks.Prompts) FHooks.Prompts->ShowMessage(E.what(), TMessageKind::Error);
    }
  };
  FontChanged = [this](const QFont&) {
    sgdResults->SetDefaultRowHeight(QFontMetrics(sgdResults->font()).height() + 2);
    SetColumnWidths();
  };
  sgdResults->SetDrawCellHandler([this](int Col, int Row, const TCellState&, TCellLook& Look) {
    try {
      const TGridPaintSettings& S = Options.Paint;
      if (Row == 0) {
        if (Options.UseAlternateSectionNames) {
          const auto& Names = FSectionNames;
          for (size_t I = 0; I < Names.Names.size(); ++I)
            if (Names.Names[I] == Look.Text && I < Names.Aliases.size() && !Names.Aliases[I].empty()) {
              Look.Text = Names.Aliases[I];
              break;
            }
        }
        Look.Background = S.TitleColor;
        Look.TextColor = ContrastColor(S.TitleColor, Look.TextColor);
        Look.Alignment = TCellAlign::Center;
        return;
      }
      TSplitPaint P;
      P.WindowColor = FOwn.MainColor ? FOwn.MainColor() : 0x00FFFFFF;
      P.ShadedColor = S.ShadedColor;
      P.RowsToShade = S.RowsToShade;
      P.TeamCars = S.TeamCars;
      P.TeamCarColor = S.TeamCarColor;
      P.HighlightColor = S.HighlightColor;
      P.GrowFont = S.TeamGrowFont;
      P.BoldFont = S.TeamBoldFont;
      P.SessionBestColor = S.SessionBestColor;
      P.DefaultCarColor = ::DefaultCarColor;
      P.CarColorRows = Core.Checks.CarColorRows;
      const std::string Number = Trim(sgdResults->Cell(2, Row));
      // The "R" cell of the cell's trap group.
      std::string Rank;
      const auto& Of = Core.Layout.TrapOfCol;
      if (Col >= 0 && Col < static_cast<int>(Of.size()) && Of[static_cast<size_t>(Col)] >= 0) {
        int First = Col;
        while (First > 0 && Of[static_cast<size_t>(First - 1)] == Of[static_cast<size_t>(Col)]) --First;
        Rank = sgdResults->Cell(First + 2, Row);
      }
      TSplitCarColors Car;
      {
        std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
        const TModelView& M = ModelViewUnderLock();
        if (const TCompetitorInfo* C = M.ViewCar(M.FindLiveCar(Number)))
          Car = {true, C->CarColor, C->PenColor, GetClassColor(C->ClassName)};
      }
      const TSplitCellLook L = SplitCellLook(P, Core.Layout.Titles, Col, Row, Number, Car, Rank, std::nullopt, 0);
      Look.Background = L.Background;
      Look.TextColor = ContrastColor(L.Background, L.TextColor ? *L.TextColor : Look.TextColor);
      Look.Alignment = L.Align == TSplitAlign::Left    ? TCellAlign::Left
                       : L.Align == TSplitAlign::Right ? TCellAlign::Right
                                                       : TCellAlign::Center;
      Look.Indent = L.Indent;
      if (L.FontGrow) Look.FontSize = sgdResults->font().pointSize() + L.FontGrow;
      Look.Bold = L.Bold;
    } catch (const std::exception&) {
      // The cell stays as far as it got.
    }
  });
  sgdResults->Viewport()->installEventFilter(this);
}

TF2::~TF2() = default;

void TF2::Rebuild(bool Refresh) {
  FNextRefresh = Refresh;
  FormShow();
  FNextRefresh = false;
}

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
  }
  FSectionNames = FHooks.TrackSections ? FHooks.TrackSections() : TTrackSectionNames{};
  sgdResults->SetRowCount(static_cast<int>(FGrid.Cells.size()) + (FGrid.Rows == 0 ? 1 : 0));
  sgdResults->SetColCount(FGrid.ColCount);
  sgdResults->SetRowTexts(0, FGrid.Cells[0]);
  for (size_t R = 1; R < FGrid.Cells.size(); ++R) sgdResults->SetRowTexts(static_cast<int>(R), FGrid.Cells[R]);
  if (FGrid.Rows == 0)
    for (int C = 0; C < sgdResults->ColCount(); ++C) sgdResults->SetCell(C, 1, "");
  if (FGrid.RecomputeAsked) SetColumnWidths();
  // The rating column shows once a row has a rating.
  if (Core.Layout.RatingCol >= 0 && Core.Layout.RatingCol < sgdResults->ColCount()) {
    const QFontMetrics M(sgdResults->font());
    if (FGrid.RatingShown) sgdResults->SetColWidth(Core.Layout.RatingCol, M.horizontalAdvance("0000.000") + 4);
    else if (sgdResults->ColWidth(Core.Layout.RatingCol) > 0) sgdResults->SetColWidth(Core.Layout.RatingCol, 0);
  }
  if (isWindow()) {
    int Width = 0, Height = 0;
    for (int C = 0; C < sgdResults->ColCount(); ++C) Width += sgdResults->ColWidth(C);
    for (int R = 0; R < sgdResults->RowCount(); ++R) Height += sgdResults->RowHeight(R);
    resize(Width + 2, Height + (frameGeometry().height() - height()) + 40);
  }
  sgdResults->Invalidate();
}

void TF2::toggleMenuItem(const std::string& Item) {
  SyncChecks();
  if (Item == "mnuSortByTime") Core.ApplySort();
  Rebuild(false);
  SetColumnWidths();
  FillGrid();
  if (ISetupPages* Pages = Service<ISetupPages>()) Pages->tabF2Show();
}

void TF2::sgdResultsMouseUp(int Col, int Row) {
  ClickedCol = Col;
  ClickedRow = Row;
  ActiveColumn = Col >= 0 && Col < sgdResults->ColCount() ? Col : -1;
}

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

bool TF2::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == sgdResults->Viewport()) {
    RouteGridMouse(
        *sgdResults, Event, [this](int32_t Col, int32_t Row) { sgdResultsMouseUp(Col, Row); },
        [this] { sgdResultsDblClick(); });
  }
  return TAnalysisWindow::eventFilter(Watched, Event);
}

void TF2::showEvent(QShowEvent* Event) {
  TAnalysisWindow::showEvent(Event);
  if (!Event->spontaneous()) Rebuild(false);
}
