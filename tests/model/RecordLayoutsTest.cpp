/*
 * Pins the packed layout of the model's records and checks that TKBDynamic streams them without
 * loss. The layout tests compare the type tables with fixed sizes and offsets. For the stream
 * tests, small builders fill sections and crossings, MakeCar nests them in laps, and MakeSnapshot
 * adds track, session and flag periods. WriteSnapshot and ReadSnapshot then handle the four blocks
 * one after another in the same order, which the sequential stream depends on. The remaining tests
 * cover empty lists, owned objects, variant values and damaged input.
 */
#include "model/ClassRecords.h"
#include "model/CompetitorRecords.h"
#include "model/FlagRecords.h"
#include "model/HeatMapRecords.h"
#include "model/LapRecords.h"
#include "model/OrderRecords.h"
#include "model/RecordBasics.h"
#include "model/RecordLayouts.h"
#include "model/ReplayRecords.h"
#include "model/SessionRecords.h"
#include "model/TelemetryRecords.h"
#include "model/TrackRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

using Bytes = std::vector<uint8_t>;

// Adds up the field sizes of each record: a field must start exactly where the one before it
// ended, and the last must end at the record's size. A gap, an overlap or a field missing from the
// table breaks the running sum at that field.
TEST(RecordLayouts, EveryRecordHasItsPackedSize) {
  struct Case {
    const TKBTypeInfo& type;
    int32_t size;
  } cases[] = {
      {KBTypeOf<TCompetitorInfo>(), 6998},
      {KBTypeOf<TTeamDriver>(), 92},
      {KBTypeOf<TStint>(), 132},
      {KBTypeOf<TTelemetryData>(), 590},
      {KBTypeOf<ArrayOfTelemetryData>(), 20},
      {KBTypeOf<TLapTimes>(), 318},
      {KBTypeOf<TSectionTimes>(), 129},
      {KBTypeOf<TCrossingInfo>(), 121},
      {KBTypeOf<TLineCrossings>(), 40},
      {KBTypeOf<TLapDetails>(), 16},
      {KBTypeOf<TLapInfo>(), 44},
      {KBTypeOf<TSessionInfo>(), 1161},
      {KBTypeOf<TValuePair>(), 32},
      {KBTypeOf<TTrackData>(), 223},
      {KBTypeOf<TSectionData>(), 109},
      {KBTypeOf<TTimeLine>(), 94},
      {KBTypeOf<TClassLeader>(), 1022},
      {KBTypeOf<TFlagInfo>(), 88},
      {KBTypeOf<TScoreboard>(), 8},
      {KBTypeOf<THeatMap>(), 16},
      {KBTypeOf<TReplayState>(), 9210},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.type.Size, c.size) << c.type.Name;
    int32_t sum = 0;
    for (const TKBField& f : c.type.Fields) {
      EXPECT_EQ(f.Offset, sum) << c.type.Name << "." << f.Name;
      sum += f.Type->Size;
    }
    EXPECT_EQ(sum, c.size) << c.type.Name;
  }
  // Ties the table above to the registered layouts: a record added to KBRecordLayouts needs its
  // own row here before the test passes again.
  EXPECT_EQ(KBRecordLayouts().size(), std::size(cases));
}

// An unknown name gives -1, which no row below expects, so a renamed or misspelt field fails the
// test instead of matching by accident.
int32_t OffsetOf(const TKBTypeInfo& type, const char* name) {
  for (const TKBField& f : type.Fields)
    if (std::strcmp(f.Name, name) == 0) return f.Offset;
  return -1;
}

