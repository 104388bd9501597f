/*
 * Fills an in-memory table with best laps, a row for each car or for each car and driver, taken
 * from the live model or from a session database. Rebuild drives it: it snapshots the track, makes
 * the table when there is none, picks the reference lap, lets one of three fillers collect rows in
 * memory, runs the section pass over them and writes the result. FSectionFields, set when the
 * table is made, ties position F of a row's section vectors to the table's fields. FReference and
 * FReferenceTime must be set before the fillers and the section pass read them.
 */
#include "windows/bestlaps/core/BestLapsTable.h"

#include <unistd.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "common/TimeText.h"
#include "model/Classes.h"
#include "model/Competitors.h"
#include "model/LiveOrders.h"
#include "model/ModelView.h"
#include "model/ReplayCopy.h"
#include "model/Settings.h"
#include "platform/db/DbQuery.h"

namespace {

// Letters is a set, not a word: "SCTI" matches a type that contains at least one of the four
// letters.
bool TableHasAny(const std::string& Type, const char* Letters) {
  return Type.find_first_of(Letters) != std::string::npos;
}

// Searching backwards from position 0 can match at the very start alone, so the rest of the string
// is not scanned.
bool StartsWith(const std::string& S, const char* Prefix) { return S.rfind(Prefix, 0) == 0; }

// Text values are cut to their field's width as they are written.
std::string Cut(const std::string& S, size_t Width) { return S.size() > Width ? S.substr(0, Width) : S; }

// A factor of zero or below counts as 1, since speeds are multiplied by it and would otherwise
// come out as 0 or with the wrong sign.
double FactorOf(const TSessionInfo& S) { return S.TimeFactor > 0 ? S.TimeFactor : 1.0; }

bool Inside(int32_t Index, size_t Size) { return Index >= 0 && static_cast<size_t>(Index) < Size; }

// The speed difference in thousandths of miles (or kilometres) per hour
// between a time V and a reference R over L miles.
int64_t SpeedDelta(double L, double V, double R, double K) {
  // With K = 1 the times are in milliseconds: over 1 mile, V = 30000 is 120 mph and R = 36000 is
  // 100 mph, which gives 20000. A positive result means V is the faster, the opposite sign to a
  // time difference. Neither time may be 0, and the callers check that first.
  return RoundHalfEven(L * (1.0 / V - 1.0 / R) * 3600000.0 * K * 1000.0);
}

// During a replay the order has to come from the replay's copy, because slot numbers of the live
// order would not belong to the replayed cars.
const TArrayOfScoreboard& NonTowOrderOf(const TModelView& M) {
  return M.Replay().Active ? M.Replay().NonTowOrder : ::NonTowOrder;
}

// The callers ask for slot 1 as first place. An order too short for the slot, or an index outside
// the viewed cars, gives null, so each result needs a check before use.
const TCompetitorInfo* SlotCar(const TModelView& M, const TArrayOfScoreboard& Order, size_t Slot) {
  if (Order.size() <= Slot) return nullptr;
  const int32_t I = Order[Slot].CompetitorIndex;
  return Inside(I, M.ViewCompetitors().size()) ? &M.ViewCompetitors()[static_cast<size_t>(I)] : nullptr;
}

}  // namespace

// ---- Names -------------------------------------------------------------------

std::string BestLapsTableName(int64_t Pid) { return "T" + std::to_string(Pid) + "FastestLaps"; }
// The three field names of a section differ in their prefix alone: index 3 gives Sec3, Delta3 and
// SR3. They carry the index and not the section's name, which is why FSectionFields remembers the
// name beside it.
std::string SectionField(int32_t Index) { return "Sec" + std::to_string(Index); }
std::string SectionDeltaField(int32_t Index) { return "Delta" + std::to_string(Index); }
std::string SectionRankField(int32_t Index) { return "SR" + std::to_string(Index); }

// Names are compared without regard to case over the whole list before an alias is tried, so a
// name wins over another section's equal alias. Aliases must match exactly. The pointer is into
// List and lasts as long as that list is unchanged.
const TBestLapsSection* TBestLapsTrack::ByName(const std::string& Name) const {
  const std::string Key = UpperCase(Name);
  for (const TBestLapsSection& S : List)
    if (UpperCase(S.Name) == Key) return &S;
  for (const TBestLapsSection& S : List)
    if (!Name.empty() && S.Alias == Name) return &S;
  return nullptr;
}

TBestLapsTrack BestLapsTrackOf(const TModelView& Model) {
  TBestLapsTrack T;
  const TTrackData& D = Model.Track();
  T.Sections = D.Sections;
  T.SSections = D.SSections;
  for (size_t I = 0; I < D.SectionList.size(); ++I) {
    const TSectionData& S = D.SectionList[I];
    TBestLapsSection B;
    B.Index = static_cast<int32_t>(I);
    B.Name = S.Name;
    B.Alias = S.Alias;
    B.Type = S.SectionType;
    B.Length = S.Length;
    // Included depends on the type alone and decides whether the table gets fields for the
    // section. LaidOut also asks for a length, so a section of length 0 can have fields without
    // being laid out.
    B.Included = TableHasAny(S.SectionType, "SCTI");
    T.List.push_back(B);
  }
  // This needs a second pass because ByName searches T.List, which is complete only now.
  for (TBestLapsSection& S : T.List) S.LaidOut = S.Included && S.Length > 0 && T.ByName(S.Name) != nullptr;
  return T;
}

