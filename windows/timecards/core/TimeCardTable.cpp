/*
 * Fills a card's in-memory SQLite table with one row per lap of its cars, from the live model or
 * the session database, and adds comparison rows when the card holds a single car. RefreshTimeCard
 * drives it: it makes the table if needed, runs FillCar for each car inside one transaction, then
 * the summary, and reads the row list again if something was written. The fills copy what they
 * need from the model under FeedBufferLock and write the table after letting it go. FKeys (the lap
 * rows held) and FReads (what the last model read saw) must match the table, so they are cleared
 * whenever it is made, emptied or dropped.
 */
#include "windows/timecards/core/TimeCardTable.h"

#include "common/TimeUnits.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

#include "common/StringHelpers.h"
#include "common/TimeText.h"
#include "common/Tokens.h"
#include "model/BlockList.h"
#include "model/Classes.h"
#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveLaps.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/Settings.h"
#include "platform/db/DbQuery.h"
#include "store/SessionDatabase.h"

namespace {

constexpr double kKmPerMile = 1.609344;

struct TFieldShape {
  const char* Name;
  DbFieldType Type;
  int Size;
};

// The fields before the sections and after them.
constexpr std::array<TFieldShape, 15> kLeadFields{{{"P", DbFieldType::Text, 3},
                                                  {"Car", DbFieldType::Text, 6},
                                                  {"Class", DbFieldType::Text, 20},
                                                  {"PIC", DbFieldType::Int32, 0},
                                                  {"Driver", DbFieldType::Text, 16},
                                                  {"Lap", DbFieldType::Int32, 0},
                                                  {"LapTime", DbFieldType::Float, 0},
                                                  {"Diff", DbFieldType::Text, 16},
                                                  {"Gap", DbFieldType::Text, 16},
                                                  {"Status", DbFieldType::Text, 1},
                                                  {"Speed", DbFieldType::Float, 0},
                                                  {"LSP", DbFieldType::Int32, 0},
                                                  {"Team", DbFieldType::Text, 40},
                                                  {"Engine", DbFieldType::Text, 40},
                                                  {"Flag", DbFieldType::Text, 1}}};
constexpr std::array<TFieldShape, 4> kTailFields{{{"ElapsedTime", DbFieldType::Float, 0},
                                                 {"GapOnTrack", DbFieldType::Float, 0},
                                                 {"LeaderLap", DbFieldType::Int32, 0},
                                                 {"TOD", DbFieldType::Float, 0}}};

// A text cut to the field's width, never inside a UTF-8 character.
std::string Cut(const std::string& Text, size_t Width) {
  if (Text.size() <= Width) return Text;
  // Text[End] is the first byte to be dropped; while it is a UTF-8 continuation byte the cut moves
  // back to the start of that character. "abé" is four bytes, so a width of 3 would split the é
  // and the result is "ab". Widths therefore count bytes, not characters.
  size_t End = Width;
  while (End > 0 && (static_cast<unsigned char>(Text[End]) & 0xC0) == 0x80) --End;
  return Text.substr(0, End);
}

// SQLite takes column names without regard to ASCII case, so names that differ just in case would
// clash. The size test comes first because std::equal reads as many characters of B as A has.
bool SameName(const std::string& A, const std::string& B) {
  return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char X, char Y) {
           return std::toupper(static_cast<unsigned char>(X)) == std::toupper(static_cast<unsigned char>(Y));
         });
}

// One row as the fills write it: values by field name.
struct TRow {
  // Set appends and does not replace. A field set twice stays in the list twice and the later
  // value is written last, which SummaryRows uses to override its defaults; it also takes the
  // first entry as the row's key.
  std::vector<std::pair<std::string, DbValue>> Values;
  void Set(const char* Field, DbValue V) { Values.emplace_back(Field, std::move(V)); }
  void Set(const std::string& Field, DbValue V) { Values.emplace_back(Field, std::move(V)); }
};

// A row's values as one text, equal for two rows exactly when they hold the
// same fields with the same values (kind and content, a real number to the
// bit).
std::string RowText(const TRow& R) {
  // The zero byte ends the field name and the digit gives the kind, so an integer 1 and a real 1.0
  // differ and a null is its digit alone. The result is for comparing within this process, since
  // numbers go in as raw bytes.
  std::string Out;
  Out.reserve(R.Values.size() * 16);
  for (const auto& [Field, V] : R.Values) {
    Out += Field;
    Out += '\0';
    Out += static_cast<char>('0' + static_cast<int>(V.Type()));
    if (const int64_t* I = V.IfInteger())
      Out.append(reinterpret_cast<const char*>(I), sizeof *I);
    else if (const double* D = V.IfFloat())
      Out.append(reinterpret_cast<const char*>(D), sizeof *D);
    else if (const std::string* T = V.IfText()) {
      // The length goes before the text so that its content can never be mistaken for the start of
      // the next field.
      const uint32_t Size = static_cast<uint32_t>(T->size());
      Out.append(reinterpret_cast<const char*>(&Size), sizeof Size);
      Out += *T;
    }
  }
  return Out;
}

// The track's facts a fill reads, copied under the model's lock.
struct TTrackFacts {
  double Units = 1000;  // time units a second (1000 k)
  double Length = 0;
  bool Metric = false;
  int32_t Decimals = 3;
  bool Sections = false;  // more than one standard section
  struct TSection {
    std::string Name;
    int32_t Index = -1;  // FindSection
    double Length = 0;
    bool Trap = false;
  };
  std::vector<TSection> List;
};

