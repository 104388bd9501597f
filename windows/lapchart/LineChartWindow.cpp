/*
 * Lays out the crossings of a track's timing lines as a grid, with a block of columns for a slot,
 * a column for a line and a row for a crossing, beside an index of the slots. Rebuild notes the
 * scroll position, has ReadCrossings bring Store up to date and WriteColumns copy the changed
 * columns into the window, then restores the view. Store and the live data are read under
 * FeedBufferLock; painting of the results grid works from the copies in FCells, FFirstFlags and
 * FClassColors. Mouse events record the active cell, which the double click and the menu items use
 * later.
 */
#include "windows/lapchart/LineChartWindow.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QShowEvent>
#include <QVBoxLayout>

#include <cmath>
#include <mutex>

#include "common/StringHelpers.h"
#include "model/Classes.h"
#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/FeedBuffer.h"
#include "model/LapData.h"
#include "model/LapRecords.h"
#include "model/LiveCars.h"
#include "model/LiveLaps.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "platform/prompts/UserPrompts.h"
#include "platform/ui/EventHook.h"
#include "platform/ui/Menus.h"
#include "platform/ui/QtText.h"
#include "platform/ui/StringGrid.h"
#include "store/SessionDatabase.h"
#include "windows/frame/host/services/FreezeOrder.h"
#include "windows/frame/host/services/LapChartGraph.h"
#include "windows/frame/host/services/TimeCards.h"
#include "windows/lapchart/core/LapChartMenus.h"

namespace {

TAnalysisWindow::TTraits LineChartTraits() {
  TAnalysisWindow::TTraits T;
  T.FormName = "frmLineChart";
  T.Caption = "Line Chart";
  T.Detachable = false;
  T.DropTarget = false;
  T.Clamp = false;
  T.CloseHidesWhenDocked = true;
  T.Csv = TCsvWindow::LineChart;
  T.FocusMainOnHide = false;
  return T;
}

// The caption on btnPause is the pause state itself, with no separate flag. While it reads kPause
// the chart may follow new slots, so code that changes the caption also changes the scrolling.
constexpr const char* kPause = "Pause";
constexpr const char* kContinue = "Continue";

}  // namespace

