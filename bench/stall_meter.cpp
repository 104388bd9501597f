// The stall meter: how long the main thread's event loop waits while the
// program works as a race engineer uses it. The real main window runs on the
// offscreen platform and connects to a loopback feed that serves the feed
// simulator's 24-hour race of 60 cars at many times real pace; every window
// the PopUps menu opens is shown. A heartbeat timer of 10 ms on the main
// thread records how late it fires. Then, in the same run: File > Restore
// Session of the finished race, the setup dialog's Database page with the
// session table whose row count is nearest 230,000, a custom query there,
// and a supplier flags message of 20,000 records from a loopback peer
// (127.0.0.1) through the supplier window's client, as "AKS" connects it.
//
// For each part and for the whole run it prints the longest wait, the 99th
// percentile and the three longest waits with what ran in them (each event
// the loop delivered, by its receiver, and each display step, by its name);
// the last line reads "longest wait N ms, p99 M ms".
//
//   bench_stall_meter            (from the build folder, no arguments)
//   KORVANE_STALL_PACE=1200      feed seconds served per second (default 1200)
//   KORVANE_STALL_HOURS=24       hours of the race served (default 24)
#include "app/window/MainWindow.h"
#include "bench/LoopbackListen.h"
#include "bench/SupplierFlagList.h"
#include "common/DataFolder.h"
#include "model/FeedBuffer.h"
#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "model/LiveFlags.h"
#include "engine/input/AKSFeed.h"
#include "windows/supplier/AKSWindow.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbQuery.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/QtPrompts.h"
#include "store/SessionDatabase.h"
#include "tests/support/TestEnvironment.h"
#include "tools/feed-sim/RaceGenerator.h"
#include "windows/setup/DatabasePage.h"
#include "windows/setup/SetupWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QFont>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point From, Clock::time_point To = Clock::now()) {
  return std::chrono::duration<double, std::milli>(To - From).count();
}

// What ran on the main thread: each event the loop delivered (outermost
// only) and each display step, with its time.
struct TRan {
  std::string Name;
  double Ms = 0;
};

struct TWait {
  double Ms = 0;
  std::string Part;
  std::vector<TRan> Ran;  // the longest three of the wait
};

class TMeter {
 public:
  void Begin(const std::string& Part) {
    FPart = Part;
    FPartWaits.clear();
  }
  // A heartbeat: the wait since the last one beyond the timer's 10 ms.
  void Beat() {
    const auto At = Clock::now();
    if (FStarted) {
      TWait W;
      W.Ms = std::max(0.0, MsSince(FLast, At) - 10.0);
      W.Part = FPart;
      std::vector<TRan> Ran;
      {
        std::lock_guard<std::mutex> Lock(FMutex);
        Ran.swap(FRan);
      }
      std::sort(Ran.begin(), Ran.end(), [](const TRan& A, const TRan& B) { return A.Ms > B.Ms; });
      if (Ran.size() > 3) Ran.resize(3);
      W.Ran = std::move(Ran);
      Keep(FAll, W);
      Keep(FPartTop, W);
      FWaits.push_back(W.Ms);
      FPartWaits.push_back(W.Ms);
    } else {
      std::lock_guard<std::mutex> Lock(FMutex);
      FRan.clear();
    }
    FStarted = true;
    FLast = At;
  }
  void Ran(std::string Name, double Ms) {
    if (Ms < 0.5) return;
    std::lock_guard<std::mutex> Lock(FMutex);
    TTotal& T = FTotals[Name];
    ++T.Count;
    T.Ms += Ms;
    T.Longest = std::max(T.Longest, Ms);
    FRan.push_back({std::move(Name), Ms});
  }
  // What ran longest at a time over the run, by name: the ten longest.
  void ReportSteps() const {
    std::vector<std::pair<std::string, TTotal>> V(FTotals.begin(), FTotals.end());
    std::sort(V.begin(), V.end(), [](const auto& A, const auto& B) { return A.second.Longest > B.second.Longest; });
    std::printf("longest single runs (of those over 0.5 ms: count, mean, longest):\n");
    for (size_t I = 0; I < V.size() && I < 12; ++I)
      std::printf("  %s: %d, %.1f ms, %.1f ms\n", V[I].first.c_str(), V[I].second.Count,
                  V[I].second.Ms / V[I].second.Count, V[I].second.Longest);
    // The window refreshes of the drain and the display, wherever they rank.
    std::printf("the refresh groups (count, mean, longest):\n");
    for (const char* Name : {"drain RefreshLapWindows", "drain RefreshBestLapWindows", "drain RefreshCrossingWindows",
                             "step RefreshLapWindows", "step RefreshBestLapWindows", "step RefreshSplitWindows"})
      if (const auto It = FTotals.find(Name); It != FTotals.end())
        std::printf("  %s: %d, %.1f ms, %.1f ms\n", Name, It->second.Count, It->second.Ms / It->second.Count,
                    It->second.Longest);
  }
  void EndPart() {
    Report(FPart, FPartWaits, FPartTop);
    FPartTop.clear();
  }
  void EndRun() { Report("whole run", FWaits, FAll); }
  double Longest() const { return FWaits.empty() ? 0 : *std::max_element(FWaits.begin(), FWaits.end()); }
  double P99() const { return Percentile(FWaits, 0.99); }