// Takes no lock itself: the caller holds FeedBufferLock, as LiveSession and TrackData are read
// directly.
TTrackFacts TrackFacts() {
  TTrackFacts F;
  // A factor of zero or less counts as 1, which keeps Units above zero for the divisions in the
  // fills. A factor of 10 gives 10000 units a second.
  const int32_t K = LiveSession.TimeFactor > 0 ? LiveSession.TimeFactor : 1;
  F.Units = 1000.0 * K;
  F.Length = LiveSession.TrackLength;
  F.Metric = LiveSession.Metric;
  F.Decimals = LiveSession.Decimals;
  F.Sections = TrackData.SSections > 1;
  for (const TSectionData& S : TrackData.SectionList)
    F.List.push_back({S.Name, FindSection(S.Name), S.Length, S.SectionType.find('T') != std::string::npos});
  return F;
}

// The speed of a time in time units over the track (0 without one).
double SpeedOf(const TTrackFacts& F, double Time) {
  // With a length of 2.5 and 90000 units at 1000 a second this is 2.5 / 90000 * 3600 * 1000 = 100
  // an hour. A missing length or time gives 0, which the cell then shows as empty.
  return F.Length > 0 && Time > 0 ? F.Length / Time * 3600.0 * F.Units : 0;
}

std::string FixedText(double Seconds, int32_t Decimals) {
  char Buffer[64];
  std::snprintf(Buffer, sizeof Buffer, "%.*f", std::clamp(Decimals, 0, 9), Seconds);
  return Buffer;
}

// The section values of a lap for the summary rows: position i of the
// track's list, for sections other than "LAP" with a length.
std::vector<std::pair<std::string, std::optional<double>>> SummarySections(const TTrackFacts& F,
                                                                           const TLapTimes& Lap) {
  // A section without a usable time still gets an entry, with no value. Two results made from the
  // same facts therefore line up position by position, which SectionDiffs in SummaryRows depends
  // on.
  std::vector<std::pair<std::string, std::optional<double>>> Out;
  for (size_t I = 0; I < F.List.size(); ++I) {
    const auto& S = F.List[I];
    if (S.Name == "LAP" || S.Length <= 0) continue;
    // A section no car has a time in holds the no-time value (or an
    // hour): its cell stays empty rather than showing 1:00:00.
    std::optional<double> V;
    // The no-time value is scaled by the track's time factor: at 10000 units a second it is ten
    // times kNoTime.
    const double NoTime = static_cast<double>(kNoTime) * F.Units / 1000.0;
    if (I < Lap.Sections.size() && Lap.Sections[I].SectionTime > 0 && Lap.Sections[I].SectionTime < NoTime)
      V = Lap.Sections[I].SectionTime;
    Out.emplace_back(S.Name, V);
  }
  return Out;
}

}  // namespace

// Empty pieces are dropped and repeated cars are kept, so "12 7,,3" gives 12, 7 and 3. Rest is a
// view into Text, which must stay unchanged during the loop.
std::vector<std::string> SplitCarList(const std::string& CarList) {
  std::string Text = CarList;
  std::replace(Text.begin(), Text.end(), ' ', ',');
  std::vector<std::string> Cars;
  std::string_view Rest(Text);
  while (!Rest.empty()) {
    std::string Car = NextToken(Rest, ",");
    if (!Car.empty()) Cars.push_back(Car);
  }
  return Cars;
}

std::string SessionCaptionTail(const std::string& Event, const std::string& Track, const std::string& Code,
                               double ElapsedSeconds) {
  return "[" + Event + "-" + Track + " " + Code + " at " + FormatSeconds(ElapsedSeconds, true, 3) + "]";
}

std::vector<std::string> TimeCardFieldNames(const std::vector<std::string>& SectionNames) {
  std::vector<std::string> Names;
  for (const auto& F : kLeadFields) Names.emplace_back(F.Name);
  // Looks at the lead fields, the sections accepted so far and the tail fields. A section called
  // "speed" or one listed twice gets no second column, because SQLite refuses a table with a
  // repeated column name.
  const auto Known = [&Names](const std::string& N) {
    return std::any_of(Names.begin(), Names.end(), [&N](const std::string& X) { return SameName(X, N); }) ||
           std::any_of(kTailFields.begin(), kTailFields.end(), [&N](const TFieldShape& F) { return SameName(F.Name, N); });
  };
  for (const std::string& S : SectionNames)
    if (S != "LAP" && DbValidIdentifier(S) && !Known(S)) Names.push_back(S);
  for (const auto& F : kTailFields) Names.emplace_back(F.Name);
  return Names;
}

TTimeCardTable::TTimeCardTable(int32_t Tag) : Tag(Tag), FDb("VnK", ":memory:") {
  FDb.Open();
  FDb.Execute("PRAGMA temp_store = MEMORY");
}

TTimeCardTable::~TTimeCardTable() { DropTable(); }