// The base class is initialised before the members, so it is given Hooks before the move into
// FHooks empties it.
TfrmLineChart::TfrmLineChart(TAnalysisHooks Hooks, TLineHooks LineHooks)
    : TAnalysisWindow(LineChartTraits(), Hooks), FHooks(std::move(Hooks)), FLineHooks(std::move(LineHooks)) {
  setObjectName("frmLineChart");
  setWindowTitle("Line Chart");
  if (FLineHooks.Now) Store.Now = FLineHooks.Now;
  // The slot clock starts at the present time, or at 0 when there is no clock to ask. The hook's
  // clock has to be in place first, or the start would come from another clock.
  Store.LastSlotTime = Store.Now ? Store.Now() : 0;
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  Layout->setSpacing(0);
  pnlCrossingDetails = new QWidget(this);
  pnlCrossingDetails->setObjectName("pnlCrossingDetails");
  auto* Details = new QGridLayout(pnlCrossingDetails);
  Details->setContentsMargins(4, 2, 4, 4);
  Details->setHorizontalSpacing(10);
  const auto Value = [this](const char* Name) {
    auto* L = new QLabel(pnlCrossingDetails);
    L->setObjectName(Name);
    return L;
  };
  labNr = Value("labNr"), labLap = Value("labLap"), labElapsedTime = Value("labElapsedTime");
  labCarInFront = Value("labCarInFront"), labGapBehind = Value("labGapBehind"), labDriver = Value("labDriver");
  labTOD = Value("labTOD"), labCarBehind = Value("labCarBehind"), labGapLead = Value("labGapLead");
  labTODCaption = new QLabel("TOD", pnlCrossingDetails);
  labTODCaption->setObjectName("labTODCaption");
  Details->addWidget(new QLabel("Car#", pnlCrossingDetails), 0, 0);
  Details->addWidget(labNr, 0, 1);
  Details->addWidget(new QLabel("Lap", pnlCrossingDetails), 0, 2);
  Details->addWidget(labLap, 0, 3);
  Details->addWidget(labElapsedTime, 0, 4);
  Details->addWidget(new QLabel("Gap", pnlCrossingDetails), 0, 5);
  Details->addWidget(labCarInFront, 0, 6);
  Details->addWidget(labGapBehind, 0, 7);
  Details->addWidget(labDriver, 1, 0, 1, 2);
  Details->addWidget(labTODCaption, 1, 2);
  Details->addWidget(labTOD, 1, 3, 1, 2);
  Details->addWidget(labCarBehind, 1, 6);
  Details->addWidget(labGapLead, 1, 7);
  btnPageLeft = new QPushButton("<<<", pnlCrossingDetails);
  btnPageLeft->setObjectName("btnPageLeft");
  btnPause = new QPushButton(kPause, pnlCrossingDetails);
  btnPause->setObjectName("btnPause");
  btnPageRight = new QPushButton(">>>", pnlCrossingDetails);
  btnPageRight->setObjectName("btnPageRight");
  Details->setColumnStretch(8, 1);
  Details->addWidget(btnPageLeft, 0, 9, 2, 1);
  Details->addWidget(btnPause, 0, 10, 2, 1);
  Details->addWidget(btnPageRight, 0, 11, 2, 1);
  Layout->addWidget(pnlCrossingDetails);
  auto* Body = new QHBoxLayout;
  Body->setContentsMargins(0, 0, 0, 0);
  Body->setSpacing(0);
  pnlIndex = new QWidget(this);
  pnlIndex->setObjectName("pnlIndex");
  auto* IndexLayout = new QVBoxLayout(pnlIndex);
  IndexLayout->setContentsMargins(0, 0, 0, 0);
  sgdIndex = new TStringGrid(pnlIndex);
  sgdIndex->setObjectName("sgdIndex");
  sgdIndex->SetColCount(2);
  sgdIndex->SetRowCount(2);
  sgdIndex->SetFixedCols(0);
  sgdIndex->SetFixedRows(1);
  sgdIndex->SetRowSelect(true);
  sgdIndex->SetCell(0, 0, "LAP");
  sgdIndex->SetCell(1, 0, "TOD");
  IndexLayout->addWidget(sgdIndex);
  Body->addWidget(pnlIndex);
  sgdResults = new TStringGrid(this);
  sgdResults->setObjectName("sgdResults");
  sgdResults->SetRowCount(18);
  sgdResults->SetColCount(2);
  sgdResults->SetFixedRows(2);
  sgdResults->SetFixedCols(1);
  Body->addWidget(sgdResults, 1);
  Layout->addLayout(Body, 1);
  SetGrip(*pnlCrossingDetails);
  SetMenuRows(LineChartMenuRows());
  AttachPopupMenu(*this, ppmMenu);
  AttachPopupMenu(*sgdResults, ppmMenu);
  AddMenuShortcuts(*this, Menu);
  resize(800, 460);
  SetGridMetrics();
  // Column 0 keeps the grid's own look, and so does the whole grid until WriteColumns has set
  // FLines. That early return also protects the division by FLines below.
  sgdResults->SetDrawCellHandler([this](int Col, int Row, const TCellState&, TCellLook& Look) {
    if (Col == 0 || FLines == 0) return;
    const TLineChartLook L = LookOf(Col, Row);
    Look.Background = L.Background;
    Look.TextColor = L.TextColor;
    Look.Bold = L.Bold;
    Look.Text = L.Text;
    Look.Alignment = Row <= 1 ? (Row == 0 ? TCellAlign::Left : TCellAlign::Center) : TCellAlign::Right;
    Look.Indent = Row >= 2 ? 5 : 2;
    if (L.BlueFrame) Look.FrameWidth = 1, Look.FrameColor = 0x00FF0000;
    if (Row == 0) {
      // The slot's label runs across its block from the block's left edge.
      const int First = ((Col - 1) / FLines) * FLines + 1;
      // The shift is the width of the block's columns to the left of this one, so that the pieces
      // of the label join up. With 4 lines and Col 7, First is (6 / 4) * 4 + 1 = 5, and the shift
      // is the widths of columns 5 and 6.
      int Shift = 0;
      for (int C = First; C < Col; ++C) Shift += sgdResults->ColWidth(C);
      Look.TextShift = Shift;
      Look.RunsOn = true;
    }
  });
  sgdIndex->SetDrawCellHandler([this](int Col, int Row, const TCellState&, TCellLook& Look) {
    const TColor Title = Options.Paint.TitleColor;
    Look.Alignment = TCellAlign::Left;
    if (Row == 0) {
      Look.Background = Title;
      Look.TextColor = ContrastColor(Title, 0);
      return;
    }
    const std::string Lap = Trim(sgdIndex->Cell(0, Row));
    std::string Flag;
    // Only a text made up of digits is converted, as std::stoi throws on one without a number.
    // Other rows go on with an empty flag.
    if (!Lap.empty() && Lap.find_first_not_of("0123456789") == std::string::npos) {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      const size_t K = static_cast<size_t>(std::stoi(Lap));
      // The track status is taken from entry 1 of the lap's order, so the lap must exist and hold
      // at least two entries. The lock covers this read alone and is released before the colours
      // are worked out.
      if (K < PerLapOrder.size() && PerLapOrder[K].size() > 1) Flag = PerLapOrder[K][1].TrackStatus;
    }
    Look.Background = LineChartIndexColor(Flag, clWindow);
    Look.TextColor = ContrastColor(Look.Background, 0);
    (void)Col;
  });
  // The colours and options once a repaint, not once a cell.
  sgdResults->SetPaintScope([this](const std::function<void()>& Paint) {
    FPaintNow = PaintNow();
    // FPainting tells LookOf to use the settings just stored in FPaintNow, so it is raised after
    // they are taken and lowered once the repaint is over.
    FPainting = true;
    Paint();
    FPainting = false;
  });
  connect(sgdResults, &TStringGrid::currentCellChanged, this, [this](int Col, int Row) { sgdResultsSelectCell(Col, Row); });
  connect(sgdResults, &TStringGrid::cellDoubleClicked, this, [this](int, int) { sgdResultsDblClick(); });
  // A row the user chose (not one the grid moved to while its rows were written).
  connect(sgdIndex, &TStringGrid::currentCellChanged, this, [this](int Col, int Row) {
    if (!FWritingIndex) sgdIndexSelectCell(Col, Row);
  });
  connect(sgdResults, &TStringGrid::scrolled, this, [this] {
    // "Lock Top": the first crossing row stays at the top.
    if (Checked("mnuLockTop") && sgdResults->TopRow() != 2) sgdResults->SetTopRow(2);
  });
  // Keeps the cell and the modifier keys of the last release. Qt delivers the first release of a
  // double click before the double click event, so sgdResultsDblClick finds its cell here, and the
  // menu items use the same cell.
  new TEventHook(sgdResults->Viewport(), QEvent::MouseButtonRelease, [this](QEvent* E) {
    auto* M = static_cast<QMouseEvent*>(E);
    const TGridCoord At = sgdResults->MouseToCell(M->position().toPoint());
    ActiveCol = At.Col;
    ActiveRow = At.Row;
    MouseShift = M->modifiers();
    return false;
  });
  // Without tracking, Qt reports mouse moves only while a button is held, and the highlight could
  // not follow the bare pointer.
  sgdResults->Viewport()->setMouseTracking(true);
  new TEventHook(sgdResults->Viewport(), QEvent::MouseMove, [this](QEvent* E) {
    const TGridCoord At = sgdResults->MouseToCell(static_cast<QMouseEvent*>(E)->position().toPoint());
    sgdResultsMouseMove(At.Col, At.Row);
    return false;
  });
  new TEventHook(labTODCaption, QEvent::MouseButtonDblClick, [this](QEvent*) {
    RefreshCrossingFlags();
    return true;
  });
  connect(btnPageLeft, &QPushButton::clicked, this, [this] { PageLeft(); });
  connect(btnPageRight, &QPushButton::clicked, this, [this] { PageRight(); });
  connect(btnPause, &QPushButton::clicked, this, [this] { PauseScroll(); });
  // An empty Sender reads on from what Store already holds. Only "mnuRefresh" makes Rebuild start
  // over.
  Refresh = [this] { Rebuild(""); };
  FontChanged = [this](const QFont&) { SetGridMetrics(); };
  MenuClick = [this](const std::string& Item) {
    if (Item == "mnuRefresh") {
      if (RefreshGuard()) Rebuild(Item);
    } else if (Item == "mnuUseClassColors" || Item == "mnuDynamicHighlight") {
      toggleMenuItem(Item);
    } else if (Item == "mnuHighlightCar") {
      mnuHighlightCarClick();
    } else if (Item == "mnuAddToLapTimeChart") {
      mnuAddToLapTimeChartClick();
    } else if (Item == "mnuPrint") {
      mnuPrintClick(sgdResults, nullptr, 0);
    } else if (Item == "mnuSaveCSV") {
      SaveCSV(sgdResults, nullptr);
    } else if (Item == "mnuClose") {
      mnuCloseClick();
      // Closed while docked: the main window takes the focus.
    }
  };
}

