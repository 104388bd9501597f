// The quick print dialog in the real main window, offscreen, over the Sebring
// session stored as the decoder stores it: "Quick Print" shows it, its boxes
// start checked and follow the registered windows, the grids of the lap
// times window and of a test window registered as the trap speeds print on
// image pages, the primary map goes beside the trap grid, the best-lap map
// is made, printed and hidden again, "&Cancel" aborts the job in progress,
// and a copies text that is not a whole number prints nothing.
#include "tests/app/window/MainWindowFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "generated/MenuNames.h"
#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "model/Orders.h"
#include "model/ReplayCopy.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/GridPrint.h"
#include "platform/ui/StringGrid.h"
#include "tests/platform/db/SmallDisk.h"
#include "tests/support/PdfText.h"
#include "windows/frame/host/LayoutWidget.h"
#include "windows/maps/core/PrintedMapTitle.h"
#include "windows/quickprint/QuickPrintWindow.h"

namespace {

class QuickPrintTest : public TMainWindowTest {
 protected:
  void SetUp() override {
    TMainWindowTest::SetUp();
    ProgramWindowModules().clear();
  }
  void TearDown() override {
    if (Main)
      for (const char* C : {"TF2", "TF4"}) Main->Windows().Registry.SetWindow(C, nullptr);
    Trap.reset();
    BestLaps.reset();
    CloseQuietly();
    TMainWindowTest::TearDown();
  }
  void StartWithStoredSebring() {
    Seed("");
    Start({"-offline"});
    ResetModel();
    LiveSession.TimeFactor = 1;
    ASSERT_TRUE(OpenSessionDatabase(PathOf("Sebring.abs"), true));
    DecodeFeedFile(std::string(KorvaneFeedsDir()) + "/2009_Sebring_ALMS_Session_4.txt");
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    BuildOverallScoreboard();
    PointViewAtModel();
  }
  TfrmQuickPrint& Dialog() {
    auto* L = dynamic_cast<TLayoutWidget*>(Main->Windows().Registry.Window("TfrmQuickPrint"));
    auto* D = L ? dynamic_cast<TfrmQuickPrint*>(L->Widget()) : nullptr;
    EXPECT_NE(D, nullptr);
    // Image pages in place of the printer, the pauses at once.
    D->Hooks().NewJob = [this]() -> std::unique_ptr<TPrintJob> {
      auto J = std::make_unique<TImagePrintJob>(QSize(850, 1100), 100);
      Jobs.push_back(J.get());
      return std::unique_ptr<TPrintJob>(new TKeptJob(std::move(J), Kept));
    };
    D->Hooks().Wait = [this, D](int32_t Ms, std::function<void()> Next) {
      Pauses.push_back(Ms);
      if (OnPause) OnPause(*D);
      QTimer::singleShot(0, D, std::move(Next));
    };
    return *D;
  }
  // The dialog on the program's printer, the pauses at once.
  TfrmQuickPrint& DialogOnThePrinter() {
    auto* L = dynamic_cast<TLayoutWidget*>(Main->Windows().Registry.Window("TfrmQuickPrint"));
    auto* D = L ? dynamic_cast<TfrmQuickPrint*>(L->Widget()) : nullptr;
    EXPECT_NE(D, nullptr);
    D->Hooks().Wait = [D](int32_t, std::function<void()> Next) { QTimer::singleShot(0, D, std::move(Next)); };
    return *D;
  }
  std::string WindowTitle(const char* Class) const {
    auto* L = dynamic_cast<TLayoutWidget*>(Main->Windows().Registry.Window(Class));
    return L ? L->Widget()->windowTitle().toStdString() : std::string();
  }
  // Only the given boxes checked.
  static void CheckOnly(TfrmQuickPrint& D, std::initializer_list<QCheckBox*> On) {
    for (QCheckBox* B : {D.cbxPrintF4, D.cbxPrintF1, D.cbxPrintF2, D.cbxPrintF3, D.cbxPrintSF4, D.cbxPrintSF1,
                         D.cbxPrintGroup, D.cbxPrintMaps})
      B->setChecked(std::find(On.begin(), On.end(), B) != On.end());
  }
  void Print(TfrmQuickPrint& D) {
    D.btnPrint->click();
    ASSERT_TRUE(QTest::qWaitFor([&D] { return !D.Printing(); }, 10000));
  }
  // Quick Print of F4 and F3 alone into File (and the files after it).
  void PrintBestLapsAndLapTimesTo(TfrmQuickPrint& D, const std::string& File) {
    CurrentPrinter().setOutputFileName(QString::fromStdString(File));
    Action(mnu::QuickPrint)->trigger();
    CheckOnly(D, {D.cbxPrintF3, D.cbxPrintF4});
    Print(D);
  }
  // A window with a string grid "sgdResults", registered as the trap speeds
  // (or under another class).
  QWidget& RegisterTrapWindow(int Columns, const char* Class = "TF2") {
    std::unique_ptr<QWidget>& Slot = std::string(Class) == "TF2" ? Trap : BestLaps;
    Slot = std::make_unique<QWidget>();
    QWidget* W = Slot.get();
    W->setWindowTitle(Class);
    auto* Grid = new TStringGrid(W);
    Grid->setObjectName("sgdResults");
    Grid->SetColCount(Columns);
    Grid->SetRowCount(4);
    for (int C = 0; C < Columns; ++C)
      for (int R = 0; R < 4; ++R) Grid->SetCell(C, R, "T" + std::to_string(C * 10 + R));
    new QVBoxLayout(W);
    W->layout()->addWidget(Grid);
    Main->Windows().Registry.SetWindow(Class, &LayoutWidgetOf(*W));
    return *W;
  }
  std::vector<std::string> Messages() const {
    std::vector<std::string> Out;
    for (const TAsked& A : Prompts.Asked())
      if (A.Kind == TPromptKind::Message) Out.push_back(A.Text);
    return Out;
  }

