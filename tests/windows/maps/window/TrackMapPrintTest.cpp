// The printed map page: into image pages (to see where the map and the text
// lines fall) and into a PDF through the print dialog.

#include "tests/windows/maps/window/TrackMapCommandsFixture.h"

#include <QPrinter>

#include <cmath>

#include "platform/ui/GridPrint.h"
#include "model/CompetitorRecords.h"

namespace {

using TPA = TPromptAnswer;

// Pixels darker than light grey in a band of rows, from column X0 to X1.
int DarkPixels(const QImage& Page, int Top, int Bottom, int X0, int X1) {
  int n = 0;
  for (int y = std::max(0, Top); y < std::min(Page.height(), Bottom); ++y)
    for (int x = std::max(0, X0); x < std::min(Page.width(), X1); ++x)
      if (qGray(Page.pixel(x, y)) < 200) ++n;
  return n;
}

int PrintLine(TPrintJob& Job, int Points) {
  QFont F = QApplication::font();
  F.setPointSize(Points);
  return QFontMetrics(F, Job.Device()).height();
}

class TrackMapPrintTest : public TrackMapCommandsTest {
 protected:
  void SetUp() override {
    TrackMapCommandsTest::SetUp();
    SavedMargins = PrintMargins;
    PrintMargins = TPrintMargins{0.5, 0.5, 0.5, 0.5};
    // A bend, so that the fit has a height to fill.
    TrackPoints.clear();
    for (int i = 0; i < 300; ++i)
      TrackPoints.push_back(TTrackArray{double(i), double(50 + i), 100 + 80 * std::sin(i * 3.14159 / 299), 0, 0});
    TeamCarInfo = AddPrintedCar("7", "Ann", "Lee", 92345);
    PositionOrder = {{}, {0, 0}};
    ViewSession.EventName = "12 Hours";
    ViewSession.TrackName = "Sebring";
    ViewSession.SessionCode = "R1";
    ViewSession.TimeOfDay = "14:02:03";
    ViewSession.ElapsedSeconds = 61.25;
    ViewSession.Decimals = 3;
  }
  void TearDown() override {
    PrintMargins = SavedMargins;
    TrackMapCommandsTest::TearDown();
  }
  // A car with its driver's names and best lap, added under FeedBufferLock.
  static TCompetitorInfo AddPrintedCar(const std::string& Number, const std::string& First, const std::string& Last,
                                       int64_t BestLap) {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    TCompetitorInfo C{};
    C.Number = Number;
    C.FirstName = First;
    C.LastName = Last;
    C.BestLap.LapTime = BestLap;
    LiveCompetitors.push_back(C);
    return C;
  }
  void MakeAutoFit() {
    Make(false);
    W->SetChecked("mnuAutoResize", true);
    W->FormResize();
  }
  TPrintMargins SavedMargins;
};

TEST_F(TrackMapPrintTest, APageHoldsHeadMapSessionLineAndFootAndTheScreenLayoutComesBack) {
  MakeAutoFit();
  const std::vector<TPoint> Screen = W->View().TrackScreenPoints;
  TImagePrintJob Job(QSize(850, 1100), 100);
  ASSERT_TRUE(W->PrintMapPage(Job));
  ASSERT_EQ(Job.Pages().size(), 1u);
  EXPECT_EQ(Job.Title(), "Car #7 - Ann Lee (12 Hours R1)");
  const QImage& Page = Job.Pages()[0];
  if (const char* Out = std::getenv("KORVANE_MAP_PAGE_PNG")) Page.save(Out);
  const int Head = PrintLine(Job, 10), Line = PrintLine(Job, 8);
  // Head line at the margins.
  EXPECT_GT(DarkPixels(Page, 50, 50 + Head, 50, 400), 0);
  EXPECT_EQ(DarkPixels(Page, 0, 50, 0, 850), 0);
  // "Default": no title, but the session line below it.
  const int Y = 50 + Head;
  EXPECT_EQ(DarkPixels(Page, Y, Y + Line - 1, 50, 130), 0);
  EXPECT_GT(DarkPixels(Page, Y + Line, Y + 2 * Line, 50, 400), 0);
  // The map fills the area below, across and down the page.
  EXPECT_GT(DarkPixels(Page, Y + 3 * Line, 1100 - 3 * Line, 100, 750), 100);
  EXPECT_GT(DarkPixels(Page, 700, 1000, 0, 850), 0);
  EXPECT_GT(DarkPixels(Page, Y + 3 * Line, 1100 - 3 * Line, 650, 850), 0);
  // Foot line and the job's title above it.
  EXPECT_GT(DarkPixels(Page, 1100 - Line, 1100, 50, 400), 0);
  EXPECT_GT(DarkPixels(Page, 1100 - 2 * Line, 1100 - Line, 50, 400), 0);
  EXPECT_EQ(W->PrintHeaderHeight(), 0);
  EXPECT_EQ(W->View().TrackScreenPoints, Screen);
}

TEST_F(TrackMapPrintTest, DrawPrintPagePlacesTheMapIntoTheAreaItIsGiven) {
  MakeAutoFit();
  TImagePrintJob Job(QSize(850, 1100), 100);
  ASSERT_TRUE(Job.BeginDoc("quick print"));
  const int Line = PrintLine(Job, Job.Canvas().font().pointSize());
  const int Below = W->DrawPrintPage(Job, 100, 500, 400, 300);
  EXPECT_EQ(Below, 500 + PrintLine(Job, 8) + 300);
  Job.EndDoc();
  const QImage& Page = Job.Pages()[0];
  EXPECT_EQ(DarkPixels(Page, 0, 495, 0, 850), 0);
  EXPECT_GT(DarkPixels(Page, 500 + Line, 800, 100, 500), 100);
  EXPECT_EQ(DarkPixels(Page, 500, 1100, 520, 850), 0);  // nothing right of the area
  EXPECT_EQ(W->PrintHeaderHeight(), 0);
}

TEST_F(TrackMapPrintTest, ACompared2ndCarThatIsNotThereStopsThePrint) {
  MakeAutoFit();
  W->SetChecked("mnuCompare2Cars", true);
  W->Settings.RegNr1 = "7";
  W->Settings.RegNr2 = "99";
  TImagePrintJob Job(QSize(850, 1100), 100);
  EXPECT_FALSE(W->PrintMapPage(Job));
  EXPECT_EQ(Job.PageCount(), 0);
  EXPECT_TRUE(Job.Pages().empty());
  ASSERT_EQ(Prompts.Asked(TPromptKind::Message).size(), 1u);
  EXPECT_EQ(Prompts.Asked(TPromptKind::Message)[0].Text, "Car #2:99 not valid for comparison");
  EXPECT_FALSE(W->Checked("mnuCompare2Cars"));
  EXPECT_EQ(LiveCompetitors.size(), 1u);
  // Neither there: one message for each.
  W->SetChecked("mnuCompare2Cars", true);
  W->Settings.RegNr1 = "55";
  W->PrintMapPage(Job);
  const auto Messages = Prompts.Asked(TPromptKind::Message);
  ASSERT_EQ(Messages.size(), 3u);
  EXPECT_EQ(Messages[1].Text, "Car #1:55 not valid for comparison");
  EXPECT_EQ(Messages[2].Text, "Car #2:99 not valid for comparison");
  EXPECT_TRUE(Job.Pages().empty());
  // Both there: the job is named after car 1, the title compares the two.
  AddPrintedCar("99", "Bo", "Ek", 1234567);
  W->SetChecked("mnuCompare2Cars", true);
  W->Settings.RegNr1 = "99";
  W->Settings.RegNr2 = "7";
  W->Item("mnuDisplayTypeVsBestLap")->trigger();
  EXPECT_EQ(W->PrintTitle(), "Best Lap Comparison: Car #99 (1234.570) Vs. Car #7 (92.345)");
  TImagePrintJob Second(QSize(850, 1100), 100);
  EXPECT_TRUE(W->PrintMapPage(Second));
  EXPECT_EQ(Second.Title(), "Car #99 - Bo Ek (12 Hours R1)");
}

TEST_F(TrackMapPrintTest, ThePrintCommandAsksThePrintDialogAndWritesAPdf) {
  MakeAutoFit();
  QPrinter Printer(QPrinter::HighResolution);
  Printer.setOutputFormat(QPrinter::PdfFormat);
  const std::string Pdf = PathOf("map.pdf");
  Printer.setOutputFileName(QString::fromStdString(Pdf));
  W->CommandHooks.Printer = [&Printer]() -> QPrinter& { return Printer; };
  Prompts.Expect(TPA::Cancelled(TPromptKind::Print));
  W->Item("mnuPrint")->trigger();
  EXPECT_FALSE(std::filesystem::exists(Pdf));
  Prompts.Expect(TPA::Print());
  W->Item("mnuPrint")->trigger();
  ASSERT_TRUE(std::filesystem::exists(Pdf));
  EXPECT_EQ(FileText(Pdf).substr(0, 4), "%PDF");
  EXPECT_EQ(W->PrintHeaderHeight(), 0);
  // Without the menu as sender no dialog is shown.
  std::filesystem::remove(Pdf);
  W->PrintMapPage(false);
  EXPECT_TRUE(std::filesystem::exists(Pdf));
}

}  // namespace
