// The timing CSV import on real session databases: the header and its
// sections, the session type, the lines (drivers, speeds, pit laps, bad
// lines), Apply's recalculation, passes and file naming, and the round trip
// of the recorded Sebring session through our own lap CSV.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/commands/CsvImport.h"
#include "engine/commands/LapCsv.h"
#include "common/DataFolder.h"
#include "feeds/record/RecordDecoder.h"
#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveLaps.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/Settings.h"
#include "platform/db/DbQuery.h"
#include "store/SessionDatabase.h"
#include "support/RecordedFeed.h"
#include "support/ScriptedPrompts.h"
#include "CommaLocale.h"

namespace fs = std::filesystem;

namespace {

// Held as a std::string so that the tests can append section columns with +. Used alone it
// declares no sections.
const std::string Header = std::string(kCsvImportHeader);

// Gives each test an empty session model and a new database in a temporary folder of its own. The
// model, the track and the settings paths are globals, so SetUp has to reset or redirect them
// before a test fills them.
class CsvImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSessionModel();
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal. The slash added below lets file names be appended directly.
    char Pattern[] = "/tmp/korvane_import_XXXXXX";
    Folder = std::string(mkdtemp(Pattern)) + "/";
    DataFolder = Folder;
    DatabasesFolder = Folder;
    SettingsBase = Folder + "Korvane";
    OpenSessionDatabase(Folder + "database.abs", true);
  }
  void TearDown() override {
    // The database is closed before its folder is deleted, so no open file is left behind in a
    // removed folder.
    CloseSessionDatabase();
    fs::remove_all(Folder);
  }
  // Imports the lines and answers the one question the import asks, the session type. Clearing
  // first drops the prompts of an earlier call, but the model is not reset, so a second call in
  // one test imports on top of the first.
  TCsvProcessResult Process(const std::vector<std::string>& Lines, const std::string& Type = "R") {
    Prompts.Clear();
    Prompts.Expect(TPromptAnswer::Input(Type));
    return ProcessCsvLines(Lines, Prompts);
  }
  // A section of a lap by the section's name (the track build orders them).
  static const TSectionTimes& Sec(const TLapTimes& Lap, const std::string& Name) {
    static const TSectionTimes None;
    // The track and the lap keep their sections at the same index, but a lap's list may be shorter
    // than the track's, so both sizes bound the search. A name that is not found is reported
    // without ending the test, and an empty section is returned.
    for (size_t K = 0; K < TrackData.SectionList.size() && K < Lap.Sections.size(); ++K)
      if (TrackData.SectionList[K].Name == Name) return Lap.Sections[K];
    ADD_FAILURE() << "no section " << Name;
    return None;
  }
  // Returns the live entry itself, not a copy. The tests look the car up again after ApplyImport,
  // so they read the state of that moment.
  TCompetitorInfo& CarOf(const std::string& Number) {
    for (TCompetitorInfo& C : LiveCompetitors)
      if (C.Number == Number) return C;
    ADD_FAILURE() << "no car " << Number;
    static TCompetitorInfo None;
    return None;
  }
  // Returns one inner vector per row, with the values in the order of Columns. Everything is read
  // as text, which is why the tests compare numbers with strings such as "5".
  std::vector<std::vector<std::string>> Query(const std::string& Sql, const std::vector<std::string>& Columns) {
    DbQuery Q(SessionDatabase, Sql);
    Q.Open();
    std::vector<std::vector<std::string>> Out;
    for (Q.First(); !Q.Eof(); Q.Next()) {
      Out.emplace_back();
      for (const std::string& C : Columns) Out.back().push_back(Q.FieldByName(C).AsString());
    }
    Q.Close();
    return Out;
  }
  std::string Folder;
  TScriptedPrompts Prompts;
};

TEST_F(CsvImportTest, AnUnknownHeaderChangesNothing) {
  // Near misses of the expected header: a space after a comma, a lower-case first letter, no
  // quotes, and an empty line. The match is exact, so none of them may pass.
  const std::string Cases[] = {
      "\"Car\", \"Class\",\"Driver\",\"Lap\",\"Lap Time\",\"Session Time\",\"Flag\",\"Location\"",
      "\"car\",\"Class\",\"Driver\",\"Lap\",\"Lap Time\",\"Session Time\",\"Flag\",\"Location\"",
      "Car,Class,Driver,Lap,Lap Time,Session Time,Flag,Location",
      "",
  };
  for (const std::string& H : Cases) {
    SCOPED_TRACE(H);
    Prompts.Clear();
    const TCsvProcessResult R =
        ProcessCsvLines({H, "\"7\",\"GT\",\"A\",1,\"1:40.000\",\"1:40.000\",\"G\",\"T\""}, Prompts);
    // The refusal comes before the session type is asked, so there is a message but no input box,
    // and the valid lap row under the header adds no car.
    EXPECT_FALSE(R.Processed);
    EXPECT_EQ(Prompts.Messages(), (std::vector<std::string>{"Could not identify Report Type"}));
    EXPECT_TRUE(Prompts.Asked(TPromptKind::InputBox).empty());
    EXPECT_TRUE(LiveCompetitors.empty());
  }
  // Without any lines there is not even a header to judge, and the output stays empty.
  EXPECT_TRUE(ProcessCsvLines({}, Prompts).Output.empty());
}

