// Start-up of the real main window: the settings file the creation writes,
// the restored theme, the command line's feed switch, the start-up database
// and the connection attempts at the first show and at activations.
#include "MainWindowFixture.h"

#include "engine/input/FeedServer.h"
#include "common/Colors.h"
#include "model/ColorSettings.h"
#include "model/Housekeeping.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbQuery.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/StringGrid.h"

#include <QListView>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class StartupTest : public TMainWindowTest {};

// The recorded Sebring race, served from a started server: Burst lines,
// then a pause of PauseMs, over and over.
void Serve(TFeedServer& Server, const std::vector<std::string>& Lines, int Burst, int PauseMs) {
  Server.AddLines(Lines);
  Server.SetPace(Burst, PauseMs);
  Server.Start();
}
std::vector<std::string> SebringLines() {
  return TFeedServer::ReadFeedLines(std::string(KORVANE_FEEDS_DIR) + "/2009_Sebring_ALMS_Session_4.txt");
}
// Once the server has sent Count lines and the pump has decoded them.
bool WaitDecoded(const TFeedServer& Server, size_t Count) {
  return QTest::qWaitFor(
      [&] {
        if (Server.LinesSent() < Count) return false;
        std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
        return FeedBuffer.size() < 8;
      },
      30000);
}

TEST_F(StartupTest, CreationWritesTheVersionIntoANewSettingsFile) {
  Create();
  const IniFile Ini(PathOf("korvane.ini"));
  EXPECT_FALSE(Ini.ReadString("Application", "Version", "").empty());
  EXPECT_EQ(Ini.ReadString("Application", "Version", ""), Main->VersionText);
  EXPECT_EQ(Main->windowTitle().left(9), "ThreadID:");
  EXPECT_TRUE(Main->ContinueStartup);
}

// The executable's file is only read: the start writes no version into it
// and makes no own file beside the data folder's base.
TEST_F(StartupTest, OnlyTheExecutablesFileIsReadWhenItIsTheOneThatExists) {
  fs::create_directories(PathOf("bin"));
  const std::string Beside = "[QRank]\nLap=7\n";
  std::ofstream(PathOf("bin/korvane.ini")) << Beside;
  Create();
  EXPECT_FALSE(fs::exists(PathOf("korvane.ini")));
  std::ifstream In(PathOf("bin/korvane.ini"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(In), {}), Beside);
  EXPECT_EQ(Main->QRankLap, 7);
}

// A new user's start-up gives every car a colour of its own: the first
// twenty entries differ from one another and none is a grey, in both themes.
TEST_F(StartupTest, CarColoursAreDistinctAndNotGrey) {
  for (const char* Settings : {"", "[frmMain]\nmnuDarkTheme=1\n"}) {
    SCOPED_TRACE(*Settings ? "dark theme" : "new user");
    Seed(Settings);
    Start();
    std::vector<uint32_t> Colors;
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      Colors = ColorList;
    }
    ASSERT_EQ(Colors.size(), 99u);
    for (size_t I = 0; I < 20; ++I) {
      const int R = Colors[I] & 0xFF, G = (Colors[I] >> 8) & 0xFF, B = (Colors[I] >> 16) & 0xFF;
      EXPECT_GE(std::max({R, G, B}) - std::min({R, G, B}), 40) << "colour " << I << " is a grey";
      for (size_t J = 0; J < I; ++J) EXPECT_NE(Colors[I], Colors[J]) << I << " and " << J;
    }
    CloseQuietly();
    Main.reset();
  }
}

TEST_F(StartupTest, DarkThemeRestored) {
  Seed("[frmMain]\nmnuDarkTheme=1\n");
  Start();
  std::vector<uint32_t> Light;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    EXPECT_EQ(Shaded, 0x00696969u);
    const std::vector<uint32_t> Dark = ColorList;
    BuildCarColorList();
    Light = ColorList;
    ASSERT_EQ(Dark.size(), 99u);
    for (size_t I = 0; I < Light.size(); ++I) EXPECT_EQ(Dark[I], LightenColor(Light[I], 50)) << I;
  }
  EXPECT_EQ(Main->palette().color(QPalette::Window), QColor(0, 0, 0));
  EXPECT_EQ(LightenColor(0x0064C8, 50), 0x0096FFu);  // 200 -> 255, 100 -> 150
  CloseQuietly();
}

