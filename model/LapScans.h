#pragma once
// Lap scans: what a car remembers of its older laps so that the section
// averages and the stint figures cost what they take, not the whole race.
//
// Section scans: the section averages look back through a car's laps, from a
// given lap down to lap 1, for the last few entries of one section that pass a
// filter and lie below the projection limit. The memo keeps, per section, the
// time and the filters each entry of the car's older laps passes, with the
// smallest passing time of every block of laps, so that a look-back costs the
// few laps it takes plus a step per block it skips, not the whole race.
//
// The memo covers the laps below the car's last two (min(Laps, CurrentLap)
// minus kLiveScanLaps); the newer laps, which the feed records still write,
// are read from the car each time. It is cut back when the car's lap count
// falls (a reset, a correction) and built anew when the lap list is replaced.
// A list that grows into new storage keeps its memo: it is known by the
// section list of its lap 1, which moves with the lap. Code that rewrites
// entries or lap states of older laps in place, or puts other laps in the
// list, tells the memo with NoteSectionEntry (one entry) or ForgetLapScans
// (the whole car). A copy of a car starts with an empty memo, which the first
// look-back fills.
//
// Stint scans: a stint's figures sum its laps' times and count its green and
// yellow laps. The memo keeps the running sums over the older laps (the same
// settled laps), with the fastest time of every block of laps, so a stint's
// figures come from two sums, a few laps at its ends and a step per block.

#include <array>
#include <cstdint>
#include <vector>

struct TCompetitorInfo;

// The filters of the look-backs, one bit each.
enum TSectionScanFilter : uint8_t {
  // a time, the lap's state "T" or none, the flag green or none
  kScanGreenLap = 1,
  // a time, the entry's state "T" or "Active", the flag "G"
  kScanGreenEntry = 2,
  // a time, the entry's state "T", the flag "Y"
  kScanYellowLap = 4,
  // a time, the entry's state "T" or "Active", the flag "Y"
  kScanYellowEntry = 8,
};

constexpr int32_t kLiveScanLaps = 2;
constexpr int32_t kScanBlockLaps = 32;

// What a lap gives to its stint: the lap's time (32 bits, wrapping as the
// stint's sums do), whether it is a green lap, a green lap counted in the
// green average (no pit lap on either side) or a yellow lap, and its time as
// a fastest-lap candidate.
struct TStintLapSums {
  uint32_t Total = 0, GreenSum = 0, YellowSum = 0;
  int32_t GreenLaps = 0, GreenCount = 0, YellowLaps = 0;
};
struct TStintScanResult {
  TStintLapSums Sums;
  int32_t Fastest = 2147483647;  // the fastest time, 2147483647 without one
  int32_t FastLap = 0;           // the first lap with it, 0 without one
};

struct TLapScanMemo {
  struct TSection {
    std::vector<int32_t> Time;                     // lap -> section time (0 when no filter passes)
    std::vector<uint8_t> Pass;                     // lap -> the filters the entry passes
    std::vector<std::array<int32_t, 4>> BlockMin;  // block -> smallest passing time per filter
  };
  const void* Laps = nullptr;      // the car's lap list the memo was built on
  const void* LapOne = nullptr;    // the section list of its lap 1 (it moves with the lap into new storage)
  std::vector<TSection> Sections;  // section index -> its memo

  const void* StintLaps = nullptr;       // the car's lap list the stint sums were built on
  const void* StintLapOne = nullptr;     // the section list of its lap 1
  std::vector<TStintLapSums> StintSums;  // n -> the sums over laps 0 .. n-1 (one more than the laps kept)
  std::vector<int32_t> LapFast;          // lap -> its time as a fastest-lap candidate (2147483647 for none)
  std::vector<int32_t> BlockFastLap;     // block -> its first lap with the block's fastest time

  // The average lap time's running sums over the settled laps: n -> the sum
  // and count of the lap times of laps 0 .. n-1 above 0 and below
  // AverageLimit (every time above 0 when the limit is 0).
  const void* AverageLaps = nullptr;
  const void* AverageLapOne = nullptr;
  int32_t AverageLimit = 0;
  std::vector<int64_t> AverageSum;
  std::vector<int32_t> AverageCount;

  TLapScanMemo() = default;
  TLapScanMemo(const TLapScanMemo&) {}
  TLapScanMemo& operator=(const TLapScanMemo& other) {
    if (this != &other) Clear();
    return *this;
  }
  TLapScanMemo(TLapScanMemo&&) noexcept = default;
  TLapScanMemo& operator=(TLapScanMemo&&) noexcept = default;

  void Clear() {
    Laps = nullptr;
    LapOne = nullptr;
    Sections.clear();
    StintLaps = nullptr;
    StintLapOne = nullptr;
    StintSums.clear();
    LapFast.clear();
    BlockFastLap.clear();
    AverageLaps = nullptr;
    AverageLapOne = nullptr;
    AverageLimit = 0;
    AverageSum.clear();
    AverageCount.clear();
  }
};

// The sum and count of the first `wanted` entries of section s, from lap
// `from` down to lap 1, that pass `filter` and (with projection > 0) lie below
// 1.5 times the projection.
struct TSectionScanResult {
  int64_t Sum = 0;
  int32_t Count = 0;
};
TSectionScanResult ScanSectionLaps(TCompetitorInfo& C, int32_t s, TSectionScanFilter filter, int32_t from,
                                   int64_t projection, int32_t wanted);

// The same, read from the laps alone (what the memo must equal).
TSectionScanResult ScanSectionLapsFully(const TCompetitorInfo& C, int32_t s, TSectionScanFilter filter, int32_t from,
                                        int64_t projection, int32_t wanted);

// A stint's sums over laps `from` to `to` (laps outside 1 .. the last lap of
// the list give nothing), the fastest lap first among equal times.
TStintScanResult ScanStintLaps(TCompetitorInfo& C, int32_t from, int32_t to);

// The same, read from the laps alone.
TStintScanResult ScanStintLapsFully(const TCompetitorInfo& C, int32_t from, int32_t to);

// The car's average lap time as AverageLapTime(C.LapTimes, maxTime) gives
// it (without filters): the settled laps from the running sums, the newer
// laps read from the car.
int32_t CarAverageLapTime(TCompetitorInfo& C, int32_t maxTime = 0);

// The entry of section s on lap `lap` (or its lap's state) was rewritten.
void NoteSectionEntry(TCompetitorInfo& C, int32_t lap, int32_t s);

// The car's older laps were rewritten: the memo (sections and stints) is
// built anew.
void ForgetLapScans(TCompetitorInfo& C);
