/*
 * Shows the session's fastest laps with their section times in a grid and lets the user sort them,
 * print them or invalidate a lap. A rebuild copies the menu's checks into Core, recomputes under a
 * model read guard, lays the columns out again where needed and ends in FillGrid, which puts the
 * texts into the grid. Painting works from the copies FGrid, FLayout, FTrack and FPaint instead of
 * the live model. Neither the read guard nor FeedBufferLock is held while a dialog is open, so a
 * car is looked up again after each question.
 */
#include "windows/bestlaps/BestLapsWindow.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QShowEvent>
#include <QVBoxLayout>

#include <map>
#include <memory>
#include <mutex>

#include "common/StringHelpers.h"
#include "model/ColorSettings.h"
#include "model/Competitors.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveSessionRecord.h"
#include "model/ModelView.h"
#include "model/Settings.h"
#include "platform/ini/IniFile.h"
#include "platform/prompts/UserPrompts.h"
#include "platform/ui/GridOutput.h"
#include "platform/ui/Menus.h"
#include "platform/ui/QtText.h"
#include "platform/ui/StringGrid.h"
#include "store/SessionDatabase.h"
#include "windows/bestlaps/core/BestLapsCommands.h"
#include "windows/bestlaps/core/BestLapsMenus.h"
#include "windows/frame/core/FrameCore.h"
#include "windows/frame/host/services/SetupPages.h"
#include "windows/frame/host/services/TimeCards.h"

namespace {

TAnalysisWindow::TTraits F4Traits() {
  TAnalysisWindow::TTraits T;
  T.FormName = "F4";
  T.Caption = "F4 -  Split Analysis (Fastest Laps)";
  T.CloseHidesWhenDocked = true;
  T.HasClassMenu = true;
  T.ClassMenu = TClassMenuWindow::BestLap;
  T.WritesClassChecks = true;
  T.ClassAllItem = mnu::AllClasses;
  T.RatingsSection = "BestLap";
  T.RatingsShownBy = "mnuShowByDrivers";
  T.CopyWithSectionAliases = true;
  return T;
}

// The commands of the popup; every other item is an option.
const char* const kCommands[] = {"mnuHideColumn", "mnuShowAllColumns", "mnuRefresh", "mnuSetFont",
                                 "mnuInvalidateFastLap", "mnuResetInvalidatedLaps", "mnuPrint", "mnuSaveCSV",
                                 "mnuCopytoClipboard", "mnuCopyGraphicToClipBoard", "mnuClose"};

// Returns a copy taken under the lock, so that printing and copying run without holding it.
int32_t Decimals() {
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  return LiveSession.Decimals;
}

}  // namespace

