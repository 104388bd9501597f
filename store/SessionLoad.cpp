#include "store/SessionLoad.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "common/Numeric.h"
#include "common/SharedText.h"
#include "common/StringHelpers.h"
#include "common/TimeText.h"
#include "common/TimeUnits.h"
#include "model/ClassRanks.h"
#include "model/Classes.h"
#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/DebugLog.h"
#include "model/FeedBuffer.h"
#include "model/Housekeeping.h"
#include "model/LapOrder.h"
#include "model/LapValidity.h"
#include "model/LineRanking.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveLaps.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/RecordBasics.h"
#include "model/Settings.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbTable.h"
#include "store/SessionDatabase.h"
#include "store/SessionInfo.h"
#include "store/Stints.h"

TSessionLoadUi* SessionLoadUi = nullptr;
bool AbortSessionLoad = false;

namespace {

// Stored numbers beyond these are not used as positions or list indexes: a
// damaged file must not make the load allocate without bound.
constexpr int32_t kMaxStoredLap = 100000;
constexpr int32_t kMaxStoredRank = 10000;
constexpr int32_t kMaxStoredClass = 10000;

// ---- Reading columns ------------------------------------------------------
// A column is read only when the table has it and it is not null; otherwise
// the model field keeps its value.

std::optional<DbValue> Column(DbTable& t, const char* name) {
  if (!t.HasField(name)) return std::nullopt;
  DbValue v = t.Get(name);
  if (v.IsNull()) return std::nullopt;
  return v;
}

// The same for a value of a query row (null: no column or a null value).
bool ReadText(const DbValue* v, std::string& field) {
  if (!v) return false;
  field = v->AsString();
  return true;
}
bool ReadText(const DbValue* v, TSharedText& field) {
  if (!v) return false;
  field = v->AsString();
  return true;
}

template <class T>
bool ReadNumber(const DbValue* v, T& field) {
  if (!v) return false;
  if constexpr (std::is_floating_point_v<T>)
    field = static_cast<T>(v->AsFloat());
  else
    field = static_cast<T>(v->AsInt64());
  return true;
}

bool ReadText(DbTable& t, const char* name, std::string& field) {
  const std::optional<DbValue> v = Column(t, name);
  return ReadText(v ? &*v : nullptr, field);
}

template <class T>
bool ReadNumber(DbTable& t, const char* name, T& field) {
  const std::optional<DbValue> v = Column(t, name);
  return ReadNumber(v ? &*v : nullptr, field);
}

// ---- Reading the rows of one car ------------------------------------------
// The per-car tables are read with one query per car and table, in the order
// the rows are used, instead of one filtered cursor per lap: a long race has
// thousands of laps per car, and a cursor re-reads every row it shows.

// The asked fields of a table as a select list; a field the table lacks is
// left out and reads as no value.
struct TFieldList {
  // Fields are our own column names; the table is one of the load's open
  // handles (its columns say which fields exist).
  TFieldList(DbTable& table, std::initializer_list<const char*> fields) {
    for (const char* field : fields) {
      if (!table.HasField(field)) {
        Columns.push_back(-1);
        continue;
      }
      Columns.push_back(Count++);
      Sql += (Sql.empty() ? "" : ", ") + DbQuoteIdentifier(field);
    }
    if (Sql.empty()) Sql = "NULL";
  }
  std::string Sql;           // for SELECT
  std::vector<int> Columns;  // per asked field: its place in the list, or -1
  int Count = 0;
};

// The rows of one car for a range of laps, with the asked fields, in lap
// order and within a lap in stored order, walked one by one.
class TCarRows {
 public:
  TCarRows(DbTable& table, std::initializer_list<const char*> fields) : Fields(table, fields) {}
  bool Eof() const { return At >= Rows; }
  void Next() {
    if (At < Rows) ++At;
  }
  // The value of field number f (its place in the list) in the current
  // row; null when the table has no such column or the value is null.
  const DbValue* Get(size_t f) const {
    const int column = Fields.Columns[f];
    if (column < 0 || Eof()) return nullptr;
    const DbValue& v = Values[At * static_cast<size_t>(Fields.Count) + static_cast<size_t>(column)];
    return v.IsNull() ? nullptr : &v;
  }
  // Adds a row of Fields.Count values.
  void Add(std::vector<DbValue>& row) {
    for (DbValue& v : row) Values.push_back(std::move(v));
    ++Rows;
  }