// Fixed offsets catch what the running sum cannot: two fields of equal size that changed places
// still add up. The numbers also fit the sizes above, for example CrossingDateTime at 113 leaves 8
// bytes, one double, to the 121 of TCrossingInfo.
TEST(RecordLayouts, SlotsStandAtTheirOffsets) {
  struct Case {
    const TKBTypeInfo& type;
    const char* field;
    int32_t offset;
  } cases[] = {
      {KBTypeOf<TCompetitorInfo>(), "TransponderID", 16},
      {KBTypeOf<TCompetitorInfo>(), "ElapsedTime", 144},
      {KBTypeOf<TCompetitorInfo>(), "RankTrend", 508},
      {KBTypeOf<TCompetitorInfo>(), "LapTimes", 694},
      {KBTypeOf<TCompetitorInfo>(), "BestLap", 718},
      {KBTypeOf<TCompetitorInfo>(), "BestNonTowLap", 3898},
      {KBTypeOf<TCompetitorInfo>(), "CarImage", 4266},
      {KBTypeOf<TCompetitorInfo>(), "Stints", 4302},
      {KBTypeOf<TCompetitorInfo>(), "Live", 4476},
      {KBTypeOf<TCompetitorInfo>(), "SpareTelemetry", 5068},
      {KBTypeOf<TCompetitorInfo>(), "LastLapTelemetry", 5666},
      {KBTypeOf<TCompetitorInfo>(), "LiveDriverID", 6982},
      {KBTypeOf<TCompetitorInfo>(), "CurrentLapStartTime", 6990},
      {KBTypeOf<TLapTimes>(), "Sections", 286},
      {KBTypeOf<TStint>(), "Status", 64},
      {KBTypeOf<TLapTimes>(), "Telemetry", 302},
      {KBTypeOf<TTelemetryData>(), "LastCrossingDateTime", 1},
      {KBTypeOf<TTelemetryData>(), "LastLineElapsed", 382},
      {KBTypeOf<TTelemetryData>(), "DisplayDistance", 330},
      {KBTypeOf<TTelemetryData>(), "BrakeFullScale", 346},
      {KBTypeOf<TTelemetryData>(), "DistanceTime", 462},
      {KBTypeOf<TTelemetryData>(), "SampleTime", 470},
      {KBTypeOf<TTelemetryData>(), "MapPosition", 478},
      {KBTypeOf<TTelemetryData>(), "RPMTime", 486},
      {KBTypeOf<TSectionTimes>(), "LoopTime", 121},
      {KBTypeOf<TCrossingInfo>(), "CrossingDateTime", 113},
      {KBTypeOf<TSessionInfo>(), "PitLaneOpen", 293},
      {KBTypeOf<TSessionInfo>(), "SpareLapB", 790},
      {KBTypeOf<TSessionInfo>(), "Values", 1113},
      {KBTypeOf<TSessionInfo>(), "FirstCarChecker", 1149},
      {KBTypeOf<TTrackData>(), "TimeLines", 215},
      {KBTypeOf<TClassLeader>(), "LiveStandings", 1014},
      {KBTypeOf<TFlagInfo>(), "Comment", 80},
      {KBTypeOf<TReplayState>(), "TeamCar", 1170},
      {KBTypeOf<TReplayState>(), "CombinedOrder", 8232},
      {KBTypeOf<TReplayState>(), "LapRecordC", 8892},
  };
  for (const Case& c : cases) EXPECT_EQ(OffsetOf(c.type, c.field), c.offset) << c.type.Name << "." << c.field;
}

// ---- A model of a few cars, written as a session snapshot --------------------

template <size_t N>
void Pattern(std::array<uint8_t, N>& span, uint8_t seed) {
  // Seed 3 gives 3, 10, 17 and so on, wrapping at 256. As 7 is odd, no value repeats within 256
  // bytes, so a shifted, swapped or dropped byte changes the comparison.
  for (size_t i = 0; i < N; ++i) span[i] = static_cast<uint8_t>(seed + i * 7);
}

// Times follow from the lap: lap 2 with 45000 gives an ElapsedTime of 225000 and a TOD of
// 50225000. Lap 3 is the yellow one, matching the lap records in MakeCar.
TSectionTimes MakeSection(int32_t lap, const std::string& name, int32_t time) {
  TSectionTimes s;
  s.Lap = lap;
  s.Section = name;
  s.SectionTime = time;
  s.ElapsedTime = lap * 90000 + time;
  s.TOD = 50000000 + s.ElapsedTime;
  s.StartDateTime = 46000.5;
  s.EndDateTime = 46000.5001;
  s.PriorCar = "12";
  s.Status = "Active";
  s.TrackStatus = lap == 3 ? "Y" : "G";
  s.SectionRank = 2;
  // Seeded with the lap, so the reserved bytes of one lap cannot pass for those of another.
  Pattern(s.Reserved92, static_cast<uint8_t>(lap));
  Pattern(s.Reserved101, 3);
  return s;
}

