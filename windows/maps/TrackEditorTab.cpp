/*
 * Builds the track editor page out of Qt controls and binds it to a TTrackEditor, which works on
 * plain texts in its Page and not on the controls. Buttons, menu items, units and grid keys go
 * through Run: Pull copies the controls into Page, the editor's method changes Page, and Push
 * copies it back and sizes the grids again. Grid mouse presses go straight to the editor, since
 * they just tell it which cell was hit. The custom track record, TrackData and LiveSession are
 * shared state, touched here under FeedBufferLock, which is let go before a prompt or hook runs.
 */
#include "windows/maps/TrackEditorTab.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QFocusEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <mutex>

#include <exception>

#include "platform/prompts/UserPrompts.h"
#include "platform/ui/Controls.h"
#include "platform/ui/QtText.h"
#include "platform/ui/StringGrid.h"
#include "common/Cp1252.h"
#include "common/TimeText.h"
#include "model/FeedBuffer.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/Settings.h"
#include "windows/maps/core/TrackRecordOverride.h"

namespace {

constexpr const char* kSectionsHint =
    "Track Section table. Updated with data feed when available. Use to change Alias and Section Type. SPD=Speed "
    "Trap, PIT=Pit Section, PHY=Physical Section, LOG=Logical Section. Hit Save after editing to apply changes.";

// toStdString gives UTF-8, so the page texts are UTF-8. The custom track record differs: it is
// kept in Cp1252 and converted wherever it meets a prompt or TrackData.
std::string S(const QString& Text) { return Text.toStdString(); }

// The text grid takes the control's size first, so that each cell copied afterwards has its place.
// Every cell is copied, from row 0 and column 0 on.
void GridToTexts(const TStringGrid& Grid, TEditorGrid& Texts) {
  Texts.SetColCount(Grid.ColCount());
  Texts.SetRowCount(Grid.RowCount());
  for (int R = 0; R < Grid.RowCount(); ++R)
    for (int C = 0; C < Grid.ColCount(); ++C) Texts.SetCell(C, R, Grid.Cell(C, R));
}

// Writes just the differences, so a refresh that changed nothing leaves the cells alone. The size
// has to be settled before the loop, which runs over the size of Texts and reads the same cells
// from Grid.
void TextsToGrid(const TEditorGrid& Texts, TStringGrid& Grid) {
  if (Grid.ColCount() != Texts.ColCount) Grid.SetColCount(Texts.ColCount);
  if (Grid.RowCount() != Texts.RowCount()) Grid.SetRowCount(Texts.RowCount());
  for (int R = 0; R < Texts.RowCount(); ++R)
    for (int C = 0; C < Texts.ColCount; ++C)
      if (Grid.Cell(C, R) != Texts.Cell(C, R)) Grid.SetCell(C, R, Texts.Cell(C, R));
}

// Column widths from sample texts, each + 5; the grid's width is 25 plus
// each column width + 1.
int SizeColumns(TStringGrid& Grid, const QFontMetrics& M, const std::vector<const char*>& Samples) {
  // With two samples 40 and 30 pixels wide the columns become 45 and 35, and the grid's width is
  // 25 + 46 + 36 = 107.
  int Width = 25;
  for (size_t C = 0; C < Samples.size(); ++C) {
    const int W = M.horizontalAdvance(QString::fromLatin1(Samples[C])) + 5;
    Grid.SetColWidth(static_cast<int>(C), W);
    Width += W + 1;
  }
  return Width;
}

}  // namespace

const std::vector<TMenuRow>& TrackEditorMenuRows() {
  // Built at the first call and kept, so the returned reference stays valid. The names are also
  // keys: the constructor finds each action by them to connect its handler, so a renamed row must
  // be renamed there too.
  static const std::vector<TMenuRow> Rows{
      {.Position = 0, .Name = "mnuTrackDeleteSection", .Caption = "Delete Section"},
      {.Position = 1, .Name = "DisableSection", .Caption = "Disable Section"},
      {.Position = 2, .Name = "mnuApplyTimelinetoSections", .Caption = "Apply Timeline to Sections"},
      {.Position = 3, .Name = "mnuRenameTrack", .Caption = "Reset Track"},
  };
  return Rows;
}

