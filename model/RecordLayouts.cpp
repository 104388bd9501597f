/*
 * Describes the packed byte layout of the model's records as tables of fields, each with a name, a
 * byte offset and a type, handed to KBRecordType with the record's total size. A table is built
 * once, on the first call of its Get, and a record that holds others reaches their tables through
 * KBTypeOf, so asking for TReplayState brings in the session, the car and the lap as well. Plain
 * members are bound straight to their slots; the car's LapsByTime is the exception and goes
 * through a temporary copy. KBRecordLayouts lists the record tables together.
 */
#include "model/RecordLayouts.h"

#include "model/CompetitorRecords.h"
#include "model/FlagRecords.h"
#include "model/HeatMapRecords.h"
#include "model/LapRecords.h"
#include "model/LiveClasses.h"
#include "model/LiveOrders.h"
#include "model/RecordBasics.h"
#include "model/ReplayRecords.h"
#include "model/SessionRecords.h"
#include "model/Settings.h"
#include "model/TelemetryRecords.h"
#include "model/TrackRecords.h"

// Offsets are those of the packed layout; KBRecordType checks that the
// slots follow each other without gaps, end at the record's size and match
// their members' C++ types.

const TKBTypeInfo& TKBTypeOf<TVariant>::Get() {
  // A variant is entered as a type of 24 bytes without a field table of its own, which lets
  // TValuePair place its Value slot and still add up. The 24 must agree with that record: 8 bytes
  // for the name plus 24 for the value give the 32 that TValuePair states as its size.
  static const TKBTypeInfo info = KBMakeUnsupportedType("Variant", TTypeKind::tkVariant, 24, typeid(TVariant));
  return info;
}

// The table is a static local, here and in the functions below: the language builds it once, on
// the first call, even when several threads arrive together, and later calls return the same
// object. Callers can therefore keep its address. It also means that a record's table must not ask
// for itself, directly or through a nested record, while it is being built, because entering a
// static's initialiser again from within is undefined.
const TKBTypeInfo& TKBTypeOf<TTeamDriver>::Get() {
  using R = TTeamDriver;
  // Texts take 8 bytes and Int32 values 4. FirstName ends at 16 and LastName starts at 24, so the
  // empty text at 16 holds the bytes between them; leaving it out would open a gap that the layout
  // check does not accept. To give a meaning to part of a reserved span, split it and keep the
  // total: an Int32 at 84 would need a reserved span of 4 bytes at 88, so that the record still
  // ends at 92.
  static const TKBTypeInfo info = KBRecordType<R>("TTeamDriver", 92,
                                                  {
                                                      KB_FIELD(DriverID, 0, KBTypeInt32()),
                                                      KB_FIELD(DriverNumber, 4, KBTypeInt32()),
                                                      KB_FIELD(FirstName, 8, KBTypeUString()),
                                                      KB_EMPTY_SLOT(16, KBTypeUString()),
                                                      KB_FIELD(LastName, 24, KBTypeUString()),
                                                      KB_FIELD(ShortName, 32, KBTypeUString()),
                                                      KB_FIELD(DisplayName, 40, KBTypeUString()),
                                                      KB_FIELD(Hometown, 48, KBTypeUString()),
                                                      KB_FIELD(Nationality, 56, KBTypeUString()),
                                                      KB_FIELD(Grade, 64, KBTypeUString()),
                                                      KB_FIELD(FastTime, 72, KBTypeInt32()),
                                                      KB_FIELD(FastLap, 76, KBTypeInt32()),
                                                      KB_FIELD(Laps, 80, KBTypeInt32()),
                                                      KB_FIELD(Reserved84, 84, KBTypeRawBytes<8>()),
                                                  });
  return info;
}

// The offsets are packed without alignment: DriverName, 8 bytes wide, sits at 20 right after the
// 4-byte TransponderID, and the double StartTOD sits at 36. A compiler would normally pad the C++
// struct at such places, so offsets taken from the struct cannot stand in for these numbers. Cars
// hold their stints as a list, which takes 8 bytes in the car whatever the size of a stint.
const TKBTypeInfo& TKBTypeOf<TStint>::Get() {
  using R = TStint;
  // The entries run two to a row, so offsets rise across a row before they go down. The times have
  // different types and must be matched one by one: StartTOD and EndTOD are doubles, StartTime,
  // EndTime and Duration are Int32, and the lap times from 92 on are doubles again. AverageLapTime
  // also exists in the car, but there it is an Int32. The last text slot has no member; it brings
  // the end from 124 to 132.
  static const TKBTypeInfo info =
      KBRecordType<R>("TStint", 132,
                      {
                          KB_FIELD(SessionCode, 0, KBTypeUString()),   KB_FIELD(Number, 8, KBTypeUString()),
                          KB_FIELD(TransponderID, 16, KBTypeInt32()),  KB_FIELD(DriverName, 20, KBTypeUString()),
                          KB_FIELD(StartLap, 28, KBTypeInt32()),       KB_FIELD(EndLap, 32, KBTypeInt32()),
                          KB_FIELD(StartTOD, 36, KBTypeDouble()),      KB_FIELD(EndTOD, 44, KBTypeDouble()),
                          KB_FIELD(StartTime, 52, KBTypeInt32()),      KB_FIELD(EndTime, 56, KBTypeInt32()),
                          KB_FIELD(Duration, 60, KBTypeInt32()),       KB_FIELD(Status, 64, KBTypeUString()),
                          KB_FIELD(StartRank, 72, KBTypeInt32()),      KB_FIELD(EndRank, 76, KBTypeInt32()),
                          KB_FIELD(GreenLaps, 80, KBTypeInt32()),      KB_FIELD(YellowLaps, 84, KBTypeInt32()),
                          KB_FIELD(FastLap, 88, KBTypeInt32()),        KB_FIELD(AverageLapTime, 92, KBTypeDouble()),
                          KB_FIELD(GreenLapTime, 100, KBTypeDouble()), KB_FIELD(YellowLapTime, 108, KBTypeDouble()),
                          KB_FIELD(FastLapTime, 116, KBTypeDouble()),  KB_EMPTY_SLOT(124, KBTypeUString()),
                      });
  return info;
}