TEST_F(StartupTest, CommandLineDecidesTheFeedConnection) {
  struct Case {
    std::vector<std::string> Args;
    const char* Saved;
    bool Checked;
  } Cases[] = {
      {{"-offline"}, "1", false}, {{"-OFFLINE"}, "1", false}, {{"-Ostra"}, "1", false}, {{"-aks"}, "1", false},
      {{"/OFFLINE"}, "1", true},  {{"-OFFLINEX"}, "0", true}, {{}, "0", true},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Args.empty() ? std::string("no argument") : C.Args[0]);
    Seed(std::string("[frmMain]\nmnuConnecttoTimingScoring=") + C.Saved + "\n");
    Start(C.Args);
    EXPECT_EQ(Action("mnuConnecttoTimingScoring")->isChecked(), C.Checked);
    EXPECT_EQ(Main->Feed().ConnectChecked(), C.Checked);
    CloseQuietly();
    Main.reset();
    CloseSessionDatabase();
  }
}

TEST_F(StartupTest, PreviousStartupDatabaseBecomesLastDatabase) {
  fs::create_directories(PathOf("Databases"));
  ASSERT_TRUE(DbDatabase::CreateDatabaseFile(PathOf("Databases/korvane.abs")));
  {
    DbDatabase Db("T", PathOf("Databases/korvane.abs"));
    Db.Open();
    Db.Execute("CREATE TABLE Previous (x INTEGER)");
  }
  ASSERT_TRUE(DbDatabase::CreateDatabaseFile(PathOf("Databases/lastdatabase.abs")));
  Seed("");
  Start({"-offline"});
  ASSERT_NE(SessionDatabase, nullptr);
  EXPECT_EQ(SessionDatabase->FileName(), PathOf("Databases/korvane.abs"));
  EXPECT_FALSE(SessionDatabase->TableExists("Previous"));
  DbDatabase Last("T", PathOf("Databases/lastdatabase.abs"));
  Last.Open();
  EXPECT_TRUE(Last.TableExists("Previous"));
  CloseQuietly();
}

TEST_F(StartupTest, OnlyLastDatabasePresentIsLeftAlone) {
  fs::create_directories(PathOf("Databases"));
  ASSERT_TRUE(DbDatabase::CreateDatabaseFile(PathOf("Databases/lastdatabase.abs")));
  {
    DbDatabase Db("T", PathOf("Databases/lastdatabase.abs"));
    Db.Open();
    Db.Execute("CREATE TABLE Older (x INTEGER)");
  }
  Seed("");
  Start({"-offline"});
  DbDatabase Last("T", PathOf("Databases/lastdatabase.abs"));
  Last.Open();
  EXPECT_TRUE(Last.TableExists("Older"));
  EXPECT_TRUE(fs::exists(PathOf("Databases/korvane.abs")));
  CloseQuietly();
}

TEST_F(StartupTest, HoldTimeOfTheFileSurvivesTheStart) {
  Seed("[SessionResults]\nHoldTime=7500\n");
  Start({"-offline"});
  EXPECT_EQ(Main->Controller().Settings.HoldTime, 7500);
  CloseQuietly();
}

