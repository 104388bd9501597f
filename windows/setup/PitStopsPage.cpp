/*
 * Runs a page of pit stop options whose check boxes follow port fields and whose edits follow
 * stored settings and the live session. Part of the page is a widget the port supplies: AdoptGroup
 * inserts it once, and Control searches it after the page's own map. Load fills the controls while
 * FLoading keeps the event filter from taking that for editing. Double clicks, Enter and loss of
 * focus meet in eventFilter, which picks a handler by object name. LiveSession, TeamCarInfo and
 * LiveCompetitors are touched only under FeedBufferLock, and that lock is released before a
 * message box or hook is called.
 */
#include "windows/setup/PitStopsPage.h"

#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <mutex>

#include "common/Numeric.h"
#include "common/TimeText.h"
#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/SessionRecords.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveSessionRecord.h"
#include "platform/prompts/UserPrompts.h"
#include "platform/ui/Controls.h"
#include "platform/ui/QtText.h"
#include "windows/frame/host/services/SetupPort.h"
#include "windows/setup/core/PitStopsRules.h"
#include "windows/setup/core/SetupCore.h"

namespace {

// One row ties a check box's object name and caption to the port field behind it. The constructor,
// Load and UpdatePitStopSettings all walk the same table, so a new row is enough for a new box.
struct TPitBox {
  const char* Box;
  const char* Caption;
  const char* Item;
};
const TPitBox kPitBoxes[] = {{"ckDrawAllPitStops", "draw All Pitstops", "mnuDrawAllPitStops"},
                             {"ckDrawTireType", "draw Tire Type", "mnuDrawTireType"},
                             {"ckDrawPitLap", "draw Pit Lap #", "mnuDrawPitLap"},
                             {"ckShowAllCarsPitWindows", "Show All Cars", "mnuShowAllPitWindows"},
                             {"ckZoomInPitWindows", "Zoom In", "mnuZoomInPitWindows"}};

// Focus taken by another window or by a popup, such as an edit's context menu, does not count as
// leaving, so unfinished text is not committed.
bool IsPitPageLeave(QEvent* Event) {
  if (Event->type() != QEvent::FocusOut) return false;
  const Qt::FocusReason R = static_cast<QFocusEvent*>(Event)->reason();
  return R != Qt::ActiveWindowFocusReason && R != Qt::PopupFocusReason;
}

// Accepts null. Base is the role a line edit uses for its background; copying the palette first
// keeps its other colours.
void Paint(QWidget* W, TColor Color) {
  if (!W) return;
  QPalette P = W->palette();
  P.setColor(QPalette::Base, ToQColor(Color));
  W->setPalette(P);
}

// Accepts null because the threshold labels exist only once the group has been adopted.
void PaintText(QLabel* L, TColor Color) {
  if (!L) return;
  QPalette P = L->palette();
  P.setColor(QPalette::WindowText, ToQColor(Color));
  L->setPalette(P);
}

// A copy of the session's time units and number format, so that callers can calculate without
// holding the lock.
struct TTimeBase {
  int32_t TimeFactor = 1;
  int32_t Decimals = 3;
  bool Metric = false;
};
TTimeBase SessionBase() {
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  // A TimeFactor of 0 or less becomes 1, because Load divides by it.
  return {LiveSession.TimeFactor > 0 ? LiveSession.TimeFactor : 1, LiveSession.Decimals, LiveSession.Metric};
}

}  // namespace

