/*
 * Turns grid events into changes of the live car list, the team car list and the column layout,
 * and puts the results on screen, paper or clipboard. A mouse press records its cell in PopupCol
 * and PopupRow, and the double click and the column commands then work on that record, so the
 * press has to come first. RefreshResults fills rows and paint facts together, and DrawCell later
 * works from those copies. Column changes read the layout out of the grid, change it and write it
 * back. Commands that ask the user look the car up again by number afterwards, because the lock is
 * released while the question is open.
 */
#include "windows/results/ResultsGridView.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <exception>
#include <map>
#include <mutex>

#include "windows/frame/grids/GridCells.h"
#include "windows/results/core/ResultsCommands.h"
#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "model/Classes.h"
#include "model/Competitors.h"
#include "model/DebugLog.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveSessionRecord.h"
#include "model/ViewAccess.h"
#include "platform/ini/IniFile.h"
#include "platform/prompts/UserPrompts.h"
#include "platform/ui/GridOutput.h"
#include "platform/ui/GridPrint.h"

namespace {

// Measures in the widget's own font, in pixels, so a later font change makes earlier widths stale.
int TextWidth(const QWidget& W, const std::string& Text) {
  return QFontMetrics(W.font()).horizontalAdvance(QString::fromStdString(Text));
}

// The status commands' first step: a hidden car is shown again and the
// command ends there; an unknown number ends it too (no car is added to the
// live list). Otherwise the car's status is read for the command's question.
// True when the command is done.
bool ShowHiddenCarOrReadStatus(const std::string& Number, std::string& Status) {
  // The lock ends with this function, so the question the caller asks next waits without it.
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  const int32_t I = FindCompetitor(Number, -1, false);
  if (I < 0 || size_t(I) >= LiveCompetitors.size()) return true;
  // A value here is the status to put back on a hidden car. The caller then returns without asking
  // anything.
  if (const auto Hidden = HiddenCarStatus(LiveCompetitors[size_t(I)].Status)) {
    LiveCompetitors[size_t(I)].Status = *Hidden;
    return true;
  }
  Status = LiveCompetitors[size_t(I)].Status;
  return false;
}

}  // namespace

TResultsGridView::TResultsGridView(QWidget* Parent, IUserPrompts& Prompts) : QObject(Parent), FPrompts(Prompts) {
  FGrid = new TStringGrid(Parent);
  FGrid->setObjectName("sgdSessionResults");
  FGrid->SetFixedCols(0);
  FGrid->SetLeftCol(0);
  FGrid->SetFixedRows(1);
  FGrid->SetRowCount(5);
  FGrid->SetDrawCellHandler(
      [this](int Col, int Row, const TCellState& State, TCellLook& Look) { DrawCell(Col, Row, State, Look); });
  // A repaint reads the grid and the facts the refresh copied, not the
  // model: it takes no lock.
  FGrid->SetPaintScope([](const std::function<void()>& Paint) {
    try {
      Paint();
    } catch (...) {
    }
  });
  // Qt runs slots in the order they were connected. The popup record is therefore set before slots
  // connected later to the same signal, such as the one in ResultsModule.cpp that passes PopupCol
  // on.
  connect(FGrid, &TStringGrid::mousePressed, this,
          [this](Qt::MouseButton B, Qt::KeyboardModifiers M, QPoint P) { setPopUpSource(B, M, P); });
  connect(FGrid, &TStringGrid::cellDoubleClicked, this, [this](int, int) { LaunchTimeCardFromResults(); });
  // Keys are caught on the view and wheel and release events on the viewport; eventFilter tells
  // them apart by the watched object.
  FGrid->View()->installEventFilter(this);
  FGrid->Viewport()->installEventFilter(this);
  FEditor = new QComboBox(FGrid);
  FEditor->setObjectName("cbxFieldList");
  FEditor->setEditable(true);
  // A typed title that is not in the list is still accepted as the column's title, but it is not
  // added to the list.
  FEditor->setInsertPolicy(QComboBox::NoInsert);
  FEditor->hide();
  FEditor->installEventFilter(this);
  // Choosing an item, pressing Enter and losing the focus all end in changeResultsField, which
  // acts only while the editor is visible.
  connect(FEditor, &QComboBox::activated, this, [this](int) { changeResultsField(); });
  if (FEditor->lineEdit())
    connect(FEditor->lineEdit(), &QLineEdit::returnPressed, this, [this] { changeResultsField(); });
}

