// The supplier-feed window offscreen over a real feed client: first-start
// defaults, the saved settings with the protected password, the JSON tree
// filled by the dispatcher, commands typed by hand, "Clear Track" and the
// replay of a raw log the client wrote.
#include "tests/engine/input/AKSTestSupport.h"
#include "tests/engine/input/SupplierServer.h"
#include "tests/support/WidgetFixture.h"

#include "engine/input/AKSRelay.h"
#include "engine/input/AKSReplay.h"
#include "feeds/supplier/AKSDispatch.h"
#include "model/LiveTrack.h"
#include "platform/ini/IniFile.h"
#include "platform/secret/ProtectedText.h"
#include "platform/ui/FormState.h"
#include "windows/supplier/AKSWindow.h"

#include <QTextBlock>
#include <QTcpSocket>
#include <QScrollBar>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTcpServer>
#include <QTreeWidget>

#include <fstream>

namespace {

// Drives the window through its own widgets and checks the effect where it lands: in the widgets,
// in the settings held by the core, and in the ini and log files on disk. The fixture builds the
// core, then the relay on it, then the window on both, and takes them down in reverse. A test
// first has FormCreate load the boxes from an ini file, which also fills the core's settings. From
// there it either connects to a test server and waits for the traffic, or hands feed lines
// straight to the core with no socket at all.
class AKSWindowTest : public TWidgetTest {
 protected:
  void SetUp() override {
    TWidgetTest::SetUp();
    // Set before a window exists, because FormCreate and FormDestroy read and write the password
    // in protected form. TearDown sets the path back to empty.
    SetPasswordKeyFile(PathOf("keys/protect.key"));
    // The time is passed as a callable that reads When at each call, so a test that changes When
    // would be followed by the core without building it again.
    Core = std::make_unique<TfrmAKS>(&Clock, [this] { return When; });
    Core->LogFolder = DataDir + "/";
    Core->Prompts = &Prompts;
    // Plugs in the global dispatcher. The JSON tree and track tests rest on it: lines given to
    // DispatchReplayLine reach the tree and TrackData through this function.
    Core->ProcessPacket = ::ProcessPacket;
    Relay = std::make_unique<TAKSRelay>(*Core, &Clock);
    Relay->Attach();
    Window = std::make_unique<TfrmAKSWindow>(*Core, *Relay, Prompts);
  }
  // Reverse of the building order: the window was built on the relay and the core, and the relay
  // on the core, so neither may outlive what it uses. The key file path is reset once no window is
  // left.
  void TearDown() override {
    Window.reset();
    Relay.reset();
    Core.reset();
    SetPasswordKeyFile({});
    TWidgetTest::TearDown();
  }
  std::string SettingsPath() const { return PathOf("Korvane.ini"); }
  // Binary mode keeps CR LF pairs as written, which the raw log test searches for. A file that
  // cannot be opened gives an empty string, so a polling search just fails and tries again.
  std::string FileText(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
  }
  // Each use is wrapped in ASSERT_TRUE, since the lines after it read state that exists only once
  // the condition holds.
  bool Until(const std::function<bool()>& Done) { return PumpUntil(Done, 20000); }
  // Fills in the server and clicks the connect box as a user would. It waits for the first line at
  // the server as well as for the socket, so that the client's opening line is already in and what
  // a test types later follows it.
  void ConnectTo(TSupplierServer& Server) {
    Window->cbxAKSServer->setEditText("127.0.0.1");
    Window->edtAKSPort->setText(QString::number(Server.Port()));
    Window->ckAKS->click();
    ASSERT_TRUE(Until([&] { return Core->SocketConnected() && !Server.Lines(1).empty(); }));
  }