  TFieldList Fields;
  std::vector<DbValue> Values;  // Fields.Count values per row
  size_t Rows = 0;
  size_t At = 0;
};

// ---- The section and crossing rows of the session, read in one pass -------
// A long race holds a million section and crossing rows: one query per car
// (and one more per car for its fast lap) reaches them through an index
// and a sort, each row fetched from its own place in the file. Instead the
// table is read once in stored order, a page of rows per query, and each
// row is kept packed under its car number; a car's rows are unpacked when
// they are used. A car's rows are those whose Number equals its number as a
// text: when some row holds its number as a number, that equality is SQL's
// to decide and every car asks the table for its own rows instead.

struct TPackedRows {
  bool Read = false;
  bool PerCar = false;
  int Count = 0;  // values per row
  int LapColumn = -1;  // the place of "Lap" among the values
  // Per number, its rows one after the other: per row its lap for the
  // range test (a byte: whether it is a number, and the number) and the
  // length of its values, then per value a tag (0 null, 1 whole number,
  // 2 real number, 3 text) and its bytes.
  std::unordered_map<std::string, std::string> ByNumber;
  // The value list of the last car's rows, given to the next car: one list
  // of a car's size is made once, not once per car.
  std::vector<DbValue> Spare;
};

template <class T>
void PackPlain(std::string& out, const T& value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

template <class T>
T UnpackPlain(const std::string& in, size_t& at) {
  T value{};
  std::memcpy(&value, in.data() + at, sizeof value);
  at += sizeof value;
  return value;
}

void PackValue(std::string& out, const DbValue& v) {
  if (const int64_t* i = v.IfInteger()) {
    out.push_back(1);
    out.append(reinterpret_cast<const char*>(i), sizeof *i);
  } else if (const double* d = v.IfFloat()) {
    out.push_back(2);
    out.append(reinterpret_cast<const char*>(d), sizeof *d);
  } else if (const std::string* t = v.IfText()) {
    out.push_back(3);
    const uint32_t size = static_cast<uint32_t>(t->size());
    out.append(reinterpret_cast<const char*>(&size), sizeof size);
    out.append(*t);
  } else {
    out.push_back(0);
  }
}

DbValue UnpackValue(const std::string& in, size_t& at) {
  const char tag = in[at++];
  switch (tag) {
    case 1: {
      int64_t i = 0;
      std::memcpy(&i, in.data() + at, sizeof i);
      at += sizeof i;
      return DbValue(i);
    }
    case 2: {
      double d = 0;
      std::memcpy(&d, in.data() + at, sizeof d);
      at += sizeof d;
      return DbValue(d);
    }
    case 3: {
      uint32_t size = 0;
      std::memcpy(&size, in.data() + at, sizeof size);
      at += sizeof size;
      DbValue v(std::string_view(in.data() + at, size));
      at += size;
      return v;
    }
    default:
      return DbValue();
  }
}

// Rows of the session read per page, so that a long race never holds the
// whole table twice.
constexpr int kRowsPage = 8192;

void ReadPackedRows(TPackedRows& packed, DbTable& table, const TFieldList& fields, int lapColumn,
                    const std::string& sessionCode) {
  packed.Read = true;
  packed.Count = fields.Count;
  packed.LapColumn = lapColumn;
  DbQuery q(table.Database(), "SELECT rowid, typeof(\"Number\"), \"Number\", " + fields.Sql + " FROM \"main\"." +
                                  DbQuoteIdentifier(table.TableName()) +
                                  " WHERE \"SessionCode\" = ?1 AND rowid > ?2 ORDER BY rowid LIMIT ?3");
  int64_t after = std::numeric_limits<int64_t>::min();
  for (;;) {
    q.SetParams({sessionCode, after, kRowsPage});
    q.Open();
    for (; !q.Eof(); q.Next()) {
      after = q.Field(0).AsInt64();
      const std::string type = q.Field(1).AsString();
      if (type == "integer" || type == "real") {
        packed.PerCar = true;
        packed.ByNumber.clear();
        return;
      }
      // A null never equals a number, nor does a blob a text.
      if (type != "text") continue;
      std::string& rows = packed.ByNumber[q.Field(2).AsString()];
      const DbValue& lap = q.Field(3 + lapColumn);
      const bool number = lap.IfInteger() || lap.IfFloat();
      rows.push_back(number ? 1 : 0);
      PackPlain(rows, number ? lap.AsFloat() : 0.0);
      const size_t lengthAt = rows.size();
      PackPlain(rows, uint32_t{0});
      for (int c = 0; c < fields.Count; ++c) PackValue(rows, q.Field(3 + c));
      const uint32_t length = static_cast<uint32_t>(rows.size() - lengthAt - sizeof(uint32_t));
      std::memcpy(rows.data() + lengthAt, &length, sizeof length);
    }
    const bool last = q.RecordCount() < kRowsPage;
    q.Close();
    if (last) break;
  }
}

// The car's rows of laps first..last (first == last: one lap) with the
// asked fields; lapField is the place of the field "Lap" among them.
std::unique_ptr<TCarRows> CarRowsOf(TPackedRows& packed, DbTable& table, std::initializer_list<const char*> fields,
                                    size_t lapField, const std::string& sessionCode, const std::string& number,
                                    int32_t first, int32_t last) {
  auto rows = std::make_unique<TCarRows>(table, fields);
  rows->Values.swap(packed.Spare);
  rows->Values.clear();
  // The condition's columns must exist: a missing one is an error, never
  // a condition that no row meets.
  table.Database()->RequireColumns(table.TableName(), {"SessionCode", "Number", "Lap"});
  const int lapColumn = rows->Fields.Columns[lapField];
  if (!packed.Read) ReadPackedRows(packed, table, rows->Fields, lapColumn, sessionCode);
  const size_t count = static_cast<size_t>(rows->Fields.Count);
  if (packed.PerCar) {
    std::vector<DbValue> row(count);
    DbQuery q(table.Database(), "SELECT " + rows->Fields.Sql + " FROM \"main\"." +
                                    DbQuoteIdentifier(table.TableName()) +
                                    " WHERE \"SessionCode\" = ?1 AND \"Number\" = ?2 AND \"Lap\" >= ?3 AND "
                                    "\"Lap\" <= ?4 ORDER BY \"Lap\", rowid");
    q.SetParams({sessionCode, number, first, last});
    for (q.Open(); !q.Eof(); q.Next()) {
      for (size_t c = 0; c < count; ++c) row[c] = q.Field(static_cast<int>(c));
      rows->Add(row);
    }
    return rows;
  }
  auto found = packed.ByNumber.find(number);
  if (found == packed.ByNumber.end()) return rows;
  // The rows of the range in lap order, within a lap in stored order (a
  // stable sort of the rows in stored order).
  const std::string& bytes = found->second;
  std::vector<std::pair<double, size_t>> order;  // lap, where the row's values start
  for (size_t at = 0; at < bytes.size();) {
    const bool isNumber = bytes[at++] != 0;
    const double lap = UnpackPlain<double>(bytes, at);
    const uint32_t length = UnpackPlain<uint32_t>(bytes, at);
    if (isNumber && lap >= first && lap <= last) order.emplace_back(lap, at);
    at += length;
  }
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  rows->Values.reserve(order.size() * count);
  for (const auto& entry : order) {
    size_t at = entry.second;
    for (size_t c = 0; c < count; ++c) rows->Values.push_back(UnpackValue(bytes, at));
  }
  rows->Rows = order.size();
  return rows;
}

// ORDER BY for a named index of the table: its fields, then the row id (the
// order a table cursor on that index walks). A missing index fails as a
// cursor's would.
std::string IndexOrder(DbTable& table, const std::string& indexName) {
  for (const DbIndexDef& index : table.Indexes()) {
    if (index.Name.size() != indexName.size() ||
        !std::equal(index.Name.begin(), index.Name.end(), indexName.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        }))
      continue;
    std::string order = "ORDER BY ";
    for (const DbIndexColumn& column : index.Columns) {
      order += DbQuoteIdentifier(column.Field);
      if (column.NoCase) order += " COLLATE NOCASE";
      if (column.Descending) order += " DESC";
      order += ", ";
    }
    return order + "rowid";
  }
  throw DbError("Index " + indexName + " not found in " + table.TableName());
}

// The lap of a row of a query that asked for laps in a range, as a number:
// such a row holds a number there (a text or a null never falls in a range),
// and it belongs to a lap only when it equals that lap exactly.
double LapKey(const DbValue* v) { return v ? v->AsFloat() : -1.0; }

// ---- The load's own state -------------------------------------------------

struct TLoad {
  TSessionLoadUi* Ui = nullptr;
  TDateTime LoadStart = 0;
  TDateTime PhaseStart = 0;
  int32_t Count = 0;
  int32_t Total = 0;
  std::string Name;         // the database's name as shown
  std::string SessionCode;  // rows of this session only
  std::unique_ptr<DbTable> Competitors, Session, SessionLog, SessionInfo, SectionInfo, SectionLog, Stints, Crossings;
  // The SessionLog rows of the session by car number, read at the first
  // car's laps (see LapRowsOf).
  bool LapRowsRead = false;
  bool LapRowsPerCar = false;
  std::unordered_map<std::string, std::vector<std::vector<DbValue>>> LapRows;
  // The SectionLog and LineCrossingLog rows of the session, read at the
  // first car that asks for them.
  TPackedRows SectionRows, CrossingRows;
};

double SecondsOf(TDateTime span) { return span * 86400.0; }
std::string Duration(TDateTime span) { return FormatSeconds(SecondsOf(span), true, 0); }

void Show(TLoad& load, std::string text) {
  if (!load.Ui) return;
  if (load.Ui->OneLineProgress()) {
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 3))
      text.replace(at, 2, " - ");
  }
  load.Ui->ShowProgress(text);
  load.Ui->ProcessMessages();
}

