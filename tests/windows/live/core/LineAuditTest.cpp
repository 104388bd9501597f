// The time line audit's intake, tables, view rule, texts and cell looks.
#include "windows/live/core/LineAudit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

namespace {

// Builds one crossing of line "T5" with just the fields these tests vary; the rest keep the
// defaults of TCrossingInfo. The line name is fixed, so a test that reads into another line's
// table still passes crossings marked "T5": the monitor and the table handed to ReadLineCrossings
// decide the line, not this field.
TCrossingInfo AuditCrossing(const std::string& Car, int64_t Elapsed, const std::string& Flag, int32_t Lap = 1) {
  TCrossingInfo C;
  C.Car = Car;
  C.ElapsedTime = Elapsed;
  C.TrackStatus = Flag;
  C.Lap = Lap;
  C.TimeLine = "T5";
  return C;
}

// Delta stays a DbValue so that a null (no crossing before it) can be told from a gap of 0 ms.
struct TAuditRow {
  std::string Car;
  int64_t Elapsed;
  DbValue Delta;
  int64_t TOD;
};

// Reads the table through its ElapsedTime index, so rows come back by time and not in the order
// they were added. It leaves that index selected and the cursor at the end; a test that cares
// about the table's own order must select it again before walking the rows.
std::vector<TAuditRow> AuditRows(DbTable& T) {
  std::vector<TAuditRow> Rows;
  T.SetIndexName("ElapsedTime");
  for (T.First(); !T.Eof(); T.Next())
    Rows.push_back({T.Get("Car").AsString(), T.Get("ElapsedTime").AsInt64(), T.Get("Delta"), T.Get("TOD").AsInt64()});
  return Rows;
}

// Follows one monitor through three passes over a growing list. A "U" crossing gets no row but
// still counts as the previous crossing for the next delta, and a row is told apart by car and
// elapsed time, so reading a crossing twice is harmless.
TEST(LineAuditIntake, FlagUAddsNoRowTheNextDeltaIsFromItAndReReadsAddNothing) {
  TLineAuditTables Tables;
  TLineMonitor M;
  M.TimeLine = "T5";
  TSessionInfo S;
  S.StartTime = 36000000;
  S.TODAdjust = 500;
  // The "U" crossing stands between the two green ones on purpose: car 3 must show 2100 - 1800 =
  // 300, where a delta taken from the last row would give 1100.
  std::vector<TCrossingInfo> X = {AuditCrossing("7", 1000, "G"), AuditCrossing("12", 1800, "U"),
                                  AuditCrossing("3", 2100, "G")};
  DbTable& T = Tables.TableOf("T5");
  // The result counts the rows added, not the crossings read: three are read here and two are
  // added. Without a lookup no section time is asked for.
  EXPECT_EQ(ReadLineCrossings(M, T, X, S, nullptr), 2);
  // NextIndex stays on the last crossing read, not one past it, so the next pass starts by reading
  // that crossing again.
  EXPECT_EQ(M.NextIndex, 2);
  std::vector<TAuditRow> Rows = AuditRows(T);
  ASSERT_EQ(Rows.size(), 2u);
  EXPECT_TRUE(Rows[0].Delta.IsNull());  // the line's first crossing
  EXPECT_EQ(Rows[0].TOD, 1000 + 36000000 + 500);
  EXPECT_EQ(Rows[1].Car, "3");
  EXPECT_EQ(Rows[1].Delta.AsInt64(), 300);  // from the "U" crossing
  // A pass with nothing new re-reads the last crossing and keeps the rows.
  EXPECT_EQ(ReadLineCrossings(M, T, X, S, nullptr), 0);
  EXPECT_EQ(AuditRows(T).size(), 2u);
  // The same car and elapsed time again later in the list adds no row.
  X.push_back(AuditCrossing("3", 2100, "G"));
  X.push_back(AuditCrossing("9", 2500, "Y"));
  // The pass starts again at index 2, meets the repeat at index 3 and adds only car 9 from index
  // 4. Its delta is 2500 - 2100 = 400.
  EXPECT_EQ(ReadLineCrossings(M, T, X, S, nullptr), 1);
  Rows = AuditRows(T);
  ASSERT_EQ(Rows.size(), 3u);
  EXPECT_EQ(Rows[2].Car, "9");
  EXPECT_EQ(Rows[2].Delta.AsInt64(), 400);
  EXPECT_EQ(M.NextIndex, 4);
}

// Crossings that come in late are put into the list before ones already
// read: the next pass reads them too, wherever they went, and the rows
// already there stay single.
TEST(LineAuditIntake, CrossingsPutBeforeTheLastReadOneAreReadNextPass) {
  const struct {
    const char* Name;
    std::vector<TCrossingInfo> Late;  // each put where its elapsed time sorts it
    // Rows expected in the table after the second pass: the four first read plus each late
    // crossing whose flag is not "U".
    size_t Rows;
  } Cases[] = {
      {"one just before the last read", {AuditCrossing("5", 2400, "G")}, 5},
      {"one at the head of the list", {AuditCrossing("5", 100, "G")}, 5},
      {"two apart", {AuditCrossing("5", 100, "G"), AuditCrossing("6", 1500, "G")}, 6},
      {"one before and one after", {AuditCrossing("5", 1500, "G"), AuditCrossing("6", 9000, "G")}, 6},
      {"one of flag U among them", {AuditCrossing("5", 1500, "U"), AuditCrossing("6", 500, "Y")}, 5},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TLineAuditTables Tables;
    TLineMonitor M;
    M.TimeLine = "T5";
    std::vector<TCrossingInfo> X = {AuditCrossing("7", 1000, "G"), AuditCrossing("12", 2000, "G"),
                                    AuditCrossing("3", 2500, "G"), AuditCrossing("9", 3000, "G")};
    DbTable& T = Tables.TableOf("T5");
    ASSERT_EQ(ReadLineCrossings(M, T, X, TSessionInfo(), nullptr), 4);
    // Keeps X sorted by elapsed time, with a late crossing placed after any of equal time. In the
    // first case 2400 lands at index 2 while NextIndex is 3, which now holds the 2500 crossing, so
    // a pass that only read on from NextIndex would miss the new one. The position is searched
    // afresh for each insert because inserting invalidates the iterators of X.
    for (const TCrossingInfo& L : C.Late) {
      const auto At = std::upper_bound(X.begin(), X.end(), L.ElapsedTime,
                                       [](int64_t E, const TCrossingInfo& K) { return E < K.ElapsedTime; });
      X.insert(At, L);
    }
    ReadLineCrossings(M, T, X, TSessionInfo(), nullptr);
    const std::vector<TAuditRow> Rows = AuditRows(T);
    EXPECT_EQ(Rows.size(), C.Rows);
    for (const TCrossingInfo& L : C.Late) {
      if (L.TrackStatus == "U") continue;
      EXPECT_TRUE(std::any_of(Rows.begin(), Rows.end(), [&](const TAuditRow& R) {
        return R.Car == L.Car && R.Elapsed == L.ElapsedTime;
      })) << L.Car;
    }
    // The position must move on with the grown list: with one late crossing X has 5 entries and
    // NextIndex ends at 4.
    EXPECT_EQ(M.NextIndex, static_cast<int32_t>(X.size()) - 1);
    // Nothing new: the next pass adds nothing.
    EXPECT_EQ(ReadLineCrossings(M, T, X, TSessionInfo(), nullptr), 0);
  }
}

// Crossings read before the session's start was known carry the raw time
// of day; once the start is known the list holds them with their elapsed
// time and in the order they happened. The monitors on the line (sharing its
// table) then hold each crossing once, with its new times, in that order.
TEST(LineAuditIntake, AListWhoseTimesWereDerivedAgainIsReadAgain) {
  constexpr int64_t Start = 50400000;  // 14:00:00
  TLineAuditTables Tables;
  // The read position belongs to each monitor while the rows belong to the shared table, so the
  // second monitor reads the same list and adds nothing.
  TLineMonitor First, Second;
  DbTable& T = Tables.TableOf("T5");
  TSessionInfo Before;
  std::vector<TCrossingInfo> X = {AuditCrossing("5", Start + 1000, ""), AuditCrossing("6", Start + 4000, "")};
  ASSERT_EQ(ReadLineCrossings(First, T, X, Before, nullptr), 2);
  ASSERT_EQ(ReadLineCrossings(Second, T, X, Before, nullptr), 0);
  TSessionInfo After;
  After.StartTime = Start;
  // The same two crossings with Start taken off their times, and car 7 now between them. None of
  // the old rows matches by car and elapsed time any more, so rows left from the first reading
  // would show up as extra ones.
  X = {AuditCrossing("5", 1000, ""), AuditCrossing("7", 2000, "G"), AuditCrossing("6", 4000, ""),
       AuditCrossing("8", 6000, "G")};
  // The checks run after each monitor's pass: the first has to replace the old rows, and the
  // second, whose position also dates from the old list, must leave the same four rows without
  // doubling them. Deltas follow the new order, so car 6 gets 4000 - 2000 = 2000, from car 7; -1
  // stands for a null delta.
  for (TLineMonitor* M : {&First, &Second}) {
    ReadLineCrossings(*M, T, X, After, nullptr);
    std::vector<std::tuple<std::string, int64_t, int64_t, int64_t>> Rows;  // in the table's own order
    T.SetIndexName("");
    for (T.First(); !T.Eof(); T.Next())
      Rows.emplace_back(T.Get("Car").AsString(), T.Get("ElapsedTime").AsInt64(), T.Get("TOD").AsInt64(),
                        T.Get("Delta").IsNull() ? -1 : T.Get("Delta").AsInt64());
    EXPECT_EQ(Rows, (std::vector<std::tuple<std::string, int64_t, int64_t, int64_t>>{{"5", 1000, Start + 1000, -1},
                                                                                    {"7", 2000, Start + 2000, 1000},
                                                                                    {"6", 4000, Start + 4000, 2000},
                                                                                    {"8", 6000, Start + 6000, 2000}}));
    EXPECT_EQ(M->NextIndex, 3);
  }
  // Read on as before: a new crossing adds its row, a pass without one none.
  X.push_back(AuditCrossing("5", 9000, "G"));
  EXPECT_EQ(ReadLineCrossings(First, T, X, After, nullptr), 1);
  EXPECT_EQ(ReadLineCrossings(First, T, X, After, nullptr), 0);
  EXPECT_EQ(T.RecordCount(), 5);
}

// The lookup records what it is asked and knows a time for car 7 only, so one pass covers both a
// found section time and a missing one, which must be stored as null and not as 0.
TEST(LineAuditIntake, TheSectionTimeComesFromTheLookupOfCarSectionAndLap) {
  TLineAuditTables Tables;
  TLineMonitor M;
  M.TimeLine = "T5";
  M.Section = "L3";
  std::vector<std::tuple<std::string, std::string, int32_t>> Asked;
  const TSectionTimeLookup Lookup = [&](const std::string& Car, const std::string& Section,
                                        int32_t Lap) -> std::optional<int64_t> {
    Asked.emplace_back(Car, Section, Lap);
    return Car == "7" ? std::optional<int64_t>(31250) : std::nullopt;
  };
  DbTable& T = Tables.TableOf("T5");
  ReadLineCrossings(M, T, {AuditCrossing("7", 1000, "G", 4), AuditCrossing("8", 1500, "G", 2)}, TSessionInfo(), Lookup);
  ASSERT_EQ(Asked.size(), 2u);
  EXPECT_EQ(Asked[0], std::make_tuple(std::string("7"), std::string("L3"), 4));
  T.SetIndexName("ElapsedTime");
  T.First();
  EXPECT_EQ(T.Get("SectionTime").AsInt64(), 31250);
  T.Next();
  EXPECT_TRUE(T.Get("SectionTime").IsNull());

  // At a line that ends the laps a crossing counts in the lap it starts:
  // its section is the lap before's.
  TLineMonitor Control;
  Control.TimeLine = "SF";
  Control.Section = "L1";
  TTrackData Track;
  Track.ControlLine = "SF";
  Track.PitControlLine = "PSF";
  EXPECT_TRUE(EndsLaps(Track, "SF"));
  EXPECT_TRUE(EndsLaps(Track, "PSF"));
  EXPECT_FALSE(EndsLaps(Track, "T5"));
  EXPECT_FALSE(EndsLaps(TTrackData(), ""));
  // The reader takes this flag from the monitor, so whoever sets a monitor's line has to set
  // StartsLap with it. With the flag set, the crossing of lap 4 below asks for the section time of
  // lap 3; the "T5" monitor above, without it, asked for lap 4 itself.
  Control.StartsLap = EndsLaps(Track, Control.TimeLine);
  Asked.clear();
  ReadLineCrossings(Control, Tables.TableOf("SF"), {AuditCrossing("7", 1000, "G", 4)}, TSessionInfo(), Lookup);
  ASSERT_EQ(Asked.size(), 1u);
  EXPECT_EQ(Asked[0], std::make_tuple(std::string("7"), std::string("L1"), 3));
}

TEST(LineAuditTables, LinesNamedLikeTablesOrWithBlanksKeepTablesOfTheirOwn) {
  TLineAuditTables Tables;
  // The names cover a session table's name, a blank, quotes with SQL in them, and a name that
  // begins with another one's. Posting a row under each shows that the table can really be
  // written, not just named.
  for (const char* Line : {"SectionLog", "T 1", "x\"; DROP TABLE y; --", "SectionLog2"}) {
    SCOPED_TRACE(Line);
    DbTable& T = Tables.TableOf(Line);
    EXPECT_EQ(T.TableName().rfind("TimeLineAudit_", 0), 0u);
    T.Insert();
    T.Set("Car", DbValue(std::string(Line)));
    T.Set("ElapsedTime", DbValue(int64_t(1)));
    T.Post();
  }
  EXPECT_EQ(TLineAuditTables::Label("SectionLog"), "TimeLineAudit_SectionLog");
  EXPECT_EQ(Tables.TableOf("SectionLog").RecordCount(), 1);
  // Two monitors on one line share its table; emptying one line keeps the others.
  EXPECT_EQ(&Tables.TableOf("T 1"), &Tables.TableOf("T 1"));
  Tables.Empty("T 1");
  EXPECT_EQ(Tables.TableOf("T 1").RecordCount(), 0);
  EXPECT_EQ(Tables.TableOf("SectionLog2").RecordCount(), 1);
  Tables.EmptyAll();
  EXPECT_EQ(Tables.TableOf("SectionLog").RecordCount(), 0);
}

// The row is followed when Count - Row is below 10: row 11 of 20 is 9 from the end and follows,
// row 10 is exactly 10 away and stays. An empty grid follows too. When following, the remembered
// row is 0, because the end is looked up anew after the refresh.
TEST(LineAuditView, ACurrentRowWithinTenOfTheEndFollowsIt) {
  const struct {
    int32_t Row, Count;
    bool Follow;
  } Cases[] = {{10, 20, false}, {11, 20, true}, {20, 20, true}, {0, 0, true}, {1, 5, true}, {1, 30, false}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Row) + "/" + std::to_string(C.Count));
    const TAuditView V = RememberAuditView(C.Row, C.Count);
    EXPECT_EQ(V.FollowEnd, C.Follow);
    EXPECT_EQ(V.Row, C.Follow ? 0 : C.Row);
  }
}

