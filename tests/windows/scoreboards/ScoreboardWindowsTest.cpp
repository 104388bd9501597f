// The scoreboards in the real main window, offscreen: the start-up board is
// registered, "Scoreboard" opens list boards through the module's factory,
// the display update fills each visible one from the decoded endurance
// start, and a track definition update resets every board.
#include "tests/app/window/MainWindowFixture.h"

#include <QLabel>

#include <filesystem>
#include <mutex>

#include "model/LiveView.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/StringGrid.h"
#include "windows/frame/host/LayoutWidget.h"
#include "windows/scoreboards/ScoreboardWindow.h"

namespace {

class ScoreboardWindowsTest : public TMainWindowTest {
 protected:
  void SetUp() override {
    TMainWindowTest::SetUp();
    ProgramWindowModules().clear();
  }
  void TearDown() override {
    CloseQuietly();
    TMainWindowTest::TearDown();
  }
  std::vector<ILayoutWindow*>& Boards() { return Main->Windows().Registry.List(TWindowList::Scoreboards); }
  static TF7* BoardOf(ILayoutWindow* W) {
    auto* L = dynamic_cast<TLayoutWidget*>(W);
    return L ? dynamic_cast<TF7*>(L->Widget()) : nullptr;
  }
  TF7& OpenBoard() {
    QAction* Open = Action("mnuScoreboard");
    EXPECT_TRUE(Open && Open->isEnabled());
    Open->trigger();
    TF7* B = BoardOf(Boards().back());
    EXPECT_NE(B, nullptr);
    return *B;
  }
  void StartWithEndurance() {
    Seed("");
    Start({"-offline"});
    DecodeRecordedFeed(KorvaneFeedsDir(), "club_endurance_start.txt");
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    ViewSession = LiveSession;
  }
  void DisplayUpdate() {
    const auto Step = Main->DisplayStep("UpdateTimingWindows");
    ASSERT_TRUE(Step);
    Step();
  }
  static int Column(TF7& B, const std::string& Key) {
    for (int C = 0; C < B.sgdResults->ColCount(); ++C)
      if (B.sgdResults->Cell(C, 0) == Key) return C;
    return -1;
  }
};

TEST_F(ScoreboardWindowsTest, ScoreboardOpensBoardsTheDisplayUpdateFills) {
  StartWithEndurance();
  ILayoutWindow* StartUp = Main->Windows().Registry.Window("TF7");
  ASSERT_NE(StartUp, nullptr);
  TF7& First = OpenBoard();
  TF7& Second = OpenBoard();
  ASSERT_EQ(Boards().size(), 2u);
  EXPECT_EQ(First.Tag, 0);
  EXPECT_EQ(Second.Tag, 1);
  EXPECT_NE(First.Core.Table().TableName(), Second.Core.Table().TableName());
  DisplayUpdate();
  for (TF7* B : {&First, &Second}) {
    ASSERT_TRUE(B->isVisible());
    const int Nr = Column(*B, "Nr"), P = Column(*B, "P");
    ASSERT_GE(Nr, 0);
    ASSERT_GE(P, 0);
    EXPECT_GT(B->Core.RowCount(), 40);
    EXPECT_GT(B->sgdResults->RowCount(), B->Core.RowCount());
    // Auto Display Mode orders the rows by position.
    EXPECT_EQ(B->sgdResults->Cell(P, 1), "1");
    EXPECT_FALSE(B->sgdResults->Cell(Nr, 1).empty());
    EXPECT_EQ(B->valSession->text().toStdString(), ViewSession.RunName);
    EXPECT_FALSE(B->FlagImageName().empty());
  }
  // A board that is closed is left alone by the update.
  Second.hide();
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    ViewSession.RunName = "Changed";
  }
  DisplayUpdate();
  EXPECT_EQ(First.valSession->text().toStdString(), "Changed");
  EXPECT_NE(Second.valSession->text().toStdString(), "Changed");
  // "Scoreboard" again reuses the hidden board.
  EXPECT_EQ(&OpenBoard(), &Second);
  EXPECT_EQ(Boards().size(), 2u);
}

