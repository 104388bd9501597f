/*
 * Presents a Qt window for the AKS feed client, its relay and replay. User input flows from the
 * widgets through CopyToClient into the settings of client and relay, and then a button or box
 * click calls the matching client, relay or replay method. Output comes back through the callbacks
 * installed by WireClient, which write to the memo, status panels, JSON tree and box colours. The
 * constructor builds the controls before it wires them, and the destructor removes the callbacks.
 * FormCreate and FormDestroy restore and save the form state, and the client's options are written
 * under FeedBufferLock.
 */
#include "windows/supplier/AKSWindow.h"

#include "engine/input/AKSFeed.h"
#include "engine/input/AKSRelay.h"
#include "engine/input/AKSReplay.h"
#include "engine/input/AKSTexts.h"
#include "model/FeedBuffer.h"
#include "model/LiveTrack.h"
#include "platform/ini/IniFile.h"
#include "platform/prompts/UserPrompts.h"
#include "platform/ui/FormState.h"
#include "platform/ui/Menus.h"
#include "platform/ui/QtText.h"

#include <QScrollBar>
#include <QTextCursor>
#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <mutex>

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

std::string S(const QString& Q) { return Q.toStdString(); }

// A Windows colour value 0x00BBGGRR as a style sheet colour.
QString StyleColor(uint32_t Color) {
  // The low byte is red, so the bytes come out in reverse order: 0x00F0A005 gives "#05a0f0". The
  // width of 2 with a "0" fill keeps the leading zero of a small byte.
  return QString("#%1%2%3")
      .arg(Color & 0xFF, 2, 16, QChar('0'))
      .arg((Color >> 8) & 0xFF, 2, 16, QChar('0'))
      .arg((Color >> 16) & 0xFF, 2, 16, QChar('0'));
}

// A command counts as a login exactly when masking changes its text, so this test follows whatever
// AKSMaskedCommand masks.
bool IsLogin(const std::string& Command) { return AKSMaskedCommand(Command) != Command; }

}  // namespace

// BuildControls looks the built action up by this Name to connect its handler, so the two strings
// must stay equal. The same holds for the tree's popup below.
std::vector<TMenuRow> AKSWindowPopupRows() {
  TMenuRow R;
  R.Name = "mnuClearTrack";
  R.Caption = "Clear Track";
  return {R};
}

std::vector<TMenuRow> AKSTreePopupRows() {
  TMenuRow R;
  R.Name = "mnuClearJSON";
  R.Caption = "Clear";
  return {R};
}

// The order matters: WireClient sets callbacks on FReplay and connects the widgets, so both must
// exist by then, and the resize leads to FormResize, which moves those widgets. AKS and Relay must
// still exist when the destructor runs, because it writes to their ports.
TfrmAKSWindow::TfrmAKSWindow(TfrmAKS& AKS, TAKSRelay& Relay, IUserPrompts& Prompts, QWidget* Parent)
    : QWidget(Parent, Qt::Window | Qt::WindowStaysOnTopHint), FAKS(AKS), FRelay(Relay), FPrompts(Prompts) {
  setObjectName("frmAKS");
  setWindowTitle("AKS V2 Protocol");
  MarkAsForm(*this);
  FReplay = std::make_unique<TAKSReplay>(AKS);
  FReplay->Prompts = &Prompts;
  BuildControls();
  WireClient();
  resize(900, 560);
}

TfrmAKSWindow::~TfrmAKSWindow() {
  // The client outlives the window: its window ports go.
  TAKSPorts& P = FAKS.Ports;
  // The port lambdas capture this window, so a call after its destruction would reach dead
  // widgets. The client's ports are cleared one by one, which leaves a port not set by this window
  // as it is. A port added in WireClient needs its line here too.
  P.Memo = nullptr;
  P.Caption = nullptr;
  P.StatusPanel = nullptr;
  P.BoxColor = nullptr;
  P.StatsVisible = nullptr;
  P.Stats = nullptr;
  P.AKSUnchecked = nullptr;
  P.ServerListChanged = nullptr;
  P.ReplayRunning = nullptr;
  P.AddJSONNode = nullptr;
  // The relay's ports are replaced as a whole by an empty set, so no field has to be listed.
  FRelay.Ports = TAKSRelayPorts();
}