std::string Percent(double percentage) { return FormatFixed(percentage, 2); }

// The estimated total of phases 2 and 3: the time up to the phase start plus
// the phase's time so far scaled to 100 %.
std::string PhaseEstimate(const TLoad& load, double percentage, TDateTime now) {
  return Duration((load.PhaseStart - load.LoadStart) + 100.0 / percentage * (now - load.PhaseStart));
}

void ShowPhase1(TLoad& load, double percentage) {
  const TDateTime now = Now();
  if (percentage > 0) {
    const TDateTime elapsed = now - load.LoadStart;
    Show(load, "Loading Session\r\n" + load.Name + "\r\n" + Percent(percentage) + "%" + "\r\n" + "Phase 1: Elapsed: " +
                   Duration(elapsed) + "\r\n" + " Estimated: " + Duration(100.0 / percentage * elapsed));
  } else {
    Show(load, "Loading Session \r\n" + load.Name + "\r\n" + Percent(percentage) + "%");
  }
}

void ShowPhase2(TLoad& load, double percentage) {
  const TDateTime now = Now();
  if (percentage > 0) {
    Show(load, "Loading Session\r\n" + load.Name + "\r\n" + Percent(percentage) + "%" + "\r\n" +
                   "Phase 2 - Restore LapTimes" + "\r\n" + "Elapsed: " + Duration(now - load.LoadStart) + "\r\n" +
                   " Estimated: " + PhaseEstimate(load, percentage, now));
  } else {
    Show(load, "Loading Session \r\n" + load.Name + "\r\n" + Percent(percentage) + "%");
  }
}

void ShowPhase3(TLoad& load, double percentage) {
  const TDateTime now = Now();
  if (percentage > 0) {
    Show(load, "Restoring Session\r\n" + load.Name + " " + Percent(percentage) + "% " + "\r\n" +
                   "Phase 3 - section times " + "\r\n" + "Elapsed: " + Duration(now - load.LoadStart) + "\r\n" +
                   " Estimated: " + PhaseEstimate(load, percentage, now));
  } else {
    Show(load, "Restoring Session " + load.Name + " " + Percent(percentage) + "%");
  }
}

std::unique_ptr<DbTable> OpenOwnHandle(const char* tableName) {
  auto table = std::make_unique<DbTable>(SessionDatabase, tableName);
  if (!SessionDatabase || !SessionDatabase->IsOpen() || !table->Exists()) return nullptr;
  table->Open();
  return table;
}

// Rows of one car of the loaded session, in the given index order.
void FilterCar(DbTable& t, const std::string& code, const std::string& number) {
  t.SetFiltered(false);
  t.SetFilter({DbEq("SessionCode", code), DbEq("Number", number)});
  t.SetFiltered(true);
  t.First();
}

void ClearFilter(DbTable& t) {
  t.SetFiltered(false);
  t.SetFilter({});
}

void EnsureLap(TCompetitorInfo& car, int32_t lap) {
  if (static_cast<int32_t>(car.LapTimes.size()) < lap + 1) car.LapTimes.resize(lap + 1);
}

double SpeedOf(int64_t lapTime) {
  const double tf = TimeFactorOrOne(LiveSession.TimeFactor);
  if (LiveSession.TrackLength <= 0 || lapTime < 1) return 0;
  return LiveSession.TrackLength / (static_cast<double>(lapTime) / 1000.0 / tf) * 3600.0;
}

// A gap text: laps behind in a race, else the seconds behind.
std::string GapText(int32_t laps, int64_t time) {
  if (LiveSession.RunType == "R" && laps > 0) return std::to_string(laps) + " L";
  const double tf = TimeFactorOrOne(LiveSession.TimeFactor);
  const int decimals = std::max(0, std::min(TimeDecimals, LiveSession.Decimals));
  return FormatFixed(static_cast<double>(time) / 1000.0 / tf, decimals);
}

void KeepBest(TSectionTimes& best, const TSectionTimes& entry) {
  if (best.SectionTime != 0 && entry.SectionTime >= best.SectionTime) return;
  best.Lap = entry.Lap;
  best.SectionTime = entry.SectionTime;
  best.Section = entry.Section;
  best.ElapsedTime = entry.ElapsedTime;
}

TSectionTimes& BestEntry(TLapTimes& bests, int32_t k) {
  if (static_cast<int32_t>(bests.Sections.size()) < k + 1) bests.Sections.resize(k + 1);
  return bests.Sections[k];
}

// ---- Phase 3: the section times, pit stops and crossings of a car's laps -----

// The section and crossing rows of one car for laps first..last, each in lap
// order and within a lap in stored order.
enum { kSecSection, kSecTime, kSecElapsed, kSecStatus, kSecTrackStatus, kSecGap, kSecPrior, kSecTod, kSecLap };
enum { kXLine, kXElapsed, kXTod, kXTrackStatus, kXStatus, kXGap, kXLap };