TPitStopsPage::TPitStopsPage(TPitStopsPageHooks Hooks, QWidget* Parent) : QWidget(Parent), FHooks(std::move(Hooks)) {
  auto* Outer = new QVBoxLayout(this);
  auto* Options = new QGridLayout;
  Outer->addLayout(Options);
  auto* Boxes = new QVBoxLayout;
  for (const TPitBox& B : kPitBoxes) {
    auto* C = new QCheckBox(B.Caption, this);
    C->setObjectName(B.Box);
    // A click on one box writes all of them, so the handler does not need to know which it was.
    connect(C, &QCheckBox::clicked, this, [this] { UpdatePitStopSettings(); });
    FControls[B.Box] = C;
    Boxes->addWidget(C);
  }
  auto* Font = new QLabel("Pit Stop Font", this);
  Font->setObjectName("labPitStopFont");
  Font->setAutoFillBackground(true);
  Font->installEventFilter(this);
  FControls["labPitStopFont"] = Font;
  Boxes->addWidget(Font);
  Options->addLayout(Boxes, 0, 0);
  auto* Edits = new QFormLayout;
  const auto AddEdit = [&](const char* Name, const char* Caption) {
    auto* E = new QLineEdit(this);
    E->setObjectName(Name);
    // Bind and not a plain connection, so that Enter and leaving the edit take the same path.
    Bind(E);
    FControls[Name] = E;
    Edits->addRow(Caption, E);
  };
  AddEdit("edtMinimumPitStopTime", "Minimum Pit Stop Time");
  AddEdit("edtPitStopDigits", "Pit Stop Digits");
  AddEdit("edtPitStopRange", "Range");
  AddEdit("edtFuelFlowRate", "Fuel Rate");
  Options->addLayout(Edits, 0, 1);
  auto* Override = new QCheckBox("Over Ride Average Lap Time", this);
  Override->setObjectName("ckOverrideLapTime");
  connect(Override, &QCheckBox::clicked, this, [this] { OverrideLapTime(); });
  FControls["ckOverrideLapTime"] = Override;
  Options->addWidget(Override, 1, 0);
}

// The page's own controls win over children of the group with the same name. The result is null
// for an unknown name, and for the group's controls until it is adopted.
QWidget* TPitStopsPage::Control(const std::string& Name) const {
  const auto It = FControls.find(Name);
  if (It != FControls.end()) return It->second;
  return FGroup ? FGroup->findChild<QWidget*>(Q(Name)) : nullptr;
}

// Also null when the control is not a line edit. The edits made in the constructor are used
// without a test; those of the group have to be tested.
QLineEdit* TPitStopsPage::EditOf(const std::string& Name) const { return qobject_cast<QLineEdit*>(Control(Name)); }

void TPitStopsPage::Bind(QWidget* W) {
  W->installEventFilter(this);
  if (auto* E = qobject_cast<QLineEdit*>(W)) {
    const std::string Name = W->objectName().toStdString();
    connect(E, &QLineEdit::returnPressed, this, [this, Name] {
      // Enter is turned into a made-up focus loss and handed straight to the filter.
      // OtherFocusReason passes the test in IsPitPageLeave, so the commit runs while the real
      // focus stays in the edit.
      QFocusEvent Out(QEvent::FocusOut, Qt::OtherFocusReason);
      eventFilter(Control(Name), &Out);
    });
  }
}

void TPitStopsPage::AdoptGroup() {
  // Adopting twice would bind the same widgets twice and run each commit double.
  if (FGroup) return;
  ISetupPort* P = Port();
  QWidget* G = P ? P->Page("tabPitStops") : nullptr;
  // With no port or no such page yet nothing is recorded, so the next Load tries again.
  if (!G) return;
  FGroup = G;
  // The cast relies on the constructor's outer QVBoxLayout. Position 0 puts the group above the
  // options, and inserting it makes this page its parent.
  static_cast<QVBoxLayout*>(layout())->insertWidget(0, G, 1);
  G->show();
  // The group's own edits and labels this page handles.
  for (const char* Name : {"edtPitTime", "edtAverageLapTime", "edtWarnThreshold", "edtAlertThreshold",
                           "labWarnThreshold", "labAlertThreshold"})
    if (QWidget* W = G->findChild<QWidget*>(Name)) Bind(W);
  if (auto* Box = G->findChild<QCheckBox*>("ckUseIndividualMaxLaps"))
    connect(Box, &QCheckBox::clicked, this, [this] { ckUseIndividualMaxLapsClick(); });
}

void TPitStopsPage::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  Load();
}

