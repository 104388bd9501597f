#include "model/CompetitorRecords.h"
#include "model/SectionBests.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <utility>

#include "common/Numeric.h"
#include "common/TimeUnits.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveLaps.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/RefreshFlags.h"
#include "model/Settings.h"

namespace {

int64_t BestsTimeFactor() { return TimeFactorOrOne(LiveSession.TimeFactor); }
int64_t OneHour() { return BestsTimeFactor() * 3600000; }

int32_t SectionCount() { return static_cast<int32_t>(TrackData.SectionList.size()); }

bool IsStandard(const std::string& type) { return type.find('S') != std::string::npos; }

void GrowBestSections(TLapTimes& lap, size_t n) {
  if (lap.Sections.size() < n) lap.Sections.resize(n);
}

// Minimum valid time of section s, 0 when the section has none.
int64_t MinimumTimeOf(int32_t s) {
  if (s < 0 || s >= static_cast<int32_t>(MinimumSectionTimes.size())) return 0;
  return MinimumSectionTimes[s].SectionTime;
}

bool BeginsWithAny(const std::string& text, const char* letters) {
  return !text.empty() && std::string_view(letters).find(text[0]) != std::string_view::npos;
}

}  // namespace

int64_t SumStandardSections(const TLapTimes& lap, int64_t noTime) {
  int64_t sum = 0;
  const size_t n = std::min(lap.Sections.size(), TrackData.SectionList.size());
  for (size_t i = 0; i < n; ++i) {
    if (!IsStandard(TrackData.SectionList[i].SectionType)) continue;
    const int64_t t = lap.Sections[i].SectionTime;
    if (t < 1 || (noTime > 0 && t >= noTime)) return 0;
    sum += t;
  }
  // A standard section the record has no entry for counts as missing.
  for (size_t i = n; i < TrackData.SectionList.size(); ++i)
    if (IsStandard(TrackData.SectionList[i].SectionType)) return 0;
  return sum;
}

int64_t OptimalLapTime(const TLapTimes& bests) { return SumStandardSections(bests, OneHour()); }

void UpdateBestSection(TCompetitorInfo& C, int32_t s) {
  const int32_t n = SectionCount();
  GrowBestSections(SessionBestSectors, n);
  if (s < 0 || s >= static_cast<int32_t>(C.BestSectors.Sections.size())) return;
  const TSectionTimes& best = C.BestSectors.Sections[s];
  const int32_t b = best.SectionTime;

  if (s < static_cast<int32_t>(SessionBestSectors.Sections.size()) && b > 0) {
    TSectionTimes& sess = SessionBestSectors.Sections[s];
    if (sess.SectionTime == 0 || sess.SectionTime > b) {
      sess.Section = C.Number;
      sess.SectionTime = b;
      sess.Lap = best.Lap;
      sess.ElapsedTime = best.ElapsedTime;
      SessionBestSectors.LapTime = OptimalLapTime(SessionBestSectors);
    }
  }

  if (C.ClassIndex >= 0 && C.ClassIndex < static_cast<int32_t>(ClassList.size())) {
    TLapTimes& cls = ClassList[C.ClassIndex].BestSectors;
    GrowBestSections(cls, n);
    if (s >= static_cast<int32_t>(cls.Sections.size()) || b <= 0) return;
    TSectionTimes& entry = cls.Sections[s];
    const int64_t minimum = MinimumTimeOf(s);
    // A time faster than the section allows at 250 mph is a timing fault, not a
    // class best.
    if ((entry.SectionTime == 0 || entry.SectionTime > b) && (minimum < 1 || b > minimum)) {
      entry.Section = C.Number;
      entry.ElapsedTime = best.ElapsedTime;
      entry.TOD = best.TOD;
      entry.SectionTime = b;
      entry.Lap = best.Lap;
      entry.Status = best.Status;
      entry.TrackStatus = best.TrackStatus;
      cls.LapTime = OptimalLapTime(cls);
    }
  }
}