// Moves the rows to the first one of the lap (rows of earlier laps, and rows
// whose lap is no whole number, are passed); true when that row is of the lap.
bool AtLap(TCarRows& rows, size_t lapField, int32_t lap) {
  while (!rows.Eof() && LapKey(rows.Get(lapField)) < lap) rows.Next();
  return !rows.Eof() && LapKey(rows.Get(lapField)) == lap;
}

void RestoreLapSections(int32_t carIndex, int32_t lap, TCarRows& rows) {
  for (bool more = AtLap(rows, kSecLap, lap); more && !AbortSessionLoad;
       rows.Next(), more = !rows.Eof() && LapKey(rows.Get(kSecLap)) == lap) {
    std::string section;
    if (!ReadText(rows.Get(kSecSection), section)) continue;
    const int32_t k = FindSection(section);
    if (k < 0 || k >= static_cast<int32_t>(TrackData.SectionList.size())) continue;
    TCompetitorInfo& car = LiveCompetitors[carIndex];
    TLapTimes& lapRecord = car.LapTimes[lap];
    if (static_cast<int32_t>(lapRecord.Sections.size()) < k + 1) lapRecord.Sections.resize(k + 1);
    TSectionTimes& entry = lapRecord.Sections[k];
    entry.Lap = lap;
    entry.Section = section;
    int32_t time = 0;
    if (ReadNumber(rows.Get(kSecTime), time) && time > 0) entry.SectionTime = time;
    int32_t elapsed = 0;
    if (ReadNumber(rows.Get(kSecElapsed), elapsed) && elapsed > 0) entry.ElapsedTime = elapsed;
    ReadText(rows.Get(kSecStatus), entry.Status);
    ReadText(rows.Get(kSecTrackStatus), entry.TrackStatus);
    ReadNumber(rows.Get(kSecGap), entry.GapOnTrack);
    ReadText(rows.Get(kSecPrior), entry.PriorCar);
    ReadNumber(rows.Get(kSecTod), entry.TOD);

    if (section == PitSectionName && lapRecord.TrackStatus != "K") {
      TSectionTimes stop{};
      stop.Lap = lap;
      stop.Section = section;
      stop.SectionTime = entry.SectionTime;
      stop.ElapsedTime = entry.ElapsedTime;
      stop.TrackStatus = entry.TrackStatus;
      stop.GapOnTrack = entry.GapOnTrack;
      stop.TOD = entry.TOD;
      car.PitStopList.push_back(stop);
      car.LastPitLap = lap;
      car.PitStops = static_cast<int64_t>(car.PitStopList.size());
    }
    if (entry.SectionTime > 0) {
      const TSectionTimes copy = entry;
      if (!(IgnoreInLapSectionTimes && lapRecord.LapStatus != "T")) KeepBest(BestEntry(car.BestSectors, k), copy);
      KeepBest(BestEntry(SessionBestSectors, k), copy);
      if (car.ClassIndex >= 0 && car.ClassIndex < static_cast<int32_t>(ClassList.size()))
        KeepBest(BestEntry(ClassList[car.ClassIndex].BestSectors, k), copy);
    }
  }
}

void RestoreLapCrossings(int32_t carIndex, int32_t lap, TCarRows& rows) {
  for (bool more = AtLap(rows, kXLap, lap); more;
       rows.Next(), more = !rows.Eof() && LapKey(rows.Get(kXLap)) == lap) {
    std::string line;
    ReadText(rows.Get(kXLine), line);
    const int32_t i = FindTimeLine(line, false);
    if (i < 0 || i >= static_cast<int32_t>(TrackData.TimeLines.size())) continue;
    TCompetitorInfo& car = LiveCompetitors[carIndex];
    auto& crossings = car.LapTimes[lap].Crossings;
    if (static_cast<int32_t>(crossings.size()) < i + 1)
      crossings.resize(std::max<size_t>(i + 1, TrackData.TimeLines.size()));
    TCrossingInfo& x = crossings[i];
    x.Lap = lap;
    x.Car = car.Number;
    ReadNumber(rows.Get(kXElapsed), x.ElapsedTime);
    ReadNumber(rows.Get(kXTod), x.TOD);
    ReadText(rows.Get(kXTrackStatus), x.TrackStatus);
    ReadText(rows.Get(kXStatus), x.CrossingStatus);
    ReadNumber(rows.Get(kXGap), x.GapOnTrack);
    x.TimeLine = line;
  }
}

// Laps first..last of one car, lap by lap: the lap list is lengthened to
// each lap, then its section times (until an abort) and its crossings are
// read. With progress set, each lap shows a phase 3 text first and counts.
void RestoreCarSections(TLoad& load, int32_t carIndex, int32_t first, int32_t last, bool progress) {
  first = std::max(first, 0);
  last = std::min(last, kMaxStoredLap);
  if (first > last) return;
  const std::string number = LiveCompetitors[carIndex].Number;
  std::unique_ptr<TCarRows> sections, crossings;
  if (load.SectionLog)
    sections = CarRowsOf(
        load.SectionRows, *load.SectionLog,
        {"Section", "SectionTime", "ElapsedTime", "Status", "TrackStatus", "GapOnTrack", "PriorCar", "TOD", "Lap"},
        kSecLap, load.SessionCode, number, first, last);
  if (load.Crossings)
    crossings = CarRowsOf(load.CrossingRows, *load.Crossings,
                          {"TimeLine", "ElapsedTime", "TOD", "TrackStatus", "CrossingStatus", "GapOnTrack", "Lap"},
                          kXLap, load.SessionCode, number, first, last);
  for (int32_t lap = first; lap <= last; ++lap) {
    if (progress) ShowPhase3(load, load.Total > 0 ? static_cast<double>(load.Count) / load.Total * 100.0 : 0.0);
    EnsureLap(LiveCompetitors[carIndex], lap);
    if (sections) RestoreLapSections(carIndex, lap, *sections);
    if (crossings) RestoreLapCrossings(carIndex, lap, *crossings);
    if (progress) ++load.Count;
  }
  if (sections) load.SectionRows.Spare.swap(sections->Values);
  if (crossings) load.CrossingRows.Spare.swap(crossings->Values);
}

// One lap of a car (its fast lap, while its standing is read).
void RestoreCompetitorSections(TLoad& load, int32_t carIndex, int32_t lap) {
  if (lap < 0 || lap > kMaxStoredLap) return;
  RestoreCarSections(load, carIndex, lap, lap, false);
}

