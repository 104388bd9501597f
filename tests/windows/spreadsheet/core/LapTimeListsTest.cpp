// The per-car lap-time lists on the in-memory spreadsheet over the decoded
// Sebring session: the list's edits, its settings sections, which laps each
// pass writes and where, the lap-number mend of the live model, the
// refusals and the lost application.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <mutex>
#include <sstream>

#include "feeds/record/RecordDecoder.h"
#include "model/Classes.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/ModelView.h"
#include "platform/ini/IniFile.h"
#include "platform/sheet/FakeSpreadsheet.h"
#include "tests/support/RecordedFeed.h"
#include "tests/support/TestPaths.h"
#include "windows/spreadsheet/core/LapTimeLists.h"
#include "tools/feed-sim/RaceGenerator.h"
#include "windows/spreadsheet/core/SpreadsheetLink.h"

namespace {

using TLapListKind = TFakeSpreadsheet::TKind;
constexpr const char* kLapListBook = "/w/laps.ods";

const std::string& LapListFeedText() {
  static const std::string Text = [] {
    std::ifstream In(std::string(KorvaneFeedsDir()) + "/2009_Sebring_ALMS_Session_4.txt", std::ios::binary);
    std::stringstream S;
    S << In.rdbuf();
    return S.str();
  }();
  return Text;
}

// Decodes the recorded session from its start into a fresh model, record
// by record, until Stop holds (or the feed ends).
template <class F>
void LapListDecodeUntil(F&& Stop) {
  ResetSessionModel();
  std::string Buffer = LapListFeedText();
  TRMON Decoder;
  Decoder.CreateFilters(std::string());
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  int32_t Result = 0;
  while (Decoder.PendingLength(Buffer) > 4 && Result != -1) {
    Result = Decoder.ProcessInput(Buffer);
    FeedMessage.clear();
    if (Stop()) return;
  }
}

struct LapTimeListsTest : ::testing::Test {
  TFakeSpreadsheet Calc;
  std::shared_ptr<IWorkbook> Book;
  TLapTimeList List;
  TLapListFormat Format;
  // A car that has a time on each of its first ten laps.
  static std::string& Car() {
    static std::string Number;
    return Number;
  }
  static void SetUpTestSuite() {
    DecodeRecordedFeed(KorvaneFeedsDir(), "2009_Sebring_ALMS_Session_4.txt");
    TModelReadGuard G;
    for (const auto& C : G.View().LiveCompetitors()) {
      bool All = C.Laps >= 10;
      for (size_t J = 1; All && J <= 10; ++J) {
        const TLapTimes* L = C.LapTimes.size() > J ? C.LapTimes.Held(J) : nullptr;
        All = L && L->LapTime > 0 && L->Lap == static_cast<int32_t>(J);
      }
      if (All) {
        Car() = C.Number;
        break;
      }
    }
  }
  void SetUp() override {
    ASSERT_FALSE(Car().empty());
    Fresh();
  }
  // A new spreadsheet with the workbook open and one enabled row for the
  // car on its first sheet.
  void Fresh() {
    Calc = TFakeSpreadsheet();
    List.clear();
    Calc.AddFile(kLapListBook, {"Laps", "Other"});
    Calc.OpenByUser(kLapListBook);
    Calc.Connect();
    Book = Calc.FindWorkbook("laps.ods");
    AddRow(Car());
  }
  void AddRow(const std::string& Number) {
    ASSERT_TRUE(AddCarToList(List, Number));
    List.back().Enabled = true;
    List.back().Sheet = "Laps";
    List.back().SheetEntry = 0;
  }
  // The decoded session up to the record that completes the car's lap N.
  void CarAtLap(int32_t N) {
    const std::string Number = Car();
    LapListDecodeUntil([&] {
      const int32_t I = ModelViewUnderLock().FindLiveCar(Number);
      return I >= 0 && LiveCompetitors[static_cast<size_t>(I)].Laps >= N;
    });
  }
  TLapListResult Pass(TLapListPass P) {
    TLapListCopy Copy;
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      Copy = TakeLapListCopy(LiveCompetitors, ModelViewUnderLock(), List, P);
    }
    return RunLapListPass(List, Copy, Book.get(), Format);
  }
  const TFakeSpreadsheet::TCell& At(int32_t Row, int32_t Column, size_t Sheet = 0) {
    return Calc.Book(kLapListBook).Sheets[Sheet].At(Row, Column);
  }
  // The lap numbers in column B, from row 2 down to row 12.
  std::vector<int64_t> LapColumn() {
    std::vector<int64_t> Laps;
    for (int32_t R = 2; R <= 12; ++R)
      if (At(R, 2).Kind == TLapListKind::Integer) Laps.push_back(At(R, 2).Integer);
    return Laps;
  }
  TLapTimes& LiveLap(size_t J) {
    const int32_t I = ModelViewUnderLock().FindLiveCar(Car());
    return *LiveCompetitors[static_cast<size_t>(I)].LapTimes.Held(J);
  }
};

