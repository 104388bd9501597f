/*
 * Drives a TTrackEditor through its page fields, grids and handlers, then checks the track model,
 * the saved definition and the SectionInfo rows of a session database. A test typically fills
 * TrackData, shows the page, queues prompt answers, selects a row or edits cells, calls a handler
 * and reads the model back. TrackData and LiveSession are state shared with the editor, so a test
 * changes them directly and sees the editor's changes there. The editor reaches its surroundings
 * through hooks that lead back into the fixture, where saves and regenerations are counted. Queued
 * answers must be in place before the handler runs, since the questions are asked inside that
 * call.
 */
#include <clocale>
#include <cmath>
#include <string>
#include <vector>

#include "MapCoreFixture.h"
#include "model/Classes.h"
#include "model/LiveLaps.h"
#include "platform/db/DbQuery.h"
#include "store/SessionDatabase.h"
#include "tests/CommaLocale.h"
#include "tests/support/ScriptedPrompts.h"
#include "windows/maps/core/TrackDefinition.h"
#include "windows/maps/core/TrackEditor.h"

namespace {

// Scripted prompts that also note whether FeedBufferLock was held while a
// question waited.
class TEditorPrompts : public TScriptedPrompts {
 public:
  // Sticky: the overrides combine with |=, so one question asked under the lock fails the whole
  // test in TearDown, even if later questions are asked without it.
  bool LockHeld = false;
  TPromptResult Confirm(const std::string& Caption, const std::string& Text, TButtonSet Buttons,
                        TMessageKind Kind) override {
    // Sampled before the scripted answer is given, because that is the moment at which a real
    // dialog would be blocking.
    LockHeld |= FeedLockHeldElsewhere();
    return TScriptedPrompts::Confirm(Caption, Text, Buttons, Kind);
  }
  std::string InputBox(const std::string& Caption, const std::string& Prompt, const std::string& Default) override {
    LockHeld |= FeedLockHeldElsewhere();
    return TScriptedPrompts::InputBox(Caption, Prompt, Default);
  }
  bool InputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value) override {
    LockHeld |= FeedLockHeldElsewhere();
    return TScriptedPrompts::InputQuery(Caption, Prompt, Value);
  }
};

class TrackEditorTest : public MapCoreTest {
 protected:
  void SetUp() override {
    MapCoreTest::SetUp();
    // The locale is process-wide and the expected texts use a decimal point, so it is set again
    // for each test.
    std::setlocale(LC_NUMERIC, "C");
    DatabasesFolder = MapFile("");
    // If this fails, SetUp returns with Editor still null. GoogleTest then skips the test body but
    // still runs TearDown, where resetting a null pointer does nothing.
    ASSERT_TRUE(OpenSessionDatabase("editor.abs", true));
    LiveSession.SessionCode = "Q1";
    TTrackEditorHooks H;
    // The editor gets a pointer to a fixture member, and the lambdas below capture this, so the
    // editor must not outlive the fixture.
    H.Prompts = &Prompts;
    H.TrackRecordsOn = [this] { return TrackRecordsOn; };
    // Counts attempts: the counter rises before the save runs, so a save that reports a problem is
    // counted too. The save itself is real, which is why tests can read the result back through
    // Definition().
    H.SaveTrackDefinition = [this] {
      ++DefinitionSaves;
      return SaveTrackDefinitionProblem(PrimaryMapView);
    };
    H.RegenerateSectionTimes = [this] { ++Regenerated; };
    Editor = std::make_unique<TTrackEditor>(H);
  }
  void TearDown() override {
    EXPECT_FALSE(Prompts.LockHeld) << "a question waited under FeedBufferLock";
    EXPECT_TRUE(Prompts.AllAnswered());
    // The editor goes before the session database closes, so it never exists without the database
    // it was set up with.
    Editor.reset();
    CloseSessionDatabase();
    MapCoreTest::TearDown();
  }
  // A 2.5-mile track with lines T1 (0 m), T2 (0.5 miles), T3 (1200 m) and two sections.
  void SmallTrack() {
    // Line distances are in metres and section lengths in miles: T2 at 804.672 m is 0.5 *
    // 1609.344, the end of S01. S02 covers the other 2.0 miles, from T2 over the lap end back to
    // T1. Because the lists are assigned, not appended to, a loop can call this again to drop what
    // the previous pass added.
    TrackData.Length = LiveSession.TrackLength = 2.5;
    TrackData.ControlLine = TrackData.StartLine = "T1";
    TrackData.TimeLines = {Line("T1", 0), Line("T2", 804.672), Line("T3", 1200)};
    TrackData.SectionList = {Section("S01", 0.5, "T1", "T2", "S"), Section("S02", 2.0, "T2", "T1", "S")};
    TrackData.Sections = 2;
  }
  // Finds a section's grid row by the name in column 0, skipping header row 0, and gives -1 if it
  // is not listed. A row is not a model index plus one, because the grid leaves out STOPTIME.
  int32_t Row(const std::string& Name) const {
    const TEditorGrid& G = Editor->Page.sgdSections;
    for (int32_t R = 1; R < G.RowCount(); ++R)
      if (G.Cell(0, R) == Name) return R;
    return -1;
  }
  // The pointer leads into the vector and dies when sections are added or removed, so tests look
  // the section up again after each handler call instead of keeping it.
  const TSectionData* Sec(const std::string& Name) const {
    const int32_t I = SectionAt(Name);
    return I < 0 ? nullptr : &TrackData.SectionList[static_cast<size_t>(I)];
  }
  const TTimeLine* TimeLine(const std::string& Name) const {
    const int32_t I = FindTimeLine(Name, false);
    return I < 0 ? nullptr : &TrackData.TimeLines[static_cast<size_t>(I)];
  }
  // Counts the whole table without filtering by session, so a comparison with SectionList.size()
  // also fails if rows of an earlier save were left behind.
  int64_t SectionRows() const {
    DbQuery Q(SessionDatabase, "SELECT COUNT(*) AS N FROM SectionInfo");
    Q.Open();
    return Q.FieldByName("N").AsInt32();
  }