TResultsGridView::~TResultsGridView() = default;

TResultsGridView* BuildResultsGrid(QWidget* Parent, IUserPrompts& Prompts) {
  auto* View = new TResultsGridView(Parent, Prompts);
  auto* Box = qobject_cast<QVBoxLayout*>(Parent->layout());
  // A parent without a layout gets one without margins, so the grid fills it. An existing layout
  // of any kind is kept and the grid is added to it.
  if (!Parent->layout()) {
    Box = new QVBoxLayout(Parent);
    Box->setContentsMargins(0, 0, 0, 0);
  }
  if (Parent->layout()) Parent->layout()->addWidget(&View->Grid());
  return View;
}

void TResultsGridView::Caption(const std::string& Text) {
  if (Hooks.SetCaption) Hooks.SetCaption(Text);
}

void TResultsGridView::RestoreCaption() {
  if (Hooks.DefaultCaption) Caption(Hooks.DefaultCaption());
}

// ---- Refresh and painting -----------------------------------------------

void TResultsGridView::RefreshResults(const TFeedWarningInput& Feed) {
  // The overload without arguments passes FLastFeed itself, so the test avoids copying it onto
  // itself.
  if (&Feed != &FLastFeed) FLastFeed = Feed;
  std::string Error;
  TResultsRowPlan Plan;
  {
    const TModelReadGuard Read;
    // Works on a copy: the cached class filter and the QRank+ mode below last for this refresh
    // only and leave Options as the menus set it.
    TResultsGridOptions O = Options;
    // A class's answer once a refresh: the question walks the class menu.
    if (O.Rows.ClassHidden) {
      // Ask takes the original filter before the assignment replaces it; otherwise the new
      // function would call itself. With 40 cars in 4 classes the menu is asked at most once per
      // class for each cache, not once per car.
      O.Rows.ClassHidden = [Ask = O.Rows.ClassHidden, Known = std::map<std::string, bool>()](
                               const std::string& ClassName) mutable {
        const auto It = Known.find(ClassName);
        if (It != Known.end()) return It->second;
        const bool Hidden = Ask(ClassName);
        Known.emplace(ClassName, Hidden);
        return Hidden;
      };
    }
    // QRank+ overrides whatever sort mode the options carry.
    if (QRankPlusChecked) {
      O.Rows.Mode = TResultsSortMode::QRankPlus;
      O.Rows.QRankLap = QRankLap;
    }
    Plan = Refresh(Read.View(), *FGrid, O, &Error);
    // Copied under the same guard as the rows, so the cell looks match the rows just written even
    // if the model moves on before the repaint.
    FFacts = CopyGridPaintFacts(Read.View(), *FGrid, Paint);
    UpdateStatusTexts(Feed, Plan.CarsOnTrack, CarsInPit, Announcements);
  }
  // The plan can end the QRank+ sort; the next refresh then uses the mode from Options again.
  if (Plan.UncheckQRankPlus) QRankPlusChecked = false;
  // From here on the guard is released, so the hooks run without this function holding the lock.
  if (!Error.empty()) Caption(Error);
  if (Hooks.ShowStatusTexts) Hooks.ShowStatusTexts(CarsInPit, Announcements);
  FGrid->Invalidate();
  if (Hooks.RefreshScoreboards) Hooks.RefreshScoreboards();
}