// This record is embedded twice in a car, as Live and as SpareTelemetry, and is also the element
// of the Samples list. One more byte here would move the car's fields behind Live by one and those
// behind SpareTelemetry by two, and would make both the car and the replay state, which embeds a
// car, two bytes longer. Those offsets and sizes have to change in the same step as the 590 below.
const TKBTypeInfo& TKBTypeOf<TTelemetryData>::Get() {
  using R = TTelemetryData;
  // The one-byte flag at 0 puts the next double at offset 1, and the offsets stay odd until
  // PushToPassOn, a single byte at 301, makes them even again from 302 on. Four empty texts fill
  // 165 to 197. The reserved spans differ in length, so each has to be checked against its
  // neighbour: 253 + 24 = 277, 410 + 40 = 450, 458 + 4 = 462 and 494 + 24 = 518. The last double
  // ends at 582 + 8 = 590.
  static const TKBTypeInfo info = KBRecordType<R>("TTelemetryData", 590,
                                                  {
                                                      KB_FIELD(HasPosition, 0, KBTypeBool()),
                                                      KB_FIELD(LastCrossingDateTime, 1, KBTypeDouble()),
                                                      KB_FIELD(SampleCount, 9, KBTypeInt32()),
                                                      KB_FIELD(FirstSampleTime, 13, KBTypeDouble()),
                                                      KB_FIELD(LastLineTime, 21, KBTypeDouble()),
                                                      KB_FIELD(Distance, 29, KBTypeDouble()),
                                                      KB_FIELD(Reserved37, 37, KBTypeRawBytes<8>()),
                                                      KB_FIELD(Speed, 45, KBTypeDouble()),
                                                      KB_FIELD(RPM, 53, KBTypeDouble()),
                                                      KB_FIELD(Gear, 61, KBTypeDouble()),
                                                      KB_FIELD(Brake, 69, KBTypeDouble()),
                                                      KB_FIELD(Throttle, 77, KBTypeDouble()),
                                                      KB_FIELD(Steering, 85, KBTypeDouble()),
                                                      KB_FIELD(SpareChannel, 93, KBTypeDouble()),
                                                      KB_FIELD(TirePressureFL, 101, KBTypeDouble()),
                                                      KB_FIELD(TireTempFL, 109, KBTypeDouble()),
                                                      KB_FIELD(TirePressureFR, 117, KBTypeDouble()),
                                                      KB_FIELD(TireTempFR, 125, KBTypeDouble()),
                                                      KB_FIELD(TirePressureRL, 133, KBTypeDouble()),
                                                      KB_FIELD(TireTempRL, 141, KBTypeDouble()),
                                                      KB_FIELD(TirePressureRR, 149, KBTypeDouble()),
                                                      KB_FIELD(TireTempRR, 157, KBTypeDouble()),
                                                      KB_EMPTY_SLOT(165, KBTypeUString()),
                                                      KB_EMPTY_SLOT(173, KBTypeUString()),
                                                      KB_EMPTY_SLOT(181, KBTypeUString()),
                                                      KB_EMPTY_SLOT(189, KBTypeUString()),
                                                      KB_FIELD(FuelUsed, 197, KBTypeDouble()),
                                                      KB_FIELD(PushToPassTime, 205, KBTypeDouble()),
                                                      KB_FIELD(Reserved213, 213, KBTypeRawBytes<8>()),
                                                      KB_FIELD(StageValue1, 221, KBTypeDouble()),
                                                      KB_FIELD(StageValue2, 229, KBTypeDouble()),
                                                      KB_FIELD(Reserved237, 237, KBTypeRawBytes<8>()),
                                                      KB_FIELD(StageValue3, 245, KBTypeDouble()),
                                                      KB_FIELD(Reserved253, 253, KBTypeRawBytes<24>()),
                                                      KB_FIELD(MaxSpeed, 277, KBTypeDouble()),
                                                      KB_FIELD(TireCompound, 285, KBTypeUString()),
                                                      KB_FIELD(PushToPassValue, 293, KBTypeDouble()),
                                                      KB_FIELD(PushToPassOn, 301, KBTypeBool()),
                                                      KB_FIELD(PositionStatus, 302, KBTypeInt32()),
                                                      KB_FIELD(Reserved306, 306, KBTypeRawBytes<8>()),
                                                      KB_FIELD(EstimatedDistance, 314, KBTypeDouble()),
                                                      KB_FIELD(EstimateTime, 322, KBTypeDouble()),
                                                      KB_FIELD(DisplayDistance, 330, KBTypeDouble()),
                                                      KB_FIELD(Reserved338, 338, KBTypeRawBytes<8>()),
                                                      KB_FIELD(BrakeFullScale, 346, KBTypeDouble()),
                                                      KB_FIELD(CurrentSection, 354, KBTypeInt32()),
                                                      KB_FIELD(LastTimeLine, 358, KBTypeInt32()),
                                                      KB_FIELD(LastTrackLineIndex, 362, KBTypeInt32()),
                                                      KB_FIELD(LastLineName, 366, KBTypeUString()),
                                                      KB_FIELD(LastLineFlag, 374, KBTypeUString()),
                                                      KB_FIELD(LastLineElapsed, 382, KBTypeInt32()),
                                                      KB_FIELD(MaxRPM, 386, KBTypeDouble()),
                                                      KB_FIELD(Reserved394, 394, KBTypeRawBytes<8>()),
                                                      KB_FIELD(MaxValue, 402, KBTypeDouble()),
                                                      KB_FIELD(Reserved410, 410, KBTypeRawBytes<40>()),
                                                      KB_FIELD(SampleTOD, 450, KBTypeDouble()),
                                                      KB_FIELD(Reserved458, 458, KBTypeRawBytes<4>()),
                                                      KB_FIELD(DistanceTime, 462, KBTypeDouble()),
                                                      KB_FIELD(SampleTime, 470, KBTypeDouble()),
                                                      KB_FIELD(MapPosition, 478, KBTypeDouble()),
                                                      KB_FIELD(RPMTime, 486, KBTypeDouble()),
                                                      KB_FIELD(Reserved494, 494, KBTypeRawBytes<24>()),
                                                      KB_FIELD(Source, 518, KBTypeUString()),
                                                      KB_FIELD(Altitude, 526, KBTypeDouble()),
                                                      KB_FIELD(Latitude, 534, KBTypeDouble()),
                                                      KB_FIELD(Longitude, 542, KBTypeDouble()),
                                                      KB_FIELD(NewAltitude, 550, KBTypeDouble()),
                                                      KB_FIELD(NewLatitude, 558, KBTypeDouble()),
                                                      KB_FIELD(NewLongitude, 566, KBTypeDouble()),
                                                      KB_FIELD(PositionTime, 574, KBTypeDouble()),
                                                      KB_FIELD(NewPositionTime, 582, KBTypeDouble()),
                                                  });
  return info;
}

// Pairs a car number with a list of samples. The list takes 8 bytes here however many samples it
// has, and the samples follow the layout of TTelemetryData, so a change to that record moves
// nothing in this one. The table of the sample type is asked for while this table is being built,
// which is fine because a sample does not refer back to this record.
const TKBTypeInfo& TKBTypeOf<ArrayOfTelemetryData>::Get() {
  using R = ArrayOfTelemetryData;
  // The number fills 0 to 8, four reserved bytes lead to 12, and the list ends at 12 + 8 = 20.
  static const TKBTypeInfo info = KBRecordType<R>("ArrayOfTelemetryData", 20,
                                                  {
                                                      KB_FIELD(Number, 0, KBTypeUString()),
                                                      KB_FIELD(Reserved8, 8, KBTypeRawBytes<4>()),
                                                      KB_FIELD(Samples, 12, KBTypeOf<std::vector<TTelemetryData>>()),
                                                  });
  return info;
}

// One layout serves two uses: the Sections of a lap and the PitStopList of a car. A field added
// for pit stops is therefore carried by section times too, and the other way round. Passes and
// PassedCount are the counters that the pass count raises per section. It finds a lap's entry by
// the index of the section in the track's SectionList, so the order of the entries has meaning and
// must come back from a snapshot unchanged.
const TKBTypeInfo& TKBTypeOf<TSectionTimes>::Get() {
  using R = TSectionTimes;
  // Section, PriorCar, Status and TrackStatus are declared with the TSharedText entry. They take 8
  // bytes like the plain texts of other records, but the entry has to match the C++ type of the
  // member, so the two kinds cannot be swapped even though the offsets would still fit. Reserved92
  // is one byte long and makes the offsets behind it odd: 92 + 1 = 93, then 97, 101, 101 + 20 =
  // 121 and 121 + 8 = 129.
  static const TKBTypeInfo info = KBRecordType<R>("TSectionTimes", 129,
                                                  {
                                                      KB_FIELD(Lap, 0, KBTypeInt32()),
                                                      KB_FIELD(Section, 4, KBTypeOf<TSharedText>()),
                                                      KB_FIELD(SectionTime, 12, KBTypeInt32()),
                                                      KB_FIELD(ElapsedTime, 16, KBTypeInt32()),
                                                      KB_FIELD(TOD, 20, KBTypeInt64()),
                                                      KB_FIELD(StartElapsed, 28, KBTypeInt32()),
                                                      KB_FIELD(EndElapsed, 32, KBTypeInt32()),
                                                      KB_FIELD(StartDateTime, 36, KBTypeDouble()),
                                                      KB_FIELD(EndDateTime, 44, KBTypeDouble()),
                                                      KB_FIELD(GapOnTrack, 52, KBTypeInt32()),
                                                      KB_FIELD(PriorCar, 56, KBTypeOf<TSharedText>()),
                                                      KB_FIELD(Status, 64, KBTypeOf<TSharedText>()),
                                                      KB_FIELD(TrackStatus, 72, KBTypeOf<TSharedText>()),
                                                      KB_FIELD(SectionRank, 80, KBTypeInt32()),
                                                      KB_FIELD(PassedCount, 84, KBTypeInt32()),
                                                      KB_FIELD(Passes, 88, KBTypeInt32()),
                                                      KB_FIELD(Reserved92, 92, KBTypeRawBytes<1>()),
                                                      KB_FIELD(PushToPassCount, 93, KBTypeInt32()),
                                                      KB_FIELD(PushToPassUsed, 97, KBTypeInt32()),
                                                      KB_FIELD(Reserved101, 101, KBTypeRawBytes<20>()),
                                                      KB_FIELD(LoopTime, 121, KBTypeDouble()),
                                                  });
  return info;
}

// Crossings are held in two places, in the list of a lap and in the list of a timing line. The
// recalculation of passes works from the lap's list: it sorts by ElapsedTime, pairs the entries by
// TimeLine and tests TrackStatus. These three fields must therefore come through a snapshot intact
// if passes are to be counted again from restored laps.
const TKBTypeInfo& TKBTypeOf<TCrossingInfo>::Get() {
  using R = TCrossingInfo;
  // ElapsedTime and GapOnTrack are Int64 here but Int32 in TSectionTimes, so entries cannot be
  // copied from one table to the other without looking at the type. GapOnTrack runs from 60 to 68,
  // and five reserved bytes then put PushToPassCount at 73 and the TimeLine text at 77. From there
  // the sum is 85 + 16 = 101, 101 + 4 = 105, 105 + 8 = 113 and 113 + 8 = 121. The empty text fills
  // 40 to 48.
  static const TKBTypeInfo info = KBRecordType<R>("TCrossingInfo", 121,
                                                  {
                                                      KB_FIELD(Car, 0, KBTypeOf<TSharedText>()),
                                                      KB_FIELD(ElapsedTime, 8, KBTypeInt64()),
                                                      KB_FIELD(TOD, 16, KBTypeInt64()),
                                                      KB_FIELD(TrackStatus, 24, KBTypeOf<TSharedText>()),
                                                      KB_FIELD(CrossingStatus, 32, KBTypeOf<TSharedText>()),
                                                      KB_EMPTY_SLOT(40, KBTypeUString()),
                                                      KB_FIELD(Lap, 48, KBTypeInt32()),
                                                      KB_FIELD(PriorCar, 52, KBTypeOf<TSharedText>()),
                                                      KB_FIELD(GapOnTrack, 60, KBTypeInt64()),
                                                      KB_FIELD(Reserved68, 68, KBTypeRawBytes<5>()),
                                                      KB_FIELD(PushToPassCount, 73, KBTypeInt32()),
                                                      KB_FIELD(TimeLine, 77, KBTypeOf<TSharedText>()),
                                                      KB_FIELD(Reserved85, 85, KBTypeRawBytes<16>()),
                                                      KB_FIELD(SectionRank, 101, KBTypeInt32()),
                                                      KB_FIELD(Reserved105, 105, KBTypeRawBytes<8>()),
                                                      KB_FIELD(CrossingDateTime, 113, KBTypeDouble()),
                                                  });
  return info;
}