// The base class is initialised before the members, so it gets Hooks while it is still whole; the
// move into FHooks comes after.
TF4::TF4(TAnalysisHooks Hooks, TF4Hooks Own)
    : TAnalysisWindow(F4Traits(), Hooks), FHooks(std::move(Hooks)), FOwn(std::move(Own)) {
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  sgdResults = new TStringGrid(this);
  sgdResults->setObjectName("sgdResults");
  sgdResults->setToolTip("Section times for fastest laptime in session");
  sgdResults->SetColCount(7);
  sgdResults->SetRowCount(2);
  sgdResults->SetFixedCols(5);
  sgdResults->SetGridLineWidth(0);
  Layout->addWidget(sgdResults);
  SetGrip(*sgdResults);
  QFont F("Tahoma");
  F.setPointSize(8);
  setFont(F);
  sgdResults->setFont(F);
  SetMenuRows(BestLapsMenuRows());
  AttachPopupMenu(*sgdResults, ppmMenu);
  AddMenuShortcuts(*this, Menu);
  Sort.SortField = "Rank";
  resize(800, 400);
  Refresh = [this] {
    // The flag is taken and cleared at once, so that a nested rebuild or a later refresh does not
    // inherit it.
    const bool R = FNextRefresh;
    FNextRefresh = false;
    ++FRebuilds;
    try {
      ppmMenuPopup();
      SyncChecks();
      Core.SessionDb = SessionDatabase;
      TBestLapsOutcome O;
      std::string Caption;
      {
        // Caption, table and track are taken under one guard, so that they describe the same
        // moment. The guard ends before SetColumns and FillGrid, which take their own.
        TModelReadGuard G;
        const TModelView& M = G.View();
        Caption = BestLapsCaption(::TowFilter, Core.Checks.ShowByDrivers, isWindow(), ::TowThreshold,
                                  M.LiveSession().TimeFactor, M.ViewSession().SessionCode,
                                  M.ViewSession().ElapsedSeconds);
        O = Core.Rebuild(M, R);
        FTrack = BestLapsTrackOf(M);
      }
      setWindowTitle(Q(Caption));
      // A new layout also sets the widths anew and so brings hidden columns back. It is therefore
      // made only when the core asks for it, when there are no titles yet or when the delta titles
      // no longer fit the percentage option.
      if (O.LaidOut || FLayout.Titles.empty() || DeltaTitlesStale(FLayout.Titles, Options.DeltaPercentage))
        SetColumns();
      // The check is switched on and the rebuild starts over, so that SyncChecks reads it. The
      // outer run ends here, or it would fill the grid a second time.
      if (O.ShowAllNeeded) {
        ::SetChecked(Menus(), "mnuShowAll", true);
        Rebuild(false);
        return;
      }
      FillGrid();
    } catch (const std::exception& E) {
      if (FHooks.Prompts) FHooks.Prompts->ShowMessage(E.what(), TMessageKind::Error);
    }
  };
  MenuClick = [this](const std::string& Item) {
    try {
      if (Item == "mnuHideColumn") HideColumn(*sgdResults);
      else if (Item == "mnuShowAllColumns") SetColumnWidths();
      else if (Item == "mnuRefresh") Rebuild(true);
      else if (Item == "mnuSetFont") SetFont(*sgdResults);
      else if (Item == "mnuInvalidateFastLap") mnuInvalidateFastLapClick();
      else if (Item == "mnuResetInvalidatedLaps") ResetInvalidatedLaps();
      else if (Item == "mnuPrint") mnuPrintClick(sgdResults, nullptr, Decimals());
      else if (Item == "mnuSaveCSV") SaveCSV(sgdResults, nullptr);
      else if (Item == "mnuCopytoClipboard") CopyToClipboard(sgdResults, nullptr, false, Decimals());
      else if (Item == "mnuCopyGraphicToClipBoard") ::CopyToClipboard(sgdResults, FHooks.Prompts);
      else if (Item == "mnuClose") mnuCloseClick();
      else toggleMenuItem(Item);
    } catch (const std::exception& E) {
      // Qt does not support exceptions passing through its event loop, so a failed command ends
      // here in a message.
      if (FHooks.Prompts) FHooks.Prompts->ShowMessage(E.what(), TMessageKind::Error);
    }
  };
  // Row height and column widths are measured in the grid's font, so both follow a change of it.
  FontChanged = [this](const QFont&) {
    sgdResults->SetDefaultRowHeight(QFontMetrics(sgdResults->font()).height() + 2);
    SetColumnWidths();
  };
  LoadOwnSettings = [this](const IniFile& Ini, const std::string& S) {
    QFont Font = sgdResults->font();
    Font.setFamily(Q(Ini.ReadString(S, "Font", Font.family().toStdString())));
    const int Size = Ini.ReadInteger(S, "FontSize", Font.pointSize());
    // QFont takes only sizes above zero, and a font set in pixels reports a point size of -1; such
    // a value leaves the size as it is.
    if (Size > 0) Font.setPointSize(Size);
    // Set on the window as well, because SaveOwnSettings writes the window's font, not the grid's.
    setFont(Font);
    sgdResults->setFont(Font);
    sgdResults->SetDefaultRowHeight(QFontMetrics(Font).height());
    SetColumnWidths();
  };
  SaveOwnSettings = [this](IniFile& Ini, const std::string& S) {
    Ini.WriteString(S, "Font", font().family().toStdString());
    Ini.WriteInteger(S, "FontSize", font().pointSize());
  };
  // The settings are taken before Paint runs, so the draw handler below finds FPaint filled and
  // need not read the menu for each cell.
  sgdResults->SetPaintScope([this](const std::function<void()>& Paint) {
    TakePaintSettings();
    Paint();
  });
  sgdResults->SetDrawCellHandler([this](int Col, int Row, const TCellState&, TCellLook& Look) {
    try {
      const TBestLapsPaint& P = FPaint;
      // Row 0 is the title row, so grid row 3 is Cells[2]. For row 0 the index wraps to a huge
      // number, which the Row > 0 test keeps out.
      const size_t R = static_cast<size_t>(Row - 1);
      const bool Data = Row > 0 && R < FGrid.Cells.size();
      // The blank row of an empty grid has no cells behind it: R is 0, the size is 0, and the look
      // is worked out from null pointers.
      const TBestLapsCellLook L = BestLapsCellLook(P, FLayout, FTrack, Col, Row, Data ? &FGrid.Cells[R] : nullptr,
                                                   Data ? &FGrid.Cars[R] : nullptr);
      Look.Background = L.Background;
      Look.TextColor = L.TextColor;
      // A title's text comes from the computed look, while a data cell keeps the text that the
      // grid already holds.
      Look.Text = L.DrawText ? (Row == 0 ? L.Text : Look.Text) : std::string();
      Look.Alignment = L.Align == TCellTextAlign::Left    ? TCellAlign::Left
                       : L.Align == TCellTextAlign::Right ? TCellAlign::Right
                                                          : TCellAlign::Center;
      Look.Indent = L.Indent;
      // With the 8 point font a FontGrow of 2 draws the cell at 10 points; 0 leaves the size
      // alone.
      if (L.FontGrow) Look.FontSize = sgdResults->font().pointSize() + L.FontGrow;
      Look.Bold = L.Bold;
      Look.RightLine = L.RightLine && Row > 0;
      Look.RightLineColor = 0x00C0C0C0;
    } catch (const std::exception&) {
      // The cell stays as far as it got.
    }
  });
  // Without tracking, Qt reports mouse moves only while a button is down, and eventFilter needs
  // them while the mouse just hovers.
  sgdResults->Viewport()->setMouseTracking(true);
  sgdResults->Viewport()->installEventFilter(this);
}

