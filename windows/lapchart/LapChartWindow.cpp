/*
 * Shows a race as a grid with a column per lap and a row per position, with details of the
 * selected car above it. Rebuild updates the chart model from the live cars under the feed lock,
 * then writes just the changed laps into the grid. Drawing works from copies of the colours and
 * options taken once per repaint, so it needs no lock. Selecting a cell or moving the mouse over
 * it sets HighlightCar, which the next repaint picks up, and menu clicks end in a rebuild, an
 * export or a setting.
 */
#include "windows/lapchart/LapChartWindow.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHideEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

#include <mutex>

#include "model/Classes.h"
#include "model/Competitors.h"
#include "model/ColorSettings.h"
#include "model/CompetitorRecords.h"
#include "model/FeedBuffer.h"
#include "model/LapData.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/EventHook.h"
#include "platform/ui/MenuChecks.h"
#include "platform/ui/GridOutput.h"
#include "platform/ui/Menus.h"
#include "platform/ui/QtText.h"
#include "platform/ui/StringGrid.h"
#include "windows/frame/host/services/SetupPages.h"
#include "windows/frame/host/services/TimeCards.h"
#include "windows/lapchart/core/LapChartMenus.h"

namespace {

TAnalysisWindow::TTraits LapChartTraits() {
  TAnalysisWindow::TTraits T;
  T.FormName = "frmLapChart";
  T.Caption = "Lap Chart";
  T.HasClassMenu = true;
  T.ClassMenu = TClassMenuWindow::LapChart;
  T.FocusMainOnHide = false;
  T.FontDialogFromGrid = true;
  return T;
}

// The items whose click rebuilds the chart (FormShow), and those that go
// through the option handler first.
bool Rebuilds(const std::string& Item) {
  // These items change how cells are filled or coloured and nothing else has to happen first, so
  // the menu handler sends them straight to Rebuild.
  for (const char* I : {"mnuUseClassColors", "mnuExcludeOtherClasses", "mnuHighlightTeamCars", "mnuTireType",
                        "mnuHighlightP2PLaps", "mnuRefresh"})
    if (Item == I) return true;
  return false;
}

TCellAlign AlignOf(const TLapChartLook& L) { return L.Centred ? TCellAlign::Center : TCellAlign::Right; }

}  // namespace