// A lap is embedded whole in other records: fifteen times in a car, twice in the session, three
// times in a class leader and three times directly in the replay state. One more byte here would
// lengthen the car by 15 and the session by 2, and the replay state by 15 + 2 + 3 = 20. The
// offsets behind each embedded lap would move as well, so a change of the 318 has to be carried
// through all four of those tables.
const TKBTypeInfo& TKBTypeOf<TLapTimes>::Get() {
  using R = TLapTimes;
  // The three Int64 times run from 12 to 36, and GapToLeader follows. Sections, Crossings and
  // Telemetry take 8 bytes each at 286, 294 and 302, whatever they hold. Telemetry is an object
  // reached by a handle, so it is entered with KBTypeObjectRef and not as a nested record.
  // Reserved176 is 6 bytes long, which is why the weather doubles start at 182 and go on at 190
  // and 198. TimeStamp ends the record at 310 + 8 = 318.
  static const TKBTypeInfo info = KBRecordType<R>("TLapTimes", 318,
                                                  {
                                                      KB_FIELD(Rank, 0, KBTypeInt32()),
                                                      KB_FIELD(ClassRank, 4, KBTypeInt32()),
                                                      KB_FIELD(Lap, 8, KBTypeInt32()),
                                                      KB_FIELD(LapTime, 12, KBTypeInt64()),
                                                      KB_FIELD(ElapsedTime, 20, KBTypeInt64()),
                                                      KB_FIELD(TOD, 28, KBTypeInt64()),
                                                      KB_FIELD(GapToLeader, 36, KBTypeUString()),
                                                      KB_FIELD(GapToAhead, 44, KBTypeUString()),
                                                      KB_FIELD(Passes, 52, KBTypeInt32()),
                                                      KB_FIELD(PassedCount, 56, KBTypeInt32()),
                                                      KB_FIELD(LapStatus, 60, KBTypeUString()),
                                                      KB_FIELD(TrackStatus, 68, KBTypeUString()),
                                                      KB_FIELD(Driver, 76, KBTypeUString()),
                                                      KB_FIELD(GapOnTrack, 84, KBTypeInt32()),
                                                      KB_FIELD(MinimumGap, 88, KBTypeInt32()),
                                                      KB_FIELD(MinGapOnStraights, 92, KBTypeInt32()),
                                                      KB_FIELD(PriorCar, 96, KBTypeUString()),
                                                      KB_FIELD(TowStatus, 104, KBTypeUString()),
                                                      KB_FIELD(LeaderLap, 112, KBTypeInt32()),
                                                      KB_FIELD(ClassLeaderLap, 116, KBTypeInt32()),
                                                      KB_FIELD(Reserved120, 120, KBTypeRawBytes<20>()),
                                                      KB_FIELD(FuelUsed, 140, KBTypeDouble()),
                                                      KB_FIELD(FuelTotal, 148, KBTypeDouble()),
                                                      KB_FIELD(StopInfo, 156, KBTypeUString()),
                                                      KB_FIELD(Reserved164, 164, KBTypeRawBytes<4>()),
                                                      KB_FIELD(PushToPassRemaining, 168, KBTypeInt32()),
                                                      KB_FIELD(FTwoOTValue, 172, KBTypeInt32()),
                                                      KB_FIELD(Reserved176, 176, KBTypeRawBytes<6>()),
                                                      KB_FIELD(TrackTemp, 182, KBTypeDouble()),
                                                      KB_FIELD(AmbTemp, 190, KBTypeDouble()),
                                                      KB_FIELD(Humidity, 198, KBTypeDouble()),
                                                      KB_FIELD(Pressure, 206, KBTypeDouble()),
                                                      KB_FIELD(WindSpeed, 214, KBTypeDouble()),
                                                      KB_FIELD(WindDirection, 222, KBTypeUString()),
                                                      KB_FIELD(Reserved230, 230, KBTypeRawBytes<8>()),
                                                      KB_FIELD(WindChill, 238, KBTypeDouble()),
                                                      KB_FIELD(RainToday, 246, KBTypeDouble()),
                                                      KB_FIELD(RainYesterday, 254, KBTypeDouble()),
                                                      KB_FIELD(Reserved262, 262, KBTypeRawBytes<24>()),
                                                      KB_FIELD(Sections, 286, KBTypeOf<std::vector<TSectionTimes>>()),
                                                      KB_FIELD(Crossings, 294, KBTypeOf<std::vector<TCrossingInfo>>()),
                                                      KB_FIELD(Telemetry, 302, KBTypeObjectRef<TTelemetryListRef>()),
                                                      KB_FIELD(TimeStamp, 310, KBTypeDouble()),
                                                  });
  return info;
}

// Collects the crossings of one timing line, with the last car and its time beside them. It is the
// middle of a chain of lists: TLapDetails holds lines, and a line holds crossings. Asking for the
// outer table builds the two inner ones on the way. Since both links are lists, the size of a
// crossing has no effect on the offsets in either outer record.
const TKBTypeInfo& TKBTypeOf<TLineCrossings>::Get() {
  using R = TLineCrossings;
  // Two texts fill 0 to 16, LastElapsed ends at 24, eight reserved bytes lead to 32 and the list
  // ends at 40. LastElapsed is an Int64 like the ElapsedTime of the crossings in the list.
  static const TKBTypeInfo info = KBRecordType<R>("TLineCrossings", 40,
                                                  {
                                                      KB_FIELD(TimeLine, 0, KBTypeUString()),
                                                      KB_FIELD(LastCar, 8, KBTypeUString()),
                                                      KB_FIELD(LastElapsed, 16, KBTypeInt64()),
                                                      KB_FIELD(Reserved24, 24, KBTypeRawBytes<8>()),
                                                      KB_FIELD(Crossings, 32, KBTypeOf<std::vector<TCrossingInfo>>()),
                                                  });
  return info;
}

// The list of lines is the only content with a meaning; the 8 bytes in front are carried so that a
// snapshot gives them back as they were. None of the other tables here refers to this one, so it
// is reached through its own type or through KBRecordLayouts, and its size can change without
// moving the offsets of another record.
const TKBTypeInfo& TKBTypeOf<TLapDetails>::Get() {
  using R = TLapDetails;
  // Eight reserved bytes and an 8-byte list make 16. Without the reserved entry the list would
  // have to start at 0, and data laid out to this table would be read from the wrong place.
  static const TKBTypeInfo info = KBRecordType<R>("TLapDetails", 16,
                                                  {
                                                      KB_FIELD(Reserved0, 0, KBTypeRawBytes<8>()),
                                                      KB_FIELD(Lines, 8, KBTypeOf<std::vector<TLineCrossings>>()),
                                                  });
  return info;
}

// A short form of a lap with the car number in it. Like TLapDetails it is not nested in another
// table here. It is a separate layout and not a leading part of TLapTimes: the order of the fields
// differs, so bytes written for one cannot be read as the other.
const TKBTypeInfo& TKBTypeOf<TLapInfo>::Get() {
  using R = TLapInfo;
  // ElapsedTime has 4 bytes while LapTime has 8, so the offsets go 24, 28 and 36, and TimeStamp
  // ends at 44. In TLapTimes both of these times are Int64, and a value taken from there has to
  // fit the narrower ElapsedTime here.
  static const TKBTypeInfo info = KBRecordType<R>("TLapInfo", 44,
                                                  {
                                                      KB_FIELD(Number, 0, KBTypeUString()),
                                                      KB_FIELD(TrackStatus, 8, KBTypeUString()),
                                                      KB_FIELD(LapStatus, 16, KBTypeUString()),
                                                      KB_FIELD(ElapsedTime, 24, KBTypeInt32()),
                                                      KB_FIELD(LapTime, 28, KBTypeInt64()),
                                                      KB_FIELD(TimeStamp, 36, KBTypeDouble()),
                                                  });
  return info;
}

