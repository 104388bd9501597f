/*
 * Lays out the fuel economy boxes, labels and grid and runs their commands on FPage, which holds
 * the same values as text. A typical command copies the widgets into FPage with ToPage, calls the
 * free function of its own name on it, and shows the result with FromPage, which may also move the
 * focus. FBusy counts the commands in progress and FWriting marks texts or focus being set by
 * code; while either is set, a box that loses the focus starts no validation. The CSV import goes
 * round the boxes: it writes the fuel economy file and then runs tabPitStopsShow to show the page
 * again.
 */
#include "windows/pitwall/FuelEconomyGroup.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <fstream>
#include <mutex>
#include <sstream>

#include "model/FeedBuffer.h"
#include "platform/ini/IniFile.h"
#include "platform/prompts/UserPrompts.h"
#include "platform/ui/QtText.h"
#include "platform/ui/StringGrid.h"
#include "windows/pitwall/core/FuelEconomy.h"

namespace {

// TColor keeps red in its lowest byte and blue in its third, the reverse of a style sheet's
// #RRGGBB, so the bytes are taken from the low end up. 0x0000A5FF gives ff, a5, 00 and so
// "#ffa500". The padding to two digits matters: without it the 00 would shrink to one digit and
// spoil the colour.
void SetTextColor(QLabel* L, TColor C) {
  L->setStyleSheet(QString("color: #%1%2%3")
                       .arg(C & 0xFF, 2, 16, QChar('0'))
                       .arg((C >> 8) & 0xFF, 2, 16, QChar('0'))
                       .arg((C >> 16) & 0xFF, 2, 16, QChar('0')));
}

// Marks a command as running until its scope ends, early returns and exceptions included. It is a
// count and not a flag because commands nest: ImportFuelEconomy calls tabPitStopsShow, so the
// count goes 1, 2, 1 and the import still counts as busy after the inner call.
struct TBusy {
  int& Count;
  explicit TBusy(int& C) : Count(C) { ++Count; }
  ~TBusy() { --Count; }
};

}  // namespace