// Makes a box with its label and appends both as a new row of the parent's grid layout. The order
// of the calls is thus the order on the page. The layout must be set on Parent before the first
// call; without one the two widgets exist but are not placed.
QLineEdit* TTrackEditorTab::Edit(QWidget* Parent, const char* Name, const char* Caption, const char* Hint,
                                 QLabel** Label) {
  auto* E = new QLineEdit(Parent);
  E->setObjectName(Name);
  if (Hint) E->setToolTip(QString::fromUtf8(Hint));
  auto* L = new QLabel(QString::fromUtf8(Caption), Parent);
  L->setObjectName(QString::fromLatin1(Name) + "Label");
  L->setBuddy(E);
  if (Label) *Label = L;
  if (auto* G = qobject_cast<QGridLayout*>(Parent->layout())) {
    const int Row = G->rowCount();
    G->addWidget(L, Row, 0);
    G->addWidget(E, Row, 1);
  }
  return E;
}

// H is declared before FEditor and so is initialised first. FEditor is built from H.Editor,
// because the parameter Hooks has already been moved from at that point.
TTrackEditorTab::TTrackEditorTab(THooks Hooks, QWidget* Parent)
    : QWidget(Parent), H(std::move(Hooks)), FEditor(H.Editor) {
  setObjectName("tabTrackEditor");
  auto* Main = new QVBoxLayout(this);

  FGrids = new QWidget(this);
  // This widget has no layout of its own. Layout() places the two grids in it by coordinates, so
  // its minimum size is what keeps room for them.
  FGrids->setMinimumHeight(260);
  Main->addWidget(FGrids, 1);
  sgdTimeLines = new TStringGrid(FGrids);
  sgdTimeLines->setObjectName("sgdTimeLines");
  sgdTimeLines->setToolTip("Timeline table, populated with data from data feed when available.");
  sgdTimeLines->SetEditable(true);
  sgdSections = new TStringGrid(FGrids);
  sgdSections->setObjectName("sgdSections");
  sgdSections->setToolTip(kSectionsHint);
  sgdSections->SetEditable(true);
  ppmTrackEditor = new QMenu(this);
  ppmTrackEditor->setObjectName("ppmTrackEditor");
  // Built before the handlers are connected below, as they look up the actions in TrackEditorMenu.
  TrackEditorMenu = BuildPopupMenu(*ppmTrackEditor, TrackEditorMenuRows(), this);
  AttachPopupMenu(*sgdSections, *ppmTrackEditor);

  auto* Boxes = new QHBoxLayout;
  Main->addLayout(Boxes);
  grpControlLines = new QGroupBox("Control Lines", this);
  grpControlLines->setObjectName("grpControlLines");
  new QGridLayout(grpControlLines);
  edtControlLine = Edit(grpControlLines, "edtControlLine", "Finish (SF)", "Finish Line label. VERY IMPORTANT.");
  edtPitControlLine = Edit(grpControlLines, "edtPitControlLine", "Pit (SFP)",
                           "Pit Lane S/F line. If Pit Lane does not cross the SF line, use SF line.");
  edtStartLine = Edit(grpControlLines, "edtStartLine", "Start (SF)",
                      "Start Line Label, usually same as Finish line unless there is a remote start line.");
  edtBlendLine = Edit(grpControlLines, "edtBlendLine", "Blend Pit", nullptr);
  edtBlendTrack = Edit(grpControlLines, "edtBlendTrack", "Blend Track", nullptr);
  edtStintStart = Edit(grpControlLines, "edtStintStart", "Stint Start", nullptr);
  edtStintEnd = Edit(grpControlLines, "edtStintEnd", "Stint End", nullptr);
  edtPitInCommit = Edit(grpControlLines, "edtPitInCommit", "Pit In Commit", nullptr);
  Boxes->addWidget(grpControlLines);

  grpSpecialSections = new QGroupBox("Special Sections", this);
  grpSpecialSections->setObjectName("grpSpecialSections");
  new QGridLayout(grpSpecialSections);
  edtPitLane = Edit(grpSpecialSections, "edtPitLane", "Pit Lane",
                    "Pit Lane Section from Pit In to Pit Out. See Section Table for details.");
  edtInLap = Edit(grpSpecialSections, "edtInLap", "In Lap", nullptr);
  edtOutLap = Edit(grpSpecialSections, "edtOutLap", "Out Lap", nullptr);
  Boxes->addWidget(grpSpecialSections);

  auto* Track = new QWidget(this);
  new QGridLayout(Track);
  // The label is kept here, unlike those of the other boxes, because Push rewrites its text from
  // the page's TrackLengthLabel.
  edtTrackLength = Edit(Track, "edtTrackLength", "Length (miles)", nullptr, &lblTrackLength);
  edtTrackName = Edit(Track, "edtTrackName", "Name", nullptr);
  edtTrackVenue = Edit(Track, "edtTrackVenue", "Venue", nullptr);
  edtTowTimeLines = Edit(Track, "edtTowTimeLines", "Tow Timelines", nullptr);
  edtMaxTrackTime = Edit(Track, "edtMaxTrackTime", "Max Track Time", nullptr);
  // Read-only stops typing but not setText, so Push can still fill in the name and the venue.
  edtTrackName->setReadOnly(true);
  edtTrackVenue->setReadOnly(true);
  Boxes->addWidget(Track);

  auto* Right = new QVBoxLayout;
  Boxes->addLayout(Right);
  rdoUnits = new TRadioGroup(this);
  rdoUnits->setObjectName("rdoUnits");
  rdoUnits->setTitle("Units");
  rdoUnits->setToolTip("Units to use in Timeline and Section tables.");
  // The index of the chosen item is stored as it is in the page's rdoUnits, so the order of these
  // captions must stay in step with the unit constants.
  rdoUnits->SetItems({"metres", "inches", "miles"});
  rdoUnits->SetItemIndex(UnitsMetres);
  Right->addWidget(rdoUnits);
  ckIgnoreT = new QCheckBox("Ignore $T", this);
  ckIgnoreT->setObjectName("ckIgnoreT");
  // Hidden and disabled until the page's flags ask for it. Push turns both on but does not turn
  // them off again.
  ckIgnoreT->setVisible(false);
  ckIgnoreT->setEnabled(false);
  Right->addWidget(ckIgnoreT);
  ckCustomT = new QCheckBox("Custom $T", this);
  ckCustomT->setObjectName("ckCustomT");
  Right->addWidget(ckCustomT);
  const auto Button = [this, Right](QPushButton*& B, const char* Name, const char* Caption, const char* Hint) {
    B = new QPushButton(QString::fromUtf8(Caption), this);
    B->setObjectName(Name);
    if (Hint) B->setToolTip(QString::fromUtf8(Hint));
    Right->addWidget(B);
  };
  Button(btnTrackLoad, "btnTrackLoad", "Load", "Load track configuration");
  Button(btnTrackSave, "btnTrackSave", "Save", "Save and apply track configuration.");
  Button(btnAddSection, "btnAddSection", "Add Section",
         "Add Custom Section. Group Physical Sections into other sections for analysis.");
  Button(btnRegenerateSectionTImes, "btnRegenerateSectionTImes", "Regenerate SectionTimes", nullptr);

  // Handlers.
  connect(btnTrackLoad, &QPushButton::clicked, this, [this] { Run([this] { FEditor.LoadTrackConfiguration(); }); });
  // The editor sees Page and not the controls, so each click is wrapped in Run. Called directly,
  // the editor would work on the texts of the last Pull.
  connect(btnTrackSave, &QPushButton::clicked, this, [this] { Run([this] { FEditor.SaveTrackConfiguration(); }); });
  connect(btnAddSection, &QPushButton::clicked, this, [this] { Run([this] { FEditor.AddSection(); }); });
  connect(btnRegenerateSectionTImes, &QPushButton::clicked, this,
          [this] { Run([this] { FEditor.RegenerateSectionTImes(); }); });
  const std::pair<const char*, void (TTrackEditor::*)()> Items[] = {
      {"mnuTrackDeleteSection", &TTrackEditor::deleteSection},
      {"DisableSection", &TTrackEditor::DisableSectionClick},
      {"mnuApplyTimelinetoSections", &TTrackEditor::ApplyTimelinetoSections},
      {"mnuRenameTrack", &TTrackEditor::mnuResetTrackClick}};
  // Handler is captured by value because Items is a local array that is gone by the time an action
  // is triggered.
  for (const auto& [Name, Handler] : Items)
    connect(TrackEditorMenu.Item(Name), &QAction::triggered, this,
            [this, Handler] { Run([this, Handler] { (FEditor.*Handler)(); }); });
  // This must come after SetItems, since only buttons that exist now are found and connected. The
  // signal is clicked because checking a button from code does not raise it, so Push can set the
  // units without starting another refresh.
  for (QAbstractButton* B : rdoUnits->findChildren<QAbstractButton*>())
    connect(B, &QAbstractButton::clicked, this, [this] { Run([this] { FEditor.tabTrackEditorShow(true); }); });
  // The hook gets the opposite of the tick. FPushing drops a change that comes while Push itself
  // is writing the controls.
  connect(ckIgnoreT, &QCheckBox::clicked, this, [this](bool Checked) {
    if (!FPushing && H.SetTrackRecords) H.SetTrackRecords(!Checked);
  });
  connect(sgdTimeLines, &TStringGrid::mousePressed, this, [this](Qt::MouseButton, Qt::KeyboardModifiers, QPoint At) {
    const TGridCoord C = sgdTimeLines->MouseToCell(At);
    FEditor.setActiveTimeLine(C.Col, C.Row);
  });
  // The line proposed is the one double-clicked, wherever the current row was.
  connect(sgdTimeLines, &TStringGrid::cellDoubleClicked, this, [this](int, int Row) {
    Run([this, Row] {
      // Set inside the handler, after Pull has run. Set any earlier it would be lost, because Pull
      // overwrites it with the grid's own current row.
      FEditor.Page.TimeLinesCurrentRow = Row;
      FEditor.addTimeLine();
    });
  });
  connect(sgdSections, &TStringGrid::mousePressed, this, [this](Qt::MouseButton, Qt::KeyboardModifiers, QPoint At) {
    const TGridCoord C = sgdSections->MouseToCell(At);
    FEditor.setActiveCell(C.Col, C.Row);
  });
  connect(ckCustomT, &QCheckBox::clicked, this, [this] { setCustomT(); });
  // The filter sees what the plain signals do not tell: the right press on this box, the focus
  // leaving the time box and the double click in the tow box.
  ckCustomT->installEventFilter(this);
  edtMaxTrackTime->installEventFilter(this);
  edtTowTimeLines->installEventFilter(this);
  connect(edtMaxTrackTime, &QLineEdit::returnPressed, this, [this] { setMaxTrackTime(); });
  // A key release goes to the widget that has the focus, which may be the grid or the view inside
  // it, so both are watched.
  sgdTimeLines->View()->installEventFilter(this);
  sgdTimeLines->installEventFilter(this);
  // Fills the controls from the page as the editor starts with it, and gives the grids their first
  // sizes.
  Push();
}

