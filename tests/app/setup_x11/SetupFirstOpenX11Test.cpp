// The setup dialog's first open after a fresh start, on an X server (Xvfb):
// a picture of the screen for each page, where the page is, is the page's
// own picture (no control of another page drawn over it); the texts of the
// Track map, Session Results and Track Editor pages can be read whole.
#include "tests/support/WidgetFixture.h"
#include "tests/support/TestPaths.h"
#include "tests/app/window/MainWindowFixture.h"

#include <QGuiApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QTabWidget>
#include <QTest>

#include <cstdlib>
#include <map>

#include "model/LiveTrack.h"
#include "platform/ui/StringGrid.h"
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

// A text's room in a label, combo or line: its width in the control's font
// against the control's own.
bool Fits(const QWidget& W, const QString& Text, int Room) {
  return QFontMetrics(W.font()).horizontalAdvance(Text) <= Room;
}

TEST_F(SetupFirstOpenX11Test, TheFontLabelsTheListsAndTheTrackTextsCanBeReadWhole) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  // A track whose name and venue are longer than their boxes.
  Seed("");
  Start({"-offline"});
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    TrackData.TrackName = "Simulator Road Course of the Long Name";
    TrackData.Venue = "Simulator Road Course Venue at the Long Place";
  }
  Action("mnuConfiguration")->trigger();
  auto* D = Main->findChild<TfrmSetup*>("frmSetup");
  ASSERT_NE(D, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(D));

  // Track map: each font's sample on a background it reads on, whole.
  ASSERT_TRUE(D->SelectPage("tabTrackmap"));
  QTest::qWait(100);
  for (const char* Name : {"labMapFont", "labCarFont", "labCustomFont", "labTrackTemperature"}) {
    SCOPED_TRACE(Name);
    auto* L = D->findChild<QLabel*>(Name);
    ASSERT_NE(L, nullptr);
    const QPalette P = L->palette();
    EXPECT_GE(std::abs(P.color(QPalette::Window).lightness() - P.color(QPalette::WindowText).lightness()), 100)
        << P.color(QPalette::Window).name().toStdString() << " under " << P.color(QPalette::WindowText).name().toStdString();
    EXPECT_TRUE(Fits(*L, L->text(), L->contentsRect().width())) << L->width() << " px, " << L->font().toString().toStdString();
    EXPECT_LE(QFontMetrics(L->font()).height(), L->contentsRect().height());
  }

  // Session Results: the lists right under their titles, the combos whole.
  ASSERT_TRUE(D->SelectPage("tabResults"));
  QTest::qWait(100);
  QWidget* Results = D->Page("tabResults");
  ASSERT_NE(Results, nullptr);
  for (const char* Name : {"lbxFields", "lbxSelected"}) {
    QWidget* List = Results->findChild<QWidget*>(Name);
    ASSERT_NE(List, nullptr);
    EXPECT_LT(List->geometry().top(), 60) << Name << " at " << List->geometry().top();
  }
  for (auto* C : Results->findChildren<QComboBox*>())
    if (C->objectName() == "cbxFieldType" || C->objectName() == "cbxFieldSection") {
      SCOPED_TRACE(C->objectName().toStdString());
      EXPECT_GE(C->width(), C->sizeHint().width());
    }

  // Track Editor: the grids' titles whole, the name and the venue from
  // their start.
  ASSERT_TRUE(D->SelectPage("tabTrackEditor"));
  QTest::qWait(200);
  for (const char* Name : {"sgdTimeLines", "sgdSections"}) {
    auto* G = D->findChild<TStringGrid*>(Name);
    ASSERT_NE(G, nullptr);
    for (int C = 0; C < G->ColCount(); ++C) {
      const TCellLook L = G->CellLook(C, 0);
      if (L.Text.empty() || G->ColWidth(C) == 0) continue;
      EXPECT_TRUE(Fits(*G, QString::fromStdString(L.Text), G->ColWidth(C) - 2 * L.Indent))
          << Name << " \"" << L.Text << "\" in " << G->ColWidth(C);
    }
  }
  for (const char* Name : {"edtTrackName", "edtTrackVenue"}) {
    auto* E = D->findChild<QLineEdit*>(Name);
    ASSERT_NE(E, nullptr);
    EXPECT_TRUE(E->text().startsWith("Simulator")) << E->text().toStdString();
    EXPECT_EQ(E->cursorPosition(), 0) << Name << " shows the end of its text";
  }
}

}  // namespace

int main(int Argc, char** Argv) { return RunWidgetTestsOnX11(Argc, Argv); }