// The base class is built first, so it gets the hooks before they are moved into FHooks.
TfrmLapChart::TfrmLapChart(TAnalysisHooks Hooks, TChartHooks ChartHooks)
    : TAnalysisWindow(LapChartTraits(), Hooks), FHooks(std::move(Hooks)), FChartHooks(std::move(ChartHooks)) {
  setObjectName("frmLapChart");
  setWindowTitle("Lap Chart");
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  Layout->setSpacing(0);
  pnlCrossingDetails = new QWidget(this);
  pnlCrossingDetails->setObjectName("pnlCrossingDetails");
  // "Car#" labNr "Lap" labLap labLapTime "Gap" labLeader labBehindLeader,
  // and under them labDriver, labElapsedTime, labCarInFront, labGapBehind.
  auto* Details = new QGridLayout(pnlCrossingDetails);
  Details->setContentsMargins(4, 2, 4, 5);
  Details->setHorizontalSpacing(10);
  Details->setVerticalSpacing(5);
  const auto Value = [this](const char* Name) {
    auto* L = new QLabel(pnlCrossingDetails);
    L->setObjectName(Name);
    return L;
  };
  labNr = Value("labNr"), labDriver = Value("labDriver"), labLap = Value("labLap");
  labElapsedTime = Value("labElapsedTime"), labLapTime = Value("labLapTime"), labLeader = Value("labLeader");
  labBehindLeader = Value("labBehindLeader"), labCarInFront = Value("labCarInFront"), labGapBehind = Value("labGapBehind");
  Details->addWidget(new QLabel("Car#", pnlCrossingDetails), 0, 0);
  Details->addWidget(labNr, 0, 1);
  Details->addWidget(new QLabel("Lap", pnlCrossingDetails), 0, 2);
  Details->addWidget(labLap, 0, 3);
  Details->addWidget(labLapTime, 0, 4);
  Details->addWidget(new QLabel("Gap", pnlCrossingDetails), 0, 5);
  Details->addWidget(labLeader, 0, 6);
  Details->addWidget(labBehindLeader, 0, 7);
  Details->addWidget(labDriver, 1, 0, 1, 3);
  Details->addWidget(labElapsedTime, 1, 3);
  Details->addWidget(labCarInFront, 1, 6);
  Details->addWidget(labGapBehind, 1, 7);
  Details->setColumnStretch(8, 1);
  Layout->addWidget(pnlCrossingDetails);
  sgdResults = new TStringGrid(this);
  sgdResults->setObjectName("sgdResults");
  sgdResults->SetColCount(2);
  sgdResults->SetRowCount(5);
  sgdResults->SetFixedCols(1);
  sgdResults->SetFixedRows(1);
  Layout->addWidget(sgdResults, 1);
  SetGrip(*sgdResults);
  SetMenuRows(LapChartMenuRows());
  AttachPopupMenu(*sgdResults, ppmMenu);
  AddMenuShortcuts(*this, Menu);
  resize(640, 400);
  SetGridMetrics();
  sgdResults->SetDrawCellHandler([this](int Col, int Row, const TCellState&, TCellLook& Look) {
    // The first column keeps the grid's own look.
    if (Col == 0) return;
    try {
      // The look is worked out completely before anything is assigned, so an error inside LookOf
      // leaves the cell as the grid prepared it.
      const TLapChartLook L = LookOf(Col, Row);
      Look.Background = L.Background;
      Look.TextColor = L.TextColor;
      Look.Bold = L.Bold;
      Look.Alignment = AlignOf(L);
      Look.Indent = L.Centred ? 2 : 5;
      Look.Text = L.Text;
      if (L.TopLine) Look.TopLineHeight = 2, Look.TopLineColor = 0;
      if (L.PitFrame) Look.FrameWidth = 1, Look.FrameColor = L.FrameColor;
    } catch (const std::exception&) {
      // A cell that cannot be drawn stays as far as it got.
    }
  });
  // The colours and options once a repaint, not once a cell.
  sgdResults->SetPaintScope([this](const std::function<void()>& Paint) {
    // The snapshot must be taken before FPainting is set and the cells are painted, because LookOf
    // then relies on it.
    FPaintNow = PaintNow();
    FPainting = true;
    Paint();
    FPainting = false;
  });
  connect(sgdResults, &TStringGrid::currentCellChanged, this, [this](int Col, int Row) { sgdResultsSelectCell(Col, Row); });
  connect(sgdResults, &TStringGrid::cellDoubleClicked, this, [this](int, int) { sgdResultsDblClick(); });
  // Without mouse tracking, Qt reports movement only while a button is held, and the highlight
  // could not follow the pointer.
  sgdResults->Viewport()->setMouseTracking(true);
  new TEventHook(sgdResults->Viewport(), QEvent::MouseMove, [this](QEvent* E) {
    const TGridCoord At = sgdResults->MouseToCell(static_cast<QMouseEvent*>(E)->position().toPoint());
    sgdResultsMouseMove(At.Col, At.Row);
    return false;
  });
  // "Exclude Other Classes" shown; "Tire Type" and "P2P Laps" hidden, off.
  ::SetVisible(Menus(), "mnuExcludeOtherClasses", true);
  for (const char* I : {"mnuTireType", "mnuHighlightP2PLaps"}) {
    ::SetVisible(Menus(), I, false);
    ::SetChecked(Menus(), I, false);
  }
  // The empty sender asks for an update in place: the grid keeps its cells and only changed laps
  // are written.
  Refresh = [this] { Rebuild(""); };
  FontChanged = [this](const QFont&) { SetGridMetrics(); };
  MenuClick = [this](const std::string& Item) {
    // Tested in order, first match wins. The rebuilding items wait for RefreshGuard's consent.
    if (Rebuilds(Item)) {
      if (RefreshGuard()) Rebuild(Item);
    } else if (Item == "mnuAllClasses" || Item == "mnuCarColors" || Item == "mnuAutoSize" ||
               Menus().Parent(Menus().Find(Item)) == Menus().Find("mnuClasses")) {
      // A class item has no fixed name, so it is recognised by its parent being the Classes menu.
      toggleMenuItem(Item);
    } else if (Item == "mnuPrint") {
      mnuPrintClick(sgdResults, nullptr, 0);
    } else if (Item == "mnuCopytoClipboard") {
      CopyToClipboard(sgdResults, nullptr, false, 0);
    } else if (Item == "mnuSaveCSV") {
      SaveCSV(sgdResults, nullptr);
    } else if (Item == "mnuCopyImageToClipboard") {
      ::CopyToClipboard(this, FHooks.Prompts);
    } else if (Item == "mnuClose") {
      mnuCloseClick();
    } else if (Item == "mnuSetFont") {
      SetFont(*sgdResults);
    }
  };
  LoadOwnSettings = [this](const IniFile& Ini, const std::string& Section) {
    // The "Menu" section first; the window's own section wins.
    LoadMenuChecks(&ppmMenu, Ini, "Menu");
    // Loaded second, so a value here replaces the one from the "Menu" section.
    LoadMenuChecks(&ppmMenu, Ini, Section);
    QFont F = sgdResults->font();
    F.setFamily(Q(Ini.ReadString(Section, "Font", F.family().toStdString())));
    // Qt gives a point size of -1 for a font set in pixels; 9 is then the default. A stored size
    // of 0 or less is ignored below.
    const int Size = Ini.ReadInteger(Section, "FontSize", F.pointSize() > 0 ? F.pointSize() : 9);
    if (Size > 0) F.setPointSize(Size);
    // The window gets the font as well as the grid, because SaveOwnSettings reads it back from the
    // window.
    setFont(F);
    sgdResults->setFont(F);
    SetGridMetrics();
  };
  SaveOwnSettings = [this](IniFile& Ini, const std::string& Section) {
    Ini.WriteString(Section, "Font", font().family().toStdString());
    Ini.WriteInteger(Section, "FontSize", font().pointSize());
  };
}