TTrackEditorTab::~TTrackEditorTab() = default;

// After the editor's refresh the "Custom $T" tick is set from the record itself: ticked when
// CustomTrackRecord holds something. A record left empty after the two prompts therefore unticks
// the box, whatever was clicked.
void TTrackEditorTab::tabTrackEditorShow(bool WithSender) {
  Run([this, WithSender] { FEditor.tabTrackEditorShow(WithSender); });
  bool Custom = false;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Custom = !CustomTrackRecord.empty();
  }
  // setChecked raises toggled when the state changes. With signals blocked, this correction of the
  // tick is not taken for a user's action.
  const QSignalBlocker Block(ckCustomT);
  ckCustomT->setChecked(Custom);
}

// Proposes the kept custom record or, when there is none, the definition now in TrackData, and
// lets the user edit it in two parts. The result is stored and then handed to the decoder. The
// closing refresh sets the tick from what was stored.
void TTrackEditorTab::setCustomT() {
  IUserPrompts* Prompts = H.Editor.Prompts;
  if (ckCustomT->isChecked()) {
    std::string Record;
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      // A kept record goes back into TrackData first, so a right press on a ticked box offers the
      // last custom text and not a definition that came in since.
      if (!CustomTrackRecord.empty()) TrackData.TrackDefinition = Cp1252ToUtf8(CustomTrackRecord);
      // Cp1252 has one byte for each character, so wherever the record is split, no character is
      // cut in two as could happen in UTF-8.
      Record = Utf8ToCp1252(TrackData.TrackDefinition);
    }
    // Asked with the lock let go; a cancelled box keeps its part.
    TTrackRecordParts P = SplitTrackRecord(Record);
    // Without a prompt service both parts go on unchanged.
    if (Prompts) {
      P.Part1 = Utf8ToCp1252(
          Prompts->InputBox("Over Ride TrackInfo", "Enter replacement $T part 1/2", Cp1252ToUtf8(P.Part1)));
      P.Part2 = Utf8ToCp1252(
          Prompts->InputBox("Over Ride TrackInfo", "Enter replacement $T part 2/2", Cp1252ToUtf8(P.Part2)));
    }
    const std::string Custom = P.Part1 + P.Part2;
    {
      // The lock is taken a second time because the boxes may stay open for long, and the feed
      // must not wait for them. What was read above may be old by now, but the user's text
      // replaces the record whole.
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      CustomTrackRecord = Custom;
    }
    // Called after the record is stored, so CustomTrackRecord already holds the new text while the
    // decoder works, and called outside the lock.
    if (H.InjectRecord) H.InjectRecord(Cp1252ToUtf8(Custom));
  } else {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    // Just the override is dropped here. TrackData.TrackDefinition keeps its present text.
    CustomTrackRecord.clear();
  }
  tabTrackEditorShow(true);
}

