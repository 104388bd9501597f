// The setup dialog's first open after a fresh start, on an X server (Xvfb):
// a picture of the screen for each page, where the page is, is the page's
// own picture (no control of another page drawn over it).
#include "tests/support/WidgetFixture.h"
#include "tests/support/TestPaths.h"
#include "tests/app/window/MainWindowFixture.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTabWidget>
#include <QTest>

#include <cstdlib>
#include <map>

#include "tests/support/PictureDiff.h"
#include "windows/setup/SetupWindow.h"

namespace {

class SetupFirstOpenX11Test : public TMainWindowTest {
 protected:
  void TearDown() override {
    if (QWidget* D = Main ? Main->findChild<QWidget*>("frmSetup") : nullptr) D->hide();
    CloseQuietly();
    TMainWindowTest::TearDown();
  }
};

TEST_F(SetupFirstOpenX11Test, EveryPageShowsOnlyItsOwnControls) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  Seed("");
  Start({"-offline"});
  Action("mnuConfiguration")->trigger();
  auto* D = Main->findChild<TfrmSetup*>("frmSetup");
  ASSERT_NE(D, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(D));
  // Each page at the first open, then again once every page was shown:
  // the same picture of the screen.
  const char* Folder = std::getenv("KORVANE_SCREENSHOT_DIR");
  // One size for both passes: a page's load may change what the pages ask for.
  D->setFixedSize(D->size().expandedTo(QSize(1100, 720)));
  std::map<int, QImage> First;
  for (int Pass = 0; Pass < 2; ++Pass)
    for (int I = 0; I < D->pgMain->count(); ++I) {
      if (!D->pgMain->isTabEnabled(I)) continue;
      D->pgMain->setCurrentIndex(I);
      const QString Name = D->pgMain->currentWidget()->objectName();
      QTest::qWait(100);
      const QImage Screen = D->screen()->grabWindow(D->winId()).toImage().convertToFormat(QImage::Format_RGB32);
      if (Folder && Pass == 0) Screen.save(QString("%1/setup-first-open-%2.png").arg(Folder, Name));
      if (Pass == 0)
        First[I] = Screen;
      else
        EXPECT_LT(DifferingShare(First[I], Screen), 0.01) << Name.toStdString();
    }
}

}  // namespace

int main(int Argc, char** Argv) { return RunWidgetTestsOnX11(Argc, Argv); }