TEST_F(CsvImportTest, HeaderSectionsOnAnEmptyTrackAndOnAKnownOne) {
  Process({Header + ",\"S1\",\"S2\",\"SPD\""});
  // At least three, because building the track may add sections of its own beside those named in
  // the header. For the same reason the loop below finds each one by name and not by index.
  ASSERT_GE(TrackData.SectionList.size(), 3u);
  // The lines are numbered along the columns, so each section starts where the one before it ends:
  // S1 runs from T1 to T2 and S2 from T2 to T3. The SPD column becomes a section of type LT and is
  // also listed as a speed trap.
  const struct {
    const char *Name, *Start, *End, *Type;
  } Expected[] = {{"S1", "T1", "T2", "S"}, {"S2", "T2", "T3", "S"}, {"SPD", "T3", "T4", "LT"}};
  for (const auto& E : Expected) {
    SCOPED_TRACE(E.Name);
    const auto It = std::find_if(TrackData.SectionList.begin(), TrackData.SectionList.end(),
                                 [&](const TSectionData& S) { return S.Name == E.Name; });
    ASSERT_NE(It, TrackData.SectionList.end());
    EXPECT_EQ(It->StartLine, E.Start);
    EXPECT_EQ(It->EndLine, E.End);
    EXPECT_EQ(It->SectionType, E.Type);
    EXPECT_DOUBLE_EQ(It->Length, 10);
  }
  EXPECT_TRUE(std::any_of(TrackData.SpeedTraps.begin(), TrackData.SpeedTraps.end(),
                          [](const TSectionData& S) { return S.Name == "SPD"; }));
}

TEST_F(CsvImportTest, SessionTypeRunNameAndCode) {
  // An answer that is not a known capital letter, such as "q" or an empty one, gives a test
  // session. The type replaces the second letter of the session code: RMON with answer R becomes
  // RRON, while the one-letter code X has no second letter to replace.
  const struct {
    const char *Before, *BeforeName, *Code, *Answer, *Type, *Name, *NewCode;
  } Cases[] = {
      {"R", "Race", "RMON", "q", "T", "Test", "RTON"},
      {"R", "Sprint", "RMON", "R", "R", "Sprint", "RRON"},  // unchanged type keeps the name
      {"P", "", "X", "Q", "Q", "Qualifying", "X"},          // one letter: the code stays
      {"T", "", "AB", "", "T", "Test", "AT"},
      {"T", "Free", "AB", "P", "P", "Practice", "AP"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Answer);
    LiveSession.RunType = C.Before;
    LiveSession.RunName = C.BeforeName;
    LiveSession.SessionCode = C.Code;
    const TCsvProcessResult R = Process({Header}, C.Answer);
    EXPECT_EQ(Prompts.Asked()[0].Caption, "Session Type");
    // The question offers the type the session had before the import, so this must be the old
    // value even though RunType has changed by now.
    EXPECT_EQ(Prompts.Asked()[0].Shown, C.Before);
    EXPECT_EQ(LiveSession.RunType, C.Type);
    EXPECT_EQ(LiveSession.RunName, C.Name);
    EXPECT_EQ(LiveSession.SessionCode, C.NewCode);
    EXPECT_EQ(R.SessionCode, C.NewCode);
    // Ranking by race order is proposed only when the resulting type is R.
    EXPECT_EQ(R.RaceRank, std::string(C.Type) == "R");
  }
}

