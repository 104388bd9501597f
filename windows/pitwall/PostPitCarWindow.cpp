/*
 * Builds the window with the post-pit settings of two cars and a fuel calculator for one chosen
 * car, and passes edits on to functions that work on a plain state record, FState. An edit handler
 * copies the boxes into FState with ToState, calls the calculation, which may rewrite other
 * fields, and copies the result back with FromState. FBusy and FWriting keep the signals raised
 * along the way from starting a second pass. The marker's colour and size live behind the hooks,
 * so the swatches read them back from there. A popup menu shared by both swatches changes them.
 */
#include "windows/pitwall/PostPitCarWindow.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>

#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "platform/prompts/UserPrompts.h"
#include "platform/ui/Controls.h"
#include "platform/ui/QtText.h"

namespace {

using PF = TPostPitField;

// Marks the window busy for the length of a scope, early returns included. It is a count, not a
// flag, so when one pass starts inside another the window stays busy until the outer one ends.
struct TPostPitBusy {
  int& Count;
  explicit TPostPitBusy(int& C) : Count(C) { ++Count; }
  ~TPostPitBusy() { --Count; }
};

// The table is indexed by the field's value, so its order must follow TPostPitField. The empty
// name at index 8 stands for CarNumber, which is edited in cbxCarNumber instead of a line edit.
const char* BoxName(PF F) {
  static constexpr const char* kNames[] = {"edtPostPitStart",        "edtPostPitRange",       "edtPostPitEnd",
                                           "edtPostPit2Car",         "edtPostPit2Start",      "edtPostPit2Range",
                                           "edtPostPit2End",         "edtPostPitCar",         "",
                                           "edtCustomFuelCapacity",  "edtCustomFuelUsed",     "edtCustomFuelAvailable",
                                           "edtCustomGreenEconomy",  "edtCustomGreenPerLap",  "edtCustomGreenPerTank",
                                           "edtCustomYellowEconomy", "edtCustomYellowPerLap", "edtCustomYellowPerTank"};
  return kNames[size_t(F)];
}

}  // namespace