 private:
  static void Keep(std::vector<TWait>& Top, const TWait& W) {
    Top.push_back(W);
    std::sort(Top.begin(), Top.end(), [](const TWait& A, const TWait& B) { return A.Ms > B.Ms; });
    if (Top.size() > 3) Top.resize(3);
  }
  static double Percentile(std::vector<double> V, double P) {
    if (V.empty()) return 0;
    std::sort(V.begin(), V.end());
    return V[std::min(V.size() - 1, static_cast<size_t>(static_cast<double>(V.size()) * P))];
  }
  static void Report(const std::string& Part, const std::vector<double>& Waits, const std::vector<TWait>& Top) {
    const double Longest = Waits.empty() ? 0 : *std::max_element(Waits.begin(), Waits.end());
    std::printf("%s: %zu beats, longest wait %.1f ms, p99 %.1f ms\n", Part.c_str(), Waits.size(), Longest,
                Percentile(Waits, 0.99));
    for (const TWait& W : Top) {
      std::printf("  %.1f ms (%s):", W.Ms, W.Part.c_str());
      for (const TRan& R : W.Ran) std::printf(" %s %.1f ms;", R.Name.c_str(), R.Ms);
      std::printf("\n");
    }
    std::fflush(stdout);
  }

  struct TTotal {
    int Count = 0;
    double Ms = 0, Longest = 0;
  };
  std::map<std::string, TTotal> FTotals;
  std::string FPart;
  bool FStarted = false;
  Clock::time_point FLast;
  std::mutex FMutex;
  std::vector<TRan> FRan;
  std::vector<double> FWaits, FPartWaits;
  std::vector<TWait> FAll, FPartTop;
};

TMeter Meter;

// The name of what an event ran: its receiver (class and object name; a
// timer by its parent's) and the event's type.
std::string EventName(QObject* Receiver, QEvent* Event) {
  QObject* Named = Receiver;
  if (Event->type() == QEvent::Timer && Receiver->objectName().isEmpty() && Receiver->parent())
    Named = Receiver->parent();
  std::string Name = Named->metaObject()->className();
  if (!Named->objectName().isEmpty()) Name += "(" + Named->objectName().toStdString() + ")";
  switch (Event->type()) {
    case QEvent::Timer:
      return "timer " + Name;
    case QEvent::MetaCall:
      return "queued call " + Name;
    case QEvent::UpdateRequest:
    case QEvent::Paint:
      return "paint " + Name;
    case QEvent::SockAct:
      return "socket " + Name;
    default:
      return "event " + std::to_string(static_cast<int>(Event->type())) + " " + Name;
  }
}

class TMeterApp : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* Receiver, QEvent* Event) override {
    if (FDepth > 0 || !Receiver) return QApplication::notify(Receiver, Event);
    ++FDepth;
    // Named first: a single-shot timer deletes itself while its event runs.
    std::string Name = EventName(Receiver, Event);
    const auto Start = Clock::now();
    bool Done = false;
    try {
      Done = QApplication::notify(Receiver, Event);
    } catch (...) {
      --FDepth;
      throw;
    }
    --FDepth;
    const double Ms = MsSince(Start);
    if (Ms >= 0.5) Meter.Ran(std::move(Name), Ms);
    return Done;
  }

 private:
  int FDepth = 0;
};