namespace {

// The slot of LapsByTime holds the laps in lap-time order as full lap
// records, while the car keeps only their places in its lap list: streaming
// the slot works on a copy made from the places. Written, the copy is made
// from the car; read, it takes what the stream holds, and the car (whose lap
// list the stream held before) orders its laps anew when the slot held any.
// Two copies at a time serve a comparison of two cars.
TLapTimesArray*& LastLapsByTimeCopy() {
  // Null on a thread until LapsByTimeSlot has run there for the first time. The pointer is the
  // link between the two functions below: one sets it, the other looks at it. It is returned by
  // reference so that the caller can assign to it. Being per thread, it cannot lead a read on one
  // thread to a buffer that another thread is filling.
  thread_local TLapTimesArray* last = nullptr;
  return last;
}

// Returns the address that stands in for a member address when the slot is streamed. The result
// holds for this call and the next one on the same thread; the call after that fills the first
// buffer again. The function is given only the record and cannot tell a read from a write, so the
// buffer starts with the car's present laps in both cases, and a read then replaces them.
void* LapsByTimeSlot(void* record) {
  // The buffers have to outlive the call, because the caller streams through the returned pointer
  // afterwards; an ordinary local would be gone by then. One pair per thread keeps snapshots made
  // on different threads apart without a lock.
  thread_local TLapTimesArray copies[2];
  thread_local size_t next = 0;
  TLapTimesArray& copy = copies[next];
  // Flips between 0 and 1, so calls use the buffers 0, 1, 0, 1 and so on. With a single buffer,
  // asking for a second car's slot would overwrite the laps of the first while the two were being
  // compared.
  next = 1 - next;
  const auto& car = *static_cast<const TCompetitorInfo*>(record);
  // The assignment replaces whatever the buffer held two calls ago. The car is taken as const:
  // this step reads its places and its lap list and changes neither.
  copy = LapsInTimeOrder(car.LapsByTime, car.LapTimes);
  // LapsByTimeRead is given only the car, so this is how it finds the buffer that has just been
  // read into. The two calls must form a pair: another slot call on the same thread in between
  // would make it look at the wrong copy. Reading the laps cannot itself cause such a call, since
  // none of the record layouts nested in a lap contains a car.
  LastLapsByTimeCopy() = &copy;
  return &copy;
}

// Finishes a read of the slot. The laps in the buffer serve only to show whether the stream held
// an order; the places are worked out from car.LapTimes and not taken from the buffer. The lap
// list must therefore be complete by now, which is why its slot at 694 has to stay in front of the
// one at 702.
void LapsByTimeRead(void* record) {
  auto& car = *static_cast<TCompetitorInfo*>(record);
  TLapTimesArray* copy = LastLapsByTimeCopy();
  // When the buffer is empty or was never made, the places are cleared and not left alone. A car
  // that is read over may still hold places into its former lap list: places for three laps would
  // point past the end of a new list with one.
  if (copy && !copy->empty())
    BuildLapTimeOrder(car.LapsByTime, car.LapTimes);
  else
    car.LapsByTime.clear();
  // Drops the laps that were read, so that they are not held in the thread's buffer after the car
  // has its order. A write has no such step; there the copy stays until its buffer is used again.
  if (copy) copy->clear();
}

// Makes the entry by hand because the slot and the member differ in type: the stream holds full
// laps, while the car's LapsByTime holds places in its lap list. A KB_FIELD entry would bind the
// slot to the member itself. The offset is passed in so that the car's table shows 702 next to the
// offsets around it.
TKBField LapsByTimeField(int32_t offset) {
  // The type entry, the type id and the pointer returned by LapsByTimeSlot have to agree, since
  // the pointer travels as void* and carries no type of its own. All three stand for
  // TLapTimesArray; a change to one needs the same change in the others. The last two values are
  // the hooks, first the one that gives the address and then the one that runs after a read.
  return TKBField{"LapsByTime", offset, &KBTypeOf<TLapTimesArray>(), &typeid(TLapTimesArray), &LapsByTimeSlot,
                  &LapsByTimeRead};
}

}  // namespace