  TEditorPrompts Prompts;
  std::unique_ptr<TTrackEditor> Editor;
  // The hook reads this at each call, so a test can change it after the editor was built.
  bool TrackRecordsOn = true;
  int DefinitionSaves = 0;
  int Regenerated = 0;
};

TEST_F(TrackEditorTest, GridsShowDistancesAndLengthsInTheChosenUnit) {
  TrackData.TimeLines = {Line("T1", 100)};
  TrackData.TimeLines[0].NewCrossing = true;
  TrackData.SectionList = {Section("S01", 0.5, "T1", "T2", "SP")};
  // Minimum times match sections by index, so entry 0 belongs to S01. The time is in thousandths
  // of a second: 12345 is shown as 12.3450.
  MinimumSectionTimes.resize(1);
  MinimumSectionTimes[0].SectionTime = 12345;
  struct Case {
    int32_t Units;
    const char* Distance;
    const char* Length;
  };
  // The unit also sets the number of decimals: four for metres, none for inches, six for miles.
  // For example, 100 m / 0.0254 = 3937.008 is shown as 3937, and 0.5 miles * 63360 as 31680.
  const Case Cases[] = {{UnitsMetres, "100.0000", "804.6720"},
                        {UnitsInches, "3937", "31680"},
                        {UnitsMiles, "0.062137", "0.500000"}};
  for (const Case& C : Cases) {
    Editor->Page.rdoUnits = C.Units;
    Editor->tabTrackEditorShow(true);
    const TTrackEditorPage& P = Editor->Page;
    EXPECT_EQ(P.sgdTimeLines.Cell(1, 1), C.Distance) << C.Units;
    EXPECT_EQ(P.sgdSections.Cell(4, 1), C.Length) << C.Units;
  }
  const TTrackEditorPage& P = Editor->Page;
  // The loop ended on miles, so the grids still show that unit. Cells is indexed by row, whereas
  // Cell takes the column first.
  EXPECT_EQ(P.sgdTimeLines.Cells[1], (std::vector<std::string>{"T1", "0.062137", "T1", "N", "Y"}));
  EXPECT_EQ(P.sgdSections.Cell(5, 1), "12.3450");
  // The type columns show Y for a letter contained in SectionType: "SP" marks the S and P columns
  // and leaves the C column blank.
  EXPECT_EQ(P.sgdSections.Cell(6, 1), "Y");   // PHY
  EXPECT_EQ(P.sgdSections.Cell(9, 1), "Y");   // PIT
  EXPECT_EQ(P.sgdSections.Cell(11, 1), "");  // CUS
}

TEST_F(TrackEditorTest, StopTimeIsNotListedAndAnEmptyAliasTakesTheName) {
  TrackData.SectionList = {Section("S01", 0.5, "T1", "T2", "S"), Section("STOPTIME", 0, "", "", "X"),
                           Section("S02", 1, "T2", "T1", "S")};
  TrackData.SectionList[2].Alias.clear();
  Editor->tabTrackEditorShow(false);
  const TEditorGrid& G = Editor->Page.sgdSections;
  // The header plus two sections. STOPTIME sits between them in the model, so row 2 shows model
  // index 2.
  ASSERT_EQ(G.RowCount(), 3);
  EXPECT_EQ(G.Cell(0, 1), "S01");
  EXPECT_EQ(G.Cell(0, 2), "S02");
  EXPECT_EQ(G.Cell(1, 2), "S02");
  // Showing the page changes the model as well: the missing alias is stored in the section, not
  // just displayed.
  EXPECT_EQ(TrackData.SectionList[2].Alias, "S02");
}