TfrmLapChart::~TfrmLapChart() = default;

// Columns are as wide as three X's and rows as high as a text line, so this has to run again after
// a font change.
void TfrmLapChart::SetGridMetrics() {
  const QFontMetrics M(sgdResults->font());
  sgdResults->SetDefaultRowHeight(M.height() + 2);
  sgdResults->SetDefaultColWidth(M.horizontalAdvance("XXX") + 4);
}

void TfrmLapChart::showEvent(QShowEvent* Event) {
  TAnalysisWindow::showEvent(Event);
  // Each showing rebuilds the chart, since the refresh group skips the window while it is hidden.
  FormShow();
}

void TfrmLapChart::hideEvent(QHideEvent* Event) {
  TAnalysisWindow::hideEvent(Event);
  // Hiding writes the window's settings (its place, options and font).
  if (!QApplication::closingDown()) SaveSettings(nullptr, "");
}

TLapChartFilter TfrmLapChart::Filter() {
  TLapChartFilter F;
  F.ExcludeOtherClasses = Checked("mnuExcludeOtherClasses");
  F.TeamClassName = FHooks.TeamClassName ? FHooks.TeamClassName() : std::string();
  const TMenuItem Classes = Menus().Find("mnuClasses");
  const size_t ClassCount = FHooks.Classes ? FHooks.Classes().size() : 0;
  // The class menu filters only if it exists, is visible, has at least two entries and there are
  // classes. Otherwise its check marks are not used, so an unfilled menu can't hide all cars.
  F.ByClassMenu = Classes != NoMenuItem && Menus().Visible(Classes) && ClassCount > 0 && Menus().Children(Classes).size() >= 2;
  // Reads the menu at the time of the call through this window, so the filter must not outlive it.
  F.ClassChecked = [this](const std::string& Name) { return ClassChecked(Menus(), Name); };
  return F;
}

