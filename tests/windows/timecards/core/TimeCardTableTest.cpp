// The time card's table from the recorded Sebring session: its name, the
// car list text, one row a lap from the model (and only the new laps on a
// refresh), the all-cars fill, the summary rows, and the rows from the
// session database with invalidated laps and lapped cars.
#include "windows/timecards/core/TimeCardTable.h"

#include <unistd.h>

#include <cmath>
#include <map>
#include <set>

#include "TimeCardFixture.h"
#include "common/TimeText.h"
#include "model/LiveLaps.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "platform/db/DbQuery.h"

namespace {

// The table's rows, as car and field values.
struct TRows {
  std::vector<std::map<std::string, DbValue>> All;
  // The pointers lead into All, so they hold only while this TRows lives and its rows stay
  // unchanged.
  std::vector<const std::map<std::string, DbValue>*> OfCar(const std::string& Car) const {
    std::vector<const std::map<std::string, DbValue>*> Out;
    for (const auto& R : All)
      if (R.at("Car").AsString() == Car) Out.push_back(&R);
    return Out;
  }
};

// Copies the whole table by walking its cursor from the first row to the end, so a later refresh
// cannot alter rows already taken. A card without a table gives no rows, which lets callers
// compare sizes without a null check. The walk leaves the card's cursor at the end.
TRows RowsOf(TTimeCardTable& Card) {
  TRows Rows;
  DbTable* T = Card.Table();
  if (!T) return Rows;
  for (T->First(); !T->Eof(); T->Next()) {
    std::map<std::string, DbValue> R;
    for (const std::string& F : T->FieldNames()) R[F] = T->Get(F);
    Rows.All.push_back(std::move(R));
  }
  return Rows;
}

// Counts the lap entries a card must show. Entries with Lap at 0 or below, which LapTimes may also
// hold, give no row, so the plain size of the vector could be too high.
size_t LapsAbove0(const TCompetitorInfo& C) {
  size_t N = 0;
  for (const TLapTimes& L : C.LapTimes) N += L.Lap > 0;
  return N;
}

// Summary rows sit in the same table as the laps and are told apart only by one of these six keys
// in the Car field.
bool IsSummary(const std::string& Car) {
  static const std::set<std::string> Keys{"BTL", "VsTL", "P1TL", "VsP1TL", "P1BL", "VsP1BL"};
  return Keys.count(Car) > 0;
}

TEST(TimeCardNames, TheTableNameTakesTheNextFreeSuffix) {
  struct Case {
    std::set<std::string> Taken;
    std::string Name;
  };
  const std::string B = "TimeCard_42_5";
  // With the plain name and the suffixes _0 to _99 all taken, 101 names in all, the answer must
  // still be _99: the search ends there instead of going on or failing.
  std::set<std::string> All{B};
  for (int N = 0; N <= 99; ++N) All.insert(B + "_" + std::to_string(N));
  const Case Cases[] = {
      {{}, B},
      {{B}, B + "_0"},
      {{B, B + "_0", B + "_1"}, B + "_2"},
      {All, B + "_99"},  // kept, taken or not
  };
  for (const Case& C : Cases)
    EXPECT_EQ(TimeCardTableName(42, 5, [&C](const std::string& N) { return C.Taken.count(N) > 0; }), C.Name);
}

// Spaces and commas both separate cars, alone or in runs, and empty pieces are dropped, so ",, "
// gives no car rather than blank ones.
TEST(TimeCardNames, CarListTexts) {
  struct Case {
    const char* Text;
    std::vector<std::string> Cars;
  } Cases[] = {
      {"5 7,12", {"5", "7", "12"}}, {"5,,7", {"5", "7"}}, {" 12 ", {"12"}}, {"", {}}, {",, ", {}},
  };
  for (const Case& C : Cases) EXPECT_EQ(SplitCarList(C.Text), C.Cars) << C.Text;
}

TEST_F(TimeCardTest, OneCarsLapsComeFromTheModelInElapsedOrder) {
  DecodeSebring();
  const TCompetitorInfo Car = CarWithMostLaps([](const TCompetitorInfo& C) { return C.Number == "45"; });
  ASSERT_GT(LapsAbove0(Car), 20u);
  TTimeCardTable Card(5);
  Card.RefreshTimeCard("45");
  EXPECT_EQ(Card.TableName(), "TimeCard_" + std::to_string(getpid()) + "_5");
  EXPECT_EQ(Card.Cars, std::vector<std::string>{"45"});
  EXPECT_EQ(Card.Caption, " 45 ");
  const TRows Rows = RowsOf(Card);
  ASSERT_EQ(Rows.All.size(), LapsAbove0(Car));
  // The expected LSP is the distance to the last earlier pit lap, or to 0 before the first one.
  // With a stop on lap 3, lap 3 itself still shows 3, lap 4 shows 1 and lap 5 shows 2.
  int32_t LastPit = 0;
  size_t Row = 0;
  for (size_t J = 0; J < Car.LapTimes.size(); ++J) {
    const TLapTimes& L = Car.LapTimes[J];
    if (L.Lap <= 0) continue;
    SCOPED_TRACE("lap " + std::to_string(J));
    const auto& R = Rows.All[Row++];
    EXPECT_EQ(R.at("Lap").AsInt32(), static_cast<int32_t>(J));
    // The model counts in milliseconds and the table in seconds: 83456 in the model must read
    // 83.456 here.
    EXPECT_DOUBLE_EQ(R.at("LapTime").AsFloat(), L.LapTime / 1000.0);
    EXPECT_DOUBLE_EQ(R.at("ElapsedTime").AsFloat(), L.ElapsedTime / 1000.0);
    EXPECT_DOUBLE_EQ(R.at("TOD").AsFloat(), L.TOD / 1000.0);
    EXPECT_EQ(R.at("Status").AsString(), L.LapStatus.substr(0, 1));
    EXPECT_EQ(R.at("Flag").AsString(), L.TrackStatus.substr(0, 1));
    EXPECT_EQ(R.at("Diff").AsString(), L.GapToLeader);
    EXPECT_EQ(R.at("P").AsString(), std::to_string(L.Rank));
    EXPECT_EQ(R.at("Class").AsString(), Car.ClassName);
    EXPECT_EQ(R.at("LSP").AsInt32(), static_cast<int32_t>(J) - LastPit);
    // Moved on only after the LSP check, since the pit lap itself is counted from the stop before
    // it.
    if (L.LapStatus == "P") LastPit = static_cast<int32_t>(J);
    // 3.7 miles at the lap's pace.
    EXPECT_NEAR(R.at("Speed").AsFloat(), 3.7 / (L.LapTime / 3600000.0), 1e-9);
  }
  // The pit stops restart the count of laps since the last stop.
  EXPECT_GT(LastPit, 0);
}

TEST_F(TimeCardTest, ARefreshAddsOnlyTheLapsRunSince) {
  DecodeSebringShare(0.5);
  TTimeCardTable Card(1);
  Card.RefreshTimeCard("45");
  const size_t Before = RowsOf(Card).All.size();
  // Changes must stay equal when a refresh writes nothing and differ once laps are added;
  // comparing row counts alone would not show a row rewritten with the same values.
  const uint64_t Changes = Card.Changes();
  Card.RefreshTimeCard("45");
  EXPECT_EQ(RowsOf(Card).All.size(), Before);
  // Nothing new was written, so a view has nothing to read again.
  EXPECT_EQ(Card.Changes(), Changes);
  DecodeSebringShare(1.0);
  Card.RefreshTimeCard("45");
  EXPECT_NE(Card.Changes(), Changes);
  const TRows After = RowsOf(Card);
  const TCompetitorInfo Car = CarWithMostLaps([](const TCompetitorInfo& C) { return C.Number == "45"; });
  EXPECT_GT(After.All.size(), Before);
  EXPECT_EQ(After.All.size(), LapsAbove0(Car));
  // A set drops equal values, so its size matches the row count only when no lap was written
  // twice.
  std::set<double> Times;
  for (const auto& R : After.All) Times.insert(R.at("ElapsedTime").AsFloat());
  EXPECT_EQ(Times.size(), After.All.size());
}

TEST_F(TimeCardTest, ACarListFillsEachCarOnce) {
  DecodeSebring();
  TTimeCardTable Card(1);
  Card.RefreshTimeCard("45 92,,44");
  EXPECT_EQ(Card.Cars, (std::vector<std::string>{"45", "92", "44"}));
  EXPECT_EQ(Card.Caption, " 45  92  44 ");
  const TRows Rows = RowsOf(Card);
  for (const char* N : {"45", "92", "44"}) {
    const TCompetitorInfo Car = CarWithMostLaps([N](const TCompetitorInfo& C) { return C.Number == N; });
    EXPECT_EQ(Rows.OfCar(N).size(), LapsAbove0(Car)) << N;
  }
  // A second car added to the card keeps the list and adds its laps.
  Card.RefreshTimeCard("45,9");
  // Car 45 is already on the card and is not listed again; 9 goes to the end.
  EXPECT_EQ(Card.Cars, (std::vector<std::string>{"45", "92", "44", "9"}));
  EXPECT_FALSE(RowsOf(Card).OfCar("9").empty());
  // An unknown car fills nothing.
  const size_t Count = RowsOf(Card).All.size();
  Card.RefreshTimeCard("999");
  EXPECT_EQ(RowsOf(Card).All.size(), Count);
}

TEST_F(TimeCardTest, AllCarsFillEveryCarAndTheSummaryOnlyForTheFirstOnAnEmptyCard) {
  DecodeSebring();
  // The expected count leaves out competitors with no number and those whose number starts with P,
  // so an all-cars card must skip them too.
  size_t Laps = 0;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    for (const TCompetitorInfo& C : LiveCompetitors)
      if (!C.Number.empty() && C.Number[0] != 'P') Laps += LapsAbove0(C);
  }
  for (bool Summary : {false, true}) {
    SCOPED_TRACE(Summary ? "with the summary" : "without the summary");
    TTimeCardTable Card(1);
    Card.Options.IncludeSummary = Summary;
    Card.RefreshTimeCard("");
    EXPECT_TRUE(Card.Options.ShowAllCars);
    EXPECT_EQ(Card.Caption, "Time Card for all cars [Test Session 4-Sebring International Raceway RMON at " +
                                FormatSeconds(LiveSession.ElapsedSeconds, true, 3) + "]");
    const TRows Rows = RowsOf(Card);
    size_t Summaries = 0;
    for (const auto& R : Rows.All) Summaries += IsSummary(R.at("Car").AsString());
    EXPECT_EQ(Rows.All.size() - Summaries, Laps);
    EXPECT_EQ(Summaries, Summary ? 6u : 0u);
    // A second all-cars fill adds no summary rows.
    Card.RefreshTimeCard("");
    EXPECT_EQ(RowsOf(Card).All.size(), Rows.All.size());
  }
}