TEST(LineAuditTexts, TimesTypedLinesCaptionsAndWidths) {
  // The leading unit has no padding and the smaller ones do: 3723400 ms is 1 h, 2 min, 3 s and 400
  // ms, shown as 1:02:03.400, while times below a minute show seconds only.
  const struct {
    int64_t Ms;
    const char* Text;
  } Times[] = {{83456, "1:23.456"}, {7500, "7.500"}, {3723400, "1:02:03.400"}, {0, "0.000"}};
  for (const auto& T : Times) EXPECT_EQ(AuditTimeText(T.Ms, 1), T.Text) << T.Ms;
  const struct {
    const char* Answer;
    std::optional<std::string> Line;
  } Typed[] = {{"Tn", std::nullopt}, {"   ", std::nullopt}, {"", std::nullopt}, {" T7 ", "T7"}, {"Tn ", std::nullopt}};
  for (const auto& T : Typed) EXPECT_EQ(TypedLine(T.Answer), T.Line) << T.Answer;
  TSessionInfo S;
  S.StartTime = 3600000;
  S.TODAdjust = 120000;
  S.TimeFactor = 1;
  // The time of day here is elapsed time plus StartTime, 83456 + 3600000 = 3683456 ms or
  // 1:01:23.456. TODAdjust is left out, unlike in the TOD column of the tables, where the intake
  // adds it.
  EXPECT_EQ(AuditSelectionCaption("12", 83456, S), "Time Line Audit: #12 at 1:23.456 [TOD: 1:01:23.456]");
  // Whole pixels, rounded down: 901 / 3 gives 300 and leaves one pixel over. With no monitors the
  // width is 0 instead of a division by zero.
  EXPECT_EQ(MonitorWidth(901, 3), 300);
  EXPECT_EQ(MonitorWidth(901, 0), 0);
}