// Reads the box itself and not the page, as this handler does not go through Run. The page gets
// the text at the next Pull.
void TTrackEditorTab::setMaxTrackTime() {
  const std::string Text = edtMaxTrackTime->text().toStdString();
  int32_t TimeFactor = 1;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    // A factor of zero or less, as before a session has set one, counts as 1. The value is copied
    // so that the conversion and its message run without the lock.
    TimeFactor = LiveSession.TimeFactor > 0 ? LiveSession.TimeFactor : 1;
  }
  const std::optional<int32_t> Units = MaxTrackTimeUnits(Text, TimeFactor, LocaleDecimalSeparator());
  // Text that is not a number is reported and the setting keeps its old value. The text stays in
  // the box to be corrected.
  if (!Units) {
    if (H.Editor.Prompts) H.Editor.Prompts->ShowMessage(NotAFloatMessage(Text), TMessageKind::Error);
    return;
  }
  if (H.SetMaxTrackTime) H.SetMaxTrackTime(*Units);
}

// The list begins and ends with a comma, so each name stands between two commas and ",T1," can be
// told from ",T1T,".
void TTrackEditorTab::edtTowTimeLinesDblClick() { edtTowTimeLines->setText(",SF,SFT,T1,T1T,BS,T3,T3T,FS,"); }