// Widgets in the top panel get fixed coordinates, while the pages and the status bar are laid out
// by Outer. The buttons start at x 0 and get their real place from FormResize. Nothing is
// connected here except the popup menus and the event filters.
void TfrmAKSWindow::BuildControls() {
  auto* Outer = new QVBoxLayout(this);
  Outer->setContentsMargins(0, 0, 0, 0);
  Outer->setSpacing(0);
  FTop = new QWidget(this);
  FTop->setObjectName("pnlTop");
  FTop->setMinimumHeight(112);
  Outer->addWidget(FTop);

  auto Box = [this](const char* Name, const char* Caption, bool Checked, int X, int Y, int W) {
    auto* B = new QCheckBox(Caption, FTop);
    B->setObjectName(Name);
    B->setChecked(Checked);
    B->setGeometry(X, Y, W, 20);
    return B;
  };
  auto Edit = [this](const char* Name, const char* Text, int X, int Y, int W) {
    auto* E = new QLineEdit(Text, FTop);
    E->setObjectName(Name);
    E->setGeometry(X, Y, W, 22);
    return E;
  };
  auto Label = [this](const char* Text, int X, int Y, int W) {
    auto* L = new QLabel(Text, FTop);
    L->setGeometry(X, Y, W, 22);
    return L;
  };
  auto Button = [this](const char* Name, const char* Caption, int Y) {
    auto* B = new QPushButton(Caption, FTop);
    B->setObjectName(Name);
    B->setGeometry(0, Y, 75, 24);
    return B;
  };

  ckAKS = Box("ckAKS", "AKS", false, 5, 5, 50);
  ckSSL = Box("ckSSL", "SSL", false, 58, 5, 50);
  cbxAKSServer = new QComboBox(FTop);
  cbxAKSServer->setObjectName("cbxAKSServer");
  cbxAKSServer->setEditable(true);
  cbxAKSServer->setInsertPolicy(QComboBox::NoInsert);
  // The server shown at first is the one already in the client's settings, so the first
  // CopyToClient writes back the same text.
  cbxAKSServer->setEditText(Q(FAKS.Settings.cbxAKSServer));
  cbxAKSServer->setGeometry(110, 4, 150, 22);
  Label("Port", 265, 4, 30);
  edtAKSPort = Edit("edtAKSPort", "11001", 295, 4, 55);
  Label("Username", 355, 4, 60);
  edtUserName = Edit("edtUserName", "username", 415, 4, 95);
  edtPassword = Edit("edtPassword", "", 515, 4, 95);
  edtPassword->setEchoMode(QLineEdit::Password);
  edtPassword->setStyleSheet("QLineEdit { lineedit-password-character: 42; }");  // masked with "*"
  ckPassword = Box("ckPassword", "Password", false, 615, 5, 85);
  ckPassword->setToolTip("Show/Hide password");
  btnLogin = Button("btnLogin", "Login", 3);
  btnReset = Button("btnReset", "Reset", 3);
  btnRefresh = Button("btnRefresh", "Refresh", 30);

  int X = 5;
  // Hands out the x position for a box of width W and moves on by W plus a gap of 3. From X = 5,
  // Next(65) returns 5 and leaves 73, and Next(95) then returns 73 and leaves 171. X is set back
  // to 5 for the second row.
  auto Next = [&X](int W) {
    const int At = X;
    X += W + 3;
    return At;
  };
  ckTiming = Box("ckTiming", "Timing", true, Next(65), 32, 65);
  ckTimingLoops = Box("ckTimingLoops", "TimingLoops", true, Next(95), 32, 95);
  ckTimingPitInOut = Box("ckTimingPitInOut", "Pit In/Out", true, Next(85), 32, 85);
  ckTimingStints = Box("ckTimingStints", "Stints", true, Next(65), 32, 65);
  ckLiveEvents = Box("ckLiveEvents", "Live Events", true, Next(95), 32, 95);
  ckWeather = Box("ckWeather", "Weather", true, Next(75), 32, 75);
  ckRaceControl = Box("ckRaceControl", "Race Control", true, Next(100), 32, 100);
  ckGPS = Box("ckGPS", "GPS", true, Next(50), 32, 50);
  ckRGPS = Box("ckRGPS", "RGPS", true, Next(60), 32, 60);
  cktelemEvent = Box("cktelemEvent", "telem", true, Next(60), 32, 60);
  X = 5;
  ckProcessAKS = Box("ckProcessAKS", "Process AKS", false, Next(100), 58, 100);
  ckAKSThread = Box("ckAKSThread", "Thread", false, Next(70), 58, 70);
  ckAKSPriority = Box("ckAKSPriority", "AKS Priority", false, Next(100), 58, 100);
  ckAKSPriority->setToolTip("Use AKS data before RMON");
  ckIgnoreClassColors = Box("ckIgnoreClassColors", "Ignore Class Colors", false, Next(140), 58, 140);
  ckUseLightColors = Box("ckUseLightColors", "Light Class Colors", false, Next(135), 58, 135);
  ckAKSRelayServer = Box("ckAKSRelayServer", "Relay", false, Next(90), 58, 90);
  edtAKSRelayServerPort = Edit("edtAKSRelayServerPort", "11001", Next(55), 57, 55);
  btnReplay = Button("btnReplay", "Replay", 57);
  // Right clicks on the button are caught in eventFilter, since the clicked signal reports the
  // left button.
  btnReplay->installEventFilter(this);

  Label("Command", 5, 85, 60);
  cbxCommand = new QComboBox(FTop);
  cbxCommand->setObjectName("cbxCommand");
  cbxCommand->setEditable(true);
  cbxCommand->setInsertPolicy(QComboBox::NoInsert);
  cbxCommand->setGeometry(70, 85, 400, 22);
  btnSend = Button("btnSend", "Send", 84);
  // In an editable combo box the keys go to the inner line edit, so the filter sits there and not
  // on the combo box.
  cbxCommand->lineEdit()->installEventFilter(this);
  cbxAKSServer->lineEdit()->installEventFilter(this);

  pgMain = new QTabWidget(this);
  pgMain->setObjectName("pgMain");
  auto* LogPage = new QWidget;
  auto* LogLayout = new QVBoxLayout(LogPage);
  auto* LogBoxes = new QHBoxLayout;
  ckDisplayLog = new QCheckBox("Display Log", LogPage);
  ckDisplayLog->setObjectName("ckDisplayLog");
  ckVerboseLog = new QCheckBox("Verbose", LogPage);
  ckVerboseLog->setObjectName("ckVerboseLog");
  LogBoxes->addWidget(ckDisplayLog);
  LogBoxes->addWidget(ckVerboseLog);
  LogBoxes->addStretch();
  LogLayout->addLayout(LogBoxes);
  mmoResults = new QPlainTextEdit(LogPage);
  mmoResults->setObjectName("mmoResults");
  mmoResults->setReadOnly(true);
  // Beyond 10000 lines the oldest ones are dropped, which bounds the memory of a long running log.
  mmoResults->setMaximumBlockCount(10000);
  LogLayout->addWidget(mmoResults);
  pgMain->addTab(LogPage, "Log");

  auto* JsonPage = new QWidget;
  auto* JsonLayout = new QVBoxLayout(JsonPage);
  ckDisplayJSON = new QCheckBox("Display JSON", JsonPage);
  ckDisplayJSON->setObjectName("ckDisplayJSON");
  JsonLayout->addWidget(ckDisplayJSON);
  TreeView = new QTreeWidget(JsonPage);
  TreeView->setObjectName("TreeView");
  TreeView->setHeaderHidden(true);
  JsonLayout->addWidget(TreeView);
  ppmTree = new QMenu(this);
  ppmTree->setObjectName("ppmTree");
  const TBuiltMenu Tree = BuildPopupMenu(*ppmTree, AKSTreePopupRows(), this);
  AttachPopupMenu(*TreeView, *ppmTree);
  QObject::connect(Tree.Item("mnuClearJSON"), &QAction::triggered, this, [this] { mnuClearJSONClick(); });
  pgMain->addTab(JsonPage, "JSON");

  auto* StatsPage = new QWidget;
  auto* StatsLayout = new QVBoxLayout(StatsPage);
  mmoAKSstats = new QPlainTextEdit(StatsPage);
  mmoAKSstats->setObjectName("mmoAKSstats");
  mmoAKSstats->setReadOnly(true);
  StatsLayout->addWidget(mmoAKSstats);
  pgMain->addTab(StatsPage, "Stats");
  // Index 1 is the JSON page. The order of the addTab calls fixes these numbers, and the
  // StatsVisible port relies on the Stats page being index 2.
  pgMain->setCurrentIndex(1);
  // The page control keeps 5 pixels to the right edge and to the status bar.
  auto* PageRow = new QHBoxLayout;
  PageRow->setContentsMargins(0, 0, 5, 0);
  PageRow->addWidget(pgMain);
  Outer->addLayout(PageRow, 1);
  Outer->addSpacing(5);

  StatusBar = new QStatusBar(this);
  StatusBar->setObjectName("StatusBar");
  StatusBar->setSizeGripEnabled(false);
  for (int I = 0; I < 3; ++I) {
    StatusPanels[I] = new QLabel(StatusBar);
    // The third panel takes the spare width; the first two stay as wide as their text needs.
    StatusBar->addWidget(StatusPanels[I], I == 2 ? 1 : 0);
  }
  Outer->addWidget(StatusBar);

  ppmWindow = new QMenu(this);
  ppmWindow->setObjectName("ppmWindow");
  const TBuiltMenu Window = BuildPopupMenu(*ppmWindow, AKSWindowPopupRows(), this);
  AttachPopupMenu(*FTop, *ppmWindow);
  QObject::connect(Window.Item("mnuClearTrack"), &QAction::triggered, this, [this] { mnuClearTrackClick(); });
}