// A car is made up largely of embedded records: fifteen laps and two telemetry records take 15 x
// 318 + 2 x 590 = 5950 of its 6998 bytes. A change of size in either of them therefore moves most
// of the later offsets in this table. The replay state embeds one car whole, as TeamCar, so a
// change of the 6998 also has to be carried into the offsets and the size over there.
const TKBTypeInfo& TKBTypeOf<TCompetitorInfo>::Get() {
  using R = TCompetitorInfo;
  // The long runs can be checked by hand. Eleven laps from BestLap at 718 fill 11 x 318 = 3498
  // bytes, up to Selected at 4216. Live ends at 4476 + 590 = 5066, two reserved bytes lead to
  // SpareTelemetry at 5068, and that ends at 5658. After two 8-byte handles, four more laps run
  // from 5674 to 6946. The five trend marks from 508 to 518 are wide characters of 2 bytes each.
  // Fields with the same name in other records may differ in width, as GapOnTrack does, so check
  // the type before copying an entry.
  static const TKBTypeInfo info =
      KBRecordType<R>("TCompetitorInfo", 6998,
                      {
                          KB_FIELD(Number, 0, KBTypeUString()),
                          KB_FIELD(CarNumber, 8, KBTypeUString()),
                          KB_FIELD(TransponderID, 16, KBTypeInt32()),
                          KB_FIELD(Reserved20, 20, KBTypeRawBytes<4>()),
                          KB_EMPTY_SLOT(24, KBTypeUString()),
                          KB_FIELD(FirstName, 32, KBTypeUString()),
                          KB_FIELD(LastName, 40, KBTypeUString()),
                          KB_FIELD(Country, 48, KBTypeUString()),
                          KB_FIELD(LapStatus, 56, KBTypeUString()),
                          KB_FIELD(Make, 64, KBTypeUString()),
                          KB_FIELD(DriverName, 72, KBTypeUString()),
                          KB_FIELD(Drivers, 80, KBTypeOf<std::vector<TTeamDriver>>()),
                          KB_FIELD(ClassIndex, 88, KBTypeInt32()),
                          KB_FIELD(Rank, 92, KBTypeInt32()),
                          KB_FIELD(PreviousRank, 96, KBTypeInt32()),
                          KB_FIELD(Laps, 100, KBTypeInt32()),
                          KB_FIELD(FastLap, 104, KBTypeInt32()),
                          KB_FIELD(SecondBestLap, 108, KBTypeInt32()),
                          KB_FIELD(TrackPosition, 112, KBTypeInt32()),
                          KB_FIELD(GapOnTrack, 116, KBTypeInt32()),
                          KB_FIELD(MinimumGap, 120, KBTypeInt32()),
                          KB_FIELD(MinGapOnStraights, 124, KBTypeInt32()),
                          KB_FIELD(TrackGapToTeamCar, 128, KBTypeInt32()),
                          KB_FIELD(Reserved132, 132, KBTypeRawBytes<8>()),
                          KB_FIELD(ProjectedLaps, 140, KBTypeInt32()),
                          KB_FIELD(ElapsedTime, 144, KBTypeInt64()),
                          KB_FIELD(LapTime, 152, KBTypeInt64()),
                          KB_FIELD(FastTime, 160, KBTypeInt64()),
                          KB_FIELD(SecondBestTime, 168, KBTypeInt64()),
                          KB_FIELD(TOD, 176, KBTypeInt64()),
                          KB_FIELD(LapsLed, 184, KBTypeInt64()),
                          KB_FIELD(StartPosition, 192, KBTypeInt64()),
                          KB_FIELD(PitStops, 200, KBTypeInt64()),
                          KB_FIELD(LastPitLap, 208, KBTypeInt64()),
                          KB_FIELD(TCLValue, 216, KBTypeInt32()),
                          KB_FIELD(NonTowFastTime, 220, KBTypeInt32()),
                          KB_FIELD(NonTowFastLap, 224, KBTypeInt32()),
                          KB_FIELD(NonTowRank, 228, KBTypeInt32()),
                          KB_FIELD(AverageLapTime, 232, KBTypeInt32()),
                          KB_FIELD(RollingAverage, 236, KBTypeInt32()),
                          KB_FIELD(AverageLapOverride, 240, KBTypeInt32()),
                          KB_FIELD(GapToLeader, 244, KBTypeUString()),
                          KB_FIELD(GapToAhead, 252, KBTypeUString()),
                          KB_FIELD(Status, 260, KBTypeUString()),
                          KB_FIELD(GapToReference, 268, KBTypeUString()),
                          KB_FIELD(GapToLeaderLaps, 276, KBTypeInt32()),
                          KB_FIELD(GapToAheadLaps, 280, KBTypeInt32()),
                          KB_FIELD(GapToLeaderTime, 284, KBTypeInt64()),
                          KB_FIELD(GapToAheadTime, 292, KBTypeInt64()),
                          KB_FIELD(LiveGapToLeader, 300, KBTypeUString()),
                          KB_FIELD(LiveGapToAhead, 308, KBTypeUString()),
                          KB_FIELD(PriorCar, 316, KBTypeUString()),
                          KB_FIELD(TowStatus, 324, KBTypeUString()),
                          KB_FIELD(LastSpeed, 332, KBTypeDouble()),
                          KB_FIELD(BestSpeed, 340, KBTypeDouble()),
                          KB_FIELD(Pace, 348, KBTypeDouble()),
                          KB_FIELD(ClassRank, 356, KBTypeInt32()),
                          KB_FIELD(ClassGapToLeaderLaps, 360, KBTypeInt32()),
                          KB_FIELD(ClassGapToAheadLaps, 364, KBTypeInt32()),
                          KB_FIELD(ClassGapToLeaderTime, 368, KBTypeInt32()),
                          KB_FIELD(ClassGapToAheadTime, 372, KBTypeInt32()),
                          KB_FIELD(FrozenClassGapLaps, 376, KBTypeInt32()),
                          KB_FIELD(FrozenLapsDown, 380, KBTypeBool()),
                          KB_FIELD(PassAround, 381, KBTypeBool()),
                          KB_FIELD(TrackStatus, 382, KBTypeUString()),
                          KB_FIELD(Points, 390, KBTypeInt32()),
                          KB_FIELD(Reserved394, 394, KBTypeRawBytes<4>()),
                          KB_FIELD(EntrantPoints, 398, KBTypeInt32()),
                          KB_FIELD(ChassisPoints, 402, KBTypeInt32()),
                          KB_FIELD(EnginePoints, 406, KBTypeInt32()),
                          KB_FIELD(Hidden, 410, KBTypeBool()),
                          KB_FIELD(Reserved411, 411, KBTypeRawBytes<8>()),
                          KB_EMPTY_SLOT(419, KBTypeUString()),
                          KB_FIELD(HomeTown, 427, KBTypeUString()),
                          KB_FIELD(Chassis, 435, KBTypeUString()),
                          KB_FIELD(Aero, 443, KBTypeUString()),
                          KB_FIELD(Engine, 451, KBTypeUString()),
                          KB_FIELD(Tires, 459, KBTypeUString()),
                          KB_FIELD(Nation, 467, KBTypeUString()),
                          KB_FIELD(Sponsor, 475, KBTypeUString()),
                          KB_FIELD(TeamName, 483, KBTypeUString()),
                          KB_FIELD(ClassName, 491, KBTypeUString()),
                          KB_EMPTY_SLOT(499, KBTypeUString()),
                          KB_FIELD(Reserved507, 507, KBTypeRawBytes<1>()),
                          KB_FIELD(RankTrend, 508, KBTypeWChar()),
                          KB_FIELD(BestLapTrend, 510, KBTypeWChar()),
                          KB_FIELD(LapTimeTrend, 512, KBTypeWChar()),
                          KB_FIELD(GapToLeaderTrend, 514, KBTypeWChar()),
                          KB_FIELD(GapToAheadTrend, 516, KBTypeWChar()),
                          KB_FIELD(OverallBestTime, 518, KBTypeInt64()),
                          KB_FIELD(QualifyingTime, 526, KBTypeInt64()),
                          KB_FIELD(PrevBestTime, 534, KBTypeInt64()),
                          KB_FIELD(BestTimeTieBreak, 542, KBTypeInt64()),
                          KB_FIELD(QualifyingPosition, 550, KBTypeInt32()),
                          KB_FIELD(OverallRank, 554, KBTypeInt32()),
                          KB_FIELD(OverallBestLap, 558, KBTypeInt32()),
                          KB_FIELD(QRollingFirstLap, 562, KBTypeInt32()),
                          KB_FIELD(RaceRecordLaps, 566, KBTypeInt32()),
                          KB_FIELD(ClassGapToLeader, 570, KBTypeUString()),
                          KB_FIELD(ClassGapToAhead, 578, KBTypeUString()),
                          KB_FIELD(OverallBestSpeed, 586, KBTypeDouble()),
                          KB_FIELD(Reserved594, 594, KBTypeRawBytes<20>()),
                          KB_FIELD(DriverIDs, 614, KBTypeOf<std::vector<std::string>>()),
                          KB_FIELD(Reserved622, 622, KBTypeRawBytes<32>()),
                          KB_FIELD(TrackOrderKey, 654, KBTypeDouble()),
                          KB_FIELD(Reserved662, 662, KBTypeRawBytes<20>()),
                          KB_FIELD(GreenFlagStops, 682, KBTypeInt32()),
                          KB_FIELD(PushToPass, 686, KBTypeInt32()),
                          KB_FIELD(MarkerRank, 690, KBTypeInt32()),
                          KB_FIELD(LapTimes, 694, KBTypeOf<TLapTimesArray>()),
                          LapsByTimeField(702),
                          KB_FIELD(PitStopList, 710, KBTypeOf<std::vector<TSectionTimes>>()),
                          KB_FIELD(BestLap, 718, KBTypeOf<TLapTimes>()),
                          KB_FIELD(BestLapDelta, 1036, KBTypeOf<TLapTimes>()),
                          KB_FIELD(BestSectors, 1354, KBTypeOf<TLapTimes>()),
                          KB_FIELD(BestSectorsDelta, 1672, KBTypeOf<TLapTimes>()),
                          KB_FIELD(BestSectorsClassDelta, 1990, KBTypeOf<TLapTimes>()),
                          KB_FIELD(BestRollingLap, 2308, KBTypeOf<TLapTimes>()),
                          KB_FIELD(BestRollingLapDelta, 2626, KBTypeOf<TLapTimes>()),
                          KB_FIELD(ProjectionLap, 2944, KBTypeOf<TLapTimes>()),
                          KB_FIELD(SpareLap1, 3262, KBTypeOf<TLapTimes>()),
                          KB_FIELD(SpareLap2, 3580, KBTypeOf<TLapTimes>()),
                          KB_FIELD(BestNonTowLap, 3898, KBTypeOf<TLapTimes>()),
                          KB_FIELD(Selected, 4216, KBTypeBool()),
                          KB_FIELD(FuelEconomyGreen, 4217, KBTypeDouble()),
                          KB_FIELD(FuelEconomyYellow, 4225, KBTypeDouble()),
                          KB_FIELD(FuelCapacity, 4233, KBTypeDouble()),
                          KB_FIELD(PitWindowLaps, 4241, KBTypeOf<std::vector<int32_t>>()),
                          KB_FIELD(LineChartCursor, 4249, KBTypeInt32()),
                          KB_FIELD(CurrentLap, 4253, KBTypeInt32()),
                          KB_FIELD(Reserved4257, 4257, KBTypeRawBytes<1>()),
                          KB_FIELD(CarColor, 4258, KBTypeUInt32()),
                          KB_FIELD(PenColor, 4262, KBTypeUInt32()),
                          KB_FIELD(CarImage, 4266, KBTypeObjectRef<TObjectRef>()),
                          KB_FIELD(GraphColor, 4274, KBTypeInt32()),
                          KB_FIELD(GraphShape, 4278, KBTypeInt32()),
                          KB_FIELD(GraphSize, 4282, KBTypeInt32()),
                          KB_FIELD(GraphWidth, 4286, KBTypeInt32()),
                          KB_FIELD(StintMark, 4290, KBTypeInt32()),
                          KB_FIELD(Reserved4294, 4294, KBTypeRawBytes<8>()),
                          KB_FIELD(Stints, 4302, KBTypeOf<std::vector<TStint>>()),
                          KB_FIELD(LastRecordElapsed, 4310, KBTypeInt64()),
                          KB_FIELD(LastLineTime, 4318, KBTypeInt64()),
                          KB_FIELD(TimeToLine, 4326, KBTypeInt64()),
                          KB_FIELD(PPlusBase, 4334, KBTypeInt32()),
                          KB_FIELD(LastLapRank, 4338, KBTypeInt32()),
                          KB_FIELD(LastLapClassRank, 4342, KBTypeInt32()),
                          KB_FIELD(PPlusMark, 4346, KBTypeInt32()),
                          KB_FIELD(LeaderDelta, 4350, KBTypeInt32()),
                          KB_FIELD(SectionDelta, 4354, KBTypeInt32()),
                          KB_FIELD(LiveDelta, 4358, KBTypeInt32()),
                          KB_FIELD(ProjectedLapTime, 4362, KBTypeInt32()),
                          KB_FIELD(ClassOrderMark, 4366, KBTypeInt32()),
                          KB_FIELD(QTotalPlusBase, 4370, KBTypeInt32()),
                          KB_FIELD(LivePosition, 4374, KBTypeInt32()),
                          KB_FIELD(PlacesGained, 4378, KBTypeInt32()),
                          KB_FIELD(LiveClassPosition, 4382, KBTypeInt32()),
                          KB_FIELD(RollingLapTime, 4386, KBTypeInt32()),
                          KB_EMPTY_SLOT(4390, KBTypeUString()),
                          KB_FIELD(QRollingLaps, 4398, KBTypeInt32()),
                          KB_FIELD(QRollingLapList, 4402, KBTypeOf<TLapTimesArray>()),
                          KB_FIELD(QRollingTotal, 4410, KBTypeInt32()),
                          KB_FIELD(QRollingText, 4414, KBTypeUString()),
                          KB_FIELD(QAttempt, 4422, KBTypeInt32()),
                          KB_FIELD(Highlighted, 4426, KBTypeBool()),
                          KB_FIELD(QDay, 4427, KBTypeInt32()),
                          KB_FIELD(QualifyingDriverID, 4431, KBTypeInt32()),
                          KB_FIELD(TireType, 4435, KBTypeUString()),
                          KB_FIELD(PushToPassCount, 4443, KBTypeInt32()),
                          KB_FIELD(PushToPassActive, 4447, KBTypeBool()),
                          KB_FIELD(Passes, 4448, KBTypeInt32()),
                          KB_FIELD(Reserved4452, 4452, KBTypeRawBytes<4>()),
                          KB_FIELD(BestPosition, 4456, KBTypeInt32()),
                          KB_FIELD(WorstPosition, 4460, KBTypeInt32()),
                          KB_FIELD(PitInCommitFlag, 4464, KBTypeUString()),
                          KB_FIELD(CrossingRecordValue, 4472, KBTypeInt32()),
                          KB_FIELD(Live, 4476, KBTypeOf<TTelemetryData>()),
                          KB_FIELD(Reserved5066, 5066, KBTypeRawBytes<2>()),
                          KB_FIELD(SpareTelemetry, 5068, KBTypeOf<TTelemetryData>()),
                          KB_FIELD(CurrentLapTelemetry, 5658, KBTypeObjectRef<TTelemetryListRef>()),
                          KB_FIELD(LastLapTelemetry, 5666, KBTypeObjectRef<TTelemetryListRef>()),
                          KB_FIELD(SpareLap3, 5674, KBTypeOf<TLapTimes>()),
                          KB_FIELD(ReferenceLap, 5992, KBTypeOf<TLapTimes>()),
                          KB_FIELD(TelemetryLapA, 6310, KBTypeOf<TLapTimes>()),
                          KB_FIELD(TelemetryLapB, 6628, KBTypeOf<TLapTimes>()),
                          KB_FIELD(Reserved6946, 6946, KBTypeRawBytes<24>()),
                          KB_EMPTY_SLOT(6970, KBTypeUString()),
                          KB_FIELD(Reserved6978, 6978, KBTypeRawBytes<4>()),
                          KB_FIELD(LiveDriverID, 6982, KBTypeInt32()),
                          KB_FIELD(Reserved6986, 6986, KBTypeRawBytes<4>()),
                          KB_FIELD(CurrentLapStartTime, 6990, KBTypeDouble()),
                      });
  return info;
}

