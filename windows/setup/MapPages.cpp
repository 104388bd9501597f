/*
 * Implements two pages over a port: one with labels, option boxes and edits for a map, the other
 * with edits for GPS calibration. Both read the port's fields as text and write back through
 * SetField and Run, asking the Port hook for the port each time. On the map page an edit is
 * committed alone, the boxes are copied as a set, and a double click on a label runs a command and
 * then reloads. The GPS page reads its values into a TGpsValues, lets the rules change them and
 * writes the whole set back, both on commit and on arrow keys. The GPS page loads itself when
 * shown; the map page has to be loaded by its owner.
 */
#include "windows/setup/MapPages.h"

#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "common/Colors.h"
#include "common/Numeric.h"
#include "model/ColorSettings.h"
#include "platform/ui/Controls.h"
#include "platform/ui/QtText.h"
#include "windows/frame/host/services/SetupPort.h"
#include "windows/setup/core/SetupCore.h"

namespace {

// Without a port, or when the port leaves V alone, the result is empty. The map page's Load then
// shows an unchecked box, uses colour 0 or leaves the label's font as it is.
std::string PortField(ISetupPort* P, const std::string& Name) {
  std::string V;
  if (P) P->Field(Name, V);
  return V;
}

// A leave that commits: another window or a popup taking the focus is none.
bool IsLeave(QEvent* Event) {
  // The type is tested first because the cast to QFocusEvent below is valid only for focus events.
  if (Event->type() != QEvent::FocusOut) return false;
  const Qt::FocusReason R = static_cast<QFocusEvent*>(Event)->reason();
  return R != Qt::ActiveWindowFocusReason && R != Qt::PopupFocusReason;
}

// Numbers 0 to 3 pick the shades in this order; every other number gives DeltaG.
uint32_t DeltaColor(int Which) {
  switch (Which) {
    case 0: return DeltaR1;
    case 1: return DeltaR2;
    case 2: return DeltaR3;
    case 3: return DeltaR;
    default: return DeltaG;
  }
}

}  // namespace

// ---- Track map ------------------------------------------------------------------