TEST_F(ScoreboardWindowsTest, TrackDefinitionUpdateResetsEveryBoard) {
  StartWithEndurance();
  TF7& Board = OpenBoard();
  DisplayUpdate();
  ASSERT_FALSE(Board.Core.ResetPending);
  ASSERT_TRUE(Main->Core().Hooks.RebuildScoreboards);
  Main->Core().Hooks.RebuildScoreboards();
  EXPECT_TRUE(Board.Core.ResetPending);
  DisplayUpdate();
  EXPECT_FALSE(Board.Core.ResetPending);
  EXPECT_GT(Board.Core.RowCount(), 40);
}

TEST_F(ScoreboardWindowsTest, BoardSettingsReadOldTitlesAndKeepTheNormalPlacement) {
  StartWithEndurance();
  TF7& Board = OpenBoard();
  IniFile Ini;
  Ini.WriteInteger("TimingWindow_0", "ColCount", 3);
  Ini.WriteString("TimingWindow_0", "ColumnTitle_0", "P");
  Ini.WriteString("TimingWindow_0", "ColumnTitle_1", "Nr");
  Ini.WriteString("TimingWindow_0", "ColumnTitle_2", "LastTime");
  Ini.WriteInteger("TimingWindow_0", "TopRow", 5);
  Board.LoadBoardSettings(Ini, "F7");
  EXPECT_EQ(Board.ColumnKeys(), (std::vector<std::string>{"P", "Nr", "LapTime"}));
  EXPECT_EQ(Board.TopRow, 5);
  DisplayUpdate();
  // The first row is position 5 (with the marker when the car moved up).
  const std::string First = Board.sgdResults->Cell(0, 1);
  EXPECT_TRUE(First == "5" || First == "*5") << First;
  EXPECT_EQ(Board.sgdResults->RowCount(), Board.sgdResults->VisibleRowCount() + 1);
  // A maximised board writes its normal placement and stays maximised.
  Board.setGeometry(40, 50, 600, 400);
  const QRect Normal = Board.geometry();
  Board.showMaximized();
  IniFile Saved;
  Board.SaveBoardSettings(Saved, "F7");
  EXPECT_TRUE(Saved.ReadBool("TimingWindow_0", "Maximized", false));
  EXPECT_EQ(Saved.ReadInteger("TimingWindow_0", "Width", 0), Normal.width());
  EXPECT_EQ(Saved.ReadInteger("TimingWindow_0", "Height", 0), Normal.height());
  EXPECT_EQ(Saved.ReadString("TimingWindow_0", "ColumnTitle_2", ""), "LapTime");
  EXPECT_TRUE(Board.isMaximized());
}

TEST_F(ScoreboardWindowsTest, TheSeriesLogoComesFromTheImagesFolderOnly) {
  StartWithEndurance();
  std::filesystem::create_directories(DataDir + "/images");
  QImage Logo(20, 10, QImage::Format_RGB32);
  Logo.fill(Qt::blue);
  // The series text names no folder: its separators become part of one name.
  ASSERT_TRUE(Logo.save(QString::fromStdString(DataDir + "/images/.._Club.bmp"), "BMP"));
  std::filesystem::create_directories(DataDir + "/Club");
  QImage Outside(30, 30, QImage::Format_RGB32);
  Outside.fill(Qt::red);
  ASSERT_TRUE(Outside.save(QString::fromStdString(DataDir + "/Club.bmp"), "BMP"));
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    LiveSession.Series = "../Club";
  }
  TF7& Board = OpenBoard();
  DisplayUpdate();
  ASSERT_FALSE(Board.imgLogo1->pixmap().isNull());
  EXPECT_EQ(Board.imgLogo1->pixmap().size(), QSize(20, 10));
}

}  // namespace