void TResultsGridView::DrawCell(int Col, int Row, const TCellState&, TCellLook& Look) {
  ApplyGridCellPaint(*FGrid, Col, Row, Look);
  const QRect R = FGrid->CellRect(Col, Row);
  TGridCellInput In;
  In.Grid = TPaintGrid::Results;
  In.Cells = FGrid;
  In.Col = Col;
  In.Row = Row;
  // QRect::right() is left + width - 1, so the edges are computed instead: left 10 and width 50
  // give 60, where right() would give 59.
  In.Left = R.left();
  In.Top = R.top();
  In.Right = R.left() + R.width();
  In.Bottom = R.top() + R.height();
  In.RowHeight = FGrid->RowHeight(Row);
  In.DefaultDrawing = GridDefaultDrawing(*FGrid);
  In.Facts = &FFacts;
  std::string Error;
  const TGridCellStyle S = ColorizeGridCell(In, Paint, FGrid->objectName().toStdString(), &Error);
  // A failed look is reported but the cell is still drawn. An exception from the log is swallowed
  // so that it cannot stop the painting.
  if (!Error.empty()) {
    Caption(Error);
    try {
      DebugLog(Error);
    } catch (...) {
    }
  }
  if (!S.Draw) {
    Look.Text.clear();
    Look.Background = Paint.GridColor;
    return;
  }
  ApplyCellStyle(S, FGrid->font().pointSize(), Look);
}

// ---- Mouse and keys -------------------------------------------------------

std::string TResultsGridView::NumberAt(int32_t Row) const {
  return CarNumberOfCell(FGrid->Cell(NumberColumn(*FGrid), Row));
}

void TResultsGridView::TeamCarsEdited(const std::string& List) {
  // Without a list attached the edit is not stored, but the hook still runs.
  if (TeamCars) *TeamCars = List;
  if (Hooks.TeamCarsChanged) Hooks.TeamCarsChanged();
}

void TResultsGridView::setPopUpSource(Qt::MouseButton Button, Qt::KeyboardModifiers Modifiers, QPoint Pos) {
  // The cell is recorded for every button, since the popup menu's commands need it after a right
  // click. The modifier actions below are for the left button alone.
  const TGridCoord At = FGrid->MouseToCell(Pos);
  PopupCol = At.Col;
  PopupRow = At.Row;
  PopupSource = FGrid;
  if (Button != Qt::LeftButton) return;
  const bool Ctrl = Modifiers & Qt::ControlModifier, Shift = Modifiers & Qt::ShiftModifier,
             Alt = Modifiers & Qt::AltModifier;
  const int32_t ClassCol = FindColumn(*FGrid, "CLASS");
  // The order of the tests decides: Ctrl on the class column comes first, then Ctrl on a number,
  // then Ctrl+Shift, then Shift. Ctrl+Shift on a number cell thus opens the colour dialogs and
  // does not clear the team car list.
  if (Ctrl && PopupCol >= 0 && PopupCol == ClassCol) {
    std::string Name = FGrid->Cell(PopupCol, std::max(0, PopupRow));
    uint32_t Color;
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      // The cell may show a class without its "LM": if "P2" is no class but "LMP2" is one, the
      // colour belongs to "LMP2".
      if (FindRaceClass(Name, false) < 0 && FindRaceClass("LM" + Name, false) >= 0) Name = "LM" + Name;
      Color = GetClassColor(Name);
    }
    Caption("Set Color for Class: " + Name);
    if (FPrompts.ColorDialog(Color)) {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      SetClassColor(Name, Color);
    }
    RestoreCaption();
    return;
  }
  if (Ctrl && PopupRow > 0 && PopupCol >= 0 && FGrid->Cell(PopupCol, 0) == "Nr") {
    const std::string Number = NumberAt(PopupRow);
    uint32_t CarColor, PenColor;
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      const int32_t I = FindCompetitor(Number, -1, false);
      if (I < 0 || size_t(I) >= LiveCompetitors.size()) return;
      CarColor = LiveCompetitors[size_t(I)].CarColor;
      PenColor = LiveCompetitors[size_t(I)].PenColor;
    }
    Caption("Change Car Color");
    // Cancelling the first dialog changes nothing. Cancelling the second keeps the old outline
    // colour but still saves the car colour.
    if (!FPrompts.ColorDialog(CarColor)) return;
    Caption("Change Outline Color");
    const bool Pen = FPrompts.ColorDialog(PenColor);
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      // The list may have changed while the dialogs were open, so the earlier index is not reused;
      // a car that has gone ends the command.
      const int32_t I = FindCompetitor(Number, -1, false);
      if (I < 0 || size_t(I) >= LiveCompetitors.size()) return;
      TCompetitorInfo& C = LiveCompetitors[size_t(I)];
      C.CarColor = CarColor;
      if (Pen) C.PenColor = PenColor;
      SaveCarColors(C);
    }
    RefreshResults();
    return;
  }
  if (Ctrl && Shift && PopupRow > 0) {
    TeamCarsEdited("");
    return;
  }
  if (Shift && PopupRow > 0) {
    const std::string Number = NumberAt(PopupRow);
    TeamCarsEdited(ShiftClickTeamCars(TeamCars ? *TeamCars : "", Number, Alt));
  }
}