// The element type of the session's Values list: a name with a value of variable type. The name is
// an ordinary text, while the value is entered through the variant type at the top, which was made
// with KBMakeUnsupportedType. The session holds these pairs as a list, so its own offsets do not
// depend on the 32 bytes of a pair.
const TKBTypeInfo& TKBTypeOf<TValuePair>::Get() {
  using R = TValuePair;
  static const TKBTypeInfo info = KBRecordType<R>("TValuePair", 32,
                                                  {
                                                      KB_FIELD(Name, 0, KBTypeUString()),
                                                      KB_FIELD(Value, 8, KBTypeOf<TVariant>()),
                                                  });
  return info;
}

// The session is embedded once, in the replay state, from offset 1 to 1162. A change of the 1161
// moves everything behind it there, starting with the list of competitors. Because two laps are
// embedded here in turn, a change to TLapTimes reaches the replay state along this path as well as
// through the car and through the replay's own laps.
const TKBTypeInfo& TKBTypeOf<TSessionInfo>::Get() {
  using R = TSessionInfo;
  // Single bytes and wide characters shift the offsets behind them: LapUnderYellow at 232 puts the
  // double GreenTime at 233, and PitLaneOpen takes two bytes, 293 to 295. The two embedded laps
  // are easy to check: 472 + 318 = 790 and 790 + 318 = 1108, where CombineQ stands. StartDate,
  // StartTime and StartDateTime have slots of their own and are streamed separately. The pit times
  // are worked out from StartDateTime and TimeFactor, so these two must come back for restored
  // stops to give the same times.
  static const TKBTypeInfo info = KBRecordType<R>("TSessionInfo", 1161,
                                                  {
                                                      KB_FIELD(RunDescription, 0, KBTypeUString()),
                                                      KB_FIELD(LapsToGo, 8, KBTypeInt32()),
                                                      KB_FIELD(SessionCode, 12, KBTypeUString()),
                                                      KB_FIELD(TimeToGo, 20, KBTypeUString()),
                                                      KB_FIELD(TimeOfDay, 28, KBTypeUString()),
                                                      KB_FIELD(RaceTime, 36, KBTypeUString()),
                                                      KB_FIELD(TrackStatus, 44, KBTypeUString()),
                                                      KB_FIELD(SessionState, 52, KBTypeUString()),
                                                      KB_EMPTY_SLOT(60, KBTypeUString()),
                                                      KB_FIELD(EventName, 68, KBTypeUString()),
                                                      KB_EMPTY_SLOT(76, KBTypeUString()),
                                                      KB_FIELD(TrackName, 84, KBTypeUString()),
                                                      KB_FIELD(Series, 92, KBTypeUString()),
                                                      KB_FIELD(RunName, 100, KBTypeUString()),
                                                      KB_FIELD(RunType, 108, KBTypeUString()),
                                                      KB_FIELD(StatusText, 116, KBTypeUString()),
                                                      KB_FIELD(RunSequence, 124, KBTypeInt32()),
                                                      KB_FIELD(LeaderLap, 128, KBTypeInt32()),
                                                      KB_FIELD(SessionLaps, 132, KBTypeInt32()),
                                                      KB_FIELD(NumYellows, 136, KBTypeInt32()),
                                                      KB_FIELD(SpareCount, 140, KBTypeInt32()),
                                                      KB_FIELD(LeaderCount, 144, KBTypeInt32()),
                                                      KB_FIELD(LeadChanges, 148, KBTypeInt32()),
                                                      KB_FIELD(UtcOffset, 152, KBTypeInt32()),
                                                      KB_FIELD(RunNr, 156, KBTypeInt32()),
                                                      KB_FIELD(ElapsedSeconds, 160, KBTypeDouble()),
                                                      KB_FIELD(TimeToGoSeconds, 168, KBTypeDouble()),
                                                      KB_FIELD(SessionDuration, 176, KBTypeDouble()),
                                                      KB_FIELD(TrackLength, 184, KBTypeDouble()),
                                                      KB_FIELD(AverageSpeed, 192, KBTypeDouble()),
                                                      KB_FIELD(QRollingLaps, 200, KBTypeInt32()),
                                                      KB_FIELD(StartDate, 204, KBTypeInt32()),
                                                      KB_FIELD(StartTime, 208, KBTypeInt32()),
                                                      KB_FIELD(StartDateTime, 212, KBTypeDouble()),
                                                      KB_FIELD(CurrentDateTime, 220, KBTypeDouble()),
                                                      KB_FIELD(TODAdjust, 228, KBTypeInt32()),
                                                      KB_FIELD(LapUnderYellow, 232, KBTypeBool()),
                                                      KB_FIELD(GreenTime, 233, KBTypeDouble()),
                                                      KB_FIELD(YellowTime, 241, KBTypeDouble()),
                                                      KB_FIELD(RedTime, 249, KBTypeDouble()),
                                                      KB_FIELD(GreenLaps, 257, KBTypeInt32()),
                                                      KB_FIELD(YellowLaps, 261, KBTypeInt32()),
                                                      KB_FIELD(Reserved265, 265, KBTypeRawBytes<4>()),
                                                      KB_FIELD(FlagStart, 269, KBTypeDouble()),
                                                      KB_FIELD(PitLaps, 277, KBTypeInt32()),
                                                      KB_FIELD(Reserved281, 281, KBTypeRawBytes<4>()),
                                                      KB_FIELD(Leader, 285, KBTypeUString()),
                                                      KB_FIELD(PitLaneOpen, 293, KBTypeWChar()),
                                                      KB_FIELD(EventID, 295, KBTypeInt32()),
                                                      KB_FIELD(Reserved299, 299, KBTypeRawBytes<4>()),
                                                      KB_FIELD(SessionID, 303, KBTypeInt32()),
                                                      KB_FIELD(Reserved307, 307, KBTypeRawBytes<4>()),
                                                      KB_FIELD(TimeFactor, 311, KBTypeInt32()),
                                                      KB_FIELD(Decimals, 315, KBTypeInt32()),
                                                      KB_FIELD(PaceLaps, 319, KBTypeInt32()),
                                                      KB_FIELD(FeedTimeOfDay, 323, KBTypeInt64()),
                                                      KB_FIELD(TODOffsetHours, 331, KBTypeInt32()),
                                                      KB_FIELD(Reserved335, 335, KBTypeRawBytes<4>()),
                                                      KB_FIELD(LeaderProjectedLaps, 339, KBTypeInt32()),
                                                      KB_FIELD(Reserved343, 343, KBTypeRawBytes<4>()),
                                                      KB_FIELD(AmbTemp, 347, KBTypeDouble()),
                                                      KB_FIELD(TrackTemp, 355, KBTypeDouble()),
                                                      KB_FIELD(Humidity, 363, KBTypeDouble()),
                                                      KB_FIELD(Pressure, 371, KBTypeDouble()),
                                                      KB_FIELD(WindSpeed, 379, KBTypeDouble()),
                                                      KB_FIELD(WindDirection, 387, KBTypeUString()),
                                                      KB_FIELD(Reserved395, 395, KBTypeRawBytes<32>()),
                                                      KB_FIELD(DewPoint, 427, KBTypeDouble()),
                                                      KB_FIELD(HeatIndex, 435, KBTypeDouble()),
                                                      KB_FIELD(WeatherTime, 443, KBTypeDouble()),
                                                      KB_FIELD(NonTowBestCar, 451, KBTypeInt32()),
                                                      KB_FIELD(NonTowBestTime, 455, KBTypeInt32()),
                                                      KB_FIELD(Metric, 459, KBTypeBool()),
                                                      KB_FIELD(ProjectedFinish, 460, KBTypeDouble()),
                                                      KB_FIELD(YellowStartElapsed, 468, KBTypeInt32()),
                                                      KB_FIELD(SpareLapA, 472, KBTypeOf<TLapTimes>()),
                                                      KB_FIELD(SpareLapB, 790, KBTypeOf<TLapTimes>()),
                                                      KB_FIELD(CombineQ, 1108, KBTypeBool()),
                                                      KB_FIELD(TotalPasses, 1109, KBTypeInt32()),
                                                      KB_FIELD(Values, 1113, KBTypeOf<std::vector<TValuePair>>()),
                                                      KB_FIELD(LineChartPosition, 1121, KBTypeInt32()),
                                                      KB_FIELD(Reserved1125, 1125, KBTypeRawBytes<12>()),
                                                      KB_FIELD(WarningThreshold, 1137, KBTypeInt32()),
                                                      KB_FIELD(AlertThreshold, 1141, KBTypeInt32()),
                                                      KB_FIELD(LastLeadLapCar, 1145, KBTypeInt32()),
                                                      KB_FIELD(FirstCarChecker, 1149, KBTypeInt32()),
                                                      KB_FIELD(Reserved1153, 1153, KBTypeRawBytes<8>()),
                                                  });
  return info;
}