TEST_F(TrackEditorTest, MetricShowsKilometresAndSavesMiles) {
  LiveSession.Metric = true;
  LiveSession.TrackLength = TrackData.Length = 5;
  // With Metric set, showing the page replaces this choice with metres.
  Editor->Page.rdoUnits = UnitsInches;
  Editor->tabTrackEditorShow(true);
  // 5 miles * 1.609344 = 8.04672 km, shown with four decimals.
  EXPECT_EQ(Editor->Page.edtTrackLength, "8.0467");
  EXPECT_EQ(Editor->Page.TrackLengthLabel, "Track Length (km)");
  EXPECT_EQ(Editor->Page.rdoUnits, UnitsMetres);
  Editor->Page.edtTrackLength = "5";
  Editor->SaveTrackConfiguration();
  // The typed 5 is read as kilometres and stored as about 3.10686 miles, in both the track data
  // and the live session.
  EXPECT_DOUBLE_EQ(TrackData.Length, 5 / 1.609344);
  EXPECT_DOUBLE_EQ(LiveSession.TrackLength, 5 / 1.609344);

  LiveSession.Metric = false;
  Editor->tabTrackEditorShow(true);
  EXPECT_EQ(Editor->Page.TrackLengthLabel, "Track Length (miles)");
  EXPECT_EQ(Editor->Page.edtTrackLength, "3.1069");
  Editor->Page.edtTrackLength = "long";  // not a number: the length stays
  Editor->SaveTrackConfiguration();
  // The stored length keeps its full precision; had the save fallen back to the text shown before,
  // it would now be 3.1069.
  EXPECT_DOUBLE_EQ(TrackData.Length, 5 / 1.609344);
}

TEST_F(TrackEditorTest, TowTimelinesAreFramedByCommas) {
  // A comma is added just where one is missing, so a list that is already framed does not grow
  // with each save. An empty list stays empty instead of becoming a lone comma.
  const std::pair<const char*, const char*> Cases[] = {{"T1,T5", ",T1,T5,"}, {",T1,", ",T1,"}, {"", ""}, {"T1,", ",T1,"}};
  for (const auto& [Typed, Saved] : Cases) {
    Editor->tabTrackEditorShow(true);
    Editor->Page.edtTowTimeLines = Typed;
    Editor->SaveTrackConfiguration();
    EXPECT_EQ(StraightLines, Saved) << Typed;
    EXPECT_EQ(Editor->Page.edtTowTimeLines, Saved);
  }
}

TEST_F(TrackEditorTest, IgnoreTrackRecordsBoxShowsWhenFilteredOrRevealed) {
  TrackRecordsOn = true;
  Editor->tabTrackEditorShow(true);
  EXPECT_FALSE(Editor->Page.ckIgnoreTChecked);
  EXPECT_FALSE(Editor->Page.ckIgnoreTVisible);
  struct Press {
    bool Right, Shift, Ctrl, Reveals;
  };
  // The first three presses each lack one condition: the right button, Ctrl or Shift. If the
  // handler stopped checking one of them, the matching press would reveal the box.
  const Press Presses[] = {{false, true, true, false}, {true, true, false, false}, {true, false, true, false},
                           {true, true, true, true}};
  for (const Press& P : Presses) {
    // Cleared before each press so that the result comes from this press and not from an earlier
    // one.
    Editor->Page.ckIgnoreTVisible = Editor->Page.ckIgnoreTEnabled = false;
    Editor->tabTrackEditorMouseDown(P.Right, P.Shift, P.Ctrl);
    EXPECT_EQ(Editor->Page.ckIgnoreTVisible, P.Reveals);
    EXPECT_EQ(Editor->Page.ckIgnoreTEnabled, P.Reveals);
  }
  // Hidden again, since the last press revealed it; the box must now appear because TrackRecordsOn
  // is false.
  Editor->Page.ckIgnoreTVisible = false;
  TrackRecordsOn = false;
  Editor->tabTrackEditorShow(true);
  EXPECT_TRUE(Editor->Page.ckIgnoreTChecked);
  EXPECT_TRUE(Editor->Page.ckIgnoreTVisible);
}

