// The updater window against a local HTTPS server: the buttons follow the
// steps, the log and the connection label show what the steps said, and an
// unsigned download is not installed.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <fstream>

#include "tests/support/WidgetFixture.h"
#include "tests/support/net/HttpsTestServer.h"
#include "tests/support/net/TestCertificates.h"
#include "windows/updater/UpdaterWindow.h"

namespace {

class UpdaterWindowTest : public TWidgetTest {
 protected:
  void SetUp() override {
    TWidgetTest::SetUp();
    Server = std::make_unique<THttpsTestServer>(Certs().ServerCertPem, Certs().ServerKeyPem);
    for (const char* Sub : {"prog", "downloads", "cache", "staging"}) std::filesystem::create_directories(PathOf(Sub));
    Exe = PathOf("prog/prog");
    std::ofstream(Exe) << "old program";
    S.ExePath = Exe;
    S.CurrentVersion = "1.0.0.0";
    S.UpdateServer = Server->BaseUrl();
    S.CacheFolder = PathOf("cache");
    S.DownloadFolder = PathOf("downloads");
    S.StagingParent = PathOf("staging");
    // The client accepts the test server only through this CA file, as the certificate comes from
    // the test's own authority.
    S.Net.CaFile = Certs().CaFile;
    S.Net.ConnectTimeoutMs = 5000;
  }
  static const TTestCertificates& Certs() { return TestCertificates(TestRootFolder()); }
  // Runs the event loop on the test's own thread until the updater has no step left, for about 20
  // seconds at most, so a step that hangs fails the test instead of blocking it. The five extra
  // rounds deliver events that the last step has just posted.
  void WaitIdle(TZDWUpdater& W) {
    QElapsedTimer T;
    T.start();
    do QApplication::processEvents(QEventLoop::AllEvents, 10);
    while (!W.Idle() && T.elapsed() < 20000);
    for (int I = 0; I < 5; ++I) QApplication::processEvents();
    EXPECT_TRUE(W.Idle());
  }
  std::unique_ptr<THttpsTestServer> Server;
  std::string Exe;
  TUpdaterSettings S;
};

TEST_F(UpdaterWindowTest, CheckDownloadAndARefusedInstall) {
  Server->Serve("/updates/prog.txt", 200,
                "[Updater]\r\nVersion=1.2.0.0\r\ndate=03/04/2026\r\nURL=" + Server->BaseUrl() + "/files/prog\r\n");
  Server->ServeWithoutLength("/files/prog", "new program");
  // Counts calls of the hook that runs before a restart; it must stay 0, since a refused install
  // must not reach it.
  int Saved = 0;
  TRestartHooks Hooks;
  Hooks.SaveBeforeRestart = [&] { ++Saved; };
  TZDWUpdater W(S, Prompts, Hooks);
  EXPECT_FALSE(W.btnDownloadUpdate->isEnabled());
  EXPECT_FALSE(W.btnInstallUpdate->isEnabled());
  EXPECT_TRUE(W.mmoUpdate->toPlainText().startsWith("Your IP Addresses:"));
  Show(W, 560, 420);
  EXPECT_TRUE(W.tmrUpdate->isActive());

  // Empty until the callback runs, so a callback that never comes is told apart from an answer of
  // false.
  std::optional<bool> Newer;
  W.NeedUpdate([&](bool N) { Newer = N; });
  WaitIdle(W);
  EXPECT_EQ(Newer, true);
  EXPECT_TRUE(W.btnDownloadUpdate->isEnabled());
  EXPECT_EQ(W.labApplicationVersion->text(), "Current: 1.0.0.0. New version available: 1.2.0.0.");
  EXPECT_TRUE(W.mmoUpdate->toPlainText().contains("Updated 03/04/2026"));
  W.tmrUpdateTimer();
  EXPECT_EQ(W.labConnectionState->text(), "Ready              ");

  W.btnDownloadUpdate->click();
  WaitIdle(W);
  // 11 is the size of "new program" in bytes. The server gave no length, so only the received
  // count can be shown.
  EXPECT_EQ(W.labConnectionState->text(), "Downloading Update:11");
  EXPECT_TRUE(W.btnInstallUpdate->isEnabled());

  W.btnInstallUpdate->click();  // no public key is set
  WaitIdle(W);
  EXPECT_TRUE(W.mmoUpdate->toPlainText().contains(
      QString::fromStdString("Not installed: the signature check refused " + PathOf("downloads/prog"))));
  EXPECT_EQ(Saved, 0);
  // Read back from disk: a refused install must leave the program file as SetUp wrote it.
  std::ifstream In(Exe);
  std::string Text((std::istreambuf_iterator<char>(In)), {});
  EXPECT_EQ(Text, "old program");
}

TEST_F(UpdaterWindowTest, FailedCheckShowsNoMessage) {
  // Nothing is served in this test, so the check has no update file to read; the failure goes to
  // the log and not to a message box.
  TZDWUpdater W(S, Prompts, {});
  std::optional<bool> Newer;
  W.NeedUpdate([&](bool N) { Newer = N; });
  WaitIdle(W);
  EXPECT_EQ(Newer, false);
  EXPECT_TRUE(Prompts.Messages().empty());
  EXPECT_TRUE(W.mmoUpdate->toPlainText().contains("Could not reach update server: "));
}

// Stopping the updater (as the shut-down does) while a download stalls
// ends the transfer: Stop returns without waiting for any limit, and the
// half-received file is gone.
TEST_F(UpdaterWindowTest, StopEndsAStalledDownload) {
  Server->Serve("/updates/prog.txt", 200,
                "[Updater]\r\nVersion=1.2.0.0\r\ndate=03/04/2026\r\nURL=" + Server->BaseUrl() + "/files/prog\r\n");
  Server->ServeStalled("/files/prog", "part of a program", 1000000);
  // Both limits are an hour, far beyond the test's run, so only Stop can end the transfer.
  S.RequestTimeoutMs = 3600000;
  S.Net.StallTimeoutMs = 3600000;
  TZDWUpdater W(S, Prompts, {});
  W.CheckUpdate();
  WaitIdle(W);
  ASSERT_TRUE(W.btnDownloadUpdate->isEnabled());
  W.btnDownloadUpdate->click();
  QElapsedTimer T;
  T.start();
  // Shows that the request has reached the server, so that Stop meets a running transfer and not
  // one that has yet to start.
  const auto Asked = [&] {
    for (const std::string& R : Server->Requests())
      if (R == "/files/prog") return true;
    return false;
  };
  while (!Asked() && T.elapsed() < 10000) QApplication::processEvents(QEventLoop::AllEvents, 10);
  ASSERT_TRUE(Asked());
  for (int I = 0; I < 20; ++I) QApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_FALSE(W.Idle());
  W.Stop();
  // Checked with no event processing in between: Stop must have finished the step before it
  // returns.
  EXPECT_TRUE(W.Idle());
  EXPECT_FALSE(std::filesystem::exists(PathOf("downloads/prog.tmp")));
  EXPECT_FALSE(std::filesystem::exists(PathOf("downloads/prog")));
  // No step runs after the stop.
  W.CheckUpdate();
  EXPECT_TRUE(W.Idle());
}

}  // namespace