TfrmPostPitCar::TfrmPostPitCar(THooks Hooks, QWidget* Parent) : QWidget(Parent), FHooks(std::move(Hooks)) {
  setObjectName("frmPostPitCar");
  setWindowTitle("Post Pit Car");
  auto* Grid = new QGridLayout(this);
  for (size_t i = 0; i < FEdits.size(); ++i) {
    const PF F = PF(i);
    // Leaves this slot of FEdits null, which is why the loops over FEdits test the pointer.
    if (F == PF::CarNumber) continue;
    auto* E = new QLineEdit(Q(FState[F]), this);
    E->setObjectName(BoxName(F));
    FEdits[i] = E;
    connect(E, &QLineEdit::editingFinished, this, [this, F] {
      // editingFinished also comes when a box loses the focus, for example to a prompt opened by a
      // running calculation. Without this test that would start another pass on half-updated
      // state.
      if (FWriting || FBusy) return;
      // The ranges rely on the field order: indexes 0 to 7 are the post-pit boxes, 9 to 11 the
      // fuel amounts, and 12 onwards the green and yellow economy figures. A new field has to go
      // into the range whose handler should take it.
      if (F <= PF::PostPitCar)
        UpdateSettings(F);
      else if (F <= PF::CustomFuelAvailable)
        SetCustomFuelAvailable(F);
      else
        setCustomGreenEconomy(F);
    });
  }
  cbxCarNumber = new QComboBox(this);
  cbxCarNumber->setObjectName("cbxCarNumber");
  cbxCarNumber->setEditable(true);
  cbxCarNumber->setEditText(Q(FState[PF::CarNumber]));
  connect(cbxCarNumber, &QComboBox::activated, this, [this](int) {
    if (!FWriting && !FBusy) SelectCar();
  });
  // Lets eventFilter refill the list on a mouse press, before the combo box itself handles the
  // press and opens it.
  cbxCarNumber->installEventFilter(this);
  btnApply = new QPushButton("Apply", this);
  btnApply->setObjectName("btnApply");
  connect(btnApply, &QPushButton::clicked, this, [this] { btnApplyClick(); });
  shpPPS = new TShape(this);
  shpPPS->setObjectName("shpPPS");
  shpPPS2 = new TShape(this);
  shpPPS2->setObjectName("shpPPS2");
  for (TShape* S : {shpPPS, shpPPS2}) {
    S->setFixedHeight(16);
    S->installEventFilter(this);
  }
  auto* labPPS = new QLabel("Post Pit Car", this);
  labPPS->setObjectName("labPPS");
  auto* Label1 = new QLabel("Post Pit Car", this);
  Label1->setObjectName("Label1");

  int Row = 0;
  // Adds one grid row. A caption and a widget each take the next column only when present, so
  // {"Range", box} fills two columns and {nullptr, labPPS} one.
  auto line = [&](std::initializer_list<std::pair<const char*, QWidget*>> Cells) {
    int Col = 0;
    for (const auto& [Caption, W] : Cells) {
      if (Caption) Grid->addWidget(new QLabel(Caption, this), Row, Col++);
      if (W) Grid->addWidget(W, Row, Col++);
    }
    ++Row;
  };
  line({{"Team Car", Edit(PF::PostPitCar)}, {nullptr, labPPS}, {nullptr, shpPPS}});
  line({{"Post Pit Time", Edit(PF::PostPitStart)}, {"Range", Edit(PF::PostPitRange)}, {"End", Edit(PF::PostPitEnd)}});
  line({{"Post Pit Car", Edit(PF::PostPit2Car)}, {nullptr, Label1}, {nullptr, shpPPS2}});
  line(
      {{"Post Pit Time", Edit(PF::PostPit2Start)}, {"Range", Edit(PF::PostPit2Range)}, {"End", Edit(PF::PostPit2End)}});
  auto* labCustomCar = new QLabel("Car #", this);
  labCustomCar->setObjectName("labCustomCar");
  line({{nullptr, labCustomCar}, {nullptr, cbxCarNumber}, {nullptr, btnApply}});
  line({{"Capacity", Edit(PF::CustomFuelCapacity)},
        {"Used", Edit(PF::CustomFuelUsed)},
        {"Available", Edit(PF::CustomFuelAvailable)}});
  auto unitLabel = [this](const char* Name, const std::string& Text) {
    auto* L = new QLabel(Q(Text), this);
    L->setObjectName(Name);
    return L;
  };
  line({{nullptr, nullptr},
        {nullptr, unitLabel("labMPG", FState.labMPG)},
        {nullptr, unitLabel("labGPL", FState.labGPL)},
        {nullptr, unitLabel("labLPT", FState.labLPT)}});
  line({{"Green", Edit(PF::CustomGreenEconomy)},
        {nullptr, Edit(PF::CustomGreenPerLap)},
        {nullptr, Edit(PF::CustomGreenPerTank)}});
  line({{"Yellow", Edit(PF::CustomYellowEconomy)},
        {nullptr, Edit(PF::CustomYellowPerLap)},
        {nullptr, Edit(PF::CustomYellowPerTank)}});

  ppmPPS.setObjectName("ppmPPS");
  QAction* W = ppmPPS.addAction("Set Width");
  W->setObjectName("mnuSetWidth");
  connect(W, &QAction::triggered, this, [this] { SetPPSWidth(); });
  QAction* C = ppmPPS.addAction("Set Color");
  C->setObjectName("mnuSetColor");
  connect(C, &QAction::triggered, this, [this] { mnuSetColorClick(); });
  for (QWidget* L : {static_cast<QWidget*>(labPPS), static_cast<QWidget*>(Label1)}) {
    L->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(L, &QWidget::customContextMenuRequested, this, [this, L](QPoint P) { ppmPPS.popup(L->mapToGlobal(P)); });
  }
  SizeSwatches();
}

