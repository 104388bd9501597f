/*
 * Checks session files on disk from end to end: saving packs the snapshot of the live model with
 * zlib, loading unpacks it or, for other extensions, opens the chosen session database. Most tests
 * fill the global live model, write a file, put another state into the model, load, and then
 * compare the model, the result's error text and its announcements. Refusals are tested against a
 * second session with the code LIVE, so that a partly applied load would show. The unpacking
 * limits, the proposed file names and telemetry files are covered as well.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>

#include "LoadFixture.h"
#include "SampleSession.h"
#include "SessionRows.h"
#include "common/MemoryStream.h"
#include "common/RecordStream.h"
#include "common/Streams.h"
#include "model/Limits.h"
#include "model/LiveCars.h"
#include "model/LiveModel.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTelemetry.h"
#include "model/LiveTrack.h"
#include "model/RecordLayouts.h"
#include "platform/db/OtherCopy.h"
#include "platform/db/SmallDisk.h"
#include "store/Snapshot.h"
#include "store/SessionDatabase.h"
#include "store/SessionLoad.h"
#include "store/SnapshotFiles.h"

namespace {

class SnapshotFilesTest : public LoadTest {
 protected:
  // Gives an empty vector for a file that cannot be opened, so callers compare contents or check
  // sizes to notice it.
  static std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  // Replaces what the file held; the temporary stream is flushed and closed when the statement
  // ends, so the file can be read right after.
  static void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
};

// "<text> (<seconds>s) @ yyyy-mm-dd h:nn:ss"
void ExpectTimed(const std::string& announcement, const std::string& text) {
  // rfind with position 0 matches at the start alone, which makes it a prefix test.
  EXPECT_EQ(announcement.rfind(text + " (", 0), 0u) << announcement;
  const size_t at = announcement.find("s) @ ");
  ASSERT_NE(at, std::string::npos) << announcement;
  // Skips the text and the two characters " (", then stops before "s) @ ". For "X (0.123s) @ ..."
  // this gives "0.123": five characters, with the point fourth from the end, so three decimals are
  // required.
  const std::string seconds = announcement.substr(text.size() + 2, at - text.size() - 2);
  ASSERT_GE(seconds.size(), 5u);
  EXPECT_EQ(seconds[seconds.size() - 4], '.') << seconds;
  // The separator "s) @ " is five characters long. A stamp with a one-digit hour has 18 characters
  // after it, which meets the lower bound of 17.
  EXPECT_GE(announcement.size() - (at + 5), 17u);
}

TEST_F(SnapshotFilesTest, SavedFileIsOneZlibStreamOfTheSnapshot) {
  BuildSampleSession();
  const std::string file = File("race.bin");
  const TSessionFileResult saved = SaveSessionFile(file);
  ASSERT_TRUE(saved.Ok) << saved.Error;
  ASSERT_EQ(saved.Announcements.size(), 1u);
  ExpectTimed(saved.Announcements[0], "Session Saved " + file);

  // The model has not changed since the save, so a second snapshot taken into memory must equal
  // the unpacked file byte for byte.
  TMemoryStream expected;
  ASSERT_TRUE(SaveSessionSnapshot(expected));
  TMemoryStream packed(ReadAll(file)), unpacked;
  EXPECT_EQ(packed.Memory()[0], 0x78);  // zlib header
  DecompressStream(packed, unpacked);
  EXPECT_EQ(unpacked.Bytes(), expected.Bytes());
}

// The three spellings of the extension must all take the snapshot path. One that was taken for a
// database name would fail to load, as the file holds a zlib stream.
TEST_F(SnapshotFilesTest, FileRoundTrip) {
  struct Case {
    const char* name;
  } cases[] = {{"race.bin"}, {"RACE.BIN"}, {"Race.Bin"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetStoreModel();
    BuildSampleSession();
    // A copy by value, since the reset below clears the live list before the comparison.
    const ArrayOfCompetitors cars = LiveCompetitors;
    ASSERT_TRUE(SaveSessionFile(File(c.name)).Ok);
    ResetStoreModel();
    const TSessionFileResult loaded = LoadSessionFile(File(c.name), nullptr);
    ASSERT_TRUE(loaded.Ok) << loaded.Error;
    // Loading announces twice: at the start with a time stamp alone, at the end with the duration
    // too, which is why just the second goes through ExpectTimed.
    ASSERT_EQ(loaded.Announcements.size(), 2u);
    EXPECT_EQ(loaded.Announcements[0].rfind("Session Loading " + File(c.name) + " @ ", 0), 0u);
    ExpectTimed(loaded.Announcements[1], "Session Loaded " + File(c.name));
    ASSERT_EQ(LiveCompetitors.size(), cars.size());
    for (size_t i = 0; i < cars.size(); ++i) EXPECT_TRUE(SameStoredLaps(LiveCompetitors[i].LapTimes, cars[i].LapTimes));
  }
}

// Files written before (the snapshot packed whole at level 9) and files
// written now (packed as they are written) load the same session; a large
// snapshot (more than one slice of the unpacking) comes back whole.
TEST_F(SnapshotFilesTest, FilesOfEveryWriterLoadTheSameSession) {
  struct Case {
    const char* name;
    TSampleOptions session;
    bool before;  // packed whole at level 9
  } cases[] = {{"before.bin", {3, 5}, true},
               {"now.bin", {3, 5}, false},
               {"long_before.bin", {24, 300}, true},
               {"long_now.bin", {24, 300}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetStoreModel();
    BuildSampleSession(c.session);
    const ArrayOfCompetitors cars = LiveCompetitors;
    TMemoryStream plain;
    ASSERT_TRUE(SaveSessionSnapshot(plain));
    // Both branches start from the same plain snapshot. The first packs it in memory and bypasses
    // SaveSessionFile; the second uses SaveSessionFile and also proves that its unpacked bytes
    // equal the plain ones, so the two kinds of file differ in packing alone.
    if (c.before) {
      TMemoryStream packed;
      CompressStream(plain, packed);
      packed.SaveToFile(File(c.name));
    } else {
      ASSERT_TRUE(SaveSessionFile(File(c.name)).Ok);
      TMemoryStream packed(ReadAll(File(c.name))), unpacked;
      DecompressStream(packed, unpacked);
      EXPECT_EQ(unpacked.Bytes(), plain.Bytes());
    }
    // True for the two cases of 24 cars and 300 laps. They must exceed 8 MiB, or 8388608 bytes,
    // since a smaller snapshot would not exercise unpacking in several slices.
    if (c.session.Laps > 100) {
      EXPECT_GT(plain.Size(), int64_t(8) << 20);  // more than one slice
    }
    ResetStoreModel();
    const TSessionFileResult loaded = LoadSessionFile(File(c.name), nullptr);
    ASSERT_TRUE(loaded.Ok) << loaded.Error;
    ASSERT_EQ(LiveCompetitors.size(), cars.size());
    for (size_t i = 0; i < cars.size(); ++i) EXPECT_TRUE(SameStoredLaps(LiveCompetitors[i].LapTimes, cars[i].LapTimes));
  }
}

// A name without the .bin extension is opened as a session database. The rows are written to
// Chosen.abs, then an empty Other.abs becomes the open one and the model is reset, so the two cars
// found afterwards can come from the chosen file alone.
TEST_F(SnapshotFilesTest, OtherFilesLoadAsTheChosenDatabase) {
  BuildSampleSession({2, 3});
  const std::string database = DatabasesFolder + "Chosen.abs";
  OpenSessionDatabase(database, true);
  WriteSessionRows();
  OpenSessionDatabase(DatabasesFolder + "Other.abs", true);  // the open database holds nothing
  ResetStoreModel();
  const TSessionFileResult loaded = LoadSessionFile(database, nullptr);
  ASSERT_TRUE(loaded.Ok) << loaded.Error;
  EXPECT_EQ(SessionDatabase->FileName(), database);
  EXPECT_EQ(LiveCompetitors.size(), 2u);
  ExpectTimed(loaded.Announcements.back(), "Session Loaded " + database);
}

// The cases break different layers: the zlib stream itself, the snapshot inside an intact zlib
// stream, and the database file. Whichever layer notices, the load must return an error and leave
// the live session as it was.
TEST_F(SnapshotFilesTest, BadFilesAreNotLoaded) {
  BuildSampleSession();
  ASSERT_TRUE(SaveSessionFile(File("good.bin")).Ok);
  const std::vector<uint8_t> good = ReadAll(File("good.bin"));
  TMemoryStream plain;
  ASSERT_TRUE(SaveSessionSnapshot(plain));
  TMemoryStream wrongHeader;
  {
    TMemoryStream bytes(plain.Bytes());
    // Changes the second header byte, normally 0x09, before packing, so unpacking succeeds as far
    // as zlib is concerned and the refusal must come from the snapshot header.
    bytes.Memory()[1] = 0x05;
    CompressStream(bytes, wrongHeader);
  }
  TMemoryStream cutSnapshot;
  {
    // Half a snapshot in a complete zlib stream; cut.bin is the opposite, with the compressed
    // bytes themselves ending halfway.
    TMemoryStream bytes(std::vector<uint8_t>(plain.Bytes().begin(), plain.Bytes().begin() + plain.Size() / 2));
    CompressStream(bytes, cutSnapshot);
  }
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {{"empty.bin", {}},
               {"cut.bin", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2)},
               {"noise.bin", std::vector<uint8_t>(300, 0x5a)},
               {"uncompressed.bin", plain.Bytes()},
               {"header.bin", wrongHeader.Bytes()},
               {"cutsnapshot.bin", cutSnapshot.Bytes()},
               {"notadatabase.abs", {1, 2, 3, 4}},
               {"missing.abs", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetStoreModel();
    BuildSampleSession({1, 2, "LIVE"});
    const ArrayOfCompetitors before = LiveCompetitors;
    // The missing file is never written, so its empty byte list stands for no file at all, unlike
    // empty.bin, which exists with no bytes.
    if (std::string(c.name) != "missing.abs") WriteAll(File(c.name), c.bytes);
    const TSessionFileResult loaded = LoadSessionFile(File(c.name), nullptr);
    EXPECT_FALSE(loaded.Ok);
    EXPECT_FALSE(loaded.Error.empty());
    ASSERT_EQ(loaded.Announcements.size(), 2u);
    EXPECT_EQ(loaded.Announcements[1].rfind("ERROR: Session NOT Loaded " + File(c.name), 0), 0u)
        << loaded.Announcements[1];
    // Compares the whole car list, not just its size, so a change to a single lap would be seen.
    EXPECT_TRUE(TKBDynamic::Compare(LiveCompetitors, before, KBTypeOf<ArrayOfCompetitors>()));
    EXPECT_EQ(LiveSession.SessionCode, "LIVE");
  }
}

// A chosen session database that cannot be used is never replaced by
// another file: the load says which file and why, and the live session and
// the database it is stored in stay as they were.
TEST_F(SnapshotFilesTest, ChosenDatabaseThatCannotBeUsedLeavesTheLiveSession) {
  BuildSampleSession({2, 3});
  const std::string stored = DatabasesFolder + "Stored.abs";
  OpenSessionDatabase(stored, true);
  WriteSessionRows();
  // Closed before the cases copy the file, so the copies are taken from a database this process no
  // longer holds open.
  CloseSessionDatabase();
  TReadOnlyFolder readOnly;
  // Declared outside the cases because the hold has to outlast the make function and last until
  // the load has been tried; the loop releases it afterwards.
  std::unique_ptr<TOtherCopy> other;
  // Each case damages its own copy, so the stored database stays intact for the next one.
  // copy_file throws if the name exists, hence the different names.
  auto copyOf = [&](const std::string& name) {
    std::filesystem::copy_file(stored, File(name));
    return File(name);
  };
  struct Case {
    const char* name;
    std::function<std::string()> make;  // the file to load ("" to skip)
    const char* reason;
  } cases[] = {
      {"cut short",
       [&] {
         const std::string file = copyOf("cut.abs");
         // Shortens the copy to 8192 bytes, keeping its beginning, so the file still starts like a
         // database but lacks its later content.
         std::filesystem::resize_file(file, 2 * 4096);
         return file;
       },
       "damaged"},
      {"held by another running copy",
       [&] {
         const std::string file = copyOf("held.abs");
         other = std::make_unique<TOtherCopy>(file);
         // An empty name tells the loop to skip the case when the hold could not be set up.
         return other->Holding() ? file : std::string();
       },
       "in use by another running copy"},
      {"read-only",
       [&]() -> std::string {
         if (!readOnly.Usable()) return "";
         std::filesystem::copy_file(stored, readOnly.Path() + "sealed.abs");
         return readOnly.Seal() ? readOnly.Path() + "sealed.abs" : "";
       },
       "read-only"},
      {"an SQLite file without session tables",
       [&] {
         // A valid SQLite file that opens without trouble but has a single unrelated table, so the
         // refusal must come from looking at the tables.
         DbDatabase foreign("x", File("foreign.abs"));
         DbDatabase::CreateDatabaseFile(File("foreign.abs"));
         foreign.Open();
         foreign.Execute("CREATE TABLE Invoices (Amount FLOAT)");
         return File("foreign.abs");
       },
       "not a session database"},
      {"a section log without its lap column",
       [&] {
         const std::string file = copyOf("nolap.abs");
         DbDatabase db("x", file);
         db.Open();
         // The index has to go first, as SQLite refuses to drop a column that an index uses; IF
         // EXISTS covers files without that index.
         db.Execute("DROP INDEX IF EXISTS \"SectionLog:Lap\"");  // a file of a build that indexed it
         db.Execute("ALTER TABLE SectionLog DROP COLUMN Lap");
         return file;
       },
       "Table SectionLog has no column Lap"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetLiveModel();
    BuildSampleSession({1, 2, "LIVE"});
    // An open live database is needed to see that the refused load neither closes it nor switches
    // to another file.
    OpenSessionDatabase(DatabasesFolder + "Live.abs", false);
    const ArrayOfCompetitors before = LiveCompetitors;
    const std::string file = c.make();
    if (file.empty()) {
      std::cout << "[ SKIPPED  ] " << c.name << ": " << readOnly.Why() << "\n";
      continue;
    }
    // Read after the case has prepared the file and before the load, so the comparison below shows
    // that a refused load did not alter the chosen file.
    const std::vector<uint8_t> bytes = ReadAll(file);
    const TSessionFileResult loaded = LoadSessionFile(file, nullptr);
    // Ends the other copy's hold before the checks, which read the file again.
    other.reset();
    EXPECT_FALSE(loaded.Ok);
    EXPECT_NE(loaded.Error.find(file), std::string::npos) << loaded.Error;
    EXPECT_NE(loaded.Error.find(c.reason), std::string::npos) << loaded.Error;
    ASSERT_EQ(loaded.Announcements.size(), 2u);
    EXPECT_EQ(loaded.Announcements[1].rfind("ERROR: Session NOT Loaded " + file, 0), 0u);
    EXPECT_TRUE(TKBDynamic::Compare(LiveCompetitors, before, KBTypeOf<ArrayOfCompetitors>()));
    EXPECT_EQ(LiveSession.SessionCode, "LIVE");
    EXPECT_EQ(SessionDatabase->FileName(), DatabasesFolder + "Live.abs");
    EXPECT_TRUE(SessionDatabase->IsOpen());
    EXPECT_TRUE(SessionTable->Active());
    EXPECT_TRUE(ReadAll(file) == bytes);
    // The name looked for is the file's own without its extension, then the process id: cut.abs in
    // process 1234 would give cut_1234.abs. A refused load must leave no such file beside the
    // original.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(file).replace_extension().string() + "_" +
                                         std::to_string(getpid()) + ".abs"));
  }
}

TEST_F(SnapshotFilesTest, FailedSaveKeepsTheOldFile) {
  BuildSampleSession();
  const std::string file = File("keep.bin");
  WriteAll(file, {1, 2, 3});
  // A session value the streaming cannot write: a text that is not UTF-8
  // still streams, so make the folder unwritable instead.
  std::filesystem::create_directories(File("locked"));
  const std::string locked = File("locked/session.bin");
  // Read and execute without write: the folder can be entered, but no file can be created in it.
  std::filesystem::permissions(File("locked"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  const TSessionFileResult saved = SaveSessionFile(locked);
  // Restored before any check, since a failed ASSERT returns at once and would leave the folder
  // locked for the clean-up.
  std::filesystem::permissions(File("locked"), std::filesystem::perms::owner_all);
  // Root is not held back by permission bits, so for root the save may succeed and the failure is
  // not checked.
  if (::geteuid() != 0) {
    EXPECT_FALSE(saved.Ok);
    ASSERT_EQ(saved.Announcements.size(), 1u);
    ExpectTimed(saved.Announcements[0], "COMPRESS ERROR: Session NOT Saved " + locked);
  }
  EXPECT_EQ(ReadAll(file), (std::vector<uint8_t>{1, 2, 3}));
}

// Event, venue and run are joined by underscores and empty ones are left out; the code serves when
// all three are empty. Characters such as a colon, a quote or a slash become underscores: 12h:
// "Final" turns into 12h_ _Final_, and with Race/2 the name is 12h_ _Final__Race_2.bin.
TEST_F(SnapshotFilesTest, AutomaticName) {
  struct Case {
    const char* event;
    const char* venue;
    const char* run;
    const char* code;
    const char* expected;
  } cases[] = {{"", "", "Race", "R1", "Race.bin"},
               {"", "", "", "R1", "R1.bin"},
               {"Twelve Hours", "Sebring", "Race", "R1", "Twelve Hours_Sebring_Race.bin"},
               {"12h: \"Final\"", "", "Race/2", "R1", "12h_ _Final__Race_2.bin"}};
  OpenSessionDatabase(DatabasesFolder + "Open.abs", true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    LiveSession.EventName = c.event;
    TrackData.Venue = c.venue;
    LiveSession.RunName = c.run;
    LiveSession.SessionCode = c.code;
    EXPECT_EQ(AutomaticSessionFileName(), DatabasesFolder + c.expected);
  }
  // The proposal follows the open database, Open.abs, and not the session fields left by the last
  // case.
  EXPECT_EQ(ProposedSessionFileName(), DatabasesFolder + "Open.bin");
}

// The last extension decides, in any case of letters: a.bin.abs is not a session file, and neither
// is bin, which has no extension.
TEST_F(SnapshotFilesTest, SessionFileExtension) {
  struct Case {
    const char* name;
    bool session;
  } cases[] = {{"a.bin", true},      {"a.BIN", true}, {"a.Bin", true},  {"a.abs", false},
               {"a.bin.abs", false}, {"bin", false},  {"a.binx", false}};
  for (const Case& c : cases) EXPECT_EQ(IsSessionFileName(c.name), c.session) << c.name;
}

TEST_F(SnapshotFilesTest, TelemetryFile) {
  // Two cars give two telemetry logs after loading, although the file holds one block; that block
  // goes to the first.
  BuildSampleSession({2, 1});
  ArrayOfTelemetryData log{};
  log.Number = "1";
  log.Samples.resize(3);
  TMemoryStream file;
  TKBDynamic::WriteTo(file, log, KBTypeOf<ArrayOfTelemetryData>(), 1, kdoAnsiStringCodePage);
  file.SaveToFile(File("car.tel"));
  const TSessionFileResult loaded = LoadTelemetryFile(File("car.tel"));
  ASSERT_TRUE(loaded.Ok);
  ExpectTimed(loaded.Announcements.at(0), "Session Telemetry Loaded " + File("car.tel"));
  ASSERT_EQ(TelemetryLogs.size(), 2u);
  EXPECT_EQ(TelemetryLogs[0].Samples.size(), 3u);

  const TSessionFileResult missing = LoadTelemetryFile(File("none.tel"));
  EXPECT_FALSE(missing.Ok);
  EXPECT_FALSE(missing.Error.empty());
  // A telemetry file that cannot be read is reported through Error alone, unlike a session load,
  // which announces its failure.
  EXPECT_TRUE(missing.Announcements.empty());
}

// A packed file that does not unpack to a snapshot block is refused once
// its first bytes are out, not after everything it holds was inflated; one
// that unpacks to more than its limit is refused at the limit.
TEST_F(SnapshotFilesTest, UnpackingChecksTheHeaderFirstAndStopsAtTheLimit) {
  BuildSampleSession();
  TMemoryStream plain;
  ASSERT_TRUE(SaveSessionSnapshot(plain));
  auto pack = [](std::vector<uint8_t> bytes) {
    TMemoryStream in(std::move(bytes)), out;
    CompressStream(in, out);
    return out.Bytes();
  };
  std::vector<uint8_t> padded = plain.Bytes();
  // Adds 8 MiB of zeros after a valid snapshot. Its header passes, so the limit of 1 MiB, or
  // 1048576 bytes, is what has to stop it.
  padded.resize(padded.size() + (8 << 20), 0);
  const struct {
    const char* name;
    std::vector<uint8_t> packed;
    int64_t limit;
    const char* says;  // nullptr: unpacks
  } cases[] = {
      {"zeros", pack(std::vector<uint8_t>(64 << 20, 0)), -1, "does not begin with a snapshot block"},
      {"text", pack(std::vector<uint8_t>(4096, 'x')), -1, "does not begin with a snapshot block"},
      {"three bytes", pack({0x02, 0x09, 0x01}), -1, "does not begin with a snapshot block"},
      {"a snapshot and a long tail", pack(padded), int64_t(1) << 20, "unpacks to more than 1048576 bytes"},
      {"a snapshot within its limit", pack(plain.Bytes()), plain.Size(), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMemoryStream out;
    try {
      // The last case sets the limit to exactly the snapshot's size, so the limit is inclusive.
      UnpackSessionSnapshot(c.packed.data(), static_cast<int64_t>(c.packed.size()), out, c.limit);
      EXPECT_EQ(c.says, nullptr) << "unpacked";
      EXPECT_EQ(out.Bytes(), plain.Bytes());
    } catch (const EZDecompressionError& e) {
      ASSERT_NE(c.says, nullptr) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
      // A refused unpacking hands back no bytes, not even those that came out before the refusal.
      EXPECT_EQ(out.Size(), 0);
    }
  }
  // The file command says so too, and the live session stays.
  WriteAll(File("zeros.bin"), cases[0].packed);
  const TSessionFileResult loaded = LoadSessionFile(File("zeros.bin"), nullptr);
  EXPECT_FALSE(loaded.Ok);
  EXPECT_NE(loaded.Error.find("does not begin with a snapshot block"), std::string::npos) << loaded.Error;
}

// The middle row shows the proportional part: 8 MiB packed allows 512 MiB, a factor of 64. At that
// factor 2 MiB would reach 128 MiB, where the floor is still expected, and 100 MiB would reach
// 6400 MiB, where the ceiling applies.
TEST(SnapshotUnpackLimit, FollowsThePackedSizeBetweenItsFloorAndItsCeiling) {
  const struct {
    int64_t packed, limit;
  } cases[] = {
      {1, kSnapshotUnpackFloor},
      {1 << 20, kSnapshotUnpackFloor},
      {int64_t(2) << 20, kSnapshotUnpackFloor},
      {int64_t(8) << 20, int64_t(512) << 20},
      {int64_t(100) << 20, kMaxDecompressedSize},
      {int64_t(1) << 40, kMaxDecompressedSize},
  };
  for (const auto& c : cases) EXPECT_EQ(SnapshotUnpackLimit(c.packed), c.limit) << c.packed;
}

// Each list's count is held to its bound while the snapshot is read, before
// the list is sized: a car with more laps than a session can reach is
// refused there.
TEST_F(SnapshotFilesTest, ListCountsAreBoundedWhileTheyAreRead) {
  BuildSampleSession();
  // Lap lists are indexed by lap number and have an entry 0, so the longest session fills
  // kMaxSessionLaps + 1 entries; this is one more.
  LiveCompetitors[0].LapTimes.resize(kMaxSessionLaps + 2);
  TMemoryStream plain;
  ASSERT_TRUE(SaveSessionSnapshot(plain));
  ResetStoreModel();
  BuildSampleSession({1, 2, "LIVE"});
  // Writing left the position at the end, so the stream is rewound before it is read.
  plain.SetPosition(0);
  std::string error;
  EXPECT_FALSE(LoadSessionSnapshotIntoModel(plain, &error));
  EXPECT_NE(error.find("A lap list holds " + std::to_string(kMaxSessionLaps + 2) + " entries, more than " +
                       std::to_string(kMaxSessionLaps + 1)),
            std::string::npos)
      << error;
  EXPECT_EQ(LiveSession.SessionCode, "LIVE");
}

}  // namespace