// Connects both directions: ports of the client, the relay and the replay that write to widgets,
// then widget signals that call into them. It ends with a first CopyToClient, so the settings
// match the boxes before any click.
void TfrmAKSWindow::WireClient() {
  TAKSPorts& P = FAKS.Ports;
  P.Memo = [this](const std::string& Line) { Memo(Line); };
  P.Caption = [this](const std::string& Text) { setWindowTitle(Q(Text)); };
  P.StatusPanel = [this](int Panel, const std::string& Text) {
    // There are three panels, 0 to 2; a text for another number is ignored.
    if (Panel >= 0 && Panel < 3) StatusPanels[Panel]->setText(Q(Text));
  };
  P.BoxColor = [this](const std::string& Caption, uint32_t Color) {
    // The box is found by its visible caption, so renaming a box here also changes which colour
    // messages reach it. A caption that matches none of the listed boxes has no effect.
    for (QCheckBox* B : {ckTiming, ckWeather, ckRaceControl, ckGPS, ckRGPS, cktelemEvent, ckTimingPitInOut,
                         ckTimingStints, ckLiveEvents})
      if (S(B->text()) == Caption) B->setStyleSheet("QCheckBox { background-color: " + StyleColor(Color) + "; }");
  };
  P.StatsVisible = [this] { return pgMain->currentIndex() == 2; };
  P.Stats = [this](const std::string& Text) { mmoAKSstats->setPlainText(Q(Text)); };
  P.AKSUnchecked = [this] {
    // Blocking the signals keeps this uncheck from emitting toggled, so CopyToClient does not run
    // from here. The relay's Unchecked port below does the same for its own box.
    const QSignalBlocker Block(ckAKS);
    ckAKS->setChecked(false);
  };
  P.ServerListChanged = [this] { ServerListToCombo(); };
  P.ReplayRunning = [this] { return FReplay->Active(); };
  P.AddJSONNode = [this](const std::string& Name, const TJson* Value) { AddJSONNode(nullptr, Name, Value); };

  FRelay.Ports.Message = [this](const std::string& Text) { FPrompts.ShowMessage(Text, TMessageKind::Warning); };
  FRelay.Ports.Unchecked = [this] {
    const QSignalBlocker Block(ckAKSRelayServer);
    ckAKSRelayServer->setChecked(false);
  };
  FRelay.Ports.Caption = [this](const std::string& Text) { ckAKSRelayServer->setText(Q(Text)); };
  FRelay.Ports.PeerClosed = [this](const std::string& Text) { Memo(Text); };

  FReplay->CaptionChanged = [this](const std::string& Caption) { btnReplay->setText(Q(Caption)); };
  FReplay->StatusPanel = [this](int Panel, const std::string& Text) {
    if (Panel >= 0 && Panel < 3) StatusPanels[Panel]->setText(Q(Text));
  };
  FReplay->Memo = [this](const std::string& Line) { Memo(Line); };

  // Every box and edit is copied into the client before its click runs.
  for (QCheckBox* B : findChildren<QCheckBox*>())
    QObject::connect(B, &QCheckBox::toggled, this, [this] { CopyToClient(); });
  // The edits are listed by name, which leaves out the line edits inside the combo boxes. The
  // server combo box is connected separately below, and the command box is read when it is sent.
  for (QLineEdit* E : {edtAKSPort, edtUserName, edtPassword, edtAKSRelayServerPort})
    QObject::connect(E, &QLineEdit::textChanged, this, [this] { CopyToClient(); });
  QObject::connect(cbxAKSServer, &QComboBox::currentTextChanged, this, [this] { CopyToClient(); });

  // Qt emits toggled before clicked, so CopyToClient has already stored the new state when this
  // handler runs. Setting a box from code emits toggled but not clicked, so it updates the
  // settings without starting an action.
  QObject::connect(ckAKS, &QCheckBox::clicked, this, [this] { FAKS.toggleAKS(); });
  QObject::connect(ckPassword, &QCheckBox::clicked, this, [this] { togglePassword(); });
  QObject::connect(btnLogin, &QPushButton::clicked, this, [this] { FAKS.Login(); });
  QObject::connect(btnReset, &QPushButton::clicked, this, [this] { FAKS.ResetAKS(); });
  QObject::connect(btnRefresh, &QPushButton::clicked, this, [this] { FAKS.RefreshAKS(true); });
  // Five boxes share one handler. It can tell them apart by the state that CopyToClient has just
  // stored, ckTiming in the settings and the other four in the options.
  for (QCheckBox* B : {ckTiming, ckTimingLoops, ckTimingPitInOut, ckTimingStints, ckLiveEvents})
    QObject::connect(B, &QCheckBox::clicked, this, [this] { FAKS.toggleTiming(); });
  QObject::connect(ckWeather, &QCheckBox::clicked, this, [this] { FAKS.toggleWeather(); });
  QObject::connect(ckRaceControl, &QCheckBox::clicked, this, [this] { FAKS.toggleRaceControl(); });
  QObject::connect(ckGPS, &QCheckBox::clicked, this, [this] { FAKS.togglegps(); });
  QObject::connect(ckRGPS, &QCheckBox::clicked, this, [this] { FAKS.toggleRGPS(); });
  QObject::connect(cktelemEvent, &QCheckBox::clicked, this, [this] { FAKS.toggleTelemEvent(); });
  QObject::connect(ckProcessAKS, &QCheckBox::clicked, this, [this] { checkTmrHealth(); });
  QObject::connect(ckAKSThread, &QCheckBox::clicked, this, [this] { checkTmrHealth(); });
  QObject::connect(ckAKSRelayServer, &QCheckBox::clicked, this, [this] { FRelay.toggleAKSRelayServer(); });
  QObject::connect(btnSend, &QPushButton::clicked, this, [this] { btnSendClick(); });
  QObject::connect(btnReplay, &QPushButton::clicked, this, [this] { FReplay->Replay(); });
  CopyToClient();
}