TfrmLineChart::~TfrmLineChart() = default;

void TfrmLineChart::SetGridMetrics() {
  const QFontMetrics M(font());
  sgdResults->SetDefaultRowHeight(M.height() + 2);
  sgdResults->SetDefaultColWidth(M.horizontalAdvance("XXX") + 10);
  sgdIndex->SetDefaultRowHeight(M.height() + 2);
  sgdIndex->SetColWidth(0, M.horizontalAdvance("XXX") + 10);
  sgdIndex->SetColWidth(1, M.horizontalAdvance("00:00:00") + 10);
  // The panel's width is the sum of the index columns, so it is set after them. FontChanged runs
  // this method again to keep both in step with the font.
  pnlIndex->setFixedWidth(sgdIndex->ColWidth(0) + sgdIndex->ColWidth(1) + 22);
}

void TfrmLineChart::showEvent(QShowEvent* Event) {
  TAnalysisWindow::showEvent(Event);
  FormShow();
}

// The scroll position is read before the new crossings are written, because writing can add rows
// and columns and so change what counts as the bottom or the right end.
void TfrmLineChart::Rebuild(const std::string& Sender) {
  if (FLineHooks.MainColor) {
    QPalette P = palette();
    const TColor C = ColorToRGB(FLineHooks.MainColor());
    P.setColor(QPalette::Window, QColor(RedOf(C), GreenOf(C), BlueOf(C)));
    setPalette(P);
  }
  TStringGrid& G = *sgdResults;
  const int Lines = [] {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    return static_cast<int>(TrackData.TimeLines.size());
  }();
  // What the view keeps: the top row unless the chart is at its bottom; the
  // left column unless "Pause" is shown and the user is at the right end.
  const bool FollowRows = !(G.TopRow() + G.VisibleRowCount() + 1 < G.RowCount());
  const int KeepTop = G.TopRow();
  // Adding Lines allows for one slot, so a view within a block of the right end still follows.
  // With 4 lines, 33 columns and 10 visible, a left column of 21 gives 35 and follows, while 17
  // gives 31 and stays put.
  const bool FollowCols = btnPause->text() == kPause && Lines + G.LeftCol() + G.VisibleColCount() >= G.ColCount();
  const int KeepLeft = G.LeftCol();
  if (!G.Cell(0, 0).empty()) G.SetCell(0, 0, "");
  // Without timing lines there are no columns to lay out, and the grid is left as it stands.
  if (Lines == 0) return;
  if (Sender == "mnuRefresh") {
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      Store.StartOver();
    }
    ClearChart(Lines);
    // ClearChart keeps a row count above five, so the shrinking is done here. WriteColumns grows
    // the grid again to fit the crossings.
    G.SetRowCount(5);
  }
  ReadCrossings();
  // Crossings start on row 2, so row 2 is numbered 1. This runs after the read so that newly added
  // rows get their numbers too.
  for (int R = 2; R < G.RowCount(); ++R)
    if (G.Cell(0, R) != std::to_string(R - 1)) G.SetCell(0, R, std::to_string(R - 1));
  // "Lock Top" comes before both following the bottom and keeping the old top row.
  if (Checked("mnuLockTop")) G.SetTopRow(2);
  else G.SetTopRow(FollowRows ? G.RowCount() - G.VisibleRowCount() : KeepTop);
  // The decision to follow was made on the old column count, but the position uses the new one: 37
  // columns with 10 visible give a left column of 27. The lower limit of 1 keeps the fixed column
  // out of the scrolled part.
  if (FollowCols) G.SetLeftCol(std::max(1, G.ColCount() - G.VisibleColCount()));
  else G.SetLeftCol(std::max(1, KeepLeft));
}