void TTimeCardTable::CreateTable() {
  // An existing table is kept as it is, so its section columns stay those of the track at the time
  // it was made.
  if (FTable) return;
  std::vector<std::string> Sections;
  {
    // The names are copied so that the lock is not held while the table is built.
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    for (const TSectionData& S : TrackData.SectionList) Sections.push_back(S.Name);
  }
  FTableName = TimeCardTableName(getpid(), Tag, [this](const std::string& Name) { return FDb.TableExists(Name, true); });
  auto T = std::make_unique<DbTable>(&FDb, FTableName);
  T->SetInMemory(true);
  const std::vector<std::string> Names = TimeCardFieldNames(Sections);
  FSections.clear();
  for (const std::string& Name : Names) {
    // Finds the fixed shape by exact name. A name with no shape can only have come from the
    // track's sections and becomes a float column, also noted in FSections.
    const auto Shape = [&Name]() -> std::optional<TFieldShape> {
      for (const auto& F : kLeadFields)
        if (Name == F.Name) return F;
      for (const auto& F : kTailFields)
        if (Name == F.Name) return F;
      return std::nullopt;
    }();
    if (Shape) {
      T->AddFieldDef(Name, Shape->Type, Shape->Size);
    } else {
      T->AddFieldDef(Name, DbFieldType::Float);
      FSections.push_back(Name);
    }
  }
  for (const std::string& S : FSections) T->AddIndexDef(MakeIndexDef(S, S));
  for (const char* Name : {"Car", "Lap", "LapTime", "ElapsedTime", "TOD"}) T->AddIndexDef(MakeIndexDef(Name, Name));
  T->CreateTable();
  // Rows are read in ElapsedTime order, which is the order RowsBefore counts in.
  T->SetIndexName("ElapsedTime");
  T->Open();
  // Handed over after creating and opening went through: if either throws, FTable stays null and
  // the next call starts again.
  FTable = std::move(T);
  // The new table is empty, so a key left from an earlier one would make a fill skip a lap that
  // has no row.
  ForgetRows();
}

// FChanges tells RefreshTimeCard whether its fill wrote anything, while FChangedFrom keeps the
// earliest ElapsedTime touched. Changes at 190.2, 93.5 and 280.0 leave 93.5.
void TTimeCardTable::NoteChange(double From) {
  ++FChanges;
  FChangedFrom = std::min(FChangedFrom, From);
}

// Reading also resets, so a change is reported once and a second call without a write in between
// returns kNoChange.
double TTimeCardTable::TakeChangedFrom() { return std::exchange(FChangedFrom, kNoChange); }

// Gives the position of the first row at or after Seconds in ElapsedTime order: with rows at 90,
// 180 and 270, asking for 180 gives 1. A row whose ElapsedTime is null is not counted.
int TTimeCardTable::RowsBefore(double Seconds) {
  if (!FTable) return 0;
  DbQuery Q(&FDb, "SELECT count(*) FROM " + DbQuoteIdentifier(FTableName) + " WHERE ElapsedTime < ?1");
  Q.SetParam(1, Seconds);
  Q.Open();
  return Q.Eof() ? 0 : static_cast<int>(Q.Field(0).AsInt64());
}

// Both go together. Keys without their rows would hold laps back, and a remembered read without
// its rows would make the next model fill look at changed laps alone and leave the older ones out.
void TTimeCardTable::ForgetRows() {
  FKeys.clear();
  FReads.clear();
}

// The destructor runs this too, so a database error while closing or deleting is swallowed and the
// table object is released either way.
void TTimeCardTable::DropTable() {
  ForgetRows();
  NoteChange();
  if (!FTable) return;
  try {
    FTable->Close();
    if (FTable->Exists()) FTable->DeleteTable();
  } catch (const DbError&) {
  }
  FTable.reset();
}

// Removes the rows but keeps the table and its columns, unlike DropTable, after which CreateTable
// takes the section list anew.
void TTimeCardTable::EmptyTable() {
  ForgetRows();
  NoteChange();
  if (!FTable) return;
  try {
    FTable->SetFiltered(false);
    FTable->EmptyTable();
    FTable->Refresh();
  } catch (const DbError&) {
  }
}

void TTimeCardTable::RefreshTimeCard(const std::string& Text) {
  if (Tag < 0) return;
  if (Text.empty()) {
    // Set before the cars are filled one by one, so that the calls below do not each add their
    // number to the caption.
    Options.ShowAllCars = true;
    std::vector<std::string> All;
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      // Entries without a number, or with one starting with 'P', get no rows. The numbers are
      // copied first so that the lock is free between the cars' fills.
      for (const TCompetitorInfo& C : LiveCompetitors)
        if (!C.Number.empty() && C.Number[0] != 'P') All.push_back(C.Number);
    }
    for (const std::string& Car : All) {
      // One car's failure leaves the others to be filled. The nested call has a text that is not
      // empty, so it goes no deeper, and it runs its own transaction.
      try {
        RefreshTimeCard(Car);
      } catch (const std::exception&) {
      }
    }
    if (Floating) {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      Caption = "Time Card for all cars " + SessionCaptionTail(LiveSession.EventName, LiveSession.TrackName,
                                                               LiveSession.SessionCode, LiveSession.ElapsedSeconds);
    }
    return;
  }
  try {
    CreateTable();
    // A filter left from an earlier view would hide rows of this fill, so it is switched off and
    // cleared. If the table cannot be made or reached, the call ends before Cars or the caption
    // change.
    if (FTable->Filtered()) FTable->SetFiltered(false);
    FTable->SetFilter({});
  } catch (const DbError&) {
    return;
  }
  const uint64_t Before = FChanges;
  // One transaction spans the rows of every car in the list and the summary, which spares SQLite a
  // commit for each row.
  DbTransaction Tx(FDb);
  for (const std::string& Car : SplitCarList(Text)) {
    // Cars collects over successive calls without repeats, and a car joins it even when its fill
    // then fails.
    if (std::find(Cars.begin(), Cars.end(), Car) == Cars.end()) Cars.push_back(Car);
    // The spaces round the number keep "7" from being found inside " 17 ".
    if (!Options.ShowAllCars && Floating && Caption.find(" " + Car + " ") == std::string::npos)
      Caption += " " + Car + " ";
    try {
      FillCar(Car);
    } catch (const std::exception&) {
    }
  }
  // Cars is what the card has gathered so far, not this call's list: asking for one more car on a
  // card that already has one adds no summary.
  if (Cars.size() == 1 && Options.IncludeSummary) {
    try {
      SummaryRows(Cars.front());
    } catch (const std::exception&) {
    }
  }
  Tx.Commit();
  // The rows are read again only when the fill wrote one: a row list read
  // anew costs every row of the card.
  if (FChanges == Before) return;
  try {
    FTable->Refresh();
  } catch (const DbError&) {
  }
}