namespace {

// Steps 1 to 5 of the per-section recomputation; returns false when the best
// was already right.
bool UpdateOneSection(TCompetitorInfo& C, int32_t s, bool flagSplits) {
  if (s >= static_cast<int32_t>(C.BestSectors.Sections.size())) C.BestSectors.Sections.resize(SectionCount());
  if (s >= static_cast<int32_t>(C.BestSectors.Sections.size())) C.BestSectors.Sections.resize(s + 1);
  TSectionTimes& bestEntry = C.BestSectors.Sections[s];
  int64_t best = OneHour();
  int32_t lap = 0;
  const int32_t last = std::min<int32_t>(C.CurrentLap, static_cast<int32_t>(C.LapTimes.size()) - 1);
  for (int32_t i = 1; i <= last; ++i) {
    const TLapTimes& L = std::as_const(C.LapTimes)[i];
    if (IgnoreInLapSectionTimes && L.LapStatus != "T") continue;
    if (s >= static_cast<int32_t>(L.Sections.size())) continue;
    const TSectionTimes& e = L.Sections[s];
    const int64_t h = e.SectionTime;
    if (h <= 0 || h >= best) continue;
    if (TowFilter && e.GapOnTrack <= TowThreshold) continue;
    if (e.TrackStatus.empty() || BeginsWithAny(e.TrackStatus, "CGKWY")) {
      bestEntry.Lap = i;
      bestEntry.ElapsedTime = e.ElapsedTime;
      bestEntry.TOD = e.TOD;
      best = h;
      lap = i;
    }
  }
  if (bestEntry.SectionTime == best) return false;
  SectionBestsChanged(C);
  bestEntry.SectionTime = static_cast<int32_t>(best);
  bestEntry.Lap = lap;
  if (lap > 0 && lap < static_cast<int32_t>(C.LapTimes.size()) &&
      s < static_cast<int32_t>(C.LapTimes[lap].Sections.size())) {
    bestEntry.ElapsedTime = C.LapTimes[lap].Sections[s].ElapsedTime;
    bestEntry.TOD = C.LapTimes[lap].Sections[s].TOD;
  } else {
    bestEntry.ElapsedTime = 0;
    bestEntry.TOD = 0;
  }
  UpdateBestSection(C, s);
  C.BestSectors.LapTime = OptimalLapTime(C.BestSectors);
  if (flagSplits) SplitsChanged = 1;
  return true;
}

}  // namespace

void UpdateSectionTimes(TCompetitorInfo& C, int32_t s) {
  if (s >= 0) {
    UpdateOneSection(C, s, true);
    return;
  }
  const int64_t before = C.BestSectors.LapTime;
  for (int32_t i = 0; i < SectionCount(); ++i) UpdateOneSection(C, i, false);
  C.BestSectors.LapTime = OptimalLapTime(C.BestSectors);
  if (C.BestSectors.LapTime != before) SplitsChanged = 1;
}