// Copies the whole form each time instead of the one changed widget, so it can be called at any
// moment and repeated without harm. A new box that the client should see needs a line here; the
// toggled connection alone carries no value.
void TfrmAKSWindow::CopyToClient() {
  TAKSSettings& A = FAKS.Settings;
  A.ckAKS = ckAKS->isChecked();
  A.ckSSL = ckSSL->isChecked();
  A.cbxAKSServer = S(cbxAKSServer->currentText());
  A.edtAKSPort = S(edtAKSPort->text());
  A.edtUserName = S(edtUserName->text());
  A.edtPassword = S(edtPassword->text());
  A.ckTiming = ckTiming->isChecked();
  A.ckWeather = ckWeather->isChecked();
  A.ckRaceControl = ckRaceControl->isChecked();
  A.ckGPS = ckGPS->isChecked();
  A.ckRGPS = ckRGPS->isChecked();
  A.ckTelem = cktelemEvent->isChecked();
  A.ckProcessAKS = ckProcessAKS->isChecked();
  A.ckThread = ckAKSThread->isChecked();
  A.ckDisplayJSON = ckDisplayJSON->isChecked();
  // Runs after the channel boxes have been written to the settings, so that what is published is
  // the new state.
  FAKS.PublishChannelBoxes();
  {
    // These options live in the client's context and are changed together under the lock, so
    // another holder of FeedBufferLock does not see half of a change. The mutex is recursive, so a
    // thread that already holds it can come through here.
    Guard Lock(FeedBufferLock);
    TAKSOptions& O = FAKS.Context().Options;
    O.AKSPriority = ckAKSPriority->isChecked();
    O.TimingLoops = ckTimingLoops->isChecked();
    O.IgnoreClassColors = ckIgnoreClassColors->isChecked();
    O.UseLightColors = ckUseLightColors->isChecked();
    O.DisplayLog = ckDisplayLog->isChecked();
    O.VerboseLog = ckVerboseLog->isChecked();
    O.LiveEvents = ckLiveEvents->isChecked();
    O.TimingPitInOut = ckTimingPitInOut->isChecked();
    O.TimingStints = ckTimingStints->isChecked();
  }
  FRelay.Settings.ckAKSRelayServer = ckAKSRelayServer->isChecked();
  FRelay.Settings.edtAKSRelayServerPort = S(edtAKSRelayServerPort->text());
}