TEST_F(TrackEditorTest, AddOrEditTimingLine) {
  SmallTrack();
  Editor->tabTrackEditorShow(true);
  // A new line on an empty row; its track line differs, so it is a pit line.
  Editor->Page.TimeLinesCurrentRow = 0;
  // The questions come in the order label, distance, track line. The label is trimmed, and P1
  // differs from its track line T1, which makes it a pit line. Row 0 is the header, so there is no
  // existing line to propose a distance from.
  Prompts.Expect({TPromptAnswer::Input(" P1 "), TPromptAnswer::Input("50"), TPromptAnswer::Input("T1")});
  Editor->addTimeLine();
  ASSERT_NE(TimeLine("P1"), nullptr);
  EXPECT_DOUBLE_EQ(TimeLine("P1")->LapDistance, 50);
  EXPECT_TRUE(TimeLine("P1")->Pit);
  EXPECT_EQ(Editor->Page.sgdTimeLines.RowCount(), 5);
  EXPECT_EQ(Prompts.Asked()[0].Caption, "Add/Edit Timeline");
  EXPECT_EQ(Prompts.Asked()[1].Shown, "");

  // Row 2 (T2) proposes its label and distance; a new label typed there
  // creates a new line and keeps T2. Same name and track line: not a pit line.
  Prompts.Clear();
  Editor->Page.TimeLinesCurrentRow = 2;
  Prompts.Expect({TPromptAnswer::Input("T4"), TPromptAnswer::Input("900.5"), TPromptAnswer::Input("T4")});
  Editor->addTimeLine();
  EXPECT_EQ(Prompts.Asked()[0].Shown, "T2");
  EXPECT_EQ(Prompts.Asked()[1].Shown, "804.672");
  ASSERT_NE(TimeLine("T4"), nullptr);
  EXPECT_FALSE(TimeLine("T4")->Pit);
  EXPECT_DOUBLE_EQ(TimeLine("T4")->LapDistance, 900.5);
  ASSERT_NE(TimeLine("T2"), nullptr);
  EXPECT_DOUBLE_EQ(TimeLine("T2")->LapDistance, 804.672);

  // A distance that is not a number, or an empty label, adds nothing.
  Prompts.Clear();
  const size_t Before = TrackData.TimeLines.size();
  // No third answer is queued: a bad distance ends the dialog before the track line is asked.
  // Below, a label that is blank after trimming ends it at the first question.
  Prompts.Expect({TPromptAnswer::Input("T9"), TPromptAnswer::Input("far")});
  Editor->addTimeLine();
  Prompts.Expect({TPromptAnswer::Input("  ")});
  Editor->addTimeLine();
  EXPECT_EQ(TrackData.TimeLines.size(), Before);
  EXPECT_EQ(TimeLine("T9"), nullptr);
}

TEST_F(TrackEditorTest, EnterStoresTheTypedDistanceInMetres) {
  SmallTrack();
  Editor->Page.rdoUnits = UnitsInches;
  Editor->tabTrackEditorShow(true);
  struct Case {
    const char* Typed;
    double Metres;
  };
  // 31680 inches * 0.0254 = 804.672 m. Text that is not a number leaves the stored distance alone,
  // and the cell is rewritten from the model, so the bad text disappears.
  const Case Cases[] = {{"31680", 804.672}, {"abc", 804.672}, {"", 804.672}};
  for (const Case& C : Cases) {
    Editor->Page.sgdTimeLines.SetCell(1, 2, C.Typed);
    // The key handler acts on the cell selected here, given as column and then row, so the
    // selection must come before the key.
    Editor->setActiveTimeLine(1, 2);
    Editor->sgdTimeLinesKeyUp(TTrackEditor::TGridKey::Enter);
    EXPECT_NEAR(TimeLine("T2")->LapDistance, C.Metres, 1e-9) << C.Typed;
    EXPECT_EQ(Editor->Page.sgdTimeLines.Cell(1, 2), "31680");
  }
  // A row whose "Track" cell is empty stores nothing.
  Editor->Page.sgdTimeLines.SetCell(1, 3, "100");
  Editor->Page.sgdTimeLines.SetCell(2, 3, "");
  Editor->setActiveTimeLine(1, 3);
  Editor->sgdTimeLinesKeyUp(TTrackEditor::TGridKey::Enter);
  EXPECT_DOUBLE_EQ(TimeLine("T3")->LapDistance, 1200);
}

TEST_F(TrackEditorTest, NumbersFollowTheUsersDecimalSeparator) {
  if (!UseCommaLocale()) GTEST_SKIP() << "no locale with a decimal comma installed";
  SmallTrack();
  Editor->tabTrackEditorShow(true);
  EXPECT_EQ(Editor->Page.sgdTimeLines.Cell(1, 2), "804,6720");
  EXPECT_EQ(Editor->Page.edtTrackLength, "2,5000");
  // The separator has to work both ways: the grid writes 804,6720, and typed 1234,5 must be read
  // as 1234.5, not cut off at the comma.
  Editor->Page.sgdTimeLines.SetCell(1, 3, "1234,5");
  Editor->setActiveTimeLine(1, 3);
  Editor->sgdTimeLinesKeyUp(TTrackEditor::TGridKey::Enter);
  EXPECT_DOUBLE_EQ(TimeLine("T3")->LapDistance, 1234.5);
  // The locale would otherwise stay changed for whatever runs next in the process. None of the
  // checks above is fatal, so this line is reached even when one fails.
  std::setlocale(LC_NUMERIC, "C");
}