void RecalcSectionBests() {
  ForgetSectionBests();  // the places below replace those the refresh kept
  const size_t cars = LiveCompetitors.size();
  if (cars == 0) return;
  const size_t n = TrackData.SectionList.size();
  const int64_t hour = OneHour();
  std::vector<uint32_t> order(cars);
  std::vector<int64_t> key(cars);

  // Ranks by one key: a stable sort gives the same places as an insertion sort
  // that keeps equal keys in list order.
  auto rankBy = [&](auto&& assign) {
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return key[a] < key[b]; });
    for (size_t place = 0; place < cars; ++place) assign(order[place], static_cast<int32_t>(place + 1));
  };

  TLapTimes TCompetitorInfo::*const records[] = {&TCompetitorInfo::BestLap, &TCompetitorInfo::BestSectors,
                                                 &TCompetitorInfo::BestRollingLap};
  for (auto record : records) {
    for (auto& car : LiveCompetitors) GrowBestSections(car.*record, n);
    for (size_t d = 0; d < n; ++d) {
      for (size_t c = 0; c < cars; ++c) {
        TSectionTimes& e = (LiveCompetitors[c].*record).Sections[d];
        if (e.SectionTime == 0) e.SectionTime = static_cast<int32_t>(hour);
        key[c] = e.SectionTime;
      }
      rankBy([&](uint32_t c, int32_t place) { (LiveCompetitors[c].*record).Sections[d].SectionRank = place; });
    }
    for (size_t c = 0; c < cars; ++c) {
      const int64_t t = (LiveCompetitors[c].*record).LapTime;
      key[c] = t == 0 ? hour : t;
    }
    rankBy([&](uint32_t c, int32_t place) { (LiveCompetitors[c].*record).Rank = place; });
  }
}

namespace {

// The reference car of the difference records: the best-lap leader in a race,
// the position leader otherwise; -1 when there is none.
int32_t ReferenceCar() {
  const std::string& type = LiveSession.RunType;
  if (type.empty()) return -1;
  const TArrayOfScoreboard& order = type[0] == 'R' ? BestLapOrder : PositionOrder;
  if (order.size() < 2) return -1;
  return order[1].CompetitorIndex;
}

// What the ranking of differences needs to know of the track's sections,
// worked out once for a whole pass over the field.
struct SectionRankContext {
  std::vector<uint8_t> Standard;  // type letters contain "S"
  std::vector<uint8_t> Custom;    // type letters contain "C"
  // A two-letter standard section that the track also splits into halves
  // ("S1" with "S1A" or "S1B") ranks below its halves.
  std::vector<uint8_t> Split;
  // An empty difference record of the track: one entry per section, named.
  TLapTimes Empty;