TEST(LineAuditLooks, FlagsPitLinesTimesAndTheSelectedCar) {
  // TColor holds blue in the high byte and red in the low one, so 0x000000FF is red and 0x0000FFFF
  // yellow.
  constexpr TColor White = 0x00FFFFFF, Black = 0, Red = 0x000000FF, Lime = 0x0000FF00, Yellow = 0x0000FFFF;
  const struct {
    const char* Field;
    DbValue Value;
    const char* RowCar;
    TColor Background;
    std::string Text;
    bool Right;
  } Cases[] = {
      {"Line", DbValue("P1"), "7", Red, "P1", false},
      {"Line", DbValue("T5"), "7", White, "T5", false},
      {"Flag", DbValue("K"), "7", Black, "K", false},
      {"Flag", DbValue("G"), "7", Lime, "G", false},
      {"Flag", DbValue("Y"), "7", Yellow, "Y", false},
      {"Flag", DbValue("R"), "7", Red, "R", false},
      {"Flag", DbValue("C"), "7", White, "C", false},
      {"Delta", DbValue(int64_t(83456)), "7", White, "1:23.456", true},
      {"TOD", DbValue(int64_t(7500)), "7", White, "7.500", true},
      {"Car", DbValue("12"), "12", 0x0000A5FF, "12", false},  // the selected car
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::string(C.Field) + " " + C.Value.AsString());
    TAuditCellInput In;
    In.Field = C.Field;
    In.Value = C.Value;
    In.RowCar = C.RowCar;
    In.SelectedCar = "12";
    const TAuditCellLook L = AuditCellLook(In);
    ASSERT_TRUE(L.Draw);
    EXPECT_EQ(L.Background, C.Background);
    EXPECT_EQ(L.Text, C.Text);
    EXPECT_EQ(L.RightAligned, C.Right);
    // The text colour is derived from the cell's background, with black (0) as the proposed
    // colour, so a new background needs no text colour of its own.
    EXPECT_EQ(L.TextColor, ContrastColor(C.Background, 0));
  }
  // Black on the "K" flag takes a light text.
  TAuditCellInput K;
  K.Field = "Flag";
  K.Value = DbValue("K");
  EXPECT_GT(ColorBrightness(AuditCellLook(K).TextColor), 50);
  // A pure blue team colour proposes white; an empty value draws nothing.
  TAuditCellInput Blue;
  Blue.Field = "Car";
  Blue.Value = DbValue("12");
  Blue.RowCar = Blue.SelectedCar = "12";
  Blue.TeamCarColor = 0x00FF0000;
  EXPECT_EQ(AuditCellLook(Blue).TextColor, ContrastColor(0x00FF0000, 0x00FFFFFF));
  TAuditCellInput Empty;
  Empty.Field = "SectionTime";
  EXPECT_FALSE(AuditCellLook(Empty).Draw);
}

TEST(LineAuditSections, TheFirstSectionEndingAtTheLineWithThePrefix) {
  TTrackData Track;
  // The order of the list matters because the first match wins. "L2" and "L5" both end at T5 with
  // the prefix L, and "L2" is expected; for S, "S1" and "S6" have the prefix but end at other
  // lines, which leaves "S5".
  for (const auto& [Name, End] : std::vector<std::pair<std::string, std::string>>{
           {"S1", "T1"}, {"L2", "T5"}, {"S5", "T5"}, {"L5", "T5"}, {"S6", "T6"}}) {
    TSectionData S;
    S.Name = Name;
    S.EndLine = End;
    Track.SectionList.push_back(S);
  }
  EXPECT_EQ(MonitorSection(Track, "T5", 'L', ""), "L2");
  // The last argument is the section the monitor has now. It gives way to "S5" when a section
  // matches, and is returned unchanged for T9, where no section ends.
  EXPECT_EQ(MonitorSection(Track, "T5", 'S', "L2"), "S5");
  EXPECT_EQ(MonitorSection(Track, "T9", 'S', "L2"), "L2");
}

}  // namespace