TEST_F(TrackEditorTest, DeleteTimingLineAsksFirst) {
  SmallTrack();
  Editor->tabTrackEditorShow(true);
  Editor->setActiveTimeLine(0, 2);
  Prompts.Expect(TPromptAnswer::Button(TPromptResult::No));
  Editor->sgdTimeLinesKeyUp(TTrackEditor::TGridKey::Delete);
  EXPECT_EQ(Prompts.Asked()[0].Text, "Delete Timeline?");
  EXPECT_EQ(TrackData.TimeLines.size(), 3u);
  // The row stays selected after the No, so Delete can be pressed again without selecting it anew.
  Prompts.Expect(TPromptAnswer::Button(TPromptResult::Yes));
  Editor->sgdTimeLinesKeyUp(TTrackEditor::TGridKey::Delete);
  EXPECT_EQ(TimeLine("T2"), nullptr);
  EXPECT_EQ(TrackData.TimeLines[1].Name, "T3");
  EXPECT_EQ(Editor->Page.sgdTimeLines.RowCount(), 3);
  // No data row pressed: no question.
  Editor->setActiveTimeLine(0, 0);
  Editor->sgdTimeLinesKeyUp(TTrackEditor::TGridKey::Delete);
}

TEST_F(TrackEditorTest, SaveWritesSectionsAliasesAndSessionRows) {
  SmallTrack();
  // STOPTIME has no grid row to read from, so the save must leave its type as it is, yet still
  // count it among the session rows.
  TrackData.SectionList.push_back(Section("STOPTIME", 0, "", "", "X"));
  // A line the feed reported that no section names.
  TrackData.TimeLines.push_back(Line("SPD", 400));
  TrackData.TimeLines.back().NewCrossing = true;
  Editor->tabTrackEditorShow(true);
  TEditorGrid& G = Editor->Page.sgdSections;
  const int32_t R1 = Row("S01");
  G.SetCell(1, R1, "");             // empty alias
  // Column 8 stands for the letter T, so S01 goes from type "S" to "ST".
  G.SetCell(8, R1, "Y");            // SPD
  G.SetCell(4, Row("S02"), "1.25");  // metres would be tiny; miles below
  // Setting the field does not redraw the grid; the save reads the unit when it runs, so the 1.25
  // typed before this line is taken as miles.
  Editor->Page.rdoUnits = UnitsMiles;
  Editor->SaveTrackConfiguration();

  EXPECT_EQ(Sec("S01")->Alias, "S01");
  EXPECT_EQ(Sec("S01")->SectionType, "ST");
  EXPECT_DOUBLE_EQ(Sec("S02")->Length, 1.25);
  EXPECT_EQ(Sec("STOPTIME")->SectionType, "X");
  EXPECT_EQ(Definition().ReadString("Alias", "S01", "?"), "S01");
  ASSERT_NE(TimeLine("SPD"), nullptr);
  EXPECT_DOUBLE_EQ(TimeLine("SPD")->LapDistance, 400);
  EXPECT_TRUE(TimeLine("SPD")->NewCrossing);
  EXPECT_EQ(DefinitionSaves, 1);
  EXPECT_EQ(SectionRows(), static_cast<int64_t>(TrackData.SectionList.size()));
  // The page shows the saved model again.
  EXPECT_EQ(G.Cell(1, Row("S01")), "S01");
  EXPECT_TRUE(Prompts.Messages().empty());
}

TEST_F(TrackEditorTest, LengthThatIsNotANumberStopsTheSaveAtItsRow) {
  SmallTrack();
  TrackData.SectionList.push_back(Section("S03", 0.1, "T3", "T1", "S"));
  Editor->Page.rdoUnits = UnitsMiles;
  Editor->tabTrackEditorShow(false);
  TEditorGrid& G = Editor->Page.sgdSections;
  // Rows are stored one after another with no rollback. Rows 1 and 2 are in the model by the time
  // "abc" in row 3 stops the save, while S03 keeps its 0.1 and no definition is written.
  G.SetCell(4, 1, "0.75");
  G.SetCell(4, 2, "1.5");
  G.SetCell(4, 3, "abc");
  Editor->Page.edtInLap = "IL";
  Editor->SaveTrackConfiguration();
  EXPECT_EQ(Prompts.Messages(), (std::vector<std::string>{"'abc' is not a valid floating point value (section S03, column Length)"}));
  EXPECT_DOUBLE_EQ(Sec("S01")->Length, 0.75);
  EXPECT_DOUBLE_EQ(Sec("S02")->Length, 1.5);
  EXPECT_DOUBLE_EQ(Sec("S03")->Length, 0.1);
  EXPECT_EQ(TrackData.InLap, "");  // the boxes were not reached
  EXPECT_EQ(DefinitionSaves, 0);
}