  SectionRankContext() {
    const auto& list = TrackData.SectionList;
    const size_t n = list.size();
    Standard.resize(n);
    Custom.resize(n);
    Split.resize(n);
    Empty.Sections.resize(n);
    for (size_t i = 0; i < n; ++i) {
      Standard[i] = IsStandard(list[i].SectionType);
      Custom[i] = list[i].SectionType.find('C') != std::string::npos;
      Empty.Sections[i].Section = list[i].Name;
    }
    for (size_t j = 0; j < n; ++j) {
      if (!Standard[j] || list[j].Name.size() != 2) continue;
      const std::string a = list[j].Name + "A", b = list[j].Name + "B";
      for (const auto& sec : list)
        if (sec.Name == a || sec.Name == b) {
          Split[j] = 1;
          break;
        }
    }
  }
};

// What the ranking compares of one section, read once per ranking.
struct TRankFacts {
  int64_t Delta = 0;  // the time lost
  int64_t Base = 0;   // the base lap's time, 0 without one
  double Ratio = 0;   // Delta / Base, 0 without a base time
  bool Standard = false, Split = false, Custom = false;
};

void RankDeltas(std::vector<TSectionTimes>& D, const std::vector<TSectionTimes>& A, bool byRatio,
                const SectionRankContext& ctx) {
  const size_t n = D.size();
  if (n == 0) return;
  TRankFacts local[64];
  std::vector<TRankFacts> heapFacts;
  TRankFacts* f = local;
  if (n > 64) {
    heapFacts.resize(n);
    f = heapFacts.data();
  }
  for (size_t i = 0; i < n; ++i) {
    TRankFacts& x = f[i];
    x.Delta = D[i].SectionTime;
    x.Base = i < A.size() ? A[i].SectionTime : 0;
    x.Ratio = x.Base == 0 ? 0.0 : static_cast<double>(x.Delta) / static_cast<double>(x.Base);
    x.Standard = i < ctx.Standard.size() && ctx.Standard[i];
    x.Split = i < ctx.Split.size() && ctx.Split[i];
    x.Custom = i < ctx.Custom.size() && ctx.Custom[i];
  }
  auto timeAhead = [&](size_t i, size_t j) {
    if (byRatio) return f[i].Base > 0 && f[j].Ratio < f[i].Ratio;
    return f[i].Delta > 0 && f[j].Delta < f[i].Delta;
  };
  auto firstPassAhead = [&](size_t i, size_t j) {
    if (!f[i].Standard) return false;
    if (!f[j].Standard) return true;
    if (f[j].Split) return true;
    if (!byRatio && f[i].Delta > 0 && f[j].Delta < f[i].Delta) return true;
    if (f[j].Base == 0) return true;
    return byRatio && f[i].Base > 0 && f[j].Ratio < f[i].Ratio;
  };

  // Insertion: each section is placed last and moves ahead while it loses
  // more time than the section before it.
  size_t order[64];
  std::vector<size_t> heap;
  size_t* slots = order;
  if (n > 64) {
    heap.resize(n);
    slots = heap.data();
  }
  size_t count = 0;
  for (size_t i = 0; i < n; ++i) {
    slots[count++] = i;
    for (size_t p = count - 1; p > 0 && firstPassAhead(i, slots[p - 1]); --p) std::swap(slots[p], slots[p - 1]);
  }
  for (size_t p = 0; p < count; ++p) D[slots[p]].SectionRank = static_cast<int32_t>(p + 1);

  count = 0;
  for (size_t i = 0; i < n; ++i) {
    if (!f[i].Custom) continue;
    slots[count++] = i;
    for (size_t p = count - 1; p > 0 && timeAhead(i, slots[p - 1]); --p) std::swap(slots[p], slots[p - 1]);
  }
  for (size_t p = 0; p < count; ++p) D[slots[p]].SectionRank = static_cast<int32_t>(p + 1);
}

TLapTimes& Difference(TLapTimes& D, TLapTimes& A, TLapTimes& B, bool byRatio, const SectionRankContext& ctx) {
  const size_t n = TrackData.SectionList.size();
  if (D.Sections.size() != n) D.Sections.resize(n);
  if (A.Sections.size() != n) A.Sections.resize(n);
  if (B.Sections.size() != n) B.Sections.resize(n);
  for (size_t i = 0; i < n; ++i) {
    // Mostly the name the entry holds already: compared, not looked up again.
    const std::string& name = TrackData.SectionList[i].Name;
    if (D.Sections[i].Section != name) D.Sections[i].Section = name;
    D.Sections[i].SectionTime = ClampedDifference(A.Sections[i].SectionTime, B.Sections[i].SectionTime);
  }
  if (A.LapTime > 0 && B.LapTime > 0) D.LapTime = A.LapTime - B.LapTime;
  RankDeltas(D.Sections, A.Sections, byRatio, ctx);
  return D;
}

// The difference records of a car, as bits: each is filled from its own
// pair of records only.
enum : uint8_t {
  kLapDelta = 1,      // BestLapDelta: BestLap against the reference car's
  kSectorsDelta = 2,  // BestSectorsDelta: BestSectors against the reference car's
  kRollingDelta = 4,  // BestRollingLapDelta: BestRollingLap against the reference car's
  kClassDelta = 8,    // BestSectorsClassDelta: BestSectors against the class or session bests
  kAllDeltas = 15,
};

// Each difference record starts from an empty record of the track. Copying
// the prepared empty record over it gives the same record as starting from
// nothing and sizing it, and reuses the record's storage. which names the
// records to fill; the others are left as they are.
void Deltas(TCompetitorInfo& C, int32_t R, const SectionRankContext& ctx, uint8_t which = kAllDeltas) {
  const bool byRatio = SectionRankByPercent != 0;
  if (ExcludeOtherClasses && TeamCarInfo.ClassIndex >= 0 &&
      TeamCarInfo.ClassIndex < static_cast<int32_t>(ClassList.size())) {
    TClassLeader& cls = ClassList[TeamCarInfo.ClassIndex];
    R = cls.LeaderIndex;
    if (which & kClassDelta) {
      C.BestSectorsClassDelta = ctx.Empty;
      Difference(C.BestSectorsClassDelta, C.BestSectors, cls.BestSectors, byRatio, ctx);
    }
  } else if (which & kClassDelta) {
    C.BestSectorsClassDelta = ctx.Empty;
    Difference(C.BestSectorsClassDelta, C.BestSectors, SessionBestSectors, byRatio, ctx);
  }
  if (R < 0 || R >= static_cast<int32_t>(LiveCompetitors.size())) return;
  TCompetitorInfo& ref = LiveCompetitors[R];
  if (which & kLapDelta) {
    C.BestLapDelta = ctx.Empty;
    Difference(C.BestLapDelta, C.BestLap, ref.BestLap, byRatio, ctx);
  }
  if (which & kSectorsDelta) {
    C.BestSectorsDelta = ctx.Empty;
    Difference(C.BestSectorsDelta, C.BestSectors, ref.BestSectors, byRatio, ctx);
  }
  if (which & kRollingDelta) {
    C.BestRollingLapDelta = ctx.Empty;
    Difference(C.BestRollingLapDelta, C.BestRollingLap, ref.BestRollingLap, byRatio, ctx);
  }
}

}  // namespace