void TfrmAKSWindow::ServerListToCombo() {
  // Clearing the combo box would otherwise report an empty server name and CopyToClient would
  // store it. The typed text is kept aside and put back, even if it is not in the new list.
  const QSignalBlocker Block(cbxAKSServer);
  const QString Text = cbxAKSServer->currentText();
  cbxAKSServer->clear();
  for (const std::string& Item : FAKS.Settings.cbxAKSServer_Items) cbxAKSServer->addItem(Q(Item));
  cbxAKSServer->setEditText(Text);
}

void TfrmAKSWindow::Memo(const std::string& Line) {
  // The memo shows CR LF separated text as lines of its own.
  QString Text = Q(Line);
  // appendPlainText starts a new line by itself, so one trailing line break is cut off to avoid an
  // empty line: "a\r\nb\r\n" is shown as the two lines a and b.
  Text.replace("\r\n", "\n");
  if (Text.endsWith('\n')) Text.chop(1);
  mmoResults->appendPlainText(Text);
  // The log follows its newest line.
  mmoResults->moveCursor(QTextCursor::End);
  mmoResults->verticalScrollBar()->setValue(mmoResults->verticalScrollBar()->maximum());
}

// ---- Settings

void TfrmAKSWindow::FormCreate(const IniFile& Ini) {
  // LoadFormState reads through a non-const object; a copy of the content
  // keeps the caller's file untouched.
  IniFile Content;
  Content.LoadFromString(Ini.ToString());
  {
    // Restored states run no click.
    std::vector<std::unique_ptr<QSignalBlocker>> Blocks;
    // The blockers live until the end of this block, so the boxes change without calling
    // CopyToClient; the call at the end of the method makes up for it.
    for (QCheckBox* B : findChildren<QCheckBox*>()) Blocks.push_back(std::make_unique<QSignalBlocker>(B));
    LoadFormState(*this, Content);
  }
  // The client's server list is rebuilt from the restored combo box, the opposite direction of
  // ServerListToCombo.
  FAKS.Settings.cbxAKSServer_Items.clear();
  for (int I = 0; I < cbxAKSServer->count(); ++I)
    FAKS.Settings.cbxAKSServer_Items.push_back(S(cbxAKSServer->itemText(I)));
  // A LOGIN never stays in the command history.
  for (int I = cbxCommand->count() - 1; I >= 0; --I)
    if (IsLogin(S(cbxCommand->itemText(I)))) cbxCommand->removeItem(I);
  if (IsLogin(S(cbxCommand->currentText()))) cbxCommand->setEditText("");
  // A missing key keeps the present interval. The lower bound is applied before the cast, since a
  // negative number would turn into a huge unsigned interval: -5 becomes 1 here, and 0 for
  // tmrProcessAKS below.
  FAKS.tmrPing.SetInterval(
      uint32_t(std::max(1, Ini.ReadInteger("frmAKS", "tmrPing", int32_t(FAKS.tmrPing.Interval())))));
  FAKS.tmrProcessAKS.SetInterval(
      uint32_t(std::max(0, Ini.ReadInteger("frmAKS", "tmrProcessAKS", int32_t(FAKS.tmrProcessAKS.Interval())))));
  FAKS.tmrHealth.SetInterval(1000);
  // The restored box sent no signal, so the echo mode has to be brought in line by hand.
  togglePassword();
  ReadAKSRelaySettings(Ini, FRelay.Settings);
  // Comes last, so for the relay box and its port the values shown in the form replace those just
  // read.
  CopyToClient();
}

