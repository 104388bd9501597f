// The live fields on the in-memory spreadsheet: where a lap's value goes,
// the titles and their colours, each field's value and fill, the gap rules
// with and without "By Class", and a refused write.
#include <gtest/gtest.h>

#include "platform/sheet/FakeSpreadsheet.h"
#include "windows/spreadsheet/core/LiveExport.h"

namespace {

// Checks the live export at two levels. The LiveExportSheet tests run LiveTitles and UpdateLap
// against a fake spreadsheet and then read back its cells, its recorded calls or the returned
// result. The LiveExportValues tests call LiveValue alone, so they see a field's value, fill and
// status before anything reaches a cell. Both start from the copy LiveExportField builds and
// change just the part a case is about, which means its numbers carry the expected results
// throughout. Default cell positions matter as well, since several tests address columns by
// number.
constexpr const char* kLiveBookPath = "/w/live.ods";

// A field of five cars on three laps, the team car ("07", class GT) in
// third overall and second in class; cars of class GT sit in slots 2 and 3.
TLiveCopy LiveExportField() {
  TLiveCopy C;
  C.Number = "07";
  C.FirstName = " Ann";
  C.LastName = "Lee ";
  C.TimeOfDay = "14:00:00";
  C.Decimals = 3;
  // Laps and orders are indexed by lap number, so index 0 is a placeholder and the valid laps are
  // 1 to 3. Lap 4 is the first one past the end, which the test for missing laps relies on.
  C.Laps.resize(4);
  C.Order.resize(4);
  for (int32_t N = 1; N <= 3; ++N) {
    auto& L = C.Laps[N];
    L.Rank = 3;
    L.ClassRank = 2;
    L.ClassLeaderLap = N;
    L.LapTime = 83456;
    // The extra 2000 ms puts the team car exactly where slot 3 of the order stands below: 83456 *
    // N + 1000 * (3 - 1). Change one and the other must follow, or the gaps no longer agree with
    // the team car's own time.
    L.ElapsedTime = 83456 * N + 2000;
    // 50400000 ms is 14:00:00, so the time of day is the start at two o'clock plus the elapsed
    // time.
    L.TOD = 50400000 + L.ElapsedTime;
    L.LapStatus = "T";
    L.TrackStatus = "G";
    L.Driver = "Ann Lee";
    auto& O = C.Order[N];
    // Slot 0 is unused here too, so a car's rank is its index in the order.
    O.resize(6);
    // Indexed by slot: the class cars are 2, 3 and 5, with slot 4 from another class between them.
    // That hole is what lets the class gaps differ from the overall ones.
    const bool Class[] = {false, false, true, true, false, true};
    for (int32_t P = 1; P <= 5; ++P) {
      O[P].Empty = false;
      O[P].ClassCar = Class[P];
      // Cars follow each other at one second. On lap 1 slot 1 has 83456, slot 2 has 84456 and slot
      // 3 has 85456, so an expected gap is simply the number of slots between two cars.
      O[P].ElapsedTime = 83456 * N + 1000 * (P - 1);
      // Both times are equal in this field, so a test built on it cannot tell which of the two a
      // gap was taken from.
      O[P].OwnLapElapsed = O[P].ElapsedTime;
    }
  }
  return C;
}

struct LiveExportSheet : ::testing::Test {
  TFakeSpreadsheet Calc;
  TLiveTarget Target;
  TLiveOptions Options = DefaultLiveOptions();
  TLiveCopy Copy = LiveExportField();
  // Counts the calls of Target.Reload, so a test can tell a reload from a workbook that was still
  // usable.
  int32_t Reloads = 0;
  void SetUp() override {
    Calc.AddFile(kLiveBookPath, {"Laps", "Other"});
    Calc.OpenByUser(kLiveBookPath);
    Calc.Connect();
    Target.Workbook = Calc.FindWorkbook("live.ods");
    // Stands in for the program's way of getting the workbook back: connect first, then look the
    // book up, since the lookup needs the new connection's workbook.
    Target.Reload = [this] {
      ++Reloads;
      Calc.Connect();
      return Calc.FindWorkbook("live.ods");
    };
    // Puts every field on the first sheet, "Laps". A test that wants another sheet, or none, sets
    // SheetEntry itself.
    for (auto& F : Options.Fields) F.SheetEntry = 0;
  }
  // Rows and columns count from 1 as in a cell reference, so "A1" is (1, 1), while Sheet counts
  // from 0.
  const TFakeSpreadsheet::TCell& At(int32_t Row, int32_t Column, int32_t Sheet = 0) {
    return Calc.Book(kLiveBookPath).Sheets[static_cast<size_t>(Sheet)].At(Row, Column);
  }
  // Only one field on.
  void Only(TLiveField F, const std::string& Cell) {
    // Cell is the title's cell; the lap values go to the rows under it.
    for (auto& S : Options.Fields) S.On = false;
    Options[F].On = true;
    Options[F].Cell = Cell;
  }
};

// The row is the title's row plus the lap number. For "AB10" and lap 2 that is row 12, and column
// AB is 26 + 2 = 28.
TEST_F(LiveExportSheet, ALapGoesBelowItsTitleCell) {
  struct TCase {
    const char* Cell;
    int32_t Lap;
    int32_t Row;
    int32_t Column;
  } Cases[] = {{"A1", 1, 2, 1}, {"A1", 3, 4, 1}, {"C5", 1, 6, 3}, {"AB10", 2, 12, 28}};
  for (const auto& C : Cases) {
    Only(TLiveField::Lap, C.Cell);
    const TLiveWriteResult R = UpdateLap(Target, Copy, Options, C.Lap);
    EXPECT_TRUE(R.Written) << C.Cell;
    EXPECT_EQ(At(C.Row, C.Column).Kind, TFakeSpreadsheet::TKind::Integer) << C.Cell;
    EXPECT_EQ(At(C.Row, C.Column).Integer, C.Lap) << C.Cell;
  }
  // Lap 12 of a title at "A1" goes to row 13.
  Copy.Laps.resize(13, Copy.Laps[3]);
  // The records added for laps 4 to 12 are copies of lap 3, so the 12 expected below can only come
  // from the lap number passed in, not from the record.
  Only(TLiveField::Lap, "A1");
  EXPECT_TRUE(UpdateLap(Target, Copy, Options, 12).Written);
  EXPECT_EQ(At(13, 1).Integer, 12);
}

// A lap that cannot be written is reported as skipped, which is distinct from a refusal: there is
// nothing to retry on the spreadsheet's side.
TEST_F(LiveExportSheet, NothingIsWrittenForALapThatIsNotThere) {
  struct TCase {
    const char* What;
    std::function<void(TLiveCopy&)> Change;
    int32_t Lap;
  } Cases[] = {{"no team car", [](TLiveCopy& C) { C.Number.clear(); }, 1},
               {"lap not yet copied", [](TLiveCopy&) {}, 4},
               {"lap without a time", [](TLiveCopy& C) { C.Laps[2].LapTime = 0; }, 2}};
  for (const auto& C : Cases) {
    TLiveCopy Changed = LiveExportField();
    C.Change(Changed);
    // Drops the calls recorded by the set-up and the case before, so the emptiness check below
    // covers this UpdateLap alone.
    Calc.Calls.clear();
    const TLiveWriteResult R = UpdateLap(Target, Changed, Options, C.Lap);
    EXPECT_FALSE(R.Written) << C.What;
    EXPECT_TRUE(R.Skipped) << C.What;
    EXPECT_TRUE(Calc.Calls.empty()) << C.What;
  }
}

TEST_F(LiveExportSheet, TitlesAreWrittenColouredAndOnlyWhenAsked) {
  Options.ByClass = true;
  Calc.Calls.clear();
  ASSERT_TRUE(LiveTitles(Target, Copy, Options).Written);
  // The fields' default cells are one run on one row: one block, one fill,
  // one font colour.
  auto Calls = [this](const std::string& Call) {
    // Matches on the start of the recorded call, so "Fill" counts fills whatever their arguments,
    // while a longer text also pins the range.
    size_t N = 0;
    for (const auto& C : Calc.Calls) N += C.rfind(Call, 0) == 0;
    return N;
  };
  // Fourteen columns, A to N, go out in one call. The block ends there because the fifteenth field
  // has no title.
  EXPECT_EQ(Calls("SetBlock Laps!A1 1x14"), 1u);
  EXPECT_EQ(Calls("Fill"), 1u);
  EXPECT_EQ(Calls("SetFontColor"), 1u);
  EXPECT_EQ(Calls("SetText"), 0u);
  EXPECT_EQ(At(1, 1).Text, "LAP");
  EXPECT_EQ(At(1, 8).Text, "CLS Diff");
  EXPECT_EQ(At(1, 1).Fill, 0xC0C0C0u);
  EXPECT_EQ(At(1, 1).FontColor, 0x000000u);
  EXPECT_EQ(At(1, 15).Kind, TFakeSpreadsheet::TKind::Empty);  // P2P has no title
  EXPECT_EQ(At(1, 17).Kind, TFakeSpreadsheet::TKind::Empty);  // Pit Lap is off by default

  Options.ByClass = false;
  // Titles are written anew on each call, so a changed option shows up at once. Writing them just
  // once per session is left to the caller.
  ASSERT_TRUE(LiveTitles(Target, Copy, Options).Written);
  EXPECT_EQ(At(1, 8).Text, "Diff");

  // "Title" off: no title, yet the lap rows are written.
  TFakeSpreadsheet Fresh;
  Fresh.AddFile(kLiveBookPath, {"Laps"});
  Fresh.OpenByUser(kLiveBookPath);
  Fresh.Connect();
  // The second member is an empty Reload: this target has no way to get its workbook back.
  TLiveTarget T{Fresh.FindWorkbook("live.ods"), {}};
  Options.Title = false;
  // Without titles the lap rows do not move up: lap 1 still goes to row 2 and row 1 stays empty.
  EXPECT_TRUE(LiveTitles(T, Copy, Options).Skipped);
  EXPECT_TRUE(UpdateLap(T, Copy, Options, 1).Written);
  const auto& S = Fresh.Book(kLiveBookPath).Sheets[0];
  EXPECT_EQ(S.At(1, 1).Kind, TFakeSpreadsheet::TKind::Empty);
  EXPECT_EQ(S.At(2, 1).Integer, 1);
}

TEST_F(LiveExportSheet, AFieldWithoutASheetWritesNothingYetTheLapCounts) {
  for (const TLiveField F : {TLiveField::Driver, TLiveField::GapAhead}) {
    TFakeSpreadsheet Fresh;
    Fresh.AddFile(kLiveBookPath, {"Laps"});
    Fresh.OpenByUser(kLiveBookPath);
    Fresh.Connect();
    TLiveTarget T{Fresh.FindWorkbook("live.ods"), {}};
    TLiveOptions O = Options;
    // An entry of -1 means no sheet is chosen for the field. It is set on a copy of the options,
    // so each round has just one field without a sheet.
    O[F].SheetEntry = -1;
    ASSERT_TRUE(LiveTitles(T, Copy, O).Written);
    // The lap still has to count as written. Otherwise a field without a sheet would leave the
    // same lap pending forever.
    EXPECT_TRUE(UpdateLap(T, Copy, O, 1).Written);
    // Default columns of the two fields: B for the driver and J for the gap ahead.
    const int32_t Column = F == TLiveField::Driver ? 2 : 10;
    const auto& S = Fresh.Book(kLiveBookPath).Sheets[0];
    EXPECT_EQ(S.At(1, Column).Kind, TFakeSpreadsheet::TKind::Empty);
    EXPECT_EQ(S.At(2, Column).Kind, TFakeSpreadsheet::TKind::Empty);
    EXPECT_EQ(S.At(2, 1).Integer, 1);
  }
}

TEST_F(LiveExportSheet, FieldsOnAnotherSheetGoThere) {
  Only(TLiveField::Driver, "B1");
  Options[TLiveField::Driver].SheetEntry = 1;
  ASSERT_TRUE(UpdateLap(Target, Copy, Options, 1).Written);
  EXPECT_EQ(At(2, 2, 1).Text, "Ann Lee");
  EXPECT_EQ(At(2, 2, 0).Kind, TFakeSpreadsheet::TKind::Empty);
}

// Times are in milliseconds: 3725500 is 3600 + 120 + 5.5 seconds, hence "01:02:05.500" with
// minutes on and "3725.500" without. The separator replaces just the decimal point.
TEST(LiveExportValues, TimeTexts) {
  struct TCase {
    int64_t LapTime;
    bool Minutes;
    char Separator;
    const char* Text;
  } Cases[] = {{83456, false, '.', "83.456"},          {83456, true, '.', "00:01:23.456"},
               {3725500, true, '.', "01:02:05.500"},   {83456, false, ',', "83,456"},
               {3725500, false, '.', "3725.500"}};
  // Lap time and elapsed time get the same value and the same minutes option, so one expected text
  // serves both fields.
  for (const auto& C : Cases) {
    TLiveCopy Copy = LiveExportField();
    Copy.Laps[1].LapTime = C.LapTime;
    Copy.Laps[1].ElapsedTime = C.LapTime;
    TLiveOptions O = DefaultLiveOptions();
    O.LapTimeMinutes = O.ElapsedTimeMinutes = C.Minutes;
    O.DecimalSeparator = C.Separator;
    EXPECT_EQ(std::get<std::string>(LiveValue(TLiveField::LapTime, Copy, O, 1).Value), C.Text) << C.LapTime;
    EXPECT_EQ(std::get<std::string>(LiveValue(TLiveField::ElapsedTime, Copy, O, 1).Value), C.Text) << C.LapTime;
  }
  TLiveCopy Copy = LiveExportField();
  // 456 ms past 14:03:22; the time of day is shown in whole seconds, so they must not appear.
  Copy.Laps[1].TOD = (14 * 3600 + 3 * 60 + 22) * 1000 + 456;
  EXPECT_EQ(std::get<std::string>(LiveValue(TLiveField::TOD, Copy, DefaultLiveOptions(), 1).Value), "14:03:22");
}

// Initials take the first letter of the first two words, so "Jan van Berg" gives "Jv", and a
// single word stays whole. With no driver on the lap, the team car's first and last names are
// trimmed and joined, in full even when initials are on. A name that looks like a formula passes
// through unchanged.
TEST(LiveExportValues, Drivers) {
  struct TCase {
    const char* Driver;
    bool Initials;
    const char* First;
    const char* Last;
    const char* Text;
  } Cases[] = {{"Ann Lee", true, "", "", "AL"},          {"Jan van Berg", true, "", "", "Jv"},
               {"Senna", true, "", "", "Senna"},          {"Ann Lee", false, "", "", "Ann Lee"},
               {"", true, " Bo", "Ek ", "Bo Ek"},         {"", false, "", "Ek", "Ek"},
               {"=SUM(A1)", false, "", "", "=SUM(A1)"}};
  for (const auto& C : Cases) {
    TLiveCopy Copy = LiveExportField();
    Copy.Laps[1].Driver = C.Driver;
    Copy.FirstName = C.First;
    Copy.LastName = C.Last;
    TLiveOptions O = DefaultLiveOptions();
    O.Initials = C.Initials;
    EXPECT_EQ(std::get<std::string>(LiveValue(TLiveField::Driver, Copy, O, 1).Value), C.Text) << C.Driver;
  }
}

TEST(LiveExportValues, FlagsAndPitLapsAndTheirFills) {
  struct TCase {
    TLiveField Field;
    const char* TrackStatus;
    const char* LapStatus;
    bool ColorCells;
    const char* Text;  // nullptr: nothing written
    std::optional<uint32_t> Fill;
  } Cases[] = {
      {TLiveField::TrackStatus, "G", "T", true, "G", kLiveGreen},
      {TLiveField::TrackStatus, "Y", "T", true, "Y", kLiveYellow},
      {TLiveField::TrackStatus, "R", "T", true, "R", kLiveWhite},
      {TLiveField::TrackStatus, "", "T", true, "", kLiveWhite},
      {TLiveField::TrackStatus, "G", "T", false, "G", std::nullopt},
      {TLiveField::SFStatus, "G", "P", true, "P", kLiveRed},
      {TLiveField::SFStatus, "G", "T", true, "T", kLiveWhite},
      {TLiveField::PitLap, "G", "P", true, "1", kLiveRed},
      {TLiveField::PitLap, "G", "T", true, nullptr, std::nullopt},
  };
  for (const auto& C : Cases) {
    TLiveCopy Copy = LiveExportField();
    Copy.Laps[1].TrackStatus = C.TrackStatus;
    Copy.Laps[1].LapStatus = C.LapStatus;
    TLiveOptions O = DefaultLiveOptions();
    O.ColorCells = C.ColorCells;
    const TLiveValue V = LiveValue(C.Field, Copy, O, 1);
    // A null Text expects no value, which leaves the cell alone. That differs from an empty text,
    // which is a value and is written.
    if (C.Text) EXPECT_EQ(std::get<std::string>(V.Value), C.Text) << C.TrackStatus << C.LapStatus;
    else EXPECT_TRUE(std::holds_alternative<std::monostate>(V.Value));
    // White is a real fill, which can clear an earlier colour; an absent fill means the cell's
    // colour is not touched.
    EXPECT_EQ(V.Fill, C.Fill) << C.TrackStatus << C.LapStatus;
  }
}

TEST(LiveExportValues, PitCrossingsMakeAPitLapWithItsTimes) {
  TLiveCopy Copy = LiveExportField();
  // The two indexes pick entries of a lap's Crossings, whose entry 0 is a placeholder.
  Copy.PitInIndex = 1;
  Copy.PitOutIndex = 2;
  Copy.Laps[2].Crossings = {{}, {83456 + 60000, "P"}, {83456 + 90500, "P"}};
  Copy.Laps[3].Crossings = {{}, {200000, "T"}};  // a track crossing is no pit crossing
  const TLiveOptions O = DefaultLiveOptions();
  // Lap 2 has the status "T", so the pit lap here comes from its crossings marked "P" and not from
  // the lap status.
  EXPECT_EQ(std::get<std::string>(LiveValue(TLiveField::PitLap, Copy, O, 2).Value), "1");
  // 83456 + 60000 = 143456 ms, which is 2 min 23.456 s. The crossing's time is shown as it stands,
  // without taking off the laps before.
  EXPECT_EQ(std::get<std::string>(LiveValue(TLiveField::PitInTime, Copy, O, 2).Value), "00:02:23.456");
  EXPECT_EQ(std::get<std::string>(LiveValue(TLiveField::PitOutTime, Copy, O, 2).Value), "00:02:53.956");
  for (const TLiveField F : {TLiveField::PitLap, TLiveField::PitInTime, TLiveField::PitOutTime})
    EXPECT_TRUE(std::holds_alternative<std::monostate>(LiveValue(F, Copy, O, 3).Value));
  // Lap 2 has entries 0 to 2, so index 5 must give nothing rather than read past the end.
  Copy.PitInIndex = 5;  // a line index the lap has no crossing for
  EXPECT_TRUE(std::holds_alternative<std::monostate>(LiveValue(TLiveField::PitInTime, Copy, O, 2).Value));
}

TEST(LiveExportValues, TopSpeedAndLapsDown) {
  struct TCase {
    std::vector<TLiveSection> Sections;
    std::vector<int64_t> Times;
    bool Metric;
    const char* Text;
  } Cases[] = {
      {{}, {}, false, "0.000"},
      {{{1.0, "S"}}, {36000}, false, "0.000"},                     // no trap section
      {{{0.0, "T"}}, {36000}, false, "0.000"},                     // no length
      {{{1.0, "T"}, {0.5, "ST"}}, {36000, 9000}, false, "200.000"},  // the faster of two
      {{{1.0, "T"}}, {36000}, true, "160.934"},
      {{{1.0, "T"}}, {3600000}, false, "0.000"},                   // an hour or more is no time
  };
  // Speed is section length over time, per hour: 1.0 in 36 s is 100, and 0.5 in 9 s is 200, the
  // faster of the two. Metric multiplies by 1.60934, giving 160.934. Sections marked "T" and "ST"
  // count; with no usable one the text is "0.000", not an empty cell.
  for (const auto& C : Cases) {
    TLiveCopy Copy = LiveExportField();
    Copy.Sections = C.Sections;
    Copy.Laps[1].SectionTimes = C.Times;
    Copy.Metric = C.Metric;
    EXPECT_EQ(std::get<std::string>(LiveValue(TLiveField::TopSpeed, Copy, DefaultLiveOptions(), 1).Value), C.Text);
  }
  TLiveCopy Copy = LiveExportField();
  EXPECT_EQ(std::get<std::string>(LiveValue(TLiveField::LapsDown, Copy, DefaultLiveOptions(), 2).Value), "0");
  // Laps down is the class leader's lap minus the lap written: 4 - 2 = 2.
  Copy.Laps[2].ClassLeaderLap = 4;
  EXPECT_EQ(std::get<std::string>(LiveValue(TLiveField::LapsDown, Copy, DefaultLiveOptions(), 2).Value), "2");
}

// What a gap rule gives: a real, a text, or nothing, and the status caption.
struct TLiveGapCase {
  const char* What;
  TLiveField Field;
  bool ByClass;
  int32_t Rank;
  int32_t ClassRank;
  // The monostate means the cell is not written, whereas an empty string is written as a text.
  std::variant<std::monostate, double, std::string> Expected;
  bool Status;
  // Takes slot 5 out of the class, so that a car in slot 4 has no class car after it.
  bool LastNotInClass = false;
};

// GapBehind looks to the car in front and GapAhead to the car that follows. With "By Class" both
// step over other classes: from slot 3 the next class car is slot 5, so the gap is 2.0 rather than
// 1.0. Results are numbers in seconds, though the order holds milliseconds.
TEST(LiveExportValues, Gaps) {
  // Slots: 1 (other class), 2 GT, 3 team car GT, 4 other, 5 GT; a second apart.
  const TLiveGapCase Cases[] = {
      {"diff to leader", TLiveField::Diff, false, 3, 2, 2.0, false},
      {"leader's diff", TLiveField::Diff, false, 1, 1, 0.0, false},
      {"class diff", TLiveField::Diff, true, 3, 2, 1.0, false},
      {"class leader's diff", TLiveField::Diff, true, 2, 1, 0.0, false},
      {"no rank", TLiveField::Diff, false, 0, 0, std::string("-"), true},
      {"no class rank", TLiveField::Diff, true, 3, 0, std::monostate{}, true},
      {"behind", TLiveField::GapBehind, false, 3, 2, 1.0, false},
      {"second's behind", TLiveField::GapBehind, false, 2, 1, 1.0, false},
      {"leader's behind", TLiveField::GapBehind, false, 1, 1, std::string(""), false},
      {"class behind skips others", TLiveField::GapBehind, true, 5, 3, 2.0, false},
      {"class leader's behind", TLiveField::GapBehind, true, 2, 1, std::monostate{}, false},
      {"ahead", TLiveField::GapAhead, false, 3, 2, 1.0, false},
      {"last car's ahead", TLiveField::GapAhead, false, 5, 3, std::string("-"), true},
      {"class ahead skips others", TLiveField::GapAhead, true, 3, 2, 2.0, false},
      {"no class car behind", TLiveField::GapAhead, true, 4, 3, std::string(""), true, true},
      {"last in class ahead", TLiveField::GapAhead, true, 5, 3, std::monostate{}, true},
  };
  for (const auto& C : Cases) {
    TLiveCopy Copy = LiveExportField();
    // The ranks alone move the team car to another slot; the order itself stays as built. Rank 5
    // therefore means slot 5's times, and its nearest class car in front is slot 3, two seconds
    // away.
    Copy.Laps[2].Rank = C.Rank;
    Copy.Laps[2].ClassRank = C.ClassRank;
    if (C.LastNotInClass) Copy.Order[2][5].ClassCar = false;
    TLiveOptions O = DefaultLiveOptions();
    O.ByClass = C.ByClass;
    const TLiveValue V = LiveValue(C.Field, Copy, O, 2);
    if (const auto* D = std::get_if<double>(&C.Expected)) {
      // Must stop the test on a wrong kind, because std::get below would throw.
      ASSERT_TRUE(std::holds_alternative<double>(V.Value)) << C.What;
      EXPECT_NEAR(std::get<double>(V.Value), *D, 1e-9) << C.What;
    } else if (const auto* T = std::get_if<std::string>(&C.Expected)) {
      ASSERT_TRUE(std::holds_alternative<std::string>(V.Value)) << C.What;
      EXPECT_EQ(std::get<std::string>(V.Value), *T) << C.What;
    } else {
      EXPECT_TRUE(std::holds_alternative<std::monostate>(V.Value)) << C.What;
    }
    EXPECT_EQ(V.Status, C.Status) << C.What;
  }
}

TEST(LiveExportValues, DiffOnTrackIsBehindTheClassLeaderOnItsLap) {
  TLiveCopy Copy = LiveExportField();
  Copy.Laps[3].ClassLeaderLap = 3;
  // Class leader (slot 2) ended lap 3 at 83456*3 + 1000; team car at 83456*3 + 2000.
  EXPECT_EQ(std::get<std::string>(LiveValue(TLiveField::DiffOnTrack, Copy, DefaultLiveOptions(), 3).Value), "1.000");
  Copy.Laps[3].LapStatus = "P";
  EXPECT_TRUE(std::holds_alternative<std::monostate>(
      LiveValue(TLiveField::DiffOnTrack, Copy, DefaultLiveOptions(), 3).Value));
  // Starts from a fresh copy, since the "P" set above would already give nothing and hide what the
  // missing order does.
  Copy = LiveExportField();
  Copy.Laps[3].ClassLeaderLap = 9;  // no order of that lap
  EXPECT_TRUE(std::holds_alternative<std::monostate>(
      LiveValue(TLiveField::DiffOnTrack, Copy, DefaultLiveOptions(), 3).Value));
}

TEST_F(LiveExportSheet, GapAheadIsRefilledWhenTheCarBehindCompletesTheLap) {
  Only(TLiveField::GapAhead, "J1");
  Options.ByClass = false;
  // The car behind (slot 4) has not yet completed lap 1.
  Copy.Order[1].resize(4);
  // With slots 0 to 3 left, the team car is the last one on lap 1, so its gap is a "-" for now.
  ASSERT_TRUE(UpdateLap(Target, Copy, Options, 1).Written);
  EXPECT_EQ(At(2, 10).Text, "-");
  Copy = LiveExportField();
  // Writing lap 2 also goes back to lap 1's row, finds the "-" there and replaces it with the gap,
  // now that slot 4 has a time.
  ASSERT_TRUE(UpdateLap(Target, Copy, Options, 2).Written);
  EXPECT_EQ(At(2, 10).Kind, TFakeSpreadsheet::TKind::Real);
  EXPECT_NEAR(At(2, 10).Real, 1.0, 1e-9);
  EXPECT_NEAR(At(3, 10).Real, 1.0, 1e-9);
  // A row holding a number is left alone.
  Calc.Book(kLiveBookPath).Sheets[0].Cells[{3, 10}].Real = 7;
  // The 7 is deliberately not the true gap of 1.0, so a refill of lap 2's row would show.
  ASSERT_TRUE(UpdateLap(Target, Copy, Options, 3).Written);
  EXPECT_EQ(At(3, 10).Real, 7);
}

TEST_F(LiveExportSheet, ValuesKeepTheirKindAndColour) {
  Copy.Laps[1].Driver = "=SUM(A1)";
  Copy.Laps[1].LapStatus = "P";
  Options[TLiveField::PitLap].On = true;
  ASSERT_TRUE(UpdateLap(Target, Copy, Options, 1).Written);
  // The text kind matters: as a formula this name would be evaluated by the spreadsheet.
  EXPECT_EQ(At(2, 2).Kind, TFakeSpreadsheet::TKind::Text);
  EXPECT_EQ(At(2, 2).Text, "=SUM(A1)");
  EXPECT_EQ(At(2, 4).Fill, kLiveGreen);
  EXPECT_EQ(At(2, 12).Fill, kLiveRed);
  EXPECT_EQ(At(2, 17).Text, "1");
  EXPECT_EQ(At(2, 17).Fill, kLiveRed);
  EXPECT_EQ(At(2, 7).Kind, TFakeSpreadsheet::TKind::Integer);  // position
  EXPECT_EQ(At(2, 8).Kind, TFakeSpreadsheet::TKind::Real);     // diff
  // A track lap leaves the pit lap cell as it was.
  Calc.Book(kLiveBookPath).Sheets[0].Cells[{3, 17}].Text = "x";
  // The cell is edited directly, so its kind has to be set along with its text.
  Calc.Book(kLiveBookPath).Sheets[0].Cells[{3, 17}].Kind = TFakeSpreadsheet::TKind::Text;
  ASSERT_TRUE(UpdateLap(Target, Copy, Options, 2).Written);
  EXPECT_EQ(At(3, 17).Text, "x");
}

TEST_F(LiveExportSheet, ARefusedWriteEndsTheLapWhichTheNextCallWritesAgain) {
  // The three calls fail at different points of the same lap. FailNext refuses one call, so the
  // repeat goes through and writes the whole lap, including cells already filled before the
  // refusal.
  for (const char* Call : {"SetText", "Fill", "SetReal"}) {
    Calc.FailNext(Call);
    const TLiveWriteResult R = UpdateLap(Target, Copy, Options, 1);
    EXPECT_FALSE(R.Written) << Call;
    EXPECT_EQ(R.Refusal, std::string(Call) + " was refused. Please make sure Excel is not in Interactive Mode.") << Call;
    EXPECT_TRUE(UpdateLap(Target, Copy, Options, 1).Written) << Call;
  }
  Calc.FailNext("SetBlock");
  EXPECT_EQ(LiveTitles(Target, Copy, Options).Refusal,
            "SetBlock was refused. Please make sure Excel is not in Interactive Mode.");
  // A cell reference without a column is refused.
  Only(TLiveField::Lap, "12");
  EXPECT_FALSE(UpdateLap(Target, Copy, Options, 1).Written);
}

TEST_F(LiveExportSheet, AnEmptyOrLostWorkbookIsLoadedAgainFirst) {
  // The lost connection shows up at the SheetCount call, before any value is written, so the lap
  // can be written in full after the reload.
  Calc.FailNext("SheetCount", true);
  Only(TLiveField::Lap, "A1");
  EXPECT_TRUE(UpdateLap(Target, Copy, Options, 1).Written);
  EXPECT_EQ(Reloads, 1);
  EXPECT_TRUE(UpdateLap(Target, Copy, Options, 2).Written);
  // Still 1: the target goes on with the workbook it got back and does not load it for each lap.
  EXPECT_EQ(Reloads, 1);
}

}  // namespace