TEST_F(CsvImportTest, LinesDriversSpeedsPitLapsAndBadLines) {
  TSectionData Trap;
  TrackData.SectionList.resize(3);
  TrackData.SectionList[2].Length = 0.5;  // a known length stays
  TrackData.SectionList[2].SectionType = "LT";
  const TCsvProcessResult R = Process({
      Header + ",\"S1\",\"S2\",\"SP1\"",
      "\"7\",\"GT\",\"Ann Lee\",1,\"1:40.000\",\"1:40.000\",\"Green\",\"Track\",\"40.5\",\"59.5\",\"150\"",
      "",
      "\"7\",\"GT\",\"Bob Roe\",2,\"1:50.000\",\"3:30.000\",\"Yellow\",\"Pit\",\"45.0\",\"60.0\",\"0\"",
      "\"7\",\"GT\",\"Bob Roe\",2,\"1:50.000\",\"3:30.000\",\"Yellow\",\"Pit\",\"45.0\",\"60.0\",\"0\"",  // twice
      "\"7\",\"GT\",\"Ann Lee\",x,\"1:40.000\",\"5:10.000\",\"Green\",\"Track\"",
      "\"7\",\"GT\",\"Ann Lee\",-1,\"1:40.000\",\"5:10.000\",\"Green\",\"Track\"",
      "\"7\",\"GT\",\"Ann Lee\",10001,\"1:40.000\",\"5:10.000\",\"Green\",\"Track\"",
      "\"7\",\"GT\",\"Ann Lee\",3,\"2:00.000\",\"5:30.000\",\"Green\",\"Track\",\"50.0\",,\"150\"",
      "\"8\",\"P, 2\",\"Cy\",1,\"1:30.000\",\"1:30.000\",\"Green\",\"Track\"",
  });
  ASSERT_TRUE(R.Processed);
  EXPECT_EQ(R.Output[1], "Processing CSV File 100.0%");
  EXPECT_EQ(std::vector<std::string>(R.Output.end() - 3, R.Output.end()),
            (std::vector<std::string>{"Line 6: lap \"x\" is not a whole number from 0 to 10000; skipped.",
                                      "Line 7: lap \"-1\" is not a whole number from 0 to 10000; skipped.",
                                      "Line 8: lap \"10001\" is not a whole number from 0 to 10000; skipped."}));
  TCompetitorInfo& C = CarOf("7");
  // Each driver is named once, in order of first appearance: Ann Lee drives laps 1 and 3 but is
  // not added again.
  EXPECT_EQ(C.LastName, "Ann Lee/Bob Roe");
  EXPECT_EQ(C.Drivers.size(), 2u);
  EXPECT_EQ(CarOf("8").ClassName, "P, 2");  // a comma inside quotes stays
  // The index is the lap number, so three laps need four entries, with entry 0 in front of them.
  // The row for lap 2 that comes twice fills the same entry.
  ASSERT_EQ(C.LapTimes.size(), 4u);
  // Times are kept in whole milliseconds, so "40.5" seconds becomes 40500.
  EXPECT_EQ(Sec(C.LapTimes[1], "S1").SectionTime, 40500);
  EXPECT_EQ(Sec(C.LapTimes[1], "SP1").SectionTime, 12000);  // 0.5 mi at 150 mph
  // Laid end to end from the lap's start in column order.
  EXPECT_EQ(Sec(C.LapTimes[1], "S2").EndElapsed, 100000);
  EXPECT_EQ(Sec(C.LapTimes[1], "S2").StartElapsed, 40500);
  EXPECT_EQ(Sec(C.LapTimes[2], "SP1").SectionTime, 0);      // a speed of 0: skipped
  EXPECT_EQ(Sec(C.LapTimes[3], "S2").SectionTime, 0);       // empty field: untouched
  EXPECT_EQ(Sec(C.LapTimes[3], "SP1").SectionTime, 12000);  // the next field still goes to the next column
  EXPECT_EQ(C.LapTimes[2].LapStatus, "P");
  EXPECT_EQ(C.PitStops, 1);  // the in-lap imported twice is one stop
  EXPECT_EQ(C.LastPitLap, 2);
  ASSERT_EQ(C.PitStopList.size(), 1u);
  EXPECT_EQ(C.PitStopList[0].Section, "PT");
  // From the in-lap's last section (S2 starts at 210 - 110 + 45 s) to the
  // end of the out-lap's first (S1: 330 - 120 + 50 s).
  EXPECT_EQ(C.PitStopList[0].StartElapsed, 145000);
  EXPECT_EQ(C.PitStopList[0].EndElapsed, 260000);
  EXPECT_EQ(C.PitStopList[0].SectionTime, 115000);
  EXPECT_EQ(C.Status, "Active");
  EXPECT_EQ(C.FastTime, 100000);
  EXPECT_EQ(C.FastLap, 1);
  EXPECT_EQ(Sec(C.BestSectors, "S1").SectionTime, 40500);
  // The session lasts until the latest accepted row, lap 3 of car 7 at 5:30. Car 8 stands last in
  // the file with 1:30 and does not pull the value back.
  EXPECT_DOUBLE_EQ(LiveSession.ElapsedSeconds, 330);
  EXPECT_EQ(LiveSession.StatusText, "Finished");
  EXPECT_EQ(LiveSession.TrackStatus, "Green");
  // Every accepted row is logged, the repeated one included: four for car 7 and one for car 8. The
  // three rows with a bad lap number leave nothing.
  EXPECT_EQ(Query("SELECT COUNT(*) AS N FROM SessionLog", {"N"})[0][0], "5");
  // The stop is logged on the out-lap, lap 3, though the car came in on lap 2.
  EXPECT_EQ(Query("SELECT Lap, SectionTime FROM SectionLog WHERE Section = 'PIT'", {"Lap", "SectionTime"}),
            (std::vector<std::vector<std::string>>{{"3", "115000"}}));
  EXPECT_FALSE(Query("SELECT TimeLine FROM LineCrossingLog WHERE Number = '7' AND Lap = 1", {"TimeLine"}).empty());
}