  // A job the test keeps after the dialog let it go, so its pages can be read.
  class TKeptJob : public TPrintJob {
   public:
    TKeptJob(std::unique_ptr<TImagePrintJob> Job, std::vector<std::unique_ptr<TImagePrintJob>>& Kept)
        : FJob(*Job), FKept(Kept) {
      Kept.push_back(std::move(Job));
    }
    bool BeginDoc(const std::string& Title) override { return FJob.BeginDoc(Title); }
    bool NewPage() override { return FJob.NewPage(); }
    bool EndDoc() override {
      FJob.SetTitle(Title());
      return FJob.EndDoc();
    }
    bool Abort() override {
      FJob.SetTitle(Title());
      return FJob.Abort();
    }
    QPainter& Canvas() override { return FJob.Canvas(); }
    int PageWidth() const override { return FJob.PageWidth(); }
    int PageHeight() const override { return FJob.PageHeight(); }
    int DpiX() const override { return FJob.DpiX(); }
    int DpiY() const override { return FJob.DpiY(); }
    QPaintDevice* Device() override { return FJob.Device(); }

   private:
    TImagePrintJob& FJob;
    std::vector<std::unique_ptr<TImagePrintJob>>& FKept;
  };

  std::vector<std::unique_ptr<TImagePrintJob>> Kept;
  std::vector<TImagePrintJob*> Jobs;
  std::vector<int32_t> Pauses;
  std::function<void(TfrmQuickPrint&)> OnPause;
  std::unique_ptr<QWidget> Trap;
  std::unique_ptr<QWidget> BestLaps;
};

TEST_F(QuickPrintTest, QuickPrintShowsTheDialogWithEveryBoxChecked) {
  StartWithStoredSebring();
  ASSERT_TRUE(Action(mnu::QuickPrint)->isEnabled());
  TfrmQuickPrint& D = Dialog();
  EXPECT_FALSE(D.isVisible());
  Action(mnu::QuickPrint)->trigger();
  ASSERT_TRUE(D.isVisible());
  EXPECT_EQ(D.windowTitle().toStdString(), "QuickPrint");
  for (QCheckBox* B : {D.cbxPrintF4, D.cbxPrintF1, D.cbxPrintF2, D.cbxPrintF3, D.cbxPrintSF4, D.cbxPrintSF1,
                       D.cbxPrintGroup, D.cbxPrintMaps})
    EXPECT_TRUE(B->isChecked()) << B->objectName().toStdString();
  // The lap times, best-lap, split and trap speed windows are there.
  for (QCheckBox* B : {D.cbxPrintF3, D.cbxPrintF4, D.cbxPrintF1, D.cbxPrintF2}) EXPECT_TRUE(B->isEnabled());
  EXPECT_TRUE(D.cbxPrintSF4->isEnabled());
  EXPECT_EQ(D.cbxFontSize->currentText(), "Auto");
  EXPECT_EQ(D.cbxCopies->currentText(), "1");
  // Hiding writes each box under its name.
  D.cbxPrintF3->setChecked(false);
  D.btnCancel->click();
  EXPECT_FALSE(D.isVisible());
  const IniFile Ini(PathOf("korvane.ini"));
  EXPECT_FALSE(Ini.ReadBool("QuickPrint", "cbxPrintF3", true));
  EXPECT_TRUE(Ini.ReadBool("QuickPrint", "cbxPrintGroup", false));
}

TEST_F(QuickPrintTest, TheDialogOpensCentredOnTheMainWindowAndSetupAsksForThePrinter) {
  StartWithStoredSebring();
  TfrmQuickPrint& D = Dialog();
  for (const QPoint At : {QPoint(40, 30), QPoint(220, 160)}) {
    Main->move(At);
    QApplication::processEvents();
    Action(mnu::QuickPrint)->trigger();
    ASSERT_TRUE(D.isVisible());
    const QPoint Off = D.frameGeometry().center() - Main->frameGeometry().center();
    EXPECT_LE(Off.manhattanLength(), 2) << At.x() << "," << At.y();
    D.btnCancel->click();
  }
  // "&Setup" runs the printer setup on the program's printer and leaves
  // the dialog open; nothing prints.
  Action(mnu::QuickPrint)->trigger();
  Prompts.Clear();
  Prompts.Expect(TPromptAnswer::Print());
  D.btnSetup->click();
  EXPECT_TRUE(Prompts.AllAnswered());
  EXPECT_EQ(Prompts.Asked(TPromptKind::Print).size(), 1u);
  EXPECT_TRUE(Prompts.Messages().empty());
  EXPECT_TRUE(D.isVisible());
  EXPECT_TRUE(Jobs.empty());
}

TEST_F(QuickPrintTest, NothingCheckedPrintsNothingAndBadCopiesStopTheCommand) {
  StartWithStoredSebring();
  TfrmQuickPrint& D = Dialog();
  Action(mnu::QuickPrint)->trigger();
  CheckOnly(D, {});
  Print(D);
  EXPECT_TRUE(Jobs.empty());
  EXPECT_EQ(Messages(), std::vector<std::string>{"0 Reports Printed."});
  EXPECT_FALSE(D.isVisible());
  // A copies text that is not a whole number: an error, nothing printed, the dialog open.
  Action(mnu::QuickPrint)->trigger();
  CheckOnly(D, {D.cbxPrintF3});
  D.cbxCopies->setEditText("2.5");
  D.btnPrint->click();
  EXPECT_FALSE(D.Printing());
  EXPECT_TRUE(Jobs.empty());
  ASSERT_EQ(Prompts.Asked().back().Kind, TPromptKind::Message);
  EXPECT_EQ(Prompts.Asked().back().MessageKind, TMessageKind::Error);
  EXPECT_TRUE(D.isVisible());
}

TEST_F(QuickPrintTest, TheHiddenLapTimesWindowIsShownPrintedAloneAndHiddenAgain) {
  StartWithStoredSebring();
  TfrmQuickPrint& D = Dialog();
  QWidget* F3 = dynamic_cast<TLayoutWidget*>(Main->Windows().Registry.Window("TF3"))->Widget();
  ASSERT_FALSE(F3->isVisible());
  bool ShownWhilePrinting = false;
  OnPause = [&](TfrmQuickPrint&) { ShownWhilePrinting = F3->isVisible(); };
  Action(mnu::QuickPrint)->trigger();
  CheckOnly(D, {D.cbxPrintF3, D.cbxPrintGroup});
  Print(D);
  EXPECT_TRUE(ShownWhilePrinting);
  EXPECT_EQ(Pauses, std::vector<int32_t>{0});  // no second's pause for the lap times
  EXPECT_FALSE(F3->isVisible());
  ASSERT_EQ(Jobs.size(), 1u);
  EXPECT_EQ(Jobs[0]->Title().rfind(F3->windowTitle().toStdString() + " ", 0), 0u);
  EXPECT_NE(Jobs[0]->Title().find("(Printed at:"), std::string::npos);
  EXPECT_FALSE(Jobs[0]->Pages().empty());
  EXPECT_EQ(Messages(), std::vector<std::string>{"1 Reports Printed."});
}

TEST_F(QuickPrintTest, GroupedTrapGridGetsThePrimaryMapBesideItOrOnAPageOfItsOwn) {
  StartWithStoredSebring();
  TfrmQuickPrint& D = Dialog();
  struct TMapCall {
    std::string Class;
    int32_t X, Y, W, H;
    size_t Job;
  };
  std::vector<TMapCall> Calls;
  const auto Draw = D.Hooks().DrawMap;
  D.Hooks().DrawMap = [&](const std::string& Class, TPrintJob& Job, int32_t X, int32_t Y, int32_t W, int32_t H) {
    Calls.push_back({Class, X, Y, W, H, Jobs.size()});
    return Draw(Class, Job, X, Y, W, H);
  };
  struct TCase {
    const char* Name;
    int Columns;
    bool OwnPage;
  } const Cases[] = {{"narrow grid", 3, false}, {"grid across the page", 40, true}};
  for (const TCase& C : Cases) {
    RegisterTrapWindow(C.Columns);
    Calls.clear();
    Jobs.clear();
    Pauses.clear();
    Action(mnu::QuickPrint)->trigger();
    EXPECT_TRUE(D.cbxPrintF2->isEnabled()) << C.Name;
    CheckOnly(D, {D.cbxPrintF2, D.cbxPrintGroup});
    Print(D);
    EXPECT_EQ(Pauses, std::vector<int32_t>{1000}) << C.Name;
    ASSERT_EQ(Calls.size(), 1u) << C.Name;
    EXPECT_EQ(Calls[0].Class, "PrimaryTrackMap");
    EXPECT_EQ(Calls[0].Job, C.OwnPage ? 2u : 1u) << C.Name;
    EXPECT_FALSE(Trap->isVisible()) << C.Name;
    if (!C.OwnPage) {
      // The map beside the grid from the line below the grid's title,
      // which follows the head line: its captions print clear of the title.
      EXPECT_GT(Calls[0].X, 0);
      QFont Head;
      Head.setPointSize(10);
      const int H = QFontMetrics(Head, Jobs[0]->Device()).height();
      EXPECT_EQ(Calls[0].Y, Jobs[0]->OffsetY() + 2 * H);
      EXPECT_EQ(Calls[0].W, Jobs[0]->PageWidth() - Calls[0].X);
    } else {
      EXPECT_EQ(Calls[0].X, 0);
      EXPECT_EQ(Calls[0].W, Jobs[1]->PageWidth());
    }
  }
  EXPECT_EQ(Messages(), (std::vector<std::string>{"1 Reports Printed.", "1 Reports Printed."}));
}

TEST_F(QuickPrintTest, EveryReportToAPdfWritesAFileAJobEachTitledAsItsWindow) {
  if (!HavePdfTools()) GTEST_SKIP() << "poppler-utils is missing (scripts/install-deps.sh installs it)";
  StartWithStoredSebring();
  TfrmQuickPrint& D = DialogOnThePrinter();
  QPrinter& Printer = CurrentPrinter();
  Printer.setOutputFormat(QPrinter::PdfFormat);
  const std::string Chosen = PathOf("QuickPrint.pdf");
  Printer.setOutputFileName(QString::fromStdString(Chosen));
  // A class name longer than the grids' samples: cut, "Prototype Am"
  // would read as another class.
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    for (TCompetitorInfo& C : LiveCompetitors) C.ClassName = C.ClassName == "LMP1" ? "Prototype Am" : C.ClassName;
  }
  Action(mnu::QuickPrint)->trigger();
  // A new user's boxes: all checked, the reports and the maps grouped.
  Print(D);
  // Three jobs: the grouped grids with the primary map, F3 alone, the maps.
  const std::vector<std::string> Files = {Chosen, PathOf("QuickPrint-2.pdf"), PathOf("QuickPrint-3.pdf")};
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], "6 Reports Printed.\nWritten: " + Files[0] + "\nWritten: " + Files[1] + "\nWritten: " +
                               Files[2]);
  std::string All;
  for (const std::string& F : Files) {
    EXPECT_GE(PdfPages(F), 1) << F;
    All += PdfText(F);
    // Every text of every page prints whole.
    SCOPED_TRACE(F);
    ExpectPagesPrintWhole(F, F == Files[0] ? std::vector<std::string>{"Prototype", "Am"} : std::vector<std::string>{});
  }
  EXPECT_FALSE(std::filesystem::exists(PathOf("QuickPrint-4.pdf")));
  for (const char* Class : {"TF4", "TF1", "TF2"}) {
    const std::string Title = WindowTitle(Class);
    ASSERT_FALSE(Title.empty()) << Class;
    EXPECT_NE(PdfText(Files[0]).find(Title), std::string::npos) << Class << " " << Title;
  }
  EXPECT_NE(PdfText(Files[1]).find(WindowTitle("TF3")), std::string::npos) << WindowTitle("TF3");
  // The printer writes the chosen file again afterwards.
  EXPECT_EQ(Printer.outputFileName().toStdString(), Chosen);
}