// The boxes lose the focus while the window goes: no exit handling then.
TfrmPostPitCar::~TfrmPostPitCar() {
  // The handlers capture this and use its members, while the child boxes are deleted later, by the
  // QWidget base destructor.
  for (QLineEdit* E : FEdits)
    if (E) QObject::disconnect(E, nullptr, this, nullptr);
  QObject::disconnect(cbxCarNumber, nullptr, this, nullptr);
}

QAction* TfrmPostPitCar::Item(const std::string& Name) const {
  for (QAction* A : ppmPPS.actions())
    if (A->objectName() == Q(Name)) return A;
  return nullptr;
}

// Reads the boxes and the combo box into FState. The three unit labels are left out, since their
// text goes one way, from FState to the window.
void TfrmPostPitCar::ToState() {
  for (size_t i = 0; i < FEdits.size(); ++i)
    if (FEdits[i]) FState.Fields[i] = FEdits[i]->text().toStdString();
  FState[PF::CarNumber] = cbxCarNumber->currentText().toStdString();
}

void TfrmPostPitCar::FromState() {
  FWriting = true;
  // Unchanged boxes are skipped because setText moves the cursor to the end and drops the
  // selection and undo history.
  for (size_t i = 0; i < FEdits.size(); ++i)
    if (FEdits[i] && FEdits[i]->text() != Q(FState.Fields[i])) FEdits[i]->setText(Q(FState.Fields[i]));
  if (cbxCarNumber->currentText() != Q(FState[PF::CarNumber])) cbxCarNumber->setEditText(Q(FState[PF::CarNumber]));
  for (auto [Name, Text] :
       {std::pair{"labMPG", &FState.labMPG}, {"labGPL", &FState.labGPL}, {"labLPT", &FState.labLPT}})
    if (auto* L = findChild<QLabel*>(Name)) L->setText(Q(*Text));
  FWriting = false;
}

// A swatch is twice the marker size wide: size 5, also the default without a hook, gives 10
// pixels. The lower bound of 1 applies to a size of 0 or less.
void TfrmPostPitCar::SizeSwatches() {
  const int Size = FHooks.PostPitSize ? FHooks.PostPitSize() : 5;
  for (TShape* S : {shpPPS, shpPPS2}) S->setFixedWidth(std::max(2 * Size, 1));
}

void TfrmPostPitCar::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  FormShow();
}

// Colour and size are fetched again on each show, since the hooks' values can change after the
// window was built.
void TfrmPostPitCar::FormShow() {
  TPostPitBusy Busy(FBusy);
  if (FHooks.PostPitCarColor) shpPPS->SetBrushColor(FHooks.PostPitCarColor());
  SizeSwatches();
  ToState();
  PostPitFormShow(FState, *FHooks.Prompts);
  FromState();
}

// The team car list is handed on only when the team car box itself was edited, and after
// FromState, so the window is already up to date when the hook runs.
void TfrmPostPitCar::UpdateSettings(TPostPitField Sender) {
  TPostPitBusy Busy(FBusy);
  ToState();
  const std::string List = PostPitUpdateSettings(FState, Sender);
  FromState();
  if (Sender == PF::PostPitCar && FHooks.setTeamCar) FHooks.setTeamCar(List);
}

// Clearing and refilling the list also changes the edit text, so the shown text is saved first and
// put back last.
void TfrmPostPitCar::cbxCarNumberDropDown() {
  const QString Shown = cbxCarNumber->currentText();
  FWriting = true;
  cbxCarNumber->clear();
  for (const std::string& N : PostPitCarNumbers()) cbxCarNumber->addItem(Q(N));
  cbxCarNumber->setEditText(Shown);
  FWriting = false;
}

void TfrmPostPitCar::SelectCar() {
  TPostPitBusy Busy(FBusy);
  ToState();
  PostPitSelectCar(FState, *FHooks.Prompts);
  FromState();
}