void RestoreSectionTimes(TLoad& load, int32_t carIndex) {
  RestoreCarSections(load, carIndex, 0, LiveCompetitors[carIndex].Laps, true);
}

// ---- Phase 2 for one car ------------------------------------------------------

// The fields of SessionLog that a lap row gives.
enum {
  kLaps,
  kDriver,
  kRank,
  kLapTime,
  kElapsed,
  kTod,
  kLapStatus,
  kTrackStatus,
  kGap,
  kPrior,
  kLeaderLap,
  kMinGap,
  kMinGapStraights,
  kWindDirection,
  kWeather
};
TFieldList LapFields(DbTable& table) {
  return TFieldList(table, {"Laps",
                            "Driver",
                            "Rank",
                            "LapTime",
                            "ElapsedTime",
                            "TOD",
                            "LapStatus",
                            "TrackStatus",
                            "GapOnTrack",
                            "PriorCar",
                            "LeaderLap",
                            "MinimumGap",
                            "MinGapOnStraights",
                            "WindDirection",
                            "TrackTemp",
                            "AmbTemp",
                            "Humidity",
                            "Pressure",
                            "WindSpeed",
                            "WindChill",
                            "RainToday",
                            "RainYesterday"});
}

// Rows of the session read per page, so that a long race never holds the
// whole table twice.
constexpr int kLapRowsPage = 8192;

// The SessionLog rows of the session in one pass in the order of the index
// "Primary", distributed to the cars by number; the rows of numbers that no
// car has are dropped. A car's rows are those whose Number equals its number
// as a text: when some row holds its number as a number (a column with
// another type than text), that equality is SQL's to decide and every car
// asks the table for its own rows instead.
void ReadLapRows(TLoad& load) {
  load.LapRowsRead = true;
  DbTable& table = *load.SessionLog;
  table.Database()->RequireColumns(table.TableName(), {"SessionCode", "Number"});
  const TFieldList fields = LapFields(table);
  std::unordered_set<std::string> numbers;
  for (const TCompetitorInfo& car : LiveCompetitors) numbers.insert(car.Number);
  DbQuery q(table.Database(), "SELECT typeof(\"Number\"), \"Number\", " + fields.Sql + " FROM \"main\"." +
                                  DbQuoteIdentifier(table.TableName()) + " WHERE \"SessionCode\" = ?1 " +
                                  IndexOrder(table, "Primary") + " LIMIT ?2 OFFSET ?3");
  for (int offset = 0;; offset += kLapRowsPage) {
    q.SetParams({load.SessionCode, kLapRowsPage, offset});
    q.Open();
    for (; !q.Eof(); q.Next()) {
      const std::string type = q.Field(0).AsString();
      if (type == "integer" || type == "real") {
        load.LapRowsPerCar = true;
        load.LapRows.clear();
        return;
      }
      // A null never equals a number, nor does a blob a text.
      if (type != "text") continue;
      auto car = numbers.find(q.Field(1).AsString());
      if (car == numbers.end()) continue;
      std::vector<DbValue> row;
      row.reserve(fields.Count);
      for (int c = 0; c < fields.Count; ++c) row.push_back(q.Field(2 + c));
      load.LapRows[*car].push_back(std::move(row));
    }
    const bool last = q.RecordCount() < kLapRowsPage;
    q.Close();
    if (last) break;
  }
}

void RestoreLapTimes(TLoad& load, int32_t carIndex) {
  if (!load.SessionLog) return;
  // The car list is complete once the team car is found, before the first
  // car's laps are read.
  if (!load.LapRowsRead) ReadLapRows(load);
  const TFieldList fields = LapFields(*load.SessionLog);
  std::vector<std::vector<DbValue>> own;
  const std::vector<std::vector<DbValue>>* rows = &own;
  if (load.LapRowsPerCar) {
    DbQuery q(load.SessionLog->Database(),
              "SELECT " + fields.Sql + " FROM \"main\"." + DbQuoteIdentifier(load.SessionLog->TableName()) +
                  " WHERE \"SessionCode\" = ?1 AND \"Number\" = ?2 " + IndexOrder(*load.SessionLog, "Primary"));
    q.SetParams({load.SessionCode, LiveCompetitors[carIndex].Number});
    for (q.Open(); !q.Eof(); q.Next()) {
      std::vector<DbValue> row;
      row.reserve(fields.Count);
      for (int c = 0; c < fields.Count; ++c) row.push_back(q.Field(c));
      own.push_back(std::move(row));
    }
  } else if (auto found = load.LapRows.find(LiveCompetitors[carIndex].Number); found != load.LapRows.end()) {
    rows = &found->second;
  }
  if (load.Ui) load.Ui->ProcessMessages();
  int32_t lastLap = -1;
  for (size_t r = 0; r < rows->size() && !AbortSessionLoad; ++r) {
    const std::vector<DbValue>& row = (*rows)[r];
    // The value of a field of the row; null when the table has no such
    // column or the value is null.
    auto get = [&](size_t f) -> const DbValue* {
      const int column = fields.Columns[f];
      return column < 0 || row[column].IsNull() ? nullptr : &row[column];
    };
    const double percentage = load.Total < 1 ? 100.0 : static_cast<double>(load.Count) / load.Total * 100.0;
    int32_t lap = 0;
    if (!ReadNumber(get(kLaps), lap)) continue;
    ShowPhase2(load, percentage);
    if (lap < 0 || lap > kMaxStoredLap) continue;
    TCompetitorInfo& car = LiveCompetitors[carIndex];
    EnsureLap(car, lap);
    TLapTimes& entry = car.LapTimes[lap];
    entry.Lap = lap;
    ReadText(get(kDriver), entry.Driver);
    if (ReadNumber(get(kRank), entry.Rank)) {
      if (car.BestPosition == 0 || car.BestPosition > entry.Rank) car.BestPosition = entry.Rank;
      if (car.WorstPosition == 0 || car.WorstPosition < entry.Rank) car.WorstPosition = entry.Rank;
    }
    ReadNumber(get(kLapTime), entry.LapTime);
    ReadNumber(get(kElapsed), entry.ElapsedTime);
    if (!ReadNumber(get(kTod), entry.TOD)) entry.TOD = entry.ElapsedTime + LiveSession.StartTime;
    ReadText(get(kLapStatus), entry.LapStatus);
    ReadText(get(kTrackStatus), entry.TrackStatus);
    ReadNumber(get(kGap), entry.GapOnTrack);
    ReadText(get(kPrior), entry.PriorCar);
    ReadNumber(get(kLeaderLap), entry.LeaderLap);
    ReadNumber(get(kMinGap), entry.MinimumGap);
    ReadNumber(get(kMinGapStraights), entry.MinGapOnStraights);
    double* weather[] = {&entry.TrackTemp, &entry.AmbTemp,   &entry.Humidity,  &entry.Pressure,
                         &entry.WindSpeed, &entry.WindChill, &entry.RainToday, &entry.RainYesterday};
    for (size_t w = 0; w < std::size(weather); ++w) ReadNumber(get(kWeather + w), *weather[w]);
    ReadText(get(kWindDirection), entry.WindDirection);
    ++load.Count;
    lastLap = lap;
  }

  TCompetitorInfo& car = LiveCompetitors[carIndex];
  if (lastLap >= 0) {
    // The best lap without a tow, tested on the last lap read.
    const TLapTimes& last = car.LapTimes[lastLap];
    if (last.GapOnTrack > TowThreshold && last.MinGapOnStraights > TowThreshold &&
        (car.NonTowFastTime == 0 || car.NonTowFastTime > last.LapTime) && last.LapStatus == "T" &&
        car.LapTime > TrackData.MinLapTime && car.LapTime >= car.FastTime) {
      car.NonTowFastTime = static_cast<int32_t>(last.LapTime);
      car.NonTowFastLap = lastLap;
      car.BestNonTowLap = last;
    }
    const int32_t best = LiveSession.NonTowBestCar;
    if (best >= 0 && best < static_cast<int32_t>(LiveCompetitors.size()) &&
        (LiveCompetitors[best].NonTowFastTime == 0 ||
         (car.NonTowFastTime > 0 && car.NonTowFastTime < LiveCompetitors[best].NonTowFastTime))) {
      LiveSession.NonTowBestCar = carIndex;
      LiveSession.NonTowBestTime = car.NonTowFastTime;
    }
  }
  if (car.PrevBestTime > 0 && car.PrevBestTime < car.OverallBestTime) {
    car.OverallBestTime = car.PrevBestTime;
    car.OverallBestLap = -1;
  }
  if (car.FastTime > 0 && car.FastTime < car.OverallBestTime) {
    car.OverallBestTime = car.FastTime;
    car.OverallBestLap = car.FastLap;
  }
}