TEST_F(TrackEditorTest, SectionNameThatCannotBeAKeyIsRefusedAndTheFileReadsBack) {
  SmallTrack();
  // In an ini file the key ends at the first equals sign, so an alias line for "A=B" would read
  // back as key A with value "B=Bad". The save reports this name, leaves it out of the file and
  // still writes the other aliases; the section stays in the model.
  TrackData.SectionList.push_back(Section("A=B", 0.1, "T3", "T1", "C"));
  TrackData.SectionList.back().Alias = "Bad";
  Editor->tabTrackEditorShow(true);
  Editor->SaveTrackConfiguration();
  ASSERT_NE(Sec("A=B"), nullptr);
  EXPECT_EQ(Sec("A=B")->Alias, "Bad");
  const std::vector<std::string> M = Prompts.Messages();
  ASSERT_EQ(M.size(), 1u);
  EXPECT_NE(M[0].find("A=B"), std::string::npos);
  const IniFile Back = Definition();
  EXPECT_EQ(Back.ReadString("Alias", "S01", "?"), "S01");
  for (const std::string& Key : Back.ReadSection("Alias")) EXPECT_NE(Key, "A");
  EXPECT_EQ(Back.ReadString("Alias", "A", "none"), "none");
}

TEST_F(TrackEditorTest, AddSectionMeasuresFromItsTimingLines) {
  struct Case {
    const char* Name;
    const char* Start;
    const char* End;
    double Miles;
  };
  // Length is (end - start) / 1609.344, plus the track length when the result is not positive.
  // BACK gives -0.7456 + 2.5 = 1.7544 miles, LAP gives 0 + 2.5, and MID gives 395.328 / 1609.344 =
  // 0.2456 with nothing added.
  const Case Cases[] = {{"BACK", "T3", "T1", (0 - 1200) / 1609.344 + 2.5}, {"LAP", "T1", "T1", 2.5},
                        {"MID", "T2", "T3", (1200 - 804.672) / 1609.344}};
  for (const Case& C : Cases) {
    SmallTrack();
    Prompts.Clear();
    Prompts.Expect({TPromptAnswer::Query(C.Name), TPromptAnswer::Query(C.Start), TPromptAnswer::Query(C.End)});
    Regenerated = 0;
    Editor->AddSection();
    ASSERT_NE(Sec(C.Name), nullptr) << C.Name;
    EXPECT_NEAR(Sec(C.Name)->Length, C.Miles, 1e-9) << C.Name;
    EXPECT_EQ(Sec(C.Name)->SectionType, "C");
    EXPECT_EQ(Sec(C.Name)->Alias, C.Name);
    EXPECT_EQ(Prompts.Asked()[1].Caption, std::string("Add Section ") + C.Name);
    EXPECT_EQ(Regenerated, 1);
    EXPECT_GT(Row(C.Name), 0);
    if (std::string(C.Name) == "BACK") {
      EXPECT_NEAR(Sec("BACK")->Length, 1.7544, 5e-5);
    }
  }
  // The last pass leaves S01, S02 and MID. Equal counts show that the rows written for BACK and
  // LAP in earlier passes were replaced, not added to.
  EXPECT_EQ(SectionRows(), static_cast<int64_t>(TrackData.SectionList.size()));
  EXPECT_EQ(Definition().ReadString("Alias", "MID", "?"), "MID");
}

TEST_F(TrackEditorTest, AddSectionWithAnExistingNameEditsIt) {
  SmallTrack();
  TrackData.SectionList.push_back(Section("HAIR", 0.2, "T2", "T3", "L"));
  // This reference is for setup and must not be used after AddSection, which may change the list;
  // the result is looked up by name instead.
  TSectionData& Hair = TrackData.SectionList.back();
  Hair.LabelX = 40;
  Hair.LabelY = 50;
  Hair.Active = true;
  // An existing name turns the add into an edit: the old lines are proposed, and the answers
  // replace them. The rest is reset as for a new section, so type L becomes C, the label position
  // returns to 0 and Active is cleared.
  Prompts.Expect({TPromptAnswer::Query("HAIR"), TPromptAnswer::Query("T1"), TPromptAnswer::Query("T3")});
  Editor->AddSection();
  EXPECT_EQ(Prompts.Asked()[1].Caption, "Edit Section HAIR");
  EXPECT_EQ(Prompts.Asked()[1].Shown, "T2");
  EXPECT_EQ(Prompts.Asked()[2].Shown, "T3");
  const TSectionData* S = Sec("HAIR");
  ASSERT_NE(S, nullptr);
  EXPECT_EQ(S->StartLine, "T1");
  EXPECT_EQ(S->SectionType, "C");
  EXPECT_EQ(S->LabelX, 0);
  EXPECT_EQ(S->LabelY, 0);
  EXPECT_FALSE(S->Active);
  int Count = 0;
  for (const TSectionData& X : TrackData.SectionList) Count += X.Name == "HAIR";
  EXPECT_EQ(Count, 1);
}