// Takes what changed from Store under the lock and touches the grid only after releasing it. A
// hidden window reads nothing, and a false result from Store leaves the grid as it is.
void TfrmLineChart::ReadCrossings() {
  if (!isVisible()) return;
  std::set<int32_t> Changed;
  std::string Caption;
  bool Over = false;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    if (!SessionDatabase) return;
    if (!Store.ReadCrossings(*SessionDatabase)) return;
    Over = Store.TakeStartedOver();
    Changed = Store.TakeChangedColumns();
    Caption = Store.TakeCaption();
  }
  // The clearing must come before the writing, since ClearChart drops the copies and cells that
  // WriteColumns fills.
  if (Over) ClearChart(Store.Lines());
  WriteColumns(Changed);
  if (!Caption.empty()) setWindowTitle(Q(Caption));
}

// Works in two passes: the first copies what the changed columns need while holding the lock, the
// second writes the grid from those copies without it. Cells are compared before they are written,
// so unchanged ones cost little.
void TfrmLineChart::WriteColumns(const std::set<int32_t>& Columns) {
  struct TColumn {
    int32_t Col;
    std::vector<TLineChartCell> Cells;
    std::string FirstFlag, Label, Name;
    bool Hidden = false;
  };
  std::vector<TColumn> Out;
  std::vector<std::vector<std::string>> Index;
  int32_t ColCount = 0, Rows = 0;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    // The painting code uses these two copies, so it need not take the lock for them.
    FLines = Store.Lines();
    FControlLine = TrackData.ControlLine;
    ColCount = Store.ColumnCount();
    // Two title rows and one blank row are added to the crossings. With 20 crossings there are 23
    // rows: 0 and 1 for titles, 2 to 21 for crossings and 22 empty.
    Rows = Store.MaxCrossings() + 3;
    for (int32_t Col : Columns) {
      TColumn C;
      C.Col = Col;
      // A column without a line keeps an empty cell list, and the second pass then blanks its
      // rows.
      if (const TLineCrossings* X = Store.LineOf(Col)) {
        for (int32_t R = 0; static_cast<size_t>(R) < X->Crossings.size(); ++R) {
          C.Cells.push_back(Store.Cell(Col, R + 2));
          const std::string& Car = C.Cells.back().Car;
          // A car's class colour is looked up once and kept until ResetCrossings. A car not yet
          // among the competitors is not stored, so it is tried again the next time its column is
          // written.
          if (!FClassColors.count(Car))
            if (const int32_t I = FindCompetitor(Car); I >= 0)
              FClassColors[Car] = GetClassColor(LiveCompetitors[static_cast<size_t>(I)].ClassName);
        }
        if (!X->Crossings.empty()) C.FirstFlag = X->Crossings.front().TrackStatus;
      }
      // Only the first column of a block carries the label. With 4 lines, columns 1, 5 and 9 hold
      // the labels of slots 0, 1 and 2.
      if (FLines > 0 && (Col - 1) % FLines == 0) C.Label = Store.SlotLabel((Col - 1) / FLines);
      C.Name = Store.LineName(Col);
      C.Hidden = Store.HiddenColumn(Col);
      Out.push_back(std::move(C));
    }
    // The index is copied for all slots, not just for the changed columns.
    for (int32_t B = 0; B < Store.Slots(); ++B) Index.push_back(Store.IndexRow(B));
  }
  TStringGrid& G = *sgdResults;
  const int OldCols = G.ColCount();
  // Measured before the grid grows, as the new columns would otherwise make a view of the newest
  // slot look like one of an older slot.
  const bool AtNewest = OldCols - FLines < G.LeftCol() + G.VisibleColCount();
  // This method only adds columns and rows; taking them away is left to ClearChart and Rebuild.
  if (ColCount > G.ColCount()) G.SetColCount(ColCount);
  if (Rows > G.RowCount()) G.SetRowCount(Rows);
  // Both lists are indexed by grid column and grow together with the grid, so the writes below
  // stay in range.
  if (static_cast<int32_t>(FCells.size()) < G.ColCount()) {
    FCells.resize(static_cast<size_t>(G.ColCount()));
    FFirstFlags.resize(static_cast<size_t>(G.ColCount()));
  }
  // The label of a slot sits in its block's first column; the other columns
  // of the block paint it on (TextShift).
  for (const TColumn& C : Out) {
    const int Col = C.Col;
    if (Col >= G.ColCount()) continue;
    FCells[static_cast<size_t>(Col)] = C.Cells;
    FFirstFlags[static_cast<size_t>(Col)] = C.FirstFlag;
    if (FLines > 0) {
      const int First = ((Col - 1) / FLines) * FLines + 1;
      if (G.Cell(First, 0) != C.Label && (Col - 1) % FLines == 0) G.SetCell(First, 0, C.Label);
      // The rest of the block paints the first column's text, so these cells need a repaint
      // although their own text has not changed.
      for (int K = First + 1; K < First + FLines && K < G.ColCount(); ++K) G.InvalidateCell(K, 0);
    }
    if (G.Cell(Col, 1) != C.Name) G.SetCell(Col, 1, C.Name);
    // A hidden line keeps its column at zero width, which leaves the block arithmetic on column
    // numbers intact. ClearChart sets the default width again.
    if (C.Hidden && G.ColWidth(Col) != 0) G.SetColWidth(Col, 0);
    // Runs to the end of the grid and not of the cell list, so texts left from a longer list are
    // blanked.
    for (int R = 2; R < G.RowCount(); ++R) {
      const size_t I = static_cast<size_t>(R - 2);
      const std::string& Text = I < C.Cells.size() ? C.Cells[I].Text : std::string();
      // A cell with the same text is still repainted, because its car or colours may differ from
      // before.
      if (G.Cell(Col, R) != Text) G.SetCell(Col, R, Text);
      else if (I < C.Cells.size()) G.InvalidateCell(Col, R);
    }
  }
  // New slots come into view while the user looks at the newest one and
  // the chart is not paused.
  if (G.ColCount() > OldCols && AtNewest && btnPause->text() == kPause)
    G.SetLeftCol(std::max(1, G.ColCount() - G.VisibleColCount()));
  TStringGrid& X = *sgdIndex;
  // While this is set, a change of the index's current cell is ignored; otherwise writing its rows
  // could scroll the results grid.
  FWritingIndex = true;
  // One title row and two blank rows are added, so 10 slots make 13 rows. Slot B is written on row
  // B + 1.
  const int IndexRows = std::max<int>(2, static_cast<int>(Index.size()) + 3);
  if (X.RowCount() != IndexRows) X.SetRowCount(IndexRows);
  for (size_t B = 0; B < Index.size(); ++B)
    for (int C = 0; C < 2; ++C)
      if (X.Cell(C, static_cast<int>(B) + 1) != Index[B][static_cast<size_t>(C)])
        X.SetCell(C, static_cast<int>(B) + 1, Index[B][static_cast<size_t>(C)]);
  FWritingIndex = false;
}