  TStillClock Clock;
  TDateTime When = EncodeDate(2024, 5, 1) + EncodeTime(14, 20, 0, 0);
  std::unique_ptr<TfrmAKS> Core;
  std::unique_ptr<TAKSRelay> Relay;
  std::unique_ptr<TfrmAKSWindow> Window;
};

TEST_F(AKSWindowTest, FirstStartDefaults) {
  IniFile Empty(SettingsPath());
  Window->FormCreate(Empty);
  // The window has to be shown at a definite size, because the geometry checks further down read
  // positions that the layout has worked out.
  Show(*Window, 900, 560);
  EXPECT_EQ(Window->objectName(), "frmAKS");
  EXPECT_EQ(Window->windowTitle(), "AKS V2 Protocol");
  EXPECT_TRUE(Window->windowFlags() & Qt::WindowStaysOnTopHint);
  // What connects, relays, processes or logs starts off, while the message channels in the next
  // loop start on.
  for (QCheckBox* Off : {Window->ckAKS, Window->ckSSL, Window->ckProcessAKS, Window->ckAKSThread,
                         Window->ckAKSRelayServer, Window->ckDisplayLog, Window->ckVerboseLog, Window->ckDisplayJSON})
    EXPECT_FALSE(Off->isChecked()) << Off->objectName().toStdString();
  for (QCheckBox* On :
       {Window->ckTiming, Window->ckTimingLoops, Window->ckTimingPitInOut, Window->ckTimingStints, Window->ckLiveEvents,
        Window->ckWeather, Window->ckRaceControl, Window->ckGPS, Window->ckRGPS, Window->cktelemEvent})
    EXPECT_TRUE(On->isChecked()) << On->objectName().toStdString();
  EXPECT_EQ(Window->edtAKSPort->text(), "11001");
  EXPECT_EQ(Window->edtAKSRelayServerPort->text(), "11001");
  EXPECT_EQ(Window->edtUserName->text(), "username");
  EXPECT_EQ(Window->pgMain->tabText(Window->pgMain->currentIndex()), "JSON");
  EXPECT_EQ(Window->btnReplay->text(), "Replay");
  EXPECT_EQ(Window->edtPassword->echoMode(), QLineEdit::Password);
  // displayText is what is drawn and text is the real content: three characters show as three
  // asterisks until the box switches the echo mode.
  Window->edtPassword->setText("abc");
  EXPECT_EQ(Window->edtPassword->displayText(), "***");
  Window->ckPassword->click();
  EXPECT_EQ(Window->edtPassword->echoMode(), QLineEdit::Normal);
  EXPECT_EQ(Window->edtPassword->displayText(), "abc");
  Window->ckPassword->click();
  EXPECT_EQ(Window->edtPassword->echoMode(), QLineEdit::Password);
  // The client got the boxes: "Process AKS" off, the channels on.
  EXPECT_FALSE(Core->Settings.ckProcessAKS);
  EXPECT_TRUE(Core->Settings.ckTiming);
  EXPECT_EQ(Core->Settings.edtUserName, "username");

  // Layout: "Reset" 5 pixels from the right edge, "Login" 5 left of it,
  // "Replay" under "Login", "Send" 5 from the right with the command box up
  // to 5 before it.
  const int Right = Window->btnReset->parentWidget()->width();
  // QRect::right() is x + width - 1, so adding 1 gives the first pixel past the widget. A button
  // at x 800 and 75 wide has right() 874, ends at 875, and would fit a parent 880 wide.
  EXPECT_EQ(Window->btnReset->geometry().right() + 1, Right - 5);
  EXPECT_EQ(Window->btnLogin->geometry().right() + 1, Window->btnReset->x() - 5);
  EXPECT_EQ(Window->btnReplay->x(), Window->btnLogin->x());
  EXPECT_EQ(Window->btnSend->geometry().right() + 1, Right - 5);
  EXPECT_EQ(Window->cbxCommand->geometry().right() + 1, Window->btnSend->x() - 5);
  EXPECT_EQ(Window->pgMain->geometry().right() + 1, Window->width() - 5);

  // Closing hides.
  Window->close();
  EXPECT_FALSE(Window->isVisible());
}

// Whether "Password" shows it or not, the file never holds the password in
// clear, and the next start logs in with it; an older plain value is read
// and stored protected next time.
TEST_F(AKSWindowTest, PasswordIsStoredProtected) {
  // Both rounds start without an ini file, so nothing stored by the first can help the second.
  for (const bool Shown : {false, true}) {
    SCOPED_TRACE(Shown);
    std::filesystem::remove(SettingsPath());
    {
      // Confined to a block so that this object is gone before the file is read as text or opened
      // by another IniFile.
      IniFile Ini(SettingsPath());
      Window->FormCreate(Ini);
    }
    Window->edtUserName->setText("engineer");
    Window->edtPassword->setText("pw-Secr3t");
    // A click toggles, so it is made only when the box is not yet in the wanted state.
    if (Window->ckPassword->isChecked() != Shown) Window->ckPassword->click();
    // A second way for the password to reach the file: a LOGIN command left in the command box.
    // The search below covers the whole file and so catches both.
    Window->cbxCommand->setEditText("LOGIN:::{\"password\":\"pw-Secr3t\"}");
    {
      IniFile Ini(SettingsPath());
      Window->FormDestroy(Ini);
    }
    const std::string Text = FileText(SettingsPath());
    EXPECT_EQ(Text.find("pw-Secr3t"), std::string::npos) << Text;
    // The search above would also pass on an empty file; the two section names prove that the
    // settings were written.
    EXPECT_NE(Text.find("[frmAKS]"), std::string::npos);
    EXPECT_NE(Text.find("[AKSRelayClient]"), std::string::npos);
    EXPECT_TRUE(IsProtectedText(IniFile(SettingsPath()).ReadString("frmAKS", "edtPassword", "")));

    // Stands for the next program start. The new window is built before the assignment destroys
    // the old one, so for a moment both use the same core.
    Window = std::make_unique<TfrmAKSWindow>(*Core, *Relay, Prompts);
    IniFile Again(SettingsPath());
    Window->FormCreate(Again);
    EXPECT_EQ(Window->edtPassword->text(), "pw-Secr3t");
    EXPECT_EQ(Core->Settings.edtPassword, "pw-Secr3t");
    EXPECT_EQ(Core->Settings.edtUserName, "engineer");
    EXPECT_EQ(Window->ckPassword->isChecked(), Shown);
  }

  // Truncating leaves nothing but the plain value, so the password read next cannot come from the
  // protected one stored by the loop.
  std::ofstream(SettingsPath(), std::ios::trunc) << "[frmAKS]\r\nedtPassword=old-plain\r\n";
  Window = std::make_unique<TfrmAKSWindow>(*Core, *Relay, Prompts);
  {
    IniFile Ini(SettingsPath());
    Window->FormCreate(Ini);
  }
  EXPECT_EQ(Core->Settings.edtPassword, "old-plain");
  {
    IniFile Ini(SettingsPath());
    Window->FormDestroy(Ini);
  }
  EXPECT_EQ(FileText(SettingsPath()).find("old-plain"), std::string::npos);
}

// Members of the message's outer object become top-level items. An array's label ends in [], an
// object's in {}, and array elements are labelled by index.
TEST_F(AKSWindowTest, JsonTreeFromTheDispatcher) {
  IniFile Empty(SettingsPath());
  Window->FormCreate(Empty);
  const std::string Line = R"(JSON:1:x:{"a":[1,"x",null],"b":{"c":true}})";
  // FormCreate leaves this box off; it is ticked before a line is expected to take effect.
  Window->ckProcessAKS->click();
  Core->DispatchReplayLine(Line);
  EXPECT_EQ(Window->TreeView->topLevelItemCount(), 0) << "\"Display JSON\" unchecked";
  Window->ckDisplayJSON->click();
  Core->DispatchReplayLine(Line);
  // Two items, not four: the same line was dispatched twice, and the first time left nothing
  // behind to be shown later.
  ASSERT_EQ(Window->TreeView->topLevelItemCount(), 2);
  QTreeWidgetItem* A = Window->TreeView->topLevelItem(0);
  QTreeWidgetItem* B = Window->TreeView->topLevelItem(1);
  EXPECT_EQ(A->text(0), "a[]");
  ASSERT_EQ(A->childCount(), 3);
  EXPECT_EQ(A->child(0)->text(0), "[0] 1");
  EXPECT_EQ(A->child(1)->text(0), "[1] \"x\"");
  EXPECT_EQ(A->child(2)->text(0), "[2] null");
  EXPECT_EQ(B->text(0), "b{}");
  ASSERT_EQ(B->childCount(), 1);
  EXPECT_EQ(B->child(0)->text(0), "c: true");
  Core->DispatchReplayLine(R"(JSON:2:x:{"d":2.5})");
  // Index 2 is the third item, as a and b are still there. At the top level the expected label
  // joins name and value directly, while one level down it reads "c: true".
  EXPECT_EQ(Window->TreeView->topLevelItem(2)->text(0), "d2.5") << "new messages follow the old ones";
  Window->mnuClearJSONClick();
  EXPECT_EQ(Window->TreeView->topLevelItemCount(), 0);
}

TEST_F(AKSWindowTest, CommandsTypedByHand) {
  IniFile Empty(SettingsPath());
  Window->FormCreate(Empty);
  Show(*Window, 900, 560);
  // Disconnected, "Send" does nothing.
  Window->cbxCommand->setEditText("JOIN:1:a:");
  Window->btnSend->click();
  EXPECT_EQ(Core->messagecount.load(), 0);

  TSupplierServer Server;
  // The channels are cleared before connecting so that the typed commands are the next lines after
  // the client's opening one, which the indexes 1 to 3 below count on.
  Window->ckTiming->setChecked(false);
  Window->ckWeather->setChecked(false);
  Window->ckRaceControl->setChecked(false);
  Window->ckGPS->setChecked(false);
  Window->ckRGPS->setChecked(false);
  Window->cktelemEvent->setChecked(false);
  ConnectTo(Server);
  QLineEdit* Edit = Window->cbxCommand->lineEdit();
  Window->cbxCommand->setEditText("JOIN:1:a:");
  QTest::keyClick(Edit, Qt::Key_Return);
  EXPECT_EQ(Window->cbxCommand->count(), 1);
  QTest::keyClick(Edit, Qt::Key_Return);
  EXPECT_EQ(Window->cbxCommand->count(), 1) << "a listed command is not added again";
  Window->cbxCommand->setEditText("LOGIN:::{\"password\":\"typed\"}");
  QTest::keyClick(Edit, Qt::Key_Return);
  EXPECT_EQ(Window->cbxCommand->count(), 1) << "a LOGIN stays out of the history";
  ASSERT_TRUE(Until([&] { return Server.Lines(1).size() >= 4; }));
  const auto Lines = Server.Lines(1);
  // The repeated JOIN is listed once but sent twice: the history drops duplicates, the sending
  // does not.
  EXPECT_EQ(Lines[1], "JOIN:1:a:");
  EXPECT_EQ(Lines[2], "JOIN:1:a:");
  EXPECT_EQ(Lines[3], "LOGIN:::{\"password\":\"typed\"}");
  // The server got the LOGIN in full, but its password must show neither in the memo nor in the
  // activity log. Finding the JOIN in the memo proves that sent commands are recorded there at
  // all.
  const std::string Memo = Window->mmoResults->toPlainText().toStdString();
  EXPECT_NE(Memo.find("Connected, trying command:JOIN:1:a:"), std::string::npos);
  EXPECT_EQ(Memo.find("typed"), std::string::npos);
  EXPECT_EQ(FileText(Core->Logs().Activity.Path()).find("typed"), std::string::npos);

  // Ctrl+Delete takes the shown command off the list.
  Window->cbxCommand->setEditText("JOIN:1:a:");
  QTest::keyClick(Edit, Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(Window->cbxCommand->count(), 0);
}

// Ctrl+Delete in the server box takes the shown address off the list and
// shows the first one; an address the list does not hold changes nothing.
TEST_F(AKSWindowTest, ServerHistory) {
  IniFile Ini(SettingsPath());
  // The list is one comma-separated value and the shown address has a key of its own, so the shown
  // one need not be the first; here it is the second of three.
  Ini.WriteString("frmAKS", "cbxAKSServer_Items", "10.0.0.1,10.0.0.2,10.0.0.3");
  Ini.WriteString("frmAKS", "cbxAKSServer_Text", "10.0.0.2");
  Window->FormCreate(Ini);
  ASSERT_EQ(Window->cbxAKSServer->count(), 3);
  EXPECT_EQ(Core->Settings.cbxAKSServer, "10.0.0.2");
  QLineEdit* Edit = Window->cbxAKSServer->lineEdit();
  Window->cbxAKSServer->setEditText("10.9.9.9");
  QTest::keyClick(Edit, Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(Window->cbxAKSServer->count(), 3);
  EXPECT_EQ(Window->cbxAKSServer->currentText(), "10.9.9.9");
  Window->cbxAKSServer->setEditText("10.0.0.2");
  QTest::keyClick(Edit, Qt::Key_Delete, Qt::ControlModifier);
  ASSERT_EQ(Window->cbxAKSServer->count(), 2);
  EXPECT_EQ(Window->cbxAKSServer->currentText(), "10.0.0.1");
  // The core's copies follow the box at once, without the settings being saved first.
  EXPECT_EQ(Core->Settings.cbxAKSServer, "10.0.0.1");
  EXPECT_EQ(Core->Settings.cbxAKSServer_Items, (std::vector<std::string>{"10.0.0.1", "10.0.0.3"}));
}

TEST_F(AKSWindowTest, ClearTrackEmptiesSectionsAndLines) {
  IniFile Empty(SettingsPath());
  Window->FormCreate(Empty);
  {
    // TrackData is shared with the feed's dispatcher, hence the lock. The block gives it up before
    // the menu item is triggered.
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    // Every field checked later gets a non-empty or non-zero value here, so one that the menu item
    // left alone would show.
    TrackData.SectionList.resize(3);
    TrackData.SpeedTraps.resize(1);
    TrackData.PitSections.resize(1);
    TrackData.StandardSections.resize(2);
    TrackData.CustomSectionList.resize(1);
    TrackData.TimeLines.resize(4);
    TrackData.TrackDefinition = "X";
    TrackData.SpareDefinition = "y";
    TrackData.Sections = 3;
    TrackData.LSections = 2;
    TrackData.SPSections = 1;
  }
  // The item is found by its label, so a renamed menu entry fails at the ASSERT below.
  QAction* Item = nullptr;
  for (QAction* A : Window->ppmWindow->actions())
    if (A->text() == "Clear Track") Item = A;
  ASSERT_NE(Item, nullptr);
  Item->trigger();
  // Held to the end of the test, through the dispatch below too. The mutex is recursive, so code
  // running on this thread can take it again.
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  EXPECT_TRUE(TrackData.SectionList.empty());
  EXPECT_TRUE(TrackData.SpeedTraps.empty());
  EXPECT_TRUE(TrackData.PitSections.empty());
  EXPECT_TRUE(TrackData.StandardSections.empty());
  EXPECT_TRUE(TrackData.CustomSectionList.empty());
  EXPECT_TRUE(TrackData.TimeLines.empty());
  EXPECT_EQ(TrackData.TrackDefinition, "");
  EXPECT_EQ(TrackData.SpareDefinition, "");
  EXPECT_EQ(TrackData.Sections + TrackData.LSections + TrackData.SPSections, 0);
  // The next track message of the feed builds the track again.
  Window->ckProcessAKS->click();
  Core->DispatchReplayLine(
      R"(JSON:5:timing.session.track:{"timing":{"session":{"track":{"info":{"name":"Road Course","length":5.8,)"
      R"("numberOfTimingLoops":2,"timingLoops":{"0":{"name":"FL","index":0},"1":{"name":"IM1","index":1}}}}}}})");
  EXPECT_EQ(TrackData.TrackName, "Road Course");
  EXPECT_FALSE(TrackData.TimeLines.empty());
  // TrackData is global; without this the next test in the process would start with this track.
  TrackData = TTrackData();
}

// A raw log the client wrote while connected, replayed through the window.
TEST_F(AKSWindowTest, ReplayOfTheClientsRawLog) {
  IniFile Empty(SettingsPath());
  Window->FormCreate(Empty);
  Show(*Window, 900, 560);
  // A right click on the idle button asks nothing; a cancelled dialog reads nothing.
  QTest::mouseClick(Window->btnReplay, Qt::RightButton);
  // The answer is queued only after the right click, so a dialog opened by that click would have
  // found none waiting.
  Prompts.Expect(TPromptAnswer::Cancelled(TPromptKind::OpenFile));
  QTest::mouseClick(Window->btnReplay, Qt::LeftButton);
  EXPECT_EQ(Window->btnReplay->text(), "Replay");

  std::string RawPath;
  {
    TSupplierServer Server;
    // The only ACK wanted in the log is the one sent by hand below.
    Server.SetAutoAck(false);
    for (QCheckBox* B : {Window->ckTiming, Window->ckWeather, Window->ckRaceControl, Window->ckGPS, Window->ckRGPS,
                         Window->cktelemEvent})
      B->setChecked(false);
    ConnectTo(Server);
    Server.Send("ACK:1:x:\r\nCMD:2:y:hello\r\n");
    // Waits for the end of the last line sent, so the log on disk holds both lines before the
    // client is disconnected.
    ASSERT_TRUE(Until([&] { return FileText(Core->Logs().Raw.Path()).find("hello\r\n") != std::string::npos; }));
    RawPath = Core->Logs().Raw.Path();
    Window->ckAKS->click();
    ASSERT_TRUE(Until([&] { return Core->SocketClosed(); }));
  }
  // Read after the socket has closed, when the session adds nothing more; the last check compares
  // the file with this copy.
  const std::string Raw = FileText(RawPath);
  ASSERT_NE(Raw.find("--- AKS v2 Log ---"), std::string::npos);
  ASSERT_NE(Raw.find("CMD:2:y:hello"), std::string::npos);
  // Emptied so that the texts found further down come from the replay and not from the live
  // connection.
  Window->mmoResults->clear();

  Prompts.Expect(TPromptAnswer::OpenFile(RawPath));
  QTest::mouseClick(Window->btnReplay, Qt::LeftButton);
  // The click returns while the replay is still under way, and the button shows that state. Its
  // text going back to "Replay" is the sign that the end was reached.
  EXPECT_EQ(Window->btnReplay->text(), "PAUSE");
  ASSERT_TRUE(Until([&] { return Window->btnReplay->text() == "Replay"; }));
  EXPECT_NE(Window->StatusPanels[2]->text().toStdString().find(" (100.00%)"), std::string::npos);
  Core->tmrHealthTimer();  // shows the dispatcher's memo text
  const std::string Memo = Window->mmoResults->toPlainText().toStdString();
  EXPECT_NE(Memo.find("--- AKS v2 Log ---"), std::string::npos) << Memo;
  EXPECT_NE(Memo.find("CMD:2:y:hello"), std::string::npos) << Memo;
  EXPECT_EQ(FileText(RawPath), Raw) << "replayed lines are not logged raw";
}

TEST_F(AKSWindowTest, RelayPortInUseIsShownAndUnchecked) {
  IniFile Empty(SettingsPath());
  Window->FormCreate(Empty);
  // Port 0 lets the system pick a free port. Taken keeps listening on it to the end of the test,
  // so the relay cannot open it.
  QTcpServer Taken;
  ASSERT_TRUE(Taken.listen(QHostAddress::Any, 0));
  Window->edtAKSRelayServerPort->setText(QString::number(Taken.serverPort()));
  Window->ckAKSRelayServer->click();
  EXPECT_FALSE(Window->ckAKSRelayServer->isChecked());
  ASSERT_EQ(Prompts.Messages().size(), 1u);
  EXPECT_EQ(Prompts.Messages()[0], kAKSRelayPortInUse);
}

// A relay peer closed for not reading is said in the window's log, and the
// log follows its newest line however far up it was scrolled.
TEST_F(AKSWindowTest, AClosedRelayPeerIsSaidAndTheLogFollowsItsNewestLine) {
  IniFile Empty(SettingsPath());
  Window->FormCreate(Empty);
  Show(*Window, 900, 600);
  // Enough lines to overflow the memo; the ASSERT_GT below makes sure there is something to
  // scroll, as otherwise the last check would hold trivially.
  for (int I = 0; I < 300; ++I) Window->mmoResults->appendPlainText("line " + QString::number(I));
  QScrollBar* Bar = Window->mmoResults->verticalScrollBar();
  ASSERT_GT(Bar->maximum(), 0);
  Bar->setValue(0);
  quint16 Free = 0;
  {
    QTcpServer Probe;
    ASSERT_TRUE(Probe.listen(QHostAddress::LocalHost, 0));
    Free = Probe.serverPort();
  }
  Window->edtAKSRelayServerPort->setText(QString::number(Free));
  Window->ckAKSRelayServer->click();
  ASSERT_TRUE(Relay->Listening());
  QTcpSocket Peer;
  Peer.connectToHost(QHostAddress::LocalHost, Relay->ServerPort());
  // Both ends are awaited, since the peer can be connected before the relay has counted it, and
  // Forward must find it there.
  ASSERT_TRUE(Until([&] { return Peer.state() == QAbstractSocket::ConnectedState && Relay->PeerCount() == 1; }));
  // Lowered so that one Forward is enough: 4096 bytes against a cap of 1000, to a peer that never
  // reads.
  Relay->SendCap = 1000;
  Relay->Forward(std::string(4096, 'x'));
  ASSERT_TRUE(Until([&] { return Relay->PeerCount() == 0; }));
  // Only the start and the end of the line are compared, as the peer's port differs from run to
  // run.
  const QString Last = Window->mmoResults->document()->lastBlock().text();
  EXPECT_TRUE(Last.startsWith("Relay closed 127.0.0.1:")) << Last.toStdString();
  EXPECT_TRUE(Last.endsWith(" bytes not taken")) << Last.toStdString();
  EXPECT_EQ(Bar->value(), Bar->maximum());
}

}  // namespace