// A press reaches the page here when it falls on free space or on a child that does not accept it.
// The editor is told the button and the Shift and Ctrl keys.
void TTrackEditorTab::mousePressEvent(QMouseEvent* Event) {
  const Qt::KeyboardModifiers M = Event->modifiers();
  FEditor.tabTrackEditorMouseDown(Event->button() == Qt::RightButton, M.testFlag(Qt::ShiftModifier),
                                  M.testFlag(Qt::ControlModifier));
  Push();
  QWidget::mousePressEvent(Event);
}

bool TTrackEditorTab::eventFilter(QObject* Watched, QEvent* Event) {
  // A right press does not change a check box's tick, so setCustomT acts on the state as it is:
  // ticked, the record is asked for again. The event then goes on as usual.
  if (Watched == ckCustomT && Event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(Event)->button() == Qt::RightButton)
    setCustomT();
  if (Watched == edtTowTimeLines && Event->type() == QEvent::MouseButtonDblClick) {
    edtTowTimeLinesDblClick();
    // Taken here, because the box's own handling of a double click would go on to select a word in
    // the new text.
    return true;
  }
  if (Watched == edtMaxTrackTime && Event->type() == QEvent::FocusOut) {
    const Qt::FocusReason R = static_cast<QFocusEvent*>(Event)->reason();
    // Focus that goes to another window or to a popup, such as the box's context menu, does not
    // count as leaving. This also keeps the error box of setMaxTrackTime, which takes the focus by
    // becoming the active window, from starting the same check again.
    if (R != Qt::ActiveWindowFocusReason && R != Qt::PopupFocusReason) setMaxTrackTime();
  }
  if (Event->type() == QEvent::KeyRelease) {
    const int Key = static_cast<QKeyEvent*>(Event)->key();
    // Return on the main keys and Enter on the number pad are two key codes in Qt, and both count
    // as Enter here.
    const TTrackEditor::TGridKey K = (Key == Qt::Key_Return || Key == Qt::Key_Enter) ? TTrackEditor::TGridKey::Enter
                                     : Key == Qt::Key_Delete                         ? TTrackEditor::TGridKey::Delete
                                                                                     : TTrackEditor::TGridKey::Other;
    if (K != TTrackEditor::TGridKey::Other) {
      Run([this, K] { FEditor.sgdTimeLinesKeyUp(K); });
      // Ends the event here, so that the same release does not travel on from the view to its grid
      // and run the handler twice.
      return true;
    }
  }
  return QWidget::eventFilter(Watched, Event);
}