TEST_F(QuickPrintTest, ThePrimaryMapsCaptionBesideTheTrapGridPrintsWholeOnThePage) {
  if (!HavePdfTools()) GTEST_SKIP() << "poppler-utils is missing (scripts/install-deps.sh installs it)";
  StartWithStoredSebring();
  TfrmQuickPrint& D = DialogOnThePrinter();
  QPrinter& Printer = CurrentPrinter();
  Printer.setOutputFormat(QPrinter::PdfFormat);
  // The map beside the trap window's own grid and beside a wider grid that
  // leaves it a little over a fifth of the page: the session line is wider
  // than either room.
  struct TCase {
    const char* Name;
    int Columns;  // of a test grid in place of the trap window's; 0 for its own
  } const Cases[] = {{"the trap speeds", 0}, {"a wider grid", 8}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    if (C.Columns > 0) RegisterTrapWindow(C.Columns);
    Prompts.Clear();
    const std::string File = PathOf(std::string("Map-") + std::to_string(C.Columns) + ".pdf");
    Printer.setOutputFileName(QString::fromStdString(File));
    Action(mnu::QuickPrint)->trigger();
    CheckOnly(D, {D.cbxPrintF2, D.cbxPrintGroup});
    Print(D);
    ASSERT_EQ(Messages(), std::vector<std::string>{"1 Reports Printed.\nWritten: " + File});
    ASSERT_EQ(PdfPages(File), 1);
    // Each word of the map's session line prints whole (its session time
    // as the print read it).
    std::string Session;
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      Session = PrintedSessionLine();
    }
    std::vector<std::string> Words;
    for (size_t At = 0; At < Session.size();) {
      const size_t End = std::min(Session.find(' ', At), Session.size());
      if (End > At) Words.push_back(Session.substr(At, End - At));
      At = End + 1;
    }
    ASSERT_GE(Words.size(), 5u) << Session;
    ASSERT_EQ(Words.back().rfind("SessionTime:", 0), 0u) << Session;
    Words.pop_back();
    const std::vector<TPdfWord> Seen = ExpectPagesPrintWhole(File, Words);
    EXPECT_TRUE(std::any_of(Seen.begin(), Seen.end(), [](const TPdfWord& W) { return W.Text.rfind("SessionTime:", 0) == 0; }));
    // Nor does it print over another text, the grid's title line included.
    const auto Over = [](const TPdfWord& A, const TPdfWord& B) {
      return A.X0 < B.X1 - 0.5 && B.X0 < A.X1 - 0.5 && A.Y0 < B.Y1 - 0.5 && B.Y0 < A.Y1 - 0.5;
    };
    for (const TPdfWord& A : Seen) {
      if (std::find(Words.begin(), Words.end(), A.Text) == Words.end()) continue;
      for (const TPdfWord& B : Seen)
        if (&A != &B && Over(A, B)) ADD_FAILURE() << "\"" << A.Text << "\" prints over \"" << B.Text << "\"";
    }
    // Nothing runs past the page's right edge.
    const double PageRight = Printer.paperRect(QPrinter::Point).width();
    for (const TPdfWord& W : Seen) EXPECT_LE(W.X1, PageRight) << W.Text;
  }
}