TF4::~TF4() = default;

void TF4::TakePaintSettings() {
  TBestLapsPaint& P = FPaint;
  const TGridPaintSettings& S = Options.Paint;
  P.TitleColor = S.TitleColor;
  P.ShadeColor = S.ShadedColor;
  // Without the hook the background falls back to white.
  P.WindowColor = FOwn.MainColor ? FOwn.MainColor() : 0x00FFFFFF;
  P.RowsToShade = S.RowsToShade;
  P.TeamCars = S.TeamCars;
  P.TeamCarColor = S.TeamCarColor;
  P.HighlightColor = S.HighlightColor;
  P.TeamGrowFont = S.TeamGrowFont;
  P.TeamBoldFont = S.TeamBoldFont;
  P.SessionBestColor = S.SessionBestColor;
  P.DefaultCarColor = FDefaultCarColor;
  P.CarColorRows = Checked("mnuCarColorRows");
  P.HeatMap = Checked("mnuHeatMap");
  P.UseAlternateSectionNames = Options.UseAlternateSectionNames;
}

void TF4::FormCreate() {
  const TMenuItem P2P = Menus().Find("mnuExcludeP2PLaps");
  if (P2P != NoMenuItem) {
    Menus().SetEnabled(P2P, false);
    Menus().SetVisible(P2P, false);
  }
  // Has to run after the settings are loaded: only then is it known whether the custom sections
  // were chosen.
  if (!Checked("mnuCustomSections")) ::SetChecked(Menus(), "mnuStandardSections", true);
}

// The argument travels to the Refresh callback in FNextRefresh. It is cleared afterwards too, in
// case FormShow returns without running the callback; a stale true would otherwise reach the next
// refresh.
void TF4::Rebuild(bool Refresh) {
  FNextRefresh = Refresh;
  FormShow();
  FNextRefresh = false;
}

