// The map window's look commands in the real main window: a delta colour
// chosen on the primary map reaches the program's colour settings and the
// model, and the background picture's key goes to the main settings file.
#include "MainWindowFixture.h"

#include <QAction>
#include <QImage>

#include "windows/frame/host/LayoutWidget.h"
#include "app/popups/ShellWindows.h"
#include "app/settings/MainController.h"
#include "model/ColorSettings.h"
#include "platform/ini/IniFile.h"
#include "windows/maps/window/TrackMapWindow.h"

namespace {

class MapCommandsWiringTest : public TMainWindowTest {
 protected:
  void TearDown() override {
    CloseQuietly();
    TMainWindowTest::TearDown();
  }
  TfrmCarTracker* Primary() {
    auto* L = dynamic_cast<TLayoutWidget*>(Main->Windows().Registry.Window("PrimaryTrackMap"));
    return L ? dynamic_cast<TfrmCarTracker*>(L->Widget()) : nullptr;
  }
};

TEST_F(MapCommandsWiringTest, ADeltaColourAndABackgroundPictureReachTheProgramsSettings) {
  Seed("");
  Start({"-offline"});
  TfrmCarTracker* P = Primary();
  ASSERT_NE(P, nullptr);
  Prompts.Expect(TPromptAnswer::ColorChoice(0x00112233));
  P->Item("mnuDeltaR3")->trigger();
  EXPECT_EQ(Main->Controller().Settings.DeltaR3Color, 0x00112233u);
  EXPECT_EQ(DeltaR3, 0x00112233u);

  QImage Picture(16, 16, QImage::Format_RGB32);
  Picture.fill(Qt::gray);
  ASSERT_TRUE(Picture.save(QString::fromStdString(PathOf("grass.bmp"))));
  Prompts.Expect(TPromptAnswer::OpenFile(PathOf("grass.bmp")));
  P->Item("mnuBackgroundImage")->trigger();
  EXPECT_EQ(IniFile(PathOf("korvane.ini")).ReadString("TrackMap", "BackgroundImage", ""), PathOf("grass.bmp"));
}

// "Summary Format" goes on and off beside the display type, which chooses
// what its rows compare: with "Vs. Best Splits" the optimal laps, with "Vs.
// Best Lap" the best laps.
TEST_F(MapCommandsWiringTest, SummaryFormatCombinesWithTheDisplayType) {
  Seed("");
  Start({"-offline"});
  TfrmCarTracker* P = Primary();
  ASSERT_NE(P, nullptr);
  QAction* Summary = P->Item("mnuDisplayTypeSummary");
  ASSERT_NE(Summary, nullptr);
  EXPECT_EQ(Summary->actionGroup(), nullptr);
  for (const char* Type : {"mnuDisplayTypeVsBestSplits", "mnuDisplayTypeVsBestLap"}) {
    SCOPED_TRACE(Type);
    P->Item(Type)->trigger();
    Summary->trigger();
    EXPECT_TRUE(P->Checked(Type));
    EXPECT_TRUE(P->Checked("mnuDisplayTypeSummary"));
    EXPECT_TRUE(P->Renderer().LayerOptions.Summary);
    EXPECT_EQ(P->Renderer().LayerOptions.VsBestSplits, std::string(Type) == "mnuDisplayTypeVsBestSplits");
    Summary->trigger();
    EXPECT_FALSE(P->Checked("mnuDisplayTypeSummary"));
    EXPECT_TRUE(P->Checked(Type));
  }
}

}  // namespace