// Writes the relay settings and timer intervals, then the form state. For the save the password
// box and the command are changed for a moment, with their signals blocked, and then put back as
// the user had them.
void TfrmAKSWindow::FormDestroy(IniFile& Ini) {
  CopyToClient();
  WriteAKSRelayClient(Ini, FRelay.Settings);
  Ini.WriteInteger("frmAKS", "tmrPing", int32_t(FAKS.tmrPing.Interval()));
  Ini.WriteInteger("frmAKS", "tmrHealth", int32_t(FAKS.tmrHealth.Interval()));
  Ini.WriteInteger("frmAKS", "tmrProcessAKS", int32_t(FAKS.tmrProcessAKS.Interval()));
  // The password box is saved masked so that it is stored protected, also
  // while "Password" shows it in clear; a typed LOGIN is not kept.
  const QLineEdit::EchoMode Echo = edtPassword->echoMode();
  const QString Command = cbxCommand->currentText();
  {
    const QSignalBlocker Block(edtPassword);
    const QSignalBlocker BlockCommand(cbxCommand);
    edtPassword->setEchoMode(QLineEdit::Password);
    if (IsLogin(S(Command))) cbxCommand->setEditText("");
    // A failed save gives a warning and goes on, so the lines after it still restore the echo mode
    // and the command.
    try {
      SaveFormState(*this, Ini, true);
    } catch (const std::exception& E) {
      FPrompts.ShowMessage(std::string("The supplier feed settings could not be saved: ") + E.what(),
                           TMessageKind::Warning);
    }
    edtPassword->setEchoMode(Echo);
    cbxCommand->setEditText(Command);
  }
}