TEST(LapTimeListRows, AddingDeletingAndApplyingTheSheet) {
  TLapTimeList L;
  EXPECT_TRUE(AddCarToList(L, "07"));
  EXPECT_FALSE(AddCarToList(L, "07"));
  EXPECT_FALSE(AddCarToList(L, ""));
  EXPECT_TRUE(AddCarToList(L, "7"));  // exact text
  ASSERT_EQ(L.size(), 2u);
  EXPECT_FALSE(L[0].Enabled);
  EXPECT_EQ(L[0].Sheet, "Select");
  EXPECT_EQ(L[0].LapCell, "B1");
  EXPECT_EQ(L[0].CrossingCell, "D1");

  // Deleting the second of three: the third moves up with its cells and
  // its last written lap.
  AddCarToList(L, "12");
  L[2].Enabled = true;
  L[2].Sheet = "Other";
  L[2].LapCell = "K5";
  L[2].SectionTimes[1] = "Q1";
  L[2].LastLapUpdated = 44;
  L[0].LapCell = "Z9";
  DeleteLapTimeRow(L, 1);
  ASSERT_EQ(L.size(), 2u);
  EXPECT_EQ(L[0].CarNumber, "07");
  EXPECT_EQ(L[0].LapCell, "Z9");
  EXPECT_EQ(L[1].CarNumber, "12");
  EXPECT_TRUE(L[1].Enabled);
  EXPECT_EQ(L[1].Sheet, "Other");
  EXPECT_EQ(L[1].LapCell, "K5");
  EXPECT_EQ(L[1].SectionTimes[1], "Q1");
  EXPECT_EQ(L[1].LastLapUpdated, 44);
  DeleteLapTimeRow(L, 5);
  EXPECT_EQ(L.size(), 2u);

  L[0].Sheet = "Laps";
  ApplySheetToAll(L);
  EXPECT_EQ(L[1].Sheet, "Laps");
}