TEST_F(TrackEditorTest, AddSectionWithMissingLinesAsksCancelOrIgnore) {
  struct Case {
    const char* Start;
    const char* End;
    TPromptResult Answer;
    const char* Text;
  };
  const Case Cases[] = {
      {"T1", "T7", TPromptResult::Ignore,
       "Section End Timeline (T7) not found. Please use a valid timeline for the end of the section. Cancel to "
       "Abort, Ignore to Add anyways."},
      {"T8", "T1", TPromptResult::Cancel,
       "Section Start Timeline (T8) not found. Please use a valid timeline for the start of the section. Cancel "
       "to Abort, Ignore to Add anyways."},
      {"T8", "T9", TPromptResult::Cancel,
       "Section Timelines (T8, T9) not found. Please use valid timelines for the start and end of the section. "
       "Cancel to Abort, Ignore to Add anyways."},
  };
  for (const Case& C : Cases) {
    // Without this reset, NEW added by the Ignore pass would still be there, and the Cancel passes
    // would find it.
    SmallTrack();
    Prompts.Clear();
    Prompts.Expect({TPromptAnswer::Query("NEW"), TPromptAnswer::Query(C.Start), TPromptAnswer::Query(C.End),
                    TPromptAnswer::Button(C.Answer)});
    Editor->AddSection();
    ASSERT_EQ(Prompts.Asked(TPromptKind::Confirm).size(), 1u);
    EXPECT_EQ(Prompts.Asked(TPromptKind::Confirm)[0].Text, C.Text);
    EXPECT_EQ(Prompts.Asked(TPromptKind::Confirm)[0].Buttons, TButtonSet::CancelIgnore);
    const TSectionData* S = Sec("NEW");
    if (C.Answer == TPromptResult::Ignore) {
      ASSERT_NE(S, nullptr);
      // Added without distances; the rebuild then measures it as it can.
      EXPECT_EQ(S->StartLine, C.Start);
      EXPECT_EQ(S->EndLine, C.End);
      EXPECT_EQ(S->SectionType, "C");
    } else {
      EXPECT_EQ(S, nullptr) << C.Start << "-" << C.End;
    }
  }
  // Cancel at the name asks nothing more.
  Prompts.Clear();
  Prompts.Expect(TPromptAnswer::Cancelled(TPromptKind::InputQuery));
  Editor->AddSection();
  EXPECT_EQ(Prompts.Asked().size(), 1u);
}

TEST_F(TrackEditorTest, DeleteAndDisableActOnTheRowPressed) {
  SmallTrack();
  TrackData.SectionList = {Section("S01", 0.5, "T1", "T2", "S"), Section("STOPTIME", 0, "", "", "X"),
                           Section("S02", 2.0, "T2", "T1", "S"), Section("HAIR", 0.1, "T2", "T3", "L")};
  TrackData.SectionList[3].Active = true;
  Editor->tabTrackEditorShow(true);
  // No row pressed: nothing asked.
  Editor->deleteSection();
  Editor->DisableSectionClick();
  // Row 2 is below the hidden "STOPTIME": it shows S02.
  Editor->setActiveCell(0, 2);
  Prompts.Expect(TPromptAnswer::Button(TPromptResult::Cancel));
  Editor->deleteSection();
  EXPECT_NE(Sec("S02"), nullptr);
  Prompts.Expect(TPromptAnswer::Button(TPromptResult::OK));
  Editor->deleteSection();
  // The prompts are not cleared in this test, so index 1 is the second confirmation; the first one
  // was cancelled.
  EXPECT_EQ(Prompts.Asked(TPromptKind::Confirm)[1].Text,
            "Delete Section S02? This will remove the section from all reports, proceed with caution. Not "
            "recommended during sessions.");
  EXPECT_EQ(Sec("S02"), nullptr);
  EXPECT_NE(Sec("STOPTIME"), nullptr);
  EXPECT_EQ(Regenerated, 1);
  EXPECT_EQ(DefinitionSaves, 1);

  // The row is looked up afresh because deleting S02 moved HAIR up.
  Editor->setActiveCell(0, Row("HAIR"));
  Prompts.Expect(TPromptAnswer::Button(TPromptResult::OK));
  Editor->DisableSectionClick();
  EXPECT_EQ(Prompts.Asked(TPromptKind::Confirm)[2].Text, "Deactivate Section HAIR? This will deactivate the section.");
  EXPECT_FALSE(Sec("HAIR")->Active);
  // Deactivating also turns type L into C. Both changes stay in memory.
  EXPECT_EQ(Sec("HAIR")->SectionType, "C");
  EXPECT_EQ(DefinitionSaves, 1);  // nothing saved until Save
}