TFuelEconomyGroup::TFuelEconomyGroup(IUserPrompts& Prompts, QWidget* Parent)
    : QGroupBox("Fuel Economy", Parent), FPrompts(Prompts) {
  setObjectName("grpFuelEconomy");
  auto* Outer = new QVBoxLayout(this);
  auto* Boxes = new QGridLayout;
  Outer->addLayout(Boxes);
  auto label = [this](const char* Name, const QString& Text) {
    auto* L = new QLabel(Text, this);
    L->setObjectName(Name);
    return L;
  };
  // A box's place in FEdits is the number of its TFuelField, which is what lets Edit, ToPage and
  // FromPage index by a plain cast.
  for (int i = 0; i < kFuelFieldCount; ++i) {
    auto* E = new QLineEdit(this);
    E->setObjectName(FuelFieldName(TFuelField(i)));
    FEdits[size_t(i)] = E;
    const TFuelField F = TFuelField(i);
    // textEdited comes only from the user's typing, not from setText, so FromPage can fill the
    // boxes without marking the page as changed. The comparison relies on the order of TFuelField:
    // a field moved behind PerTank_Y no longer counts as a change.
    connect(E, &QLineEdit::textEdited, this, [this, F] {
      if (F <= TFuelField::PerTank_Y) FPage.changed = true;
    });
    // Also bound to the enum's order: the fields up to PaceLaps, and YellowLaps, are validated
    // when the user leaves them. The others are just read by the next ToPage.
    const bool Checked = F <= TFuelField::PaceLaps || F == TFuelField::YellowLaps;
    if (Checked)
      connect(E, &QLineEdit::editingFinished, this, [this, F] {
        // editingFinished also fires when a message box takes the focus. Without this test, a
        // message shown by a running validation would start a second one inside it.
        if (!FWriting && FBusy == 0) validateField(F);
      });
  }
  labGreenUnits = label("labGreenUnits", "MPG");
  labYellowUnits = label("labYellowUnits", "MPG");
  txtGallonsPerLap_G = label("txtGallonsPerLap_G", "g/Lap");
  txtGallonsPerLap_Y = label("txtGallonsPerLap_Y", "g/Lap");
  labDistanceUnits = label("labDistanceUnits", "Miles");
  labCapacityUnits = label("labCapacityUnits", "Gallons");
  labFuelFlowRateUnits = label("labFuelFlowRateUnits", "gal/s");
  labWarnThreshold = label("labWarnThreshold", "Warn");
  labAlertThreshold = label("labAlertThreshold", "Alert");
  using F = TFuelField;
  int Row = 0;
  // Row is captured by reference and grows with each call, so the order of the calls below is the
  // order of the rows on screen.
  auto line = [&](const char* Caption, std::initializer_list<QWidget*> Widgets) {
    Boxes->addWidget(new QLabel(Caption, this), Row, 0);
    int Col = 1;
    for (QWidget* W : Widgets) Boxes->addWidget(W, Row, Col++);
    ++Row;
  };
  // Edit returns what the loop above stored in FEdits, so the rows can be laid out only after that
  // loop.
  line("Green", {Edit(F::FuelEconomy_G), labGreenUnits, Edit(F::PerLap_G), txtGallonsPerLap_G, Edit(F::PerTank_G),
                 new QLabel("Laps/Tank", this)});
  line("Yellow", {Edit(F::FuelEconomy_Y), labYellowUnits, Edit(F::PerLap_Y), txtGallonsPerLap_Y, Edit(F::PerTank_Y),
                  new QLabel("Laps/Tank", this)});
  line("Capacity", {Edit(F::Capacity), labCapacityUnits, new QLabel("Track Length", this),
                    Edit(F::FuelEconomyTrackLength), labDistanceUnits});
  line("Race Laps", {Edit(F::TotalLaps), new QLabel("Pace Laps", this), Edit(F::PaceLaps),
                     new QLabel("Yellow Laps", this), Edit(F::YellowLaps)});
  line("Race Duration", {Edit(F::RaceDuration), new QLabel("Pit Time", this), Edit(F::PitTime),
                         new QLabel("Average Lap", this), Edit(F::AverageLapTime)});
  line("Green Lap Time", {Edit(F::GreenLapTime), new QLabel("Yellow Lap Time", this), Edit(F::YellowLapTime)});
  line("Thresholds",
       {labWarnThreshold, Edit(F::WarnThreshold), labAlertThreshold, Edit(F::AlertThreshold), labFuelFlowRateUnits});
  ckUseIndividualMaxLaps = new QCheckBox("Use Individual MaxLaps", this);
  ckUseIndividualMaxLaps->setObjectName("ckUseIndividualMaxLaps");
  txtStopsRequired = label("txtStopsRequired", "");
  labETAGreen = label("labETAGreen", "");
  labETAYellow = label("labETAYellow", "");
  labTotalLapswYellow = label("labTotalLapswYellow", "");
  btnCalc = new QPushButton("Calc", this);
  btnCalc->setObjectName("btnCalc");
  btnCalc->setToolTip("Calculate Pit Windows based on entered values. Used before the race to calculate pit windows.");
  line("", {ckUseIndividualMaxLaps, btnCalc, txtStopsRequired, labETAGreen, labETAYellow, labTotalLapswYellow});

  sgdFuelEconomy = new TStringGrid(this);
  sgdFuelEconomy->setObjectName("sgdFuelEconomy");
  sgdFuelEconomy->SetColCount(kFuelGridColumns);
  sgdFuelEconomy->SetRowCount(2);
  sgdFuelEconomy->SetFixedCols(2);
  sgdFuelEconomy->SetFixedRows(1);
  sgdFuelEconomy->SetEditable(true);
  sgdFuelEconomy->setToolTip(
      "Edit individual Fuel Economy values. Double click on Car Number to set Custom Car Color .");
  Outer->addWidget(sgdFuelEconomy, 1);
  connect(sgdFuelEconomy, &TStringGrid::mousePressed, this, [this](Qt::MouseButton, Qt::KeyboardModifiers, QPoint P) {
    const TGridCoord C = sgdFuelEconomy->MouseToCell(P);
    setActiveCell(C.Col, C.Row);
  });
  // The signal's own coordinates are not needed: the press that starts the double click has
  // already stored the cell in FPage through setActiveCell.
  connect(sgdFuelEconomy, &TStringGrid::cellDoubleClicked, this, [this](int, int) { setCarColor(); });
  // The look is worked out from FPage and not from the grid's own cells, so the page has to follow
  // the grid. A cell without a custom look keeps what the grid prepared.
  sgdFuelEconomy->SetDrawCellHandler([this](int Col, int Row, const TCellState&, TCellLook& Look) {
    const TFuelCellLook L = sgdFuelEconomyCellLook(FPage, Col, Row, Look.TextColor);
    if (!L.Custom) return;
    Look.Background = L.Fill;
    Look.TextColor = L.Text;
    Look.Text = L.Caption;
  });
  // Carries a typed cell into the page at once, so that the next paint does not work with the old
  // text. The cast turns a negative Row into a huge number, so the one comparison rejects rows on
  // both sides of the range.
  sgdFuelEconomy->OnCellEdited = [this](int Col, int Row) {
    if (size_t(Row) < FPage.Grid.size() && Col >= 0 && Col < kFuelGridColumns)
      FPage.Grid[size_t(Row)][size_t(Col)] = sgdFuelEconomy->Cell(Col, Row);
  };

  auto* Buttons = new QHBoxLayout;
  Outer->addLayout(Buttons);
  btnSave = new QPushButton("Save", this);
  btnSave->setObjectName("btnSave");
  btnSave->setToolTip("Apply and Save Fuel Economy changes.");
  btnReset = new QPushButton("Reset", this);
  btnReset->setObjectName("btnReset");
  btnReset->setToolTip("Apply Fuel Economy to all cars in list, set as default.");
  Buttons->addWidget(btnSave);
  Buttons->addWidget(btnReset);
  Buttons->addStretch();
  connect(btnSave, &QPushButton::clicked, this, [this] { SaveFuelEconomy(); });
  connect(btnReset, &QPushButton::clicked, this, [this] { ResetFuelEconomy(); });
  connect(btnCalc, &QPushButton::clicked, this, [this] { calculatePitWindows(); });

  ppmPitStops.setObjectName("ppmPitStops");
  // The object name given here is the key by which Item finds the action again.
  auto AddItem = [this](const char* Name, const char* Caption, std::function<void()> Work) {
    QAction* A = ppmPitStops.addAction(Caption);
    A->setObjectName(Name);
    connect(A, &QAction::triggered, this, [Work] { Work(); });
  };
  AddItem("mnuImportFuelEconomy", "Import Fuel Economy (CSV)", [this] { ImportFuelEconomy(); });
  AddItem("mnuExportFuelEconomy", "Export Fuel Economy (CSV)", [this] { ExportFuelEconomy(); });
  AddItem("mnuLinkToSpreadsheet", "Link to Spreadsheet", [this] { LinkSpreadsheetToPitStops(); });
  sgdFuelEconomy->setContextMenuPolicy(Qt::CustomContextMenu);
  // The signal reports the point in the grid's coordinates, while popup expects a screen position.
  connect(sgdFuelEconomy, &QWidget::customContextMenuRequested, this,
          [this](QPoint P) { ppmPitStops.popup(sgdFuelEconomy->mapToGlobal(P)); });
}