void TResultsGridView::LaunchTimeCardFromResults() {
  const int32_t Nr = FindColumn(*FGrid, "Nr");
  // Runs before the checks, so even a double click on the title row or the first column triggers
  // it.
  if (Hooks.TimeCardQuery) Hooks.TimeCardQuery();
  if (Nr < 0 || PopupCol <= 0 || PopupRow <= 0) return;
  const std::string Number = NumberAt(PopupRow);
  // In the status column the double click edits the status and opens no time card.
  if (PopupCol == FindColumn(*FGrid, "Status")) {
    std::string Status;
    if (ShowHiddenCarOrReadStatus(Number, Status)) return;
    std::string Answer = Status;
    if (!FPrompts.InputQuery("Change Car #" + Number + " Status", "Change Car Satus (" + Status + ")", Answer)) return;
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    const int32_t I = FindCompetitor(Number, -1, false);
    if (I >= 0 && size_t(I) < LiveCompetitors.size()) LiveCompetitors[size_t(I)].Status = Answer;
    return;
  }
  try {
    if (Hooks.ShowTimeCard) Hooks.ShowTimeCard(Number);
  } catch (const std::exception&) {
    if (Hooks.AddAnnouncement) Hooks.AddAnnouncement("Error Adding TimeCard. Please try again");
  }
}

void TResultsGridView::setCompetitorCheckmark(Qt::MouseButton Button, QPoint Pos) {
  const TGridCoord At = FGrid->MouseToCell(Pos);
  if (Button == Qt::LeftButton && At.Row > 0 && At.Col >= 0 && FGrid->Cell(At.Col, 0) == "CK") {
    try {
      if (ToggleCarSelected(NumberAt(At.Row))) {
        if (Hooks.RefreshSelectedCarWindows) Hooks.RefreshSelectedCarWindows();
      }
    } catch (const std::exception& E) {
      FPrompts.ShowMessage(E.what(), TMessageKind::Error);
    }
  }
  // Runs after every call, whichever button or column was hit, with the feed state of the last
  // display update.
  RefreshResults();
}

