// Result record "$D": one car's result line and its Session row.

#include "common/DateTime.h"
#include "common/StringHelpers.h"
#include "common/TimeText.h"
#include "common/TimeUnits.h"
#include "feeds/record/ReaderHelpers.h"
#include "feeds/record/RecordDecoder.h"
#include "common/Tokens.h"
#include "model/Classes.h"
#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveSessionRecord.h"
#include "model/RefreshFlags.h"

// Turns one result record into new values for one entry of LiveCompetitors and, when database
// writing is on, into that car's Session row. The fields are cut in record order, because each
// NextToken call consumes the front of the line, and the numeric ones are checked before the car
// is looked up. The car is filled next, then EarlierBestLookup runs, and only then is the overall
// best time worked out and the row posted. The result is the car index, or -1 when the record was
// rejected or the row could not be written.
int32_t TRMON::ReadResultRecord(const std::string& record) {
  std::string_view line = record;
  const std::string command = NextToken(line, delimiter);
  const std::string number = NextToken(line, delimiter);
  const std::string carNumber = NextToken(line, delimiter);
  if (number.empty() || (number.size() >= 2 && number[0] == 'T' && number[1] == 'x')) return -1;

  int32_t classNr = 0, laps = 0, bestLap = 0, secondLap = 0;
  const std::string classText = NextToken(line, delimiter);
  const std::string lapsText = NextToken(line, delimiter);
  const std::string elapsedText = NextToken(line, delimiter);
  const std::string lapStatus = NextToken(line, delimiter);
  const std::string bestLapText = NextToken(line, delimiter);
  const std::string bestTimeText = NextToken(line, delimiter);
  const std::string secondLapText = NextToken(line, delimiter);
  const std::string secondTimeText = rmon::RemoveQuotes(NextToken(line, delimiter));
  // One unreadable number rejects the whole record, so a car never gets only some of its fields;
  // the message names just the command.
  if (!rmon::ReadInt(classText, classNr) || !rmon::ReadLap(lapsText, laps) || !rmon::ReadLap(bestLapText, bestLap) ||
      !rmon::ReadLap(secondLapText, secondLap)) {
    FeedMessage += "INVALID Message:" + command + rmon::kCrLf;
    return -1;
  }
  // Needs the parsed class number, so it comes after the number check. Such cars are passed over
  // without a message.
  if (rmon::IsNinetyX(number) || RaceClassName(classNr) == "X2") return -1;

  const int32_t index = FindCompetitor(number, -1, true, 0, false);
  if (index < 0) return -1;
  // Asks for one more than the lap count: a record with 12 laps asks for 13. A refusal comes
  // before the assignments below, so they never run with a lap count that was turned down.
  if (!rmon::RoomForLap(LiveCompetitors[index], laps + 1)) {
    FeedMessage += "INVALID Message:" + command + rmon::kCrLf;
    return -1;
  }
  {
    TCompetitorInfo& car = LiveCompetitors[index];
    // Judges the numbers the car held before this record, since they are assigned further down. A
    // nameless car with "1234" and "12345" keeps its old values, yet its index is still returned.
    if (Filter(BoxFilterUnrelated) && Trim(car.FirstName).empty() && Trim(car.LastName).empty() &&
        car.CarNumber.size() > 3 && car.Number.size() > 4)
      return index;

    car.Number = number;
    car.CarNumber = carNumber;
    car.ClassIndex = classNr;
    car.LapStatus = lapStatus;
    // Has to run before FastLap is overwritten below. With a stored best lap of 7, a record saying
    // 7 gives '|' and one saying 9 gives '+'; after the assignment the two would always be equal.
    car.BestLapTrend = car.FastLap == bestLap ? u'|' : u'+';
    car.FastTime = TimeTextToMs(bestTimeText, '.');
    car.SecondBestTime = TimeTextToMs(secondTimeText, '.');
    // A blank field keeps the elapsed time known so far. The offset is widened so that the
    // subtraction is done in 64 bits.
    if (!Trim(elapsedText).empty()) car.ElapsedTime = TimeTextToMs(elapsedText, '.') - int64_t{LiveSession.UtcOffset};
    // A car without laps whose time is still kNoTime is stored with -1 instead.
    if (laps == 0 && car.ElapsedTime == kNoTime) car.ElapsedTime = -1;
    car.Laps = laps;
    car.FastLap = bestLap;
    car.SecondBestLap = secondLap;
    // Only fills a missing name; the bounds test covers class numbers that ClassList has no entry
    // for.
    if (car.ClassName.empty() && classNr >= 0 && static_cast<size_t>(classNr) < ClassList.size())
      car.ClassName = ClassList[classNr].Name;
  }

  EarlierBestLookup(index);  // a failure here is the reader's

  // Fetched again rather than kept from the block above, as a reference held across the lookup
  // would dangle if the car list were reallocated meanwhile.
  TCompetitorInfo& car = LiveCompetitors[index];
  // A previous best below 1 means there is none. FastTime 61500 with a previous 60900 gives 60900;
  // with a previous 0 it gives 61500.
  car.OverallBestTime = car.PrevBestTime < 1 ? car.FastTime : std::min(car.FastTime, car.PrevBestTime);

  DbTable* table = rmon::SessionTable();
  if (table && WriteToDatabase) {
    try {
      // The row is keyed by carNumber, the third field of the record, while the car itself was
      // found by number, the second field. The assignments below must use the same three values as
      // this key.
      rmon::EditRow(*table, "SessionCode;Number;TransponderID",
                    {DbValue(LiveSession.SessionCode), DbValue(carNumber), DbValue(car.TransponderID)});
      rmon::SetIfPresent(*table, "SessionCode", LiveSession.SessionCode);
      rmon::SetIfPresent(*table, "Number", carNumber);
      rmon::SetIfPresent(*table, "TransponderID", car.TransponderID);
      rmon::SetIfPresent(*table, "Rank", car.Rank);
      rmon::SetIfPresent(*table, "Class", car.ClassName);
      rmon::SetIfPresent(*table, "Laps", car.Laps);
      rmon::SetIfPresent(*table, "ElapsedTime", car.ElapsedTime);
      rmon::SetIfPresent(*table, "TOD", car.ElapsedTime + LiveSession.StartTime);
      rmon::SetIfPresent(*table, "LapTime", car.LapTime);
      rmon::SetIfPresent(*table, "LapStatus", car.LapStatus);
      rmon::SetIfPresent(*table, "FastTime", car.FastTime);
      rmon::SetIfPresent(*table, "FastLap", car.FastLap);
      rmon::SetIfPresent(*table, "OverallRank", car.OverallRank);
      rmon::SetIfPresent(*table, "OverallBestTime", car.OverallBestTime);
      rmon::SetIfPresent(*table, "Status", car.Status);
      rmon::SetIfPresent(*table, "TrackStatus", LiveSession.TrackStatus);
      rmon::SetIfPresent(*table, "PitStops", car.PitStops);
      rmon::SetIfPresent(*table, "LastPitLap", car.LastPitLap);
      rmon::SetIfPresent(*table, "StartPosition", car.StartPosition);
      rmon::SetIfPresent(*table, "LapsLed", car.LapsLed);
      rmon::SetIfPresent(*table, "GreenFlagStops", car.GreenFlagStops);
      rmon::SetIfPresent(*table, "PushToPass", car.PushToPass);
      rmon::SetIfPresent(*table, "TireType", car.TireType);
      rmon::SetIfPresent(*table, "TimeStamp", Now());
      rmon::SetIfPresent(*table, "GapOnTrack", car.GapOnTrack);
      rmon::SetIfPresent(*table, "PriorCar", car.PriorCar);
      // A car without a lap record at its lap count yet has no leader lap: 0.
      const bool haveLap = car.Laps >= 0 && static_cast<size_t>(car.Laps) < car.LapTimes.size();
      rmon::SetIfPresent(*table, "LeaderLap", haveLap ? car.LapTimes[car.Laps].LeaderLap : 0);
      table->Post();
    } catch (...) {
      // The live car keeps the values set above; only the return value tells that the row failed.
      return -1;
    }
  }
  return index;
}