// Empties the grids and the painting copies but leaves Store and the class colours alone. The
// caller deals with Store first where that is needed.
void TfrmLineChart::ClearChart(int Columns) {
  TStringGrid& G = *sgdResults;
  FCells.clear();
  FFirstFlags.clear();
  G.ClearCells();
  for (int C = 0; C < G.ColCount(); ++C) {
    if (!G.Cell(C, 0).empty()) G.SetCell(C, 0, "");
    // Brings hidden columns back to the default width; WriteColumns hides them again if Store
    // still says so.
    G.SetColWidth(C, G.DefaultColWidth());
  }
  // At least two columns remain, the fixed one and one that scrolls, even when ResetCrossings
  // passes 0.
  G.SetColCount(std::max(Columns, 2));
  G.SetRowCount(std::max(G.RowCount(), 5));
  FWritingIndex = true;
  sgdIndex->ClearCells();
  sgdIndex->SetRowCount(2);
  FWritingIndex = false;
}

// Store is reset before the window's copies, so that the rebuild cannot bring the old crossings
// back. The class colours are dropped here too and looked up afresh as columns are written.
void TfrmLineChart::ResetCrossings() {
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Store.ResetCrossings();
  }
  FClassColors.clear();
  ClearChart(0);
  if (RefreshGuard() && isVisible()) Rebuild("mnuRefresh");
}

