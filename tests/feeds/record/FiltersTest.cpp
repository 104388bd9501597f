// The record-filter boxes as settings: defaults, section "RMON", the
// end-of-session time-out, the fallback settings file, and the boxes that
// change how records are read.

#include <fstream>

#include "DecoderTest.h"
#include "model/CompetitorRecords.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveSessionRecord.h"
#include "platform/ini/IniFile.h"

using FilterTest = DecoderTest;

// Filter boxes are loaded from an ini file, switched, saved, and checked for their effect on
// decoding. Tests about files give a decoder of their own a temporary folder, while the others use
// the fixture's decoder, created without a settings path. CreateFilters has to run before boxes
// are read or saved. Some boxes also act on shared state, such as the run type in LiveSession.
TEST_F(FilterTest, DefaultsWithoutASettingsSection) {
  TempFolder settings;
  { std::ofstream(settings.File("Korvane.ini")) << "[Other]\nKey=1\n"; }
  TRMON d;
  d.CreateFilters(settings.File("Korvane"));
  ASSERT_EQ(d.InputFilters.size(), 18u);
  for (int32_t i = 0; i < 18; ++i) {
    SCOPED_TRACE(i);
    // Boxes 12 to 15 start off and the other 14 on.
    const bool on = i <= 11 || i == 16 || i == 17;
    EXPECT_EQ(d.Filter(i), on);
    EXPECT_EQ(d.InputFilters[i].Caption, kRecordFilterCaptions[i]);
  }
  EXPECT_EQ(d.InputFilters[7].Caption, "$H/$Q - Practice/Qualifying Info");
  EXPECT_EQ(d.InputFilters[14].Caption, "tab delimiter");
  EXPECT_EQ(d.delimiter, ",");
  EXPECT_EQ(d.EndOfSessionTimeout, 600000);
  EXPECT_EQ(WriteToDatabase, 1);
  EXPECT_EQ(LiveSession.Decimals, 3);
}

TEST_F(FilterTest, StoredStatesAndTimeout) {
  struct Case {
    const char* text;
    bool tab;
    bool names;
    int32_t timeout;
  };
  // Section and key names match in either case, and "True" counts as on. A time-out of 60000 is
  // raised to 120000, 300000 is kept, and text that is no number gives the default 600000.
  const Case cases[] = {
      {"[RMON]\ntab delimiter=1\n$A - Names=0\nEndOfSessionTimeout=300000\n", true, false, 300000},
      {"[rmon]\nTAB DELIMITER=True\nEndOfSessionTimeout=60000\n", true, true, 120000},
      {"[RMON]\nEndOfSessionTimeout=abc\n", false, true, 600000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TempFolder settings;
    // The stream is a temporary, so the file is written and closed by the end of this statement,
    // before CreateFilters reads it.
    std::ofstream(settings.File("Korvane.ini")) << c.text;
    TRMON d;
    d.CreateFilters(settings.File("Korvane"));
    EXPECT_EQ(d.Filter(TRMON::BoxTabDelimiter), c.tab);
    EXPECT_EQ(d.delimiter, c.tab ? "\t" : ",");
    EXPECT_EQ(d.Filter(TRMON::BoxNames), c.names);
    EXPECT_EQ(d.EndOfSessionTimeout, c.timeout);
  }
}

TEST_F(FilterTest, SavingWritesEveryBoxAndTheRaisedTimeout) {
  TempFolder settings;
  std::ofstream(settings.File("Korvane.ini")) << "[Application]\nKeep=yes\n[RMON]\nEndOfSessionTimeout=60000\n";
  TRMON d;
  d.CreateFilters(settings.File("Korvane"));
  // The delimiter rule flips the box; the flip is what gets stored.
  d.SetFilter(TRMON::BoxTabDelimiter, true);
  ASSERT_TRUE(d.SaveSettings());
  IniFile ini(settings.File("Korvane.ini"));
  EXPECT_EQ(ini.ReadString("Application", "Keep", ""), "yes");
  EXPECT_EQ(ini.ReadInteger("RMON", "EndOfSessionTimeout", 0), 120000);
  EXPECT_EQ(ini.ReadString("RMON", "tab delimiter", ""), "1");
  EXPECT_EQ(ini.ReadString("RMON", "OverRide Flag", ""), "0");
  EXPECT_EQ(ini.ReadString("RMON", "$L - Line Crossing", ""), "1");
  // One key for each of the 18 boxes, plus the time-out.
  EXPECT_EQ(ini.ReadSection("RMON").size(), 19u);
}

TEST_F(FilterTest, ExecutableSettingsAreTheFallback) {
  TempFolder settings;
  std::ofstream(settings.File("korvane.exe.ini")) << "[RMON]\nLap Rank=1\n";
  {
    TRMON d;
    d.CreateFilters(settings.File("Korvane"), settings.File("korvane.exe"));
    EXPECT_TRUE(d.Filter(TRMON::BoxLapRank));
    // The stored box takes effect on loading: the run type is a race without any call to
    // SetFilter.
    EXPECT_EQ(LiveSession.RunType, "R");
    ASSERT_TRUE(d.SaveSettings());
  }
  EXPECT_TRUE(std::filesystem::exists(settings.File("Korvane.ini")));
  // Once the settings base's file exists it wins.
  std::ofstream(settings.File("Korvane.ini")) << "[RMON]\nLap Rank=0\n";
  TRMON d;
  d.CreateFilters(settings.File("Korvane"), settings.File("korvane.exe"));
  // The executable's file still says 1, so an off box shows which file was read.
  EXPECT_FALSE(d.Filter(TRMON::BoxLapRank));
}

TEST_F(FilterTest, LapRankForcesARace) {
  Decode("$B,3,\"Friday Practice 2\"");
  ASSERT_EQ(LiveSession.RunType, "P");
  decoder.SetFilter(TRMON::BoxLapRank, true);
  EXPECT_EQ(LiveSession.RunType, "R");
  decoder.SetFilter(TRMON::BoxLapRank, false);
  EXPECT_EQ(LiveSession.RunType, "P");
  // The default session reset keeps a forced race.
  decoder.SetFilter(TRMON::BoxLapRank, true);
  // Set by hand, so that the "R" after the reset can come only from the box.
  LiveSession.RunType = "Q";
  decoder.ResetSession();
  EXPECT_EQ(LiveSession.RunType, "R");
}

TEST_F(FilterTest, ReleasedFiltersReadNothing) {
  decoder.ReleaseFilters();
  EXPECT_TRUE(decoder.InputFilters.empty());
  EXPECT_FALSE(decoder.Filter(TRMON::BoxNames));
  // With the boxes gone the names record gives 0 and adds no car; with default filters a record
  // like it gives 1.
  EXPECT_EQ(Decode("$A,\"12\",\"12\",1234,\"Jo\",\"Smith\",\"\",1"), 0);
  EXPECT_TRUE(LiveCompetitors.empty());
}