TEST(LapTimeListRows, TheSettingsSections) {
  // One row saved over a file of three: Car_0 written, Car_1 erased, Car_2
  // left; reading stops at the gap.
  IniFile Ini;
  Ini.LoadFromString(
      "[Car_0]\nRegNr=1\n[Car_1]\nRegNr=2\n[Car_2]\nRegNr=3\nLapCell=X1\n");
  TLapTimeList L;
  AddCarToList(L, "07");
  L[0].Enabled = true;
  L[0].Sheet = "Laps";
  L[0].LapCell = "B5";
  L[0].DriverCell = "Q1";  // not stored
  WriteLapTimeList(Ini, L);
  EXPECT_EQ(Ini.ReadString("Car_0", "RegNr", ""), "07");
  EXPECT_EQ(Ini.ReadString("Car_0", "Enabled", ""), "1");
  EXPECT_EQ(Ini.ReadString("Car_0", "Sheet", ""), "Laps");
  EXPECT_EQ(Ini.ReadString("Car_0", "LapCell", ""), "B5");
  EXPECT_EQ(Ini.ReadString("Car_0", "CrossingCell", ""), "D1");
  EXPECT_FALSE(Ini.ValueExists("Car_0", "DriverCell"));
  EXPECT_FALSE(Ini.SectionExists("Car_1"));
  EXPECT_EQ(Ini.ReadString("Car_2", "LapCell", ""), "X1");
  const TLapTimeList Back = ReadLapTimeList(Ini);
  ASSERT_EQ(Back.size(), 1u);
  EXPECT_EQ(Back[0].CarNumber, "07");
  EXPECT_TRUE(Back[0].Enabled);
  EXPECT_EQ(Back[0].LapCell, "B5");
  EXPECT_EQ(Back[0].DriverCell, "F1");
  EXPECT_EQ(Back[0].LastLapUpdated, 0);

  // Sections whose car number is empty or repeated add no row, and their
  // values go nowhere; missing keys keep the defaults.
  struct TCase {
    const char* File;
    std::vector<std::string> Cars;
    std::vector<std::string> LapCells;
  } Cases[] = {
      {"[Car_0]\nRegNr=\nLapCell=X1\n[Car_1]\nRegNr=5\n", {"5"}, {"B1"}},
      {"[Car_0]\nRegNr=5\nLapCell=C3\n[Car_1]\nRegNr=5\nLapCell=X1\n[Car_2]\nRegNr=6\nEnabled=1\n",
       {"5", "6"},
       {"C3", "B1"}},
      {"[Car_1]\nRegNr=5\n", {}, {}},
      {"[Other]\nx=1\n", {}, {}},
  };
  for (const auto& C : Cases) {
    IniFile F;
    F.LoadFromString(C.File);
    const TLapTimeList R = ReadLapTimeList(F);
    std::vector<std::string> Cars, Cells;
    for (const auto& Row : R) {
      Cars.push_back(Row.CarNumber);
      Cells.push_back(Row.LapCell);
    }
    EXPECT_EQ(Cars, C.Cars) << C.File;
    EXPECT_EQ(Cells, C.LapCells) << C.File;
  }
}

TEST_F(LapTimeListsTest, EachPassWritesItsLaps) {
  struct TCase {
    const char* Name;
    TLapListPass Pass;
    int32_t Last;     // the row's last written lap
    int32_t CarLaps;  // the car's laps
    std::vector<int64_t> Written;
    int32_t LastAfter;
  } Cases[] = {
      {"tick from the start", TLapListPass::Tick, 0, 3, {1, 2, 3}, 3},
      {"tick writes the last lap again", TLapListPass::Tick, 5, 7, {5, 6, 7}, 7},
      {"tick: up to date", TLapListPass::Tick, 7, 7, {}, 7},
      {"tick: a row above the car waits", TLapListPass::Tick, 9, 7, {}, 9},
      {"refresh from lap 1", TLapListPass::Refresh, 5, 7, {1, 2, 3, 4, 5, 6, 7}, 7},
      {"refresh: up to date", TLapListPass::Refresh, 7, 7, {}, 7},
      {"refresh: a row above the car waits", TLapListPass::Refresh, 9, 7, {}, 9},
      {"update all laps", TLapListPass::UpdateAll, 9, 7, {1, 2, 3, 4, 5, 6, 7}, 7},
      {"update new", TLapListPass::UpdateNew, 5, 7, {5, 6, 7}, 7},
      {"update new: up to date", TLapListPass::UpdateNew, 7, 7, {7}, 7},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Fresh();
    List[0].LastLapUpdated = C.Last;
    CarAtLap(C.CarLaps);
    Pass(C.Pass);
    EXPECT_EQ(LapColumn(), C.Written);
    EXPECT_EQ(List[0].LastLapUpdated, C.LastAfter);
  }
  // The laps go one row further down per lap, the car number as text
  // beside them.
  Fresh();
  CarAtLap(3);
  Pass(TLapListPass::Tick);
  EXPECT_EQ(At(4, 2).Integer, 3);
  EXPECT_EQ(At(2, 2).Integer, 1);
  EXPECT_EQ(At(2, 1).Kind, TLapListKind::Text);
  EXPECT_EQ(At(2, 1).Text, Car());
  EXPECT_EQ(At(4, 1).Text, Car());
}