// ElapsedTime depends on the lap alone, so the two crossings of a lap share it and differ by line
// name and status: "T1" gives "T", "SFT" gives "S".
TCrossingInfo MakeCrossing(const std::string& car, int32_t lap, const std::string& line) {
  TCrossingInfo c;
  c.Car = car;
  c.ElapsedTime = lap * 90000;
  c.TOD = 50000000 + c.ElapsedTime;
  c.TrackStatus = "G";
  c.CrossingStatus = line.substr(0, 1);
  c.Lap = lap;
  c.PriorCar = "3";
  c.GapOnTrack = 1500;
  c.TimeLine = line;
  c.CrossingDateTime = 46000.6;
  Pattern(c.Reserved68, 11);
  Pattern(c.Reserved85, 12);
  return c;
}

// Builds a car with nearly every kind of slot in use: texts with multi-byte UTF-8, raw spans,
// lists and lists inside lists. The index varies the content: odd ones get the other class and
// surname, and index 2 is in the pits. The same index always gives the same car.
TCompetitorInfo MakeCar(int index) {
  TCompetitorInfo c;
  c.Number = std::to_string(index + 1);
  c.CarNumber = c.Number;
  c.TransponderID = 1000 + index;
  c.FirstName = "Jos\xC3\xA9";  // José
  c.LastName = index % 2 ? "M\xC3\xBCller" : "O'Neil";
  c.DriverName = c.FirstName + " " + c.LastName;
  c.Status = index == 2 ? "IN PIT" : "Active";
  c.ClassIndex = index % 2;
  c.ClassName = index % 2 ? "GTD" : "GTP";
  c.ElapsedTime = 360000 + index;
  c.FastTime = 89000 + index;
  c.LastSpeed = 182.25;
  c.RankTrend = u'+';
  c.GapToAheadTrend = u'|';
  c.FrozenLapsDown = true;
  c.CarColor = 0x00FF8000;
  c.GraphColor = -1;
  Pattern(c.Reserved20, 1);
  Pattern(c.Reserved594, 2);
  Pattern(c.Reserved6946, 3);
  c.DriverIDs = {"D1", "D2"};
  c.PitWindowLaps = {40, 80};
  c.Drivers.resize(2);
  c.Drivers[0].DisplayName = "J. Doe";
  c.Drivers[1].DisplayName = "\xE5\xB1\xB1\xE7\x94\xB0";  // 山田
  Pattern(c.Drivers[1].Reserved84, 4);
  // Lap 0 goes in first so that a lap's number is also its place in LapTimes. It has no time,
  // sections or crossings, which puts empty nested lists next to filled ones.
  for (int32_t lap = 0; lap <= 4; ++lap) {
    TLapTimes l;
    l.Lap = lap;
    l.LapTime = lap ? 90000 + lap * 10 : 0;
    l.ElapsedTime = lap * 90000;
    l.LapStatus = lap == 2 ? "P" : "T";
    l.TrackStatus = lap == 3 ? "Y" : "G";
    l.Driver = c.DriverName;
    l.WindDirection = "NNE";
    Pattern(l.Reserved120, static_cast<uint8_t>(lap));
    if (lap > 0) {
      l.Sections = {MakeSection(lap, "S1", 30000), MakeSection(lap, "S2", 60000)};
      l.Crossings = {MakeCrossing(c.Number, lap, "T1"), MakeCrossing(c.Number, lap, "SFT")};
    }
    c.LapTimes.push_back(l);
  }
  c.Laps = 4;
  // Has to follow the loop, since the order is built from the finished lap list.
  BuildLapTimeOrder(c.LapsByTime, c.LapTimes);
  // Lap times grow by 10 per lap (90010, 90020 and so on), so lap 1 is the fastest of the timed
  // laps.
  c.BestLap = c.LapTimes[1];
  c.BestSectors.Sections = c.LapTimes[1].Sections;
  c.QRollingLapList = {c.LapTimes[3], c.LapTimes[4]};
  c.PitStopList = {MakeSection(2, "PIT", 45000)};
  c.PitStops = 1;
  TStint s;
  s.SessionCode = "S42";
  s.Number = c.Number;
  s.DriverName = c.DriverName;
  s.StartLap = 1;
  s.EndLap = 2;
  s.Status = "COMPLETED";
  s.AverageLapTime = 90012.5;
  c.Stints = {s, s};
  c.Stints[1].Status = "RUNNING";
  c.Live.HasPosition = true;
  c.Live.Speed = 301.5;
  c.Live.LastLineName = "T1";
  c.Live.Source = "LoA";
  Pattern(c.Live.Reserved410, 5);
  c.ReferenceLap.LapTime = 88000;
  return c;
}