TEST_F(QuickPrintTest, AJobThatCannotStartIsNotCountedAndSaysWhy) {
  StartWithStoredSebring();
  TfrmQuickPrint& D = DialogOnThePrinter();
  QPrinter& Printer = CurrentPrinter();
  Printer.setOutputFormat(QPrinter::PdfFormat);
  // Tests run as root: a folder that is a file cannot be written by anyone.
  std::ofstream(PathOf("plain-file")) << "x";
  const std::string Bad = PathOf("plain-file/QuickPrint.pdf");
  PrintBestLapsAndLapTimesTo(D, Bad);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], "0 Reports Printed.\nNot printed: Best Lap Times [F4]: the file " + Bad +
                               " cannot be written.\nNot printed: All Lap Times Per Driver [F3]: the file " +
                               PathOf("plain-file/QuickPrint-2.pdf") + " cannot be written.");
  EXPECT_EQ(Prompts.Asked().back().MessageKind, TMessageKind::Warning);
  // The next quick print to a file that can be written prints.
  Prompts.Clear();
  Printer.setOutputFileName(QString::fromStdString(PathOf("QuickPrint.pdf")));
  Action(mnu::QuickPrint)->trigger();
  CheckOnly(D, {D.cbxPrintF3});
  Print(D);
  EXPECT_EQ(Messages(), std::vector<std::string>{"1 Reports Printed.\nWritten: " + PathOf("QuickPrint.pdf")});
  EXPECT_TRUE(std::filesystem::exists(PathOf("QuickPrint.pdf")));
}