void UpdateBestDeltas(TCompetitorInfo& C) {
  const SectionRankContext ctx;
  Deltas(C, ReferenceCar(), ctx);
}

namespace {

// What the last pass of RefreshSectionBests worked from: per car and record
// (best lap, optimal lap, best rolling lap) the section times and the lap
// time, and the places it gave them.
struct TSectionBestsMemo {
  bool Valid = false;
  const TCompetitorInfo* Cars = nullptr;
  size_t Count = 0, Sections = 0;
  std::vector<std::string> Names, Types;
  int64_t Hour = 0;
  bool ByRatio = false, Exclude = false;
  int32_t TeamClass = -1, Reference = -1;
  size_t Classes = 0;
  const TLapTimes* Bests = nullptr;
  std::vector<int64_t> BestKeys;
  // [record][car * (Sections + 1) + section]; the entry at Sections is the lap.
  std::vector<int64_t> Keys[3];
  std::vector<int32_t> Places[3];
  // [record][section * Count + place]: the cars of each column in the order
  // of their places, by time and then by list position.
  std::vector<uint32_t> Orders[3];
  // [car]: where each record's section list began and ended when the last
  // pass ended; a list that moved or changed its length (a car copied over
  // another, a record sized anew) is read again.
  struct TListPlace {
    const TSectionTimes* Begin[3] = {nullptr, nullptr, nullptr};
    const TSectionTimes* End[3] = {nullptr, nullptr, nullptr};
  };
  std::vector<TListPlace> Lists;
  // Cars whose records were written since the last pass (SectionBestsChanged).
  std::vector<uint8_t> Touched;
  // The track's section facts the difference records rank by.
  std::optional<SectionRankContext> Context;
};

TSectionBestsMemo Memo;

TLapTimes TCompetitorInfo::*const kRankedRecords[] = {&TCompetitorInfo::BestLap, &TCompetitorInfo::BestSectors,
                                                      &TCompetitorInfo::BestRollingLap};

// The class or session bests the class differences are taken against, and
// the reference car, as Deltas picks them.
const TLapTimes& DeltaBests(int32_t& R) {
  if (ExcludeOtherClasses && TeamCarInfo.ClassIndex >= 0 &&
      TeamCarInfo.ClassIndex < static_cast<int32_t>(ClassList.size())) {
    TClassLeader& cls = ClassList[TeamCarInfo.ClassIndex];
    R = cls.LeaderIndex;
    return cls.BestSectors;
  }
  return SessionBestSectors;
}

}  // namespace