TTrackMapPage::TTrackMapPage(TMapPageHooks Hooks, QWidget* Parent) : QWidget(Parent), FHooks(std::move(Hooks)) {
  auto* G = new QGridLayout(this);
  auto* Labels = new QVBoxLayout;
  for (const TMapLabelRow& R : MapLabelRows()) {
    auto* L = new QLabel(R.Caption, this);
    L->setObjectName(R.Label);
    L->setAlignment(Qt::AlignCenter);
    L->setAutoFillBackground(true);
    L->setMinimumSize(120, 16);
    // QLabel has no double-click signal, so the filter has to catch the event.
    L->installEventFilter(this);
    FControls[R.Label] = L;
    Labels->addWidget(L);
  }
  Labels->addStretch(1);
  G->addLayout(Labels, 0, 0, 2, 1);
  auto* Boxes = new QVBoxLayout;
  for (const TMapOptionRow& R : MapOptionRows()) {
    auto* B = new QCheckBox(R.Caption, this);
    B->setObjectName(R.Box);
    // Boxes of rows that are not Loaded are greyed out, and Load leaves them as they were built.
    B->setEnabled(R.Loaded);
    const std::string Name = R.Box;
    connect(B, &QCheckBox::clicked, this, [this, Name] { ApplyMapOptions(Name); });
    FControls[R.Box] = B;
    Boxes->addWidget(B);
  }
  Boxes->addStretch(1);
  G->addLayout(Boxes, 0, 1, 2, 1);
  auto* Edits = new QFormLayout;
  // The references captured here are used only while the constructor runs. The returnPressed
  // lambda inside lives on, so it holds its own copy of the name.
  const auto AddEdit = [&](const char* Name, const char* Caption) {
    auto* E = new QLineEdit(this);
    E->setObjectName(Name);
    E->installEventFilter(this);
    const std::string N = Name;
    connect(E, &QLineEdit::returnPressed, this, [this, N] { CommitEdit(N); });
    FControls[Name] = E;
    Edits->addRow(Caption, E);
    return E;
  };
  for (const TMapEditRow& R : MapEditRows()) AddEdit(R.Edit, R.Caption);
  // Committed with the dialog's "Apply".
  AddEdit("edtPitStopTime", "Pit Stop Time");
  G->addLayout(Edits, 0, 2);
  auto* File = new QHBoxLayout;
  File->addWidget(new QLabel("Track Map", this));
  auto* Map = new QLineEdit(this);
  Map->setObjectName("edtTrackMap");
  // The file name is for display only; another map is chosen with "Browse" or by a double click on
  // this edit.
  Map->setReadOnly(true);
  Map->installEventFilter(this);
  FControls["edtTrackMap"] = Map;
  File->addWidget(Map, 1);
  const auto AddButton = [&](const char* Name, const char* Caption, std::function<void()> Press) {
    auto* B = new QPushButton(Caption, this);
    B->setObjectName(Name);
    // Passing the page as context ends the connection when the page is destroyed, so Press cannot
    // run on a dead page.
    connect(B, &QPushButton::clicked, this, std::move(Press));
    FControls[Name] = B;
    return B;
  };
  const auto LoadTrackMap = [this] {
    // The command comes before Reload, so that the dialog reloads what the command left behind.
    if (ISetupPort* P = Port()) P->Run("LoadMap");
    if (FHooks.Reload) FHooks.Reload();
  };
  File->addWidget(AddButton("btnLoadTrackMap", "Browse", LoadTrackMap));
  auto* Buttons = new QHBoxLayout;
  Buttons->addWidget(AddButton("btnTrackMapAddLabels", "Add Labels", [this] {
    if (ISetupPort* P = Port()) P->Run("mnuAddCustom");
  }));
  Buttons->addWidget(AddButton("btnUnstickCars", "Unstick Cars", [this] {
    if (ISetupPort* P = Port()) P->Run("UnstickCars");
  }));
  auto* Right = new QVBoxLayout;
  Right->addLayout(File);
  Right->addLayout(Buttons);
  Right->addStretch(1);
  G->addLayout(Right, 1, 2);
}

QWidget* TTrackMapPage::Control(const std::string& Name) const {
  const auto It = FControls.find(Name);
  return It == FControls.end() ? nullptr : It->second;
}