TEST_F(CsvImportTest, ApplyRecalculatesRanksAndNamesTheDatabase) {
  LiveSession.EventName = "Sebring";
  LiveSession.SessionCode = "RMON";
  // The track already has two sections, so the third column, ACC, has to be added to it by the
  // import.
  TrackData.SectionList.resize(2);
  Process({
      // Every section whose type holds "S" has a column, the acceleration lane included.
      Header + ",\"S1\",\"S2\",\"ACC\"",
      "\"7\",\"GT\",\"A\",1,\"1:40.000\",\"1:40.000\",\"G\",\"T\",\"40.0\",\"55.0\",\"5.0\"",
      "\"8\",\"GT\",\"B\",1,\"1:41.000\",\"1:41.000\",\"G\",\"T\",\"41.0\",\"55.0\",\"5.0\"",
      "\"7\",\"GT\",\"A\",2,\"1:39.000\",\"3:19.000\",\"G\",\"T\",\"39.0\",\"56.0\",\"4.0\"",
      "\"8\",\"GT\",\"B\",2,\"1:45.000\",\"3:26.000\",\"G\",\"T\",\"45.0\",\"\",\"5.0\"",
  });
  // Both the name the import will choose and its backup name are taken. The existing file must
  // move to the backup name and replace the one marked "oldest" there.
  std::ofstream(Folder + "Sebring_Race_RRON.abs") << "older import";
  std::ofstream(Folder + "Sebring_Race_RRON_bak.abs") << "oldest";
  TImportPasses P;
  P.RaceRank = true;
  const std::vector<std::string> Log = ApplyImport(P);
  EXPECT_EQ(Log.front(), "Finalizing Import...");
  EXPECT_EQ(Log.back(), "Import applied. Close window to continue.");
  // The optimal lap adds the best time of each section over all laps: 39 + 55 + 4 = 98 s, faster
  // than either lap driven. For car 8 the empty S2 of lap 2 is no time of zero, so the 55 s of lap
  // 1 counts.
  EXPECT_EQ(CarOf("7").BestSectors.LapTime, 39000 + 55000 + 4000);
  EXPECT_EQ(CarOf("8").BestSectors.LapTime, 41000 + 55000 + 5000);
  // Car 7 completes lap 1 at 1:40 against 1:41 and lap 2 at 3:19 against 3:26, so it leads both.
  EXPECT_EQ(CarOf("7").LapsLed, 2);
  EXPECT_EQ(CarOf("8").LapsLed, 0);
  EXPECT_EQ(CarOf("7").SecondBestTime, 100000);
  EXPECT_EQ(SessionBestSectors.LapTime, 39000 + 55000 + 4000);
  // The name is built from the event, the run name and the new session code, RMON having become
  // RRON through the answer R.
  EXPECT_EQ(SessionDatabase->FileName(), Folder + "Sebring_Race_RRON.abs");
  std::ifstream Bak(Folder + "Sebring_Race_RRON_bak.abs");
  std::string Old;
  std::getline(Bak, Old);
  EXPECT_EQ(Old, "older import");
  // The working database is renamed and not copied, so its old name must be gone.
  EXPECT_FALSE(fs::exists(Folder + "database.abs"));
  // The gap is taken between elapsed times on the same lap: 3:26 minus 3:19 is 7 s, or 7000 ms.
  EXPECT_EQ(Query("SELECT Number, Rank, TimeBLeader FROM SessionLog WHERE Laps = 2 ORDER BY Rank",
                  {"Number", "Rank", "TimeBLeader"}),
            (std::vector<std::vector<std::string>>{{"7", "1", "0"}, {"8", "2", "7000"}}));
  EXPECT_EQ(Query("SELECT RunName, EventShortName FROM SessionInfo WHERE SessionCode = 'RRON'",
                  {"RunName", "EventShortName"}),
            (std::vector<std::vector<std::string>>{{"Race", "Sebring"}}));

  // A database already named after a session keeps its name.
  Process({Header, "\"9\",\"GT\",\"C\",1,\"1:40.000\",\"1:40.000\",\"G\",\"T\""});
  ApplyImport(TImportPasses{});
  EXPECT_EQ(SessionDatabase->FileName(), Folder + "Sebring_Race_RRON.abs");
}