void ForgetSectionBests() { Memo.Valid = false; }

void SectionBestsChanged(const TCompetitorInfo& C) {
  TSectionBestsMemo& m = Memo;
  if (!m.Valid || LiveCompetitors.empty()) return;
  const TCompetitorInfo* first = LiveCompetitors.data();
  if (&C < first || &C >= first + LiveCompetitors.size()) return;
  const size_t c = static_cast<size_t>(&C - first);
  if (c < m.Touched.size()) m.Touched[c] = 1;
}

void RecalcAllSectionBests() {
  ForgetSectionBests();
  RefreshSectionBests();
}

void RefreshSectionBests() {
  const size_t cars = LiveCompetitors.size();
  const size_t n = TrackData.SectionList.size();
  const int64_t hour = OneHour();
  TSectionBestsMemo& m = Memo;
  if (cars == 0) {
    m.Valid = false;
    return;
  }
  int32_t R = ReferenceCar();
  TLapTimes& bests = const_cast<TLapTimes&>(DeltaBests(R));

  // Whatever the whole field depends on.
  bool all = !m.Valid || m.Cars != LiveCompetitors.data() || m.Count != cars || m.Sections != n || m.Hour != hour ||
             m.ByRatio != (SectionRankByPercent != 0) || m.Exclude != (ExcludeOtherClasses != 0) ||
             m.TeamClass != TeamCarInfo.ClassIndex || m.Classes != ClassList.size() || m.Reference != R ||
             m.Bests != &bests;
  if (!all)
    for (size_t s = 0; s < n && !all; ++s)
      all = m.Names[s] != TrackData.SectionList[s].Name || m.Types[s] != TrackData.SectionList[s].SectionType;
  if (all) {
    m = TSectionBestsMemo{};
    m.Valid = true;
    m.Cars = LiveCompetitors.data();
    m.Count = cars;
    m.Sections = n;
    m.Hour = hour;
    m.ByRatio = SectionRankByPercent != 0;
    m.Exclude = ExcludeOtherClasses != 0;
    m.TeamClass = TeamCarInfo.ClassIndex;
    m.Classes = ClassList.size();
    m.Reference = R;
    m.Bests = &bests;
    for (const auto& sec : TrackData.SectionList) {
      m.Names.push_back(sec.Name);
      m.Types.push_back(sec.SectionType);
    }
    for (int r = 0; r < 3; ++r) {
      m.Keys[r].assign(cars * (n + 1), -1);
      m.Places[r].assign(cars * (n + 1), 0);
      m.Orders[r].assign(cars * (n + 1), 0);
    }
    m.Lists.assign(cars, TSectionBestsMemo::TListPlace{});
    m.Touched.assign(cars, 1);
  }
  const size_t stride = n + 1;

  // The cars to read again: those written since the last pass, and those
  // whose record lists moved or changed length. Without sections there is
  // no list to tell a moved record by, and the whole field is read.
  std::vector<uint8_t>& reread = m.Touched;
  if (n == 0) std::fill(reread.begin(), reread.end(), uint8_t{1});
  static std::vector<uint32_t> readCars;  // the cars read again, in list order
  readCars.clear();
  for (size_t c = 0; c < cars; ++c) {
    if (!reread[c]) {
      const TCompetitorInfo& car = LiveCompetitors[c];
      const TSectionBestsMemo::TListPlace& kept = m.Lists[c];
      auto stands = [&kept](const TLapTimes& lap, int r) {
        const TSectionTimes* begin = lap.Sections.data();
        return begin == kept.Begin[r] && begin + lap.Sections.size() == kept.End[r];
      };
      // The records in the order of kRankedRecords.
      if (!stands(car.BestLap, 0) || !stands(car.BestSectors, 1) || !stands(car.BestRollingLap, 2)) reread[c] = 1;
    }
    if (reread[c]) readCars.push_back(static_cast<uint32_t>(c));
  }

  // The field's records, sized and filled as RecalcSectionBests does, which
  // of their times moved (per car a bit for each record that moved or is not
  // sized to the track, bit r for kRankedRecords[r]), and which records carry
  // ranks other than the places kept for them (a lap copied over the record
  // brought its own).
  // Working lists of the pass, kept with the memo so that a crossing does not
  // allocate them anew.
  static std::vector<uint8_t> carChanged, columnChanged;
  static std::vector<size_t> stale[3];
  carChanged.assign(cars, all ? 7 : 0);
  columnChanged.assign(3 * stride, all ? 1 : 0);
  for (auto& list : stale) list.clear();
  for (int r = 0; r < 3; ++r) {
    auto record = kRankedRecords[r];
    // A car nothing wrote since the last pass holds the times and places the
    // memo kept for it.
    for (const size_t c : readCars) {
      TLapTimes& lap = LiveCompetitors[c].*record;
      GrowBestSections(lap, n);
      // The differences size the car's records to the track.
      const uint8_t bit = static_cast<uint8_t>(1u << r);
      if (lap.Sections.size() != n) carChanged[c] |= bit;
      int64_t* keys = &m.Keys[r][c * stride];
      const int32_t* kept = &m.Places[r][c * stride];
      bool ranksMoved = false;
      for (size_t d = 0; d < n; ++d) {
        TSectionTimes& e = lap.Sections[d];
        if (e.SectionTime == 0) e.SectionTime = static_cast<int32_t>(hour);
        if (keys[d] != e.SectionTime) {
          keys[d] = e.SectionTime;
          carChanged[c] |= bit;
          columnChanged[r * stride + d] = 1;
        }
        ranksMoved = ranksMoved || e.SectionRank != kept[d];
      }
      if (keys[n] != lap.LapTime) {
        keys[n] = lap.LapTime;
        carChanged[c] |= bit;
        columnChanged[r * stride + n] = 1;
      }
      if (ranksMoved || lap.Rank != kept[n]) stale[r].push_back(c);
    }
  }

  // Places: the places of an insertion sort that keeps equal times in list
  // order, which is the order by time and then by list position. A full pass
  // sorts each column (a stable sort gives that order); after that a changed
  // column re-sorts the order it kept, which moves only the cars whose times
  // changed, and writes the places that moved. An unchanged column keeps its
  // places, put back where a copied record brought other ranks.
  static std::vector<int64_t> key;
  key.resize(cars);
  for (int r = 0; r < 3; ++r) {
    auto record = kRankedRecords[r];
    int32_t* places = m.Places[r].data();
    for (size_t d = 0; d <= n; ++d) {
      auto putBack = [&](size_t c) {
        TLapTimes& lap = LiveCompetitors[c].*record;
        int32_t& rank = d < n ? lap.Sections[d].SectionRank : lap.Rank;
        rank = places[c * stride + d];
      };
      if (columnChanged[r * stride + d]) {
        for (size_t c = 0; c < cars; ++c) {
          const int64_t t = m.Keys[r][c * stride + d];
          key[c] = d < n ? t : (t == 0 ? hour : t);
        }
        uint32_t* order = &m.Orders[r][d * cars];
        if (all) {
          std::iota(order, order + cars, 0u);
          std::stable_sort(order, order + cars, [&](uint32_t a, uint32_t b) { return key[a] < key[b]; });
        } else {
          auto ahead = [&](uint32_t a, uint32_t b) { return key[a] < key[b] || (key[a] == key[b] && a < b); };
          for (size_t i = 1; i < cars; ++i) {
            const uint32_t c = order[i];
            size_t p = i;
            for (; p > 0 && ahead(c, order[p - 1]); --p) order[p] = order[p - 1];
            order[p] = c;
          }
        }
        for (size_t place = 0; place < cars; ++place) {
          const uint32_t c = order[place];
          int32_t& kept = places[c * stride + d];
          if (all || kept != static_cast<int32_t>(place + 1)) {
            kept = static_cast<int32_t>(place + 1);
            putBack(c);
          }
        }
      }
      for (size_t c : stale[r]) putBack(c);
    }
  }

  // The class or session bests the class differences compare with.
  bool bestsChanged = all || bests.Sections.size() != n;
  if (m.BestKeys.size() != stride) {
    m.BestKeys.assign(stride, -1);
    bestsChanged = true;
  }
  for (size_t d = 0; d <= n; ++d) {
    const int64_t t = d < n ? (d < bests.Sections.size() ? bests.Sections[d].SectionTime : 0) : bests.LapTime;
    if (m.BestKeys[d] != t) {
      m.BestKeys[d] = t;
      bestsChanged = true;
    }
  }
  // The records of the car the others are compared with that moved.
  const uint8_t referenceChanged = R >= 0 && static_cast<size_t>(R) < cars ? carChanged[R] : uint8_t{0};

  const int32_t reference = ReferenceCar();
  const bool wholeField = bestsChanged || referenceChanged;
  bool anyDeltas = false;
  // A difference record is filled again when either record it compares moved:
  // the car's own record, the reference car's, or the bests.
  auto deltas = [&](size_t c) {
    const uint8_t moved = carChanged[c] | referenceChanged;  // bit r: record r, the same bit as its delta
    uint8_t which = moved & (kLapDelta | kSectorsDelta | kRollingDelta);
    if (bestsChanged || (carChanged[c] & kSectorsDelta)) which |= kClassDelta;
    if (which == 0) return;
    if (!m.Context) m.Context.emplace();
    Deltas(LiveCompetitors[c], reference, *m.Context, which);
    anyDeltas = true;
  };
  if (wholeField) {
    for (size_t c = 0; c < cars; ++c) deltas(c);
  } else {
    for (const size_t c : readCars) deltas(c);
  }

  // Where the records' lists stand now that the differences have sized them:
  // the lists of the cars read again or compared anew and of the car they were
  // compared with; the other cars' lists are where the pass found them.
  auto keepLists = [&](size_t c) {
    for (int r = 0; r < 3; ++r) {
      const TLapTimes& lap = LiveCompetitors[c].*kRankedRecords[r];
      m.Lists[c].Begin[r] = lap.Sections.data();
      m.Lists[c].End[r] = lap.Sections.data() + lap.Sections.size();
    }
  };
  if (wholeField) {
    for (size_t c = 0; c < cars; ++c) keepLists(c);
  } else {
    for (const size_t c : readCars) keepLists(c);
    if (anyDeltas && R >= 0 && static_cast<size_t>(R) < cars) keepLists(static_cast<size_t>(R));
  }
  for (const size_t c : readCars) reread[c] = 0;
}

TLapTimes& LapDifference(TLapTimes& D, TLapTimes& A, TLapTimes& B, bool byRatio) {
  const SectionRankContext ctx;
  return Difference(D, A, B, byRatio, ctx);
}

void RankSectionDeltas(std::vector<TSectionTimes>& D, const std::vector<TSectionTimes>& A, bool byRatio) {
  const SectionRankContext ctx;
  RankDeltas(D, A, byRatio, ctx);
}

void RecomputeSectionBests(bool EverySectionTime) {
  for (TCompetitorInfo& C : LiveCompetitors) {
    if (EverySectionTime) {
      UpdateSectionTimes(C, -1);
      continue;
    }
    for (size_t J = 0; J < TrackData.SectionList.size(); ++J) UpdateBestSection(C, int32_t(J));
  }
}

void RecalculateLiveSectionTimes() {
  for (TCompetitorInfo& C : LiveCompetitors) UpdateSectionTimes(C, -1);
  RecalcSectionBests();
}