// Sender is the menu item that asked for the rebuild. Empty means a routine update that keeps the
// grid; a name starts the chart from scratch, because the new option can alter cells of laps
// already written.
void TfrmLapChart::Rebuild(const std::string& Sender) {
  if (Sender == "mnuRefresh") {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    // A manual refresh brings the lap data up to date first, so that the rebuild below works from
    // it.
    UpdateLapsLed(true);
  }
  if (FChartHooks.MainColor) {
    QPalette P = palette();
    const TColor C = ColorToRGB(FChartHooks.MainColor());
    P.setColor(QPalette::Window, QColor(RedOf(C), GreenOf(C), BlueOf(C)));
    setPalette(P);
  }
  if (!Sender.empty()) {
    sgdResults->ClearCells();
    sgdResults->SetRowCount(5);
    // The chart model is emptied with the grid, since the update reports changes against it; kept,
    // old laps would count as unchanged and their columns stay blank. FTitled goes to 0 because
    // the titles were cleared too.
    FChart = {};
    FTitled = 0;
  }
  BuildLapChart();
}

// Works in two parts: under the lock it updates FChart and copies what painting needs; after that
// it touches only the grid, using the list of changed laps. Outside a race it stops after the
// caption.
void TfrmLapChart::BuildLapChart() {
  const TLapChartFilter F = Filter();
  std::vector<int32_t> Changed;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Changed = UpdateLapChart(FChart, F);
    for (int32_t K : Changed)
      for (const TLapChartCell& C : FChart.Laps[static_cast<size_t>(K)]) {
        // Cells without a car or a competitor index are skipped, and a car already in the map
        // keeps the colours copied when it was first met.
        if (C.Car.empty() || C.Index < 0 || FCars.count(C.Car)) continue;
        const TCompetitorInfo& Info = LiveCompetitors[static_cast<size_t>(C.Index)];
        FCars.emplace(C.Car, TLapChartCar{true, GetClassColor(Info.ClassName), Info.CarColor});
      }
    // Copied while the lock is held, so that painting can use them later without it.
    FPaint.TeamCarNumber = TeamCarInfo.Number;
    FPaint.DefaultCarColor = DefaultCarColor;
  }
  const std::string Caption = LapChartCaption(FChart, isWindow(), windowTitle().toStdString());
  if (windowTitle().toStdString() != Caption) setWindowTitle(Q(Caption));
  if (!FChart.Race) return;
  TStringGrid& G = *sgdResults;
  const int Visible = G.VisibleRowCount();
  // Read before rows are added. If the view would reach past the last row, it goes back to the
  // top: top row 10 with 20 visible rows and 25 in all gives 30 > 25, so row 1.
  const int TopRow = G.TopRow() + Visible > G.RowCount() ? 1 : G.TopRow();
  int Left = G.LeftCol();
  // Repainting is held back while many cells change. There must be no early return between here
  // and the two calls that switch it on again.
  G.setUpdatesEnabled(false);
  G.setEnabled(false);
  if (G.Cell(0, 0) != "P") G.SetCell(0, 0, "P");
  const int Highest = std::max(5, FChart.Rows());
  // One more than the highest position, for the title row. Rows are added here but not taken away;
  // a full rebuild sets them back to 5.
  if (Highest + 1 > G.RowCount()) G.SetRowCount(Highest + 1);
  const int Columns = static_cast<int>(FChart.Laps.size());
  // Column 0 holds the row numbers, so 12 laps need 13 columns. Growing one at a time lets the
  // scroll test below run for each new column.
  for (int J = G.ColCount(); J <= Columns; ++J) {
    G.SetColCount(J + 1);
    // Example: 10 columns visible, J = 20, so 21 columns. With Left = 9, 9 + 10 + 5 reaches 21 and
    // Left becomes 11, which shows columns 11 to 20. A user who has scrolled further back stays
    // there.
    const int VisibleCols = G.VisibleColCount();
    // The view follows new laps while the user looks at the right end.
    if (G.ColCount() > VisibleCols + 1 && Left + VisibleCols + 5 >= G.ColCount()) Left = std::max(1, J - VisibleCols + 1);
  }
  // The lap titles of columns not titled yet.
  if (FTitled > Columns) FTitled = 0;
  // FTitled counts the laps that have a title, so a routine update writes just the new ones. Lap K
  // stands in column K + 1, and lap 0 in column 1.
  for (int K = FTitled; K < Columns; ++K) {
    const std::string Title = std::to_string(K);
    if (G.Cell(K + 1, 0) != Title) G.SetCell(K + 1, 0, Title);
  }
  FTitled = Columns;
  // Only the laps whose cells changed are written again.
  for (int32_t K : Changed) {
    const int J = K + 1;
    const auto& Lap = FChart.Laps[static_cast<size_t>(K)];
    for (int R = 1; R < G.RowCount(); ++R) {
      // Row R shows entry R - 1 of the lap. Rows beyond the lap's last entry are written as empty,
      // which removes text left there when the lap had more cars.
      const std::string& Text = static_cast<size_t>(R - 1) < Lap.size() ? Lap[static_cast<size_t>(R - 1)].Text : std::string();
      if (G.Cell(J, R) != Text) G.SetCell(J, R, Text);
    }
  }
  // Starts at the top visible row and fills in blank numbers, so rows already numbered are not
  // written again.
  for (int R = std::max(1, G.TopRow()); R < G.RowCount(); ++R)
    if (G.Cell(0, R).empty()) G.SetCell(0, R, std::to_string(R));
  if (Checked("mnuAutoSize") && isWindow()) {
    // The window grows to hold all cells plus a margin: the height counts what lies outside the
    // grid, then every row.
    int W = 50, H = height() - G.height() + 5 + 50;
    for (int C = 0; C < G.ColCount(); ++C) W += G.ColWidth(C);
    for (int R = 0; R < G.RowCount(); ++R) H += G.RowHeight(R);
    if (const QScreen* S = screen()) {
      // Limited to the room right of and below the window's corner: at x = 1500 on a screen 1920
      // wide, the width is at most 420.
      W = std::min(W, S->geometry().width() - x());
      H = std::min(H, S->geometry().height() - y());
    }
    resize(W, H);
  }
  // The scroll position is restored last, after the changes to rows, columns and window size that
  // could have moved it.
  G.SetTopRow(TopRow);
  if (G.LeftCol() != Left) G.SetLeftCol(Left);
  G.setEnabled(true);
  G.setUpdatesEnabled(true);
  if (!Changed.empty()) G.Invalidate();
}

