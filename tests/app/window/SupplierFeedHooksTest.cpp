// The supplier-feed client as the real main window holds it: its socket
// state in the status timer's caption, its announcement event in the
// announcement list, its new entry list saved without a dialog, and its
// health timer running once the window is shown.
#include "MainWindowFixture.h"

#include "engine/input/AKSFeed.h"
#include "tests/support/FileText.h"
#include "windows/supplier/AKSWindow.h"

#include <QLineEdit>
#include "app/window/AnnouncementList.h"

#include <filesystem>

namespace {

class SupplierFeedHooksTest : public TMainWindowTest {};

TEST_F(SupplierFeedHooksTest, ClientReachesTheMainWindow) {
  Seed("");
  Start({"-offline"});
  TfrmAKS& AKS = Main->AKS();
  EXPECT_TRUE(AKS.tmrHealth.Enabled());

  // "AKS" and a main channel checked, the socket closed: the caption says so.
  Main->Core().StatusTimer();
  EXPECT_EQ(Main->Core().Caption().find(" - AKS "), std::string::npos);
  AKS.Settings.ckAKS = true;
  AKS.Settings.ckTiming = true;
  Main->Core().StatusTimer();
  EXPECT_NE(Main->Core().Caption().find(" - AKS Closed        "), std::string::npos);
  AKS.Settings.ckAKS = false;

  // A race-control message is announced.
  TRCMessage Debris;
  Debris.Text = "Debris in turn 3";
  AKS.Ports.FOnNewMessage(Debris);
  EXPECT_NE(Main->Announcements->Text().find("Debris in turn 3"), std::string::npos);

  // A new entry list from the feed is written to the data folder.
  AKS.Context().NewEntryList = true;
  AKS.tmrHealthTimer();
  EXPECT_TRUE(std::filesystem::exists(PathOf("EntryList.txt")));
  CloseQuietly();
}

}  // namespace

namespace {

// File > "AKS V2" shows the supplier-feed window, which closing only hides;
// the window's state goes back to the main settings file at the end.
TEST_F(SupplierFeedHooksTest, AKSV2ShowsTheSupplierWindow) {
  Seed("");
  Start({"-offline"});
  QAction* Item = Action("mnuAKSV2");
  ASSERT_NE(Item, nullptr);
  EXPECT_EQ(Item->text(), "AKS V2");
  EXPECT_TRUE(Item->isEnabled());
  TfrmAKSWindow* W = Main->AKSWindow();
  ASSERT_NE(W, nullptr);
  EXPECT_FALSE(W->isVisible());
  Item->trigger();
  EXPECT_TRUE(W->isVisible());
  EXPECT_EQ(W->windowTitle().toStdString().substr(0, 3), "AKS");
  W->close();
  EXPECT_FALSE(W->isVisible());
  Item->trigger();
  EXPECT_TRUE(W->isVisible());
  W->edtUserName->setText("pit-wall");
  CloseQuietly();
  Main.reset();
  const std::string Text = ReadFile(PathOf("korvane.ini"));
  EXPECT_NE(Text.find("[frmAKS]"), std::string::npos) << Text;
  EXPECT_NE(Text.find("edtUserName=pit-wall"), std::string::npos);
}

}  // namespace