TEST_F(LapTimeListsTest, RowsThatAreNotWritten) {
  CarAtLap(3);
  List[0].Enabled = false;
  AddRow("no such car");
  List.push_back(List[0]);
  List[2].Enabled = true;
  List[2].SheetEntry = -1;  // the box names no sheet
  List.push_back(List[2]);
  List[3].SheetEntry = 7;  // past the workbook's sheets
  Pass(TLapListPass::Tick);
  EXPECT_TRUE(LapColumn().empty());
  for (const auto& R : List) EXPECT_EQ(R.LastLapUpdated, 0) << R.CarNumber;
  EXPECT_EQ(RunLapListPass(List, {}, nullptr, Format).Written, 0);
}

TEST_F(LapTimeListsTest, TheCallsOfAPass) {
  // Laps of consecutive numbers stack where the row's cells share one base
  // row; cells on other base rows go lap by lap; rows on one sheet reach it
  // once.
  struct TCase {
    const char* Name;
    std::function<void(TLapTimeSettings&)> Cells;
    std::vector<std::string> Calls;
  } Cases[] = {
      {"one base row", [](TLapTimeSettings&) {}, {"Sheet laps.ods 1", "SetBlock Laps!A2 3x10"}},
      {"two runs",
       [](TLapTimeSettings& R) {
         R.FlagCell = "";
         R.CrossingCell = "";
       },
       {"Sheet laps.ods 1", "SetBlock Laps!A2 3x3", "SetBlock Laps!F2 3x5"}},
      {"another base row",
       [](TLapTimeSettings& R) {
         for (auto* C : {&R.LapTimeCell, &R.FlagCell, &R.CrossingCell, &R.DriverCell, &R.ElapsedTimeCell,
                         &R.RankCell, &R.DiffCell, &R.GapCell})
           C->clear();
         R.LapCell = "B5";
       },
       {"Sheet laps.ods 1", "SetText Laps!A2 ", "SetInteger Laps!B6 1", "SetText Laps!A3 ", "SetInteger Laps!B7 2",
        "SetText Laps!A4 ", "SetInteger Laps!B8 3"}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Fresh();
    C.Cells(List[0]);
    CarAtLap(3);
    Calc.Calls.clear();
    EXPECT_EQ(Pass(TLapListPass::Tick).Written, 3);
    std::vector<std::string> Calls;
    for (const auto& Call : Calc.Calls) Calls.push_back(Call.rfind("SetText", 0) == 0 ? Call.substr(0, 16) : Call);
    EXPECT_EQ(Calls, C.Calls);
    EXPECT_EQ(List[0].LastLapUpdated, 3);
  }
  // Two rows on one sheet: one reach of the sheet.
  Fresh();
  AddRow("no such car");
  List.push_back(List[0]);
  List[2].CarNrCell = "";
  List[2].LapCell = "X1";
  Calc.Calls.clear();
  Pass(TLapListPass::Tick);
  EXPECT_EQ(std::count(Calc.Calls.begin(), Calc.Calls.end(), "Sheet laps.ods 1"), 1);
}

TEST_F(LapTimeListsTest, ALapWithoutItsNumberIsWrittenAtItsIndexAndKeepsIt) {
  CarAtLap(4);
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    LiveLap(3).Lap = 0;
  }
  Pass(TLapListPass::Tick);
  EXPECT_EQ(LapColumn(), (std::vector<int64_t>{1, 2, 3, 4}));
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  EXPECT_EQ(LiveLap(3).Lap, 3);
}

