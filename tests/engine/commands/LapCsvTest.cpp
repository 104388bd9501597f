// The lap export: the header and line layout on a small session, the
// section filters, and the recorded Sebring session written to a file.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/commands/LapCsv.h"
#include "common/DataFolder.h"
#include "feeds/record/RecordDecoder.h"
#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "store/SessionDatabase.h"
#include "support/RecordedFeed.h"
#include "support/ScriptedPrompts.h"

namespace {

// Exports laps as CSV from a small hand-made session and from a recorded one, and checks the text,
// the file names and the encoding. LapCsvText builds the text from the live cars, the track's
// section list and the session's decimals; SaveCSV puts it into a file named by the dialog or by
// default. These inputs are globals, so the fixture resets and fills them before each of its
// tests, while the recorded session fills them through the decoder. This helper cuts the text at
// each CR LF, and a last piece without one fails the test.
std::vector<std::string> Lines(const std::string& Text) {
  std::vector<std::string> Out;
  size_t Start = 0;
  for (size_t End; (End = Text.find("\r\n", Start)) != std::string::npos; Start = End + 2)
    Out.push_back(Text.substr(Start, End - Start));
  EXPECT_EQ(Start, Text.size()) << "every line ends with CR LF";
  return Out;
}

TSectionData Section(const std::string& Name, const std::string& Type) {
  TSectionData S;
  S.Name = Name;
  S.SectionType = Type;
  return S;
}

// Where becomes the Location column and Flag the Flag column. The section times must be in the
// order of the track's section list, because they are matched by position.
TLapTimes Lap(int64_t LapTime, int64_t Elapsed, const std::string& Flag, const std::string& Where,
              std::vector<int32_t> Sections) {
  TLapTimes L;
  L.LapTime = LapTime;
  L.ElapsedTime = Elapsed;
  L.TrackStatus = Flag;
  L.LapStatus = Where;
  // The quotes inside the name test the escaping: in the output each one is doubled.
  L.Driver = "Ann \"Fast\" Lee";
  for (int32_t T : Sections) {
    TSectionTimes S;
    S.SectionTime = T;
    L.Sections.push_back(S);
  }
  return L;
}

// One car has five lap entries, of which only laps 1 and 3 may be exported. Times are in
// thousandths with TimeFactor 1, so 95500 prints as 1:35.500.
class LapCsvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CloseSessionDatabase();
    ResetLiveModel();
    ResetSessionInfo();
    LiveSession.TimeFactor = 1;
    LiveSession.Decimals = 3;
    // The four types exercise the column choice: LAP never gets a column, and T1 only when the
    // flag passed to LapCsvText is false.
    TrackData.SectionList = {Section("S1", "S"), Section("LAP", "L"), Section("T1", "T"), Section("SPD", "SP")};
    TCompetitorInfo C;
    C.Number = "7";
    C.ClassName = "GT";
    C.LapTimes.resize(1);  // lap 0, the start
    C.LapTimes.push_back(Lap(95500, 95500, "G", "T", {40000, 95500, 3600000, 0}));
    C.LapTimes.push_back(Lap(0, 95500, "Y", "P", {}));                        // no lap time: not exported
    C.LapTimes.push_back(Lap(3725250, 3820750, "K", "INVALIDATED", {1250}));  // short section list
    C.LapTimes.push_back(Lap(90000, 3910750, "G", "T", {1}));                 // the last entry: not exported
    LiveCompetitors.push_back(C);
  }
};

TEST_F(LapCsvTest, HeaderLinesAndSectionFilters) {
  const std::vector<std::string> All = Lines(LapCsvText(false));
  // The header plus laps 1 and 3. Lap numbers are positions in LapTimes, so skipping lap 2 does
  // not renumber lap 3.
  ASSERT_EQ(All.size(), 3u);
  EXPECT_EQ(All[0],
            "\"Car\",\"Class\",\"Driver\",\"Lap\",\"Lap Time\",\"Session Time\",\"Flag\",\"Location\","
            "\"S1\",\"T1\",\"SPD\"");
  // A section of exactly 3600 s is the no-time mark: 0 with the decimals.
  EXPECT_EQ(All[1],
            "\"7\",\"GT\",\"Ann \"\"Fast\"\" Lee\",1,\"1:35.500\",\"1:35.500\",\"Green\",\"Track\","
            "40.000,0.000,0.000");
  // 3725250 ms is 1 h, 2 min and 5.25 s, so hours appear once they are needed. The two sections
  // absent from this lap are filled with zeros.
  EXPECT_EQ(All[2],
            "\"7\",\"GT\",\"Ann \"\"Fast\"\" Lee\",3,\"1:02:05.250\",\"1:03:40.750\",\"Finish\","
            "\"INVALIDATED\",1.250,0.000,0.000");
  // The short section list was made as long as the track's.
  EXPECT_EQ(LiveCompetitors[0].LapTimes[3].Sections.size(), 4u);

  // With true the T1 column goes, while S1 and SPD stay.
  const std::vector<std::string> Basic = Lines(LapCsvText(true));
  ASSERT_EQ(Basic.size(), 3u);
  EXPECT_EQ(Basic[0],
            "\"Car\",\"Class\",\"Driver\",\"Lap\",\"Lap Time\",\"Session Time\",\"Flag\",\"Location\",\"S1\",\"SPD\"");
  // The last quote followed by a comma closes the Location field, so the rest of the line holds
  // just the section values.
  EXPECT_EQ(Basic[1].substr(Basic[1].rfind("\","), std::string::npos), "\",40.000,0.000");

  // Decimals is read at each export and applies to lap, session and section times alike.
  LiveSession.Decimals = 1;
  EXPECT_EQ(Lines(LapCsvText(true))[1],
            "\"7\",\"GT\",\"Ann \"\"Fast\"\" Lee\",1,\"1:35.5\",\"1:35.5\",\"Green\","
            "\"Track\",40.0,0.0");
}

