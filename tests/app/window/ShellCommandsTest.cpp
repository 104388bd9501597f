// The appearance, archive and Help items on the real window: "Reset" frees
// the stuck flags, "Dark Theme" on, off, on, an imported archive runs the
// show sequence again without touching the start-up database, and "About"
// shows the updater, which asked no server at start-up.
#include "MainWindowFixture.h"

#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>

#include <algorithm>

#include "app/core/DisplayCycle.h"
#include "app/window/AnnouncementList.h"
#include "common/Colors.h"
#include "model/Housekeeping.h"
#include "platform/zip/ZipArchive.h"
#include "platform/sys/SystemFacts.h"
#include "windows/updater/UpdaterWindow.h"

namespace {

namespace fs = std::filesystem;

class ShellCommandsWindowTest : public TMainWindowTest {
 protected:
  void SetUp() override {
    TMainWindowTest::SetUp();
    Seed("");
    Start({"-offline"});
  }
  void TearDown() override {
    CloseQuietly();
    TMainWindowTest::TearDown();
  }
  QAction* Command(const char* Name) const { return Main->findChild<QAction*>(Name); }
};

// The window's menus, the windows' menus and the commands' items share one
// menu bar: each menu once, Help after the menus of the windows, and each
// item that two of them list ("Map Legend", the Windows menu's "Reset") once.
TEST_F(ShellCommandsWindowTest, MenuBarHoldsEachMenuAndItemOnce) {
  std::vector<std::string> Titles;
  for (QAction* A : Main->menuBar()->actions())
    if (A->isVisible()) Titles.push_back(A->text().remove('&').toStdString());
  for (const std::string& T : Titles) EXPECT_EQ(std::count(Titles.begin(), Titles.end(), T), 1) << T;
  const auto HelpAt = std::find(Titles.begin(), Titles.end(), "Help");
  ASSERT_NE(HelpAt, Titles.end());
  for (const char* Before : {"File", "Layout", "PopUps", "Windows"}) {
    const auto At = std::find(Titles.begin(), Titles.end(), Before);
    ASSERT_NE(At, Titles.end()) << Before;
    EXPECT_LT(At, HelpAt) << Before;
  }
  for (const char* Name : {"mnuMapLegend", "mnuResetWindowLocations", "mnuAbout"})
    EXPECT_EQ(Main->findChildren<QAction*>(Name).size(), 1) << Name;
}

TEST_F(ShellCommandsWindowTest, ResetFreesTheBusyFlags) {
  ASSERT_TRUE(Main->Core().TryBeginProcessing());
  Main->Cycle().SetDisplayBusy(true);
  Main->tmrDisplay->stop();
  ASSERT_NE(Command("mnuReset"), nullptr);
  Command("mnuReset")->trigger();
  EXPECT_FALSE(Main->Core().ProcessingInput());
  EXPECT_FALSE(Main->Cycle().DisplayBusy());
  EXPECT_TRUE(Main->tmrDisplay->isActive());
}

TEST_F(ShellCommandsWindowTest, DarkThemeOnOffOnLightensOnce) {
  std::vector<uint32_t> Plain;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    BuildCarColorList();
    Plain = ColorList;
  }
  QAction* Dark = Action("mnuDarkTheme");
  ASSERT_NE(Dark, nullptr);
  for (int I = 0; I < 3; ++I) Dark->trigger();
  EXPECT_TRUE(Dark->isChecked());
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  ASSERT_EQ(ColorList.size(), Plain.size());
  for (size_t I = 0; I < Plain.size(); ++I) EXPECT_EQ(ColorList[I], LightenColor(Plain[I], 50)) << I;
  const IniFile Ini(PathOf("korvane.ini"));
  EXPECT_TRUE(Ini.ReadBool("frmMain", "mnuDarkTheme", false));
  EXPECT_EQ(Ini.ReadInteger("Colors", "Shaded", -1), 0x00202020);
  EXPECT_EQ(Ini.ReadInteger("Colors", "Application", -1), 0);
}