TEST_F(CsvImportTest, AFileNamingALateLapCostsItsRowsNotTheLapNumber) {
  // 60 cars with one row each at lap 10,000 (about 4 KB): each car's lap
  // list reaches the lap, but only the block of laps the rows wrote is made,
  // and the race ranks are taken for the laps that have rows.
  std::vector<std::string> Lines{Header};
  // Car N finishes at 500000 + N seconds, so its rank on lap 10,000 equals its number. These times
  // stay below the limit of 604800 seconds, and 10,000 is the highest lap number accepted.
  for (int Car = 1; Car <= 60; ++Car)
    Lines.push_back("\"" + std::to_string(Car) + "\",\"GT\",\"D\",10000,\"1:40.000\",\"" +
                    std::to_string(500000 + Car) + ".000\",\"G\",\"T\"");
  // A second late lap for one car, so that the ranks must also be right on a lap where only a
  // single car has a row.
  Lines.push_back("\"1\",\"GT\",\"D\",9999,\"1:40.000\",\"499900.000\",\"G\",\"T\"");
  ASSERT_TRUE(Process(Lines).Processed);
  TImportPasses P;
  P.Crossings = P.Sections = P.PitStops = P.Laps = P.RaceRank = true;
  ApplyImport(P);
  size_t Cars = 0, Held = 0;
  for (const TCompetitorInfo& C : LiveCompetitors) {
    if (C.LapTimes.size() < 10001) continue;
    ++Cars;
    Held += C.LapTimes.HeldEntries();
  }
  EXPECT_EQ(Cars, 60u);
  // Two blocks per car leave room for rows that fall on either side of a block border. Full lists
  // would hold 60 * 10001 = 600060 entries.
  EXPECT_LE(Held, 2 * Cars * TLapTimesArray::kBlockSize);
  EXPECT_EQ(CarOf("1").LapTimes[10000].Rank, 1);
  EXPECT_EQ(CarOf("60").LapTimes[10000].Rank, 60);
  // Lap 9999 gives only car 1, and lap 10,000 gives cars 1 and 2, which makes three rows in this
  // order.
  EXPECT_EQ(Query("SELECT Number, Rank FROM SessionLog WHERE Laps >= 9999 AND Rank <= 2 ORDER BY Laps, Rank",
                  {"Number", "Rank"}),
            (std::vector<std::vector<std::string>>{{"1", "1"}, {"1", "1"}, {"2", "2"}}));
}

TEST_F(CsvImportTest, OptimalLapNeedsEverySectionAndCrossingsWithoutTimeOfDayKeepTheirTimes) {
  TrackData.SectionList.resize(2);
  // S2 is left empty, so car 7 never gets a time for it and no optimal lap can be added up. It
  // must stay 0 and not show the 40 s of S1 alone.
  Process({Header + ",\"S1\",\"S2\"", "\"7\",\"GT\",\"A\",1,\"1:40.000\",\"1:40.000\",\"G\",\"T\",\"40.0\",\"\""});
  LiveSession.StartTime = 28800000;
  // Read before ApplyImport, which must not shift the crossing by the start time just set. The -1
  // stands for a lap without crossings, and the last check rules it out so that the comparison
  // cannot pass on nothing.
  const int64_t Before =
      CarOf("7").LapTimes[1].Crossings.empty() ? -1 : CarOf("7").LapTimes[1].Crossings[0].ElapsedTime;
  ApplyImport(TImportPasses{});
  EXPECT_EQ(CarOf("7").BestSectors.LapTime, 0);
  ASSERT_FALSE(CarOf("7").LapTimes[1].Crossings.empty());
  EXPECT_EQ(CarOf("7").LapTimes[1].Crossings[0].ElapsedTime, Before);
  EXPECT_GE(Before, 0);
}

