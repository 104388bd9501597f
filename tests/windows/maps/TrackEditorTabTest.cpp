/*
 * These tests drive the track editor tab through real widget events and check what reaches the
 * shared track model, the definition file and the session database. The fixture fills the globals
 * first, then builds the tab with hooks that lead back into the fixture, so a click can be
 * followed from the grid or menu to TrackData and back to the cells. Questions the tab asks are
 * answered from a queue in Prompts, which has to be filled before the event that raises them. Grid
 * row 0 holds the headings, so model entry 0 stands in row 1.
 */
#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <clocale>
#include <fstream>

#include "model/Classes.h"
#include "model/FeedBuffer.h"
#include "model/LiveModel.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/Settings.h"
#include "model/TrackSections.h"
#include "platform/db/DbQuery.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Controls.h"
#include "platform/ui/StringGrid.h"
#include "store/SessionDatabase.h"
#include "tests/support/WidgetFixture.h"
#include "windows/maps/TrackEditorTab.h"
#include "windows/maps/core/TrackDefinition.h"
#include "windows/maps/core/TrackMapData.h"

namespace {

class TrackEditorTabTest : public TWidgetTest {
 protected:
  // The globals come before the tab, because tabTrackEditorShow at the end is expected to show
  // them in the grids and edits. The database is opened with ASSERT_TRUE, so a failure there stops
  // the set-up before a tab exists.
  void SetUp() override {
    TWidgetTest::SetUp();
    // Keeps the decimal point a dot in C number conversion, whatever the machine's locale; it
    // follows the base set-up so that nothing there can override it.
    std::setlocale(LC_NUMERIC, "C");
    ResetLiveModel();
    LiveSession.TimeFactor = 1;
    LiveSession.SessionCode = "R1";
    PrimaryMapView = TMapViewState{};
    PrimaryMapView.Primary = true;
    TrackMapFile = PathOf("circuit.csv");
    std::ofstream(TrackMapFile) << "0,0,0\n";
    DatabasesFolder = DataDir + "/";
    ASSERT_TRUE(OpenSessionDatabase("tab.abs", true));
    // The two sections below add up to this length: 0.5 + 2.0 = 2.5 miles. They also share their
    // lines, S01 running from SF to T1 and S02 from T1 back to SF.
    TrackData.Length = LiveSession.TrackLength = 2.5;
    TrackData.ControlLine = "SF";
    TrackData.TimeLines = {Line("SF", 0), Line("T1", 100)};
    TrackData.SectionList = {Sec("S01", 0.5, "SF", "T1"), Sec("S02", 2.0, "T1", "SF")};
    TrackData.Sections = 2;

    // The hooks capture the fixture by pointer. TrackRecordsOn reads the same flag that
    // SetTrackRecords writes, so a test can see a change made in the tab by looking at
    // TrackRecords.
    TTrackEditorTab::THooks H;
    H.Editor.Prompts = &Prompts;
    H.Editor.TrackRecordsOn = [this] { return TrackRecords; };
    H.Editor.SaveTrackDefinition = [] { return SaveTrackDefinitionProblem(PrimaryMapView); };
    H.Editor.RegenerateSectionTimes = [this] { ++Regenerated; };
    H.SetTrackRecords = [this](bool On) { TrackRecords = On; };
    Tab = std::make_unique<TTrackEditorTab>(std::move(H));
    Show(*Tab, 1000, 700);
    Tab->tabTrackEditorShow(true);
  }
  void TearDown() override {
    // The tab goes first, while the database, the model and the fixture members used by its hooks
    // still exist.
    Tab.reset();
    CloseSessionDatabase();
    TrackMapFile.clear();
    ResetLiveModel();
    TWidgetTest::TearDown();
  }
  // Distance is in metres, and the line gets the same text for Name and TrackLine.
  static TTimeLine Line(const std::string& Name, double Distance) {
    TTimeLine L;
    L.Name = L.TrackLine = Name;
    L.LapDistance = Distance;
    return L;
  }
  // The length is in miles, unlike the metres of a timing line. Both distances are set to -1, so a
  // section starts out described by its length and its two line names.
  static TSectionData Sec(const std::string& Name, double Miles, const std::string& Start, const std::string& End) {
    TSectionData S;
    S.Name = Name;
    S.Length = Miles;
    S.StartLine = Start;
    S.EndLine = End;
    S.SectionType = "S";
    S.StartDistance = S.EndDistance = -1;
    return S;
  }
  // Mouse events go to the grid's viewport, at the centre of the cell, while the key events in the
  // tests go to View(). Press and release are both sent, so no button is left held down for the
  // next event.
  void Press(TStringGrid& Grid, int Col, int Row, Qt::MouseButton Button = Qt::LeftButton) {
    QTest::mousePress(Grid.Viewport(), Button, {}, Grid.CellRect(Col, Row).center());
    QTest::mouseRelease(Grid.Viewport(), Button, {}, Grid.CellRect(Col, Row).center());
  }