// The choice is made per fill: the session log carries a status that marks invalidated laps, and
// the model fill has no such test.
void TTimeCardTable::FillCar(const std::string& Car) {
  if (Options.IncludeInvalidated)
    FillFromDatabase(Car);
  else
    FillFromModel(Car);
}

// What every row of a car shows beside its lap's own values: a change of
// any of it writes all the car's rows again.
static std::string RowFacts(const TTrackFacts& F, const TCompetitorInfo& C, bool ShowAsSpeed) {
  // Line breaks part the names and %.17g writes a double so that no two values look alike.
  // Decimals is left out because the rows filled from the model hold numbers and not texts rounded
  // to it.
  std::string Out = C.ClassName + '\n' + C.TeamName + '\n' + C.Engine + '\n' + C.FirstName + '\n' + C.LastName + '\n';
  char Buffer[96];
  std::snprintf(Buffer, sizeof Buffer, "%.17g %.17g %d %d %d\n", F.Units, F.Length, F.Metric ? 1 : 0,
                F.Sections ? 1 : 0, ShowAsSpeed ? 1 : 0);
  Out += Buffer;
  for (const auto& S : F.List) {
    std::snprintf(Buffer, sizeof Buffer, " %d %.17g %d\n", S.Index, S.Length, S.Trap ? 1 : 0);
    Out += S.Name + Buffer;
  }
  return Out;
}