// ---- Handlers

void TfrmAKSWindow::togglePassword() {
  // Changes how the text is drawn, not the text itself, so the client's password stays the same.
  edtPassword->setEchoMode(ckPassword->isChecked() ? QLineEdit::Normal : QLineEdit::Password);
}

void TfrmAKSWindow::checkTmrHealth() {
  // Called for a click in either direction, so unchecking a box also starts the timer if it is
  // stopped. A timer that is already running is left alone.
  if (!FAKS.tmrHealth.Enabled()) FAKS.tmrHealth.SetEnabled(true);
}

void TfrmAKSWindow::btnSendClick() {
  // Without a connection nothing is sent or logged, and the typed command stays in the box.
  if (!FAKS.SocketConnected()) return;
  const std::string Text = S(cbxCommand->currentText());
  // The log gets the masked form, while SendCommand below gets the text as typed.
  Memo("Connected, trying command:" + AKSMaskedCommand(Text));
  FAKS.SendCommand(Text);
  // A LOGIN typed by hand is sent, but neither kept in the box nor listed.
  if (IsLogin(Text)) cbxCommand->setEditText("");
}

// Returns true when the key has been dealt with, so that the line edit does not see it as well.
// Ctrl+Del removes the current text from the history, and Enter adds it to the history and sends
// it.
bool TfrmAKSWindow::CommandKeyDown(int Key, Qt::KeyboardModifiers Modifiers) {
  if (Key == Qt::Key_Delete && (Modifiers & Qt::ControlModifier)) {
    const int At = cbxCommand->findText(cbxCommand->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (At >= 0) {
      const QString Text = cbxCommand->currentText();
      cbxCommand->removeItem(At);
      // Removing an entry can change the edit text, so the user's text is put back.
      cbxCommand->setEditText(Text);
    }
    // Also consumed when the text is not in the history; otherwise the line edit would run its own
    // Ctrl+Del and delete a word.
    return true;
  }
  if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
    const QString Text = cbxCommand->currentText();
    // A login is never listed, and a text already present is not added twice. The comparison
    // respects case, so "abc" and "ABC" are two entries. A new command goes to the top.
    if (!IsLogin(S(Text)) && cbxCommand->findText(Text, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) {
      const QSignalBlocker Block(cbxCommand);
      cbxCommand->insertItem(0, Text);
      cbxCommand->setEditText(Text);
    }
    btnSend->click();
    return true;
  }
  return false;
}

// Ctrl+Del removes the shown server from both the combo box and the client's list, so a later
// ServerListToCombo does not bring it back. With a, b and c listed and b shown, a and c remain and
// a becomes the current server. Other keys return false and go on to the line edit.
bool TfrmAKSWindow::cbxAKSServerKeyDown(int Key, Qt::KeyboardModifiers Modifiers) {
  if (Key != Qt::Key_Delete || !(Modifiers & Qt::ControlModifier)) return false;
  const QString Text = cbxAKSServer->currentText();
  const int At = cbxAKSServer->findText(Text, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (At < 0) return true;
  try {
    cbxAKSServer->removeItem(At);
    auto& Items = FAKS.Settings.cbxAKSServer_Items;
    Items.erase(std::remove(Items.begin(), Items.end(), S(Text)), Items.end());
    if (cbxAKSServer->count() > 0) cbxAKSServer->setCurrentIndex(0);
    CopyToClient();
  } catch (...) {
    setWindowTitle("Could not delete AKS Server: " + Text);
  }
  return true;
}

void TfrmAKSWindow::mnuClearJSONClick() { TreeView->clear(); }

void TfrmAKSWindow::mnuClearTrackClick() {
  // Held for the whole clearing, so the lists and their section counts change as one step for
  // others that take this lock.
  Guard Lock(FeedBufferLock);
  TrackData.SectionList.clear();
  TrackData.SpeedTraps.clear();
  TrackData.PitSections.clear();
  TrackData.StandardSections.clear();
  TrackData.CustomSectionList.clear();
  TrackData.TimeLines.clear();
  TrackData.TrackDefinition.clear();
  TrackData.SpareDefinition.clear();
  TrackData.Sections = 0;
  TrackData.LSections = 0;
  TrackData.SPSections = 0;
}

// Converts the value to plain nodes first, builds the items as a detached branch and attaches it
// in one go. Without a Parent the branch becomes a new top level entry of the tree, which then
// owns it.
void TfrmAKSWindow::AddJSONNode(QTreeWidgetItem* Parent, const std::string& Prefix, const TJson* Value) {
  const TAKSJsonNode Node = AKSJsonNode(Prefix, Value);
  // A lambda cannot call itself by name, so it is passed to itself as Self. The written return
  // type is needed for the recursion to compile.
  auto Build = [](auto& Self, const TAKSJsonNode& N) -> QTreeWidgetItem* {
    auto* Item = new QTreeWidgetItem(QStringList{Q(N.Text)});
    for (const TAKSJsonNode& C : N.Children) Item->addChild(Self(Self, C));
    return Item;
  };
  QTreeWidgetItem* Item = Build(Build, Node);
  if (Parent)
    Parent->addChild(Item);
  else
    TreeView->addTopLevelItem(Item);
}

// ---- Events

void TfrmAKSWindow::closeEvent(QCloseEvent* Event) {
  // Closing just hides the window. It stays alive, so its ports, its settings and a replay go on
  // working.
  Event->ignore();
  hide();
}

void TfrmAKSWindow::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  FormResize();
}

// Places the buttons from the right edge, each from one that has already been moved, so the order
// counts. With a width of 900 and buttons 75 wide, Reset goes to 820, Login to 740 and Send to
// 820. The command box at x 70 then gets 820 - 5 - 70 = 745 pixels, and never less than 50.
void TfrmAKSWindow::FormResize() {
  const int Right = FTop->width();
  btnReset->move(Right - 5 - btnReset->width(), btnReset->y());
  btnLogin->move(btnReset->x() - 5 - btnLogin->width(), btnLogin->y());
  btnRefresh->move(btnReset->x(), btnRefresh->y());
  btnReplay->move(btnLogin->x(), btnReplay->y());
  btnSend->move(Right - 5 - btnSend->width(), btnSend->y());
  cbxCommand->resize(std::max(50, btnSend->x() - 5 - cbxCommand->x()), cbxCommand->height());
}

bool TfrmAKSWindow::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == btnReplay && Event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(Event)->button() == Qt::RightButton) {
    FReplay->btnReplayMouseDown();
    // Returning true stops the event here, so the button does not get the right press.
    return true;
  }
  if (Event->type() == QEvent::KeyPress) {
    auto* K = static_cast<QKeyEvent*>(Event);
    if (Watched == cbxCommand->lineEdit()) return CommandKeyDown(K->key(), K->modifiers());
    if (Watched == cbxAKSServer->lineEdit()) return cbxAKSServerKeyDown(K->key(), K->modifiers());
  }
  return QWidget::eventFilter(Watched, Event);
}