void TfrmLineChart::RefreshCrossingFlags() {
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    // The flag periods are computed before ReadCrossings runs, so that the read works with the new
    // ones.
    ComputeFlagPeriods();
  }
  ReadCrossings();
}

// Gives null for the titles, the fixed column and places without a crossing; row 2 is entry 0. The
// pointer leads into FCells, so it must not be kept across WriteColumns or ClearChart.
const TLineChartCell* TfrmLineChart::CellAt(int Col, int Row) const {
  if (Col < 1 || Row < 2 || static_cast<size_t>(Col) >= FCells.size()) return nullptr;
  const auto& Cells = FCells[static_cast<size_t>(Col)];
  return static_cast<size_t>(Row - 2) < Cells.size() ? &Cells[static_cast<size_t>(Row - 2)] : nullptr;
}

TLineChartPaint TfrmLineChart::PaintNow() const {
  TLineChartPaint P;
  const TGridPaintSettings& S = Options.Paint;
  P.TitleColor = S.TitleColor;
  P.ShadeColor = S.ShadedColor;
  // The main window's colour takes precedence over the grid option when the hook is set.
  P.WindowColor = FLineHooks.MainColor ? FLineHooks.MainColor() : S.WindowColor;
  P.HighlightColor = S.HighlightColor;
  P.TeamCars = S.TeamCars;
  P.HighlightCar = HighlightCar;
  P.ControlLine = FControlLine;
  P.UseClassColors = Checked("mnuUseClassColors");
  return P;
}

