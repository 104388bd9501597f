// The LibreOffice Calc driver against a real headless Calc: one office for
// the whole program (a profile in a temporary folder, a pipe of this
// process's own), started once; the tests run in their order, as the later
// ones kill and stop that office.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>
#include <mutex>

#include "platform/sheet/CalcLoader.h"
#include "platform/zip/ZipArchive.h"
#include "windows/spreadsheet/core/SectorTimesLog.h"
#include "tests/support/StoppedGroup.h"
#include "tests/support/TestPaths.h"

namespace {

namespace fs = std::filesystem;

struct TCalcWorld {
  fs::path Folder;
  std::string Profile;
  std::string LinkPipe, UserPipe;
  int32_t LinkGroup = 0;  // the last office the link started
  int32_t UserGroup = 0;  // the user's own office, started by the test
  std::unique_ptr<ISpreadsheet> Link;
  std::string Laps;  // laps.ods, made through Calc
  std::string Why;
  // What the link's watchdog and the test saw, in order.
  std::mutex EventsMutex;
  std::vector<std::string> Events;
  void Note(const std::string& E) {
    std::lock_guard<std::mutex> Lock(EventsMutex);
    Events.push_back(E);
  }
};

TCalcWorld* World = nullptr;

TCalcOptions Options(const std::string& Pipe, int32_t* Group, int32_t LimitMs = 10000) {
  TCalcOptions O;
  O.Connection = "pipe,name=" + Pipe;
  O.StartArguments = {"-env:UserInstallation=file://" + World->Profile};
  O.Headless = TCalcOptions::THeadless::Yes;
  O.CallLimitMs = LimitMs;
  // A start on a loaded machine (the other tests run beside this one) may
  // take long: the limit here is wider than the program's.
  O.StartLimitMs = 90000;
  O.Started = [Group](int32_t G) { *Group = G; };
  O.Dropped = [] { World->Note("dropped"); };
  return O;
}

bool GroupAlive(int32_t Group) { return Group > 0 && kill(-Group, 0) == 0; }

// The sheet as its file on disk holds it (the workbook's content part).
std::string StoredContent(const std::string& Path) {
  TZipReader Zip;
  std::string Bytes;
  if (!Zip.Open(Path) || !Zip.Read("content.xml", Bytes)) return {};
  return Bytes;
}

std::string LockFile() { return (World->Folder / ".~lock.laps.ods#").string(); }

class CalcEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    World = new TCalcWorld;
    World->Folder = fs::temp_directory_path() / ("korvane-calc-test-" + std::to_string(getpid()));
    fs::create_directories(World->Folder);
    World->Profile = (World->Folder / "profile").string();
    World->LinkPipe = "korvane-calc-link-" + std::to_string(getpid());
    World->UserPipe = "korvane-calc-user-" + std::to_string(getpid());
    SetCalcModuleFolder(KorvaneProgramFolder());
    // The workbook fixture, converted by Calc from a text file.
    const fs::path Csv = World->Folder / "laps.csv";
    std::ofstream(Csv) << "LAP,Driver\n1,Smith\n";
    const std::string Command = "soffice -env:UserInstallation=file://" + World->Profile +
                                " --headless --norestore --convert-to ods --outdir " + World->Folder.string() + " " +
                                Csv.string() + " >/dev/null 2>&1 </dev/null";
    if (std::system(Command.c_str()) == 0 && fs::exists(World->Folder / "laps.ods"))
      World->Laps = (World->Folder / "laps.ods").string();
  }
  void TearDown() override {
    World->Link.reset();
    for (int32_t G : {World->LinkGroup, World->UserGroup})
      if (G > 0) {
        kill(-G, SIGCONT);
        kill(-G, SIGKILL);
        int Status = 0;
        waitpid(G, &Status, WNOHANG);
      }
    std::error_code E;
    fs::remove_all(World->Folder, E);
    for (const std::string& P : {World->LinkPipe, World->UserPipe})
      fs::remove(fs::path("/tmp") / ("OSL_PIPE_" + std::to_string(getuid()) + "_" + P), E);
    delete World;
  }
};

const auto* const CalcEnv = ::testing::AddGlobalTestEnvironment(new CalcEnvironment);

class CalcDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string Why;
    if (!CalcAvailable(TCalcOptions{}, Why)) GTEST_SKIP() << Why;
    ASSERT_FALSE(World->Laps.empty()) << "Calc did not convert the fixture";
  }
  ISpreadsheet& Link() {
    if (!World->Link) {
      std::string Why;
      World->Link = MakeCalcSpreadsheet(Options(World->LinkPipe, &World->LinkGroup, 5000), Why);
    }
    return *World->Link;
  }
  std::shared_ptr<IWorkbook> Book() {
    auto B = Link().FindWorkbook("laps.ods");
    return B ? B : Link().Open(World->Laps);
  }
};

// The user's Calc on the link's profile, listening elsewhere: the link's
// start hands its arguments to it and ends, and the link drives that Calc.
TEST_F(CalcDriver, ARunningCalcOnTheProfileTakesTheLinksStartOver) {
  const pid_t Pid = fork();
  if (Pid == 0) {
    setpgid(0, 0);
    const std::string Env = "-env:UserInstallation=file://" + World->Profile;
    const std::string Accept = "--accept=pipe,name=" + World->UserPipe + ";urp;";
    freopen("/dev/null", "w", stdout);
    freopen("/dev/null", "w", stderr);
    execlp("soffice", "soffice", Env.c_str(), Accept.c_str(), "--headless", "--norestore", "--nologo", "--nodefault",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  World->UserGroup = int32_t(Pid);
  const fs::path Socket = fs::path("/tmp") / ("OSL_PIPE_" + std::to_string(getuid()) + "_" + World->UserPipe);
  for (int I = 0; I < 1800 && !fs::exists(Socket); ++I) usleep(50000);
  ASSERT_TRUE(fs::exists(Socket));
  usleep(500000);
  Link().Connect();
  // The started program ended once its arguments were handed over.
  int Status = 0;
  for (int I = 0; I < 200 && waitpid(World->LinkGroup, &Status, WNOHANG) == 0; ++I) usleep(50000);
  EXPECT_FALSE(GroupAlive(World->LinkGroup));
  World->LinkGroup = 0;
  Link().Connect();
  Link().Open(World->Laps)->Sheet(1)->SetText(1, 1, "user's");
  // That Calc is the user's: it goes with the user's process.
  kill(-World->UserGroup, SIGKILL);
  waitpid(World->UserGroup, &Status, 0);
  World->UserGroup = 0;
  EXPECT_THROW(Link().WorkbookCount(), TSheetError);
}

TEST_F(CalcDriver, StartsCalcWhenNothingListensAndConnectsAgainHarmlessly) {
  Link().Connect();
  EXPECT_TRUE(GroupAlive(World->LinkGroup));
  const int32_t Started = World->LinkGroup;
  Link().Connect();
  EXPECT_EQ(World->LinkGroup, Started);
  EXPECT_EQ(Link().WorkbookCount(), 0);
  EXPECT_THROW(Link().ActiveWorkbook(), TSheetError);
}

TEST_F(CalcDriver, AttachesOpenWorkbooksAndListsTheirSheetsInOrder) {
  Link().Connect();
  auto B = Book();
  EXPECT_EQ(B->FileName(), "laps.ods");
  EXPECT_GE(Link().WorkbookCount(), 1);
  EXPECT_EQ(Link().ActiveWorkbook()->FileName(), "laps.ods");
  EXPECT_EQ(B->SheetCount(), 1);
  B->Sheet(1)->Rename("Laps");
  auto Added = B->AddLastSheet("Stints");
  EXPECT_EQ(B->SheetCount(), 2);
  EXPECT_EQ(B->Sheet(2)->Name(), "Stints");
  EXPECT_EQ(B->SheetByName("Laps")->Name(), "Laps");
  EXPECT_THROW(B->SheetByName("No Such Sheet"), TSheetError);
  EXPECT_THROW(B->Sheet(3), TSheetError);
  Added->Select();
  Added->SetText(1, 1, "selected");
  EXPECT_EQ(Link().FindWorkbook("nothing.ods"), nullptr);
}

TEST_F(CalcDriver, CellsReadBackAsWrittenAndTextsStayTexts) {
  auto S = Book()->SheetByName("Laps");
  S->Clear(TCellRange::FromRefs("A1", "Z40"));
  S->SetInteger(1, 1, 42);
  S->SetReal(1, 2, 83.5);
  S->SetText(1, 3, "Smith");
  S->SetText(1, 4, "=A1");
  S->SetText(1, 5, "07");
  S->SetText(1, 6, "-");
  S->SetFormula(1, 7, "=A1*2");
  S->SetFormulaColumn(2, 7, {"=A1+1", "=A1+2"});
  struct TCase {
    int32_t Column;
    const char* Shown;
  } Cases[] = {{1, "42"}, {2, "83.5"}, {3, "Smith"}, {4, "=A1"}, {5, "07"}, {6, "-"}, {7, "84"}};
  for (const auto& C : Cases) EXPECT_EQ(S->ShownText(1, C.Column), C.Shown) << C.Column;
  EXPECT_EQ(S->ShownText(2, 7), "43");
  EXPECT_EQ(S->ShownText(3, 7), "44");
  // Blocks: the same texts, and an unwritten cell keeps its content.
  S->SetText(5, 2, "keep");
  S->SetBlock(5, 1, {{int64_t(1), TSheetValue{}, std::string("=A1")}, {std::string("07"), std::string("-"), 1.25}});
  EXPECT_EQ(S->ShownText(5, 1), "1");
  EXPECT_EQ(S->ShownText(5, 2), "keep");
  EXPECT_EQ(S->ShownText(5, 3), "=A1");
  EXPECT_EQ(S->ShownText(6, 1), "07");
  EXPECT_EQ(S->ShownText(6, 2), "-");
  EXPECT_EQ(S->ShownText(6, 3), "1.25");
  // Looks and widths are taken; automatic calculation switches.
  S->Fill(TCellRange::FromRefs("A1", "C1"), 0x0000FF);
  S->SetFontColor(TCellRange::FromRefs("A1", "C1"), 0xFF0000, false);
  S->SetFontColor(TCellRange::FromRefs("A2", "A3"), 0x00FF00, true);
  S->SetBoldRows(TCellRange::FromRefs("A1", "A1"));
  S->SetColumnWidths(TCellRange::FromRefs("A1", "C1"), 12);
  auto B = Book();
  B->SetAutomaticCalculation(false);
  S->SetInteger(1, 1, 50);
  B->SetAutomaticCalculation(true);
  EXPECT_EQ(S->ShownText(1, 7), "100");
  S->Clear(TCellRange::FromRefs("A1", "A1"));
  EXPECT_EQ(S->ShownText(1, 1), "");
}
// The sector times log's sheet through a real Calc: added last under the
// section's name, the header, a row whose car number stays a text and whose
// speeds are the texts the log writes.
TEST_F(CalcDriver, TheSectorTimesLogAddsItsSheetLastAndWritesItsRows) {
  auto B = Book();
  const int32_t Before = B->SheetCount();
  std::shared_ptr<ISheet> S;
  try {
    S = B->SheetByName("T9");
  } catch (const TSheetError&) {
    S = B->AddLastSheet("T9");
  }
  EXPECT_EQ(B->SheetCount(), Before + 1);
  EXPECT_EQ(B->Sheet(B->SheetCount())->Name(), "T9");
  const TReportSection Section{"T9", 0.5, "T"};
  TReportModel Model;
  Model.TrackDataLength = 2.5;
  TReportLooks Looks;
  const TStartCell Start{3, 5};
  TSectorLogRow Row;
  Row.Number = "07";
  Row.Lap = 12;
  Row.Driver = "Smith";
  Row.LapTime = 45500;
  Row.SectionTime = 10000;
  Row.Engine = "V8";
  const TSheetOps Header = SectorLogHeader(Section, true, Looks, Start);
  EXPECT_EQ(PlaySheetOps(*S, Header), Header.size());
  const TSheetOps Ops = SectorLogRowOps(Row, 1, Section, Model, true, Looks, Start);
  EXPECT_EQ(PlaySheetOps(*S, Ops), Ops.size());
  EXPECT_EQ(S->ShownText(5, 3), "Car");
  EXPECT_EQ(S->ShownText(5, 12), "Engine");
  EXPECT_EQ(S->ShownText(6, 3), "07");
  EXPECT_EQ(S->ShownText(6, 4), "12");
  EXPECT_EQ(S->ShownText(6, 7), "45.5");
  EXPECT_EQ(S->ShownText(6, 8), "197.802");
  EXPECT_EQ(S->ShownText(6, 10), "180.000");
  EXPECT_EQ(S->ShownText(6, 12), "V8");
}



TEST_F(CalcDriver, KilledCalcIsALostConnectionAndTheNextLoadReopens) {
  auto S = Book()->SheetByName("Laps");
  S->SetText(10, 1, "before");
  const int32_t Killed = World->LinkGroup;
  ASSERT_TRUE(GroupAlive(Killed));
  kill(-Killed, SIGKILL);
  int Status = 0;
  waitpid(Killed, &Status, 0);
  try {
    S->SetText(11, 1, "after");
    FAIL() << "a write into a killed Calc went through";
  } catch (const TSheetError& E) {
    EXPECT_TRUE(E.Lost()) << E.what();
  }
  // The next trigger's load: connect (the link starts its own Calc) and
  // reopen the workbook from its path.
  Link().Connect();
  EXPECT_NE(World->LinkGroup, Killed);
  EXPECT_TRUE(GroupAlive(World->LinkGroup));
  EXPECT_EQ(Link().FindWorkbook("laps.ods"), nullptr);
  auto Again = Link().Open(World->Laps)->Sheet(1);
  Again->SetText(11, 1, "after");
  EXPECT_EQ(Again->ShownText(11, 1), "after");
}

// A stopped office answers nothing: the call comes back only because the
// link's watchdog drops the connection at its limit (5 s here), and then
// as a lost connection. Once it goes on, the link reaches it again and
// finds the workbook it still holds, with what was written before.
TEST_F(CalcDriver, AStoppedCalcCostsARefusalThroughTheWatchdogAndIsReachedAgain) {
  auto S = Book()->Sheet(1);
  S->SetText(12, 1, "before the stop");
  ASSERT_TRUE(GroupAlive(World->LinkGroup));
  const int32_t Stopped = World->LinkGroup;
  {
    std::lock_guard<std::mutex> Lock(World->EventsMutex);
    World->Events.clear();
  }
  kill(-Stopped, SIGSTOP);
  ASSERT_TRUE(WaitGroupStopped(Stopped));
  try {
    S->SetText(13, 1, "stopped");
    World->Note("written");
  } catch (const TSheetError& E) {
    World->Note(E.Lost() ? "refused, lost" : "refused");
  }
  {
    std::lock_guard<std::mutex> Lock(World->EventsMutex);
    EXPECT_EQ(World->Events, (std::vector<std::string>{"dropped", "refused, lost"}));
  }
  kill(-Stopped, SIGCONT);
  Link().Connect();
  EXPECT_EQ(World->LinkGroup, Stopped);  // no other Calc started
  auto Held = Link().FindWorkbook("laps.ods");
  ASSERT_NE(Held, nullptr);
  EXPECT_EQ(Held->Sheet(1)->ShownText(12, 1), "before the stop");
  Held->Sheet(1)->SetText(14, 1, "after the stop");
  EXPECT_EQ(Held->Sheet(1)->ShownText(14, 1), "after the stop");
}

// Nobody saves the documents of a headless Calc the link started: the link
// stores them (after a stall too), and its end closes them and that Calc,
// leaving no lock file behind.
TEST_F(CalcDriver, ItsOwnHeadlessCalcHasItsWorkbooksStoredAndEndsWithoutLocks) {
  auto S = Book()->Sheet(1);
  S->SetText(15, 1, "stored lap");
  EXPECT_EQ(StoredContent(World->Laps).find("stored lap"), std::string::npos);
  EXPECT_TRUE(Link().StoreUnattended());
  EXPECT_NE(StoredContent(World->Laps).find("stored lap"), std::string::npos);
  EXPECT_NE(StoredContent(World->Laps).find("after the stop"), std::string::npos);
  EXPECT_TRUE(fs::exists(LockFile()));
  S->SetText(16, 1, "stored at the end");
  const int32_t Group = World->LinkGroup;
  World->Link.reset();
  EXPECT_FALSE(GroupAlive(Group));
  World->LinkGroup = 0;
  EXPECT_FALSE(fs::exists(LockFile()));
  EXPECT_NE(StoredContent(World->Laps).find("stored at the end"), std::string::npos);
}

}  // namespace