TEST_F(LapTimeListsTest, TheCellsOfALap) {
  CarAtLap(2);
  auto& R = List[0];
  R.RankCell = "H1";
  R.SectionTimes = {"K1", "L1", "M1"};
  Format.LapTimeMinutes = false;
  Pass(TLapListPass::Tick);
  TLapTimes Lap;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Lap = LiveLap(2);
  }
  EXPECT_EQ(At(3, 3).Kind, TLapListKind::Text);
  EXPECT_EQ(std::stod(At(3, 3).Text), static_cast<double>(Lap.LapTime) / 1000.0);
  EXPECT_EQ(At(3, 3).Text.find(':'), std::string::npos);
  EXPECT_EQ(At(3, 4).Text, Lap.LapStatus);
  EXPECT_EQ(At(3, 5).Text, Lap.TrackStatus);
  EXPECT_EQ(At(3, 6).Text, Lap.Driver);
  EXPECT_NE(At(3, 7).Text.find(':'), std::string::npos);  // elapsed as a clock text
  EXPECT_EQ(At(3, 8).Kind, TLapListKind::Text);
  EXPECT_EQ(At(3, 8).Text, std::to_string(Lap.Rank));
  EXPECT_EQ(At(3, 9).Text, Lap.GapToLeader);
  EXPECT_EQ(At(3, 10).Text, Lap.GapToAhead);
  // The recorded track has no section "S01" to "S03": no section cell.
  EXPECT_EQ(At(3, 11).Kind, TLapListKind::Empty);
  // The neighbouring cells of laps 1 and 2 go as one block.
  EXPECT_EQ(std::count(Calc.Calls.begin(), Calc.Calls.end(), "SetBlock Laps!A2 2x10"), 1);

  Format.LapTimeMinutes = true;
  R.LastLapUpdated = 1;
  Pass(TLapListPass::UpdateAll);
  EXPECT_EQ(At(3, 3).Text.find(':'), 2u);  // "00:01:58.456" and the like
}

TEST_F(LapTimeListsTest, SectionCellsOfAGeneratedTrack) {
  // The generated track's sections are "S01" to "S03".
  TRaceOptions Race;
  Race.Laps = 3;
  Race.Cars = 4;
  ResetSessionModel();
  DecodeFeedText(RaceLogText(Race), true);
  std::string Number;
  TLapTimes Lap;
  size_t S1 = 0, S2 = 0, S3 = 0;
  {
    TModelReadGuard G;
    S1 = static_cast<size_t>(FindSection("S01"));
    S2 = static_cast<size_t>(FindSection("S02"));
    S3 = static_cast<size_t>(FindSection("S03"));
    const auto& C = G.View().LiveCompetitors().front();
    Number = C.Number;
    ASSERT_GE(C.LapTimes.size(), 3u);
    Lap = *C.LapTimes.Held(2);
  }
  ASSERT_GT(Lap.Sections.size(), std::max({S1, S2, S3}));
  List.clear();
  AddRow(Number);
  List[0].SectionTimes = {"K1", "", "M1"};
  Pass(TLapListPass::Tick);
  EXPECT_EQ(At(3, 11).Kind, TLapListKind::Real);
  EXPECT_DOUBLE_EQ(At(3, 11).Real, Lap.Sections[S1].SectionTime / 1000.0);
  EXPECT_EQ(At(3, 12).Kind, TLapListKind::Empty);
  EXPECT_DOUBLE_EQ(At(3, 13).Real, Lap.Sections[S3].SectionTime / 1000.0);
  // A refused section cell names its section's index.
  Fresh();
  List.clear();
  AddRow(Number);
  List[0].SectionTimes = {"", "Z1", ""};
  for (auto* C : {&List[0].CarNrCell, &List[0].LapCell, &List[0].LapTimeCell, &List[0].FlagCell,
                  &List[0].CrossingCell, &List[0].DriverCell, &List[0].ElapsedTimeCell, &List[0].RankCell,
                  &List[0].DiffCell, &List[0].GapCell})
    C->clear();
  List[0].LastLapUpdated = 1;
  Calc.FailNext("SetBlock");
  EXPECT_EQ(Pass(TLapListPass::Tick).Refusal,
            "SectionTimes (" + std::to_string(S2) + ") - SetBlock was refused. " + kLinkInteractive);
}

