/*
 * Prints string grids and a database grid, then judges the result by what came out: pixels of page
 * images, the pen position, or the text and page count of a PDF. Image jobs keep their pages in
 * memory, while printer jobs write through a QPrinter to a file that is read back once the job has
 * ended. Every job runs BeginDoc, a print call and EndDoc in that order, apart from those made to
 * fail. The page margins are global state, which the fixture sets before each test and puts back
 * afterwards.
 */
#include "platform/ui/GridPrint.h"

#include "common/Colors.h"
#include "platform/export/Dataset.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/StringGrid.h"
#include "tests/platform/db/SmallDisk.h"
#include "tests/support/PdfText.h"
#include "tests/support/WidgetFixture.h"

#include <QPrinter>
#include <QRegularExpression>

#include <cmath>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>

namespace {

// Pages of 850 x 1100 pixels at 100 dpi with half-inch margins: the grid
// starts at (50, 50), rows may reach y 1050, the usable width is 750.
constexpr int kDpi = 100;
const QSize kPage(850, 1100);

class GridPrintTest : public TWidgetTest {
 protected:
  // The base fixture is set up first. The old margins are kept before being overwritten, and half
  // an inch at 100 dpi gives the 50 pixels that the positions in the tests count on.
  void SetUp() override {
    TWidgetTest::SetUp();
    Saved = PrintMargins;
    PrintMargins = TPrintMargins{0.5, 0.5, 0.5, 0.5};
  }
  // The margins are global, so a test that changes them, as the margin prompts do, would otherwise
  // shift the pages of tests run after it in the same process.
  void TearDown() override {
    PrintMargins = Saved;
    TWidgetTest::TearDown();
  }
  // Makes row 0 the header, "H0", "H1" and so on, and gives each body cell the number R * 10 + C,
  // so column 2 of row 3 holds "32". The numbers differ from cell to cell as long as there are at
  // most ten columns. Width is in the grid's screen pixels, not in those of the page.
  static void Fill(TStringGrid& G, int Cols, int Rows, int Width) {
    G.SetColCount(Cols);
    G.SetRowCount(Rows);
    for (int C = 0; C < Cols; ++C) {
      G.SetColWidth(C, Width);
      G.SetCell(C, 0, "H" + std::to_string(C));
      for (int R = 1; R < Rows; ++R) G.SetCell(C, R, std::to_string(R * 10 + C));
    }
  }
  // Whether a rectangle of the page holds a pixel darker than Level.
  static bool HasDark(const QImage& Page, const QRect& R, int Level = 128) {
    // The bounds are inclusive because QRect's right() is left + width - 1. A rectangle of no
    // width or height therefore has no pixels to visit and counts as not dark. The rectangle must
    // lie on the page, since pixel() has no valid answer outside the image.
    for (int Y = R.top(); Y <= R.bottom(); ++Y)
      for (int X = R.left(); X <= R.right(); ++X)
        if (qGray(Page.pixel(X, Y)) < Level) return true;
    return false;
  }
  // Gives the smallest box around all pixels of exactly this colour, or an empty one if there are
  // none. Alpha is masked off so that only red, green and blue are compared. Blended edge pixels
  // of another shade do not count.
  static QRect FindColor(const QImage& Page, QRgb Color) {
    QRect Box;
    for (int Y = 0; Y < Page.height(); ++Y)
      for (int X = 0; X < Page.width(); ++X)
        if ((Page.pixel(X, Y) & 0xFFFFFF) == (Color & 0xFFFFFF)) Box = Box.united(QRect(X, Y, 1, 1));
    return Box;
  }
  // The margins as they were before the test, held for TearDown.
  TPrintMargins Saved;
};

// The first two grids are 10 * 150 = 1500 and 6 * 250 = 1500 screen pixels wide and must be shrunk
// to the page; the third, 3 * 50 = 150, fits and must not be stretched.
TEST_F(GridPrintTest, AGridWiderThanThePageFillsExactlyTheUsableWidth) {
  const struct {
    int Cols, Width;
    bool Shrunk;
  } Cases[] = {{10, 150, true}, {6, 250, true}, {3, 50, false}};
  for (const auto& C : Cases) {
    TStringGrid G;
    Fill(G, C.Cols, 4, C.Width);
    TImagePrintJob Job(kPage, kDpi);
    Job.BeginDoc("t");
    PrintStringGrid(Job, G, "Title", 0, 0, false, 3, false);
    Job.EndDoc();
    if (C.Shrunk) {
      // After printing, the pen's x is the right edge of the grid. The equality is exact, so the
      // rounding of ten separately scaled columns may not add up to even one pixel too many or too
      // few.
      EXPECT_EQ(Job.PenPos().x(), 50 + 750) << C.Cols;
    } else {
      EXPECT_LT(Job.PenPos().x(), 50 + 750) << C.Cols;
    }
  }
}

// From y 900 only 150 pixels are left above the bottom limit of 1050, too few for 12 rows, whereas
// from y 300 there are 750. An empty page offers 1000 pixels, which 300 rows exceed, so moving
// them to a new page would gain nothing.
TEST_F(GridPrintTest, RowsThatDoNotFitBelowEarlierOutputStartANewPageWhenTheyFitOnAnEmptyOne) {
  const struct {
    int StartY, Rows;
    bool FirstPageHasRows;
    int Pages;
  } Cases[] = {
      {900, 12, false, 2},  // fits on an empty page: a new page first
      {300, 12, true, 1},   // fits below: printed at once
      {900, 300, true, 0},  // fits nowhere: starts at once and breaks pages (page count checked below)
  };
  for (const auto& C : Cases) {
    TStringGrid G;
    Fill(G, 3, C.Rows, 60);
    TImagePrintJob Job(kPage, kDpi);
    Job.BeginDoc("t");
    const int Y = PrintStringGrid(Job, G, "Title", C.StartY, 0, false, 3, false);
    Job.EndDoc();
    const QImage& First = Job.Pages().front();
    // Looks just below the asked start on the first page. Anything printed there, be it title,
    // header or rows, makes it dark; if the grid moved to the next page, the spot stays blank.
    EXPECT_EQ(HasDark(First, QRect(50, C.StartY + 2, 150, 40)), C.FirstPageHasRows) << C.StartY << " " << C.Rows;
    // A page count of 0 in the table means that the exact number is left open, and only more than
    // two pages are required.
    if (C.Pages > 0)
      EXPECT_EQ(Job.PageCount(), C.Pages);
    else
      EXPECT_GT(Job.PageCount(), 2);
    // The returned y is where the pen stands after the last row, which lets a caller place further
    // output below the grid. It must stay within the bottom margin even after page breaks.
    EXPECT_EQ(Job.PenPos().y(), Y);
    EXPECT_LE(Y, 1050);
  }
}

// 150 rows are more than one page can take, so there is at least one page break after which the
// header has to come again.
TEST_F(GridPrintTest, TheHeaderWithTheTitleRepeatsOnEveryPage) {
  TStringGrid G;
  Fill(G, 3, 150, 60);
  TImagePrintJob Job(kPage, kDpi);
  Job.BeginDoc("t");
  PrintStringGrid(Job, G, "Title", 0, 0, false, 3, false);
  Job.EndDoc();
  ASSERT_GE(Job.PageCount(), 2);
  const QRgb Face = ToQColor(clBtnFace).rgb();
  for (const QImage& Page : Job.Pages()) {
    EXPECT_TRUE(HasDark(Page, QRect(50, 50, 200, 12))) << "the title";
    EXPECT_TRUE(FindColor(Page, Face).top() < 120) << "the header boxes in their own colour";
  }
}

TEST_F(GridPrintTest, CellsPrintInTheirLooksColoursWithContrastingText) {
  TStringGrid G;
  Fill(G, 4, 3, 100);
  // The text is removed so that the pixel looked at in this cell later cannot belong to a digit.
  G.SetCell(3, 1, "");
  // The handler changes the look of two cells in row 1 and leaves all others as they are. Colours
  // here carry red in the low byte, so 0x0000FF comes out on the page as qRgb(255, 0, 0).
  G.SetDrawCellHandler([](int C, int R, const TCellState&, TCellLook& L) {
    if (C == 2 && R == 1) L.Background = 0x0000FF;  // a class colour: red
    if (C == 3 && R == 1) L.Background = 0;         // black prints white
  });
  TImagePrintJob Job(kPage, kDpi);
  Job.BeginDoc("t");
  PrintStringGrid(Job, G, "Title", 0, 0, false, 3, false);
  Job.EndDoc();
  const QImage& Page = Job.Pages().front();
  const QRect Red = FindColor(Page, qRgb(255, 0, 0));
  ASSERT_FALSE(Red.isEmpty());
  // A real cell background is wide, so a stray line or a few pixels of red would not be enough.
  EXPECT_GT(Red.width(), 20);
  // ContrastColor turns the black text white on red.
  ASSERT_EQ(ContrastColor(0x0000FF, 0), 0xFFFFFFu);
  // qGray of pure red is 255 * 11 / 32 = 87, far below 220, so a pixel above 220 inside the red
  // box can only come from light text.
  bool WhiteText = false;
  for (int Y = Red.top(); Y <= Red.bottom(); ++Y)
    for (int X = Red.left(); X <= Red.right(); ++X)
      if (qGray(Page.pixel(X, Y)) > 220) WhiteText = true;
  EXPECT_TRUE(WhiteText);
  // The black cell right of it is white inside its frame.
  const QPoint Inside(Red.right() + Red.width() / 2, Red.center().y());
  EXPECT_EQ(Page.pixel(Inside) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(GridPrintTest, PrintsARealPdfFile) {
  TStringGrid G;
  Fill(G, 3, 150, 60);
  QPrinter Printer(QPrinter::HighResolution);
  Printer.setOutputFormat(QPrinter::PdfFormat);
  Printer.setOutputFileName(QString::fromStdString(PathOf("grid.pdf")));
  Printer.setResolution(150);
  TPrinterJob Job(Printer);
  ASSERT_TRUE(Job.BeginDoc("Grid"));
  const int Y = PrintStringGrid(Job, G, "Title", 0, 0, true, 3, true);
  ASSERT_TRUE(Job.EndDoc());
  EXPECT_GT(Y, 0);
  // The file is read after EndDoc, when the job has finished writing it.
  std::ifstream In(PathOf("grid.pdf"), std::ios::binary);
  const std::string Pdf((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  ASSERT_EQ(Pdf.rfind("%PDF", 0), 0u);
  // Latin-1 turns each byte into one character, so the binary streams in the PDF cannot upset the
  // search.
  const QString Text = QString::fromLatin1(Pdf.data(), static_cast<int>(Pdf.size()));
  // Each page has an object of type /Page. The [^s] keeps out the /Pages node, which heads the
  // page tree and would make the count too high.
  const int Pages = static_cast<int>(Text.count(QRegularExpression("/Type\\s*/Page[^s]")));
  EXPECT_EQ(Pages, Job.PageCount());
  EXPECT_GE(Pages, 2);
}

TEST_F(GridPrintTest, AColumnPrintsAsWideAsItsWidestTextAndNoTextRunsIntoItsNeighbours) {
  // A right-aligned number, the first column's centred text, a "Driver"
  // text; a class name a narrow column would cut to another class's.
  const struct {
    const char* Title;
    int Col;
    const char* Text;
  } Cases[] = {{"Tow", 1, "61:43.985 61:43.985"}, {"", 0, "61:43.985 61:43.985"},
               {"Driver", 1, "Jan Magnussen / Johnny O'Connell"}, {"Class", 2, "Prototype Am"}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Text);
    TStringGrid G;
    // All columns are 40 screen pixels wide, too narrow for the texts of the table. Every body
    // cell is then emptied except the one under test, so that dark pixels elsewhere in the row can
    // only be overrun.
    Fill(G, 3, 2, 40);
    for (int Col = 0; Col < 3; ++Col) G.SetCell(Col, 1, "");
    if (C.Col > 0) G.SetCell(C.Col, 0, C.Title);
    G.SetCell(C.Col, 1, C.Text);
    TImagePrintJob Job(kPage, kDpi);
    ASSERT_TRUE(Job.BeginDoc("Grid"));
    PrintStringGrid(Job, G, "Title", 0, 0, false, 3, false);
    Job.EndDoc();
    const QImage& Page = Job.Pages().front();
    // The same font is measured for the screen and for the print device, and the ratio of the two
    // widths is the scale from grid to page. A run of 80 digits is used because whole-pixel
    // rounding hardly matters over that length.
    const QFontMetrics Screen(G.font());
    const QFontMetrics Printed(G.font(), Job.Device());
    const double Scale = Printed.horizontalAdvance(QString("1234567890").repeated(8)) /
                         double(Screen.horizontalAdvance(QString("1234567890").repeated(8)));
    // The other columns keep the grid's width; the text's column holds it.
    const int W = static_cast<int>(std::lround(40 * Scale));
    // The two other columns are taken off the whole width, and what remains is the text's column.
    // With a scale of 1.25, W is 50, and a pen at x 350 gives 350 - 50 - 100 = 200.
    const int Long = Job.PenPos().x() - 50 - 2 * W;
    EXPECT_GE(Long, Printed.horizontalAdvance(QString::fromStdString(C.Text)));
    const int RowH = static_cast<int>(std::lround(Screen.height() * Scale));
    // The body row begins below the margin, the title line and the header row.
    const int Top = 50 + Printed.height() + RowH;
    int Left = 50;
    for (int Col = 0; Col < 3; ++Col) {
      const int Width = Col == C.Col ? Long : W;
      // Each box is looked at 3 pixels inside its edges, which leaves the frame lines out. Only
      // the text's own box may be dark; a text running over would darken its neighbour.
      EXPECT_EQ(HasDark(Page, QRect(Left + 3, Top + 3, Width - 6, RowH - 6)), Col == C.Col) << "box " << Col;
      Left += Width;
    }
  }
}

TEST_F(GridPrintTest, AJobThatCannotStartLeavesThePrinterReadyForTheNext) {
  // The PDFs are checked by page count and text, which needs these tools.
  if (!HavePdfTools()) GTEST_SKIP() << "poppler-utils is missing (scripts/install-deps.sh installs it)";
  TStringGrid G;
  Fill(G, 3, 5, 60);
  G.SetCell(1, 1, "Readable");
  // Tests run as root: a folder that is a file cannot be written by anyone.
  std::ofstream(PathOf("plain-file")) << "x";
  const struct {
    const char* Name;
    std::string File;  // the PDF the printer is set to write ("" none)
    const char* Why;
  } Cases[] = {
      {"a PDF in a folder that cannot be made", PathOf("plain-file/out.pdf"), "cannot be written"},
      {"no printer and no file chosen", "", "no PDF file was chosen"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    QPrinter Printer(QPrinter::HighResolution);
    Printer.setOutputFormat(QPrinter::PdfFormat);
    Printer.setOutputFileName(QString::fromStdString(C.File));
    Printer.setResolution(150);
    {
      // The failed job lives in a block of its own, so it is already destroyed when the printer's
      // state is checked and the next job is made.
      TPrinterJob Job(Printer);
      EXPECT_FALSE(Job.BeginDoc("Lap Chart"));
      EXPECT_NE(Job.Failure().find(C.Why), std::string::npos) << Job.Failure();
      EXPECT_EQ(PrintFailedText(Job).rfind("Not printed: Lap Chart: ", 0), 0u) << PrintFailedText(Job);
    }
    EXPECT_NE(Printer.printerState(), QPrinter::Active);
    // The printer takes its next settings and prints the next job.
    const std::string Good = PathOf("after.pdf");
    // QPrinter refuses a new output file while it is active and only prints a warning. Reading the
    // name back shows that the failed start did not leave the printer in that state.
    Printer.setOutputFileName(QString::fromStdString(Good));
    ASSERT_EQ(Printer.outputFileName().toStdString(), Good);
    TPrinterJob Next(Printer);
    ASSERT_TRUE(Next.BeginDoc("Lap Chart"));
    EXPECT_TRUE(Next.Failure().empty());
    PrintStringGrid(Next, G, "Lap Chart Title", 0, 0, false, 3, false);
    ASSERT_TRUE(Next.EndDoc());
    EXPECT_EQ(PdfPages(Good), 1);
    const std::string Text = PdfText(Good);
    EXPECT_NE(Text.find("Lap Chart Title"), std::string::npos) << Text;
    EXPECT_NE(Text.find("Readable"), std::string::npos) << Text;
    // Both cases use this name, so removing the file makes sure the next case reads what it wrote
    // itself.
    std::filesystem::remove(Good);
  }
}

TEST_F(GridPrintTest, AJobWhoseWritesFailIsNotPrintedAndTheNextJobPrintsWhole) {
  if (!HavePdfTools()) GTEST_SKIP() << "poppler-utils is missing (scripts/install-deps.sh installs it)";
  TStringGrid G;
  // 400 rows of six columns make a PDF much larger than the 6000 bytes that one case leaves free,
  // so writing breaks off partway.
  Fill(G, 6, 400, 60);
  G.SetCell(1, 1, "Readable");
  TSmallDisk Disk(256 << 10);
  const struct {
    const char* Name;
    // The type is unsigned, so -1 becomes the largest size_t. It serves as a mark and is never
    // passed to the disk.
    size_t Leave;  // bytes left free on the small disk (-1: /dev/full)
    const char* Why;
  } Cases[] = {
      {"a full disk", 0, "(its disk is full)"},
      {"a disk with room for a part of the file", 6000, "was not written whole"},
      {"a device that refuses every write", size_t(-1), "was not written whole"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Linux answers each write to /dev/full with "no space left", so this case needs no small disk
    // and runs even where the others are passed over.
    std::string Bad = "/dev/full";
    if (C.Leave != size_t(-1)) {
      if (!Disk.Mounted()) {
        std::cout << "[ SKIPPED  ] " << C.Name << ": " << Disk.Why() << "\n";
        continue;
      }
      // The one disk serves several cases, so what the last case left is cleared before it is
      // filled down to the wanted free space.
      Disk.FreeUp();
      Disk.Fill(C.Leave);
      Bad = Disk.Path() + "laps.pdf";
    }
    QPrinter Printer(QPrinter::HighResolution);
    Printer.setOutputFormat(QPrinter::PdfFormat);
    Printer.setResolution(150);
    Printer.setOutputFileName(QString::fromStdString(Bad));
    {
      TPrinterJob Job(Printer);
      // Starting succeeds even here; the lost writes come to light in EndDoc, so a caller has to
      // check the results of both calls.
      ASSERT_TRUE(Job.BeginDoc("Lap Times"));
      PrintStringGrid(Job, G, "Lap Times", 0, 0, false, 3, false);
      EXPECT_FALSE(Job.EndDoc());
      EXPECT_NE(Job.Failure().find("the file " + Bad + " was not written whole"), std::string::npos)
          << Job.Failure();
      EXPECT_NE(Job.Failure().find(C.Why), std::string::npos) << Job.Failure();
      EXPECT_EQ(PrintFailedText(Job), "Not printed: Lap Times: " + Job.Failure() + ".");
    }
    EXPECT_NE(Printer.printerState(), QPrinter::Active);
    // The printer keeps its settings.
    EXPECT_EQ(Printer.outputFileName().toStdString(), Bad);
    EXPECT_EQ(Printer.resolution(), 150);
    // The next job, on the same printer, writes a whole file.
    const std::string Good = PathOf("after.pdf");
    Printer.setOutputFileName(QString::fromStdString(Good));
    TPrinterJob Next(Printer);
    ASSERT_TRUE(Next.BeginDoc("Lap Times"));
    PrintStringGrid(Next, G, "Lap Times Title", 0, 0, false, 3, false);
    ASSERT_TRUE(Next.EndDoc()) << Next.Failure();
    EXPECT_TRUE(PdfFileFailure(Good).empty());
    // The failed job before it must not add to or take from the pages of this one.
    EXPECT_EQ(PdfPages(Good), Next.PageCount());
    EXPECT_NE(PdfText(Good).find("Readable"), std::string::npos);
    std::filesystem::remove(Good);
  }
}

TEST_F(GridPrintTest, AFileIsWholeOnlyWithItsHeadAndItsEnd) {
  // Each stream is a temporary that closes at the end of its statement, so the contents are on
  // disk before the checks below. The filler is no PDF content, yet the file passes: the check
  // goes by head and end, not by what lies between.
  std::ofstream(PathOf("whole.pdf"), std::ios::binary)
      << "%PDF-1.4\n" << std::string(200, 'x') << "\nstartxref\n123\n%%EOF\n";
  // This one has the right head but no end, while other.pdf below has the right end after a wrong
  // head.
  std::ofstream(PathOf("cut.pdf"), std::ios::binary) << "%PDF-1.4\n" << std::string(4000, 'x');
  std::ofstream(PathOf("empty.pdf"), std::ios::binary);
  std::ofstream(PathOf("other.pdf"), std::ios::binary)
      << "<html>" << std::string(200, 'x') << "\nstartxref\n123\n%%EOF\n";
  EXPECT_EQ(PdfFileFailure(PathOf("whole.pdf")), "");
  for (const char* Name : {"cut.pdf", "empty.pdf", "other.pdf", "missing.pdf"})
    EXPECT_EQ(PdfFileFailure(PathOf(Name)), "the file " + PathOf(Name) + " was not written whole") << Name;
}

// The margins are asked for in the order top, left, bottom. "wide" is no number and ends the
// questions, so the two values given before it stay in force, the bottom keeps its 0.5 and the
// right margin is not asked for at all.
TEST_F(GridPrintTest, MarginAnswersUntilOneIsNoNumber) {
  Prompts.Expect({TPromptAnswer::Input("1"), TPromptAnswer::Input("0.75"), TPromptAnswer::Input("wide")});
  SetPrintMargins(Prompts);
  EXPECT_DOUBLE_EQ(PrintMargins.Top, 1);
  EXPECT_DOUBLE_EQ(PrintMargins.Left, 0.75);
  EXPECT_DOUBLE_EQ(PrintMargins.Bottom, 0.5);
  EXPECT_DOUBLE_EQ(PrintMargins.Right, 0.5);
  const auto Asked = Prompts.Asked(TPromptKind::InputBox);
  ASSERT_EQ(Asked.size(), 3u);
  EXPECT_EQ(Asked[0].Caption, "Set Print Margins");
  EXPECT_EQ(Asked[0].Text, "Top Margin (inches)");
  // The box offers the margin in force, here the 0.5 from SetUp.
  EXPECT_EQ(Asked[0].Shown, "0.5");
  EXPECT_EQ(Asked[2].Text, "Bottom Margin (inches)");
}

// One float field, as a result table shows it; a record can fail.
class TOneFloat : public TDatasetLabels {
 public:
  double V = 0;
  // Makes Value throw, standing in for a record that cannot be read.
  bool Fail = false;
  bool Active() const override { return true; }
  int FieldCount() const override { return 1; }
  std::string FieldName(int) const override { return "LastLap"; }
  TFieldKind Kind(int) const override { return TFieldKind::Float; }
  void First() override { FAt = 1; }
  void Next() override { ++FAt; }
  bool Eof() override { return FAt > 1; }
  int RecordCount() override { return 1; }
  // The single record is number 1. Once Next has moved past it there is no current record, and the
  // number is 0.
  int RecNo() override { return FAt > 1 ? 0 : FAt; }
  void SetRecNo(int R) override { FAt = R; }
  DbValue Value(int) override {
    if (Fail) throw std::runtime_error("gone");
    return V;
  }

 private:
  // The cursor: 1 is on the record, anything above is past the end.
  int FAt = 1;
};

// Zero always leaves the box empty, while -1 does so only if the blank flag is set: with the flag
// off it prints like 83.5.
TEST_F(GridPrintTest, DataGridPrintsZeroAsAnEmptyBoxAndReportsFailures) {
  const struct {
    double V;
    bool Blank;
    bool Empty;
  } Cases[] = {{0, false, true}, {-1, true, true}, {-1, false, false}, {83.5, false, false}};
  for (const auto& C : Cases) {
    // The grid gets the dataset's address, so the dataset is declared first and outlives it.
    TOneFloat D;
    D.V = C.V;
    TDbGrid G;
    G.SetDataset(&D);
    const int XW = QFontMetrics(G.font()).horizontalAdvance('X');
    G.SetColWidth(0, 10 * XW);
    TImagePrintJob Job(kPage, kDpi);
    Job.BeginDoc("t");
    PrintDbGrid(Job, G, "Title", 0, 0, false, 3, C.Blank, &Prompts);
    Job.EndDoc();
    QFont F = G.font();
    const int TitleH = QFontMetrics(F, Job.Device()).height();
    // With a 9 point font at 100 dpi, CharW is 9 and RowH is 18. The box looked at then starts at
    // x 59 and is 11 * 9 - 18 = 81 wide and 12 high: one character in from each side and 3 pixels
    // from the lines above and below.
    const int CharW = F.pointSize() * kDpi / 100, RowH = F.pointSize() * kDpi / 50;
    const QRect Inside(50 + CharW, 50 + TitleH + RowH + 3, 11 * CharW - 2 * CharW, RowH - 6);
    EXPECT_EQ(!HasDark(Job.Pages().front(), Inside), C.Empty) << C.V << " " << C.Blank;
  }
  TOneFloat D;
  TDbGrid G;
  G.SetDataset(&D);
  // Set after the grid has its dataset, so the error strikes during printing. PrintDbGrid must
  // turn it into a message and not let it through to the caller.
  D.Fail = true;
  TImagePrintJob Job(kPage, kDpi);
  Job.BeginDoc("t");
  PrintDbGrid(Job, G, "Title", 0, 0, false, 3, false, &Prompts);
  // The cases above share these prompts, so the single message also shows that none of them
  // reported an error.
  EXPECT_EQ(Prompts.Messages(), std::vector<std::string>{"Error Printing!"});
}

}  // namespace