TLineChartLook TfrmLineChart::LookOf(int Col, int Row) const {
  // Outside a repaint the settings are gathered anew on each call, so a single query sees the
  // present options. FPaintNow is written here even though the method is const.
  const TLineChartPaint& P = FPainting ? FPaintNow : (FPaintNow = PaintNow());
  if (Row == 0) {
    TLineChartLook L;
    L.Background = P.TitleColor;
    L.TextColor = ContrastColor(P.TitleColor, 0);
    const int First = FLines > 0 ? ((Col - 1) / FLines) * FLines + 1 : Col;
    L.Text = sgdResults->Cell(First, 0);
    return L;
  }
  if (Row == 1) {
    const std::string Flag = static_cast<size_t>(Col) < FFirstFlags.size() ? FFirstFlags[static_cast<size_t>(Col)] : "";
    return LineChartNameLook(P, sgdResults->Cell(Col, 1), Flag);
  }
  const TLineChartCell* Cell = CellAt(Col, Row);
  // A place without a crossing still gets its look from the row and the line's name, with an empty
  // cell and no class colour.
  if (!Cell) return LineChartCellLook(P, Row, sgdResults->Cell(Col, 1), {}, nullptr);
  const auto It = FClassColors.find(Cell->Car);
  return LineChartCellLook(P, Row, sgdResults->Cell(Col, 1), *Cell, It == FClassColors.end() ? nullptr : &It->second);
}

// KeepCar leaves the number and driver of the previous car on show while the other fields change.
void TfrmLineChart::ShowDetails(const TLineChartDetails& D, bool KeepCar) {
  if (!KeepCar) {
    labNr->setText(Q(D.Nr));
    labDriver->setText(Q(D.Driver));
  }
  labLap->setText(Q(D.Lap));
  labElapsedTime->setText(Q(D.ElapsedTime));
  labTOD->setText(Q(D.TOD));
  labCarInFront->setText(Q(D.CarInFront));
  labGapBehind->setText(Q(D.GapBehind));
  labCarBehind->setText(Q(D.CarBehind));
  labGapLead->setText(Q(D.GapLead));
}

void TfrmLineChart::sgdResultsSelectCell(int Col, int Row) {
  const TLineChartCell* Cell = CellAt(Col, Row);
  // Choosing a title or an empty place blanks the details but leaves the highlighted car as it
  // was.
  if (Col < 1 || Row < 2 || !Cell) {
    ShowDetails({}, false);
    return;
  }
  TLineChartDetails D;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    D = LineChartDetails(Store, Col, Row);
  }
  ShowDetails(D, D.KeepCar);
  // Compared with the label and not with D.Nr, because under KeepCar the label still holds the
  // earlier car. The highlight thus matches the number on show.
  if (labNr->text().toStdString() != HighlightCar) {
    HighlightCar = labNr->text().toStdString();
    sgdResults->Invalidate();
  }
}

void TfrmLineChart::sgdResultsMouseMove(int Col, int Row) {
  if (!Checked("mnuDynamicHighlight") || Col < 1 || Row < 1) return;
  const TLineChartCell* Cell = CellAt(Col, Row);
  // Moves arrive in quick succession, so the grid is repainted only when the pointer reaches a
  // different car.
  if (!Cell || Cell->Car.empty() || Cell->Car == HighlightCar) return;
  HighlightCar = Cell->Car;
  sgdResults->Invalidate();
}

std::string TfrmLineChart::CarOfCell(int Col, int Row) const {
  const TLineChartCell* Cell = CellAt(Col, Row);
  return Cell ? Cell->Car : std::string();
}