// Works in two halves. Under the lock it picks the laps to read again, builds their rows and lists
// in Drop the stored rows they replace; after the lock it deletes what is left in Drop and appends
// the new rows. A lap whose row comes out unchanged is taken off both lists.
void TTimeCardTable::FillFromModel(const std::string& Car) {
  struct TNewRow {
    TRow Row;
    // The elapsed time in whole time units, which compares exactly, while Seconds is the same time
    // as the table stores it.
    int64_t Key = 0;
    double Seconds = 0;  // the row's ElapsedTime
  };
  std::vector<TNewRow> Rows;
  // The car's rows this fill may take out (by key, with their ElapsedTime):
  // those of the laps read again that no lap writes again as it was.
  std::map<int64_t, double> Drop;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    const TTrackFacts F = TrackFacts();
    std::array<int32_t, 10> Found{};
    // The count is held to the array's size, and an index outside the competitor list is passed
    // over below.
    const int32_t Count = std::min<int32_t>(FindCompetitorsByNumber(Car, Found), 10);
    std::vector<int32_t> Competitors;
    for (int32_t N = 0; N < Count; ++N) {
      const int32_t Index = Found[static_cast<size_t>(N)];
      if (Index >= 0 && static_cast<size_t>(Index) < LiveCompetitors.size()) Competitors.push_back(Index);
    }
    TCarRead& Read = FReads[Car];
    // One entry of the car read before, its list and the facts its rows
    // show unchanged: only its laps written since the last read are read
    // again. Other facts (a driver's name, the units) read every lap again.
    // Either way a lap whose row comes out as the table holds it is left
    // as it is: a lap written with the same values (a section of a pit stop
    // laps ago ended again, a lap's class rank worked out again) costs no
    // row. Another entry or list writes every row of the car anew.
    const TCompetitorInfo* One =
        Competitors.size() == 1 ? &LiveCompetitors[static_cast<size_t>(Competitors.front())] : nullptr;
    const std::string Facts = One ? RowFacts(F, *One, Options.ShowAsSpeed) : std::string();
    // Known means the same entry with the same lap list as at the last read, so its marks can be
    // matched lap by lap. Since also asks for unchanged facts and alone permits starting later
    // than the first lap.
    const bool Known =
        One && Read.Point > 0 && Read.Competitors == Competitors && Read.ListId == One->LapTimes.Id();
    const bool Since = Known && Read.Facts == Facts;
    size_t From = 0;
    // The smallest of the three: the first lap written since, the first one never read, and the
    // list's present end, in case it became shorter. With 20 laps read before, lap 18 rewritten
    // and 22 there now, reading starts at 18.
    if (Since) From = std::min({One->LapTimes.FirstChangedSince(Read.Point), Read.Laps.size(), One->LapTimes.size()});
    // Picks up the last pit lap as it stood just before From, so LSP goes on counting without the
    // earlier laps. With a stop at 14 and laps up to 20 read, new lap 21 starts from PitAfter 14
    // and shows 7.
    const int32_t PitFrom = !Since ? 0 : From < Read.Laps.size() ? Read.Laps[From].PitBefore : Read.PitAfter;
    // A section added to the track after the table was made has no column
    // until the table is made again: its value is left out of the row.
    std::vector<char> Column(F.List.size(), 0);
    for (size_t I = 0; I < F.List.size(); ++I) Column[I] = FTable->HasField(F.List[I].Name);
    // What the laps read again gave at the last read (each row it wrote).
    std::vector<TCarRead::TLap> Was;
    if (Known) {
      const auto First = Read.Laps.begin() + static_cast<std::ptrdiff_t>(From);
      Was.assign(std::make_move_iterator(First), std::make_move_iterator(Read.Laps.end()));
      // A lap without a row of its own is passed over, as its key may belong to another lap's row.
      // The keys leave FKeys for Drop, since a key still in FKeys makes the loop below skip the
      // lap.
      for (const TCarRead::TLap& L : Was)
        if (L.Owns)
          if (const auto Key = FKeys.find({Car, L.Key}); Key != FKeys.end()) {
            Drop.emplace(Key->first.second, Key->second);
            FKeys.erase(Key);
          }
    } else {
      // FKeys is ordered by car and then by elapsed time, so the search from INT64_MIN lands on
      // the car's first key and the walk ends at the next car.
      for (auto Key = FKeys.lower_bound({Car, INT64_MIN}); Key != FKeys.end() && Key->first.first == Car;) {
        Drop.emplace(Key->first.second, Key->second);
        Key = FKeys.erase(Key);
      }
    }
    // Cut back to the laps that are not read again; the loop then adds one mark for each lap from
    // here on.
    Read.Laps.resize(From);
    std::set<int64_t> Taken;  // the keys of this fill's rows
    for (const int32_t Index : Competitors) {
      TCompetitorInfo& C = LiveCompetitors[static_cast<size_t>(Index)];
      FLastCompetitor = Index;
      int32_t LastPit = PitFrom;
      for (size_t J = From; J < C.LapTimes.size(); ++J) {
        // Read in place: only a lap that takes its elapsed time is written.
        const TLapTimes& L = std::as_const(C.LapTimes)[J];
        // Added before any lap is skipped, so that mark J stays the mark of lap J. A car number
        // with several entries gets no marks and is filled in full each time.
        TCarRead::TLap* Mark = One ? &Read.Laps.emplace_back() : nullptr;
        if (Mark) Mark->PitBefore = LastPit;
        if (L.Lap <= 0) continue;
        // A lap without its elapsed time takes it from its time of day.
        if (L.ElapsedTime < 1 && L.TOD > 0) C.LapTimes[J].ElapsedTime = L.TOD - LiveSession.StartTime;
        // Worked out before LastPit moves, so the pit lap itself closes its stint: with stops at 0
        // and 14, lap 14 shows 14 and lap 15 shows 1.
        const int32_t Lsp = static_cast<int32_t>(J) - LastPit;
        if (L.LapStatus == "P") LastPit = static_cast<int32_t>(J);
        // One row per car and elapsed time: the first lap to claim a time gets it, and a later one
        // with the same time is left out.
        if (FKeys.count({Car, L.ElapsedTime}) || !Taken.insert(L.ElapsedTime).second) continue;
        TRow R;
        R.Set("P", std::to_string(L.Rank));
        R.Set("Car", Cut(Car, 6));
        R.Set("Class", Cut(C.ClassName, 20));
        R.Set("PIC", L.ClassRank);
        std::string Driver = L.Driver.empty() ? Trim(C.FirstName + " " + C.LastName) : L.Driver;
        R.Set("Driver", Cut(Driver, 16));
        R.Set("Team", Cut(C.TeamName, 40));
        R.Set("Engine", Cut(C.Engine, 40));
        // The lap shown is the position in the list, not the record's own Lap, which serves just
        // as a test above.
        R.Set("Lap", static_cast<int32_t>(J));
        R.Set("LapTime", L.LapTime / F.Units);
        R.Set("Diff", Cut(L.GapToLeader, 16));
        R.Set("Gap", Cut(L.GapToAhead, 16));
        R.Set("Speed", SpeedOf(F, static_cast<double>(L.LapTime)) * (F.Metric ? kKmPerMile : 1.0));
        R.Set("Status", Cut(L.LapStatus, 1));
        R.Set("Flag", Cut(L.TrackStatus, 1));
        R.Set("ElapsedTime", L.ElapsedTime / F.Units);
        R.Set("GapOnTrack", L.GapOnTrack / F.Units);
        R.Set("LSP", Lsp);
        // The class leader's lap is preferred, with the overall leader's lap where there is none.
        R.Set("LeaderLap", L.ClassLeaderLap > 0 ? L.ClassLeaderLap : L.LeaderLap);
        R.Set("TOD", L.TOD / F.Units);
        if (F.Sections)
          for (size_t I = 0; I < F.List.size(); ++I) {
            const auto& S = F.List[I];
            if (!Column[I] || S.Name == "LAP" || S.Index < 0 || static_cast<size_t>(S.Index) >= L.Sections.size())
              continue;
            const double T = L.Sections[static_cast<size_t>(S.Index)].SectionTime;
            // A time of an hour, less one unit, or more counts as no time: at 1000 units a second
            // the limit is 3599999.
            if (T <= 0 || T >= 3600.0 * F.Units - 1) continue;
            // A trap shows speed whatever the option, and a section without a length can only show
            // time. A length of 0.5 covered in 18000 units, at 1000 a second, gives 100 as a speed
            // and 18 as a time.
            if (S.Length > 0 && (Options.ShowAsSpeed || S.Trap))
              R.Set(S.Name, S.Length * (F.Metric ? kKmPerMile : 1.0) / T * 3600.0 * F.Units);
            else
              R.Set(S.Name, T / F.Units);
          }
        if (Mark) {
          Mark->Owns = true;
          Mark->Key = L.ElapsedTime;
          // Taken before the row is moved into Rows below, which would leave it empty.
          Mark->Row = RowText(R);
          // The lap's row as the table holds it: kept.
          const size_t Back = J - From;
          if (const auto Held = Drop.find(L.ElapsedTime);
              Held != Drop.end() && Back < Was.size() && Was[Back].Owns && Was[Back].Key == L.ElapsedTime &&
              Was[Back].Row == Mark->Row) {
            // The stored row stands: its key goes back into FKeys with the ElapsedTime it was
            // written under, and it leaves Drop so that the delete below does not reach it. A lap
            // with other values stays in Drop, so its old row goes and a new one is added.
            FKeys[{Car, L.ElapsedTime}] = Held->second;
            Drop.erase(Held);
            continue;
          }
        }
        Rows.push_back({std::move(R), L.ElapsedTime, L.ElapsedTime / F.Units});
      }
      // Kept for the next fill, which starts its stint count here when it finds just new laps.
      Read.PitAfter = LastPit;
    }
    Read.Competitors = Competitors;
    Read.ListId = One ? One->LapTimes.Id() : 0;
    Read.Facts = Facts;
    // Read after the fill's own writes (the elapsed times it gave): the
    // next fill sees only what the feed writes from here on. An entry that
    // is not the car's one only gets the full fill.
    Read.Point = One ? BlockListReadPoint() : 0;
  }
  DbTable& T = *FTable;
  // Deleted by a statement: a delete through the cursor reads the table's
  // row list again, every row of the card for each row taken out. The row
  // is found by its ElapsedTime's index ("+Car" keeps SQLite off the Car
  // index, which would walk every row of the car).
  const std::string Delete =
      "DELETE FROM " + DbQuoteIdentifier(FTableName) + " WHERE +Car = ?1 AND ElapsedTime = ?2";
  // Seconds is the value the row was stored with, so the row is found even if the time units have
  // changed since. The car in the condition keeps a summary row with the same time from being
  // deleted.
  for (const auto& [Key, Seconds] : Drop) {
    try {
      if (FDb.Execute(Delete, {DbValue(Cut(Car, 6)), DbValue(Seconds)}) > 0) NoteChange(Seconds);
    } catch (const DbError&) {
    }
  }
  // The cursor does not know of rows deleted by a statement, so it is refreshed once before the
  // appends instead of once for each row.
  if (!Drop.empty()) T.Refresh();
  for (TNewRow& N : Rows) {
    T.Append();
    for (auto& [Field, Value] : N.Row.Values)
      if (T.HasField(Field)) T.Set(Field, std::move(Value));
    try {
      T.Post();
      NoteChange(N.Seconds);
      // Noted after the post, so that a row the table refused does not count as held.
      FKeys[{Car, N.Key}] = N.Seconds;
    } catch (const DbError&) {
      T.Cancel();
    }
  }
}