TEST_F(QuickPrintTest, JobsWhoseWritesFailAreNotCountedAndTheNextQuickPrintWritesWholeFiles) {
  if (!HavePdfTools()) GTEST_SKIP() << "poppler-utils is missing (scripts/install-deps.sh installs it)";
  TSmallDisk Disk(1 << 20);
  if (!Disk.Mounted()) GTEST_SKIP() << Disk.Why();
  StartWithStoredSebring();
  TfrmQuickPrint& D = DialogOnThePrinter();
  QPrinter& Printer = CurrentPrinter();
  Printer.setOutputFormat(QPrinter::PdfFormat);
  // Room for a few kilobytes: the first file is cut, the second empty.
  Disk.Fill(4000);
  const std::string Bad = Disk.Path() + "QuickPrint.pdf";
  PrintBestLapsAndLapTimesTo(D, Bad);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], "0 Reports Printed.\nNot printed: Best Lap Times [F4]: the file " + Bad +
                               " was not written whole (its disk is full).\nNot printed: All Lap Times Per Driver "
                               "[F3]: the file " + Disk.Path() + "QuickPrint-2.pdf was not written whole (its disk is full).");
  EXPECT_EQ(Prompts.Asked().back().MessageKind, TMessageKind::Warning);
  // The next quick print, to a disk with room, writes whole files.
  Prompts.Clear();
  const std::string Good = PathOf("QuickPrint.pdf");
  PrintBestLapsAndLapTimesTo(D, Good);
  EXPECT_EQ(Messages(), std::vector<std::string>{"2 Reports Printed.\nWritten: " + Good + "\nWritten: " +
                                                 PathOf("QuickPrint-2.pdf")});
  for (const std::string& F : {Good, PathOf("QuickPrint-2.pdf")}) {
    EXPECT_EQ(PdfFileFailure(F), "") << F;
    EXPECT_GE(PdfPages(F), 1) << F;
  }
  EXPECT_NE(PdfText(Good).find(WindowTitle("TF4")), std::string::npos);
  EXPECT_NE(PdfText(PathOf("QuickPrint-2.pdf")).find(WindowTitle("TF3")), std::string::npos);
}