// Push follows a failed handler too. Whatever the handler had changed in Page before it failed is
// then visible, and controls and page agree again.
void TTrackEditorTab::Run(const std::function<void()>& Handler) {
  Pull();
  try {
    Handler();
  } catch (const std::exception& E) {
    if (H.Editor.Prompts) H.Editor.Prompts->ShowMessage(E.what(), TMessageKind::Error);
  }
  Push();
}

// Copies what the user can change. The length label and the flags that show or enable "Ignore $T"
// go one way, from the page to the controls, and are not read back.
void TTrackEditorTab::Pull() {
  TTrackEditorPage& P = FEditor.Page;
  GridToTexts(*sgdTimeLines, P.sgdTimeLines);
  GridToTexts(*sgdSections, P.sgdSections);
  P.TimeLinesCurrentRow = sgdTimeLines->Row();
  P.edtTrackName = S(edtTrackName->text());
  P.edtTrackVenue = S(edtTrackVenue->text());
  P.edtTrackLength = S(edtTrackLength->text());
  P.edtStartLine = S(edtStartLine->text());
  P.edtControlLine = S(edtControlLine->text());
  P.edtPitControlLine = S(edtPitControlLine->text());
  P.edtBlendLine = S(edtBlendLine->text());
  P.edtBlendTrack = S(edtBlendTrack->text());
  P.edtPitLane = S(edtPitLane->text());
  P.edtInLap = S(edtInLap->text());
  P.edtOutLap = S(edtOutLap->text());
  P.edtStintStart = S(edtStintStart->text());
  P.edtStintEnd = S(edtStintEnd->text());
  P.edtTowTimeLines = S(edtTowTimeLines->text());
  P.edtPitInCommit = S(edtPitInCommit->text());
  P.edtMaxTrackTime = S(edtMaxTrackTime->text());
  // A radio group with nothing chosen reports a negative index, and the page then gets metres.
  P.rdoUnits = rdoUnits->ItemIndex() < 0 ? UnitsMetres : rdoUnits->ItemIndex();
  P.ckIgnoreTChecked = ckIgnoreT->isChecked();
}