// The fixed titles are tested before the section names, so a section called "Tow" resolves to the
// fixed Tow field. An unknown title gives an empty string, while an empty title gives IDX, the
// order of insertion.
std::string FieldOfTitle(const std::string& Title, const TBestLapsTrack& Track) {
  if (Title == "P") return "Rank";
  if (Title == "BestSpeed" || Title == "BestTime") return "BestTime";
  if (Title == "Delta %" || Title == "Delta") return "Delta";
  if (Title == "\xC2\xB1 FLT") return "PlusMinusFLT";
  if (Title == "\xC2\xB1 PT") return "PlusMinusPT";
  if (Title.empty()) return "IDX";
  static const char* const Plain[] = {"No",   "Class", "Driver", "FL",  "ElapsedTime", "TOD",    "Laps",
                                      "LapTime", "Average", "PTS", "PTime", "Engine", "Tow", "Rating"};
  for (const char* P : Plain)
    if (Title == P) return P;
  if (const TBestLapsSection* S = Track.ByName(Title)) return SectionField(S->Index);
  return "";
}

std::string BestLapsCaption(bool TowFilter, bool ByDrivers, bool Floating, int32_t TowThreshold, double TimeFactor,
                            const std::string& SessionCode, double ElapsedSeconds) {
  // The session and time are added just for a floating window with a positive elapsed time; the
  // tow threshold is shown under the same condition.
  const bool Tail = Floating && ElapsedSeconds > 0;
  const std::string At =
      Tail ? " [" + SessionCode + " at " + FormatSeconds(ElapsedSeconds, true, 3, '.') + "]" : std::string();
  if (TowFilter) {
    if (!Tail) return "F4 - Best Non-Tow Lap Analysis";
    const double K = TimeFactor > 0 ? TimeFactor : 1.0;
    // The threshold is in the session's time units, 1000 times the factor to a second: 1500 with
    // factor 1 and 15000 with factor 10 both stand for 1.5 seconds.
    return "F4 - Best Non-Tow Lap Analysis (" + FormatFixed(TowThreshold / 1000.0 / K, 2) + " )" + At;
  }
  if (ByDrivers) return "F4 - Driver Best Lap Analysis" + At;
  return "F4 - Best Lap Analysis" + At;
}

// ---- Rows ----------------------------------------------------------------------

struct TBestLapsTable::TRow {
  int32_t Rank = 0;
  std::string No, SessionCode, Class, Rating, Driver;
  int64_t BestTime = 0;
  // A DbValue that a filler does not set stays null and is written as such, which tells "not known
  // in this mode" from a real 0. FillByDriver, for example, leaves Laps, Average and PTS unset.
  DbValue Delta, FL, ElapsedTime, TOD, Tow;
  DbValue Laps, LapTime, Average, PlusMinusFLT, PTS, PTime, PlusMinusPT, Engine;
  // Per entry of the table's section fields.
  std::vector<DbValue> Sec, SecDelta, SecRank;
};

// The process id in the name keeps the tables of two running instances apart.
TBestLapsTable::TBestLapsTable() : FDb("VnK", ":memory:"), FName(BestLapsTableName(::getpid())) { FDb.Open(); }

TBestLapsTable::~TBestLapsTable() {
  if (FTable) {
    try {
      // An exception that left a destructor would end the program, so a failing close is swallowed
      // here.
      FTable->Close();
    } catch (...) {
    }
  }
}

// Index and name must both agree: after a change of track the same index may belong to a different
// section.
bool TBestLapsTable::HasSectionField(int32_t Index, const std::string& Name) const {
  for (const auto& [I, N] : FSectionFields)
    if (I == Index && N == Name) return true;
  return false;
}