// ---- Phase 1 ------------------------------------------------------------------

void ReadSessionRow(TLoad& load, int32_t carIndex) {
  if (!load.Session) return;
  DbTable& t = *load.Session;
  t.Refresh();
  if (!t.Locate("SessionCode;Number", {load.SessionCode, LiveCompetitors[carIndex].Number})) return;
  int32_t rank = 0;
  if (!ReadNumber(t, "Rank", rank)) return;
  {
    TCompetitorInfo& car = LiveCompetitors[carIndex];
    car.Rank = rank;
    const bool slot = rank >= 0 && rank <= kMaxStoredRank;
    if (slot && static_cast<int32_t>(PositionOrder.size()) < rank + 1) PositionOrder.resize(rank + 1);
    if (slot) PositionOrder[rank].CompetitorIndex = carIndex;
    int32_t laps = 0;
    if (ReadNumber(t, "Laps", laps)) {
      if (slot) PositionOrder[rank].Value = laps;
      car.Laps = laps;
    }
    ReadNumber(t, "ElapsedTime", car.ElapsedTime);
    ReadText(t, "TrackStatus", car.TrackStatus);
    ReadNumber(t, "TOD", car.TOD);
    if (ReadNumber(t, "LapTime", car.LapTime)) car.LastSpeed = SpeedOf(car.LapTime);
    if (ReadNumber(t, "FastTime", car.FastTime)) car.BestSpeed = SpeedOf(car.FastTime);
    ReadNumber(t, "FastLap", car.FastLap);
  }
  const int32_t fastLap = LiveCompetitors[carIndex].FastLap;
  if (fastLap >= 1) {
    RestoreCompetitorSections(load, carIndex, fastLap);
    TCompetitorInfo& car = LiveCompetitors[carIndex];
    if (fastLap < static_cast<int32_t>(car.LapTimes.size())) car.BestLap = car.LapTimes[fastLap];
  }
  TCompetitorInfo& car = LiveCompetitors[carIndex];
  ReadNumber(t, "OverallRank", car.OverallRank);
  ReadNumber(t, "OverallBestTime", car.OverallBestTime);
  ReadText(t, "Status", car.Status);
  ReadNumber(t, "PitStops", car.PitStops);
  ReadNumber(t, "LastPitLap", car.LastPitLap);
  ReadNumber(t, "StartPosition", car.StartPosition);
  ReadNumber(t, "LapsLed", car.LapsLed);
  int32_t lapsBehind = 0, timeBehind = 0;
  ReadNumber(t, "LapsBLeader", lapsBehind);
  ReadNumber(t, "TimeBLeader", timeBehind);
  car.GapToLeader = GapText(lapsBehind, timeBehind);
  lapsBehind = timeBehind = 0;
  ReadNumber(t, "LapsBPrec", lapsBehind);
  ReadNumber(t, "TimeBPrec", timeBehind);
  car.GapToAhead = GapText(lapsBehind, timeBehind);
  const double tf = TimeFactorOrOne(LiveSession.TimeFactor);
  const double seconds = static_cast<double>(car.ElapsedTime) / 1000.0 / tf;
  if (car.Laps >= 2 && seconds > LiveSession.ElapsedSeconds) {
    LiveSession.ElapsedSeconds = seconds;
    LiveSession.TrackStatus = car.TrackStatus;
  }
}