TEST_F(TimeCardTest, SummaryRowsSetTheCarAgainstTheBestAndTheLeader) {
  DecodeSebring();
  ExcludeOtherClasses = 0;
  TCompetitorInfo P1;
  {
    // P1 is copied under the lock, so it stays usable after the block. The leader is in slot 1,
    // which is why the order needs at least two entries.
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    ASSERT_GE(PositionOrder.size(), 2u);
    P1 = LiveCompetitors[static_cast<size_t>(PositionOrder[1].CompetitorIndex)];
  }
  const TCompetitorInfo Car = CarWithMostLaps([](const TCompetitorInfo& C) { return C.Number == "92"; });
  TTimeCardTable Card(1);
  Card.Options.IncludeSummary = true;
  Card.RefreshTimeCard("92");
  const TRows Rows = RowsOf(Card);
  std::map<std::string, const std::map<std::string, DbValue>*> Summary;
  for (const auto& R : Rows.All)
    if (IsSummary(R.at("Car").AsString())) Summary[R.at("Car").AsString()] = &R;
  // Needed before the loop below: operator[] on a missing key would add a null pointer, and
  // following it would crash the test.
  ASSERT_EQ(Summary.size(), 6u);
  struct Case {
    const char* Car;
    std::string Driver;
    // Seconds, with the sign kept: a car 250 ms faster than the leader gives -0.25 in a Vs row.
    double LapTime;
  } Cases[] = {
      {"BTL", "Best Theoretical", SessionBestSectors.LapTime / 1000.0},
      {"VsTL", "Vs. Best Theoret",  // the Driver field holds 16 characters
       (Car.BestSectors.LapTime - SessionBestSectors.LapTime) / 1000.0},
      {"VsP1TL", "Vs. P1 Theoretic", (Car.BestSectors.LapTime - P1.BestSectors.LapTime) / 1000.0},
      {"P1BL", P1.BestLap.Driver.substr(0, 16), P1.BestLap.LapTime / 1000.0},
      {"VsP1BL", "Vs. P1 Best Lap", (Car.BestLap.LapTime - P1.BestLap.LapTime) / 1000.0},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Car);
    EXPECT_EQ(Summary[C.Car]->at("Driver").AsString(), C.Driver);
    EXPECT_DOUBLE_EQ(Summary[C.Car]->at("LapTime").AsFloat(), C.LapTime);
  }
  EXPECT_EQ(Summary["P1BL"]->at("Lap").AsInt32(), P1.BestLap.Lap);
  EXPECT_EQ(Summary["P1BL"]->at("Class").AsString(), P1.ClassName);
  EXPECT_DOUBLE_EQ(Summary["P1BL"]->at("ElapsedTime").AsFloat(), P1.BestLap.ElapsedTime / 1000.0);
  // A refresh updates the summary rows in place.
  Card.RefreshTimeCard("92");
  EXPECT_EQ(RowsOf(Card).All.size(), Rows.All.size());

  // Without a car in slot 1 of the order only the theoretical rows are made.
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    // One default entry fills slot 0 only, so slot 1 does not exist.
    PositionOrder.assign(1, TScoreboard());
  }
  TTimeCardTable Alone(2);
  Alone.Options.IncludeSummary = true;
  Alone.RefreshTimeCard("92");
  std::set<std::string> Keys;
  // The loop's reference to All keeps the returned TRows alive until the loop ends.
  for (const auto& R : RowsOf(Alone).All)
    if (IsSummary(R.at("Car").AsString())) Keys.insert(R.at("Car").AsString());
  EXPECT_EQ(Keys, (std::set<std::string>{"BTL", "VsTL"}));
}