// Fields and indexes are defined first and then created together. The layout stays as it is until
// Rebuild is called with Refresh, even if the track's sections change meanwhile, so later steps
// compare each field's name with the track.
void TBestLapsTable::MakeTable(const TBestLapsTrack& Track) {
  using T = DbFieldType;
  FTable = std::make_unique<DbTable>(&FDb, FName);
  FTable->SetInMemory(true);
  const std::pair<const char*, T> Fixed[] = {
      {"IDX", T::AutoInc},         {"Rank", T::Int32},  {"No", T::Text},        {"SessionCode", T::Text},
      {"Class", T::Text},          {"Rating", T::Text}, {"Driver", T::Text},    {"BestTime", T::Int32},
      {"Delta", T::Int32},         {"FL", T::Int32},    {"ElapsedTime", T::Int32}, {"TOD", T::Int32},
      {"Laps", T::Int32},          {"LapTime", T::Int32}, {"Average", T::Int32}, {"PlusMinusFLT", T::Int32},
      {"PTS", T::Int32},           {"PTime", T::Int32}, {"PlusMinusPT", T::Int32}, {"Engine", T::Text},
      {"Tow", T::Int32}};
  // These widths have to agree with the Cut calls in the fillers; a width changed here must be
  // changed there too. Names not listed get size 0.
  const std::map<std::string, int> Sizes = {{"No", 4}, {"SessionCode", 4}, {"Class", 20},
                                            {"Rating", 10}, {"Driver", 80}, {"Engine", 20}};
  for (const auto& [Name, Type] : Fixed) {
    const auto S = Sizes.find(Name);
    FTable->AddFieldDef(Name, Type, S == Sizes.end() ? 0 : S->second);
  }
  FTable->AddIndexDef(MakeIndexDef("Rank", "Rank"));
  FTable->AddIndexDef(MakeIndexDef("BestTime", "BestTime"));
  FTable->AddIndexDef(MakeIndexDef("QRank", "BestTime;ElapsedTime;No"));
  FSectionFields.clear();
  // A track with a single section gets no section fields. FSectionFields then stays empty and the
  // loops over it do nothing.
  if (Track.Sections > 1) {
    for (const TBestLapsSection& S : Track.List) {
      if (!S.Included) continue;
      const std::string F = SectionField(S.Index);
      if (HasSectionField(S.Index, S.Name)) continue;
      FTable->AddFieldDef(F, T::Int32);
      // The index bears the field's own name, so a sort by section time can be selected, and
      // restored by Rebuild, under that name. Deltas and ranks get no index.
      FTable->AddIndexDef(MakeIndexDef(F, F));
      FTable->AddFieldDef(SectionDeltaField(S.Index), T::Int32);
      FTable->AddFieldDef(SectionRankField(S.Index), T::Int32);
      // The position of this entry is the F used in Sec, SecDelta and SecRank, so the order must
      // not change while rows exist.
      FSectionFields.emplace_back(S.Index, S.Name);
    }
  }
  FTable->CreateTable();
  FTable->Open();
  FTable->SetIndexName("Rank");
}

// An empty result means no limit to one class. A team car without a class name therefore has the
// same effect as the check being off.
std::string TBestLapsTable::ClassFilter(const TModelView& Model) const {
  return Checks.ExcludeOtherClasses ? Model.TeamCar().ClassName : std::string();
}

namespace {
// The leader's rule of the reference lap, without the section count: the
// best lap of the car the others are measured against; null without a
// usable leader.
const TLapTimes* LeadersRuleLap(const TModelView& M, const TCompetitorInfo* Leader) {
  if (!Leader) return nullptr;
  const bool Tow = ::TowFilter != 0;
  const bool Race = M.ViewSession().RunType == "R";
  const TCompetitorInfo* NonTow = SlotCar(M, NonTowOrderOf(M), 1);
  const TCompetitorInfo* First = SlotCar(M, M.BestLapOrder(), 1);
  // Under the tow filter the first car of the non-tow order sets the reference. Without such a car
  // the rules below apply as if the filter were off.
  if (Tow && NonTow) return &NonTow->BestNonTowLap;
  // In a race the leader on the road need not have the fastest lap, so the first car of the best
  // lap order is used. Outside a race, or without that order, the leader's own best lap serves.
  // With a leader given, the result is never null.
  if (M.BestLapOrder().size() < 2 || !Race || !First) return &Leader->BestLap;
  return &First->BestLap;
}
}  // namespace

namespace {
// A section time that was run: above 0 and below the "no time".
bool SectionTimed(int64_t Time) { return Time >= 1 && Time < kBestLapsNoTime; }
}  // namespace

void TBestLapsTable::TakeReferenceLap(const TModelView& M) {
  ChooseReferenceLap(M);
  // A reference lap without a time (the session's best sections while a
  // standard section has none) would give every car its own best as its
  // Delta: the lap time is then the reference car's.
  const TLapTimes* Fallback = LeadersRuleLap(M, SlotCar(M, M.ViewOrder(), 1));
  // Only the lap time is replaced by the fallback; the sections of FReference stay as chosen, so
  // section deltas may be measured against a different lap than Delta.
  FReferenceTime = FReference.LapTime > 0 ? FReference.LapTime : Fallback ? Fallback->LapTime : 0;
  // Zero stands for "no reference", and FillPerCar then writes a Delta of 0.
  if (FReferenceTime < 0) FReferenceTime = 0;
}