// A double click on a line's name opens the freeze order for that line, and one on a crossing
// opens the car's time card.
void TfrmLineChart::sgdResultsDblClick() {
  if (ActiveCol < 1) return;
  if (ActiveRow == 1) {
    // The field as it stood at that line crossing, in the freeze order window.
    TLineCrossings Line;
    int64_t Elapsed = 0;
    int32_t Slot = -1, Index = -1;
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      if (const TLineCrossings* X = Store.LineOf(ActiveCol)) {
        // The line is copied, so the freeze order call below can run without the lock.
        Line = *X;
        // Column 1 is the first line of slot 0. With 4 lines, column 7 gives slot 6 / 4 = 1 and
        // line index 6 % 4 = 2.
        Slot = (ActiveCol - 1) / Store.Lines();
        Index = (ActiveCol - 1) % Store.Lines();
        // Seconds become whole milliseconds, rounded and scaled by TimeFactor: 12.345 seconds at a
        // factor of 1 give 12345.
        Elapsed = std::llround(LiveSession.ElapsedSeconds * 1000.0 * LiveSession.TimeFactor);
      }
    }
    bool Done = false;
    // A missing service, a column without a line (Slot still -1), a refusal and a standard
    // exception all end in the same message.
    try {
      IFreezeOrder* Freeze = Service<IFreezeOrder>();
      Done = Freeze && Slot >= 0 && Freeze->FreezeAtCrossing(Line, Elapsed, Slot, Index);
    } catch (const std::exception&) {
      Done = false;
    }
    if (!Done && FHooks.Prompts) FHooks.Prompts->ShowMessage("Could not open Freeze Order Window");
    return;
  }
  if (ActiveRow < 2) return;
  const std::string Car = CarOfCell(ActiveCol, ActiveRow);
  if (Car.empty() || Car.starts_with("PC")) return;
  std::string Number;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    const int32_t I = FindCompetitor(Car);
    if (I < 0) return;
    // The number is copied under the lock, and the time card service is called after its release.
    Number = LiveCompetitors[static_cast<size_t>(I)].Number;
  }
  ITimeCards* Cards = Service<ITimeCards>();
  if (!Cards) return;
  // With Ctrl held the car is offered to AddCars first; if that returns false, its time card is
  // shown as for a plain double click.
  if ((MouseShift & Qt::ControlModifier) && Cards->AddCars(Number)) return;
  Cards->ShowTimeCard(Number);
}

void TfrmLineChart::sgdIndexSelectCell(int Col, int Row) {
  if (Row < 1) return;
  const std::string Text = Trim(sgdIndex->Cell(0, Row));
  int32_t Lap = Col;
  if (!Text.empty() && Text.find_first_not_of("0123456789") == std::string::npos) Lap = std::stoi(Text);
  int32_t Column = 1;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Column = Store.ColumnOfLap(Lap);
  }
  // Limited to the last column of the grid, as Store may name a column that has not been written
  // yet.
  sgdResults->SetLeftCol(std::min(Column, std::max(1, sgdResults->ColCount() - 1)));
  sgdResults->SetTopRow(2);
}

void TfrmLineChart::PageLeft() {
  TStringGrid& G = *sgdResults;
  // One column of the old view stays visible: with 10 columns shown, a left column of 21 becomes
  // 12, and column 21 moves to the right edge.
  G.SetLeftCol(std::max(1, G.LeftCol() - G.VisibleColCount() + 1));
}

void TfrmLineChart::PageRight() {
  TStringGrid& G = *sgdResults;
  // Also overlaps by one column, so 12 becomes 21 with 10 shown. With 33 columns the left column
  // stops at 33 - 10 + 1 = 24.
  G.SetLeftCol(std::min(G.ColCount() - G.VisibleColCount() + 1, G.LeftCol() + G.VisibleColCount() - 1));
}

// Pausing stops only the following of new slots; crossings are still read and written.
void TfrmLineChart::PauseScroll() { btnPause->setText(btnPause->text() == kPause ? kContinue : kPause); }

void TfrmLineChart::mnuHighlightCarClick() {
  if (!FHooks.Prompts) return;
  std::string Answer = HighlightCar;
  if (!FHooks.Prompts->InputQuery("Highlight Car", "Enter Car Number to highlight", Answer)) return;
  // An unchanged answer needs no repaint. A new one is taken as typed, without a check against the
  // competitors.
  if (Answer == HighlightCar) return;
  HighlightCar = Answer;
  sgdResults->Invalidate();
}

void TfrmLineChart::mnuAddToLapTimeChartClick() {
  if (ActiveCol < 1 || ActiveRow < 1) return;
  // A line's name on row 1 has no crossing behind it, so it gives an empty car and ends here.
  const std::string Car = CarOfCell(ActiveCol, ActiveRow);
  if (Car.empty()) return;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    if (FindCompetitor(Car) < 0) return;
  }
  if (IGraphCarList* Graphs = Service<IGraphCarList>()) Graphs->AddToLapTimeChart(Car);
}

void TfrmLineChart::toggleMenuItem(const std::string& Item) {
  if (RefreshGuard()) Rebuild(Item);
  // The rebuild rewrites only what changed, and these two items change colours and not texts, so
  // the whole grid is repainted. This happens even when RefreshGuard prevents the rebuild.
  if (Item == "mnuUseClassColors" || Item == "mnuDynamicHighlight") sgdResults->Invalidate();
}