// Fields past the header are left out with one line-numbered message (a
// stray "0" there used to land in the pit section the track build added and
// make a pit stop), and a time that is not finite or beyond any session
// refuses its line before it changes anything.
TEST_F(CsvImportTest, FieldsPastTheHeaderAndImpossibleTimes) {
  const std::string Lap = "\"7\",\"GT\",\"A\",1,\"1:40.000\",\"1:40.000\",\"G\",\"T\",\"40.0\",\"60.0\"";
  // Three rows repeat one valid lap with different surplus fields; only those with content are
  // counted, so "0", "5.000" and an empty one make 2. The rows of car 9 then put an impossible
  // time in the lap time, the session time and a section in turn.
  const TCsvProcessResult R = Process({
      Header + ",\"S1\",\"S2\"",
      Lap + ",\"0\"",
      Lap + ",\"0\",\"5.000\",\"\"",
      Lap + ",,",  // empty fields past the header say nothing
      "\"9\",\"GT\",\"B\",1,\"1e300\",\"1:40.000\",\"G\",\"T\"",
      "\"9\",\"GT\",\"B\",1,\"1:40.000\",\"99999999:00:00\",\"G\",\"T\"",
      "\"9\",\"GT\",\"B\",1,\"1:40.000\",\"1:40.000\",\"G\",\"T\",\"1e300\",\"1.0\"",
      "\"9\",\"GT\",\"B\",1,\"1:40.000\",\"1:40.000\",\"G\",\"T\",\"-1e300\",\"1.0\"",
  });
  ASSERT_TRUE(R.Processed);
  EXPECT_EQ(std::vector<std::string>(R.Output.end() - 6, R.Output.end()),
            (std::vector<std::string>{
                "Line 2: 1 field beyond the header ignored.",
                "Line 3: 2 fields beyond the header ignored.",
                "Line 5: time \"1e300\" is not a time within 604800 seconds; skipped.",
                "Line 6: time \"99999999:00:00\" is not a time within 604800 seconds; skipped.",
                "Line 7: time \"1e300\" is not a time within 604800 seconds; skipped.",
                "Line 8: time \"-1e300\" is not a time within 604800 seconds; skipped.",
            }));
  // Every row of car 9 is refused, so the car must not exist at all: a row's times are checked
  // before its car is created.
  EXPECT_EQ(std::count_if(LiveCompetitors.begin(), LiveCompetitors.end(),
                          [](const TCompetitorInfo& C) { return C.Number == "9"; }),
            0)
      << "a refused line adds no car";
  const TCompetitorInfo& C = CarOf("7");
  ASSERT_EQ(C.LapTimes.size(), 2u);
  for (size_t K = 0; K < TrackData.SectionList.size(); ++K) {
    const std::string& Name = TrackData.SectionList[K].Name;
    const int32_t T = K < C.LapTimes[1].Sections.size() ? C.LapTimes[1].Sections[K].SectionTime : 0;
    // Any section the track build added beside S1 and S2 has to stay at 0, which shows that no
    // surplus field was stored in it.
    EXPECT_EQ(T, Name == "S1" ? 40000 : Name == "S2" ? 60000 : 0) << Name;
  }
  EXPECT_EQ(C.LapTimes[1].LapStatus, "T");
  EXPECT_EQ(Query("SELECT COUNT(*) AS N FROM SectionLog WHERE Section NOT IN ('S1', 'S2')", {"N"})[0][0], "0");
  TImportPasses P;
  // These passes work from the stored sections and crossings, so a stray pit time would turn into
  // a pit stop here at the latest.
  P.Sections = P.Crossings = true;
  ApplyImport(P);
  EXPECT_EQ(CarOf("7").PitStops, 0);
}

// What our own lap CSV writes ("." decimals) is read on every locale, and a
// comma field written under a comma locale too.
TEST_F(CsvImportTest, DotDecimalsReadOnACommaLocale) {
  // This switches the number format of the whole process when it succeeds, so the import below
  // runs with a decimal comma.
  if (!UseCommaLocale()) GTEST_SKIP() << "no comma locale installed";
  TrackData.SectionList.resize(3);
  TrackData.SectionList[2].Length = 0.5;
  TrackData.SectionList[2].SectionType = "LT";
  const TCsvProcessResult R = Process({
      Header + ",\"S1\",\"S2\",\"SP1\"",
      "\"40\",\"GT\",\"A\",1,\"1:40.500\",\"1:40.500\",\"G\",\"T\",\"40.250\",\"60.250\",\"150.0\"",
      "\"40\",\"GT\",\"A\",2,\"1:41,500\",\"3:22,000\",\"G\",\"T\",\"41,5\",\"60,0\",\"150,0\"",
  });
  // Restored straight after the import and ahead of the first ASSERT, because a failed ASSERT
  // leaves the test at once and would hand the comma locale on to the tests after it.
  std::setlocale(LC_NUMERIC, "C");
  ASSERT_TRUE(R.Processed);
  const TCompetitorInfo& C = CarOf("40");
  ASSERT_EQ(C.LapTimes.size(), 3u);
  EXPECT_EQ(C.LapTimes[1].LapTime, 100500);
  EXPECT_EQ(C.LapTimes[1].ElapsedTime, 100500);
  EXPECT_EQ(C.LapTimes[2].LapTime, 101500);
  EXPECT_EQ(C.LapTimes[2].ElapsedTime, 202000);
  EXPECT_EQ(Sec(C.LapTimes[1], "S1").SectionTime, 40250);
  EXPECT_EQ(Sec(C.LapTimes[1], "SP1").SectionTime, 12000);
  // "41,5" is one field because it is quoted, and its comma is read as the decimal sign. Reading
  // that stopped at the comma would give 41000.
  EXPECT_EQ(Sec(C.LapTimes[2], "S1").SectionTime, 41500);
  EXPECT_EQ(Sec(C.LapTimes[2], "SP1").SectionTime, 12000);
  EXPECT_EQ(C.FastTime, 100500);
}