// The menu and the options hold the settings, and Core works on plain copies. The steps that hand
// Core.Checks on therefore call this first, or they would work with the checks of an earlier pass.
void TF4::SyncChecks() {
  TBestLapsChecks& C = Core.Checks;
  C.HideDeltas = Checked("mnuHideDeltas");
  C.HideSectionTimes = Checked("mnuHideSectionTimes");
  C.HideSectionRank = Checked("mnuHideSectionRank");
  C.ShowSpeed = Checked("mnuShowSpeed");
  C.StandardSections = Checked("mnuStandardSections");
  C.IntermediateSections = Checked("mnuIntermediateSections");
  C.TrapSpeedSections = Checked("mnuTrapSpeedSections");
  C.CustomSections = Checked("mnuCustomSections");
  C.Engine = Checked("mnuEngine");
  C.ShowAll = Checked("mnuShowAll");
  C.ShowByDrivers = Checked("mnuShowByDrivers");
  C.Autosize = Checked("mnuAutosize");
  C.DeltaVsBestSectionTime = Checked("mnuDeltavsBestSectionTime");
  C.CarColorRows = Checked("mnuCarColorRows");
  C.ExcludeOtherClasses = Checked("mnuExcludeOtherClasses");
  C.HeatMap = Checked("mnuHeatMap");
  C.UseDatabase = Checked("mnuUseDatabase");
  TBestLapsProgram& P = Core.Program;
  P.DeltaPercentage = Options.DeltaPercentage;
  P.ShowMinutes = Options.ShowMinutes;
  P.ReportDigits = Options.ReportsDigits;
  P.UseAlternateSectionNames = Options.UseAlternateSectionNames;
  P.MainExcludeOtherClasses = Options.Paint.ExcludeOtherClasses;
  Core.Choices.ClassShown = ClassShownRule();
  // Asked once a driver and once a rating a rebuild: the driver mode visits
  // every lap.
  Core.Choices.Classification = OnceADriverClassification();
  Core.Choices.RatingCounts = OnceARatingCounts();
}

void TF4::SetColumns() {
  SyncChecks();
  {
    TModelReadGuard G;
    FTrack = BestLapsTrackOf(G.View());
  }
  FLayout = BestLapsLayout(FTrack, Core.Checks, Core.Program);
  sgdResults->SetDefaultRowHeight(QFontMetrics(sgdResults->font()).height() + 2);
  // The count comes before the widths, because SetColumnWidths passes over samples beyond the
  // grid's last column.
  sgdResults->SetColCount(static_cast<int>(FLayout.Titles.size()));
  sgdResults->SetRowTexts(0, FLayout.Titles);
  SetColumnWidths();
}

// Each column gets the pixel width of its sample text plus 4: a sample 40 pixels wide gives a
// column of 44. An empty sample hides the column with width 0.
void TF4::SetColumnWidths() {
  SyncChecks();
  sgdResults->SetGridLineWidth(0);
  const QFontMetrics M(sgdResults->font());
  const std::vector<std::string> W = BestLapsWidthSamples(FLayout, FTrack, Core.Checks);
  // Bounded by both counts: loading the settings calls this before the first layout, when the
  // samples need not match the grid's seven starting columns.
  for (size_t C = 0; C < W.size() && static_cast<int>(C) < sgdResults->ColCount(); ++C)
    sgdResults->SetColWidth(static_cast<int>(C), W[C].empty() ? 0 : M.horizontalAdvance(Q(W[C])) + 4);
}