void TTrackMapPage::Load() {
  ISetupPort* P = Port();
  if (!P) return;
  // The boxes without their handlers; the two label boxes keep theirs, so
  // a change of either redraws the labels once every box is loaded.
  bool RedrawLabels = false;
  for (const TMapOptionRow& R : MapOptionRows()) {
    if (!R.Loaded) continue;
    auto* B = static_cast<QCheckBox*>(Control(R.Box));
    const bool On = PortField(P, R.Item) == "1";
    // Compared before setChecked, since afterwards the two would be equal. A KeepHandler box that
    // is off while its field reads "1" asks for the redraw; one that already agrees does not.
    if (R.KeepHandler && B->isChecked() != On) RedrawLabels = true;
    const QSignalBlocker Block(B);
    B->setChecked(On);
  }
  for (const TMapEditRow& R : MapEditRows())
    static_cast<QLineEdit*>(Control(R.Edit))->setText(Q(MapEditText(R, PortField(P, R.Field))));
  // This text comes from the hook and not from the port; without the hook the edit keeps what it
  // shows.
  if (FHooks.PitTimeText) static_cast<QLineEdit*>(Control("edtPitStopTime"))->setText(Q(FHooks.PitTimeText()));
  static_cast<QLineEdit*>(Control("edtTrackMap"))->setText(Q(PortField(P, "TrackMapFile")));
  for (const TMapLabelRow& R : MapLabelRows()) {
    auto* L = static_cast<QLabel*>(Control(R.Label));
    // Starting from the label's present palette means that a row with neither colour nor font
    // changes nothing.
    QPalette Pal = L->palette();
    const std::string C = R.Color;
    if (!C.empty()) {
      uint32_t Colour = 0;
      // rfind with position 0 tests for a prefix. The rest is one digit: "Delta:2" ends in '2',
      // which DeltaColor turns into DeltaR3. Any other text is the name of a port field holding
      // the colour as a number, where unusable text counts as 0.
      if (C.rfind("Delta:", 0) == 0)
        Colour = DeltaColor(C.back() - '0');
      else
        Colour = static_cast<uint32_t>(StrToInt64Def(PortField(P, C), 0));
      Pal.setColor(QPalette::Window, ToQColor(Colour));
      // "Track Background" by the labels' readability rule, the other
      // colour labels (black on the blue of "Label Color") by contrast.
      const bool Background = std::string_view(R.Label) == "labBackgroundColor";
      Pal.setColor(QPalette::WindowText,
                   ToQColor(Background ? ReadableLabelColor(Colour, 0) : ContrastColor(Colour, 0)));
    }
    // An empty Font in the row means the label is no font sample. This step follows the colour
    // step, so for a row with both, the font's colours win.
    const std::string FontText = *R.Font ? PortField(P, R.Font) : std::string();
    if (!FontText.empty()) {
      // Name, size, colour, style.
      const QStringList Parts = Q(FontText).split(',');
      // Text with fewer than three parts is ignored. "Sans,12,255,0" gives the family Sans at 12
      // points with text colour 255; the fourth part is not used here.
      if (Parts.size() >= 3) {
        QFont F(Parts[0]);
        // toInt gives 0 for unreadable text, and Qt refuses point sizes of 0 or less, so 1 is the
        // floor.
        F.setPointSize(std::max(1, Parts[1].toInt()));
        // The font has to be set before sizeHint is asked for below, or the minimum size would fit
        // the old font.
        L->setFont(F);
        // Read as 64 bits and then cut to 32, so both a large unsigned number and a negative one
        // keep their low 32 bits: "-1" becomes 0xFFFFFFFF.
        const auto Colour = static_cast<uint32_t>(Parts[2].toLongLong());
        Pal.setColor(QPalette::WindowText, ToQColor(Colour));
        Pal.setColor(QPalette::Window, ToQColor(FontSampleBackground(Colour)));
        // The sample whole, in its font's size.
        L->setMinimumSize((L->sizeHint() + QSize(8, 2)).expandedTo(QSize(120, 16)));
      }
    }
    L->setPalette(Pal);
  }
  if (RedrawLabels) P->Run("DrawTrackMap");
}

void TTrackMapPage::ApplyMapOptions(const std::string& Clicked) {
  ISetupPort* P = Port();
  if (!P) return;
  // Every box, the disabled ones too, in the order of the table.
  for (const TMapOptionRow& R : MapOptionRows())
    P->SetField(R.Item, static_cast<QCheckBox*>(Control(R.Box))->isChecked() ? "1" : "0");
  // The redraw follows the loop so that it sees the new items. The other boxes only write their
  // items.
  if (Clicked == "ckSectionLabels" || Clicked == "ckTimelineLabels") P->Run("DrawTrackMap");
}

void TTrackMapPage::LabelDoubleClicked(const std::string& Label) {
  ISetupPort* P = Port();
  if (!P) return;
  for (const TMapLabelRow& R : MapLabelRows()) {
    if (Label != R.Label) continue;
    if (Label == "labDefaultColor") {
      // A "no", or a missing AskYes hook, does not cancel the command; it runs the variant for All
      // = false.
      const bool All = FHooks.AskYes && FHooks.AskYes("Reset All Car Colors?");
      P->Run(DefaultColorCommand(All));
    } else {
      P->Run(R.Command);
    }
    // The dialog is reloaded first and this page last, so the labels show the colour or font the
    // command has just set.
    if (FHooks.Reload) FHooks.Reload();
    Load();
    return;
  }
}