void TPitStopsPage::Load() {
  // Comes first, because the lookups below find the group's controls only after adoption.
  AdoptGroup();
  // Must be cleared again on every way out: a return added before the end of Load would leave the
  // edits unable to commit.
  FLoading = true;
  ISetupPort* P = Port();
  if (P) P->ShowPage("tabPitStops");
  for (const TPitBox& B : kPitBoxes) {
    auto* C = static_cast<QCheckBox*>(Control(B.Box));
    std::string V;
    const QSignalBlocker Block(C);
    // Without a port, or for a field it does not supply, the box is shown unchecked.
    C->setChecked(P && P->Field(B.Item, V) && V == "1");
  }
  std::string FontText;
  if (P && P->Field("Font", FontText)) {
    const QStringList Parts = Q(FontText).split(',');
    // At least family, size and colour are needed: "Sans,10,255" shows the label in Sans at 10
    // points with colour 255. Shorter text leaves the label as it is.
    if (Parts.size() >= 3) {
      QFont F(Parts[0]);
      // Unreadable size text gives 0, which Qt does not accept as a point size, hence the floor of
      // 1.
      F.setPointSize(std::max(1, Parts[1].toInt()));
      Control("labPitStopFont")->setFont(F);
      PaintText(static_cast<QLabel*>(Control("labPitStopFont")), static_cast<TColor>(Parts[2].toLongLong()));
    }
  }
  const TTimeBase T = SessionBase();
  // A missing hook reads as an empty setting, so the conversions below fall back to their
  // defaults.
  const auto Setting = [this](const char* S, const char* K) { return FHooks.Setting ? FHooks.Setting(S, K) : ""; };
  // The stored time is divided by 1000 and by TimeFactor to get the number shown: 25000 gives 25
  // with a TimeFactor of 1 and 2.5 with 10.
  EditOf("edtMinimumPitStopTime")
      ->setText(Q(FormatFixed(StrToFloatDef(Setting("PitStops", "MinimumTime"), 0) / 1000.0 / T.TimeFactor, 2,
                              LocaleDecimalSeparator())));
  EditOf("edtPitStopDigits")->setText(Q(Setting("PitStops", "Digits")));
  // Same scale as the minimum time, but with the session's number of decimals; a negative count is
  // treated as 0.
  EditOf("edtPitStopRange")
      ->setText(Q(FormatFixed(StrToFloatDef(Setting("PitStops", "PitStopRange"), 0) / 1000.0 / T.TimeFactor,
                              std::max(0, T.Decimals), LocaleDecimalSeparator())));
  EditOf("edtFuelFlowRate")->setText(Q(FuelRateText(StrToFloatDef(Setting("PitStops", "FuelFlowRate"), 0), T.Metric)));
  if (QLineEdit* Pit = EditOf("edtPitTime"))
    Pit->setText(Q(SecondsText(StrToFloatDef(Setting("PitStops", "Time"), 0), 6, T.Decimals)));
  {
    // The block keeps the lock to these two reads, so the hooks called further down run without
    // it.
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    if (QLineEdit* W = EditOf("edtWarnThreshold")) W->setText(QString::number(LiveSession.WarningThreshold));
    if (QLineEdit* A = EditOf("edtAlertThreshold")) A->setText(QString::number(LiveSession.AlertThreshold));
  }
  // The fallback colours here and for the alert label have to match those in SetThresholdColor, or
  // the label and the dialog would start from different colours.
  PaintText(qobject_cast<QLabel*>(Control("labWarnThreshold")),
            static_cast<TColor>(StrToInt64Def(Setting("Colors", "Warn"), 0x0000A5FF)));
  PaintText(qobject_cast<QLabel*>(Control("labAlertThreshold")),
            static_cast<TColor>(StrToInt64Def(Setting("Colors", "Alert"), 0x000000FF)));
  if (auto* Box = qobject_cast<QCheckBox*>(Control("ckUseIndividualMaxLaps"))) {
    const QSignalBlocker Block(Box);
    // Without the hook the box is shown unchecked.
    Box->setChecked(FHooks.IndividualMaxLaps && FHooks.IndividualMaxLaps());
  }
  FLoading = false;
}

void TPitStopsPage::UpdatePitStopSettings() {
  ISetupPort* P = Port();
  if (!P) return;
  for (const TPitBox& B : kPitBoxes) P->SetField(B.Item, static_cast<QCheckBox*>(Control(B.Box))->isChecked() ? "1" : "0");
}