// The boxes lose the focus while the group goes: no exit handling then.
TFuelEconomyGroup::~TFuelEconomyGroup() {
  // Qt deletes the child boxes in the base class destructor, after FPage and the other members are
  // gone but while connections to this object still stand. A late editingFinished would then run
  // validateField on destroyed members.
  for (QLineEdit* E : FEdits) QObject::disconnect(E, nullptr, this, nullptr);
}

// Returns null when no action has that name.
QAction* TFuelEconomyGroup::Item(const std::string& Name) const {
  for (QAction* A : ppmPitStops.actions())
    if (A->objectName() == Q(Name)) return A;
  return nullptr;
}

// Copies the texts as typed, without parsing them; judging them is left to the page's functions.
void TFuelEconomyGroup::ToPage() {
  for (int i = 0; i < kFuelFieldCount; ++i) FPage.Fields[size_t(i)] = FEdits[size_t(i)]->text().toStdString();
  const int Rows = sgdFuelEconomy->RowCount();
  // One row is kept even when the grid has none, so that the heading row Grid[0] can still be
  // indexed.
  FPage.Grid.resize(size_t(std::max(Rows, 1)));
  for (int r = 0; r < Rows; ++r)
    for (int c = 0; c < kFuelGridColumns; ++c) FPage.Grid[size_t(r)][size_t(c)] = sgdFuelEconomy->Cell(c, r);
}