// One layout serves the five section lists of the track: SectionList, SpeedTraps, PitSections,
// StandardSections and CustomSectionList. A section refers to its timing lines both by name and by
// index. The pass count compares EndLine by name, so the names have to be restored along with the
// indexes. Since the track holds the sections in lists, a change of the 109 does not move the
// track's own fields.
const TKBTypeInfo& TKBTypeOf<TSectionData>::Get() {
  using R = TSectionData;
  // The names of the two lines are at 40 and 48, while their indexes follow much later, at 93 and
  // 97. Active is a single byte at 68, so the text behind it starts at 69; the next texts follow
  // at 77 and 85, the last of them without a member. SectionDistance fills 101 to 109.
  static const TKBTypeInfo info = KBRecordType<R>("TSectionData", 109,
                                                  {
                                                      KB_FIELD(Name, 0, KBTypeUString()),
                                                      KB_FIELD(Alias, 8, KBTypeUString()),
                                                      KB_FIELD(Length, 16, KBTypeDouble()),
                                                      KB_FIELD(StartDistance, 24, KBTypeDouble()),
                                                      KB_FIELD(EndDistance, 32, KBTypeDouble()),
                                                      KB_FIELD(StartLine, 40, KBTypeUString()),
                                                      KB_FIELD(EndLine, 48, KBTypeUString()),
                                                      KB_FIELD(SectionValue, 56, KBTypeInt32()),
                                                      KB_FIELD(LabelX, 60, KBTypeInt32()),
                                                      KB_FIELD(LabelY, 64, KBTypeInt32()),
                                                      KB_FIELD(Active, 68, KBTypeBool()),
                                                      KB_FIELD(SectionType, 69, KBTypeUString()),
                                                      KB_FIELD(StatusCode, 77, KBTypeUString()),
                                                      KB_EMPTY_SLOT(85, KBTypeUString()),
                                                      KB_FIELD(StartLineIndex, 93, KBTypeInt32()),
                                                      KB_FIELD(EndLineIndex, 97, KBTypeInt32()),
                                                      KB_FIELD(SectionDistance, 101, KBTypeDouble()),
                                                  });
  return info;
}

// The element type of the track's TimeLines. The Pit flag matters beyond display: the pass count
// accepts a line as the end of a stretch only when it is known and Pit is false. A flag lost in a
// snapshot would let stretches through the pit lane count as passing on the track.
const TKBTypeInfo& TKBTypeOf<TTimeLine>::Get() {
  using R = TTimeLine;
  // Pit and NewCrossing take one byte each at 24 and 25, which puts LastCrossingElapsed at 26. The
  // widths behind them alternate and are easy to misjudge: an Int32 leads to 30, an Int64 to 38, a
  // text to 46 and an Int32 to 50. MapX and MapY are doubles, while TempLocationX and
  // TempLocationY are Int32. The record ends at 86 + 8 = 94.
  static const TKBTypeInfo info = KBRecordType<R>("TTimeLine", 94,
                                                  {
                                                      KB_FIELD(Name, 0, KBTypeUString()),
                                                      KB_FIELD(TrackLine, 8, KBTypeUString()),
                                                      KB_FIELD(LapDistance, 16, KBTypeDouble()),
                                                      KB_FIELD(Pit, 24, KBTypeBool()),
                                                      KB_FIELD(NewCrossing, 25, KBTypeBool()),
                                                      KB_FIELD(LastCrossingElapsed, 26, KBTypeInt32()),
                                                      KB_FIELD(LastCrossingTOD, 30, KBTypeInt64()),
                                                      KB_FIELD(LastCar, 38, KBTypeUString()),
                                                      KB_FIELD(CrossingCount, 46, KBTypeInt32()),
                                                      KB_FIELD(MapX, 50, KBTypeDouble()),
                                                      KB_FIELD(MapY, 58, KBTypeDouble()),
                                                      KB_FIELD(TempLocationX, 66, KBTypeInt32()),
                                                      KB_FIELD(TempLocationY, 70, KBTypeInt32()),
                                                      KB_FIELD(AKSLoopIndex, 74, KBTypeInt32()),
                                                      KB_FIELD(AKSLoopName, 78, KBTypeUString()),
                                                      KB_FIELD(LastPassingValue, 86, KBTypeDouble()),
                                                  });
  return info;
}

// No other table here embeds the track, and the replay state has no slot for it either, so its
// size can change without moving offsets elsewhere. Sections at 58 is an Int32 and not a list; the
// sections themselves are in the lists from 175 on. SectionList gives the order by which a lap's
// section entries are indexed when passes are credited, so it has to be restored in the same
// order.
const TKBTypeInfo& TKBTypeOf<TTrackData>::Get() {
  using R = TTrackData;
  // Ten reserved bytes and an empty text lead to SessionCode at 18. ControlLine, PitControlLine
  // and StartLine are each followed by their index, 8 + 4 = 12 bytes a pair, but OutLap, InLap and
  // AccelLane come as three texts first and their three indexes afterwards. Five one-byte slots
  // fill 154 to 159, the second of them reserved. The six lists at the end take 8 bytes each: 175
  // + 6 x 8 = 223.
  static const TKBTypeInfo info =
      KBRecordType<R>("TTrackData", 223,
                      {
                          KB_FIELD(Reserved0, 0, KBTypeRawBytes<10>()),
                          KB_EMPTY_SLOT(10, KBTypeUString()),
                          KB_FIELD(SessionCode, 18, KBTypeUString()),
                          KB_FIELD(TrackName, 26, KBTypeUString()),
                          KB_FIELD(Venue, 34, KBTypeUString()),
                          KB_FIELD(Length, 42, KBTypeDouble()),
                          KB_FIELD(MapLapLength, 50, KBTypeDouble()),
                          KB_FIELD(Sections, 58, KBTypeInt32()),
                          KB_FIELD(LSections, 62, KBTypeInt32()),
                          KB_FIELD(SPSections, 66, KBTypeInt32()),
                          KB_FIELD(SSections, 70, KBTypeInt32()),
                          KB_FIELD(CustomSections, 74, KBTypeInt32()),
                          KB_FIELD(ControlLine, 78, KBTypeUString()),
                          KB_FIELD(ControlLineIndex, 86, KBTypeInt32()),
                          KB_FIELD(PitControlLine, 90, KBTypeUString()),
                          KB_FIELD(PitControlLineIndex, 98, KBTypeInt32()),
                          KB_FIELD(StartLine, 102, KBTypeUString()),
                          KB_FIELD(StartLineIndex, 110, KBTypeInt32()),
                          KB_FIELD(MinLapTime, 114, KBTypeInt32()),
                          KB_FIELD(OutLap, 118, KBTypeUString()),
                          KB_FIELD(InLap, 126, KBTypeUString()),
                          KB_FIELD(AccelLane, 134, KBTypeUString()),
                          KB_FIELD(OutLapIndex, 142, KBTypeInt32()),
                          KB_FIELD(InLapIndex, 146, KBTypeInt32()),
                          KB_FIELD(AccelLaneIndex, 150, KBTypeInt32()),
                          KB_FIELD(CustomDefined, 154, KBTypeBool()),
                          KB_FIELD(Reserved155, 155, KBTypeRawBytes<1>()),
                          KB_FIELD(PitLinesInOrder, 156, KBTypeBool()),
                          KB_FIELD(TrackChanged, 157, KBTypeBool()),
                          KB_FIELD(OvalTrack, 158, KBTypeBool()),
                          KB_FIELD(TrackDefinition, 159, KBTypeUString()),
                          KB_FIELD(SpareDefinition, 167, KBTypeUString()),
                          KB_FIELD(SectionList, 175, KBTypeOf<std::vector<TSectionData>>()),
                          KB_FIELD(SpeedTraps, 183, KBTypeOf<std::vector<TSectionData>>()),
                          KB_FIELD(PitSections, 191, KBTypeOf<std::vector<TSectionData>>()),
                          KB_FIELD(StandardSections, 199, KBTypeOf<std::vector<TSectionData>>()),
                          KB_FIELD(CustomSectionList, 207, KBTypeOf<std::vector<TSectionData>>()),
                          KB_FIELD(TimeLines, 215, KBTypeOf<std::vector<TTimeLine>>()),
                      });
  return info;
}

// One row of an order: an index that refers to a competitor, with a value beside it. As the car is
// given by index and not by its number, an order has a meaning only together with the competitor
// list it was made from, and that list must keep its sequence.
const TKBTypeInfo& TKBTypeOf<TScoreboard>::Get() {
  using R = TScoreboard;
  // Two Int32 slots of 4 bytes each make up the 8; the record has no reserved bytes, so a further
  // field would have to lengthen it.
  static const TKBTypeInfo info = KBRecordType<R>("TScoreboard", 8,
                                                  {
                                                      KB_FIELD(CompetitorIndex, 0, KBTypeInt32()),
                                                      KB_FIELD(Value, 4, KBTypeInt32()),
                                                  });
  return info;
}