TEST_F(StartupTest, ConnectingSocketGetsNoSecondAttempt) {
  TFeedServer Server;
  Server.AddStallUntilClosed();
  Server.Start();
  // The silent feed stays connected: no idle close (and reconnect) meanwhile.
  Seed("[Application]\nIdletimeout=100000\n", std::to_string(Server.Port()));
  Start();
  ASSERT_TRUE(Action("mnuConnecttoTimingScoring")->isChecked());
  TInputThread* Thread = Main->Feed().FeedInputThread();
  ASSERT_NE(Thread, nullptr);
  EXPECT_FALSE(Thread->Held());
  // Activations while the thread connects and once it is connected start
  // nothing new: the server sees exactly the one connection, through passes
  // of the thread's loop (where it would try again) that follow them.
  const auto Activate = [&] {
    for (int I = 0; I < 3; ++I) {
      Main->FormActivate();
      QApplication::processEvents();
    }
  };
  Activate();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Server.Connections() >= 1 && Thread->SocketConnected(); }, 60000));
  Activate();
  EXPECT_EQ(Main->Feed().FeedInputThread(), Thread);
  const uint64_t Passes = Thread->Passes();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Thread->Passes() >= Passes + 3; }, 60000));
  EXPECT_EQ(Main->Feed().FeedInputThread(), Thread);
  EXPECT_EQ(Server.Connections(), 1);
  EXPECT_TRUE(Server.ClientConnected());
  CloseQuietly();
  Server.Stop();
}

TEST_F(StartupTest, ControlTreeAndStatusTitles) {
  Seed("");
  Start({"-offline"});
  for (const char* Name : {"pgMaster", "tabDefault", "pnlTop", "pnlTrackMap", "imgTrackmap", "txtAnnouncements",
                           "pnlSessionResults", "sgdSessionStatus", "imgPitStatus", "sgdSessionResults", "pgMain",
                           "tabPQ", "pnlSplits", "sgdFastestSplits", "sgdLiveSections", "lstAnnouncements"})
    EXPECT_NE(Main->findChild<QWidget*>(Name), nullptr) << Name;
  EXPECT_EQ(Main->pgMaster->tabText(0), "Main");
  EXPECT_EQ(Main->sgdSessionStatus->Cell(0, 0), "Time");
  EXPECT_EQ(Main->sgdSessionStatus->Cell(1, 0), "Elapsed");
  EXPECT_EQ(Main->sgdSessionStatus->Cell(2, 0), "Time To Go");  // not a race
  EXPECT_EQ(Main->sgdSessionResults->Cell(6, 0), "FastTime");
  EXPECT_FALSE(Action("mnuUseThread")->isVisible());
  EXPECT_TRUE(Action("mnuDisableDocking")->isChecked());
  CloseQuietly();
}

// Two copies started on one data folder: the second says which folder is
// in use and ends before it writes anything there; the first goes on
// writing its replay log, every record once. Once the first has ended, a
// new copy starts on the folder.
TEST_F(StartupTest, ASecondCopyOnTheSameDataFolderEnds) {
  const auto Feed = SebringLines();
  const std::vector<std::string> Lines(Feed.begin(), Feed.begin() + 1500);
  TFeedServer Server;
  Serve(Server, Lines, 100, 2);
  Seed("", std::to_string(Server.Port()));
  Start();
  const auto Read = [&](const std::string& Name) {
    std::ifstream In(PathOf(Name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), {});
  };
  std::ofstream(PathOf("Drivers.txt")) << "[7]\nName=First copy's driver\n";
  const std::string Settings = Read("korvane.ini");
  // The second copy, as the program's main block makes it: it goes on only
  // when its creation says so. It is a process of its own: the folder
  // names the first copy set are not its own while it lives.
  const std::string FirstBase = ::SettingsBase;
  ::SettingsBase.clear();
  const size_t Asked = Prompts.Asked().size();
  auto Second = std::make_unique<TfrmMainWindow>(Setup());
  EXPECT_FALSE(Second->ContinueStartup);
  ASSERT_EQ(Prompts.Asked().size(), Asked + 1);
  EXPECT_EQ(Prompts.Asked().back().Text,
            "Another copy of Korvane is running on the data folder " + PathOf("") + " (process " +
                std::to_string(::getpid()) +
                "). Only one copy can write a data folder's logs and databases: this copy ends.");
  EXPECT_EQ(Prompts.Asked().back().MessageKind, TMessageKind::Error);
  if (Second->ContinueStartup) Show(*Second, 800, 600);
  Second.reset();
  ::SettingsBase = FirstBase;
  // The first copy's files are its own: the second one, made and gone,
  // wrote neither the settings file nor the drivers file.
  EXPECT_EQ(Read("korvane.ini"), Settings);
  EXPECT_EQ(Read("Drivers.txt"), "[7]\nName=First copy's driver\n");
  // The first copy writes each "$F" record once in the replay logs.
  ASSERT_TRUE(WaitDecoded(Server, Lines.size()));
  size_t Sent = 0, Logged = 0;
  for (const std::string& L : Lines) Sent += L.rfind("$F,", 0) == 0;
  for (const auto& E : fs::recursive_directory_iterator(PathOf("Logfiles"))) {
    if (!E.is_regular_file() || E.path().filename() == "DebugLog.txt") continue;
    std::ifstream In(E.path(), std::ios::binary);
    for (std::string L; std::getline(In, L);) Logged += L.rfind("$F,", 0) == 0;
  }
  ASSERT_GT(Sent, 10u);
  EXPECT_EQ(Logged, Sent);
  CloseQuietly();
  Main.reset();
  CloseSessionDatabase();
  Server.Stop();
  // The folder is free again.
  Seed("");
  Create({"-offline"});
  EXPECT_TRUE(Main->ContinueStartup);
}

