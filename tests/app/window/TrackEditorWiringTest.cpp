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
#include "model/Classes.h"
#include "model/TrackSections.h"
#include "windows/maps/TrackEditorTab.h"

#include <QPushButton>
#include <QTest>

namespace {

class TrackEditorWiringTest : public TMainWindowTest {
 protected:
  void TearDown() override {
    CloseQuietly();
    TMainWindowTest::TearDown();
  }
  // The recorded Sebring session decoded (its timing lines and sections,
  // a lap of 3.7 miles), then the editor shown over it.
  TTrackEditorTab* ShowOverSebring() {
    DecodeSebringClasses();
    Action("mnuTrackEditor")->trigger();
    QWidget* D = Dialog();
    return D ? D->findChild<TTrackEditorTab*>("tabTrackEditor") : nullptr;
  }
  static double LineDistance(const std::string& Name) {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    const int32_t I = FindTimeLine(Name, false);
    return I < 0 ? -1 : TrackData.TimeLines[static_cast<size_t>(I)].LapDistance;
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
  EXPECT_EQ(D->findChild<QTabWidget*>("pgMain")->currentWidget(), Page);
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

// A double click on the timing-line grid proposes the line clicked; a
// distance past the lap's end (5955 m) is refused with a message naming the
// line, and one on the lap is taken.
TEST_F(TrackEditorWiringTest, TimingLinesFromTheGridsDoubleClick) {
  Seed("");
  Start({"-offline"});
  TTrackEditorTab* Page = ShowOverSebring();
  ASSERT_NE(Page, nullptr);
  TStringGrid& G = *Page->sgdTimeLines;
  ASSERT_GE(G.RowCount(), 4);
  const struct {
    const char* Distance;
    bool Taken;
  } Cases[] = {{"6000", false}, {"1200", true}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Distance);
    const std::string Line = G.Cell(0, 2);
    const double Before = LineDistance(Line);
    ASSERT_GE(Before, 0);
    const QRect Cell = G.CellRect(0, 2);
    ASSERT_FALSE(Cell.isEmpty());
    const size_t Asked = Prompts.Asked().size();
    Prompts.Expect(TPromptAnswer::Input(Line));
    Prompts.Expect(TPromptAnswer::Input(C.Distance));
    if (C.Taken) Prompts.Expect(TPromptAnswer::Input(Line));
    QTest::mouseDClick(G.Viewport(), Qt::LeftButton, {}, Cell.center());
    EXPECT_TRUE(Prompts.AllAnswered());
    ASSERT_GT(Prompts.Asked().size(), Asked);
    EXPECT_EQ(Prompts.Asked()[Asked].Shown, Line);  // the line clicked is proposed
    size_t Naming = 0;
    for (size_t I = Asked; I < Prompts.Asked().size(); ++I)
      Naming += Prompts.Asked()[I].Kind == TPromptKind::Message && Prompts.Asked()[I].Text.find(Line) != std::string::npos;
    EXPECT_EQ(Naming, C.Taken ? 0u : 1u);
    EXPECT_EQ(LineDistance(Line), C.Taken ? std::stod(C.Distance) : Before);
  }
}

// A section length that is no number: Save names the text, the section and
// the column, and that section keeps its length.
TEST_F(TrackEditorWiringTest, ASectionLengthThatIsNoNumberNamesItsSectionAndColumn) {
  Seed("");
  Start({"-offline"});
  TTrackEditorTab* Page = ShowOverSebring();
  ASSERT_NE(Page, nullptr);
  TStringGrid& G = *Page->sgdSections;
  ASSERT_GE(G.RowCount(), 3);
  int Length = -1;
  for (int Col = 0; Col < G.ColCount(); ++Col)
    if (G.Cell(Col, 0) == "Length") Length = Col;
  ASSERT_GE(Length, 0);
  const std::string Second = G.Cell(0, 2);
  double Before = 0;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    ASSERT_GE(FindSection(Second), 0);
    Before = TrackData.SectionList[static_cast<size_t>(FindSection(Second))].Length;
  }
  G.SetCell(Length, 2, "abc");
  const size_t Asked = Prompts.Asked().size();
  Page->btnTrackSave->click();
  ASSERT_GT(Prompts.Asked().size(), Asked);
  EXPECT_EQ(Prompts.Asked().back().Text,
            "'abc' is not a valid floating point value (section " + Second + ", column Length)");
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  EXPECT_DOUBLE_EQ(TrackData.SectionList[static_cast<size_t>(FindSection(Second))].Length, Before);
}

}  // namespace