// Reads the car's whole session log at each call and writes every lap with a lap time again, with
// no memory of the last read. The lock is held through both queries because the competitor and its
// laps are consulted between the rows.
void TTimeCardTable::FillFromDatabase(const std::string& Car) {
  struct TDbLap {
    TRow Row;
    double Elapsed = 0;  // time units
  };
  std::vector<TDbLap> Laps;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    const int32_t Index = FindCompetitor(Car, -1, true);
    if (Index < 0) return;
    FLastCompetitor = Index;
    if (!SessionDatabase || !SessionDatabase->IsOpen()) return;
    const TTrackFacts F = TrackFacts();
    const TCompetitorInfo& C = LiveCompetitors[static_cast<size_t>(Index)];
    DbQuery Q(SessionDatabase,
              "SELECT Number, TransponderID, LapTime, LapStatus, Status, TrackStatus, ElapsedTime, Laps, FastLap, "
              "Driver, Rank, GapOnTrack, LeaderLap, TOD, TimeBLeader, LapsBLeader, TimeBPrec, LapsBPrec, "
              "Laps-LastPitLap AS LSP, ClassLeaderLap FROM SessionLog WHERE Number = ?1 "
              "ORDER BY Number, ElapsedTime, Laps");
    Q.SetParam(1, Car);
    Q.Open();
    // Made once and run again for each lap with new parameters.
    DbQuery S(SessionDatabase,
              "SELECT Number, SectionTime, [Section], Status, TrackStatus, ElapsedTime, Lap FROM SectionLog "
              "WHERE Number = ?1 AND ElapsedTime BETWEEN ?2 AND ?3 ORDER BY Number, ElapsedTime, [Section]");
    const double Day = 86400.0 * F.Units;
    for (Q.First(); !Q.Eof(); Q.Next()) {
      if (Q.FieldByName("LapTime").IsNull()) continue;
      const auto Get = [&Q](const char* Name) -> const DbValue& { return Q.FieldByName(Name); };
      const double LapTime = Get("LapTime").AsFloat();
      const double Elapsed = Get("ElapsedTime").AsFloat();
      TRow R;
      R.Set("P", Get("Rank").AsString());
      R.Set("Class", Cut(C.ClassName, 20));
      const DbValue& LapsValue = Get("Laps");
      if (!LapsValue.IsNull()) {
        const int64_t Lap = LapsValue.AsInt64();
        // The log query brings no class rank, so it comes from the model's lap at that number. A
        // number outside the list leaves PIC unset.
        if (Lap > -1 && static_cast<size_t>(Lap) < C.LapTimes.size())
          R.Set("PIC", C.LapTimes[static_cast<size_t>(Lap)].ClassRank);
      }
      R.Set("Car", Cut(Car, 6));
      R.Set("Driver", Cut(Get("Driver").AsString(), 16));
      R.Set("Team", Cut(C.TeamName, 40));
      R.Set("Engine", Cut(C.Engine, 40));
      R.Set("Lap", LapsValue);
      R.Set("LSP", Get("LSP"));
      R.Set("LapTime", LapTime / F.Units);
      const DbValue &LapsBLeader = Get("LapsBLeader"), &LapsBPrec = Get("LapsBPrec");
      const DbValue &TimeBLeader = Get("TimeBLeader"), &TimeBPrec = Get("TimeBPrec");
      // Laps behind take the place of time. A car two laps down on the leader but 3512 units
      // behind the car ahead, at 1000 a second and 3 decimals, shows "2L" as Diff and "3.512" as
      // Gap. Null values leave the field unset.
      if (!LapsBLeader.IsNull() && LapsBLeader.AsInt64() > 0) {
        R.Set("Diff", LapsBLeader.AsString() + "L");
        if (!LapsBPrec.IsNull() && LapsBPrec.AsInt64() > 0)
          R.Set("Gap", LapsBPrec.AsString() + "L");
        else if (!TimeBPrec.IsNull())
          R.Set("Gap", FixedText(TimeBPrec.AsFloat() / F.Units, F.Decimals));
      } else {
        if (!TimeBLeader.IsNull()) R.Set("Diff", FixedText(TimeBLeader.AsFloat() / F.Units, F.Decimals));
        if (!TimeBPrec.IsNull()) R.Set("Gap", FixedText(TimeBPrec.AsFloat() / F.Units, F.Decimals));
      }
      // The stored laps keep the track's unit: no metric conversion here.
      R.Set("Speed", SpeedOf(F, LapTime));
      std::string Status = Get("Status").AsString();
      // Put in capitals so that the comparison holds however the log spells the word. An
      // invalidated lap shows "I" in place of its own status.
      std::transform(Status.begin(), Status.end(), Status.begin(), [](unsigned char Ch) { return std::toupper(Ch); });
      R.Set("Status", Status == "INVALIDATED" ? std::string("I") : Cut(Get("LapStatus").AsString(), 1));
      R.Set("Flag", Cut(Get("TrackStatus").AsString(), 1));
      R.Set("ElapsedTime", Elapsed / F.Units);
      R.Set("GapOnTrack", Get("GapOnTrack").AsFloat() / F.Units);
      R.Set("LeaderLap", Get("ClassLeaderLap"));
      // The remainder by a day's units drops whole days: 90000 seconds becomes 3600, which is one
      // in the morning.
      R.Set("TOD", std::fmod(Get("TOD").AsFloat(), Day) / F.Units);
      if (F.Sections) {
        S.Close();
        S.SetParam(1, Car);
        // The window runs from the lap's start to its end: a lap of 90000 ending at 275000 looks
        // from 185000 to 275000. For each section the earliest record in the window is used.
        S.SetParam(2, Elapsed - LapTime);
        S.SetParam(3, Elapsed);
        S.Open();
        for (const auto& Section : F.List) {
          if (Section.Name == "LAP") continue;
          for (S.First(); !S.Eof(); S.Next())
            if (S.FieldByName("Section").AsString() == Section.Name) {
              R.Set(Section.Name, S.FieldByName("SectionTime").AsFloat() / F.Units);
              break;
            }
        }
      }
      Laps.push_back({std::move(R), Elapsed});
    }
  }
  DbTable& T = *FTable;
  for (TDbLap& L : Laps) {
    // Rounded to whole time units, the form of key the model fill uses for the same FKeys.
    const int64_t Key = std::llround(L.Elapsed);
    // A lap the table holds is written again.
    bool Found = false;
    double ElapsedSeconds = 0;
    for (const auto& [Field, Value] : L.Row.Values)
      if (Field == "ElapsedTime") ElapsedSeconds = Value.AsFloat();
    // The search by cursor runs just for laps known to be held. It compares with the very number
    // the row is written with, and a miss ends in an append.
    if (FKeys.count({Car, Key}))
      Found = T.Locate("Car;ElapsedTime", {DbValue(Cut(Car, 6)), DbValue(ElapsedSeconds)});
    if (Found)
      T.Edit();
    else
      T.Append();
    for (auto& [Field, Value] : L.Row.Values)
      if (T.HasField(Field)) T.Set(Field, std::move(Value));
    try {
      T.Post();
      NoteChange();
      FKeys[{Car, Key}] = ElapsedSeconds;
    } catch (const DbError&) {
      T.Cancel();
    }
  }
}