// The leading :: selects the free function; inside the class the member of the same name would
// hide it.
void TfrmPostPitCar::SetCustomFuelAvailable(TPostPitField Sender) {
  TPostPitBusy Busy(FBusy);
  ToState();
  ::SetCustomFuelAvailable(FState, Sender, *FHooks.Prompts);
  FromState();
}

void TfrmPostPitCar::setCustomGreenEconomy(TPostPitField Sender) {
  TPostPitBusy Busy(FBusy);
  ToState();
  ::setCustomGreenEconomy(FState, Sender, *FHooks.Prompts);
  FromState();
}

// The pit stop page is reloaded only when PostPitApply reports success; the boxes are refreshed
// either way.
void TfrmPostPitCar::btnApplyClick() {
  TPostPitBusy Busy(FBusy);
  ToState();
  const bool Applied = PostPitApply(FState, *FHooks.Prompts);
  FromState();
  if (Applied && FHooks.tabPitStopsShow) FHooks.tabPitStopsShow();
}

void TfrmPostPitCar::SetPPSWidth() {
  TPostPitBusy Busy(FBusy);
  const int32_t Size = FHooks.PostPitSize ? FHooks.PostPitSize() : 5;
  const std::string Answer =
      FHooks.Prompts->InputBox("set Post Pit Car Size", "Enter pixels wide to draw Post Pit Car", std::to_string(Size));
  int32_t NewSize = 0;
  // An answer that is not a whole number leaves the size as it was.
  if (!TryStrToInt(Trim(Answer), NewSize)) return;
  if (FHooks.SetPostPitSize) FHooks.SetPostPitSize(NewSize);
  SizeSwatches();
}

void TfrmPostPitCar::mnuSetColorClick() {
  TPostPitBusy Busy(FBusy);
  // ActiveShape is the swatch last pressed. The second swatch holds its colour itself, whereas the
  // first one's goes through the hooks and is then read back for display.
  if (ActiveShape == shpPPS2) {
    uint32_t Color = shpPPS2->BrushColor();
    if (FHooks.Prompts->ColorDialog(Color)) shpPPS2->SetBrushColor(Color);
    return;
  }
  uint32_t Color = FHooks.PostPitCarColor ? FHooks.PostPitCarColor() : shpPPS->BrushColor();
  if (FHooks.Prompts->ColorDialog(Color) && FHooks.SetPostPitCarColor) FHooks.SetPostPitCarColor(Color);
  if (FHooks.PostPitCarColor) shpPPS->SetBrushColor(FHooks.PostPitCarColor());
}

void TfrmPostPitCar::ShowTeamCar(const std::string& Number) {
  QLineEdit* E = Edit(PF::PostPitCar);
  // Text the user may be typing is not overwritten. FState is not touched here; the next ToState
  // picks the number up from the box.
  if (E->hasFocus()) return;
  FWriting = true;
  E->setText(Q(Number));
  FWriting = false;
}

bool TfrmPostPitCar::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::MouseButtonPress) {
    auto* M = static_cast<QMouseEvent*>(Event);
    if (Watched == shpPPS || Watched == shpPPS2) {
      ActiveShape = static_cast<TShape*>(Watched);
      if (M->button() == Qt::RightButton) ppmPPS.popup(M->globalPosition().toPoint());
      // A press on a swatch ends here, so it does not reach mousePressEvent, which would hide the
      // popup just opened.
      return true;
    }
    // The press is not consumed, so the combo box goes on to open the refilled list.
    if (Watched == cbxCarNumber) cbxCarNumberDropDown();
  }
  return QWidget::eventFilter(Watched, Event);
}

void TfrmPostPitCar::mousePressEvent(QMouseEvent* Event) {
  // A right press elsewhere on the window shows no popup.
  if (Event->button() == Qt::RightButton) ppmPPS.hide();
  QWidget::mousePressEvent(Event);
}
