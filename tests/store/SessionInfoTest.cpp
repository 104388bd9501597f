/*
 * Checks that track and section data survive a trip through the session database and the track
 * definition file. The tests fill the global TrackData and call SaveSessionInfo, or write table
 * rows by hand, then inspect the stored rows or call LoadSessionInfo and look at TrackData and
 * LiveSession. Because those globals carry over from step to step, a test resets them wherever a
 * leftover value could pass for a loaded one. Loading also switches the table object it is given
 * from SessionInfo to SectionInfo, so a second load needs the table switched back first.
 */
#include "store/SessionInfo.h"

#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/TrackSections.h"
#include "platform/ini/IniFile.h"
#include "store/SessionStoreFixture.h"

namespace {

// The length is in miles as in the model, whereas a SectionInfo row holds inches.
TSectionData Section(const std::string& name, double miles, const std::string& start, const std::string& end,
                     const std::string& alias = {}) {
  TSectionData s;
  s.Name = name;
  s.Length = miles;
  s.StartLine = start;
  s.EndLine = end;
  s.Alias = alias;
  return s;
}

class SessionInfoTest : public SessionStoreFixture {
 protected:
  void SetUp() override {
    SessionStoreFixture::SetUp();
    OpenSessionDatabase("info.abs", true);
    // The aliases are read back from track.ini in this same folder, so this path has to be set
    // before a test saves.
    TrackMapFile = dir.File("track.csv");
    LiveSession.SessionCode = "Q1";
  }
  void TearDown() override {
    TrackMapFile.clear();
    SessionStoreFixture::TearDown();
  }
  // Takes inches because it bypasses SaveSessionInfo and its conversion from miles. A null start
  // or end leaves that field unset in the new row.
  void AddSectionRow(const char* name, int32_t inches, const char* start, const char* end) {
    SectionInfoTable->Append();
    SectionInfoTable->Set("SessionCode", "Q1");
    SectionInfoTable->Set("Name", name);
    SectionInfoTable->Set("Length", inches);
    if (start) SectionInfoTable->Set("Start", start);
    if (end) SectionInfoTable->Set("End", end);
    SectionInfoTable->Post();
  }
  // Length and venue are DbValue so that a test can store a whole number, a real number or a null.
  // The table object must still be on SessionInfo when this is called.
  void AddInfoRow(DbValue length, DbValue venue) {
    SessionInfoTable->Append();
    SessionInfoTable->Set("SessionCode", "Q1");
    SessionInfoTable->Set("TrackName", "Speedway");
    SessionInfoTable->Set("TrackLength", length);
    SessionInfoTable->Set("Venue", venue);
    SessionInfoTable->Set("PitLaps", 4);
    SessionInfoTable->Post();
  }
};

TEST_F(SessionInfoTest, SavedSectionsAndAliasesReadBack) {
  TrackData.TrackName = "Speedway";
  TrackData.Venue = "O";
  TrackData.Length = 2.5;
  TrackData.Sections = 2;
  TrackData.SectionList = {Section("S01", 0.5, "SFT", "T1", "Turn 1"), Section("S02", 2.0, "T1", "SFT", "Back")};
  SaveSessionInfo();
  SaveSessionInfo();  // the same rows again, not added twice
  EXPECT_TRUE(TrackData.SectionsSaved);
  DbQuery rows(SessionDatabase, "SELECT Name, Length, Start, End, ID FROM SectionInfo ORDER BY ID");
  rows.Open();
  ASSERT_EQ(rows.RecordCount(), 2);
  // Half a mile in inches: 0.5 * 63360 = 31680.
  EXPECT_EQ(rows.FieldByName("Length").AsInt32(), 31680);
  rows.Next();
  EXPECT_EQ(rows.FieldByName("ID").AsInt32(), 1);
  DbQuery info(SessionDatabase, "SELECT * FROM SessionInfo");
  info.Open();
  ASSERT_EQ(info.RecordCount(), 1);
  EXPECT_EQ(info.FieldByName("Venue").AsString(), "O");
  EXPECT_EQ(info.FieldByName("Sections").AsInt32(), 2);
  IniFile definition(dir.File("track.ini"));
  EXPECT_EQ(definition.ReadString("Alias", "S01", ""), "Turn 1");
  EXPECT_EQ(definition.ReadString("Alias", "S02", ""), "Back");

  // Emptied so that the values checked below can only come from the load.
  TrackData = TTrackData{};
  LoadSessionInfo(*SessionInfoTable);
  EXPECT_EQ(SessionInfoTable->TableName(), "SectionInfo");  // the same object, switched
  EXPECT_DOUBLE_EQ(TrackData.Length, 2.5);
  EXPECT_TRUE(TrackData.OvalTrack);
  EXPECT_EQ(TrackData.SessionCode, "Q1");
  // The stored venue also ends up as the run description of the live session.
  EXPECT_EQ(LiveSession.RunDescription, "O");
  // Only a lower bound, as the loaded list may hold more than the two stored sections; the counter
  // below still insists that S01 occurs exactly once.
  ASSERT_GE(TrackData.SectionList.size(), 2u);
  int found = 0;
  for (const auto& s : TrackData.SectionList) {
    if (s.Name == "S01") {
      EXPECT_DOUBLE_EQ(s.Length, 0.5);
      EXPECT_EQ(s.StartLine, "SFT");
      EXPECT_EQ(s.EndLine, "T1");
      ++found;
    }
  }
  EXPECT_EQ(found, 1);
  EXPECT_TRUE(TrackData.SectionsSaved);
}

// A section name from the feed that cannot be a key of the definition file
// (it would break the file or forge a key) gets no alias there, with one
// diagnostic line; its row is stored all the same.
TEST_F(SessionInfoTest, ForgedSectionNamesGetNoAlias) {
  // The '=' would end the key early, and the line break would let "[Track]" open a section of its
  // own.
  TrackData.SectionList = {Section("S01", 1, "SFT", "T1", "Turn 1"), Section("S=1", 1, "T1", "T2", "Forged"),
                           Section("S02\n[Track]", 1, "T2", "SFT", "Forged")};
  SaveSessionInfo();
  const IniFile definition(dir.File("track.ini"));
  EXPECT_EQ(definition.ReadSectionValues("Alias"),
            (std::vector<std::pair<std::string, std::string>>{{"S01", "Turn 1"}}));
  EXPECT_FALSE(definition.SectionExists("Track"));
  size_t refused = 0;
  // Each matching line adds one, so the two refused names must give exactly two lines.
  for (const std::string& line : debugLines) refused += line.find("not written") != std::string::npos;
  EXPECT_EQ(refused, 2u);
  DbQuery rows(SessionDatabase, "SELECT count(*) FROM SectionInfo");
  rows.Open();
  EXPECT_EQ(rows.Field(0).AsInt32(), 3);
}

// A section row the database refuses (here a trigger stops the second
// insert) rolls the whole save back: the rows stored before stay, none of
// the new ones is kept, and the error reaches the caller.
TEST_F(SessionInfoTest, ARefusedRowLeavesTheStoredSectionsAsTheyWere) {
  TrackData.SectionList = {Section("S01", 0.5, "SFT", "T1"), Section("S02", 2.0, "T1", "SFT")};
  SaveSessionInfo();
  SessionDatabase->Execute(
      "CREATE TRIGGER refuse BEFORE INSERT ON SectionInfo WHEN NEW.Name = 'S12' "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  // S11 is inserted before the trigger stops S12, so there is a new row for the rollback to
  // remove.
  TrackData.SectionList = {Section("S11", 1, "SFT", "T2"), Section("S12", 1, "T2", "T3"),
                           Section("S13", 0.5, "T3", "SFT")};
  EXPECT_THROW(SaveSessionInfo(), DbError);
  EXPECT_FALSE(TrackData.SectionsSaved);
  DbQuery rows(SessionDatabase, "SELECT Name FROM SectionInfo ORDER BY ID");
  rows.Open();
  std::vector<std::string> Names;
  for (; !rows.Eof(); rows.Next()) Names.push_back(rows.FieldByName("Name").AsString());
  EXPECT_EQ(Names, (std::vector<std::string>{"S01", "S02"}));
}

TEST_F(SessionInfoTest, SectionWithoutEndLineIsStoredButLeavesTheTrackUnsaved) {
  TrackData.SectionList = {Section("S01", 1, "SFT", "T1"), Section("S02", 1, "T1", "")};
  SaveSessionInfo();
  // The flag says more than that the rows were written: both are stored, yet the empty end line of
  // S02 keeps it false.
  EXPECT_FALSE(TrackData.SectionsSaved);
  DbQuery rows(SessionDatabase, "SELECT count(*) FROM SectionInfo");
  rows.Open();
  EXPECT_EQ(rows.Field(0).AsInt32(), 2);
}

TEST_F(SessionInfoTest, StoredTrackLengthAndVenue) {
  struct Case {
    DbValue length;
    DbValue venue;
    double miles;
    bool oval;
  } cases[] = {
      {2414, "R", 2.414, false},
      {2.5, "O", 2.5, true},
      {1.5, "I", 1.5, true},
      {100, DbValue(), 100, false},
  };
  for (const auto& c : cases) {
    // The load of the previous case left this object on SectionInfo. Without the switch back,
    // AddInfoRow would write to the wrong table, and without the emptying the earlier case's row
    // would still be there.
    SessionInfoTable->Close();
    SessionInfoTable->SetTableName("SessionInfo");
    SessionInfoTable->EmptyTable();
    SessionInfoTable->Open();
    AddInfoRow(c.length, c.venue);
    TrackData = TTrackData{};
    // Cleared so that the 4 expected below must come from the row.
    LiveSession.PitLaps = 0;
    LoadSessionInfo(*SessionInfoTable);
    EXPECT_DOUBLE_EQ(TrackData.Length, c.miles) << c.length.AsString();
    EXPECT_DOUBLE_EQ(LiveSession.TrackLength, c.miles);
    EXPECT_EQ(TrackData.OvalTrack, c.oval) << c.venue.AsString();
    EXPECT_EQ(LiveSession.PitLaps, 4);
    EXPECT_EQ(TrackData.TrackName, "Speedway");
  }
}

TEST_F(SessionInfoTest, SectionNamesGiveTheirTypes) {
  AddInfoRow(2.5, "R");
  for (const char* name : {"S01", "S02", "SP1", "PIT", "LAP"}) AddSectionRow(name, 6336, "A", "B");
  LoadSessionInfo(*SessionInfoTable);
  auto names = [](const std::vector<TSectionData>& list) {
    std::vector<std::string> out;
    for (const auto& s : list) out.push_back(s.Name + ":" + s.SectionType);
    return out;
  };
  // SP1 counts as a standard section too and has the type "S" in this list, although its type in
  // SectionList contains a 'T'. That is why SSections is 3 while SPSections is 1.
  EXPECT_EQ(names(TrackData.StandardSections), (std::vector<std::string>{"S01:S", "S02:S", "SP1:S"}));
  EXPECT_EQ(TrackData.SSections, 3);
  EXPECT_EQ(TrackData.SPSections, 1);
  EXPECT_EQ(TrackData.LSections, 1);
  ASSERT_FALSE(TrackData.PitSections.empty());
  EXPECT_EQ(TrackData.PitSections[0].Name, "PIT");
  EXPECT_EQ(TrackData.PitSections[0].StatusCode, "U");
  EXPECT_TRUE(TrackData.PitSections[0].Active);
  // The types are searched for a letter rather than compared whole, so further letters are
  // allowed. A section missing from the list yields an empty type here and fails the check.
  std::map<std::string, std::string> types;
  for (const auto& s : TrackData.SectionList) types[s.Name] = s.SectionType;
  EXPECT_NE(types["SP1"].find('T'), std::string::npos);
  EXPECT_NE(types["PIT"].find('P'), std::string::npos);
  EXPECT_NE(types["LAP"].find('L'), std::string::npos);
}

TEST_F(SessionInfoTest, NoSectionRowsLeaveTheTrackSectionsAsTheyWere) {
  AddInfoRow(2.5, "R");
  // Put in memory only, with no SectionInfo row behind it, so the load finds the session's info
  // row but no sections to replace this list with.
  TrackData.SectionList = {Section("S09", 1, "X", "Y")};
  LoadSessionInfo(*SessionInfoTable);
  ASSERT_EQ(TrackData.SectionList.size(), 1u);
  EXPECT_EQ(TrackData.SectionList[0].Name, "S09");
}

}  // namespace