// With the Sections pass, a pit section the export wrote as 0.000 is no
// pass through the pit lane: only the lap with a pit time is a pit lap.
TEST_F(CsvImportTest, AZeroSectionTimeIsNoCrossing) {
  // Only lap 3 has time in the pit section: 40 + 60 + 30 s make up its 2:10. The other laps carry
  // an explicit 0.000 there, not an empty field.
  Process({
      Header + ",\"S1\",\"S2\",\"PIT\"",
      "\"7\",\"GT\",\"A\",1,\"1:40.000\",\"1:40.000\",\"G\",\"T\",\"40.000\",\"60.000\",\"0.000\"",
      "\"7\",\"GT\",\"A\",2,\"1:40.000\",\"3:20.000\",\"G\",\"T\",\"40.000\",\"60.000\",\"0.000\"",
      "\"7\",\"GT\",\"A\",3,\"2:10.000\",\"5:30.000\",\"G\",\"T\",\"40.000\",\"60.000\",\"30.000\"",
      "\"7\",\"GT\",\"A\",4,\"1:40.000\",\"7:10.000\",\"G\",\"T\",\"40.000\",\"60.000\",\"0.000\"",
  });
  // The zero times are already kept out of the log by the import itself, before any pass runs.
  EXPECT_EQ(Query("SELECT Lap FROM SectionLog WHERE Section = 'PIT'", {"Lap"}),
            (std::vector<std::vector<std::string>>{{"3"}}));
  TImportPasses P;
  P.Sections = true;
  ApplyImport(P);
  int PitLaps = 0;
  for (const TLapTimes& L : CarOf("7").LapTimes) PitLaps += L.LapStatus == "P";
  EXPECT_EQ(PitLaps, 1);
  EXPECT_EQ(CarOf("7").PitStops, 1);
}

