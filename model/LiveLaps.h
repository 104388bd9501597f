#pragma once
// The session's lap and crossing lists and its reference laps.

#include <cstdint>
#include <string>
#include <vector>

#include "model/LapRecords.h"

// Per lap, the cars in running order at the end of that lap.
extern std::vector<std::vector<TLapInfo>> PerLapOrder;
// The change mark of each lap of PerLapOrder: the mark clock's stamp
// (model/BlockList.h) of the lap's latest write. Every writer of a lap's
// order stamps it (StampLapOrder); a lap past the end has no mark and
// counts as changed, so emptying the list (a new session) empties the marks.
extern std::vector<uint64_t> PerLapOrderStamps;
void StampLapOrder(size_t Lap);
// Whether lap k of PerLapOrder changed since the read point.
bool LapOrderChangedSince(size_t Lap, uint64_t Point);

// What the laps led read last (UpdateLapsLed): its read point, each car's
// lap list and the values of the car the per-lap order reads, each of its
// laps' values the order reads, the length of the order, and the leader of
// each lap. Cleared with the model, so the first count after a new session
// reads every lap.
struct TLapsLedMarks {
  uint64_t Point = 0;
  // The values of a car's lap the per-lap order and its class ranks read
  // (the two statuses as one hash).
  struct TLapRead {
    int32_t Rank = 0;
    int32_t ClassRank = 0;
    int64_t ElapsedTime = 0;
    double TimeStamp = 0;
    uint64_t Statuses = 0;
    bool operator==(const TLapRead&) const = default;
  };
  struct TCar {
    uint64_t Id = 0;
    size_t Size = 0;
    std::string Number;
    int32_t ClassIndex = 0;
    std::string ClassName;
    std::vector<TLapRead> Laps;  // per lap, as the last count left it
  };
  std::vector<TCar> Cars;
  size_t ClassCount = 0;
  size_t Laps = 0;
  std::vector<int32_t> Leaders;  // per lap, the leader's index in LiveCompetitors, -1 none
};
extern TLapsLedMarks LapsLedMarks;

extern TLapTimes SessionBestSectors;  // best time of every section over the session
extern TLapTimes DefaultLap;          // the session's green average lap per section
extern TLapTimes YellowLap;           // the session's yellow-flag section times
// Per section the time to cover it at 250 mph: the floor of a valid section best.
extern std::vector<TSectionTimes> MinimumSectionTimes;

extern std::vector<TLapDetails> CrossingsByLap;      // per lap, the crossings by line
extern std::vector<TLineCrossings> CrossingsByLine;  // per line, in elapsed-time order
extern TLapTimesArray LeaderLapList;                 // per lap, the leader's lap record when it completed it
// Per lap slot, per timing line: the crossings of that line on that lap in
// crossing order. Only the line chart writes it; the running order and the
// pit lane monitor read it. Empty until the line chart fills it.
extern std::vector<TLapDetails> LineCrossingOrder;