void TBestLapsTable::ChooseReferenceLap(const TModelView& M) {
  const auto& View = M.ViewCompetitors();
  const bool Tow = ::TowFilter != 0;
  const bool Race = M.ViewSession().RunType == "R";
  const TCompetitorInfo* Leader = SlotCar(M, M.ViewOrder(), 1);
  const auto BestOf = [Tow](const TCompetitorInfo& C) -> const TLapTimes& { return Tow ? C.BestNonTowLap : C.BestLap; };
  const TCompetitorInfo& Team = M.TeamCar();
  // Under the class limit the reference is the leader of the team car's class. A team car without
  // a number or with an unknown class falls through to the general rule below.
  if (Checks.ExcludeOtherClasses && !Team.Number.empty() && Inside(Team.ClassIndex, M.ClassList().size())) {
    const int32_t L = M.ClassList()[static_cast<size_t>(Team.ClassIndex)].LeaderIndex;
    if (Inside(L, View.size())) {
      FReference = BestOf(View[static_cast<size_t>(L)]);
    } else if (Leader) {
      // The class has no usable leader: in a race the first of the best lap order stands in,
      // otherwise the overall leader, and without any leader the session's best sectors.
      const TCompetitorInfo* First = SlotCar(M, M.BestLapOrder(), 1);
      FReference = Race && M.BestLapOrder().size() > 1 && First ? First->BestLap : BestOf(*Leader);
    } else {
      FReference = M.SessionBestSectors();
    }
    return;
  }
  // Sections are matched by position, so the leader's best lap must have as many as the track has.
  // If not, the session's best sectors are used.
  if (Leader && Leader->BestLap.Sections.size() == M.Track().SectionList.size()) {
    FReference = *LeadersRuleLap(M, Leader);
    return;
  }
  FReference = M.SessionBestSectors();
}

// With CountClasses set, the choice of shown classes is ignored while fewer than two classes
// exist. The limit to the team car's class is separate and still applies.
bool TBestLapsTable::CarPasses(const TModelView& M, const TCompetitorInfo& C, bool CountClasses) const {
  if (!Checks.ShowAll && !C.Selected) return false;
  if ((!CountClasses || M.ClassList().size() >= 2) && Choices.ClassShown && !Choices.ClassShown(C.ClassName))
    return false;
  const std::string Team = ClassFilter(M);
  return Team.empty() || C.ClassName == Team;
}

namespace {
// The class rank takes precedence over the non-tow rank when both options are on.
int32_t RankOf(const TBestLapsChecks& Checks, const TCompetitorInfo& C) {
  if (Checks.ExcludeOtherClasses) return C.ClassRank;
  if (::TowFilter) return C.NonTowRank;
  return C.Rank;
}
}  // namespace

void TBestLapsTable::FillPerCar(const TModelView& M, const TBestLapsTrack& Track, std::vector<TRow>& Rows) {
  const auto& View = M.ViewCompetitors();
  const TSessionInfo& S = M.ViewSession();
  const double K = FactorOf(S);
  for (size_t I = 0; I < View.size(); ++I) {
    const TCompetitorInfo& C = View[I];
    if (StartsWith(C.Number, "Pos") || StartsWith(C.Number, "UN") || C.Rank < 1) continue;
    if (!CarPasses(M, C, true)) continue;
    TRow R;
    R.Rank = RankOf(Checks, C);
    std::string No = C.Number;
    // Padding on the left makes numbers of up to three digits sort properly as text: "  7" comes
    // before " 24", which plain "7" and "24" would not.
    if (No.size() < 3) No.insert(0, 3 - No.size(), ' ');
    R.No = Cut(No, 4);
    R.Class = Cut(C.ClassName, 20);
    R.Driver = Trim(C.LastName);
    static const TLapTimes Empty;
    const TLapTimesArray& Laps = ViewLapTimes(I);
    // FastLap is used as a position in the car's lap list. When it lies outside the list, the
    // shared empty lap is read instead, so the row is still written.
    const TLapTimes& B = ::TowFilter                         ? C.BestNonTowLap
                         : Inside(C.FastLap, Laps.size())   ? Laps[static_cast<size_t>(C.FastLap)]
                                                            : Empty;
    // The driver recorded with the lap goes before the car's current name, as another driver may
    // have set the best lap.
    if (!Trim(B.Driver).empty()) R.Driver = Trim(B.Driver);
    R.Driver = Cut(R.Driver, 80);
    R.BestTime = B.LapTime;
    // A lap of 61200 against a reference of 60000 gives 1200.
    R.Delta = FReferenceTime > 0 ? B.LapTime - FReferenceTime : 0;
    R.Average = C.AverageLapTime;
    R.Engine = Cut(C.Engine, 20);
    R.Sec.assign(FSectionFields.size(), DbValue());
    R.SecDelta = R.SecRank = R.Sec;
    // When this does not hold the section values stay null, and the section pass then leaves the
    // rows out of its ranking.
    if (Track.SSections > 1) {
      for (size_t F = 0; F < FSectionFields.size(); ++F) {
        const size_t U = static_cast<size_t>(FSectionFields[F].first);
        // A field the track no longer has a section for stays empty.
        if (U >= Track.List.size() || Track.List[U].Name != FSectionFields[F].second) continue;
        const TBestLapsSection& Sec = Track.List[U];
        // Both laps are checked for length, since the car's lap or the reference may hold fewer
        // sections than the track.
        if (U < B.Sections.size() && B.Sections[U].SectionTime >= 1 && U < FReference.Sections.size()) {
          const int64_t Sv = B.Sections[U].SectionTime;
          const int64_t Rv = FReference.Sections[U].SectionTime;
          R.Sec[F] = Sv;
          // A reference without a time in the section ("no time") gives no
          // delta here; the section pass measures against the fastest row.
          if (!SectionTimed(Rv))
            R.SecDelta[F] = 0;
          else if (Checks.ShowSpeed || TableHasAny(Sec.Type, "T"))
            R.SecDelta[F] = Sv < 1 || Rv < 1 ? 0 : SpeedDelta(Sec.Length * (S.Metric ? 1.609344 : 1.0), double(Sv),
                                                              double(Rv), K);
          else
            R.SecDelta[F] = Sv - Rv;
          R.SecRank[F] = B.Sections[U].SectionRank;
        } else {
          // The "no time" value lies above the times SectionTimed accepts, so an ascending sort
          // puts this car behind those that ran the section.
          R.Sec[F] = kBestLapsNoTime;
          R.SecDelta[F] = 0;
          R.SecRank[F] = 0;
        }
      }
    }
    R.FL = B.Lap;
    R.Tow = B.MinGapOnStraights;
    R.ElapsedTime = B.ElapsedTime;
    if (B.TOD < 864000000) R.TOD = B.TOD;
    R.Laps = C.Laps;
    R.LapTime = C.LapTime;
    // Positive means the car's LapTime is slower than its best: 61500 against 60000 gives 1500.
    R.PlusMinusFLT = C.LapTime - B.LapTime;
    R.PTS = C.Points;
    R.PTime = C.PrevBestTime;
    R.PlusMinusPT = C.LapTime - C.PrevBestTime;
    Rows.push_back(std::move(R));
  }
}