TEST_F(TimeCardTest, TheDatabaseFillReadsTheStoredLapsWithInvalidatedOnes) {
  DecodeSebring(true);
  ASSERT_NE(SessionDatabase, nullptr);
  // A lap invalidated as the lap invalidation stores it.
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    SessionDatabase->Execute("UPDATE SessionLog SET Status = 'Invalidated' WHERE Number = ?1 AND Laps = ?2",
                             {"45", 5});
  }
  DbQuery Stored(SessionDatabase, "SELECT COUNT(*) AS N FROM SessionLog WHERE Number = ?1 AND LapTime IS NOT NULL");
  Stored.SetParam(1, "45");
  Stored.Open();
  TTimeCardTable Card(1);
  Card.Options.IncludeInvalidated = true;
  Card.RefreshTimeCard("45");
  TRows Rows = RowsOf(Card);
  ASSERT_EQ(Rows.All.size(), static_cast<size_t>(Stored.FieldByName("N").AsInt32()));
  std::map<int32_t, std::string> Status;
  for (const auto& R : Rows.All) Status[R.at("Lap").AsInt32()] = R.at("Status").AsString();
  EXPECT_EQ(Status[5], "I");
  EXPECT_EQ(Status[3], "P");
  EXPECT_EQ(Status[4], "T");
  // Stored laps are written again, never twice.
  Card.RefreshTimeCard("45");
  EXPECT_EQ(RowsOf(Card).All.size(), Rows.All.size());
}