void TF4::FillGrid() {
  // A check mark change can call this outside a rebuild, so a table that is missing or not active
  // is passed over.
  if (!Core.Table() || !Core.Table()->Active()) return;
  ++FFills;
  SyncChecks();
  {
    TModelReadGuard G;
    FGrid = FillBestLapsGrid(Core, FLayout, G.View(), ::HeatMap, ::DefaultCarColor);
    // Kept with the cells, so that TakePaintSettings can use it later without the guard.
    FDefaultCarColor = ::DefaultCarColor;
  }
  // Brings the new car colour and checks into FPaint ahead of InvalidateChangedLooks, without
  // waiting for the next paint.
  TakePaintSettings();
  // The table itself is out of date. The full rebuild comes back to FillGrid, so this pass stops
  // before it touches the rows.
  if (FGrid.RefreshNeeded) {
    Rebuild(true);
    return;
  }
  sgdResults->SetRowCount(FGrid.RowCount());
  // With no laps, row 1 stays in the grid, and its old texts are blanked.
  if (FGrid.Cells.empty()) sgdResults->SetRowTexts(1, std::vector<std::string>(FLayout.Titles.size()));
  for (size_t R = 0; R < FGrid.Cells.size(); ++R) sgdResults->SetRowTexts(static_cast<int>(R) + 1, FGrid.Cells[R]);
  // The delta columns are known by their titles' first word. They are set to width 0 before the
  // automatic widening, which is for shown columns.
  if (Core.Checks.HideDeltas)
    for (size_t C = 0; C < FLayout.Titles.size(); ++C)
      if (FLayout.Titles[C].rfind("Delta", 0) == 0) sgdResults->SetColWidth(static_cast<int>(C), 0);
  // A shown column grows to its widest text (its title included): the
  // samples are too narrow for long class names and for times past an
  // hour, which the printout would clip or overlap, its boxes being the
  // screen's widths scaled.
  ColumnAutoWidth(*sgdResults, 4, false, true);
  // Only a window of its own is resized; inside another widget the size is not this window's to
  // choose.
  if (Core.Checks.Autosize && isWindow()) {
    int Width = 0, Height = 0;
    for (int C = 0; C < sgdResults->ColCount(); ++C) Width += sgdResults->ColWidth(C);
    for (int R = 0; R < sgdResults->RowCount(); ++R) Height += sgdResults->RowHeight(R);
    // Columns of 600 and rows of 300 pixels, in a frame that adds 16 and 39, give 636 by 359.
    resize(Width + (frameGeometry().width() - width()) + 20, Height + (frameGeometry().height() - height()) + 20);
  }
  // Changed texts repaint their cells already; a colour that changed with
  // them or alone (the heat map, a new session best) repaints its cell.
  sgdResults->InvalidateChangedLooks();
}

void TF4::toggleMenuItem(const std::string& Item) {
  if (Item == "mnuExcludeOtherClasses" && Checked("mnuShowByDrivers")) {
    QAction* Drivers = Menus().Action(Menus().Find("mnuShowByDrivers"));
    if (Drivers) {
      // Two triggers switch the check off and on again, so it ends as it was, with each change
      // handled like a click. The nested calls carry another item name and do not enter this
      // branch.
      Drivers->trigger();
      Drivers->trigger();
    }
  }
  if (ISetupPages* Pages = Service<ISetupPages>()) Pages->tabF4Show();
  // Rebuild sets widths only with a new layout, so a check that changes nothing but widths takes
  // effect here.
  SetColumnWidths();
  Rebuild(true);
}

// Finds the car of the chosen row by the number in column 2 and returns a negative index when
// there is none. Number comes back as the text last looked up. Callers keep Number rather than the
// index, which can go stale once the lock is released.
int32_t TF4::ActiveCar(std::string& Number) {
  Number = Trim(sgdResults->Cell(2, ActiveRow));
  int32_t Car = -1;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Car = FindCompetitor(Number);
  }
  // The row's number is unknown, so the user is asked once, with that number as the proposal. The
  // lock is free meanwhile, so the feed is not held up by the open dialog.
  if (Car >= 0 || !FHooks.Prompts) return Car;
  Number = Trim(FHooks.Prompts->InputBox("Invalidate Lap", "Enter Car Number of Competitor", Number));
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  return FindCompetitor(Number);
}