TEST_F(TrackEditorTest, ApplyTimelineToSectionsDerivesPhysicalSections) {
  TrackData.Length = LiveSession.TrackLength = 3000 / 1609.344;
  // The track length and the map lap length describe the same 3000 m lap, on which the last
  // section closes.
  TrackData.MapLapLength = 3000;
  TrackData.ControlLine = "T1";
  // The lines are out of order on purpose of the check: they must be sorted by distance, with pit
  // line P1 skipped, to give T1, T2, T3. The last section wraps to T1, so S03 measures 3000 - 1900
  // = 1100 m.
  TrackData.TimeLines = {Line("T3", 1900), Line("T1", 0), Line("P1", 50, true), Line("T2", 800)};
  // OLD, whose type is plain "S", is dropped and derived again, while "ST" and "C" sections
  // survive.
  TrackData.SectionList = {Section("OLD", 1, "T1", "T3", "S"), Section("TRAP", 0.1, "T1", "T2", "ST"),
                           Section("MINE", 0.2, "T2", "T3", "C")};
  PitSectionName = "PIT";
  Editor->ApplyTimelinetoSections();
  EXPECT_EQ(Sec("OLD"), nullptr);
  EXPECT_NE(Sec("TRAP"), nullptr);
  EXPECT_NE(Sec("MINE"), nullptr);
  struct Expected {
    const char* Name;
    const char* Start;
    const char* End;
    double From, To;
  };
  const Expected Want[] = {{"S01", "T1", "T2", 0, 800}, {"S02", "T2", "T3", 800, 1900}, {"S03", "T3", "T1", 1900, 3000}};
  for (const Expected& W : Want) {
    const TSectionData* S = Sec(W.Name);
    ASSERT_NE(S, nullptr) << W.Name;
    EXPECT_EQ(S->StartLine, W.Start);
    EXPECT_EQ(S->EndLine, W.End);
    EXPECT_NEAR(S->Length, (W.To - W.From) / 1609.344, 1e-9) << W.Name;
    EXPECT_EQ(S->SectionType, "S");
  }
  EXPECT_EQ(Sec("S04"), nullptr);
  const TSectionData* Pit = Sec("PIT");
  ASSERT_NE(Pit, nullptr);
  // PI and PO are not among the lines above, so this length is not measured between them; it
  // equals 200 m in miles.
  EXPECT_DOUBLE_EQ(Pit->Length, 0.1242742384474668);
  EXPECT_EQ(Pit->StartLine, "PI");
  EXPECT_EQ(Pit->EndLine, "PO");
  EXPECT_NE(Pit->SectionType.find('P'), std::string::npos);
  // Deriving sections changes just the model: neither the definition nor the session rows are
  // written.
  EXPECT_EQ(DefinitionSaves, 0);
  EXPECT_EQ(SectionRows(), 0);
}

TEST_F(TrackEditorTest, ApplyTimelineWithoutLinesChangesNothing) {
  TrackData.SectionList = {Section("OLD", 1, "T1", "T3", "S")};
  // With no timing lines there is nothing to derive from, so the call must leave before removing
  // the old "S" sections, or the track would end up without any.
  Editor->ApplyTimelinetoSections();
  EXPECT_NE(Sec("OLD"), nullptr);
}

TEST_F(TrackEditorTest, ResetTrackAsksFirst) {
  SmallTrack();
  TrackData.TrackDefinition = "$T,1";
  Prompts.Expect(TPromptAnswer::Button(TPromptResult::No));
  Editor->mnuResetTrackClick();
  EXPECT_EQ(TrackData.SectionList.size(), 2u);
  EXPECT_EQ(TrackData.TimeLines.size(), 3u);
  EXPECT_EQ(Prompts.Asked()[0].Text, "Clear Track Configuration?");
  Prompts.Expect(TPromptAnswer::Button(TPromptResult::Yes));
  Editor->mnuResetTrackClick();
  EXPECT_TRUE(TrackData.SectionList.empty());
  EXPECT_TRUE(TrackData.TimeLines.empty());
  EXPECT_EQ(TrackData.TrackDefinition, "");
  EXPECT_EQ(TrackData.Sections, 0);
}

TEST(TrackEditorTexts, FixedTextRoundsToPrecisionFirst) {
  std::setlocale(LC_NUMERIC, "C");
  struct Case {
    double Value;
    int32_t Precision, Decimals;
    const char* Text;
  };
  // The value is first rounded to Precision significant digits and then padded or rounded to
  // Decimals. With 7 digits, 1234.56789 becomes 1234.568 and prints as 1234.5680, where rounding
  // straight to four decimals would give 1234.5679.
  const Case Cases[] = {{3937.0078740157, 7, 0, "3937"}, {1234.56789, 7, 4, "1234.5680"},
                        {0.5, 7, 6, "0.500000"},        {-12.5, 7, 4, "-12.5000"},
                        {0, 7, 4, "0.0000"},           {158400, 7, 0, "158400"}};
  for (const Case& C : Cases) EXPECT_EQ(EditorFixedText(C.Value, C.Precision, C.Decimals), C.Text) << C.Value;
}

}  // namespace