namespace {
// Delta and Rank of every row by best time, the fastest first.
template <class TRows>
void RankByBestTime(TRows& Rows, int64_t Best) {
  // Positions are sorted and the rows stay where they are. Best times of 61000, 60000 and 60500
  // get ranks 3, 1 and 2 and deltas 1000, 0 and 500. Equal times keep their row order and still
  // get different ranks.
  std::vector<size_t> Order(Rows.size());
  for (size_t I = 0; I < Order.size(); ++I) Order[I] = I;
  std::stable_sort(Order.begin(), Order.end(), [&](size_t A, size_t B) { return Rows[A].BestTime < Rows[B].BestTime; });
  int32_t Position = 0;
  for (size_t I : Order) {
    Rows[I].Rank = ++Position;
    Rows[I].Delta = Rows[I].BestTime - Best;
  }
}
}  // namespace

void TBestLapsTable::FillByDriver(const TModelView& M, const TBestLapsTrack&, std::vector<TRow>& Rows) {
  const auto& View = M.ViewCompetitors();
  // Maps car number and driver to a position in Rows. A pointer would not do, since Rows may move
  // its elements as it grows.
  std::map<std::pair<std::string, std::string>, size_t> Keys;
  // On a new row a section missing from the lap becomes 0, which the section pass does not rank.
  const auto TakeSections = [this](TRow& R, const TLapTimes& L, bool All) {
    for (size_t F = 0; F < FSectionFields.size(); ++F) {
      const size_t U = static_cast<size_t>(FSectionFields[F].first);
      if (U < L.Sections.size()) R.Sec[F] = L.Sections[U].SectionTime;
      else if (All) R.Sec[F] = 0;
    }
  };
  for (size_t I = 0; I < View.size(); ++I) {
    const TCompetitorInfo& C = View[I];
    if (StartsWith(C.Number, "Pos") || StartsWith(C.Number, "UN") || C.Rank < 1) continue;
    if (!CarPasses(M, C, true)) continue;
    const TLapTimesArray& Laps = ViewLapTimes(I);
    for (size_t N = 0; N < Laps.size(); ++N) {
      const TLapTimes& L = Laps[N];
      if (Trim(L.Driver).empty()) continue;
      // The rating belongs to the lap's driver, so it is looked up for each lap. Without the two
      // callbacks the rating is empty and no lap is turned down for it.
      const std::string Rating = Choices.Classification ? Choices.Classification(L.Driver) : std::string();
      const bool Counts = Choices.RatingCounts ? Choices.RatingCounts(Rating) : true;
      if (!Counts || L.LapTime < 1) continue;
      const auto Key = std::make_pair(Cut(C.Number, 4), Cut(L.Driver, 80));
      const auto Found = Keys.find(Key);
      if (Found == Keys.end()) {
        TRow R;
        R.Rank = RankOf(Checks, C);
        R.No = Key.first;
        R.Class = Cut(C.ClassName, 20);
        R.Driver = Key.second;
        R.Rating = Cut(Rating, 10);
        R.BestTime = L.LapTime;
        R.Sec.assign(FSectionFields.size(), DbValue());
        TakeSections(R, L, true);
        R.SecDelta.assign(FSectionFields.size(), DbValue(0));
        R.SecRank = R.SecDelta;
        R.FL = L.Lap;
        R.Tow = L.MinGapOnStraights;
        R.ElapsedTime = L.ElapsedTime;
        R.TOD = L.TOD;
        // Must come before the push: the current size is the position the new row is about to
        // take.
        Keys.emplace(Key, Rows.size());
        Rows.push_back(std::move(R));
        continue;
      }
      TRow& R = Rows[Found->second];
      // An equal time keeps the earlier lap.
      if (R.BestTime != 0 && L.LapTime >= R.BestTime) continue;
      R.BestTime = L.LapTime;
      TakeSections(R, L, false);
      R.FL = L.Lap;
      R.Tow = L.MinGapOnStraights;
      R.ElapsedTime = L.ElapsedTime;
      R.TOD = L.TOD;
    }
  }
  // Zero means no time found yet. With no rows it stays 0, and the ranking below has nothing to
  // do.
  int64_t Best = 0;
  for (const TRow& R : Rows)
    if (R.BestTime > 0 && (Best == 0 || R.BestTime < Best)) Best = R.BestTime;
  // Replaces the car's rank taken above, as one car may have several rows here. Delta is measured
  // from the fastest row, not from the reference lap.
  RankByBestTime(Rows, Best);
}