// Copies Page into the controls. FPushing is up for the whole copy, so the "Ignore $T" handler can
// tell these writes from a click.
void TTrackEditorTab::Push() {
  FPushing = true;
  const TTrackEditorPage& P = FEditor.Page;
  TextsToGrid(P.sgdTimeLines, *sgdTimeLines);
  TextsToGrid(P.sgdSections, *sgdSections);
  // Pairs each box with its page text by pointer, so one loop serves them all. A new box needs a
  // row here and a line in Pull; with one of the two missing, its text would be lost on the way in
  // or out.
  const std::pair<QLineEdit*, const std::string*> Texts[] = {
      {edtTrackName, &P.edtTrackName},       {edtTrackVenue, &P.edtTrackVenue},
      {edtTrackLength, &P.edtTrackLength},   {edtStartLine, &P.edtStartLine},
      {edtControlLine, &P.edtControlLine},   {edtPitControlLine, &P.edtPitControlLine},
      {edtBlendLine, &P.edtBlendLine},       {edtBlendTrack, &P.edtBlendTrack},
      {edtPitLane, &P.edtPitLane},           {edtInLap, &P.edtInLap},
      {edtOutLap, &P.edtOutLap},             {edtStintStart, &P.edtStintStart},
      {edtStintEnd, &P.edtStintEnd},         {edtTowTimeLines, &P.edtTowTimeLines},
      {edtPitInCommit, &P.edtPitInCommit},   {edtMaxTrackTime, &P.edtMaxTrackTime}};
  // A text longer than its box shows its start (a box shows the end of a
  // text it was given), unless the user is typing in it.
  for (const auto& [Edit, Text] : Texts)
    if (S(Edit->text()) != *Text) {
      // Done just for a changed text, because setText moves the cursor and drops the selection and
      // the undo history even when the text is the same.
      Edit->setText(Q(*Text));
      if (!Edit->hasFocus()) Edit->setCursorPosition(0);
    }
  lblTrackLength->setText(Q(P.TrackLengthLabel));
  if (rdoUnits->ItemIndex() != P.rdoUnits) rdoUnits->SetItemIndex(P.rdoUnits);
  ckIgnoreT->setChecked(P.ckIgnoreTChecked);
  if (P.ckIgnoreTVisible) ckIgnoreT->setVisible(true);
  if (P.ckIgnoreTEnabled) ckIgnoreT->setEnabled(true);
  Layout();
  FPushing = false;
}

// Sizes both grids from the current font and puts them side by side. With widths of 300 and 700
// the second grid starts at 310, Right is 1010 and the window becomes at least 1030 wide. While
// the page has no parent it is its own window, and the resize is left out.
void TTrackEditorTab::Layout() {
  const QFontMetrics M(font());
  const int RowHeight = M.height() + 3;
  sgdTimeLines->SetDefaultRowHeight(RowHeight);
  sgdSections->SetDefaultRowHeight(RowHeight);
  const int TimeLinesWidth = SizeColumns(*sgdTimeLines, M, {"XXXXX", "0.000000X", "XXXXX", "XXX", "XXX"});
  const int SectionsWidth = SizeColumns(*sgdSections, M,
                                        {"XXXXX", "XXXXX", "XXXXX", "XXXXX", "0.000000X", "00.0000X", "XXX", "XXX",
                                         "XXX", "XXX", "XXX", "XXX"});
  // Before the page has been laid out its real height may be less than the minimum, so the larger
  // of the two is taken.
  const int Height = std::max(FGrids->height(), FGrids->minimumHeight());
  sgdTimeLines->setGeometry(0, 0, TimeLinesWidth, Height);
  sgdSections->setGeometry(TimeLinesWidth + 10, 0, SectionsWidth, Height);
  const int Right = TimeLinesWidth + 10 + SectionsWidth;
  FGrids->setMinimumWidth(Right);
  // The dialog is as wide as the sections grid's right edge + 20.
  if (QWidget* W = window(); W && W != this) W->resize(std::max(W->minimumWidth(), Right + 20), W->height());
}