TEST_F(QuickPrintTest, CancelAbortsTheJobInProgressAndTheLaterItemsStillPrint) {
  StartWithStoredSebring();
  TfrmQuickPrint& D = Dialog();
  RegisterTrapWindow(3, "TF4");
  RegisterTrapWindow(3, "TF2");
  // Grouped: the F4 grid's job is in progress during the trap window's
  // pause, when "&Cancel" is clicked.
  int Waits = 0;
  OnPause = [&](TfrmQuickPrint& Q) {
    if (++Waits == 2) Q.btnCancel->click();
  };
  Action(mnu::QuickPrint)->trigger();
  CheckOnly(D, {D.cbxPrintF4, D.cbxPrintF2, D.cbxPrintF3, D.cbxPrintGroup});
  Print(D);
  EXPECT_EQ(Pauses, (std::vector<int32_t>{1000, 1000, 0}));
  ASSERT_EQ(Jobs.size(), 3u);
  EXPECT_TRUE(Jobs[0]->Aborted());
  // The trap grid opens a job of its own after the cancel, the lap times theirs.
  for (size_t J : {1u, 2u}) {
    EXPECT_FALSE(Jobs[J]->Aborted()) << J;
    EXPECT_FALSE(Jobs[J]->Pages().empty()) << J;
  }
  EXPECT_EQ(Jobs[1]->Title().rfind("TF2 ", 0), 0u);
  // The cancelled job's report is not counted: the message says so.
  EXPECT_EQ(Messages(),
            std::vector<std::string>{"2 Reports Printed.\nNot printed: Best Lap Times [F4]: the job was cancelled."});
  EXPECT_FALSE(D.isVisible());
}

