#include "store/SessionLoad.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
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
#include "model/ReplayCopy.h"
#include "model/Settings.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbTable.h"
#include "store/SessionDatabase.h"
#include "store/SessionInfo.h"
#include "store/Stints.h"

TSessionLoadUi* SessionLoadUi = nullptr;
bool AbortSessionLoad = false;
int64_t SessionLoadStepMs = 25;
std::function<int64_t()> SessionLoadClock;

namespace {

// Stored numbers beyond these are not used as positions or list indexes: a
// damaged file must not make the load allocate without bound.
constexpr int32_t kMaxStoredLap = 100000;
constexpr int32_t kMaxStoredRank = 10000;
constexpr int32_t kMaxStoredClass = 10000;

// ---- Reading columns ------------------------------------------------------
// A column is read only when the table has it and it is not null; otherwise
// the model field keeps its value.

// How a row stores its car number, from SQL's typeof of the column: a
// number (an old file: the table is then read car by car, so that SQL
// decides which rows match), a text, or neither (a null never equals a
// number, nor does a blob a text: the row belongs to no car).
enum class TStoredNumber { Text, Number, Other };
TStoredNumber StoredNumberOf(const DbValue& type) {
  const std::string* name = type.IfText();
  if (name && (*name == "integer" || *name == "real")) return TStoredNumber::Number;
  return name && *name == "text" ? TStoredNumber::Text : TStoredNumber::Other;
}

// Source: a table handle at its current row, or a kept row (TRowValues).
template <class Source>
std::optional<DbValue> Column(Source& t, const char* name) {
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

template <class T>
bool ReadNumber(const DbValue* v, T& field) {
  if (!v) return false;
  if constexpr (std::is_floating_point_v<T>)
    field = static_cast<T>(v->AsFloat());
  else
    field = static_cast<T>(v->AsInt64());
  return true;
}

template <class Source>
bool ReadText(Source& t, const char* name, std::string& field) {
  const std::optional<DbValue> v = Column(t, name);
  return ReadText(v ? &*v : nullptr, field);
}

template <class Source, class T>
bool ReadNumber(Source& t, const char* name, T& field) {
  const std::optional<DbValue> v = Column(t, name);
  return ReadNumber(v ? &*v : nullptr, field);
}

// ---- The rows of the session's small per-car tables -----------------------
// The Session and Stints rows of the session are read in one query each and
// kept whole by car number, in the order a cursor walks them; as for the
// large tables (below), a file with a car number held as a number is asked
// car by car.

std::string LowerCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

struct TWholeRows {
  bool Read = false;
  bool PerCar = false;
  std::unordered_map<std::string, int> Columns;  // by name in lower case: the place in a row
  std::unordered_map<std::string, std::vector<std::vector<DbValue>>> ByNumber;
  std::unordered_set<std::string> Fetched;  // numbers asked for (a table read car by car)
};

// One kept row, read by column name as a table handle is.
class TRowValues {
 public:
  TRowValues(const TWholeRows& rows, const std::vector<DbValue>& values) : rows_(rows), values_(values) {}
  bool HasField(const std::string& name) const { return rows_.Columns.count(LowerCase(name)) > 0; }
  DbValue Get(const std::string& name) const { return values_[rows_.Columns.at(LowerCase(name))]; }

 private:
  const TWholeRows& rows_;
  const std::vector<DbValue>& values_;
};

void Step(TSessionLoadUi* ui);

// The car's rows of the table: every column, in the given order, matched on
// SessionCode and Number with the given comparison ("=" or "IS"). Ui (may be
// null) gets its turns while the rows are read.
const std::vector<std::vector<DbValue>>& WholeRowsOf(TWholeRows& rows, DbTable& table, const std::string& sessionCode,
                                                     const std::string& number, const std::string& compare,
                                                     const std::string& order, TSessionLoadUi* ui) {
  const std::string from = " FROM \"main\"." + DbQuoteIdentifier(table.TableName()) + " WHERE \"SessionCode\" " +
                           compare + " ?1";
  auto keep = [&](const DbRowView& row, int first, std::vector<std::vector<DbValue>>& into) {
    if (rows.Columns.empty()) {
      const std::vector<std::string> names = table.FieldNames();
      for (size_t c = 0; c < names.size(); ++c) rows.Columns.emplace(LowerCase(names[c]), static_cast<int>(c));
    }
    std::vector<DbValue> values;
    values.reserve(static_cast<size_t>(row.FieldCount() - first));
    for (int c = first; c < row.FieldCount(); ++c) values.push_back(row.Field(c));
    into.push_back(std::move(values));
  };
  std::string columns;
  for (const std::string& name : table.FieldNames()) columns += (columns.empty() ? "" : ", ") + DbQuoteIdentifier(name);
  if (!rows.Read) {
    rows.Read = true;
    DbQuery q(table.Database(), "SELECT typeof(\"Number\"), \"Number\", " + columns + from + " " + order);
    q.SetParams({sessionCode});
    q.ForEachRow([&](const DbRowView& row) {
      Step(ui);
      if (rows.PerCar) return;
      const TStoredNumber kind = StoredNumberOf(row.Field(0));
      if (kind == TStoredNumber::Number) {
        rows.PerCar = true;
        rows.ByNumber.clear();
        return;
      }
      if (kind != TStoredNumber::Text) return;
      keep(row, 2, rows.ByNumber[*row.Field(1).IfText()]);
    });
  }
  if (rows.PerCar && rows.Fetched.insert(number).second) {
    DbQuery q(table.Database(), "SELECT " + columns + from + " AND \"Number\" " + compare + " ?2 " + order);
    q.SetParams({sessionCode, number});
    q.ForEachRow([&](const DbRowView& row) { keep(row, 0, rows.ByNumber[number]); });
  }
  static const std::vector<std::vector<DbValue>> kNone;
  auto found = rows.ByNumber.find(number);
  return found == rows.ByNumber.end() ? kNone : found->second;
}

// ---- The rows of the session's per-car tables, read in one pass ------------
// A long race holds a million section and crossing rows and tens of
// thousands of lap rows. Each of these tables is read once, in the order the
// load uses its rows (stored order; for the laps the order of the index
// "Primary"), and each row is kept under its car number in a few bytes: its
// lap, which fields have a value, and each value as its model field reads it
// (a whole number, a real number, or a text as its place in the load's list
// of texts). A car's rows of one lap are found through a lap index made when
// all its laps are restored; once the car's rows are used they are given
// back, so the model built from them takes up their memory.
//
// A car's rows are those whose Number equals its number as a text: when some
// row holds its number as a number, that equality is SQL's to decide and
// every car asks the table for its own rows instead (one query per car).

// The asked fields of a table as a select list; a field the table lacks is
// left out and reads as no value.
struct TFieldList {
  // Fields are our own column names; the table is one of the load's open
  // handles (its columns say which fields exist).
  template <class Names>
  TFieldList(DbTable& table, const Names& fields) {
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

// How a field's value is kept: as the model field it goes to reads it.
enum class TSlot : uint8_t { Whole, Real, Text };

struct TAskedField {
  const char* Name;
  TSlot Kind;
};

// The texts of the read rows, each kept once.
class TRowTexts {
 public:
  uint32_t Place(const DbValue& v) {
    const std::string* text = v.IfText();
    std::string other;
    if (!text) {
      other = v.AsString();
      text = &other;
    }
    auto found = places_.find(*text);
    if (found != places_.end()) return found->second;
    auto added = places_.emplace(*text, static_cast<uint32_t>(texts_.size())).first;
    texts_.push_back(&added->first);
    return added->second;
  }
  const std::string& At(uint32_t place) const { return *texts_[place]; }

 private:
  std::unordered_map<std::string, uint32_t> places_;
  std::vector<const std::string*> texts_;
};

// The lap a row belongs to: a stored number that is a whole lap within the
// bounds, else none (such a row never falls in a range of laps).
constexpr int32_t kNoLap = -1;
int32_t RowLap(const DbValue& v) {
  if (!v.IfInteger() && !v.IfFloat()) return kNoLap;
  const double lap = v.AsFloat();
  if (!(lap >= 0 && lap <= kMaxStoredLap) || lap != std::floor(lap)) return kNoLap;
  return static_cast<int32_t>(lap);
}

// A kept row is a run of bytes: its length (2 bytes), the set of fields that
// have a value (4 bytes), its lap plus one (0: none), then per such field its
// whole number (zigzag), the place of its text, or the 8 bytes of its real
// number. The numbers after the set are written in 7-bit groups, low group
// first.
void PutNumber(uint8_t*& at, uint64_t value) {
  while (value >= 0x80) {
    *at++ = static_cast<uint8_t>(value | 0x80);
    value >>= 7;
  }
  *at++ = static_cast<uint8_t>(value);
}

uint64_t TakeNumber(const uint8_t*& at) {
  uint64_t value = 0;
  for (int shift = 0;; shift += 7) {
    const uint8_t byte = *at++;
    value |= static_cast<uint64_t>(byte & 0x7f) << shift;
    if (!(byte & 0x80)) return value;
  }
}

uint64_t Zigzag(int64_t value) { return (static_cast<uint64_t>(value) << 1) ^ static_cast<uint64_t>(value >> 63); }
int64_t Unzigzag(uint64_t value) { return static_cast<int64_t>(value >> 1) ^ -static_cast<int64_t>(value & 1); }

// The longest kept row: the length, the set and the lap, then at most ten
// bytes per field.
constexpr size_t kMaxRowFields = 24;
constexpr size_t kRowHeadBytes = sizeof(uint16_t) + sizeof(uint32_t);
constexpr size_t kMaxRowBytes = kRowHeadBytes + 10 + kMaxRowFields * 10;

uint16_t RowLength(const uint8_t* at) {
  uint16_t length = 0;
  std::memcpy(&length, at, sizeof length);
  return length;
}

// The rows of one car, one after another in blocks of their own (a block is
// given back once the car's rows are used), with the lap index once asked
// for. A row's place: its block times 2^16 plus its offset there.
constexpr uint32_t kRowBlockBytes = 1u << 16;
struct TCarRowSet {
  std::vector<std::unique_ptr<uint8_t[]>> Blocks;
  std::vector<uint32_t> Used;  // per block, the bytes it holds
  bool Fetched = false;  // its rows are in (a table read car by car)
  bool Indexed = false;
  std::vector<uint32_t> Order;     // places of its rows in lap order, within a lap in stored order
  std::vector<uint32_t> LapStart;  // per lap its first entry in Order; one more entry at the end

  // Room for the longest row at the end of the last block.
  uint8_t* Room() {
    if (Blocks.empty() || Used.back() + kMaxRowBytes > kRowBlockBytes) {
      if (Blocks.size() > 0xffff) throw DbError("Too many stored rows for one car", DbFailure::NotADatabase);
      Blocks.push_back(std::make_unique_for_overwrite<uint8_t[]>(kRowBlockBytes));
      Used.push_back(0);
    }
    return Blocks.back().get() + Used.back();
  }
  // The row written into the room is kept.
  void Keep(size_t size) {
    Used.back() += static_cast<uint32_t>(size);
  }
  const uint8_t* At(uint32_t place) const { return Blocks[place >> 16].get() + (place & 0xffff); }
  // Calls visit(place, bytes) for every row in stored order.
  template <class Visit>
  void ForEach(Visit&& visit) const {
    for (size_t b = 0; b < Blocks.size(); ++b) {
      for (uint32_t offset = 0; offset < Used[b];) {
        const uint8_t* at = Blocks[b].get() + offset;
        visit(static_cast<uint32_t>(b << 16) | offset, at);
        offset += RowLength(at);
      }
    }
  }
  void Release() {
    std::vector<std::unique_ptr<uint8_t[]>>().swap(Blocks);
    std::vector<uint32_t>().swap(Used);
    std::vector<uint32_t>().swap(Order);
    std::vector<uint32_t>().swap(LapStart);
  }
};

// The lap of the row at bytes.
int32_t LapOfRow(const uint8_t* at) {
  at += kRowHeadBytes;
  return static_cast<int32_t>(TakeNumber(at)) - 1;
}

// One table's rows of the loaded session, by car number.
struct TSessionRows {
  TSessionRows(std::initializer_list<TAskedField> fields, const char* lapField) : Fields(fields), LapField(lapField) {
    if (Fields.size() > kMaxRowFields) throw std::logic_error("too many fields for a kept row");
  }
  std::vector<TAskedField> Fields;
  const char* LapField;  // the field whose value is the row's lap; null: none
  bool Read = false;
  bool PerCar = false;
  std::unordered_map<std::string, TCarRowSet> ByNumber;
  // Per field, the text of the last row read and its place.
  struct TLastText {
    bool Known = false;
    std::string Text;
    uint32_t Place = 0;
  };
  std::vector<TLastText> LastText = std::vector<TLastText>(kMaxRowFields);
};

// One kept row, its fields taken out.
class TStoredRow {
 public:
  TStoredRow(const uint8_t* at, const TSessionRows& rows, const TRowTexts& texts) : texts_(texts) {
    uint32_t has = 0;
    std::memcpy(&has, at + sizeof(uint16_t), sizeof has);
    has_ = has;
    at += kRowHeadBytes;
    lap_ = static_cast<int32_t>(TakeNumber(at)) - 1;
    for (size_t f = 0; f < rows.Fields.size(); ++f) {
      if (!Has(f)) continue;
      if (rows.Fields[f].Kind == TSlot::Real) {
        std::memcpy(&values_[f], at, sizeof values_[f]);
        at += sizeof values_[f];
      } else {
        values_[f] = TakeNumber(at);
      }
    }
  }
  bool Has(size_t f) const { return (has_ >> f) & 1; }
  int32_t Lap() const { return lap_; }
  // The text of field f; null when the row has no value there.
  const std::string* TextOf(size_t f) const { return Has(f) ? &texts_.At(TextPlace(f)) : nullptr; }
  uint32_t TextPlace(size_t f) const { return static_cast<uint32_t>(values_[f]); }
  template <class TField>
  bool Text(size_t f, TField& field) const {
    if (!Has(f)) return false;
    field = texts_.At(TextPlace(f));
    return true;
  }
  template <class T>
  bool Number(size_t f, T& field) const {
    if (!Has(f)) return false;
    if constexpr (std::is_floating_point_v<T>) {
      double value = 0;
      std::memcpy(&value, &values_[f], sizeof value);
      field = static_cast<T>(value);
    } else {
      field = static_cast<T>(Unzigzag(values_[f]));
    }
    return true;
  }

 private:
  const TRowTexts& texts_;
  int32_t lap_ = kNoLap;
  uint64_t has_ = 0;
  uint64_t values_[kMaxRowFields] = {};
};

// Appends a result row (from column first on: the lap, then the asked fields
// of the list) to the car's rows.
void AddStoredRow(TSessionRows& rows, const TFieldList& list, const DbRowView& row, int first, TRowTexts& texts,
                  TCarRowSet& set) {
  uint8_t* start = set.Room();
  uint8_t* at = start + kRowHeadBytes;
  const int32_t lap = rows.LapField ? RowLap(row.Field(first)) : kNoLap;
  PutNumber(at, static_cast<uint64_t>(lap + 1));
  uint32_t has = 0;
  for (size_t f = 0; f < rows.Fields.size(); ++f) {
    const int column = list.Columns[f];
    if (column < 0) continue;
    const DbValue v = row.Field(first + 1 + column);
    if (v.IsNull()) continue;
    has |= uint32_t{1} << f;
    switch (rows.Fields[f].Kind) {
      case TSlot::Whole:
        PutNumber(at, Zigzag(v.AsInt64()));
        break;
      case TSlot::Real: {
        const double value = v.AsFloat();
        std::memcpy(at, &value, sizeof value);
        at += sizeof value;
        break;
      }
      case TSlot::Text: {
        // A field often holds the text of the row before.
        TSessionRows::TLastText& last = rows.LastText[f];
        const std::string* text = v.IfText();
        if (!text || !last.Known || last.Text != *text) {
          last.Place = texts.Place(v);
          last.Known = text != nullptr;
          if (text) last.Text = *text;
        }
        PutNumber(at, last.Place);
        break;
      }
    }
  }
  const uint16_t length = static_cast<uint16_t>(at - start);
  std::memcpy(start, &length, sizeof length);
  std::memcpy(start + sizeof length, &has, sizeof has);
  set.Keep(length);
}

std::vector<const char*> NamesOf(const TSessionRows& rows) {
  std::vector<const char*> names;
  for (const TAskedField& field : rows.Fields) names.push_back(field.Name);
  return names;
}

std::string IndexOrder(DbTable& table, const std::string& indexName);

// The step of the load running now (one runs at a time): when it began.
int64_t StepStart = 0;

int64_t LoadClock() {
  if (SessionLoadClock) return SessionLoadClock();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Whether the step's time is used.
bool StepDue() { return LoadClock() - StepStart >= SessionLoadStepMs; }

// The event loop's turn (Ui may be null); the next step begins after it.
void TakeTurn(TSessionLoadUi* ui) {
  if (ui) ui->ProcessMessages();
  StepStart = LoadClock();
}

// A turn once the step's time is used.
void Step(TSessionLoadUi* ui) {
  if (ui && StepDue()) TakeTurn(ui);
}

// The rowids of a table counted in ranges of this many, a step's check
// between two ranges.
constexpr int64_t kCountRange = 4096;

// The session's rows of the table, counted range by range of rowids with
// the event loop's turns between them (a count of a whole long table is a
// wait of its own).
int64_t CountSessionRows(DbTable& table, const std::string& sessionCode, TSessionLoadUi* ui) {
  const std::string name = "\"main\"." + DbQuoteIdentifier(table.TableName());
  // Each bound in a query of its own, so that each is a look at one end of
  // the table: min and max in one query read every row.
  DbQuery bounds(table.Database(),
                 "SELECT (SELECT min(rowid) FROM " + name + "), (SELECT max(rowid) FROM " + name + ")");
  bounds.Open();
  if (bounds.Eof() || bounds.Field(0).IsNull()) return 0;
  const int64_t first = bounds.Field(0).AsInt64(), last = bounds.Field(1).AsInt64();
  bounds.Close();
  DbQuery count(table.Database(),
                "SELECT count(*) FROM " + name + " WHERE rowid BETWEEN ?1 AND ?2 AND \"SessionCode\" = ?3");
  int64_t total = 0;
  for (int64_t from = first; from <= last;) {
    const int64_t to = last - from < kCountRange ? last : from + kCountRange - 1;
    count.SetParams({DbValue(from), DbValue(to), DbValue(sessionCode)});
    count.Open();
    if (!count.Eof()) total += count.Field(0).AsInt64();
    count.Close();
    if (to == last) break;
    from = to + 1;
    Step(ui);
  }
  return total;
}

// The session's rows of the table in one pass, in the given order; the rows
// of numbers not in keep (when given) are dropped. Ui (may be null) lets the
// windows run between the rows.
// Progress (may be empty) is told the rows read so far and the session's
// rows of the table, before each turn of the event loop.
using TReadProgress = std::function<void(int64_t read, int64_t total)>;

void ReadSessionRows(TSessionRows& rows, DbTable& table, const std::string& sessionCode, const std::string& order,
                     TRowTexts& texts, const std::unordered_set<std::string>* keep, TSessionLoadUi* ui,
                     const TReadProgress& progress) {
  rows.Read = true;
  // The condition's columns must exist: a missing one is an error, never
  // a condition that no row meets.
  if (rows.LapField)
    table.Database()->RequireColumns(table.TableName(), {"SessionCode", "Number", rows.LapField});
  else
    table.Database()->RequireColumns(table.TableName(), {"SessionCode", "Number"});
  const TFieldList list(table, NamesOf(rows));
  const std::string lap = rows.LapField ? DbQuoteIdentifier(rows.LapField) : "NULL";
  DbQuery q(table.Database(), "SELECT typeof(\"Number\"), \"Number\", " + lap + ", " + list.Sql + " FROM \"main\"." +
                                  DbQuoteIdentifier(table.TableName()) + " WHERE \"SessionCode\" = ?1 " + order);
  q.SetParams({sessionCode});
  // The rows to read, for the progress shown while they are read.
  int64_t total = 0, read = 0;
  if (ui && progress) total = CountSessionRows(table, sessionCode, ui);
  // The last row's car: the rows of one car often come one after another.
  std::string lastNumber;
  TCarRowSet* last = nullptr;
  q.ForEachRow([&](const DbRowView& row) {
    ++read;
    if (ui && StepDue()) {
      // The progress text gives the event loop its turn.
      if (progress)
        progress(read, std::max(total, read));
      else
        TakeTurn(ui);
    }
    if (rows.PerCar) return;
    const TStoredNumber kind = StoredNumberOf(row.Field(0));
    if (kind == TStoredNumber::Number) {
      rows.PerCar = true;
      rows.ByNumber.clear();
      last = nullptr;
      return;
    }
    if (kind != TStoredNumber::Text) return;
    const DbValue number = row.Field(1);
    const std::string& text = *number.IfText();
    if (!last || text != lastNumber) {
      if (keep && !keep->count(text)) return;
      last = &rows.ByNumber[text];
      lastNumber = text;
    }
    AddStoredRow(rows, list, row, 2, texts, *last);
  });
}

// The car's rows of the table: read with the table's other cars at the first
// ask, or with a query of its own when the table is read car by car.
TCarRowSet* CarRowSet(TSessionRows& rows, DbTable& table, const std::string& sessionCode, const std::string& number,
                      const std::string& order, TRowTexts& texts, TSessionLoadUi* ui,
                      const std::unordered_set<std::string>* keep = nullptr, const TReadProgress& progress = {}) {
  if (!rows.Read) ReadSessionRows(rows, table, sessionCode, order, texts, keep, ui, progress);
  if (!rows.PerCar) {
    auto found = rows.ByNumber.find(number);
    return found == rows.ByNumber.end() ? nullptr : &found->second;
  }
  TCarRowSet& set = rows.ByNumber[number];
  if (set.Fetched) return &set;
  set.Fetched = true;
  const TFieldList list(table, NamesOf(rows));
  const std::string lap = rows.LapField ? DbQuoteIdentifier(rows.LapField) : "NULL";
  DbQuery q(table.Database(), "SELECT " + lap + ", " + list.Sql + " FROM \"main\"." +
                                  DbQuoteIdentifier(table.TableName()) +
                                  " WHERE \"SessionCode\" = ?1 AND \"Number\" = ?2 " + order);
  q.SetParams({sessionCode, number});
  q.ForEachRow([&](const DbRowView& row) { AddStoredRow(rows, list, row, 0, texts, set); });
  return &set;
}

// The car's rows in lap order, within a lap in stored order (made once).
void IndexLaps(TCarRowSet& set) {
  if (set.Indexed) return;
  set.Indexed = true;
  int32_t maxLap = kNoLap;
  set.ForEach([&](uint32_t, const uint8_t* bytes) { maxLap = std::max(maxLap, LapOfRow(bytes)); });
  set.LapStart.assign(static_cast<size_t>(maxLap + 2), 0);
  set.ForEach([&](uint32_t, const uint8_t* bytes) {
    const int32_t lap = LapOfRow(bytes);
    if (lap != kNoLap) ++set.LapStart[static_cast<size_t>(lap) + 1];
  });
  for (size_t lap = 1; lap < set.LapStart.size(); ++lap) set.LapStart[lap] += set.LapStart[lap - 1];
  set.Order.resize(set.LapStart.back());
  std::vector<uint32_t> next(set.LapStart.begin(), set.LapStart.end() - 1);
  set.ForEach([&](uint32_t place, const uint8_t* bytes) {
    const int32_t lap = LapOfRow(bytes);
    if (lap != kNoLap) set.Order[next[static_cast<size_t>(lap)]++] = place;
  });
}

// Calls visit(place, bytes) for the rows of one lap, in stored order: from
// the lap index when the car has one, else found by walking its rows.
template <class Visit>
void ForLap(const TCarRowSet& set, int32_t lap, Visit&& visit) {
  if (set.Indexed) {
    if (lap < 0 || static_cast<size_t>(lap) + 1 >= set.LapStart.size()) return;
    for (uint32_t i = set.LapStart[static_cast<size_t>(lap)]; i < set.LapStart[static_cast<size_t>(lap) + 1]; ++i)
      visit(set.At(set.Order[i]));
    return;
  }
  set.ForEach([&](uint32_t, const uint8_t* bytes) {
    if (LapOfRow(bytes) == lap) visit(bytes);
  });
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

// ---- The load's own state -------------------------------------------------

enum { kSecSection, kSecTime, kSecElapsed, kSecStatus, kSecTrackStatus, kSecGap, kSecPrior, kSecTod };
enum { kXLine, kXElapsed, kXTod, kXTrackStatus, kXStatus, kXGap };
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

struct TLoad {
  TSessionLoadUi* Ui = nullptr;
  TDateTime LoadStart = 0;
  TDateTime PhaseStart = 0;
  int32_t Count = 0;
  int32_t Total = 0;
  std::string Name;         // the database's name as shown
  std::string SessionCode;  // rows of this session only
  std::unique_ptr<DbTable> Competitors, Session, SessionLog, SessionInfo, SectionInfo, SectionLog, Stints, Crossings;
  TRowTexts Texts;
  // The SessionLog rows of the session by car number, read at the first
  // car's laps; the SectionLog and LineCrossingLog rows, read at the first
  // car that asks for them. Each field is kept as its model field reads it.
  TSessionRows LapRows{{{"Laps", TSlot::Whole},
                        {"Driver", TSlot::Text},
                        {"Rank", TSlot::Whole},
                        {"LapTime", TSlot::Whole},
                        {"ElapsedTime", TSlot::Whole},
                        {"TOD", TSlot::Whole},
                        {"LapStatus", TSlot::Text},
                        {"TrackStatus", TSlot::Text},
                        {"GapOnTrack", TSlot::Whole},
                        {"PriorCar", TSlot::Text},
                        {"LeaderLap", TSlot::Whole},
                        {"MinimumGap", TSlot::Whole},
                        {"MinGapOnStraights", TSlot::Whole},
                        {"WindDirection", TSlot::Text},
                        {"TrackTemp", TSlot::Real},
                        {"AmbTemp", TSlot::Real},
                        {"Humidity", TSlot::Real},
                        {"Pressure", TSlot::Real},
                        {"WindSpeed", TSlot::Real},
                        {"WindChill", TSlot::Real},
                        {"RainToday", TSlot::Real},
                        {"RainYesterday", TSlot::Real}},
                       nullptr};
  TSessionRows SectionRows{{{"Section", TSlot::Text},
                            {"SectionTime", TSlot::Whole},
                            {"ElapsedTime", TSlot::Whole},
                            {"Status", TSlot::Text},
                            {"TrackStatus", TSlot::Text},
                            {"GapOnTrack", TSlot::Whole},
                            {"PriorCar", TSlot::Text},
                            {"TOD", TSlot::Whole}},
                           "Lap"};
  TSessionRows CrossingRows{{{"TimeLine", TSlot::Text},
                             {"ElapsedTime", TSlot::Whole},
                             {"TOD", TSlot::Whole},
                             {"TrackStatus", TSlot::Text},
                             {"CrossingStatus", TSlot::Text},
                             {"GapOnTrack", TSlot::Whole}},
                            "Lap"};
  // Per text of the rows, the section and the timing line it names (-1:
  // none; -2: not looked up yet).
  std::vector<int32_t> SectionOfText, LineOfText;
  // Per car number, the cars yet to use its rows (see LastUseOf).
  std::unordered_map<std::string, int> LapUses, SectionUses;
  // The Session and Stints rows of the session by car number.
  TWholeRows SessionRows, StintRows;
  bool LapUsesCounted = false, SectionUsesCounted = false;
};

// The section (or timing line) a text of the rows names, looked up once.
int32_t CachedLookup(std::vector<int32_t>& cache, uint32_t place, const std::string& text, bool line) {
  if (cache.size() <= place) cache.resize(place + 1, -2);
  int32_t& found = cache[place];
  if (found == -2) found = line ? FindTimeLine(text, false) : FindSection(text);
  return found;
}

double SecondsOf(TDateTime span) { return span * 86400.0; }
std::string Duration(TDateTime span) { return FormatSeconds(SecondsOf(span), true, 0); }

void Show(TLoad& load, std::string text) {
  if (!load.Ui) return;
  if (load.Ui->OneLineProgress()) {
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 3))
      text.replace(at, 2, " - ");
  }
  load.Ui->ShowProgress(text);
  TakeTurn(load.Ui);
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

// Reading: a line that follows the text while a table is read in one pass
// (the rows read so far), else empty.
void ShowPhase2(TLoad& load, double percentage, const std::string& reading = {}) {
  const TDateTime now = Now();
  const std::string tail = reading.empty() ? std::string() : "\r\n" + reading;
  if (percentage > 0) {
    Show(load, "Loading Session\r\n" + load.Name + "\r\n" + Percent(percentage) + "%" + "\r\n" +
                   "Phase 2 - Restore LapTimes" + "\r\n" + "Elapsed: " + Duration(now - load.LoadStart) + "\r\n" +
                   " Estimated: " + PhaseEstimate(load, percentage, now) + tail);
  } else {
    Show(load, "Loading Session \r\n" + load.Name + "\r\n" + Percent(percentage) + "%" + tail);
  }
}

void ShowPhase3(TLoad& load, double percentage, const std::string& reading = {}) {
  const TDateTime now = Now();
  const std::string tail = reading.empty() ? std::string() : "\r\n" + reading;
  if (percentage > 0) {
    Show(load, "Restoring Session\r\n" + load.Name + " " + Percent(percentage) + "% " + "\r\n" +
                   "Phase 3 - section times " + "\r\n" + "Elapsed: " + Duration(now - load.LoadStart) + "\r\n" +
                   " Estimated: " + PhaseEstimate(load, percentage, now) + tail);
  } else {
    Show(load, "Restoring Session " + load.Name + " " + Percent(percentage) + "%" + tail);
  }
}

// The line of the rows read so far: "Reading lap rows: 45.31% (4,096 of 9,040)".
std::string ReadingLine(const char* what, int64_t read, int64_t total) {
  return std::string("Reading ") + what + " rows: " +
         Percent(total > 0 ? static_cast<double>(read) / static_cast<double>(total) * 100.0 : 100.0) + "% (" +
         std::to_string(read) + " of " + std::to_string(total) + ")";
}

std::unique_ptr<DbTable> OpenOwnHandle(const char* tableName) {
  auto table = std::make_unique<DbTable>(SessionDatabase, tableName);
  if (!SessionDatabase || !SessionDatabase->IsOpen() || !table->Exists()) return nullptr;
  table->Open();
  return table;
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

void RestoreLapSections(TLoad& load, int32_t carIndex, int32_t lap, const TCarRowSet* set) {
  if (!set) return;
  ForLap(*set, lap, [&](const uint8_t* bytes) {
    if (AbortSessionLoad) return;
    const TStoredRow row(bytes, load.SectionRows, load.Texts);
    const std::string* section = row.TextOf(kSecSection);
    if (!section) return;
    const int32_t k = CachedLookup(load.SectionOfText, row.TextPlace(kSecSection), *section, false);
    if (k < 0 || k >= static_cast<int32_t>(TrackData.SectionList.size())) return;
    TCompetitorInfo& car = LiveCompetitors[carIndex];
    TLapTimes& lapRecord = car.LapTimes[lap];
    if (static_cast<int32_t>(lapRecord.Sections.size()) < k + 1) {
      // A lap's rows usually come section by section: room for all of them.
      lapRecord.Sections.reserve(std::max<size_t>(k + 1, TrackData.SectionList.size()));
      lapRecord.Sections.resize(k + 1);
    }
    TSectionTimes& entry = lapRecord.Sections[k];
    entry.Lap = lap;
    entry.Section = *section;
    int32_t time = 0;
    if (row.Number(kSecTime, time) && time > 0) entry.SectionTime = time;
    int32_t elapsed = 0;
    if (row.Number(kSecElapsed, elapsed) && elapsed > 0) entry.ElapsedTime = elapsed;
    row.Text(kSecStatus, entry.Status);
    row.Text(kSecTrackStatus, entry.TrackStatus);
    row.Number(kSecGap, entry.GapOnTrack);
    row.Text(kSecPrior, entry.PriorCar);
    row.Number(kSecTod, entry.TOD);

    if (*section == PitSectionName && lapRecord.TrackStatus != "K") {
      TSectionTimes stop{};
      stop.Lap = lap;
      stop.Section = *section;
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
      const TSectionTimes& copy = entry;
      if (!(IgnoreInLapSectionTimes && lapRecord.LapStatus != "T")) KeepBest(BestEntry(car.BestSectors, k), copy);
      KeepBest(BestEntry(SessionBestSectors, k), copy);
      if (car.ClassIndex >= 0 && car.ClassIndex < static_cast<int32_t>(ClassList.size()))
        KeepBest(BestEntry(ClassList[car.ClassIndex].BestSectors, k), copy);
    }
  });
}

void RestoreLapCrossings(TLoad& load, int32_t carIndex, int32_t lap, const TCarRowSet* set) {
  if (!set) return;
  ForLap(*set, lap, [&](const uint8_t* bytes) {
    const TStoredRow row(bytes, load.CrossingRows, load.Texts);
    const std::string* line = row.TextOf(kXLine);
    if (!line) return;
    const int32_t i = CachedLookup(load.LineOfText, row.TextPlace(kXLine), *line, true);
    if (i < 0 || i >= static_cast<int32_t>(TrackData.TimeLines.size())) return;
    TCompetitorInfo& car = LiveCompetitors[carIndex];
    auto& crossings = car.LapTimes[lap].Crossings;
    if (static_cast<int32_t>(crossings.size()) < i + 1)
      crossings.resize(std::max<size_t>(i + 1, TrackData.TimeLines.size()));
    TCrossingInfo& x = crossings[i];
    x.Lap = lap;
    x.Car = car.Number;
    row.Number(kXElapsed, x.ElapsedTime);
    row.Number(kXTod, x.TOD);
    row.Text(kXTrackStatus, x.TrackStatus);
    row.Text(kXStatus, x.CrossingStatus);
    row.Number(kXGap, x.GapOnTrack);
    x.TimeLine = *line;
  });
}

// The car's section and crossing rows (the tables read at the first ask);
// with index set, indexed by lap for a walk through all its laps.
std::pair<TCarRowSet*, TCarRowSet*> CarSectionRows(TLoad& load, int32_t carIndex, bool index) {
  const std::string& number = LiveCompetitors[carIndex].Number;
  TCarRowSet* sections = nullptr;
  TCarRowSet* crossings = nullptr;
  const double done = load.Total > 0 ? static_cast<double>(load.Count) / load.Total * 100.0 : 0.0;
  if (load.SectionLog)
    sections = CarRowSet(load.SectionRows, *load.SectionLog, load.SessionCode, number, "ORDER BY rowid", load.Texts,
                         load.Ui, nullptr, [&](int64_t read, int64_t total) {
                           ShowPhase3(load, done, ReadingLine("section", read, total));
                         });
  if (load.Crossings)
    crossings = CarRowSet(load.CrossingRows, *load.Crossings, load.SessionCode, number, "ORDER BY rowid", load.Texts,
                          load.Ui, nullptr, [&](int64_t read, int64_t total) {
                            ShowPhase3(load, done, ReadingLine("crossing", read, total));
                          });
  if (index && sections) IndexLaps(*sections);
  if (index && crossings) IndexLaps(*crossings);
  return {sections, crossings};
}

// Whether the last car with this number has used its rows of a table (then
// they are given back): counted down from the number of cars that have it.
bool LastUseOf(std::unordered_map<std::string, int>& uses, bool& counted, const std::string& number) {
  if (!counted) {
    counted = true;
    for (const TCompetitorInfo& car : LiveCompetitors) ++uses[car.Number];
  }
  return --uses[number] == 0;
}

// Laps first..last of one car, lap by lap: the lap list is lengthened to
// each lap, then its section times (until an abort) and its crossings are
// read. With progress set (all the car's laps), each lap shows a phase 3
// text first and counts, and the car's rows are given back at the end.
void RestoreCarSections(TLoad& load, int32_t carIndex, int32_t first, int32_t last, bool progress) {
  first = std::max(first, 0);
  last = std::min(last, kMaxStoredLap);
  if (first > last) return;
  const auto [sections, crossings] = CarSectionRows(load, carIndex, progress);
  for (int32_t lap = first; lap <= last; ++lap) {
    if (progress) ShowPhase3(load, load.Total > 0 ? static_cast<double>(load.Count) / load.Total * 100.0 : 0.0);
    EnsureLap(LiveCompetitors[carIndex], lap);
    RestoreLapSections(load, carIndex, lap, sections);
    RestoreLapCrossings(load, carIndex, lap, crossings);
    if (progress) ++load.Count;
  }
  if (progress && LastUseOf(load.SectionUses, load.SectionUsesCounted, LiveCompetitors[carIndex].Number)) {
    if (sections) sections->Release();
    if (crossings) crossings->Release();
  }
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

// The SessionLog rows of the session are read in one pass in the order of the
// index "Primary" at the first car's laps (the car list is complete once the
// team car is found), kept by car number; the rows of numbers that no car
// has are dropped.
void RestoreLapTimes(TLoad& load, int32_t carIndex) {
  if (!load.SessionLog) return;
  std::unordered_set<std::string> numbers;
  if (!load.LapRows.Read)
    for (const TCompetitorInfo& car : LiveCompetitors) numbers.insert(car.Number);
  const double done = load.Total < 1 ? 100.0 : static_cast<double>(load.Count) / load.Total * 100.0;
  TCarRowSet* set = CarRowSet(load.LapRows, *load.SessionLog, load.SessionCode, LiveCompetitors[carIndex].Number,
                              IndexOrder(*load.SessionLog, "Primary"), load.Texts, load.Ui, &numbers,
                              [&](int64_t read, int64_t total) { ShowPhase2(load, done, ReadingLine("lap", read, total)); });
  if (load.Ui) TakeTurn(load.Ui);
  int32_t lastLap = -1;
  if (set) set->ForEach([&](uint32_t, const uint8_t* bytes) {
    if (AbortSessionLoad) return;
    const TStoredRow row(bytes, load.LapRows, load.Texts);
    const double percentage = load.Total < 1 ? 100.0 : static_cast<double>(load.Count) / load.Total * 100.0;
    int32_t lap = 0;
    if (!row.Number(kLaps, lap)) return;
    ShowPhase2(load, percentage);
    if (lap < 0 || lap > kMaxStoredLap) return;
    TCompetitorInfo& car = LiveCompetitors[carIndex];
    EnsureLap(car, lap);
    TLapTimes& entry = car.LapTimes[lap];
    entry.Lap = lap;
    row.Text(kDriver, entry.Driver);
    if (row.Number(kRank, entry.Rank)) {
      if (car.BestPosition == 0 || car.BestPosition > entry.Rank) car.BestPosition = entry.Rank;
      if (car.WorstPosition == 0 || car.WorstPosition < entry.Rank) car.WorstPosition = entry.Rank;
    }
    row.Number(kLapTime, entry.LapTime);
    row.Number(kElapsed, entry.ElapsedTime);
    if (!row.Number(kTod, entry.TOD)) entry.TOD = entry.ElapsedTime + LiveSession.StartTime;
    row.Text(kLapStatus, entry.LapStatus);
    row.Text(kTrackStatus, entry.TrackStatus);
    row.Number(kGap, entry.GapOnTrack);
    row.Text(kPrior, entry.PriorCar);
    row.Number(kLeaderLap, entry.LeaderLap);
    row.Number(kMinGap, entry.MinimumGap);
    row.Number(kMinGapStraights, entry.MinGapOnStraights);
    double* weather[] = {&entry.TrackTemp, &entry.AmbTemp,   &entry.Humidity,  &entry.Pressure,
                         &entry.WindSpeed, &entry.WindChill, &entry.RainToday, &entry.RainYesterday};
    for (size_t w = 0; w < std::size(weather); ++w) row.Number(kWeather + w, *weather[w]);
    row.Text(kWindDirection, entry.WindDirection);
    ++load.Count;
    lastLap = lap;
  });
  if (set && LastUseOf(load.LapUses, load.LapUsesCounted, LiveCompetitors[carIndex].Number)) set->Release();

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

bool LoadedWithTime(int32_t carIndex) {
  const int64_t t = LiveCompetitors[carIndex].FastTime;
  return t >= 1 && t != kNoTime;
}

// Puts a loaded car into the slot of its stored Rank. The feed can give two
// cars one place (the next session's entries at the first places without a
// time): a car with a time takes the slot from one without, and the car
// that finds its slot taken stands in the first empty one, so the order
// holds every car once and the timed cars at their places.
void PlaceLoadedCar(int32_t carIndex, size_t rank) {
  if (PositionOrder.size() < rank + 1) PositionOrder.resize(rank + 1, TScoreboard{-1, 0});
  const int32_t held = PositionOrder[rank].CompetitorIndex;
  int32_t placed = carIndex;
  const bool taken = held >= 0 && held != carIndex && static_cast<size_t>(held) < LiveCompetitors.size();
  if (!taken || (LoadedWithTime(carIndex) && !LoadedWithTime(held))) {
    PositionOrder[rank] = TScoreboard{carIndex, LiveCompetitors[carIndex].Laps};
    if (!taken) return;
    placed = held;
  }
  size_t free = 1;
  while (free < PositionOrder.size() && PositionOrder[free].CompetitorIndex >= 0 &&
         static_cast<size_t>(PositionOrder[free].CompetitorIndex) < LiveCompetitors.size())
    ++free;
  if (free == PositionOrder.size()) PositionOrder.resize(free + 1, TScoreboard{-1, 0});
  PositionOrder[free] = TScoreboard{placed, LiveCompetitors[placed].Laps};
}

void ReadSessionRow(TLoad& load, int32_t carIndex) {
  if (!load.Session) return;
  // The car's first row in stored order, as a cursor locates it.
  const std::vector<std::vector<DbValue>>& found = WholeRowsOf(
      load.SessionRows, *load.Session, load.SessionCode, LiveCompetitors[carIndex].Number, "IS", "ORDER BY rowid",
      load.Ui);
  if (found.empty()) return;
  const TRowValues t(load.SessionRows, found.front());
  int32_t rank = 0;
  if (!ReadNumber(t, "Rank", rank)) return;
  {
    TCompetitorInfo& car = LiveCompetitors[carIndex];
    car.Rank = rank;
    int32_t laps = 0;
    if (ReadNumber(t, "Laps", laps)) car.Laps = laps;
    ReadNumber(t, "ElapsedTime", car.ElapsedTime);
    ReadText(t, "TrackStatus", car.TrackStatus);
    ReadNumber(t, "TOD", car.TOD);
    if (ReadNumber(t, "LapTime", car.LapTime)) car.LastSpeed = SpeedOf(car.LapTime);
    if (ReadNumber(t, "FastTime", car.FastTime)) car.BestSpeed = SpeedOf(car.FastTime);
    ReadNumber(t, "FastLap", car.FastLap);
    if (rank >= 0 && rank <= kMaxStoredRank) PlaceLoadedCar(carIndex, static_cast<size_t>(rank));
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
  // The car's rows in the order of the index "Car".
  const std::vector<std::vector<DbValue>>& found =
      WholeRowsOf(load.StintRows, *load.Stints, load.SessionCode, LiveCompetitors[carIndex].Number, "=",
                  IndexOrder(*load.Stints, "Car"), load.Ui);
  TCompetitorInfo& car = LiveCompetitors[carIndex];
  if (car.Stints.size() < found.size()) car.Stints.resize(found.size());
  const bool hasTods = load.Stints->HasField("StartTOD");
  for (size_t i = 0; i < found.size(); ++i) {
    const TRowValues t(load.StintRows, found[i]);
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

namespace {
bool LoadRunning = false;
}  // namespace

bool SessionLoadRunning() { return LoadRunning; }

void LoadSession(TSessionLoadUi* Ui, bool HideFormAfterLaps, TDateTime StartDateTime) {
  if (LoadRunning) return;
  struct TRunning {
    TRunning() { LoadRunning = true; }
    ~TRunning() { LoadRunning = false; }
  } running;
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
  StepStart = LoadClock();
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
    // The view shows the session loaded: the orders built from here on (the
    // class positions now, the overall order at every display refresh) go by
    // its run type, not by the session the view showed before the load.
    PointViewAtModel();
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
    load.LapRows.ByNumber.clear();
  }
  if (HideFormAfterLaps && Ui) Ui->HideProgressForm();

  {
    std::lock_guard<std::recursive_mutex> lock(FeedBufferLock);
    const auto between = [Ui] { Step(Ui); };
    RebuildPerLapOrder(true, between);
    for (int32_t lap = 0; lap < static_cast<int32_t>(PerLapOrder.size()); ++lap) {
      ComputeLapClassRanks(lap);
      Step(Ui);
    }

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
      Step(Ui);
    }
    CheckLapValidity(between);
    if (TeamCarIndex >= 0) TeamCarInfo = LiveCompetitors[TeamCarIndex];
  }

  handlesLock.lock();
  for (auto* handle : {&load.Competitors, &load.Session, &load.SessionLog, &load.SessionInfo, &load.SectionInfo,
                       &load.SectionLog, &load.Stints, &load.Crossings})
    handle->reset();
  handlesLock.unlock();
  Show(load, "Loaded Session \r\n" + load.Name + "\r\n" + " Load Time: " + Duration(Now() - load.LoadStart));
}