// Writes up to six rows that compare the card's car with the best theoretical lap and with the
// leader. The rows carry a word in Car instead of a number, by which the next fill finds and
// overwrites them; the words fit the six characters of that column.
void TTimeCardTable::SummaryRows(const std::string& Car) {
  std::vector<TRow> Rows;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    const TTrackFacts F = TrackFacts();
    // The entry of the last fill is used again if it still has this number, as the list may have
    // changed since. A car that cannot be found gets no summary rows.
    int32_t Own = FLastCompetitor;
    if (Own < 0 || static_cast<size_t>(Own) >= LiveCompetitors.size() ||
        LiveCompetitors[static_cast<size_t>(Own)].Number != Car)
      Own = FindCompetitor(Car);
    if (Own < 0) return;
    const TCompetitorInfo& C = LiveCompetitors[static_cast<size_t>(Own)];
    // The leader is the team car's class leader when other classes are excluded, otherwise entry 1
    // of the position order, which is why that list needs two entries. An index outside the
    // competitors drops the four leader rows and keeps the first two.
    int32_t P1 = -1;
    if (ExcludeOtherClasses && TeamCarInfo.ClassIndex >= 0 &&
        static_cast<size_t>(TeamCarInfo.ClassIndex) < ClassList.size())
      P1 = ClassList[static_cast<size_t>(TeamCarInfo.ClassIndex)].LeaderIndex;
    else if (PositionOrder.size() >= 2)
      P1 = PositionOrder[1].CompetitorIndex;
    if (P1 < 0 || static_cast<size_t>(P1) >= LiveCompetitors.size()) P1 = -1;

    const auto Seconds = [&F](double T) { return T / F.Units; };
    // Reference minus own, while the time rows use own minus reference, so a slower car shows a
    // plus in both. Over 2.5 miles, 90 s against an own 93.75 s gives 100 - 96 = 4 and a time of
    // 3.75. A missing time or length gives 0.
    const auto SpeedDiff = [&F](double Reference, double Own) {
      return F.Length > 0 && Reference > 0 && Own > 0 ? SpeedOf(F, Reference) - SpeedOf(F, Own) : 0.0;
    };
    // Car has to be set first, because the write loop takes the first value as the row's key. The
    // empty class and zeros are defaults that a later Set overrides.
    const auto Base = [](const char* Key, std::string Driver, DbValue P) {
      TRow R;
      R.Set("Car", std::string(Key));
      R.Set("Driver", Cut(Driver, 16));
      R.Set("P", std::move(P));
      R.Set("Class", std::string());
      R.Set("PIC", 0);
      R.Set("Lap", 0);
      return R;
    };
    const auto Sections = [&](TRow& R, const TLapTimes& Lap) {
      for (auto& [Name, V] : SummarySections(F, Lap))
        if (V) R.Set(Name, Seconds(*V));
    };
    // Needs both sides: a section one of the laps has no time for stays empty instead of showing
    // the other's whole time. A minus means A was quicker.
    const auto SectionDiffs = [&](TRow& R, const TLapTimes& A, const TLapTimes& B) {
      const auto SA = SummarySections(F, A), SB = SummarySections(F, B);
      for (size_t I = 0; I < SA.size() && I < SB.size(); ++I)
        if (SA[I].second && SB[I].second) R.Set(SA[I].first, Seconds(*SA[I].second - *SB[I].second));
    };
    const TLapTimes& Best = SessionBestSectors;
    {
      TRow R = Base("BTL", "Best Theoretical", std::to_string(Best.Rank));
      R.Set("LapTime", Seconds(static_cast<double>(Best.LapTime)));
      R.Set("Speed", SpeedOf(F, static_cast<double>(Best.LapTime)));
      Sections(R, Best);
      Rows.push_back(std::move(R));
    }
    {
      TRow R = Base("VsTL", "Vs. Best Theoretical", std::string("0"));
      R.Set("LapTime", Seconds(static_cast<double>(C.BestSectors.LapTime - Best.LapTime)));
      R.Set("Speed", SpeedDiff(static_cast<double>(Best.LapTime), static_cast<double>(C.BestSectors.LapTime)));
      SectionDiffs(R, C.BestSectors, Best);
      Rows.push_back(std::move(R));
    }
    if (P1 >= 0) {
      const TCompetitorInfo& L = LiveCompetitors[static_cast<size_t>(P1)];
      // Without a driver on the best sectors the row names the car, as "#7 - Team" or "Car #7",
      // and Base cuts that to 16 bytes.
      std::string Driver = L.BestSectors.Driver;
      if (Driver.empty())
        Driver = L.TeamName.empty() ? "Car #" + L.Number : "#" + L.Number + " - " + L.TeamName;
      {
        TRow R = Base("P1TL", Driver, std::to_string(L.Rank));
        R.Set("LapTime", Seconds(static_cast<double>(L.BestSectors.LapTime)));
        R.Set("Speed", SpeedOf(F, static_cast<double>(L.BestSectors.LapTime)));
        Sections(R, L.BestSectors);
        Rows.push_back(std::move(R));
      }
      {
        TRow R = Base("VsP1TL", "Vs. P1 Theoretical", std::string("0"));
        R.Set("LapTime", Seconds(static_cast<double>(C.BestSectors.LapTime - L.BestSectors.LapTime)));
        R.Set("Speed",
              SpeedDiff(static_cast<double>(L.BestSectors.LapTime), static_cast<double>(C.BestSectors.LapTime)));
        SectionDiffs(R, C.BestSectors, L.BestSectors);
        Rows.push_back(std::move(R));
      }
      {
        // The one summary row that sets an ElapsedTime, so it sorts in among the laps at the
        // moment the leader set the lap.
        TRow R = Base("P1BL", L.BestLap.Driver, std::to_string(L.Rank));
        R.Set("Class", Cut(L.ClassName, 20));
        R.Set("PIC", L.ClassRank);
        R.Set("Lap", L.BestLap.Lap);
        R.Set("LapTime", Seconds(static_cast<double>(L.BestLap.LapTime)));
        R.Set("Speed", SpeedOf(F, static_cast<double>(L.BestLap.LapTime)));
        R.Set("Flag", Cut(L.BestLap.TrackStatus, 1));
        R.Set("ElapsedTime", Seconds(static_cast<double>(L.BestLap.ElapsedTime)));
        R.Set("GapOnTrack", Seconds(L.BestLap.GapOnTrack));
        R.Set("TOD", Seconds(static_cast<double>(L.BestLap.TOD)));
        Sections(R, L.BestLap);
        Rows.push_back(std::move(R));
      }
      {
        TRow R = Base("VsP1BL", "Vs. P1 Best Lap", std::string("0"));
        R.Set("LapTime", Seconds(static_cast<double>(C.BestLap.LapTime - L.BestLap.LapTime)));
        R.Set("Speed", SpeedDiff(static_cast<double>(L.BestLap.LapTime), static_cast<double>(C.BestLap.LapTime)));
        SectionDiffs(R, C.BestLap, L.BestLap);
        Rows.push_back(std::move(R));
      }
    }
  }
  DbTable& T = *FTable;
  for (TRow& R : Rows) {
    // Copied before the loop below moves the values out of the row.
    const DbValue Key = R.Values.front().second;
    if (T.Locate("Car", {Key}))
      T.Edit();
    else
      T.Append();
    for (auto& [Field, Value] : R.Values)
      if (T.HasField(Field)) T.Set(Field, std::move(Value));
    try {
      T.Post();
      // Summary rows are written at each call even when their values are the same, so a card
      // showing them has its row list read again after every fill that posts one.
      NoteChange();
    } catch (const DbError&) {
      T.Cancel();
    }
  }
}