void TBestLapsTable::FillFromDatabase(const TModelView& M, const TBestLapsTrack&, std::vector<TRow>& Rows) {
  if (!SessionDb) return;
  struct TCandidate {
    std::string Number, Driver, Class;
  };
  std::vector<TCandidate> Candidates;
  // A car listed under two classes (a class changed during a session, or
  // between sessions) is one candidate, under its first class: its best lap
  // is found by number (and driver) alone and would be shown twice.
  std::set<std::pair<std::string, std::string>> Seen;
  {
    DbQuery Q(SessionDb, Checks.ShowByDrivers ? "SELECT DISTINCT Number, Driver, Class FROM SessionLog"
                                              : "SELECT DISTINCT Number, Class FROM Competitors");
    // The field positions follow the two SELECT lists above: with drivers the class is field 2,
    // without them field 1.
    Q.ForEachRow([&](const DbRowView& R) {
      TCandidate C;
      C.Number = R.Field(0).AsString();
      if (Checks.ShowByDrivers) {
        C.Driver = R.Field(1).AsString();
        C.Class = R.Field(2).AsString();
      } else {
        C.Class = R.Field(1).AsString();
      }
      // Without drivers the Driver part of the key is empty, so a car number alone decides whether
      // the candidate is new.
      if (Seen.insert({C.Number, C.Driver}).second) Candidates.push_back(std::move(C));
    });
  }
  const std::string Team = ClassFilter(M);
  std::string Sql =
      "SELECT SessionCode, Driver, LapTime, Laps, MinGapOnStraights, ElapsedTime, TOD FROM SessionLog "
      "WHERE Number = ? AND LapTime > 0 AND Laps IS NOT NULL AND LapTime >= FastTime";
  // The optional conditions add their placeholders in the order driver, threshold; Params below
  // has to be filled in the same order.
  if (Checks.ShowByDrivers) Sql += " AND Driver = ?";
  if (::TowFilter) Sql += " AND MinGapOnStraights > ?";
  Sql += " ORDER BY LapTime LIMIT 1";
  DbQuery Best(SessionDb, Sql);
  DbQuery Sections(SessionDb,
                   "SELECT Section, SectionTime FROM SectionLog WHERE SessionCode = ? AND Number = ? AND Lap = ?");
  int64_t B = 0;
  for (const TCandidate& Cand : Candidates) {
    // A car known only from an earlier session joins the live list.
    const int32_t Index = FindCompetitor(Cand.Number, -1, true);
    if (StartsWith(Cand.Number, "P") || StartsWith(Cand.Number, "UN")) continue;
    // A car that cannot be found counts as not selected, so it appears only under "Show All Cars".
    const TCompetitorInfo* Car = M.ViewCar(Index);
    if (!Checks.ShowAll && !(Car && Car->Selected)) continue;
    if (Choices.ClassShown && !Choices.ClassShown(Cand.Class)) continue;
    if (!Team.empty() && Cand.Class != Team) continue;
    std::vector<DbValue> Params{DbValue(Cand.Number)};
    if (Checks.ShowByDrivers) Params.emplace_back(Cand.Driver);
    if (::TowFilter) Params.emplace_back(::TowThreshold);
    Best.SetParams(Params);
    // Stays empty when no lap meets the query's conditions, and the candidate then gives no row.
    std::optional<TRow> Row;
    Best.ForEachRow([&](const DbRowView& L) {
      TRow R;
      R.No = Cut(Cand.Number, 4);
      R.Class = Cut(Cand.Class, 20);
      R.SessionCode = Cut(L.Field(0).AsString(), 4);
      R.Driver = Cut(L.Field(1).AsString(), 80);
      const std::string Rating = Choices.Classification ? Choices.Classification(L.Field(1).AsString()) : "";
      R.Rating = Cut(Rating, 10);
      R.BestTime = L.Field(2).AsInt64();
      // FL takes the Laps column and is used again below as the lap number that finds this lap's
      // sections.
      R.FL = L.Field(3);
      R.Tow = L.Field(4);
      R.ElapsedTime = L.Field(5);
      R.TOD = L.Field(6);
      Row = std::move(R);
    });
    if (!Row) continue;
    if (Row->BestTime < B || B == 0) B = Row->BestTime;
    Row->Sec.assign(FSectionFields.size(), DbValue(0));
    Row->SecDelta = Row->SecRank = Row->Sec;
    Sections.SetParams({DbValue(Row->SessionCode), DbValue(Cand.Number), Row->FL});
    // The log stores section names, so times are matched by name and not by index. Sections
    // without an entry keep 0 and are not ranked.
    Sections.ForEachRow([&](const DbRowView& S) {
      const std::string Name = S.Field(0).AsString();
      for (size_t F = 0; F < FSectionFields.size(); ++F)
        if (FSectionFields[F].second == Name) Row->Sec[F] = S.Field(1).AsInt64();
    });
    Rows.push_back(std::move(*Row));
  }
  RankByBestTime(Rows, B);
}