TEST_F(QuickPrintTest, AHiddenBestLapMapIsShownPrintedAndHiddenAgain) {
  StartWithStoredSebring();
  TfrmQuickPrint& D = Dialog();
  bool Shown = false;
  const auto Draw = D.Hooks().DrawMap;
  D.Hooks().DrawMap = [&](const std::string& Class, TPrintJob& Job, int32_t X, int32_t Y, int32_t W, int32_t H) {
    ILayoutWindow* Map = Main->Windows().Registry.Window(Class);
    Shown = Map && Map->Visible();
    return Draw(Class, Job, X, Y, W, H);
  };
  // The map window made at start-up is hidden.
  ASSERT_NE(Main->Windows().Registry.Window("BestLap"), nullptr);
  EXPECT_FALSE(Main->Windows().Registry.Window("BestLap")->Visible());
  Action(mnu::QuickPrint)->trigger();
  CheckOnly(D, {D.cbxPrintSF4, D.cbxPrintMaps});
  Print(D);
  ILayoutWindow* Map = Main->Windows().Registry.Window("BestLap");
  ASSERT_NE(Map, nullptr);
  EXPECT_TRUE(Shown);
  EXPECT_FALSE(Map->Visible());
  ASSERT_EQ(Jobs.size(), 1u);
  EXPECT_FALSE(Jobs[0]->Pages().empty());
  EXPECT_EQ(Messages(), std::vector<std::string>{"1 Reports Printed."});
}

TEST_F(QuickPrintTest, AMissingBestSplitsMapIsMadeByTheShellsItemPrintedAndHiddenAgain) {
  StartWithStoredSebring();
  TfrmQuickPrint& D = Dialog();
  ILayoutWindow* Before = Main->Windows().Registry.Window("BestSplits");
  Main->Windows().Registry.SetWindow("BestSplits", nullptr);
  Action(mnu::QuickPrint)->trigger();
  CheckOnly(D, {D.cbxPrintSF1});
  Print(D);
  ILayoutWindow* Map = Main->Windows().Registry.Window("BestSplits");
  ASSERT_NE(Map, nullptr);
  EXPECT_FALSE(Map->Visible());
  // Without "Group Maps" the map is a job of its own.
  ASSERT_EQ(Jobs.size(), 1u);
  EXPECT_FALSE(Jobs[0]->Pages().empty());
  EXPECT_EQ(Messages(), std::vector<std::string>{"1 Reports Printed."});
  if (Map != Before) Main->Windows().Registry.SetWindow("BestSplits", Before);
}

}  // namespace