// The recorded Sebring session exported by our own lap CSV and imported again,
// in the C locale and in a comma locale, with every pass the import window
// offers: each car's laps come back with their lap and elapsed times, pit
// laps and section times, the timed sections among them.
TEST(CsvImportRoundTrip, TheSebringSessionComesBackThroughItsOwnLapCsv) {
  char Pattern[] = "/tmp/korvane_roundtrip_XXXXXX";
  const std::string Folder = std::string(mkdtemp(Pattern)) + "/";
  DataFolder = DatabasesFolder = Folder;
  SettingsBase = Folder + "Korvane";
  DecodeRecordedFeed(KORVANE_FEEDS_DIR, "2009_Sebring_ALMS_Session_4.txt");
  LiveSession.Decimals = 3;
  const std::string Csv = SaveCSV(nullptr, Folder, false);
  std::vector<std::string> Sections;
  for (const TSectionData& Sec : TrackData.SectionList)
    if (Sec.Name != "LAP") Sections.push_back(Sec.Name);
  // What the export should bring back, copied by value because the live cars are cleared before
  // each import. Both maps are keyed by lap number, and the splits follow the order of Sections.
  struct TCar {
    std::map<int32_t, std::tuple<int64_t, int64_t, std::string>> Laps;
    std::map<int32_t, std::vector<int32_t>> Splits;
    int64_t Fastest = 0;
  };
  std::map<std::string, TCar> Exported;
  size_t Timed = 0;  // section times that are not zero
  // Entry 0 and the last entry of each list are left out: with five entries, laps 1 to 3 are
  // expected back.
  for (const TCompetitorInfo& C : LiveCompetitors)
    for (size_t L = 1; L + 1 < C.LapTimes.size(); ++L) {
      const TLapTimes& Lap = C.LapTimes[L];
      if (Lap.LapTime <= 0) continue;
      TCar& E = Exported[C.Number];
      E.Laps[int32_t(L)] = {Lap.LapTime, Lap.ElapsedTime, Lap.LapStatus == "P" ? "P" : "T"};
      std::vector<int32_t>& Splits = E.Splits[int32_t(L)];
      for (size_t K = 0; K < TrackData.SectionList.size(); ++K)
        if (TrackData.SectionList[K].Name != "LAP") {
          const int32_t T = K < Lap.Sections.size() ? Lap.Sections[K].SectionTime : 0;
          // A split of exactly 3600000 is expected back as 0, the same as a section without a
          // time, and so it does not count as timed.
          Splits.push_back(T == 3600000 ? 0 : T);
          Timed += Splits.back() > 0;
        }
      if (E.Fastest == 0 || Lap.LapTime < E.Fastest) E.Fastest = Lap.LapTime;
    }
  // Without enough cars and real section times the comparisons below could pass on almost empty
  // data.
  ASSERT_GT(Exported.size(), 10u);
  ASSERT_GT(Timed, 50u) << "the export holds real section times";

  std::vector<std::string> Locales = {"C"};
  // Called with a null pointer, setlocale only returns the name of the current locale, here the
  // one UseCommaLocale has just set. The name is kept so that the loop can switch back to it.
  if (UseCommaLocale()) Locales.push_back(std::setlocale(LC_NUMERIC, nullptr));
  // The file is exported once and imported in every combination of locale and pass selection, two
  // or four times in all.
  for (const std::string& Locale : Locales)
  for (const bool AllPasses : {false, true}) {
    SCOPED_TRACE("locale " + Locale + (AllPasses ? ", every pass" : ", the passes checked at first"));
    std::setlocale(LC_NUMERIC, Locale.c_str());
    size_t ExportedPitLaps = 0, ImportedPitLaps = 0;
    // Into an empty session, with every pass of the import window.
    ResetSessionModel();
    // Every round needs a new database under the same name. Removing a file that is not there is
    // no error, so this also works if ApplyImport has renamed the last one.
    fs::remove(Folder + "database.abs");
    OpenSessionDatabase(Folder + "database.abs", true);
    std::vector<std::string> Lines;
    ASSERT_TRUE(LoadCsvFile(Csv, Lines));
    TScriptedPrompts Prompts;
    Prompts.Expect(TPromptAnswer::Input("T"));
    ASSERT_TRUE(ProcessCsvLines(Lines, Prompts).Processed);
    TImportPasses Passes;
    if (AllPasses) Passes.Crossings = Passes.Sections = Passes.PitStops = Passes.Laps = Passes.RaceRank = true;
    ApplyImport(Passes);
    // Columns[I] is the index in the rebuilt track of the section Sections[I], since the import
    // may order them differently. A missing or doubled name would shift the pairs, and the size
    // check stops the test before they are compared.
    std::vector<size_t> Columns;
    for (const std::string& Name : Sections)
      for (size_t K = 0; K < TrackData.SectionList.size(); ++K)
        if (TrackData.SectionList[K].Name == Name) Columns.push_back(K);
    ASSERT_EQ(Columns.size(), Sections.size());
    for (const auto& [Number, E] : Exported) {
      SCOPED_TRACE("car " + Number);
      const auto It = std::find_if(LiveCompetitors.begin(), LiveCompetitors.end(),
                                   [&](const TCompetitorInfo& C) { return C.Number == Number; });
      ASSERT_NE(It, LiveCompetitors.end());
      size_t Imported = 0;
      // All entries are counted, not just the expected laps, so a lap the import invented is
      // noticed as well.
      for (size_t L = 0; L < It->LapTimes.size(); ++L) Imported += It->LapTimes[L].LapTime > 0;
      EXPECT_EQ(Imported, E.Laps.size());
      for (const auto& [Lap, Times] : E.Laps) {
        ASSERT_LT(size_t(Lap), It->LapTimes.size());
        const TLapTimes& L = It->LapTimes[Lap];
        EXPECT_EQ(L.LapTime, std::get<0>(Times)) << "lap " << Lap;
        EXPECT_EQ(L.ElapsedTime, std::get<1>(Times)) << "lap " << Lap;
        // The Sections pass also makes pit laps of the laps around a pass
        // through the pit lane (the out-lap's row ends the stop): there a
        // pit lap must stay one, and the field is counted below.
        if (AllPasses)
          EXPECT_TRUE(std::get<2>(Times) != "P" || L.LapStatus == "P") << "lap " << Lap;
        else
          EXPECT_EQ(L.LapStatus, std::get<2>(Times)) << "lap " << Lap;
        // Both counters run over all cars of the round, because with every pass a single lap may
        // rightly differ in its pit mark.
        ExportedPitLaps += std::get<2>(Times) == "P";
        ImportedPitLaps += L.LapStatus == "P";
        const std::vector<int32_t>& Splits = E.Splits.at(Lap);
        for (size_t I = 0; I < Columns.size(); ++I)
          EXPECT_EQ(Columns[I] < L.Sections.size() ? L.Sections[Columns[I]].SectionTime : 0, Splits[I])
              << "lap " << Lap << " " << Sections[I];
      }
      EXPECT_EQ(It->BestLap.LapTime, E.Fastest);
      EXPECT_EQ(It->FastTime, E.Fastest);
    }
    EXPECT_GT(ExportedPitLaps, 10u);
    // Each exported pit lap may bring in the lap before it and the lap after it, hence the factor
    // of three: 12 exported pit laps allow at most 36.
    EXPECT_LE(ImportedPitLaps, 3 * ExportedPitLaps) << "a section without a time is no pass through the pit lane";
    // Closed at the end of every round, so that the next one can delete the file and open a new
    // database.
    CloseSessionDatabase();
  }
  // The last round may have left the comma locale set, and it would apply to every later test in
  // the process.
  std::setlocale(LC_NUMERIC, "C");
  fs::remove_all(Folder);
}

}  // namespace