void ReadStints(TLoad& load, int32_t carIndex) {
  if (!load.Stints) return;
  DbTable& t = *load.Stints;
  t.SetFiltered(false);
  t.SetIndexName("Car");
  FilterCar(t, load.SessionCode, LiveCompetitors[carIndex].Number);
  TCompetitorInfo& car = LiveCompetitors[carIndex];
  const size_t rows = static_cast<size_t>(std::max(0, t.RecordCount()));
  if (car.Stints.size() < rows) car.Stints.resize(rows);
  const bool hasTods = t.HasField("StartTOD");
  for (size_t i = 0; !t.Eof(); t.Next(), ++i) {
    if (car.Stints.size() < i + 1) car.Stints.resize(i + 1);
    TStint& s = car.Stints[i];
    ReadText(t, "SessionCode", s.SessionCode);
    ReadText(t, "Number", s.Number);
    ReadNumber(t, "TransponderID", s.TransponderID);
    ReadText(t, "DriverName", s.DriverName);
    ReadNumber(t, "StartLap", s.StartLap);
    ReadNumber(t, "EndLap", s.EndLap);
    ReadNumber(t, "StartTime", s.StartTime);
    ReadNumber(t, "EndTime", s.EndTime);
    if (hasTods) {
      ReadNumber(t, "StartTOD", s.StartTOD);
      ReadNumber(t, "EndTOD", s.EndTOD);
      ReadNumber(t, "StartRank", s.StartRank);
      ReadNumber(t, "EndRank", s.EndRank);
    }
    s.Duration = s.StartTime < s.EndTime ? s.EndTime - s.StartTime : 0;
    s.Status = StintStatusOf(s);
  }
  ClearFilter(t);
}

void ReadCompetitorRow(TLoad& load, DbTable& t) {
  std::string number;
  if (!ReadText(t, "Number", number) || Trim(number).empty()) return;
  const int32_t carIndex = FindCompetitor(number, -1, true);
  if (carIndex < 0) return;
  {
    TCompetitorInfo& car = LiveCompetitors[carIndex];
    ReadText(t, "FirstName", car.FirstName);
    ReadText(t, "LastName", car.LastName);
    if (car.FirstName.empty() && car.LastName.empty()) ReadText(t, "ShortName", car.LastName);
    if (ReadNumber(t, "StartPosition", car.StartPosition)) {
      car.BestPosition = static_cast<int32_t>(car.StartPosition);
      car.WorstPosition = static_cast<int32_t>(car.StartPosition);
    }
    ReadNumber(t, "ClassNr", car.ClassIndex);
    if (car.ClassIndex > kMaxStoredClass) car.ClassIndex = -1;
    ReadText(t, "Class", car.ClassName);
  }
  if (LiveCompetitors[carIndex].ClassIndex < 0) {
    const int32_t found = FindRaceClass(LiveCompetitors[carIndex].ClassName, true);
    LiveCompetitors[carIndex].ClassIndex = found;
  } else if (static_cast<int32_t>(ClassList.size()) < LiveCompetitors[carIndex].ClassIndex + 1) {
    ClassList.resize(LiveCompetitors[carIndex].ClassIndex + 1);
  }
  if (LiveCompetitors[carIndex].ClassIndex >= 0) {
    ClassList[LiveCompetitors[carIndex].ClassIndex].Name = LiveCompetitors[carIndex].ClassName;
    ClassNameChanged(LiveCompetitors[carIndex].ClassIndex);
  }
  TCompetitorInfo& car = LiveCompetitors[carIndex];
  ReadText(t, "HomeTown", car.HomeTown);
  ReadText(t, "Nation", car.Nation);
  ReadText(t, "Sponsor", car.Sponsor);
  ReadText(t, "Chassis", car.Chassis);
  ReadText(t, "Engine", car.Engine);
  car.Make = Trim(car.Engine + " " + car.Chassis);
  ReadText(t, "Tires", car.Tires);
  ReadNumber(t, "Points", car.Points);
  ReadNumber(t, "PrevBestTime", car.PrevBestTime);
  if (car.PrevBestTime > 0 && car.FastTime > 0)
    car.OverallBestTime = std::min(car.PrevBestTime, car.FastTime);
  else
    car.OverallBestTime = car.PrevBestTime > 0 ? car.PrevBestTime : car.FastTime;

  std::string fullName;
  if (ReadText(t, "FullName", fullName)) {
    const size_t blank = fullName.find(' ');
    if (blank == std::string::npos) {
      car.FirstName.clear();
      car.LastName = fullName;
    } else {
      car.FirstName = fullName.substr(0, blank);
      car.LastName = Copy(Trim(fullName.substr(blank + 1)), 1, 80);
    }
    ReadText(t, "FirstName", car.FirstName);
    ReadText(t, "LastName", car.LastName);
  }
  ReadText(t, "TeamName", car.TeamName);
  ReadNumber(t, "QualifyingPosition", car.QualifyingPosition);

  ReadSessionRow(load, carIndex);
  ReadStints(load, carIndex);
}

// Step 2: the session row chosen by its start date-time, else the last one.
void ReadSessionInfoRow(TLoad& load, TDateTime startDateTime) {
  load.SessionCode = LiveSession.SessionCode;
  if (!load.SessionInfo) return;
  DbTable& t = *load.SessionInfo;
  const std::string index = FindOrCreateSortIndex("StartDateTime", "", t);
  t.SetIndexName(index);
  t.SetIndexFieldNames("StartDateTime");
  if (!(startDateTime > 0 && t.Locate("StartDateTime", {startDateTime}))) t.Last();
  if (t.Eof() && t.Bof()) return;
  ReadText(t, "SessionCode", LiveSession.SessionCode);
  ReadText(t, "EventName", LiveSession.EventName);
  ReadText(t, "RunName", LiveSession.RunName);
  ReadText(t, "RunType", LiveSession.RunType);
  ReadText(t, "Series", LiveSession.Series);
  load.SessionCode = LiveSession.SessionCode;
  LoadSessionInfo(t);
}

std::string ShownName() {
  std::string name = SessionDatabase ? std::filesystem::path(SessionDatabase->FileName()).stem().string() : "";
  std::replace(name.begin(), name.end(), '_', ' ');
  return name;
}

// Step 9c: the optimal lap is the sum of the car's best standard sections.
void SumOptimalLap(TCompetitorInfo& car) {
  int64_t sum = 0;
  for (const TSectionData& s : TrackData.SectionList) {
    if (s.SectionType.find('S') == std::string::npos) continue;
    try {
      const int32_t k = FindSection(s.Name);
      if (k < 0 || k >= static_cast<int32_t>(car.BestSectors.Sections.size()) ||
          car.BestSectors.Sections[k].SectionTime < 1) {
        sum = 0;
        break;
      }
      sum += car.BestSectors.Sections[k].SectionTime;
    } catch (...) {
      DebugLog("Competitor:" + car.Number);
    }
  }
  car.BestSectors.LapTime = sum;
}