bool TResultsGridView::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == FEditor && Event->type() == QEvent::FocusOut && FEditor->isVisible()) {
    // Leaving the editor accepts its text. Returning false lets the editor handle the focus loss
    // as well.
    changeResultsField();
    return false;
  }
  if (Watched == FGrid->View() && Event->type() == QEvent::KeyPress) {
    const int Key = static_cast<QKeyEvent*>(Event)->key();
    // Any digit opens the Find Car box. The key is consumed and the box starts empty, so the digit
    // is not carried into it.
    if (Key >= Qt::Key_0 && Key <= Qt::Key_9) {
      FindCar();
      return true;
    }
  }
  if (Watched == FGrid->Viewport()) {
    if (Event->type() == QEvent::Wheel) {
      // Each wheel event moves one row, whatever its delta. With 40 rows and 15 visible the top
      // row stays within 1 to 25; row 0 holds the titles. The event is consumed, so the grid does
      // not scroll a second time.
      const int Y = static_cast<QWheelEvent*>(Event)->angleDelta().y();
      if (Y < 0)
        FGrid->SetTopRow(std::min(FGrid->TopRow() + 1, std::max(1, FGrid->RowCount() - FGrid->VisibleRowCount())));
      else if (Y > 0)
        FGrid->SetTopRow(std::max(1, FGrid->TopRow() - 1));
      Event->accept();
      return true;
    }
    if (Event->type() == QEvent::MouseButtonRelease) {
      auto* M = static_cast<QMouseEvent*>(Event);
      setCompetitorCheckmark(M->button(), M->position().toPoint());
    }
  }
  return QObject::eventFilter(Watched, Event);
}

// ---- Car commands -------------------------------------------------------

void TResultsGridView::SelectAllResults() {
  const int32_t CK = FindColumn(*FGrid, "CK");
  if (CK < 0) return;
  for (int32_t R = 1; R < FGrid->RowCount(); ++R) {
    const QRect Cell = FGrid->CellRect(CK, R);
    setCompetitorCheckmark(Qt::LeftButton, Cell.topLeft() + QPoint(5, 5));
  }
}

void TResultsGridView::DeselectAllResults() {
  try {
    ClearAllSelected(Options.Rows.ClassHidden);
  } catch (const std::exception& E) {
    FPrompts.ShowMessage(E.what(), TMessageKind::Error);
  }
}

void TResultsGridView::FindCar() {
  const std::string Current = TeamCars ? *TeamCars : "";
  const std::string Answer = FPrompts.InputBox(FindCarTitle(Current), kFindCarPrompt, "");
  TeamCarsEdited(FindCarTeamCars(Current, Answer));
}

void TResultsGridView::setSortByQRankPlus(bool FromMenu) {
  // Without the menu no question is asked, and the check and caption are derived again from
  // QRankLap. A lap of 3 switches the sort on, -1 switches it off. An invalid answer keeps both
  // the lap and the check as they were.
  if (FromMenu) {
    const std::string Answer = FPrompts.InputBox(kQRankTitle, kQRankPrompt, std::to_string(QRankLap));
    const TQRankAnswer A = ReadQRankLap(Answer);
    if (!A.Valid) {
      FPrompts.ShowMessage(A.Message);
      QRankPlusCaption = QRankCaption(QRankPlusChecked ? QRankLap : -1);
      return;
    }
    QRankLap = A.Lap;
  }
  QRankPlusChecked = QRankLap >= 0;
  QRankPlusCaption = QRankCaption(QRankPlusChecked ? QRankLap : -1);
}

bool TResultsGridView::PrintResults(TPrintJob& Job, const std::string& Stamp) {
  // The scroll position is put back after printing, whether or not the job succeeded.
  const int Top = FGrid->TopRow(), Left = FGrid->LeftCol();
  std::string Title;
  {
    // Only the title needs the model; the printing itself reads the grid and runs without this
    // lock.
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Title = ResultsPrintTitle(LiveSession.EventName, LiveSession.TrackName, Stamp);
  }
  const bool Printed = PrintGridUnderHead(Job, *FGrid, Title, QApplication::applicationName() + " - Results");
  FGrid->SetTopRow(Top);
  FGrid->SetLeftCol(Left);
  return Printed;
}