// Sorts the rows afresh for each section and sets their delta and rank, replacing what the filler
// gave. LastHasRows ends up describing the last section handled, not the sections together.
void TBestLapsTable::SectionPass(const TModelView& M, const TBestLapsTrack& Track, std::vector<TRow>& Rows,
                                 bool& LastHasRows) {
  const std::string Team = ClassFilter(M);
  const TSessionInfo& S = M.ViewSession();
  const double K = FactorOf(S);
  bool Any = false;
  for (size_t F = 0; F < FSectionFields.size(); ++F) {
    const int32_t Si = FSectionFields[F].first;
    const size_t U = static_cast<size_t>(Si);
    if (U >= Track.List.size() || !Track.List[U].Included || Track.List[U].Name != FSectionFields[F].second) continue;
    const TBestLapsSection& Sec = Track.List[U];
    std::vector<size_t> Set;
    for (size_t I = 0; I < Rows.size(); ++I) {
      const DbValue& V = Rows[I].Sec[F];
      // Null and 0 mean the section was not timed; such rows keep the delta and rank of their
      // filler.
      if (!V.IsNull() && V.AsInt64() > 0 && (Team.empty() || Rows[I].Class == Team)) Set.push_back(I);
    }
    std::stable_sort(Set.begin(), Set.end(),
                     [&](size_t A, size_t B) { return Rows[A].Sec[F].AsInt64() < Rows[B].Sec[F].AsInt64(); });
    Any = true;
    LastHasRows = !Set.empty();
    if (Set.empty()) continue;
    const bool RefLacks = U >= FReference.Sections.size() || !SectionTimed(FReference.Sections[U].SectionTime);
    // After the sort the front row is the fastest. It is the base when asked for or when the
    // reference has no time here; otherwise the reference lap's section is, and a faster row gets
    // a negative time delta.
    const int64_t R = RefLacks || Checks.DeltaVsBestSectionTime ? Rows[Set.front()].Sec[F].AsInt64()
                                                                : FReference.Sections[U].SectionTime;
    const TBestLapsSection* Found = Track.ByName(Sec.Name);
    const double L = (Found ? Found->Length : 0) * (S.Metric ? 1.609344 : 1.0);
    int32_t Position = 0;
    for (size_t I : Set) {
      TRow& Row = Rows[I];
      const int64_t V = Row.Sec[F].AsInt64();
      if (R < 1)
        Row.SecDelta[F] = 0;
      else if (Checks.ShowSpeed || TableHasAny(Sec.Type, "T"))
        Row.SecDelta[F] = SpeedDelta(L, double(V), double(R), K);
      else
        Row.SecDelta[F] = V - R;
      // With times 20100, 20000 and 20350 and a base of 20050, the ranks are 2, 1 and 3 and the
      // time deltas 50, -50 and 300.
      Row.SecRank[F] = ++Position;
    }
  }
  // Without a section to judge by, the presence of rows decides.
  if (!Any) LastHasRows = !Rows.empty();
}