// The four parts of a session snapshot, listed in the order in which they are streamed.
struct Snapshot {
  TTrackData Track;
  TSessionInfo Session;
  ArrayOfCompetitors Cars;
  ArrayOfFlagInfo Flags;
};

Snapshot MakeSnapshot() {
  Snapshot m;
  m.Track.TrackName = "Harlow Park";
  m.Track.Venue = "O";
  m.Track.Length = 1.5;
  m.Track.ControlLine = "SFT";
  m.Track.Sections = 2;
  Pattern(m.Track.Reserved0, 6);
  for (const char* name : {"S1", "S2"}) {
    TSectionData s;
    s.Name = name;
    s.StartLine = "T1";
    s.EndLine = "SFT";
    s.SectionType = "S";
    s.Active = true;
    s.Length = 0.75;
    m.Track.SectionList.push_back(s);
    m.Track.StandardSections.push_back(s);
  }
  for (const char* name : {"SFT", "T1", "SFP"}) {
    TTimeLine t;
    t.Name = name;
    t.LapDistance = name[0] == 'T' ? 1200 : -1;
    // Only "SFP" is a pit line. For "T1" index 2 is the terminating zero, so the access stays
    // inside the literal; a one-letter name would not.
    t.Pit = name[2] == 'P';
    t.LastCar = "7";
    m.Track.TimeLines.push_back(t);
  }
  m.Session.RunName = "Race";
  m.Session.RunType = "R";
  m.Session.SessionCode = "S42";
  m.Session.EventName = "Spring 200";
  m.Session.TrackStatus = "G";
  m.Session.PitLaneOpen = u'O';
  m.Session.TimeFactor = 1;
  m.Session.StartDateTime = 46000.5;
  m.Session.SpareLapA.Sections = {MakeSection(1, "S1", 1)};
  Pattern(m.Session.Reserved395, 7);
  Pattern(m.Session.Reserved1153, 8);
  for (int i = 0; i < 4; ++i) m.Cars.push_back(MakeCar(i));
  for (const char* flag : {"G", "Y", "G"}) {
    TFlagInfo f;
    f.TrackStatus = flag;
    f.Leader = "1";
    // The size before the push gives 0, 1 and 2, so the two green periods are not identical and a
    // mix-up between them would show.
    f.LeaderLap = static_cast<int32_t>(m.Flags.size());
    f.Comment = "Debris T3";
    f.AverageSpeed = 150.5;
    Pattern(f.Reserved0, 9);
    Pattern(f.Reserved72, 10);
    m.Flags.push_back(f);
  }
  return m;
}

// Each block is written by its own WriteTo call with the same version number, 1, which
// ReadSnapshot has to pass as well.
void WriteSnapshot(TStream& s, const Snapshot& m) {
  const TKBDynamicOptions o = kdoAnsiStringCodePage;
  TKBDynamic::WriteTo(s, m.Track, KBTypeOf<TTrackData>(), 1, o);
  TKBDynamic::WriteTo(s, m.Session, KBTypeOf<TSessionInfo>(), 1, o);
  TKBDynamic::WriteTo(s, m.Cars, KBTypeOf<ArrayOfCompetitors>(), 1, o);
  TKBDynamic::WriteTo(s, m.Flags, KBTypeOf<ArrayOfFlagInfo>(), 1, o);
}

// Reads in the order of WriteSnapshot. The chain stops at the first block that reports false, and
// the blocks after it then keep what they held before.
bool ReadSnapshot(TStream& s, Snapshot& m) {
  return TKBDynamic::ReadFrom(s, m.Track, KBTypeOf<TTrackData>(), 1) &&
         TKBDynamic::ReadFrom(s, m.Session, KBTypeOf<TSessionInfo>(), 1) &&
         TKBDynamic::ReadFrom(s, m.Cars, KBTypeOf<ArrayOfCompetitors>(), 1) &&
         TKBDynamic::ReadFrom(s, m.Flags, KBTypeOf<ArrayOfFlagInfo>(), 1);
}

bool SameSnapshot(const Snapshot& a, const Snapshot& b) {
  return TKBDynamic::Compare(a.Track, b.Track, KBTypeOf<TTrackData>()) &&
         TKBDynamic::Compare(a.Session, b.Session, KBTypeOf<TSessionInfo>()) &&
         TKBDynamic::Compare(a.Cars, b.Cars, KBTypeOf<ArrayOfCompetitors>()) &&
         TKBDynamic::Compare(a.Flags, b.Flags, KBTypeOf<ArrayOfFlagInfo>());
}

