/*
 * Checks the ways a string grid leaves the program, as clipboard text, a CSV file or a picture,
 * along with fitting its column widths and clearing it. The text tests share one small grid with a
 * hidden column, marker letters and texts that look like formulas, and compare the whole output
 * exactly. The picture tests copy through a popup item or a window, then look at the clipboard
 * image's size and one pixel. Where no picture can be made, the component's name arrives as a
 * message instead.
 */
#include "platform/ui/GridOutput.h"

#include "platform/ui/Menus.h"
#include "platform/ui/StringGrid.h"
#include "tests/support/WidgetFixture.h"

#include <QAction>
#include <QClipboard>
#include <QMenu>
#include <QPalette>

#include <fstream>
#include <iterator>

namespace {

class GridOutputTest : public TWidgetTest {
 protected:
  // The running order's kind of grid: markers in the cells choose colours.
  void FillOrder(TStringGrid& G) {
    // The data is chosen to tell rules apart: "12P" stands in two columns of one row, column 3 is
    // hidden by its zero width, and two texts begin with = or +.
    G.SetColCount(5);
    G.SetRowCount(3);
    G.SetRowTexts(0, {"Pos", "No", "NAME", "Hidden", "Best"});
    G.SetRowTexts(1, {"1", "12P", "12P", "x", "ABC"});
    G.SetRowTexts(2, {"2", "7", "=Hack", "y", "+Sum(A1)"});
    G.SetColWidth(3, 0);
  }
  static std::string Read(const std::string& Path) {
    // Binary mode keeps the \r\n line ends as written. A file that cannot be opened reads as an
    // empty string.
    std::ifstream In(Path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  }
};

TEST_F(GridOutputTest, ClipboardCopyStripsMarkersOfDataCellsOnly) {
  TStringGrid G;
  FillOrder(G);
  // The copy turns "12P" into "12" under "No" but leaves it under "NAME". Rows are joined by \r
  // with none after the last, and "=Hack" goes out unchanged.
  CopyGridToClipboard(G, true, "");
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
            "Pos\tNo\tNAME\tBest\r1\t12\t12P\tABC\r2\t7\t=Hack\t+Sum(A1)");
}

TEST_F(GridOutputTest, CsvExportAddsTheExtensionAndKeepsHiddenColumnZero) {
  TStringGrid G;
  FillOrder(G);
  // Columns 0 and 3 now both have zero width, yet only column 3 is left out of the file. Unlike
  // the clipboard copy, the CSV keeps the marker in "12P" and puts an apostrophe before texts
  // starting with = or +.
  G.SetColWidth(0, 0);
  ExportGridToCsv(G, PathOf("results"));
  EXPECT_EQ(Read(PathOf("results.csv")), "Pos,No,NAME,Best\r\n1,12P,12P,ABC\r\n2,7,'=Hack,'+Sum(A1)\r\n");
  EXPECT_THROW(ExportGridToCsv(G, PathOf("missing/results")), std::runtime_error);
}

TEST_F(GridOutputTest, AutoWidthGrowsToTheWidestTextAndHidesEmptyColumns) {
  TStringGrid G;
  G.SetColCount(3);
  G.SetRowCount(2);
  G.SetRowTexts(0, {"A very long title", "T", ""});
  G.SetRowTexts(1, {"x", "a longer cell text", ""});
  G.SetColWidth(0, 30);
  G.SetColWidth(1, 200);
  const QFontMetrics M(G.font());
  const struct {
    bool Shrink, Header;
    int W0, W1, W2;
  } Cases[] = {
      {true, true, M.horizontalAdvance("A very long title") + 4, M.horizontalAdvance("a longer cell text") + 4, 0},
      {true, false, M.horizontalAdvance("x") + 4, M.horizontalAdvance("a longer cell text") + 4, 0},
      {false, false, 30, 200, 0},  // never narrower without shrink
  };
  for (const auto& C : Cases) {
    // The widths are set again for each case, because the call before changed them. The 4 passed
    // below is added to the widest text, and the title row counts only when Header is set, so
    // column 0 shrinks to fit "x" in the second case.
    G.SetColWidth(0, 30);
    G.SetColWidth(1, 200);
    G.SetColWidth(2, 50);
    ColumnAutoWidth(G, 4, C.Shrink, C.Header);
    EXPECT_EQ(G.ColWidth(0), C.W0);
    EXPECT_EQ(G.ColWidth(1), C.W1);
    EXPECT_EQ(G.ColWidth(2), C.Shrink ? C.W2 : 50);
  }
  G.SetColWidth(2, 0);
  ColumnAutoWidth(G, 4, true, true);
  EXPECT_EQ(G.ColWidth(2), 0) << "hidden columns stay hidden";
}

TEST_F(GridOutputTest, ClearGridKeepsTheTitles) {
  TStringGrid G;
  FillOrder(G);
  // A null grid is accepted and does nothing.
  ClearGrid(nullptr);
  Show(G);
  ClearGrid(&G);
  EXPECT_EQ(G.Cell(1, 0), "No");
  // Cells are addressed column first, so this is the "12P" of the first data row. Clearing empties
  // the texts but keeps the rows.
  EXPECT_EQ(G.Cell(1, 1), "");
  EXPECT_EQ(G.RowCount(), 3);
}

TEST_F(GridOutputTest, PopupItemCopiesAPictureOfTheGridItWasOpenedOn) {
  QWidget W;
  W.setObjectName("frmOrder");
  auto* G = new TStringGrid(&W);
  FillOrder(*G);
  G->SetDrawCellHandler([](int C, int R, const TCellState&, TCellLook& L) {
    if (C == 1 && R == 1) L.Background = 0x0000FF;  // red
  });
  G->resize(400, 120);
  auto* Other = new QWidget(&W);
  Other->setObjectName("pnlOther");
  Show(W, 400, 200);
  QMenu Popup(&W);
  const TBuiltMenu M = BuildPopupMenu(Popup, {{.Name = "mnuCopyPicture", .Caption = "Copy"}}, &W);
  // The popup is never opened here. Attaching it to the grid is enough for its item to find what
  // to copy.
  AttachPopupMenu(*G, Popup);
  QApplication::clipboard()->clear();
  CopyToClipboard(M.Item("mnuCopyPicture"), &Prompts);
  const QImage Pic = QApplication::clipboard()->image();
  ASSERT_FALSE(Pic.isNull());
  EXPECT_EQ(Pic.size(), G->size());
  // CellRect counts from the viewport while the picture covers the whole grid widget, so the
  // viewport's offset is added to hit the red cell.
  const QPoint Red = G->CellRect(1, 1).center() + G->Viewport()->mapTo(G, QPoint(0, 0));
  EXPECT_EQ(Pic.pixelColor(Red), QColor(255, 0, 0));
  // Any other component: its name, nothing copied.
  AttachPopupMenu(*Other, Popup);
  // The same popup now belongs to another widget. Emptying the clipboard first makes sure that an
  // image found there could not be the earlier one.
  QApplication::clipboard()->clear();
  CopyToClipboard(M.Item("mnuCopyPicture"), &Prompts);
  EXPECT_EQ(Prompts.Messages(), std::vector<std::string>{"pnlOther"});
  EXPECT_TRUE(QApplication::clipboard()->image().isNull());
}

TEST_F(GridOutputTest, AWindowsOwnPictureItemCopiesItDockedOrFloating) {
  QWidget Site;
  Site.setObjectName("pnlDockSite");
  auto* Form = new QWidget(&Site);
  Form->setObjectName("frmTimeCard_1");
  // The plain blue fill lets the centre pixel prove that the window itself was painted into the
  // picture.
  Form->setAutoFillBackground(true);
  QPalette P = Form->palette();
  P.setColor(QPalette::Window, QColor(0, 0, 255));
  Form->setPalette(P);
  Form->setGeometry(10, 10, 300, 100);
  Show(Site, 400, 200);
  const struct {
    const char* Name;
    bool Docked;
  } Cases[] = {{"docked into a site", true}, {"floating", false}};
  for (const auto& C : Cases) {
    if (!C.Docked) {
      // A new parent hides a widget in Qt, so the window must be shown again. It also leaves the
      // site's ownership here, which is why the test deletes it at the end. The docked case has to
      // run first.
      Form->setParent(nullptr, Qt::Window);
      Show(*Form, 300, 100);
    }
    QApplication::clipboard()->clear();
    CopyToClipboard(Form, &Prompts);
    const QImage Pic = QApplication::clipboard()->image();
    ASSERT_FALSE(Pic.isNull()) << C.Name;
    EXPECT_EQ(Pic.size(), Form->size()) << C.Name;
    EXPECT_EQ(Pic.pixelColor(Pic.width() / 2, Pic.height() / 2), QColor(0, 0, 255)) << C.Name;
    EXPECT_TRUE(Prompts.Messages().empty()) << C.Name;
  }
  // A hidden window has no picture: its name is shown.
  Form->hide();
  CopyToClipboard(Form, &Prompts);
  EXPECT_EQ(Prompts.Messages(), std::vector<std::string>{"frmTimeCard_1"});
  delete Form;
}

}  // namespace