// Shows the whole page, then moves the focus if a rule asked for it. FWriting is cleared at the
// end whatever it was before, so a caller that had set it finds it off afterwards.
void TFuelEconomyGroup::FromPage() {
  FWriting = true;
  for (int i = 0; i < kFuelFieldCount; ++i) {
    QLineEdit* E = FEdits[size_t(i)];
    const QString T = Q(FPage.Fields[size_t(i)]);
    // setText moves the cursor to the end and drops the undo history, so a box whose text is
    // already right is left alone.
    if (E->text() != T) E->setText(T);
  }
  txtStopsRequired->setText(Q(FPage.StopsRequired));
  labETAGreen->setText(Q(FPage.ETAGreen));
  labETAYellow->setText(Q(FPage.ETAYellow));
  labTotalLapswYellow->setText(Q(FPage.TotalLapswYellow));
  // GreenUnits stands for the whole set of unit texts: while it is empty, the captions from the
  // constructor stay.
  if (!FPage.GreenUnits.empty()) {
    labGreenUnits->setText(Q(FPage.GreenUnits));
    labYellowUnits->setText(Q(FPage.YellowUnits));
    txtGallonsPerLap_G->setText(Q(FPage.PerLapUnits));
    txtGallonsPerLap_Y->setText(Q(FPage.PerLapUnits));
    labDistanceUnits->setText(Q(FPage.DistanceUnits));
    labCapacityUnits->setText(Q(FPage.CapacityUnits));
    labFuelFlowRateUnits->setText(Q(FPage.FuelFlowRateUnits));
  }
  SetTextColor(labWarnThreshold, FPage.WarnLabelColor);
  SetTextColor(labAlertThreshold, FPage.AlertLabelColor);
  // The rows must exist before their cells are written.
  sgdFuelEconomy->SetRowCount(int(FPage.Grid.size()));
  for (size_t r = 0; r < FPage.Grid.size(); ++r)
    for (int c = 0; c < kFuelGridColumns; ++c) sgdFuelEconomy->SetCell(c, int(r), FPage.Grid[r][size_t(c)]);
  sgdFuelEconomy->Invalidate();
  FWriting = false;
  FocusRequested();
}

// The request is cleared before the focus moves, so it is served once. FWriting is set because
// setFocus makes the box that had the focus send editingFinished at once, which would otherwise
// validate that box.
void TFuelEconomyGroup::FocusRequested() {
  if (FPage.Focus == TFuelField::None) return;
  QLineEdit* E = Edit(FPage.Focus);
  FPage.Focus = TFuelField::None;
  FWriting = true;
  E->setFocus();
  FWriting = false;
}

// Works without ToPage: the page is prepared first and the widgets then take its values, so texts
// in the boxes are replaced. FWriting needs no reset here because FromPage clears it.
void TFuelEconomyGroup::tabPitStopsShow() {
  TBusy Busy(FBusy);
  FWriting = true;
  ::tabPitStopsShow(FPage, FPrompts);
  ckUseIndividualMaxLaps->setChecked(FPage.UseIndividualMaxLaps);
  const QFontMetrics M(sgdFuelEconomy->font());
  sgdFuelEconomy->SetColWidth(0, M.horizontalAdvance("XXX") + 5);
  sgdFuelEconomy->SetColWidth(1, M.horizontalAdvance("XXX") + 5);
  sgdFuelEconomy->SetColWidth(2, M.horizontalAdvance("XXXXXXXXXXXXXXXX"));
  // These widths come from the heading texts in Grid[0], so they can be set only after the page
  // function has filled it.
  for (int c = 3; c < kFuelGridColumns; ++c)
    sgdFuelEconomy->SetColWidth(c, M.horizontalAdvance(Q(FPage.Grid[0][size_t(c)])) + 10);
  FromPage();
}