void TResultsGridView::PrintResults() {
  QPrinter& Printer = CurrentPrinter();
  if (!FPrompts.PrintDialog(Printer)) return;
  TPrinterJob Job(Printer);
  if (!PrintResults(Job, QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss").toStdString()))
    FPrompts.ShowMessage(PrintFailedText(Job), TMessageKind::Error);
}

void TResultsGridView::CopyToClipboard(bool Csv) { CopyGridToClipboard(*FGrid, true, Csv ? "," : "\t"); }

void TResultsGridView::CopyGraphicToClipboard() { CopyImageToClipboard(GridPicture(*FGrid)); }

void TResultsGridView::HideCompetitor(const std::string& Preset) {
  std::string Number = Preset;
  if (!FPrompts.InputQuery("Hide Competitor", "Hide Competitor", Number)) return;
  std::string Status;
  if (ShowHiddenCarOrReadStatus(Number, Status)) return;
  // The proposed answer is "Active", while the current status appears only in the question's text.
  std::string Answer = "Active";
  if (!FPrompts.InputQuery("Change Car Status", "Change Car Satus (" + Status + ")", Answer)) return;
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  const int32_t I = FindCompetitor(Number, -1, false);
  if (I >= 0 && size_t(I) < LiveCompetitors.size()) LiveCompetitors[size_t(I)].Status = Answer;
}

void TResultsGridView::setTitleColor() {
  uint32_t Color = Paint.TitleColor;
  if (FPrompts.ColorDialog(Color)) Paint.TitleColor = Color;
  // Runs after a cancelled dialog too, then with the unchanged colour.
  if (Hooks.TitleColorChanged) Hooks.TitleColorChanged(Paint.TitleColor);
  FGrid->Invalidate();
}

// ---- Columns --------------------------------------------------------------

TColumnLayout TResultsGridView::Layout() const {
  TColumnLayout L;
  // Row 0 holds the titles, so the grid itself is the store of the layout and only NrCol is kept
  // beside it.
  for (int C = 0; C < FGrid->ColCount(); ++C) L.Columns.push_back({FGrid->Cell(C, 0), FGrid->ColWidth(C)});
  L.NrCol = NrCol;
  return L;
}

void TResultsGridView::SetLayout(const TColumnLayout& L) {
  FGrid->SetColCount(int(L.Columns.size()));
  for (size_t C = 0; C < L.Columns.size(); ++C) {
    // Only titles and widths are written. Cells below keep their old text until a refresh fills
    // them by the new titles.
    FGrid->SetCell(int(C), 0, L.Columns[C].Title);
    FGrid->SetColWidth(int(C), L.Columns[C].Width);
  }
  NrCol = L.NrCol;
  if (FGrid->FixedCols() == 0 && FGrid->LeftCol() > 0 && FGrid->ColCount() > 0) FGrid->SetLeftCol(0);
  FGrid->Invalidate();
}

void TResultsGridView::InsertColumn() {
  TColumnLayout L = Layout();
  // The leading :: reaches the free function of the same name, which the method would otherwise
  // hide. It returns the new column's index, and PopupCol is moved there so that EditColumn opens
  // on it.
  const int32_t At = ::InsertColumn(L, PopupCol);
  if (L.Columns[size_t(At)].Width <= 0) L.Columns[size_t(At)].Width = FGrid->DefaultColWidth();
  SetLayout(L);
  PopupCol = At;
  EditColumn();
}

void TResultsGridView::DeleteColumn() {
  TColumnLayout L = Layout();
  ::DeleteColumn(L, PopupCol);
  SetLayout(L);
}

void TResultsGridView::EditColumn() {
  if (PopupCol < 0 || PopupCol >= FGrid->ColCount()) return;
  QRect R = FGrid->CellRect(PopupCol, 0);
  // An empty rectangle means the column has no visible place. The main window is asked to grow to
  // the sum of all column widths, and the rectangle is read again.
  if (R.left() <= 0 && R.isEmpty()) {
    int Sum = 0;
    for (int C = 0; C < FGrid->ColCount(); ++C) Sum += FGrid->ColWidth(C);
    if (Hooks.SetMainWindowWidth) Hooks.SetMainWindowWidth(Sum);
    R = FGrid->CellRect(PopupCol, 0);
  }
  // Signals stay blocked while the list is rebuilt, so filling it cannot count as a choice by the
  // user.
  FEditor->blockSignals(true);
  FEditor->clear();
  int Widest = 50;
  for (const std::string& F : ResultsFieldItems(SortColumnTitles)) {
    FEditor->addItem(QString::fromStdString(F));
    Widest = std::max(Widest, TextWidth(*FEditor, F));
  }
  FEditor->setEditText(QString::fromStdString(FGrid->Cell(PopupCol, 0)));
  FEditor->blockSignals(false);
  const int ScrollBar = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  const int Width = std::max(Widest + ScrollBar, R.width());
  // Cell rectangles are in viewport coordinates, but the editor is a child of the grid. It is then
  // shifted left to fit: in a grid 300 wide, an editor 120 wide for a cell at 250 goes to 180.
  const QPoint TopLeft = FGrid->Viewport()->mapTo(FGrid, R.topLeft());
  const int X = std::max(0, std::min(TopLeft.x(), FGrid->width() - Width));
  FEditor->setGeometry(X, TopLeft.y(), Width, std::max(R.height(), FEditor->sizeHint().height()));
  FEditor->show();
  FEditor->setFocus();
  if (FGrid->Cell(PopupCol, 0) == "Nr") NrCol = PopupCol;
}

void TResultsGridView::changeResultsField() {
  // One edit can arrive here more than once, for example by Enter and then by focus loss. The
  // editor is hidden before the change, so a later call ends here.
  if (!FEditor->isVisible()) return;
  FEditor->hide();
  if (PopupCol < 0) return;
  TColumnLayout L = Layout();
  ::ChangeResultsField(L, PopupCol, FEditor->currentText().toStdString());
  SetLayout(L);
}

void TResultsGridView::AutoSizeResultsColumns() {
  for (int C = 0; C < FGrid->ColCount(); ++C) {
    // A column of width 0 is hidden and stays so. The others take their widest text, title
    // included, plus 10 pixels: 42 becomes 52.
    if (FGrid->ColWidth(C) <= 0) continue;
    int Widest = 0;
    for (int R = 0; R < FGrid->RowCount(); ++R) {
      const std::string T = FGrid->Cell(C, R);
      if (!T.empty()) Widest = std::max(Widest, TextWidth(*FGrid, T) + 10);
    }
    FGrid->SetColWidth(C, Widest);
  }
}

void TResultsGridView::SizeResultsColumns(bool WithSender) {
  const QFontMetrics M(FGrid->font());
  // RowSpace may be negative: a font height of 16 with -2 gives rows of 14 pixels.
  FGrid->SetDefaultRowHeight(M.height() + RowSpace);
  if (WithSender) {
    FGrid->SetDefaultColWidth(TextWidth(*FGrid, DefaultColumnSample(ResultsDigits)) + 5);
  }
  for (int C = 0; C < FGrid->ColCount(); ++C) {
    const auto Sample = ColumnSampleText(FGrid->Cell(C, 0));
    if (!Sample) continue;
    // Without the sender, hidden columns stay hidden; with it, they get their sample's width and
    // show again. Columns whose title has no sample are skipped in both cases.
    if (!WithSender && FGrid->ColWidth(C) == 0) continue;
    FGrid->SetColWidth(C, TextWidth(*FGrid, *Sample) + 5);
  }
}

// Saves the titles and widths as they stand in the grid at this moment, together with NrCol.
void TResultsGridView::SaveResultsColumns(IniFile& Ini) const { WriteColumnLayout(Ini, "SessionResults", Layout()); }