TLapChartPaint TfrmLapChart::PaintNow() const {
  // Starts from the values BuildLapChart copied under the lock; the grid's own settings and menu
  // checks, which need no lock, are laid over them.
  TLapChartPaint P = FPaint;
  const TGridPaintSettings& S = Options.Paint;
  P.TitleColor = S.TitleColor;
  P.ShadeColor = S.ShadedColor;
  // The main window's colour wins over the grid setting when the hook is there.
  P.WindowColor = FChartHooks.MainColor ? FChartHooks.MainColor() : S.WindowColor;
  P.HighlightColor = S.HighlightColor;
  P.TeamCarColor = S.TeamCarColor;
  P.PitColor = S.PitColor;
  P.RowsToShade = S.RowsToShade;
  P.TeamCars = S.TeamCars;
  P.HighlightCar = HighlightCar;
  P.UseClassColors = Checked("mnuUseClassColors");
  P.CarColors = Checked("mnuCarColors");
  P.HighlightTeamCars = Checked("mnuHighlightTeamCars");
  return P;
}

TLapChartLook TfrmLapChart::LookOf(int Col, int Row) const {
  // During a repaint the cells share the snapshot taken at its start. A call from elsewhere takes
  // a fresh one first, so it doesn't see old options.
  const TLapChartPaint& P = FPainting ? FPaintNow : (FPaintNow = PaintNow());
  if (Row == 0) return LapChartTitleLook(P, sgdResults->Cell(Col, Row));
  const TLapChartCell* Cell = FChart.At(Col, Row);
  // A place beyond the cars of a lap is still drawn, as a blank cell with the row's own
  // background.
  if (!Cell) return LapChartCellLook(P, Row, {}, {});
  const auto It = FCars.find(Cell->Car);
  return LapChartCellLook(P, Row, *Cell, It == FCars.end() ? TLapChartCar{} : It->second);
}