void TTrackMapPage::CommitEdit(const std::string& Edit) {
  ISetupPort* P = Port();
  if (!P) return;
  // An edit whose name has no row, such as one that is committed elsewhere, falls through the loop
  // and writes nothing.
  for (const TMapEditRow& R : MapEditRows()) {
    if (Edit != R.Edit) continue;
    const auto Write = MapEditWrite(R, static_cast<QLineEdit*>(Control(R.Edit))->text().toStdString());
    // When the rules return no write for the text, the port stays as it was and the text remains
    // in the edit.
    if (!Write) return;
    // All fields are set before the first operation runs, so the operations work with the new
    // values.
    for (const auto& [Field, Value] : Write->Fields) P->SetField(Field, Value);
    for (const std::string& Op : Write->Operations) P->Run(Op);
    return;
  }
}

bool TTrackMapPage::eventFilter(QObject* Watched, QEvent* Event) {
  const std::string Name = Watched->objectName().toStdString();
  if (Event->type() == QEvent::MouseButtonDblClick) {
    if (qobject_cast<QLabel*>(Watched)) {
      LabelDoubleClicked(Name);
      // The double click is consumed here, so the label itself never handles it.
      return true;
    }
    if (Name == "edtTrackMap") {
      if (ISetupPort* P = Port()) P->Run("LoadMap");
      if (FHooks.Reload) FHooks.Reload();
      Load();
      return true;
    }
  }
  // Labels share this filter, so the cast keeps them out of the commit.
  if (IsLeave(Event) && qobject_cast<QLineEdit*>(Watched)) CommitEdit(Name);
  return QWidget::eventFilter(Watched, Event);
}

// ---- GPS Map ----------------------------------------------------------------------

TGpsMapPage::TGpsMapPage(TMapPageHooks Hooks, QWidget* Parent) : QWidget(Parent), FHooks(std::move(Hooks)) {
  auto* Form = new QFormLayout(this);
  for (const TGpsEdit& R : GpsEdits()) {
    auto* E = new QLineEdit(this);
    E->setObjectName(R.Edit);
    E->installEventFilter(this);
    FEdits[R.Edit] = E;
    // Enter in one edit commits the whole page, because Commit reads all the texts together.
    connect(E, &QLineEdit::returnPressed, this, [this] { Commit(); });
    Form->addRow(R.Caption, E);
  }
}

QLineEdit* TGpsMapPage::Edit(const std::string& Name) const {
  const auto It = FEdits.find(Name);
  return It == FEdits.end() ? nullptr : It->second;
}

// Returns false only when there is no port, and then leaves G and Angle as the caller set them.
bool TGpsMapPage::ReadValues(TGpsValues& G, double& Angle) const {
  ISetupPort* P = Port();
  if (!P) return false;
  // The table pairs each field name with the address of its target, so the loop writes straight
  // into the caller's G and Angle.
  const std::pair<const char*, double*> Fields[] = {{"SF_Longitude", &G.SFLongitude},
                                                    {"SF_Latitude", &G.SFLatitude},
                                                    {"LongitudeScale", &G.LongitudeScale},
                                                    {"LatitudeScale", &G.LatitudeScale},
                                                    {"RotationAdjustment", &G.RotationAdjustment},
                                                    {"Angle", &Angle}};
  for (const auto& [Field, Value] : Fields) ReadPortReal(PortField(P, Field), *Value);
  return true;
}

// Angle is left out on purpose of the signature: Commit writes it separately, and only when it has
// changed.
void TGpsMapPage::WriteValues(const TGpsValues& G) {
  ISetupPort* P = Port();
  if (!P) return;
  P->SetField("SF_Longitude", PortRealText(G.SFLongitude));
  P->SetField("SF_Latitude", PortRealText(G.SFLatitude));
  P->SetField("LongitudeScale", PortRealText(G.LongitudeScale));
  P->SetField("LatitudeScale", PortRealText(G.LatitudeScale));
  P->SetField("RotationAdjustment", PortRealText(G.RotationAdjustment));
}