void TPitStopsPage::setPitStopFont() {
  if (ISetupPort* P = Port()) P->Run("SetFont");
  // Reads the font back from the port. It also refills the edits that Load covers, so text not yet
  // committed there is replaced.
  Load();
}

void TPitStopsPage::setMinimumPitStopTime() {
  QLineEdit* E = EditOf("edtMinimumPitStopTime");
  // Needs the TimeFactor because the setting is kept in the units that Load divides down for
  // display.
  const auto Units = MinimumPitTimeUnits(E->text().toStdString(), SessionBase().TimeFactor);
  if (!Units) {
    // Red stays: a later good value does not repaint it.
    Paint(E, 0x000000FF);
    return;
  }
  // Stored before the command runs, so that the command can find the new minimum.
  if (FHooks.SetSetting) FHooks.SetSetting("PitStops", "MinimumTime", std::to_string(*Units));
  if (ISetupPort* P = Port()) P->Run("SetMinimumPitStopTime");
}

void TPitStopsPage::PitStopDigitsChanged() {
  QLineEdit* E = EditOf("edtPitStopDigits");
  int32_t V = 0;
  // The tests run left to right: the setting is written only for a whole number, and a missing
  // hook or a refused write counts as bad too. The edit is repainted either way, so a good value
  // clears an earlier bad mark.
  const bool Ok = TryStrToInt(E->text().trimmed().toStdString(), V) && FHooks.SetSetting &&
                  FHooks.SetSetting("PitStops", "Digits", std::to_string(V));
  Paint(E, Ok ? kEditNormal : kEditBad);
}

void TPitStopsPage::SetPitTime() {
  QLineEdit* Pit = EditOf("edtPitTime");
  // The pit time edit belongs to the group; until that is adopted nothing is committed here.
  if (!Pit) return;
  const TTimeBase T = SessionBase();
  // The three texts are evaluated together, which is why leaving any of these edits leads to this
  // method.
  const TPitTimeCommit C = PitTimeCommit(Pit->text().toStdString(), EditOf("edtPitStopRange")->text().toStdString(),
                                         EditOf("edtFuelFlowRate")->text().toStdString(), T.TimeFactor, T.Metric);
  // The settings the rules produced are stored before C.Bad is looked at, so a bad result does not
  // hold them back.
  for (const TSettingWrite& W : C.Settings)
    if (FHooks.SetSetting) FHooks.SetSetting(W.Section, W.Key, W.Value);
  if (C.Bad) {
    Paint(Pit, 0x000000FF);
    return;
  }
  Paint(Pit, kEditApplied);
  if (FHooks.ShowPitStopTime) FHooks.ShowPitStopTime(Pit->text().toStdString());
}

void TPitStopsPage::ThresholdExit(bool Warn) {
  QLineEdit* E = EditOf(Warn ? "edtWarnThreshold" : "edtAlertThreshold");
  if (!E) return;
  const std::string Text = E->text().toStdString();
  const auto Laps = ThresholdLaps(Text);
  // Text without a usable lap count leaves the threshold as it was, and the message is built from
  // that text.
  if (!Laps) {
    if (FHooks.Prompts) FHooks.Prompts->ShowMessage(ThresholdMessage(Text), TMessageKind::Error);
    return;
  }
  // Taken only now, so the message box above never waits for the user while the feed is locked
  // out.
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  (Warn ? LiveSession.WarningThreshold : LiveSession.AlertThreshold) = *Laps;
}

void TPitStopsPage::SetThresholdColor(bool Warn) {
  const char* Key = Warn ? "Warn" : "Alert";
  // The stored colour is what the dialog starts from; the constants apply when there is none.
  uint32_t Color =
      static_cast<uint32_t>(StrToInt64Def(FHooks.Setting ? FHooks.Setting("Colors", Key) : "", Warn ? 0x0000A5FF : 0xFF));
  // The order matters: the dialog opens only if there are prompts, and nothing is stored when it
  // returns false.
  if (FHooks.Prompts && FHooks.Prompts->ColorDialog(Color) && FHooks.SetSetting)
    FHooks.SetSetting("Colors", Key, std::to_string(Color));
  // The label is painted from the setting as read back, not from the dialog's answer; Color steps
  // in only if the setting cannot be read as a number.
  PaintText(qobject_cast<QLabel*>(Control(Warn ? "labWarnThreshold" : "labAlertThreshold")),
            static_cast<TColor>(StrToInt64Def(FHooks.Setting ? FHooks.Setting("Colors", Key) : "", Color)));
}