void TfrmLapChart::ShowDetails(const TLapChartDetails& D) {
  labNr->setText(Q(D.Nr));
  labDriver->setText(Q(D.Driver));
  labLap->setText(Q(D.Lap));
  labElapsedTime->setText(Q(D.ElapsedTime));
  labLapTime->setText(Q(D.LapTime));
  labLeader->setText(Q(D.Leader));
  labBehindLeader->setText(Q(D.BehindLeader));
  labCarInFront->setText(Q(D.CarInFront));
  labGapBehind->setText(Q(D.GapBehind));
}

void TfrmLapChart::sgdResultsSelectCell(int Col, int Row) {
  // A click on the titles clears the details but leaves the active cell and the highlighted car as
  // they were.
  if (Col <= 0 || Row <= 0) {
    ShowDetails({});
    return;
  }
  // Remembered for the double click, which takes its car from here. They are set before the cell
  // is checked, so the double click has to check it again.
  ActiveCol = Col;
  ActiveRow = Row;
  const TLapChartCell* Cell = FChart.At(Col, Row);
  if (!Cell || Cell->Car.empty()) {
    ShowDetails({});
    HighlightCar.clear();
    sgdResults->Invalidate();
    return;
  }
  TLapChartDetails D;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    D = LapChartDetails(FChart, Col, Row);
  }
  // With Keep set, neither the labels nor the highlight change.
  if (D.Keep) return;
  ShowDetails(D);
  // A repaint covers the whole grid, so it is asked for only when another car becomes highlighted.
  if (D.Nr != HighlightCar) {
    HighlightCar = D.Nr;
    sgdResults->Invalidate();
  }
}

void TfrmLapChart::sgdResultsMouseMove(int Col, int Row) {
  if (!Checked("mnuDynamicHighlight") || Col < 1 || Row < 1) return;
  const TLapChartCell* Cell = FChart.At(Col, Row);
  // Moving within the same car's cells causes no repaint, and an empty cell leaves the last
  // highlight in place.
  if (!Cell || Cell->Car.empty() || Cell->Car == HighlightCar) return;
  HighlightCar = Cell->Car;
  sgdResults->Invalidate();
}

void TfrmLapChart::sgdResultsDblClick() {
  if (ActiveCol < 1 || ActiveRow < 1) return;
  const TLapChartCell* Cell = FChart.At(ActiveCol, ActiveRow);
  if (!Cell || Cell->Car.empty()) return;
  std::string Number;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    // The chart may still show a car that has left the live list; the search then gives a negative
    // index and nothing opens.
    const int32_t I = FindCompetitor(Cell->Car);
    if (I < 0) return;
    Number = LiveCompetitors[static_cast<size_t>(I)].Number;
  }
  // The number was copied under the lock, which is released by now, so opening the time card
  // doesn't hold up the feed. Without the service the double click does nothing.
  if (ITimeCards* Cards = Service<ITimeCards>()) Cards->ShowTimeCard(Number);
}

void TfrmLapChart::toggleMenuItem(const std::string& Item) {
  if (Item == "mnuAllClasses") {
    const TMenuItem All = Menus().Find("mnuAllClasses");
    // The caption holds the state: "All Classes" checks all classes and changes to "Clear
    // Classes", and the next click does the opposite.
    const bool CheckAll = PlainCaption(Menus().Caption(All)) == "All Classes";
    for (TMenuItem I : ClassItems(Menus())) Menus().SetChecked(I, CheckAll);
    Menus().SetCaption(All, CheckAll ? "Clear Classes" : "All Classes");
    // The item itself stays unchecked, since its caption already says what the next click will do.
    Menus().SetChecked(All, false);
  }
  // The item name isn't empty, so this is a rebuild from scratch, with cells chosen anew under the
  // changed class checks.
  if (RefreshGuard()) Rebuild(Item);
  if (ISetupPages* Pages = Service<ISetupPages>()) Pages->tabF8Show();
}