// Three embedded laps take 3 x 318 = 954 of the 1022 bytes, so a change to TLapTimes moves every
// field here from SpareLap on. The record is made up of three parts: name and colours in front,
// the laps in the middle, and the limits and standings behind them. Only the last part and the
// later laps have to be moved when a lap grows.
const TKBTypeInfo& TKBTypeOf<TClassLeader>::Get() {
  using R = TClassLeader;
  // The four colours from 20 to 36 are unsigned, unlike the Int32 values in front of them, and
  // their entries have to stay KBTypeUInt32 to match the members. The laps start at 36, 354 and
  // 672 and end at 990. Four Int32 values lead to 1006, and the two standings lists of 8 bytes
  // each end the record at 1022. ClassBestTime is an Int32 here, while a lap's own LapTime is an
  // Int64.
  static const TKBTypeInfo info = KBRecordType<R>("TClassLeader", 1022,
                                                  {
                                                      KB_FIELD(Name, 0, KBTypeUString()),
                                                      KB_FIELD(LeaderIndex, 8, KBTypeInt32()),
                                                      KB_FIELD(ClassBestTime, 12, KBTypeInt32()),
                                                      KB_FIELD(SortOrder, 16, KBTypeInt32()),
                                                      KB_FIELD(Color, 20, KBTypeUInt32()),
                                                      KB_FIELD(FontColor, 24, KBTypeUInt32()),
                                                      KB_FIELD(LightFontColor, 28, KBTypeUInt32()),
                                                      KB_FIELD(LightColor, 32, KBTypeUInt32()),
                                                      KB_FIELD(BestSectors, 36, KBTypeOf<TLapTimes>()),
                                                      KB_FIELD(SpareLap, 354, KBTypeOf<TLapTimes>()),
                                                      KB_FIELD(SectionTemplate, 672, KBTypeOf<TLapTimes>()),
                                                      KB_FIELD(LeaderLaps, 990, KBTypeInt32()),
                                                      KB_FIELD(LSPThreshold, 994, KBTypeInt32()),
                                                      KB_FIELD(MinDriveTime, 998, KBTypeInt32()),
                                                      KB_FIELD(MaxDriveTime, 1002, KBTypeInt32()),
                                                      KB_FIELD(ClassStandings, 1006, KBTypeOf<TArrayOfScoreboard>()),
                                                      KB_FIELD(LiveStandings, 1014, KBTypeOf<TArrayOfScoreboard>()),
                                                  });
  return info;
}

// The flag's totals share names with those of the session but not always their types: GreenTime,
// YellowTime and RedTime are Int32 here and doubles in TSessionInfo, while GreenLaps, YellowLaps
// and NumYellows are Int32 in both. TOD is a double, where laps and crossings keep an Int64 under
// the same name. A value moved between these records has to be converted and cannot be copied as
// bytes.
const TKBTypeInfo& TKBTypeOf<TFlagInfo>::Get() {
  using R = TFlagInfo;
  // Four reserved bytes in front put the TrackStatus text at 4 and the double behind it at 12.
  // Eight Int32 values from LeaderLap on run from 32 to 32 + 8 x 4 = 64, where AverageSpeed
  // starts. Eight more reserved bytes lead from 72 to the Comment text, which ends at 88.
  static const TKBTypeInfo info = KBRecordType<R>("TFlagInfo", 88,
                                                  {
                                                      KB_FIELD(Reserved0, 0, KBTypeRawBytes<4>()),
                                                      KB_FIELD(TrackStatus, 4, KBTypeUString()),
                                                      KB_FIELD(TOD, 12, KBTypeDouble()),
                                                      KB_FIELD(ElapsedTime, 20, KBTypeInt32()),
                                                      KB_FIELD(Leader, 24, KBTypeUString()),
                                                      KB_FIELD(LeaderLap, 32, KBTypeInt32()),
                                                      KB_FIELD(GreenTime, 36, KBTypeInt32()),
                                                      KB_FIELD(GreenLaps, 40, KBTypeInt32()),
                                                      KB_FIELD(YellowTime, 44, KBTypeInt32()),
                                                      KB_FIELD(YellowLaps, 48, KBTypeInt32()),
                                                      KB_FIELD(RedTime, 52, KBTypeInt32()),
                                                      KB_FIELD(NumYellows, 56, KBTypeInt32()),
                                                      KB_FIELD(LeadChanges, 60, KBTypeInt32()),
                                                      KB_FIELD(AverageSpeed, 64, KBTypeDouble()),
                                                      KB_FIELD(Reserved72, 72, KBTypeRawBytes<8>()),
                                                      KB_FIELD(Comment, 80, KBTypeUString()),
                                                  });
  return info;
}

// A threshold with the colour that belongs to it. The colour ends at 12, and the four reserved
// bytes behind it bring the record to 16. They need an entry although nothing uses them: without
// it the slots would end at 12 and no longer meet the stated size. The colour is unsigned, as in
// TClassLeader.
const TKBTypeInfo& TKBTypeOf<THeatMap>::Get() {
  using R = THeatMap;
  static const TKBTypeInfo info = KBRecordType<R>("THeatMap", 16,
                                                  {
                                                      KB_FIELD(Threshold, 0, KBTypeDouble()),
                                                      KB_FIELD(Color, 8, KBTypeUInt32()),
                                                      KB_FIELD(Reserved12, 12, KBTypeRawBytes<4>()),
                                                  });
  return info;
}

// Embeds a whole session, a whole car and three laps: 1161 + 6998 + 3 x 318 = 9113 of the 9210
// bytes. The other 97 are the flag at 0 and twelve lists of 8 bytes. The layout therefore depends
// on three other sizes, and a lap counts in all of them, through the session, through TeamCar and
// directly. After a change to any of these records, work the offsets out again from the front.
const TKBTypeInfo& TKBTypeOf<TReplayState>::Get() {
  using R = TReplayState;
  // The walk from the front is 0 + 1 = 1 for the session, 1 + 1161 = 1162 for the list of
  // competitors, 1170 for TeamCar and 1170 + 6998 = 8168 for the first order. Nine orders of 8
  // bytes lead to ClassList at 8240, and ClassLeaders follows at 8248. The laps start at 8256,
  // 8574 and 8892 and end at 9210. Competitors is a list and takes 8 bytes, while TeamCar lies in
  // the record with all its bytes.
  static const TKBTypeInfo info = KBRecordType<R>("TReplayState", 9210,
                                                  {
                                                      KB_FIELD(Active, 0, KBTypeBool()),
                                                      KB_FIELD(Session, 1, KBTypeOf<TSessionInfo>()),
                                                      KB_FIELD(Competitors, 1162, KBTypeOf<ArrayOfCompetitors>()),
                                                      KB_FIELD(TeamCar, 1170, KBTypeOf<TCompetitorInfo>()),
                                                      KB_FIELD(PositionOrder, 8168, KBTypeOf<TArrayOfScoreboard>()),
                                                      KB_FIELD(BestLapOrder, 8176, KBTypeOf<TArrayOfScoreboard>()),
                                                      KB_FIELD(QRollingOrder, 8184, KBTypeOf<TArrayOfScoreboard>()),
                                                      KB_FIELD(NonTowOrder, 8192, KBTypeOf<TArrayOfScoreboard>()),
                                                      KB_FIELD(ClassOrder, 8200, KBTypeOf<TArrayOfScoreboard>()),
                                                      KB_FIELD(StatusOrder, 8208, KBTypeOf<TArrayOfScoreboard>()),
                                                      KB_FIELD(TrackOrder, 8216, KBTypeOf<TArrayOfScoreboard>()),
                                                      KB_FIELD(PitOrder, 8224, KBTypeOf<TArrayOfScoreboard>()),
                                                      KB_FIELD(CombinedOrder, 8232, KBTypeOf<TArrayOfScoreboard>()),
                                                      KB_FIELD(ClassList, 8240, KBTypeOf<ArrayOfLeaders>()),
                                                      KB_FIELD(ClassLeaders, 8248, KBTypeOf<ArrayOfLeaders>()),
                                                      KB_FIELD(LapRecordA, 8256, KBTypeOf<TLapTimes>()),
                                                      KB_FIELD(LapRecordB, 8574, KBTypeOf<TLapTimes>()),
                                                      KB_FIELD(LapRecordC, 8892, KBTypeOf<TLapTimes>()),
                                                  });
  return info;
}

// Gives one place from which the record tables can be gone through; the first call builds those
// that have not been asked for yet, and with them runs the checks of KBRecordType. Nothing enters
// a record here by itself. A new one has to be added by hand, and forgetting it is easy to miss,
// because a record nested in another is still found through KBTypeOf. The variant is left out, as
// it is a single value type and not a record.
const std::vector<const TKBTypeInfo*>& KBRecordLayouts() {
  // The entries are addresses of the static tables, not copies, so a table found here is the same
  // object that KBTypeOf returns and stays valid after the call. A record may stand in front of
  // one that it nests, as the first request for a table builds the inner ones it needs. The order
  // therefore matters only to a caller that relies on positions in the list.
  static const std::vector<const TKBTypeInfo*> all = {
      &KBTypeOf<TTeamDriver>(),     &KBTypeOf<TStint>(),
      &KBTypeOf<TTelemetryData>(),  &KBTypeOf<ArrayOfTelemetryData>(),
      &KBTypeOf<TSectionTimes>(),   &KBTypeOf<TCrossingInfo>(),
      &KBTypeOf<TLapTimes>(),       &KBTypeOf<TLineCrossings>(),
      &KBTypeOf<TLapDetails>(),     &KBTypeOf<TLapInfo>(),
      &KBTypeOf<TCompetitorInfo>(), &KBTypeOf<TValuePair>(),
      &KBTypeOf<TSessionInfo>(),    &KBTypeOf<TSectionData>(),
      &KBTypeOf<TTimeLine>(),       &KBTypeOf<TTrackData>(),
      &KBTypeOf<TScoreboard>(),     &KBTypeOf<TClassLeader>(),
      &KBTypeOf<TFlagInfo>(),       &KBTypeOf<THeatMap>(),
      &KBTypeOf<TReplayState>(),
  };
  return all;
}