// Serves both a click on the box and leaving the lap time edit, so it reads the state of both each
// time.
void TPitStopsPage::OverrideLapTime() {
  const bool Checked = static_cast<QCheckBox*>(Control("ckOverrideLapTime"))->isChecked();
  QLineEdit* E = EditOf("edtAverageLapTime");
  const std::string Text = E ? E->text().toStdString() : std::string();
  const TTimeBase T = SessionBase();
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    // Checked before the text is evaluated, so that without a known team car the user gets no
    // message about the lap time.
    if (TeamCarInfo.Number.empty() || FindCompetitor(TeamCarInfo.Number, -1, false) < 0) return;
  }
  const TOverrideValue V = AverageLapOverride(Checked, Text, T.TimeFactor);
  // The rules return either a value or an error text; with no value the competitor keeps its
  // present override.
  if (!V.Value) {
    if (FHooks.Prompts) FHooks.Prompts->ShowMessage(V.Error, TMessageKind::Error);
    return;
  }
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    // Looked up again: the message box may have let the feed run.
    const int32_t Index = FindCompetitor(TeamCarInfo.Number, -1, false);
    if (Index < 0) return;
    LiveCompetitors[static_cast<size_t>(Index)].AverageLapOverride = *V.Value;
  }
  // Called after the block has released the lock, and only when the override was really written.
  if (FHooks.OverrideApplied) FHooks.OverrideApplied();
}

void TPitStopsPage::edtAverageLapTimeDblClick() {
  QLineEdit* E = EditOf("edtAverageLapTime");
  if (!E) return;
  double Units = 0;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    // Only the copy is made under the lock; the text is formatted afterwards. The average is
    // merely filled in here and takes effect when the edit is left, Enter is pressed or the
    // override box is clicked.
    Units = TeamCarInfo.RollingAverage;
  }
  E->setText(Q(SecondsText(Units, 6, SessionBase().Decimals)));
}

void TPitStopsPage::ckUseIndividualMaxLapsClick() {
  auto* Box = qobject_cast<QCheckBox*>(Control("ckUseIndividualMaxLaps"));
  if (Box && FHooks.SetIndividualMaxLaps) FHooks.SetIndividualMaxLaps(Box->isChecked());
}

bool TPitStopsPage::eventFilter(QObject* Watched, QEvent* Event) {
  const std::string Name = Watched->objectName().toStdString();
  if (Event->type() == QEvent::MouseButtonDblClick) {
    if (Name == "labPitStopFont") {
      setPitStopFont();
      // Returning true consumes the double click. For the lap time edit below this also keeps Qt
      // from selecting a word in the text just filled in.
      return true;
    }
    if (Name == "labWarnThreshold" || Name == "labAlertThreshold") {
      SetThresholdColor(Name == "labWarnThreshold");
      return true;
    }
    if (Name == "edtAverageLapTime") {
      edtAverageLapTimeDblClick();
      return true;
    }
  }
  // While Load runs, a focus change must not commit half-filled edits.
  if (!FLoading && IsPitPageLeave(Event)) {
    if (Name == "edtMinimumPitStopTime") setMinimumPitStopTime();
    if (Name == "edtPitStopDigits") PitStopDigitsChanged();
    if (Name == "edtPitTime" || Name == "edtPitStopRange" || Name == "edtFuelFlowRate") SetPitTime();
    if (Name == "edtWarnThreshold") ThresholdExit(true);
    if (Name == "edtAlertThreshold") ThresholdExit(false);
    if (Name == "edtAverageLapTime") OverrideLapTime();
  }
  // A focus loss is passed on even after a commit, since the edit has to handle it as well.
  return QWidget::eventFilter(Watched, Event);
}