TEST(LapCsvWords, FlagsAndLocations) {
  // Each status goes through both functions. One that a function has no word for comes back
  // unchanged, so "G" stays "G" as a location and "T" stays "T" as a flag; only the empty status
  // turns into "Unknown" in both.
  const struct {
    const char* Status;
    const char* Flag;
    const char* Location;
  } Cases[] = {
      {"G", "Green", "G"},
      {"Y", "Yellow", "Y"},
      {"R", "Red", "R"},
      {"U", "Unflagged", "U"},
      {"K", "Finish", "K"},
      {"", "Unknown", "Unknown"},
      {"T", "T", "Track"},
      {"P", "P", "Pit"},
      {"TOWLAP", "TOWLAP", "Track"},
      {"Checkered", "Checkered", "Checkered"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Status);
    EXPECT_EQ(CsvFlagText(C.Status), C.Flag);
    EXPECT_EQ(CsvLocationText(C.Status), C.Location);
  }
}

TEST_F(LapCsvTest, DefaultNameAndTheSaveDialog) {
  char Pattern[] = "/tmp/korvane_csv_XXXXXX";
  const std::string Folder = std::string(mkdtemp(Pattern)) + "/";
  LiveSession.EventName = "12 Hours: Sebring";
  LiveSession.RunName = "Race";
  LiveSession.RunType = "R";
  // The colon, which Windows does not allow in file names, becomes an underscore, while blanks are
  // kept.
  EXPECT_EQ(DefaultCsvFileName(Folder, EncodeDate(2009, 3, 21)), Folder + "12 Hours_ Sebring-Race_R_2009-03-21.csv");

  TScriptedPrompts Prompts;
  // A cancelled dialog gives an empty name and writes nothing.
  Prompts.Expect(TPromptAnswer::Cancelled(TPromptKind::SaveFile));
  EXPECT_EQ(SaveCSV(&Prompts, Folder, false), "");
  EXPECT_TRUE(std::filesystem::is_empty(Folder));

  const std::string Chosen = Folder + "laps.csv";
  Prompts.Expect(TPromptAnswer::SaveFile(Chosen));
  EXPECT_EQ(SaveCSV(&Prompts, Folder, false), Chosen);
  // The cancelled dialog counts as asked too, so the second one is at index 1. It must have
  // offered the default name, which carries only the date and so is the same when worked out
  // again.
  ASSERT_EQ(Prompts.Asked(TPromptKind::SaveFile).size(), 2u);
  EXPECT_EQ(Prompts.Asked(TPromptKind::SaveFile)[1].Shown, DefaultCsvFileName(Folder, Now()));

  // Without a dialog (the session close) the default name is written.
  EXPECT_EQ(SaveCSV(nullptr, Folder, false), DefaultCsvFileName(Folder, Now()));
  EXPECT_TRUE(std::filesystem::exists(DefaultCsvFileName(Folder, Now())));
  std::filesystem::remove_all(Folder);
}

TEST_F(LapCsvTest, NonAsciiTextIsWrittenInWindows1252) {
  char Pattern[] = "/tmp/korvane_csv_XXXXXX";
  const std::string Folder = std::string(mkdtemp(Pattern)) + "/";
  // One character in two UTF-8 bytes. In the file it has to be the single byte E9, with the
  // closing quote right behind it.
  LiveCompetitors[0].LapTimes[1].Driver = "Jos\xC3\xA9";  // "José" in UTF-8
  const std::string Path = SaveCSV(nullptr, Folder, true);
  std::ifstream In(Path, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  EXPECT_NE(S.str().find("\"Jos\xE9\""), std::string::npos);
  std::filesystem::remove_all(Folder);
}

TEST(LapCsvSebring, EveryTimedLapOfTheRecordedSessionIsOneLine) {
  char Pattern[] = "/tmp/korvane_csv_XXXXXX";
  const std::string Folder = std::string(mkdtemp(Pattern)) + "/";
  DataFolder = Folder;
  DecodeRecordedFeed(KORVANE_FEEDS_DIR, "2009_Sebring_ALMS_Session_4.txt");

  // Counts the lines to expect by the export's own rule: no lap 0, no last entry, no lap without a
  // time. L + 1 < size() also copes with a car that has no laps, where size() - 1 would wrap
  // around.
  size_t Expected = 0;
  for (const TCompetitorInfo& C : LiveCompetitors)
    for (size_t L = 1; L + 1 < C.LapTimes.size(); ++L) Expected += C.LapTimes[L].LapTime > 0;
  // Without this, a recording that decoded to nothing would pass with a header alone.
  ASSERT_GT(Expected, 100u);

  const std::string Path = SaveCSV(nullptr, Folder, false);
  std::ifstream F(Path, std::ios::binary);
  std::stringstream Text;
  Text << F.rdbuf();
  const std::vector<std::string> All = Lines(Text.str());
  ASSERT_EQ(All.size(), Expected + 1);
  // Eight fixed columns, Car to Location, plus one for each section not named LAP.
  size_t Columns = 8;
  for (const TSectionData& Sec : TrackData.SectionList) Columns += Sec.Name != "LAP";
  for (const std::string& Line : All) {
    size_t Fields = 1;
    bool Quoted = false;
    for (char C : Line) {
      // Commas count only outside quotes. A doubled quote inside a name flips the state twice and
      // so leaves it as it was.
      if (C == '"') Quoted = !Quoted;
      if (C == ',' && !Quoted) ++Fields;
    }
    ASSERT_EQ(Fields, Columns) << Line;
  }
  std::filesystem::remove_all(Folder);
}

}  // namespace