void TF4::mnuInvalidateFastLapClick() {
  // Row 0 holds the titles and a negative row means no cell, so neither names a car.
  if (ActiveRow <= 0 || !FHooks.Prompts) return;
  std::string Number;
  if (ActiveCar(Number) < 0) return;
  int32_t Lap = -1;
  bool Tow = false;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    const int32_t Car = FindCompetitor(Number);
    if (Car < 0) return;
    // Read once, so that the lap offered and the lap invalidated follow the same filter even if it
    // changes while the question is open.
    Tow = ::TowFilter != 0;
    Lap = OfferedLap(LiveCompetitors[static_cast<size_t>(Car)], Tow);
  }
  if (Lap < 0) return;
  if (FHooks.Prompts->Confirm("Invalidate Lap", InvalidateQuestion(Lap, Number), TButtonSet::YesAbort) !=
      TPromptResult::Yes)
    return;
  TInvalidateResult R;
  {
    // The car is found again: the feed may have changed the list meanwhile.
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    R = InvalidateFastLap(FindCompetitor(Number), Lap, Tow, Number);
  }
  if (!R.Done) return;
  // Comes before the message, so that the grid behind it already shows the result.
  Rebuild(false);
  if (!R.Message.empty()) FHooks.Prompts->ShowMessage(R.Message);
}

void TF4::ResetInvalidatedLaps() {
  if (ActiveRow <= 0) return;
  std::string Number;
  if (ActiveCar(Number) < 0) return;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    // A false result ends the command without a rebuild. The :: is needed because this method's
    // own name hides the free function.
    if (!::ResetInvalidatedLaps(FindCompetitor(Number), ::TowFilter != 0)) return;
  }
  Rebuild(false);
}

// Notes the cell that the menu commands and the double-click act on. ActiveColumn is -1 outside
// the grid's columns, while ActiveCol keeps the value as it came.
void TF4::sgdResultsMouseUp(int Col, int Row) {
  ActiveCol = Col;
  ActiveRow = Row;
  ActiveColumn = Col >= 0 && Col < sgdResults->ColCount() ? Col : -1;
}

void TF4::sgdResultsDblClick() {
  if (ActiveRow == 0) {
    const std::string Field = BestLapsSortField(FLayout, FTrack, ActiveCol);
    // An empty field means that the column offers no sort order.
    if (Field.empty() || !Core.Table()) return;
    try {
      SelectIndex(*Core.Table(), Field);
    } catch (const std::exception&) {
      // The order stays as it was.
    }
    // Sorting changes only the order of the table's rows, so the grid is filled again without a
    // rebuild.
    FillGrid();
  } else if (ActiveRow > 0) {
    try {
      if (ITimeCards* Cards = Service<ITimeCards>()) Cards->ShowTimeCard(Trim(sgdResults->Cell(2, ActiveRow)));
    } catch (const std::exception&) {
    }
  }
}

void TF4::toggleFixedColumns(int Col, int Row) {
  const int Fixed = BestLapsFixedColumns(FLayout.Titles, sgdResults->FixedCols(), Col, Row);
  // Runs at each mouse move, so the grid is touched only when the number really changes.
  if (Fixed != sgdResults->FixedCols()) sgdResults->SetFixedCols(Fixed);
}

bool TF4::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == sgdResults->Viewport()) {
    if (Event->type() == QEvent::MouseMove) {
      const TGridCoord C = sgdResults->MouseToCell(static_cast<QMouseEvent*>(Event)->position().toPoint());
      toggleFixedColumns(C.Col, C.Row);
    }
    RouteGridMouse(
        *sgdResults, Event, [this](int32_t Col, int32_t Row) { sgdResultsMouseUp(Col, Row); },
        [this] { sgdResultsDblClick(); });
  }
  // The grid's mouse events are only observed here; the base class decides whether an event goes
  // further.
  return TAnalysisWindow::eventFilter(Watched, Event);
}

void TF4::showEvent(QShowEvent* Event) {
  TAnalysisWindow::showEvent(Event);
  // A spontaneous show event comes from the window system, for example when a minimised window is
  // restored. Other shows rebuild, which makes up for the refreshes skipped while the window was
  // hidden.
  if (!Event->spontaneous()) Rebuild(false);
}