// Round trip in both directions: the model is written, read into an empty one and compared, then
// the copy is written again and the bytes are compared.
TEST(SessionSnapshotStream, AModelReadsBackEqualAndEveryBlockHasTheSnapshotHeader) {
  const Snapshot m = MakeSnapshot();
  TMemoryStream s;
  WriteSnapshot(s, m);
  // Checked on the first block, the track. These four bytes stand before the data, which is why
  // the damaged-count test below patches its count at offset 4.
  EXPECT_EQ(Bytes(s.Bytes().begin(), s.Bytes().begin() + 4), (Bytes{0x02, 0x09, 0x01, 0x00}));

  // Writing leaves the position at the end, so the stream has to be rewound before the read.
  s.SetPosition(0);
  Snapshot back;
  ASSERT_TRUE(ReadSnapshot(s, back));
  // The four reads together must use up the stream; bytes left over would mean that reader and
  // writer disagree on a length.
  EXPECT_EQ(s.Position(), s.Size());
  EXPECT_TRUE(SameSnapshot(m, back));
  EXPECT_EQ(back.Cars[1].LastName,
            "M\xC3\xBC"
            "ller");
  EXPECT_EQ(back.Cars[3].LapTimes[4].Crossings[1].TimeLine, "SFT");
  EXPECT_EQ(back.Cars[0].Reserved6946, m.Cars[0].Reserved6946);

  // Written again, the copy gives the same bytes.
  TMemoryStream again;
  // Equal bytes back up the comparison above, as they would also show a difference that Compare
  // did not look at.
  WriteSnapshot(again, back);
  EXPECT_EQ(again.Bytes(), s.Bytes());

  // A reserved byte deep inside a lap is part of the comparison.
  back.Cars[2].LapTimes[3].Sections[1].Reserved101[0] ^= 1;
  // Flipping one bit four levels down (car, lap, section, reserved span) must be enough to make
  // the models unequal; without this check, a Compare that always said yes would pass.
  EXPECT_FALSE(SameSnapshot(m, back));
}

TEST(SessionSnapshotStream, ACarWithoutLapsStreamsItsListsAsCountsAlone) {
  TCompetitorInfo car;
  car.Number = "9";
  car.ElapsedTime = -1;
  TMemoryStream s;
  TKBDynamic::WriteToNH(s, car, KBTypeOf<TCompetitorInfo>(), kdoAnsiStringCodePage);
  // The size computed in advance has to agree with the bytes really written, here with the lists
  // empty.
  EXPECT_EQ(s.Size(), TKBDynamic::GetSizeNH(car, KBTypeOf<TCompetitorInfo>(), kdoAnsiStringCodePage));
  // The raw bytes before the first list stand as they are: ElapsedTime is
  // at 144 in memory and, after the nine text slots before it (one of 1
  // character, eight empty), at 144 - 9 * 8 + 9 * 4 + 2 in the stream.
  int64_t elapsed;
  // 144 - 72 + 36 + 2 = 110: each of the nine text slots shrinks from 8 bytes in memory to 4 in
  // the stream, and the "9" adds 2. No header is counted, as WriteToNH writes none.
  std::memcpy(&elapsed, s.Memory() + 144 - 9 * 8 + 9 * 4 + 2, 8);
  EXPECT_EQ(elapsed, -1);
}

