// The split analysis window on an X server (Xvfb, a window manager) in the
// real main window over a generated race with pit stops: with "Pit
// Sections" and "Sort by Individual Sections" on, every shown cell's text
// fits its cell as the screen draws it, and the floating window shows every
// cell (scrolled to when the grid is wider than the screen). The window's
// picture goes to KORVANE_SCREENSHOT_DIR.
#include "tests/support/WidgetFixture.h"
#include "tests/support/TestPaths.h"
#include "tests/windows/splits/SplitsFixture.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <regex>

#include "common/DataFolder.h"
#include "platform/ui/StringGrid.h"
#include "store/SessionDatabase.h"
#include "tools/feed-sim/RaceGenerator.h"
#include "windows/splits/SplitAnalysisWindow.h"

namespace {

class SplitsWidthsX11Test : public TSplitWindowsTest {};

TEST_F(SplitsWidthsX11Test, PitSectionsSortedBySectionShowEveryTextWhole) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  Seed("");
  Start({"-offline"});
  OpenSessionDatabase(DatabasesFolder + "Race.abs", true);
  TRaceOptions O;
  O.Laps = 8;
  O.Cars = 10;
  O.PitEvery = 3;
  DecodeFeedText(RaceLogText(O), true);
  TF1& W = Window<TF1>("TF1");
  Action("mnuFastestSplits")->trigger();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&W));
  for (const char* Item : {"mnuPitSections", "mnuSortbyIndividualSections"}) {
    W.Menus().Action(W.Menus().Find(Item))->trigger();
    ASSERT_TRUE(W.Checked(Item)) << Item;
  }
  QTest::qWait(200);
  TStringGrid& G = *W.sgdResults;
  const QRect View = G.Viewport()->rect();
  // A window wider than the screen's free area stays on it and scrolls:
  // then the cells off the view are
  // reached by scrolling, and the window itself is inside the free area.
  const QRect Free = W.screen()->availableGeometry();
  int GridWidth = 0;
  for (int C = 0; C < G.ColCount(); ++C) GridWidth += std::max(0, G.ColWidth(C));
  const bool FitsScreen = GridWidth <= Free.width();
  if (!FitsScreen) {
    EXPECT_TRUE(Free.contains(W.frameGeometry())) << "the window is wider than its screen";
  }
  const std::regex LapLong("[0-9]+:[0-9]{2}\\.[0-9]{3}");
  int Times = 0, Checked = 0;
  for (int C = 0; C < G.ColCount(); ++C) {
    if (G.ColWidth(C) <= 0) continue;
    // Scrolled to the column when the grid is wider than the screen.
    if (!FitsScreen && C >= G.FixedCols()) {
      G.SetLeftCol(C);
      QTest::qWait(20);
    }
    for (int R = 0; R < G.RowCount(); ++R) {
      const std::string Text = G.Cell(C, R);
      if (Text.empty()) continue;
      const QRect Cell = G.CellRect(C, R);
      ASSERT_FALSE(Cell.isEmpty()) << "\"" << Text << "\" in column " << C << " row " << R << " is not shown";
      EXPECT_TRUE(View.contains(Cell)) << "\"" << Text << "\" in column " << C << " row " << R << " is cut by the window";
      const TCellLook Look = G.CellLook(C, R);
      QFont F = G.font();
      if (Look.FontSize > 0) F.setPointSize(Look.FontSize);
      F.setBold(Look.Bold);
      const int Need = QFontMetrics(F).horizontalAdvance(QString::fromStdString(Look.Text.empty() ? Text : Look.Text)) +
                       (Look.Alignment == TCellAlign::Center ? 0 : Look.Indent);
      EXPECT_LE(Need, Cell.width()) << "\"" << Text << "\" in column " << C << " (" << G.Cell(C, 0) << ") row " << R;
      ++Checked;
      if (R > 0 && std::regex_match(Text, LapLong)) ++Times;
    }
  }
  EXPECT_GT(Checked, 100);
  EXPECT_GT(Times, 0) << "times of a minute or more, as the pit sections' are";
  if (const char* Folder = std::getenv("KORVANE_SCREENSHOT_DIR")) {
    // The whole window as it stands on the screen.
    const QImage Picture = W.grab().toImage();
    EXPECT_TRUE(Picture.save(QString("%1/split-analysis-pit-sections.png").arg(Folder)));
  }
}

}  // namespace

int main(int Argc, char** Argv) { return RunWidgetTestsOnX11(Argc, Argv); }