// The prompts of the run: Yes to every question but "Save Settings", no
// messages, and the session file for "Open Session to load".
class TMeterPrompts : public TQtPrompts {
 public:
  TPromptResult Confirm(const std::string&, const std::string& Text, TButtonSet, TMessageKind) override {
    return Text == "Save Settings" ? TPromptResult::No : TPromptResult::Yes;
  }
  void ShowMessage(const std::string&, TMessageKind, const std::string&) override {}
  bool OpenFileDialog(const TFileRequest&, std::string& FileName) override {
    if (OpenFile.empty()) return false;
    FileName = OpenFile;
    return true;
  }
  std::string OpenFile;
};

// The race's lines cut into feed seconds (each ends with its clock record).
std::vector<std::string> RaceSeconds(double Hours) {
  const std::string Log = RaceLogText(EnduranceRaceOptions(24));
  std::vector<std::string> Seconds;
  const size_t Limit = static_cast<size_t>(Hours * 3600);
  size_t From = 0;
  while (From < Log.size() && Seconds.size() < Limit) {
    size_t At = Log.find("\n$F,", From > 0 ? From - 1 : 0);
    size_t End = At == std::string::npos ? Log.size() : Log.find('\n', At + 1);
    End = End == std::string::npos ? Log.size() : End + 1;
    std::string Piece = Log.substr(From, End - From);
    // The feed's lines end with CR LF.
    std::string Lines;
    Lines.reserve(Piece.size() + Piece.size() / 30);
    for (char C : Piece) {
      if (C == '\n') Lines += '\r';
      Lines += C;
    }
    Seconds.push_back(std::move(Lines));
    From = End;
  }
  return Seconds;
}

// A loopback feed: accepts one client and sends it Pace feed seconds a
// second, in pieces every 10 ms; the connection stays open to the end.
class TPacedFeed {
 public:
  TPacedFeed(std::vector<std::string> Seconds, int Pace) : FSeconds(std::move(Seconds)), FPace(Pace) {
    FListen = LoopbackListen(FPort);
    FThread = std::thread([this] { Run(); });
  }
  ~TPacedFeed() {
    FStop = true;
    ::shutdown(FListen, SHUT_RDWR);
    ::close(FListen);
    FThread.join();
  }
  uint16_t Port() const { return FPort; }
  size_t SecondsSent() const { return FSent.load(); }
  size_t Seconds() const { return FSeconds.size(); }
  bool Done() const { return FSent.load() >= FSeconds.size(); }
  // The pace's clock starts here; nothing is sent before.
  void Go() { FGo = true; }

 private:
  void Run() {
    const int Fd = ::accept(FListen, nullptr, nullptr);
    if (Fd < 0) return;
    while (!FStop && !FGo) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto Start = Clock::now();
    size_t Next = 0;
    while (!FStop && Next < FSeconds.size()) {
      const size_t Due = std::min(FSeconds.size(), static_cast<size_t>(MsSince(Start) / 1000.0 * FPace) + 1);
      std::string Bytes;
      for (; Next < Due; ++Next) Bytes += FSeconds[Next];
      size_t Done = 0;
      while (!FStop && Done < Bytes.size()) {
        const ssize_t N = ::send(Fd, Bytes.data() + Done, Bytes.size() - Done, MSG_NOSIGNAL);
        if (N <= 0) {
          FStop = true;
          break;
        }
        Done += static_cast<size_t>(N);
      }
      FSent = Next;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    while (!FStop) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::close(Fd);
  }

  std::vector<std::string> FSeconds;
  int FPace;
  int FListen = -1;
  uint16_t FPort = 0;
  std::atomic<bool> FStop{false};
  std::atomic<bool> FGo{false};
  std::atomic<size_t> FSent{0};
  std::thread FThread;
};

// A loopback supplier peer: accepts one client, answers its LOGIN, and once
// the client has joined the flags channel sends it one message line; the
// connection stays open to the end.
class TFlagsPeer {
 public:
  explicit TFlagsPeer(std::string Line) : FLine(std::move(Line) + "\r\n") {
    FListen = LoopbackListen(FPort);
    FThread = std::thread([this] { Run(); });
  }
  ~TFlagsPeer() {
    FStop = true;
    ::shutdown(FListen, SHUT_RDWR);
    ::close(FListen);
    if (FClient >= 0) ::shutdown(FClient, SHUT_RDWR);
    FThread.join();
  }
  uint16_t Port() const { return FPort; }
  bool Sent() const { return FSent.load(); }