void TGpsMapPage::Load() {
  TGpsValues G;
  double Angle = 0;
  if (!ReadValues(G, Angle)) return;
  // Replaces whatever was typed and not yet committed with the port's values.
  for (const TGpsEdit& R : GpsEdits()) FEdits[R.Edit]->setText(Q(GpsEditText(G, Angle, R.Edit)));
}

void TGpsMapPage::Commit() {
  TGpsValues G;
  double Angle = 0;
  if (!ReadValues(G, Angle)) return;
  // Kept so that "Angle" is written only when CommitGps has altered it; an untouched double
  // compares equal to itself.
  const double OldAngle = Angle;
  // The names used below have to exist in GpsEdits: operator[] would add a null entry for an
  // unknown one, and the call through it would fail.
  const auto Text = [this](const char* E) { return FEdits[E]->text().toStdString(); };
  // The texts are positional, so their order has to match the members of TGpsTexts.
  TGpsTexts T{Text("edtSFLongitude"), Text("edtSFLatitude"), Text("edtLongitudeScale"),
              Text("edtLatitudeScale"), Text("edtGPSRotationAdjustment"), Text("edtMapRotation")};
  CommitGps(G, Angle, T);
  WriteValues(G);
  // ReadValues has just obtained a port, and the hook is relied on to return one again here.
  ISetupPort* P = Port();
  if (Angle != OldAngle) P->SetField("Angle", PortRealText(Angle));
  // CommitGps may rewrite the latitude scale's text. It is put back only if it differs, as setText
  // would move the caret to the end.
  if (Q(T.LatitudeScale) != FEdits["edtLatitudeScale"]->text()) FEdits["edtLatitudeScale"]->setText(Q(T.LatitudeScale));
  // Saved last, once every field is set. This happens at each commit, even if no value has
  // changed.
  P->Run("SaveTrackDefinition");
}

// Starts from the port's values, not from text typed and not yet committed. NudgeGps names the
// edit whose value it changed, and an empty name means the key had no effect. Only that edit is
// refreshed. The track definition is not saved here but when the edit is left, through Commit.
void TGpsMapPage::Nudge(const std::string& Name, TNudgeKey Key, bool Ctrl, bool Shift) {
  TGpsValues G;
  double Angle = 0;
  if (!ReadValues(G, Angle)) return;
  const std::string Changed = NudgeGps(G, Name, Key, Ctrl, Shift);
  if (Changed.empty()) return;
  WriteValues(G);
  FEdits[Changed]->setText(Q(GpsEditText(G, Angle, Changed)));
}

void TGpsMapPage::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  Load();
}

bool TGpsMapPage::eventFilter(QObject* Watched, QEvent* Event) {
  const std::string Name = Watched->objectName().toStdString();
  // The lookup in FEdits limits the arrow keys to this page's own edits; a key without a case
  // below leaves Key empty and nudges nothing.
  if (Event->type() == QEvent::KeyPress && FEdits.count(Name)) {
    auto* K = static_cast<QKeyEvent*>(Event);
    const bool Ctrl = K->modifiers() & Qt::ControlModifier;
    const bool Shift = K->modifiers() & Qt::ShiftModifier;
    std::optional<TNudgeKey> Key;
    switch (K->key()) {
      case Qt::Key_Left: Key = TNudgeKey::Left; break;
      case Qt::Key_Right: Key = TNudgeKey::Right; break;
      case Qt::Key_Up: Key = TNudgeKey::Up; break;
      case Qt::Key_Down: Key = TNudgeKey::Down; break;
      default: break;
    }
    if (Key) Nudge(Name, *Key, Ctrl, Shift);
    // Not consumed: the caret still moves.
  }
  if (IsLeave(Event) && FEdits.count(Name)) Commit();
  return QWidget::eventFilter(Watched, Event);
}