void RebuildLapLists(TCompetitorInfo& car) {
  if (car.LapTimes.empty()) return;
  BuildLapTimeOrder(car.LapsByTime, car.LapTimes);
  car.AverageLapTime = AverageLapTime(car.LapTimes);
  for (size_t i = 0; i < car.LapsByTime.size(); ++i) {
    if (car.LapsByTime.TimeAt(i) < car.FastTime) continue;
    if (i + 1 < car.LapsByTime.size()) {
      car.SecondBestLap = LapAtPlace(car.LapsByTime, car.LapTimes, i + 1).Lap;
      car.SecondBestTime = car.LapsByTime.TimeAt(i + 1);
    }
    break;
  }
}

bool IsTeamCar(int32_t carIndex) { return TeamCarIndex >= 0 && LiveCompetitors[carIndex].Number == TeamCarInfo.Number; }

}  // namespace

std::string StoredSessionProblem(DbDatabase& Database) {
  // The columns the load selects rows by; the others are read when present.
  static const struct {
    const char* table;
    std::vector<std::string> columns;
  } kNeeded[] = {
      {"Competitors", {"SessionCode", "Number"}},
      {"Session", {"SessionCode", "Number"}},
      {"SessionLog", {"SessionCode", "Number"}},
      {"SessionInfo", {"StartDateTime"}},
      {"SectionLog", {"SessionCode", "Number", "Lap"}},
      {"LineCrossingLog", {"SessionCode", "Number", "Lap"}},
      {"Stints", {"SessionCode", "Number", "StartTime", "EndTime"}},
  };
  try {
    for (const auto& needed : kNeeded) {
      if (Database.TableExists(needed.table)) Database.RequireColumns(needed.table, needed.columns);
    }
  } catch (const DbError& e) {
    return e.what();
  }
  return std::string();
}

void LoadSession(TSessionLoadUi* Ui, bool HideFormAfterLaps, TDateTime StartDateTime) {
  {
    // A file that lacks a column the load needs is refused before the live
    // model is touched.
    std::lock_guard<std::recursive_mutex> lock(FeedBufferLock);
    if (SessionDatabase && SessionDatabase->IsOpen()) {
      const std::string problem = StoredSessionProblem(*SessionDatabase);
      if (!problem.empty()) throw DbError(problem, DbFailure::NotADatabase);
    }
  }
  TLoad load;
  load.Ui = Ui;
  load.LoadStart = Now();
  AbortSessionLoad = false;
  load.PhaseStart = Now();
  load.Count = 0;
  load.Name = ShownName();
  // Every use of the session database, the handles' opening and closing
  // included, holds the lock that serialises it.
  std::unique_lock<std::recursive_mutex> handlesLock(FeedBufferLock);
  load.Competitors = OpenOwnHandle("Competitors");
  load.Session = OpenOwnHandle("Session");
  load.SessionLog = OpenOwnHandle("SessionLog");
  load.SessionInfo = OpenOwnHandle("SessionInfo");
  load.SectionInfo = OpenOwnHandle("SectionInfo");
  load.SectionLog = OpenOwnHandle("SectionLog");
  load.Stints = OpenOwnHandle("Stints");
  load.Crossings = OpenOwnHandle("LineCrossingLog");
  handlesLock.unlock();

  {
    std::lock_guard<std::recursive_mutex> lock(FeedBufferLock);
    ReadSessionInfoRow(load, StartDateTime);

    // Phase 1: every car with its standing and its stints.
    if (load.Competitors) {
      DbTable& t = *load.Competitors;
      t.SetIndexName("Number");
      t.SetFilter({DbEq("SessionCode", load.SessionCode)});
      t.SetFiltered(true);
      const int32_t rows = t.RecordCount();
      for (t.First(); !t.Eof() && !AbortSessionLoad; t.Next()) {
        ShowPhase1(load, rows > 0 ? static_cast<double>(t.RecNo() - 1) / rows * 100.0 : 0.0);
        ReadCompetitorRow(load, t);
      }
      ClearFilter(t);
    }
    UpdateClassRanks();
    load.Total = 0;
    for (const TCompetitorInfo& car : LiveCompetitors) load.Total += car.Laps;

    // The team car first.
    TeamCarIndex = -1;
    if (!TeamCarNumbers.empty()) {
      const std::string first = Trim(TeamCarNumbers.substr(0, TeamCarNumbers.find(',')));
      TeamCarIndex = first.empty() ? -1 : FindCompetitor(first, -1, true);
      if (TeamCarIndex >= 0) {
        RestoreLapTimes(load, TeamCarIndex);
        RestoreSectionTimes(load, TeamCarIndex);
        TeamCarInfo = LiveCompetitors[TeamCarIndex];
      }
    }
  }

  {
    // Phase 2: every car's laps.
    std::lock_guard<std::recursive_mutex> lock(FeedBufferLock);
    load.Count = 0;
    load.PhaseStart = Now();
    for (int32_t i = 0; i < static_cast<int32_t>(LiveCompetitors.size()); ++i)
      if (!IsTeamCar(i)) RestoreLapTimes(load, i);
    load.LapRows.clear();
  }
  if (HideFormAfterLaps && Ui) Ui->HideProgressForm();

  {
    std::lock_guard<std::recursive_mutex> lock(FeedBufferLock);
    RebuildPerLapOrder(true);
    for (int32_t lap = 0; lap < static_cast<int32_t>(PerLapOrder.size()); ++lap) ComputeLapClassRanks(lap);

    // Phase 3: section times, pit stops and crossings, lap by lap.
    load.Count = 0;
    load.PhaseStart = Now();
    for (int32_t i = 0; i < static_cast<int32_t>(LiveCompetitors.size()); ++i) {
      if (!IsTeamCar(i) && !AbortSessionLoad) RestoreSectionTimes(load, i);
      TCompetitorInfo& car = LiveCompetitors[i];
      if (car.FastLap >= 0 && car.FastLap < static_cast<int32_t>(car.LapTimes.size()))
        car.BestLap = car.LapTimes[car.FastLap];
      SumOptimalLap(car);
      RebuildLapLists(car);
    }
    CheckLapValidity();
    if (TeamCarIndex >= 0) TeamCarInfo = LiveCompetitors[TeamCarIndex];
  }

  handlesLock.lock();
  for (auto* handle : {&load.Competitors, &load.Session, &load.SessionLog, &load.SessionInfo, &load.SectionInfo,
                       &load.SectionLog, &load.Stints, &load.Crossings})
    handle->reset();
  handlesLock.unlock();
  Show(load, "Loaded Session \r\n" + load.Name + "\r\n" + " Load Time: " + Duration(Now() - load.LoadStart));
}