 private:
  bool SendAll(const std::string& Bytes) {
    for (size_t Done = 0; Done < Bytes.size();) {
      const ssize_t N = ::send(FClient, Bytes.data() + Done, Bytes.size() - Done, MSG_NOSIGNAL);
      if (N <= 0) return false;
      Done += static_cast<size_t>(N);
    }
    return true;
  }
  void Run() {
    FClient = ::accept(FListen, nullptr, nullptr);
    if (FClient < 0) return;
    std::string In;
    char Buf[4096];
    bool LoggedIn = false;
    while (!FStop) {
      const ssize_t N = ::recv(FClient, Buf, sizeof Buf, 0);
      if (N <= 0) break;
      In.append(Buf, static_cast<size_t>(N));
      for (size_t End; (End = In.find("\r\n")) != std::string::npos; In.erase(0, End + 2)) {
        const std::string Got = In.substr(0, End);
        if (!LoggedIn && Got.starts_with("LOGIN:")) {
          LoggedIn = SendAll("LOGIN:::{\"pingRate\":5}\r\n");
        } else if (!FSent && Got.starts_with("JOIN:") && Got.find(":timing.session.flags:") != std::string::npos) {
          FSent = SendAll(FLine);
        }
      }
    }
  }

  std::string FLine;
  int FListen = -1;
  int FClient = -1;
  uint16_t FPort = 0;
  std::atomic<bool> FStop{false};
  std::atomic<bool> FSent{false};
  std::thread FThread;
};

// Runs a command the way a click does, named for the wait it falls in.
template <typename Work>
void Command(const std::string& Name, Work&& Run) {
  const auto Start = Clock::now();
  Run();
  Meter.Ran("command " + Name, MsSince(Start));
}

template <typename Pred>
bool RunUntil(Pred Done, double TimeoutMs) {
  // The application's own loop (exec), as the program runs it; a check every
  // 20 ms ends it.
  const auto Start = Clock::now();
  if (Done()) return true;
  bool Met = false;
  QEventLoop Loop;
  QTimer Check;
  QObject::connect(&Check, &QTimer::timeout, [&] {
    if (Done()) {
      Met = true;
      Loop.quit();
    } else if (MsSince(Start) > TimeoutMs) {
      Loop.quit();
    }
  });
  Check.start(20);
  Loop.exec();
  return Met;
}

void RunFor(double Ms) {
  RunUntil([] { return false; }, Ms);
}

int EnvNumber(const char* Name, int Default) {
  const char* V = std::getenv(Name);
  return V && std::atoi(V) > 0 ? std::atoi(V) : Default;
}

// The windows the PopUps menu opens (those that need a choice first are
// left to their defaults; a dialog that opens is closed by the run).
const char* const kWindowItems[] = {
    "mnuFastestSplits", "mnuTrapSpeeds",    "mnuPitStopAnalysis",         "mnuLapTimes",      "mnuFastestLaps",
    "mnuTimeCard",      "mnuScoreboard",    "mnuLapChart",                "mnuRunningOrder",  "mnuLineChart",
    "mnuLineAudit",     "mnuDriveTimes",    "mnuStintReport",             "mnuDriverPerformanceReport",
    "mnuPitLaneMonitor", "mnuFlagTimes",    "mnuPitWindows",              "mnuAddGraph",      "mnuLapGraph",
    "mnuAddMap",        "mnuLinearMap",     "mnuAddCustom",               "mnuTelemetryTable"};

int64_t RowsOf(const std::string& Table) {
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  if (!SessionDatabase || !SessionDatabase->IsOpen() || !SessionDatabase->TableExists(Table)) return -1;
  DbQuery Q(SessionDatabase, "SELECT COUNT(*) FROM " + Table);
  Q.Open();
  return Q.Field(0).AsInt64();
}

}  // namespace