// All boxes are copied, not just Sender's, so the rule sees current values in every field. The
// leading :: is needed in these methods, because the member of the same name hides the free
// function.
void TFuelEconomyGroup::validateField(TFuelField Sender) {
  TBusy Busy(FBusy);
  ToPage();
  ::validateField(FPage, Sender, FPrompts);
  FromPage();
}

void TFuelEconomyGroup::SaveFuelEconomy() {
  TBusy Busy(FBusy);
  ToPage();
  ::SaveFuelEconomy(FPage);
  FromPage();
}

void TFuelEconomyGroup::ResetFuelEconomy() {
  TBusy Busy(FBusy);
  ToPage();
  ::ResetFuelEconomy(FPage);
  FromPage();
}

void TFuelEconomyGroup::setActiveCell(int Col, int Row) {
  FPage.ActiveCol = Col;
  FPage.ActiveRow = Row;
}

void TFuelEconomyGroup::setCarColor() {
  TBusy Busy(FBusy);
  ToPage();
  // The widgets are written only when the page function reports true; otherwise they stay as they
  // are.
  if (::setCarColor(FPage, FPrompts)) FromPage();
}

void TFuelEconomyGroup::calculatePitWindows() {
  TBusy Busy(FBusy);
  ToPage();
  ::calculatePitWindows(FPage, FPrompts);
  FromPage();
}

// A cancelled dialog or an unreadable CSV file ends the import before the fuel economy file is
// opened. TBusy is taken first because the dialogs take the focus from the boxes.
void TFuelEconomyGroup::ImportFuelEconomy() {
  TBusy Busy(FBusy);
  TFileRequest R;
  R.Caption = "Import Fuel Economy List";
  R.Filter = kFuelCsvFilter;
  std::string FileName;
  if (!FPrompts.OpenFileDialog(R, FileName)) return;
  std::ifstream In(FileName, std::ios::binary);
  if (!In) {
    FPrompts.ShowMessage("Cannot open file \"" + FileName + "\".", TMessageKind::Error);
    return;
  }
  std::stringstream S;
  S << In.rdbuf();
  IniFile Ini(FuelEconomyFilePath());
  // Stops before anything is written, so a fuel economy file that could not be read is left as it
  // is. SetCaption is optional and may be unset.
  if (!Ini.LoadError().empty()) {
    if (SetCaption) SetCaption("Error creating FuelEconomy file.");
    return;
  }
  {
    // The lock covers only the import into Ini. It is released before the file is written and a
    // message may open, so other threads do not wait on the user.
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    ImportFuelCsvText(S.str(), Ini);
  }
  std::string Error;
  if (!Ini.UpdateFile(&Error)) FPrompts.ShowMessage(Error, TMessageKind::Error);
  tabPitStopsShow();
}

void TFuelEconomyGroup::ExportFuelEconomy() {
  TBusy Busy(FBusy);
  TFileRequest R;
  R.Caption = "Export Fuel Economy List";
  R.Filter = kFuelCsvFilter;
  R.DefaultExt = "csv";
  std::string FileName;
  if (!FPrompts.SaveFileDialog(R, FileName)) return;
  // Takes in the current cells first, so edits not yet saved are exported too.
  ToPage();
  std::ofstream Out(FileName, std::ios::binary | std::ios::trunc);
  Out << FuelEconomyGridCsv(FPage);
  // Closing before the test flushes the buffer, so a full disk shows up as well. A file that could
  // not be opened leaves the stream failed too, and the one test below catches both.
  Out.close();
  if (!Out) FPrompts.ShowMessage("Cannot write file \"" + FileName + "\".", TMessageKind::Error);
}