// A program whose own folder cannot be written keeps its data in the
// user's application-data folder: the start-up says so in the announcement
// list, and the program runs there.
TEST_F(StartupTest, AnUnwritableProgramFolderIsSaid) {
  // Root writes any folder of its modes: a read-only file system stands for
  // the program's folder then.
  const std::string ReadOnly = ::geteuid() == 0 ? std::string("/proc") : PathOf("ro");
  fs::create_directories(PathOf("ro"));
  fs::permissions(PathOf("ro"), fs::perms::owner_read | fs::perms::owner_exec);
  TMainWindowSetup S = Setup({"-offline"});
  S.ExecutablePath = ReadOnly + "/korvane";
  S.SetupDataFolder = [&] {
    TDataFolderSetup D;
    D.ExePath = ReadOnly + "/korvane";
    D.VersionText = "0.1.0.0";
    D.AppTitle = "Korvane test";
    D.AppDataFolder = PathOf("appdata");
    return ::SetupDataFolder(D);
  };
  Main = std::make_unique<TfrmMainWindow>(S);
  Show(*Main, 1000, 700);
  fs::permissions(PathOf("ro"), fs::perms::owner_all);
  EXPECT_EQ(DataFolder, PathOf("appdata/korvane/"));
  bool Said = false;
  for (int I = 0; I < Main->Announcements->Count(); ++I)
    Said = Said || Main->Announcements->Line(I) == "The program's folder " + ReadOnly +
                                                       "/ cannot be written: the data files are kept in " +
                                                       PathOf("appdata/korvane/") + ", with new settings";
  EXPECT_TRUE(Said);
  EXPECT_TRUE(fs::exists(PathOf("appdata/korvane/korvane.ini")));
}