void TBestLapsTable::Write(const std::vector<TRow>& Rows) {
  DbTable& T = *FTable;
  const auto Col = [&T](const std::string& Name) { return T.ColumnIndex(Name); };
  // Columns are looked up by name once, before the loop, so the work for each row uses plain
  // positions.
  const int CRank = Col("Rank"), CNo = Col("No"), CCode = Col("SessionCode"), CClass = Col("Class"),
            CRating = Col("Rating"), CDriver = Col("Driver"), CBest = Col("BestTime"), CDelta = Col("Delta"),
            CFL = Col("FL"), CElapsed = Col("ElapsedTime"), CTOD = Col("TOD"), CLaps = Col("Laps"),
            CLapTime = Col("LapTime"), CAverage = Col("Average"), CFLT = Col("PlusMinusFLT"), CPTS = Col("PTS"),
            CPTime = Col("PTime"), CPT = Col("PlusMinusPT"), CEngine = Col("Engine"), CTow = Col("Tow");
  std::vector<int> CSec, CDel, CSR;
  for (const auto& [I, N] : FSectionFields) {
    CSec.push_back(Col(SectionField(I)));
    CDel.push_back(Col(SectionDeltaField(I)));
    CSR.push_back(Col(SectionRankField(I)));
  }
  // The per-car filler does not set a rating, so the field is left untouched in that mode.
  const bool ByDrivers = Checks.ShowByDrivers || Checks.UseDatabase;
  for (const TRow& R : Rows) {
    T.Insert();
    T.SetAt(CRank, R.Rank);
    T.SetAt(CNo, R.No);
    if (!R.SessionCode.empty()) T.SetAt(CCode, R.SessionCode);
    T.SetAt(CClass, R.Class);
    if (ByDrivers) T.SetAt(CRating, R.Rating);
    T.SetAt(CDriver, R.Driver);
    T.SetAt(CBest, R.BestTime);
    T.SetAt(CDelta, R.Delta);
    T.SetAt(CFL, R.FL);
    T.SetAt(CElapsed, R.ElapsedTime);
    T.SetAt(CTOD, R.TOD);
    T.SetAt(CLaps, R.Laps);
    T.SetAt(CLapTime, R.LapTime);
    T.SetAt(CAverage, R.Average);
    T.SetAt(CFLT, R.PlusMinusFLT);
    T.SetAt(CPTS, R.PTS);
    T.SetAt(CPTime, R.PTime);
    T.SetAt(CPT, R.PlusMinusPT);
    T.SetAt(CEngine, R.Engine);
    T.SetAt(CTow, R.Tow);
    // The fillers give SecDelta and SecRank the same length as Sec, so checking Sec covers all
    // three.
    for (size_t F = 0; F < FSectionFields.size() && F < R.Sec.size(); ++F) {
      T.SetAt(CSec[F], R.Sec[F]);
      T.SetAt(CDel[F], R.SecDelta[F]);
      T.SetAt(CSR[F], R.SecRank[F]);
    }
    T.Post();
  }
}

TBestLapsOutcome TBestLapsTable::Rebuild(const TModelView& Model, bool Refresh) {
  TBestLapsOutcome Out;
  const TBestLapsTrack Track = BestLapsTrackOf(Model);
  // Read before a refresh drops the table, because the user's sort would be lost with it.
  std::string Keep = FTable ? FTable->IndexName() : std::string();
  // A refresh discards the table so that MakeTable can lay out the fields for the current track.
  // Without it the old fields are kept and just the rows are replaced.
  if (FTable && Refresh) {
    FTable->Close();
    FTable->DeleteTable();
    FTable.reset();
  }
  if (!FTable) {
    MakeTable(Track);
    Out.LaidOut = true;
  }
  TakeReferenceLap(Model);
  if (Keep.empty()) Keep = "Rank";
  // Filter and sort are reset before the rows change. The sort is put back at the end; the filter
  // is not.
  FTable->SetFiltered(false);
  FTable->SetFilter({});
  FTable->SetIndexName("Rank");
  // The emptying and the rows written as one transaction of the table's
  // own database.
  DbTransaction Writes(FDb);
  FTable->EmptyTable();
  std::vector<TRow> Rows;
  if (Checks.UseDatabase)
    FillFromDatabase(Model, Track, Rows);
  else if (Checks.ShowByDrivers)
    FillByDriver(Model, Track, Rows);
  else
    FillPerCar(Model, Track, Rows);
  bool LastHasRows = false;
  // Has to run between filling and writing, as it compares the collected rows with each other and
  // changes them in memory.
  SectionPass(Model, Track, Rows, LastHasRows);
  Write(Rows);
  Writes.Commit();
  Out.Rows = Rows.size();
  // The user's sort stays; an index the table no longer has gives the ranks.
  bool Known = false;
  for (const DbIndexDef& I : FTable->Indexes())
    if (I.Name == Keep) Known = true;
  FTable->SetIndexName(Known ? Keep : "Rank");
  FTable->First();
  // Tells the caller that the selection left the last section without rows while "Show All Cars"
  // is off; nothing is switched on here.
  Out.ShowAllNeeded = !LastHasRows && !Checks.ShowAll;
  return Out;
}