// The two cars differ in nothing but their object pointers, so equal bytes prove that neither an
// address nor the presence of an object reaches the stream.
TEST(SessionSnapshotStream, ObjectSlotsCarryNoAddressAndReadBackEmpty) {
  TCompetitorInfo plain = MakeCar(0);
  TCompetitorInfo owning = plain;
  owning.CarImage = std::make_shared<TOwnedObject>();
  owning.CurrentLapTelemetry = std::make_shared<TTelemetrySampleList>();
  owning.LastLapTelemetry = std::make_shared<TTelemetrySampleList>();
  owning.TelemetryLapA.Telemetry = std::make_shared<TTelemetrySampleList>();
  for (TLapTimes& lap : owning.LapTimes) lap.Telemetry = std::make_shared<TTelemetrySampleList>();

  TMemoryStream a, b;
  TKBDynamic::WriteToNH(a, plain, KBTypeOf<TCompetitorInfo>(), 0);
  TKBDynamic::WriteToNH(b, owning, KBTypeOf<TCompetitorInfo>(), 0);
  EXPECT_EQ(a.Bytes(), b.Bytes());

  b.SetPosition(0);
  // Starting from a car that owns objects makes the null checks meaningful: in a fresh record the
  // pointers would be null even if the read skipped them.
  TCompetitorInfo back = owning;  // a live car with objects, overwritten by the read
  TKBDynamic::ReadFromNH(b, back, KBTypeOf<TCompetitorInfo>(), 0);
  EXPECT_EQ(back.CarImage, nullptr);
  EXPECT_EQ(back.CurrentLapTelemetry, nullptr);
  EXPECT_EQ(back.TelemetryLapA.Telemetry, nullptr);
  for (const TLapTimes& lap : back.LapTimes) EXPECT_EQ(lap.Telemetry, nullptr);
}

// A variant has no stream form, so one entry in Values makes the write throw. An empty list has no
// element to write and goes through, which is why the caller has to clear Values first.
TEST(SessionSnapshotStream, SessionValuesMustBeEmptiedBeforeStreaming) {
  TSessionInfo session = MakeSnapshot().Session;
  session.Values.push_back(TValuePair{"Laps", TVariant{int64_t{4}}});
  TMemoryStream s;
  try {
    TKBDynamic::WriteTo(s, session, KBTypeOf<TSessionInfo>(), 1, kdoAnsiStringCodePage);
    FAIL() << "no error";
  } catch (const EKBDynamicInvalidType& e) {
    EXPECT_STREQ(e.what(), "Unsupported field type tkVariant");
  }
  session.Values.clear();
  // A fresh stream, so that nothing written before the exception can stand in front of the block
  // read back.
  TMemoryStream ok;
  TKBDynamic::WriteTo(ok, session, KBTypeOf<TSessionInfo>(), 1, kdoAnsiStringCodePage);
  ok.SetPosition(0);
  TSessionInfo back;
  ASSERT_TRUE(TKBDynamic::ReadFrom(ok, back, KBTypeOf<TSessionInfo>(), 1));
  EXPECT_TRUE(TKBDynamic::Compare(session, back, KBTypeOf<TSessionInfo>()));
}

// A failed read must throw and also leave the target untouched, not half filled with cars from the
// broken stream.
TEST(SessionSnapshotStream, ABrokenSnapshotLeavesTheLiveListAsItWas) {
  const Snapshot m = MakeSnapshot();
  TMemoryStream cars;
  TKBDynamic::WriteTo(cars, m.Cars, KBTypeOf<ArrayOfCompetitors>(), 1, kdoAnsiStringCodePage);
  const Bytes& whole = cars.Bytes();

  // Index 7 gives car "8", which is not among the snapshot's cars "1" to "4", so any car taken
  // over from the stream would show in the comparison.
  ArrayOfCompetitors live = {MakeCar(7)};
  // Every call works on a new copy of live, so one damaged input cannot affect the next. The cuts
  // fall at 4, 101, 198 and so on; the first leaves the header alone.
  auto check = [&](const Bytes& bytes, const std::string& what) {
    TMemoryStream s(bytes);
    ArrayOfCompetitors target = live;
    EXPECT_ANY_THROW(TKBDynamic::ReadFrom(s, target, KBTypeOf<ArrayOfCompetitors>(), 1)) << what;
    EXPECT_TRUE(TKBDynamic::Compare(target, live, KBTypeOf<ArrayOfCompetitors>())) << what;
  };
  // Cut at many places, through counts, texts, raw spans and nested lists.
  for (size_t cut = 4; cut < whole.size(); cut += 97)
    check(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)), "cut " + std::to_string(cut));
  // A hostile car count: more cars than the stream could ever hold, and a negative one.
  for (int64_t count : {int64_t{1} << 40, int64_t{5}, int64_t{-3}}) {
    Bytes hostile = whole;
    // Overwrites the 8-byte car count behind the 4-byte header, while the data still holds four
    // cars. With 5 the data runs out one car early, 1 << 40 is far beyond the stream's size, and
    // -3 is no count at all.
    std::memcpy(hostile.data() + 4, &count, 8);
    check(hostile, "count " + std::to_string(count));
  }
}

}  // namespace