// Starts after a run that ended without its shut-down (a crash): the race
// stored before it survives the next starts, also when it was restored and
// written on, and the user is told where it is kept.
class CrashRestartTest : public TMainWindowTest {
 protected:
  void TearDown() override {
    CloseQuietly();
    TMainWindowTest::TearDown();
  }
  // The rows of every table of a database file.
  static int64_t Rows(const std::string& File) {
    DbDatabase Db("Count", File);
    Db.Open();
    int64_t N = 0;
    for (const std::string& T : Db.TableNames()) {
      DbQuery Q(&Db, "SELECT count(*) FROM " + DbQuoteIdentifier(T));
      Q.Open();
      N += Q.Field(0).AsInt64();
    }
    return N;
  }
  // The previous runs' session files of the databases folder, by name.
  std::vector<std::string> Kept() const {
    std::vector<std::string> Names;
    for (const auto& E : fs::directory_iterator(PathOf("Databases")))
      if (E.path().extension() == ".abs" && E.path().filename().string().rfind("lastdatabase", 0) == 0)
        Names.push_back(E.path().filename().string());
    std::sort(Names.begin(), Names.end());
    return Names;
  }
  // Records of the recorded race through the pump, as the feed brings them.
  void Pump(const std::vector<std::string>& Lines) {
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      for (const std::string& L : Lines) FeedBuffer += L + "\r\n";
    }
    ASSERT_TRUE(QTest::qWaitFor(
        [] {
          std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
          return FeedBuffer.size() < 8;
        },
        30000));
  }
  // The end of a run without the shut-down's steps: the window goes, the
  // session database stays as the drains left it.
  void Crash() {
    Main->hide();
    Main.reset();
    CloseSessionDatabase();
    ResetModel();
  }
  bool Announced(const std::string& Text) const {
    for (int I = 0; I < Main->Announcements->Count(); ++I)
      if (Main->Announcements->Line(I).find(Text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(CrashRestartTest, TheRaceOfACrashedRunSurvivesARestoreAndTheNextStarts) {
  const auto Feed = SebringLines();
  ASSERT_GE(Feed.size(), 6000u);
  // The first run stores the race's first part from the feed, then crashes.
  {
    TFeedServer Server;
    Serve(Server, std::vector<std::string>(Feed.begin(), Feed.begin() + 4000), 200, 1);
    Seed("", std::to_string(Server.Port()));
    Start();
    ASSERT_TRUE(WaitDecoded(Server, 4000));
    Crash();
    Server.Stop();
  }
  const int64_t FirstPart = Rows(PathOf("Databases/korvane.abs"));
  ASSERT_GT(FirstPart, 100);

  // The second start keeps it as "lastdatabase.abs"; the user restores it,
  // and the race goes on into it. A few records came before the restore.
  Seed("");
  Start({"-offline"});
  EXPECT_EQ(Rows(PathOf("Databases/lastdatabase.abs")), FirstPart);
  Pump(std::vector<std::string>(Feed.begin(), Feed.begin() + 200));
  Prompts.Expect(TPromptAnswer::OpenFile(PathOf("Databases/lastdatabase.abs")));
  Action("mnuRestoreSession")->trigger();
  ASSERT_EQ(SessionDatabase->FileName(), PathOf("Databases/lastdatabase.abs"));
  Pump(std::vector<std::string>(Feed.begin() + 4000, Feed.begin() + 6000));
  const int64_t Restored = Rows(PathOf("Databases/lastdatabase.abs"));
  EXPECT_GT(Restored, FirstPart);
  const int64_t Small = Rows(PathOf("Databases/korvane.abs"));
  ASSERT_GT(Small, 0);
  Crash();

  // The third start: the restored race is kept under a name of its own and
  // said; the small file of the second run is the new "lastdatabase.abs".
  Seed("");
  Start({"-offline"});
  const std::vector<std::string> Files = Kept();
  ASSERT_EQ(Files.size(), 2u) << "the restored race was removed";
  EXPECT_EQ(Files[1], "lastdatabase.abs");
  EXPECT_EQ(Files[0].rfind("lastdatabase 2", 0), 0u) << Files[0];
  EXPECT_EQ(Rows(PathOf("Databases/" + Files[0])), Restored);
  EXPECT_EQ(Rows(PathOf("Databases/lastdatabase.abs")), Small);
  EXPECT_TRUE(Announced("kept in " + PathOf("Databases/" + Files[0])));
  CloseQuietly();
  Main.reset();
  CloseSessionDatabase();

  // A fourth start after a run that stored nothing keeps both.
  Seed("");
  Start({"-offline"});
  EXPECT_EQ(Kept(), Files);
  EXPECT_EQ(Rows(PathOf("Databases/" + Files[0])), Restored);
  EXPECT_EQ(Rows(PathOf("Databases/lastdatabase.abs")), Small);
}

}  // namespace