  // Declared ahead of the members its hooks use, it would by default be destroyed after them;
  // TearDown resets it earlier.
  std::unique_ptr<TTrackEditorTab> Tab;
  bool TrackRecords = true;
  int Regenerated = 0;
};

TEST_F(TrackEditorTabTest, ComponentsCarryTheirNamesCaptionsAndHints) {
  const std::pair<const char*, const char*> Buttons[] = {{"btnTrackLoad", "Load"},
                                                         {"btnTrackSave", "Save"},
                                                         {"btnAddSection", "Add Section"},
                                                         {"btnRegenerateSectionTImes", "Regenerate SectionTimes"}};
  for (const auto& [Name, Caption] : Buttons) {
    auto* B = Tab->findChild<QPushButton*>(Name);
    ASSERT_NE(B, nullptr) << Name;
    EXPECT_EQ(B->text().toStdString(), Caption);
  }
  EXPECT_EQ(Tab->btnTrackSave->toolTip().toStdString(), "Save and apply track configuration.");
  EXPECT_EQ(Tab->sgdTimeLines->toolTip().toStdString(),
            "Timeline table, populated with data from data feed when available.");
  const std::pair<const char*, const char*> Edits[] = {
      {"edtControlLine", "Finish (SF)"}, {"edtPitControlLine", "Pit (SFP)"}, {"edtStartLine", "Start (SF)"},
      {"edtBlendLine", "Blend Pit"},     {"edtPitLane", "Pit Lane"},         {"edtTowTimeLines", "Tow Timelines"}};
  for (const auto& [Name, Caption] : Edits) {
    // Each caption is a separate label, found by the edit's object name with "Label" added.
    auto* L = Tab->findChild<QLabel*>(QString(Name) + "Label");
    ASSERT_NE(L, nullptr) << Name;
    EXPECT_EQ(L->text().toStdString(), Caption);
  }
  std::vector<std::string> Items;
  for (QAction* A : Tab->ppmTrackEditor->actions()) Items.push_back(A->text().toStdString());
  // Compares the whole list, so an added, missing or reordered menu entry fails too.
  EXPECT_EQ(Items, (std::vector<std::string>{"Delete Section", "Disable Section", "Apply Timeline to Sections",
                                             "Reset Track"}));
  EXPECT_EQ(Tab->sgdSections->Cell(0, 0), "SEC");
  EXPECT_EQ(Tab->sgdSections->Cell(11, 0), "CUS");
  EXPECT_EQ(Tab->edtControlLine->text().toStdString(), "SF");
  EXPECT_EQ(Tab->lblTrackLength->text().toStdString(), "Track Length (miles)");
  // The sections grid sits 10 pixels right of the timeline grid.
  EXPECT_EQ(Tab->sgdSections->x(), Tab->sgdTimeLines->geometry().right() + 1 + 10);
}

TEST_F(TrackEditorTabTest, UnitsClickShowsTheGridsInInches) {
  auto Buttons = Tab->rdoUnits->findChildren<QRadioButton*>();
  ASSERT_EQ(Buttons.size(), 3);
  ASSERT_EQ(Buttons[1]->text().toStdString(), "inches");
  Buttons[1]->click();
  // Row 2 is T1 at 100 m: 100 / 0.0254 = 3937.007, shown without decimals.
  EXPECT_EQ(Tab->sgdTimeLines->Cell(1, 2), "3937");
  // S01 is 0.5 miles long, and 0.5 * 63360 = 31680 inches.
  EXPECT_EQ(Tab->sgdSections->Cell(4, 1), "31680");
  // Enter on a distance typed in inches stores metres.
  Tab->sgdTimeLines->SetCell(1, 2, "31680");
  // SetCell only changes the text. The press makes this the current cell, so that Return applies
  // to T1's row.
  Press(*Tab->sgdTimeLines, 1, 2);
  QTest::keyClick(Tab->sgdTimeLines->View(), Qt::Key_Return);
  // 31680 * 0.0254 = 804.672 m.
  EXPECT_NEAR(TrackData.TimeLines[1].LapDistance, 804.672, 1e-9);
}

TEST_F(TrackEditorTabTest, SaveButtonWritesTheModelTheFileAndTheSessionRows) {
  // The grid cells are changed directly and the model is expected to follow on Save. S02's emptied
  // alias falls back to the section's name, while S01 in row 1 keeps the typed one.
  Tab->sgdSections->SetCell(1, 2, "");           // empty alias
  Tab->sgdSections->SetCell(1, 1, "Turn One");
  Tab->edtTowTimeLines->setText("T1,T5");
  QTest::mouseClick(Tab->btnTrackSave, Qt::LeftButton);
  EXPECT_EQ(TrackData.SectionList[static_cast<size_t>(FindSection("S01"))].Alias, "Turn One");
  EXPECT_EQ(TrackData.SectionList[static_cast<size_t>(FindSection("S02"))].Alias, "S02");
  // The typed list "T1,T5" is stored with a comma at both ends, so every name in it stands between
  // two commas. The edit then shows the stored form.
  EXPECT_EQ(StraightLines, ",T1,T5,");
  EXPECT_EQ(Tab->edtTowTimeLines->text().toStdString(), ",T1,T5,");
  // Opened only after the click, so it reads what Save has written to disk.
  const IniFile Definition(TrackDefinitionFileName());
  EXPECT_EQ(Definition.ReadString("Alias", "S01", ""), "Turn One");
  EXPECT_EQ(Definition.ReadString("Alias", "S02", ""), "S02");
  DbQuery Rows(SessionDatabase, "SELECT Name FROM SectionInfo ORDER BY ID");
  Rows.Open();
  EXPECT_EQ(Rows.RecordCount(), static_cast<int>(TrackData.SectionList.size()));
  EXPECT_TRUE(Prompts.Messages().empty());
}

TEST_F(TrackEditorTabTest, DoubleClickAddsATimingLine) {
  // The three answers are used up in this order during the double click, so they must be queued
  // before it.
  Prompts.Expect({TPromptAnswer::Input("T2"), TPromptAnswer::Input("1500"), TPromptAnswer::Input("T2")});
  QTest::mouseDClick(Tab->sgdTimeLines->Viewport(), Qt::LeftButton, {}, Tab->sgdTimeLines->CellRect(0, 1).center());
  const int32_t I = FindTimeLine("T2", false);
  ASSERT_GE(I, 0);
  EXPECT_DOUBLE_EQ(TrackData.TimeLines[static_cast<size_t>(I)].LapDistance, 1500);
  // The heading row, SF, T1 and the new T2.
  EXPECT_EQ(Tab->sgdTimeLines->RowCount(), 4);
  EXPECT_EQ(Prompts.Asked()[0].Shown, "SF");  // the current row's line is proposed
}

TEST_F(TrackEditorTabTest, ShiftCtrlRightPressRevealsIgnoreTrackRecords) {
  EXPECT_FALSE(Tab->ckIgnoreT->isVisible());
  // Shift with the right button is not enough; the box appears only once Ctrl is held as well. The
  // point lies near the bottom left corner of the 1000 x 700 tab.
  QTest::mousePress(Tab.get(), Qt::RightButton, Qt::ShiftModifier, QPoint(5, 690));
  EXPECT_FALSE(Tab->ckIgnoreT->isVisible());
  QTest::mousePress(Tab.get(), Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier, QPoint(5, 690));
  EXPECT_TRUE(Tab->ckIgnoreT->isVisible());
  // Checked before the click below, since Qt ignores click() on a disabled button.
  EXPECT_TRUE(Tab->ckIgnoreT->isEnabled());
  Tab->ckIgnoreT->click();
  EXPECT_FALSE(TrackRecords);
}

TEST_F(TrackEditorTabTest, PopupCommandsActOnThePressedRow) {
  // The right press makes S02 in row 2 the row that the menu command works on.
  Press(*Tab->sgdSections, 0, 2, Qt::RightButton);
  Prompts.Expect(TPromptAnswer::Button(TPromptResult::OK));
  Tab->TrackEditorMenu.Item("DisableSection")->trigger();
  EXPECT_EQ(TrackData.SectionList[static_cast<size_t>(FindSection("S02"))].SectionType, "C");
  // Answering No must leave both sections in place.
  Prompts.Expect(TPromptAnswer::Button(TPromptResult::No));
  Tab->TrackEditorMenu.Item("mnuRenameTrack")->trigger();
  EXPECT_EQ(TrackData.SectionList.size(), 2u);
  EXPECT_EQ(Tab->sgdSections->Cell(11, 2), "Y");  // shown as custom
}

TEST_F(TrackEditorTabTest, DeleteKeyAndApplyTimelineReachTheModel) {
  Press(*Tab->sgdTimeLines, 0, 2);
  Prompts.Expect(TPromptAnswer::Button(TPromptResult::Yes));
  QTest::keyClick(Tab->sgdTimeLines->View(), Qt::Key_Delete);
  // Row 2 was T1. FindTimeLine gives -1 for a name that is not there, and the grid is down to its
  // heading and SF.
  EXPECT_EQ(FindTimeLine("T1", false), -1);
  EXPECT_EQ(Tab->sgdTimeLines->RowCount(), 2);
  EXPECT_EQ(Prompts.Asked(TPromptKind::Confirm).back().Text, "Delete Timeline?");

  {
    // The track model is changed under the feed lock, and the braces release it before the menu
    // command runs.
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    TrackData.TimeLines.push_back(Line("T2", 1000));
  }
  Tab->TrackEditorMenu.Item("mnuApplyTimelinetoSections")->trigger();
  std::vector<std::string> Names;
  for (int R = 1; R < Tab->sgdSections->RowCount(); ++R) Names.push_back(Tab->sgdSections->Cell(0, R));
  EXPECT_NE(std::find(Names.begin(), Names.end(), "S01"), Names.end());
  EXPECT_NE(std::find(Names.begin(), Names.end(), "PIT"), Names.end());
  // S01 and S02 of the feed were physical sections: replaced by the derived ones.
  const int32_t S01 = FindSection("S01");
  ASSERT_GE(S01, 0);
  // The old S01 ended at T1, so an end at T2 shows that the section was derived anew from the
  // lines SF and T2.
  EXPECT_EQ(TrackData.SectionList[static_cast<size_t>(S01)].EndLine, "T2");
}

}  // namespace
