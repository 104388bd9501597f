// The track editor in the real main window: "Track Editor" is enabled and
// shows the setup dialog with the page filled from the model; the feed's
// refresh hook refills the sections while the dialog is shown.
#include "MainWindowFixture.h"

#include <QAction>
#include <QLineEdit>
#include <QTabWidget>

#include "engine/input/MainCore.h"
#include "windows/frame/host/LayoutWidget.h"
#include "app/popups/ShellWindows.h"
#include "model/FeedBuffer.h"
#include "model/LiveTrack.h"
#include "platform/ui/StringGrid.h"
#include "windows/maps/TrackEditorTab.h"

namespace {

class TrackEditorWiringTest : public TMainWindowTest {
 protected:
  void TearDown() override {
    CloseQuietly();
    TMainWindowTest::TearDown();
  }
  QWidget* Dialog() {
    auto* L = dynamic_cast<TLayoutWidget*>(Main->Windows().Registry.Window("TfrmSetup"));
    return L ? L->Widget() : nullptr;
  }
};

TEST_F(TrackEditorWiringTest, TrackEditorShowsThePageFilledFromTheModel) {
  Seed("");
  Start({"-offline"});
  QWidget* D = Dialog();
  ASSERT_NE(D, nullptr);
  EXPECT_FALSE(D->isVisible());
  auto* Page = D->findChild<TTrackEditorTab*>("tabTrackEditor");
  ASSERT_NE(Page, nullptr);
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    TrackData.ControlLine = "SF";
    TSectionData S;
    S.Name = "S01";
    S.SectionType = "S";
    TrackData.SectionList = {S};
  }
  QAction* Item = Action("mnuTrackEditor");
  ASSERT_NE(Item, nullptr);
  EXPECT_TRUE(Item->isEnabled());
  Item->trigger();
  EXPECT_TRUE(D->isVisible());
  EXPECT_EQ(D->findChild<QTabWidget*>("pgSetup")->currentWidget(), Page);
  EXPECT_EQ(Page->edtControlLine->text().toStdString(), "SF");
  EXPECT_EQ(Page->sgdSections->Cell(0, 1), "S01");

  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    TSectionData S;
    S.Name = "S02";
    TrackData.SectionList.push_back(S);
    TrackData.ControlLine = "T9";
  }
  ASSERT_TRUE(static_cast<bool>(Main->Core().Hooks.RefreshTrackEditor));
  Main->Core().Hooks.RefreshTrackEditor();
  EXPECT_EQ(Page->sgdSections->Cell(0, 2), "S02");
  EXPECT_EQ(Page->edtControlLine->text().toStdString(), "SF");  // the boxes only with a sender
  D->hide();
}

}  // namespace