TEST_F(TimeCardTest, TheDatabaseFillShowsLapsDownAndTheGapToTheCarAhead) {
  ResetSessionModel();
  OpenSessionDatabase(DatabasesFolder + "Club.abs", true);
  {
    DecodeFeedFile(std::string(KorvaneFeedsDir()) + "/club_weekend_session_changes.txt");
  }
  // A lap two laps behind the leader with the car ahead on the same lap.
  DbQuery Q(SessionDatabase,
            "SELECT Number, ElapsedTime, TimeBPrec FROM SessionLog WHERE LapsBLeader = 2 AND LapsBPrec = 0 "
            "AND TimeBPrec > 0 ORDER BY ElapsedTime LIMIT 1");
  Q.Open();
  ASSERT_FALSE(Q.IsEmpty());
  const std::string Car = Q.FieldByName("Number").AsString();
  // The loop below compares this with ==, so it must come from the same division by 1000.0 as the
  // table's value.
  const double Elapsed = Q.FieldByName("ElapsedTime").AsFloat() / 1000.0;
  char Gap[32];
  // The gap is expected as text with the session's number of decimals: with 3 decimals, 1234 ms
  // becomes "1.234".
  std::snprintf(Gap, sizeof Gap, "%.*f", LiveSession.Decimals, Q.FieldByName("TimeBPrec").AsFloat() / 1000.0);
  TTimeCardTable Card(1);
  Card.Options.IncludeInvalidated = true;
  Card.RefreshTimeCard(Car);
  // Without this flag a card that lacks the lap would pass, since the checks inside the loop would
  // never run.
  bool Found = false;
  const TRows Rows = RowsOf(Card);
  for (const auto* R : Rows.OfCar(Car))
    if (R->at("ElapsedTime").AsFloat() == Elapsed) {
      Found = true;
      // LapsBLeader is 2, so Diff counts laps; the car ahead is 0 laps away, so Gap is a time.
      EXPECT_EQ(R->at("Diff").AsString(), "2L");
      EXPECT_EQ(R->at("Gap").AsString(), Gap);
    }
  EXPECT_TRUE(Found);
}

TEST_F(TimeCardTest, TheStartUpCardNeverFills) {
  DecodeSebring();
  // With number -1 the refresh must return before making a table or touching the car list.
  TTimeCardTable Card(-1);
  Card.RefreshTimeCard("45");
  EXPECT_FALSE(Card.HasTable());
  EXPECT_TRUE(Card.Cars.empty());
}

}  // namespace