TEST_F(ShellCommandsWindowTest, ImportRunsTheShowSequenceWithoutTheStartupDatabaseStep) {
  const std::string Opened = Main->StartupDatabaseName;
  ASSERT_FALSE(Opened.empty());
  const std::string Zip = PathOf("import.zip");
  {
    TZipWriter W;
    ASSERT_TRUE(W.Create(Zip));
    ASSERT_TRUE(W.AddData("x.ini", "[A]\r\nB=1\r\n"));
    ASSERT_TRUE(W.AddData("../y.ini", "escaped"));
    ASSERT_TRUE(W.AddData("sub/z.ini", "in a folder"));
    ASSERT_TRUE(W.AddData("prog", "program"));
    ASSERT_TRUE(W.Close());
  }
  Prompts.Expect(TPromptAnswer::OpenFile(Zip));
  Command("mnuImportSettings")->trigger();
  EXPECT_TRUE(fs::exists(PathOf("x.ini")));
  EXPECT_FALSE(fs::exists(PathOf("prog")));
  EXPECT_FALSE(fs::exists(PathOf("sub")));
  EXPECT_FALSE(fs::exists(DataDir + "/../y.ini"));
  EXPECT_EQ(Main->StartupDatabaseName, Opened);
  EXPECT_FALSE(fs::exists(PathOf("Databases/lastdatabase.abs")));
  // The import's lines, then the show sequence's start line on top.
  const std::string Text = Main->Announcements->Text();
  EXPECT_NE(Text.find("Imported settings: x.ini\n"), std::string::npos) << Text;
  EXPECT_NE(Text.find("Not imported: ../y.ini, sub/z.ini, prog\n"), std::string::npos) << Text;
  EXPECT_NE(Main->Announcements->Line(0).find(" - started "), std::string::npos) << Text;
}

TEST_F(ShellCommandsWindowTest, AboutShowsTheUpdaterThatAskedNoServer) {
  // The updater's module made the window as a child of the main window.
  auto* Updater = dynamic_cast<TZDWUpdater*>(Main->findChild<QWidget*>("ZDWUpdater"));
  ASSERT_NE(Updater, nullptr);
  for (int I = 0; I < 50 && !Updater->Idle(); ++I) QApplication::processEvents(QEventLoop::AllEvents, 20);
  QApplication::processEvents();
  Command("mnuAbout")->trigger();
  EXPECT_TRUE(Updater->isVisible());
  EXPECT_TRUE(Updater->mmoUpdate->toPlainText().contains("No update server is set."));
  // Every field beside its caption, from the program's own version block.
  const std::string Version = ProgramVersionText();
  const struct {
    QLabel* Label;
    std::string Text;
  } Fields[] = {{Updater->labApplicationName, "Korvane"},
                {Updater->labApplicationTItle, "Korvane live timing and scoring analysis"},
                {Updater->labApplicationExe, "korvane"},
                {Updater->labApplicationVersion, Version},
                {Updater->labDeveloper, "Korvane"},
                {Updater->labCopyright, "Copyright (C) Korvane developers"}};
  for (const auto& F : Fields) EXPECT_EQ(F.Label->text().toStdString(), F.Text) << F.Label->objectName().toStdString();
  EXPECT_EQ(Updater->windowTitle().toStdString(), "About: Korvane version " + Version);
  Updater->hide();
}

// The start-up writes the version into the settings file, and every save
// after it keeps it there.
TEST_F(ShellCommandsWindowTest, EverySaveKeepsTheVersion) {
  const std::string Version = ProgramVersionText();
  EXPECT_EQ(IniFile(PathOf("korvane.ini")).ReadString("Application", "Version", "missing"), Version);
  for (int Save = 1; Save <= 2; ++Save) {
    Command("mnuSaveSettings")->trigger();
    EXPECT_EQ(IniFile(PathOf("korvane.ini")).ReadString("Application", "Version", "missing"), Version) << Save;
  }
}

}  // namespace