int main(int Argc, char** Argv) {
  (void)Argc;
  // The offscreen platform's notes on what it cannot do are left out.
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& Text) {
    if (Text.startsWith("This plugin does not support")) return;
    std::fprintf(stderr, "%s\n", Text.toLocal8Bit().constData());
  });
  UsePrivateTestFolders();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int AppArgc = 1;
  char* AppArgv[] = {Argv[0], nullptr};
  TMeterApp App(AppArgc, AppArgv);
  QApplication::setFont(QFont("DejaVu Sans", 9));

  const int Pace = EnvNumber("KORVANE_STALL_PACE", 1200);
  const int Hours = std::min(24, EnvNumber("KORVANE_STALL_HOURS", 24));
  std::printf("generating the 24-hour race (%d hours served at %d x real pace)\n", Hours, Pace);
  std::fflush(stdout);
  TPacedFeed Feed(RaceSeconds(Hours), Pace);

  const std::string Dir = TestRootFolder() + "/bench_stall_meter";
  std::filesystem::remove_all(Dir);
  std::filesystem::create_directories(Dir);
  std::ofstream(Dir + "/korvane.ini") << "[Primary]\nAddr=127.0.0.1\nPort=" << Feed.Port()
                                      << "\n[Application]\nIdletimeout=100000\n";
  TMeterPrompts Prompts;
  TMainWindowSetup Setup;
  Setup.ExecutablePath = Dir + "/korvane";
  Setup.Arguments = {Setup.ExecutablePath};
  Setup.Prompts = &Prompts;
  Setup.SetupDataFolder = [Dir] {
    TDataFolderResult R;
    R.DataFolder = Dir + "/";
    R.SettingsBase = Dir + "/korvane";
    return R;
  };

  auto Main = std::make_unique<TfrmMainWindow>(Setup);
  Main->resize(1280, 800);
  Main->show();
  (void)QTest::qWaitForWindowExposed(Main.get());
  Main->SetDisplayStepScope([](const char* Name, const std::function<void()>& Step) {
    const auto Start = Clock::now();
    Step();
    Meter.Ran(std::string("step ") + Name, MsSince(Start));
  });
  Main->Core().StepScope = [](const char* Name, const std::function<void()>& Step) {
    const auto Start = Clock::now();
    Step();
    Meter.Ran(std::string("drain ") + Name, MsSince(Start));
  };

  // A dialog that a menu item opens is closed again.
  QTimer Closer;
  QObject::connect(&Closer, &QTimer::timeout, [] {
    if (QWidget* Modal = QApplication::activeModalWidget()) Modal->close();
  });
  Closer.start(200);

  QTimer Heart;
  Heart.setTimerType(Qt::PreciseTimer);
  QObject::connect(&Heart, &QTimer::timeout, [] { Meter.Beat(); });

  // The windows of the PopUps menu.
  std::string Missing;
  for (const char* Name : kWindowItems) {
    QAction* Item = Main->Item(Name);
    if (!Item || !Item->isEnabled()) {
      Missing += std::string(" ") + Name;
      continue;
    }
    Item->trigger();
    RunFor(50);
  }
  if (!Missing.empty()) std::printf("not opened (no item or disabled):%s\n", Missing.c_str());

  // The race.
  Meter.Begin("live race");
  Heart.start(10);
  Feed.Go();
  const auto RaceStart = Clock::now();
  RunUntil([&] { return Feed.Done(); }, 3600 * 1000.0);
  RunUntil(
      [] {
        std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
        return FeedBuffer.empty();
      },
      120 * 1000.0);
  const double RaceMs = MsSince(RaceStart);
  RunFor(2000);
  Meter.EndPart();
  size_t Cars = 0, Laps = 0;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Cars = LiveCompetitors.size();
    for (const TCompetitorInfo& C : LiveCompetitors) Laps += C.LapTimes.size();
  }
  std::printf("  %zu feed seconds in %.1f s (%.0f x real pace), %zu cars, %zu laps\n", Feed.SecondsSent(),
              RaceMs / 1000.0, static_cast<double>(Feed.SecondsSent()) / (RaceMs / 1000.0), Cars, Laps);

  // File > Restore Session of the finished race.
  std::string File;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    if (SessionDatabase && SessionDatabase->IsOpen()) File = SessionDatabase->FileName();
  }
  if (QAction* Connect = Main->Item("mnuConnecttoTimingScoring"); Connect && Connect->isChecked()) Connect->trigger();
  RunFor(500);
  Meter.Begin("Restore Session");
  Prompts.OpenFile = File;
  const auto LoadStart = Clock::now();
  if (QAction* Restore = Main->Item("mnuRestoreSession"); Restore && !File.empty()) {
    Command("Restore Session", [Restore] { Restore->trigger(); });
  }
  const double LoadMs = MsSince(LoadStart);
  RunFor(1000);
  Meter.EndPart();
  std::printf("  the load took %.0f ms\n", LoadMs);

  // The Database page: the table nearest 230,000 rows, then a query.
  Meter.Begin("Database page table");
  std::string Table;
  int64_t TableRows = 0;
  for (const char* T : {"SectionLog", "LineCrossingLog", "SessionLog", "Stints", "FlagTimes"}) {
    const int64_t N = RowsOf(T);
    if (N < 0) continue;
    if (Table.empty() || std::llabs(N - 230000) < std::llabs(TableRows - 230000)) {
      Table = T;
      TableRows = N;
    }
  }
  TDatabasePage* Page = nullptr;
  if (QAction* Config = Main->Item("mnuConfiguration")) {
    Command("Configuration", [Config] { Config->trigger(); });
    auto* Dialog = Main->findChild<TfrmSetup*>("frmSetup");
    bool Shown = false;
    if (Dialog) Command("Database page", [Dialog, &Shown] { Shown = Dialog->SelectPage("tabDatabase"); });
    if (Shown)
      Page = dynamic_cast<TDatabasePage*>(Dialog->pgMain->currentWidget());
  }
  RunFor(500);
  if (Page && !Table.empty()) {
    Page->pgDatabaseTables->setCurrentIndex(0);
    Page->cbxTables->setEditText(QString::fromStdString(Table));
    Command("choose " + Table, [Page] { Page->cbxTablesChange(); });
    RunFor(2000);
  }
  Meter.EndPart();
  std::printf("  table %s, %lld rows\n", Table.c_str(), static_cast<long long>(TableRows));

  Meter.Begin("custom query");
  if (Page) {
    Page->pgDatabaseTables->setCurrentIndex(1);
    Page->edtCustomQuery->setText("SELECT Number, Lap, Section, SectionTime FROM SectionLog ORDER BY SectionTime");
    Command("custom query", [Page] { QTest::keyClick(Page->edtCustomQuery, Qt::Key_Return); });
    RunFor(2000);
  }
  Meter.EndPart();

  // A supplier flags message of 20,000 records: the supplier window connects
  // "AKS" to the loopback peer with "Timing" and "Process AKS" checked.
  Meter.Begin("supplier flags");
  if (QWidget* Dialog = Main->findChild<QWidget*>("frmSetup")) Dialog->hide();
  constexpr int kFlagRecords = 20000;
  TFlagsPeer Peer(SupplierFlagsLine(SupplierFlagList(kFlagRecords, 1717252200000)));
  size_t Periods = 0;
  double FlagsMs = 0;
  if (TfrmAKSWindow* AKS = Main->AKSWindow()) {
    AKS->cbxAKSServer->setEditText("127.0.0.1");
    AKS->edtAKSPort->setText(QString::number(Peer.Port()));
    AKS->ckTiming->setChecked(true);
    if (!AKS->ckProcessAKS->isChecked()) AKS->ckProcessAKS->click();
    const auto FlagsStart = Clock::now();
    Command("AKS", [AKS] { AKS->ckAKS->click(); });
    const auto FlagsDone = [&Periods] {
      std::unique_lock<std::recursive_mutex> Lock(FeedBufferLock, std::try_to_lock);
      if (Lock.owns_lock()) Periods = FlagPeriods.size();
      return Periods >= static_cast<size_t>(kFlagRecords);
    };
    RunUntil(FlagsDone, 60 * 1000.0);
    FlagsMs = MsSince(FlagsStart);
    RunFor(1000);
    AKS->ckAKS->click();
    RunFor(200);
  }
  Meter.EndPart();
  std::printf("  %zu flag periods %s in %.0f ms\n", Periods, Peer.Sent() ? "(message sent)" : "(message not sent)",
              FlagsMs);

  Heart.stop();
  Meter.EndRun();
  Meter.ReportSteps();
  Main->close();
  Main.reset();
  CloseSessionDatabase();
  std::printf("longest wait %.0f ms, p99 %.0f ms\n", Meter.Longest(), Meter.P99());
  return 0;
}