TEST_F(LapTimeListsTest, ARefusedCellKeepsTheLapForTheNextPass) {
  struct TCase {
    const char* Name;
    const char* Call;
    std::function<void(TLapTimeSettings&)> Cells;
    std::string Caption;
  } Cases[] = {
      // The application's reason stands in the caption.
      {"the block", "SetBlock", [](TLapTimeSettings&) {}, "CarNr - SetBlock was refused. "},
      {"the lap time on a row of its own", "SetText", [](TLapTimeSettings& R) { R.LapTimeCell = "L5"; },
       "LapTime - SetText was refused. "},
      {"no row in the flag's reference", "", [](TLapTimeSettings& R) { R.FlagCell = "E"; }, "Flag - "},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Fresh();
    C.Cells(List[0]);
    CarAtLap(3);
    List[0].LastLapUpdated = 1;
    if (*C.Call) Calc.FailNext(C.Call);
    const TLapListResult R = Pass(TLapListPass::Tick);
    EXPECT_EQ(R.Refusal, C.Caption + kLinkInteractive);
    EXPECT_FALSE(R.Lost);
    // The refused lap 1 stays the last written one; no later lap went.
    EXPECT_EQ(List[0].LastLapUpdated, 1);
    EXPECT_EQ(At(3, 2).Kind, TLapListKind::Empty);
    if (*C.Call) {
      EXPECT_EQ(Pass(TLapListPass::Tick).Refusal, "");
      EXPECT_EQ(LapColumn(), (std::vector<int64_t>{1, 2, 3}));
      EXPECT_EQ(List[0].LastLapUpdated, 3);
    }
  }
}

TEST_F(LapTimeListsTest, ALostApplicationEndsThePass) {
  CarAtLap(2);
  List.push_back(List[0]);
  List[1].CarNrCell = "";
  List[1].LapCell = "B20";
  Calc.FailNext("SetBlock", true);
  const TLapListResult R = Pass(TLapListPass::Tick);
  EXPECT_EQ(R.Refusal, kLinkInteractive);
  EXPECT_TRUE(R.Lost);
  EXPECT_EQ(R.Written, 0);
  EXPECT_EQ(List[0].LastLapUpdated, 0);
  EXPECT_EQ(List[1].LastLapUpdated, 0);
}

TEST_F(LapTimeListsTest, AfterASessionClearARowWaitsUntilItsCarPassesItsLap) {
  CarAtLap(7);
  Pass(TLapListPass::Tick);
  EXPECT_EQ(List[0].LastLapUpdated, 7);
  // The session again from its start: the car at lap 4 is behind the row.
  CarAtLap(4);
  Calc.Calls.clear();
  Pass(TLapListPass::Tick);
  Pass(TLapListPass::Refresh);
  EXPECT_EQ(List[0].LastLapUpdated, 7);
  for (const auto& Call : Calc.Calls) EXPECT_EQ(Call.rfind("Set", 0), std::string::npos) << Call;
  // Once the car passes lap 7 the row goes on from there.
  CarAtLap(8);
  Pass(TLapListPass::Tick);
  EXPECT_EQ(List[0].LastLapUpdated, 8);
  EXPECT_EQ(std::count(Calc.Calls.begin(), Calc.Calls.end(), "SetBlock Laps!A8 2x10"), 1);  // laps 7 and 8
}

}  // namespace
