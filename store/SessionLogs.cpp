/*
 * Puts the model's section and crossing logs on tables of the session database and hands them over
 * together with the stint log of store/Stints. Sections are appended through the shared table
 * handle, one insert and post per row. Crossings are read and restamped by queries of their own,
 * so those reads do not walk the handle. The log objects live as long as the program and find
 * their table through the global handles at each call, so no table is bound when the model is
 * connected.
 */
#include "store/SessionLogs.h"

#include <exception>
#include <string>
#include <vector>

#include "model/RefreshFlags.h"
#include "platform/db/DbQuery.h"
#include "store/SessionDatabase.h"
#include "store/Stints.h"
#include "store/TableColumns.h"

namespace {

class TSectionLogRows : public ISectionLog {
 public:
  bool Writable() override { return SectionLogTable != nullptr && SectionLogTable->Active(); }

  // The handle is used without a test, so the caller must have seen Writable return true.
  void Append(const TSectionLogRow& row, bool noteFailures) override {
    DbTable& t = *SectionLogTable;
    static const std::vector<std::string> names = {"SessionCode", "Number",      "Driver",    "TransponderID",
                                                   "Section",     "ElapsedTime", "TOD",       "SectionTime",
                                                   "Lap",         "Status",      "TrackStatus", "GapOnTrack",
                                                   "PriorCar",    "LapStatus"};
    // The order must match names, because each enumerator indexes both names and columns:
    // ElapsedTime is 5 and names[5] is "ElapsedTime".
    enum { SessionCode, Number, Driver, TransponderID, Section, ElapsedTime, TOD, SectionTime, Lap, Status,
           TrackStatus, GapOnTrack, PriorCar, LapStatus };
    // A section the file holds already (a session restored and fed again)
    // is stored once: the car ended it at that time of day.
    if (row.ElapsedTime && row.TOD &&
        t.Locate("SessionCode;Number;Section;ElapsedTime;TOD", {DbValue(row.SessionCode), DbValue(row.Number),
                                                                DbValue(row.Section), DbValue(*row.ElapsedTime),
                                                                DbValue(*row.TOD)}))
      return;
    // From the insert on, a failure has to take the table out of insert mode before it reaches the
    // caller.
    try {
      t.Insert();
      const std::vector<int>& columns = columns_.Of(t, names);
      // By column number; a column the table lacks is set by name, which
      // refuses it as before.
      auto set = [&](int which, DbValue value) {
        if (columns[which] >= 0) {
          t.SetAt(columns[which], std::move(value));
        } else {
          t.Set(names[which], std::move(value));
        }
      };
      set(SessionCode, row.SessionCode);
      set(Number, row.Number);
      // A driver that cannot be stored does not cost the row: the column is passed over and the
      // rest is still posted. The transponder below has its own try, so one failing does not skip
      // the other.
      try {
        set(Driver, row.Driver);
      } catch (const std::exception&) {
        if (noteFailures) FeedMessage = row.Number;
      }
      try {
        set(TransponderID, row.TransponderID);
      } catch (const std::exception&) {
        if (noteFailures) FeedMessage = row.Number;
      }
      set(Section, row.Section);
      // A time that was not given is left unset, which differs from a given 0, which is written.
      if (row.ElapsedTime) set(ElapsedTime, *row.ElapsedTime);
      if (row.TOD) set(TOD, *row.TOD);
      set(SectionTime, row.SectionTime);
      set(Lap, row.Lap);
      set(Status, row.Status);
      set(TrackStatus, row.TrackStatus);
      set(GapOnTrack, row.GapOnTrack);
      set(PriorCar, row.PriorCar);
      set(LapStatus, row.LapStatus);
      t.Post();
    } catch (...) {
      // A failing Cancel is swallowed here so that the throw below still passes on the first
      // exception, the one that tells why the row was refused.
      try {
        t.Cancel();
      } catch (...) {
      }
      throw;
    }
  }

 private:
  TTableColumns columns_;
};

// Passers selects no TimeLine column, so its crossings keep the field's default; those from
// Crossings have it filled.
TPassCrossing CrossingOf(const DbQuery& q) {
  TPassCrossing r;
  r.Number = q.FieldByName("Number").AsString();
  r.Lap = q.FieldByName("Lap").AsInt32();
  r.ElapsedTime = q.FieldByName("ElapsedTime").AsInt64();
  r.TrackStatus = q.FieldByName("TrackStatus").AsString();
  if (q.HasField("TimeLine")) r.TimeLine = q.FieldByName("TimeLine").AsString();
  return r;
}

class TCrossingLogRows : public ICrossingLog {
 public:
  // Gives the record number of the car's first row among the crossings of that line, lap and flag,
  // shortest time to the line first. The result is -1 when the database is not open or the car is
  // not among them.
  int32_t LineRank(const std::string& line, int32_t lap, const std::string& flag, const std::string& number) override {
    DbTable* table = LineCrossingLogTable;
    if (!table || !table->Database() || !table->Database()->IsOpen()) return -1;
    // The query object is made once and kept; line, lap and flag are
    // parameters.
    const std::string order = table->HasField("QTimeToLine") ? "QTimeToLine" : "TimeToLine";
    const std::string sql = "SELECT Number FROM " + DbQuoteIdentifier(table->TableName()) +
                            " WHERE TimeLine = ?1 AND Lap = ?2 AND TrackStatus = ?3 ORDER BY " + order + " ASC";
    // The statement is set again only when the database or the ordering column has changed;
    // otherwise just the parameters are new.
    if (rankQuery_.Database() != table->Database() || rankQuery_.SQL() != sql) {
      rankQuery_.SetDatabase(table->Database());
      rankQuery_.SetSQL(sql);
    }
    rankQuery_.SetParams({DbValue(line), DbValue(lap), DbValue(flag)});
    rankQuery_.Open();
    int32_t rank = -1;
    for (rankQuery_.First(); !rankQuery_.Eof(); rankQuery_.Next())
      if (rankQuery_.FieldByName("Number").AsString() == number) {
        // The break leaves only the loop, so the query is still closed below.
        rank = rankQuery_.RecNo();
        break;
      }
    rankQuery_.Close();
    return rank;
  }

  // The self-join of the log for one stretch. Line names and times are
  // bound parameters.
  std::vector<TPassCrossing> Passers(int64_t fromElapsed, const std::string& fromLine, int64_t toElapsed,
                                     const std::string& toLine) override {
    std::vector<TPassCrossing> rows;
    DbTable* table = Log();
    if (!table) return rows;
    const std::string name = DbQuoteIdentifier(table->TableName());
    // Row a is the car's crossing of toLine, row b its crossing of fromLine, both strictly inside
    // the time window. With a window of 1000 to 5000, a car at toLine at 4000 and at fromLine at
    // 2000 and 3000 matches twice, and DISTINCT makes that one row. A crossing at exactly 1000 or
    // 5000 does not count.
    DbQuery q(table->Database(),
              "SELECT DISTINCT a.Number AS Number, a.Lap AS Lap, a.ElapsedTime AS ElapsedTime, "
              "a.TrackStatus AS TrackStatus FROM " +
                  name + " a JOIN " + name +
                  " b ON b.Number = a.Number "
                  "WHERE a.TimeLine = ?1 AND b.TimeLine = ?2 AND a.ElapsedTime > ?3 AND a.ElapsedTime < ?4 "
                  "AND b.ElapsedTime > ?3 AND b.ElapsedTime < ?4");
    // toLine comes first here, the reverse of the argument order, because ?1 is the line of row a.
    q.SetParams({DbValue(toLine), DbValue(fromLine), DbValue(fromElapsed), DbValue(toElapsed)});
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) rows.push_back(CrossingOf(q));
    q.Close();
    return rows;
  }

  std::vector<TPassCrossing> Crossings() override {
    std::vector<TPassCrossing> rows;
    DbTable* table = Log();
    if (!table) return rows;
    DbQuery q(table->Database(), "SELECT Number, Lap, TimeLine, ElapsedTime, TrackStatus FROM " +
                                     DbQuoteIdentifier(table->TableName()) + " ORDER BY rowid");
    q.Open();
    rows.reserve(static_cast<size_t>(q.RecordCount()));
    for (q.First(); !q.Eof(); q.Next()) rows.push_back(CrossingOf(q));
    q.Close();
    return rows;
  }

  // The rows are read once and the changed ones written back in one
  // transaction, by row id and with bound values.
  void RestampFlags(const std::function<std::string(int64_t)>& flagAt) override {
    DbTable* table = Log();
    if (!table) return;
    DbDatabase& db = *table->Database();
    const std::string name = DbQuoteIdentifier(table->TableName());
    DbQuery rows(&db, "SELECT rowid, ElapsedTime, TrackStatus FROM " + name + " ORDER BY rowid");
    rows.Open();
    std::vector<std::pair<int64_t, std::string>> changes;
    for (rows.First(); !rows.Eof(); rows.Next()) {
      const int64_t elapsed = rows.Field(1).AsInt64();
      // Rows without a positive elapsed time, and rows for which flagAt gives no flag, keep what
      // they hold.
      if (elapsed <= 0) continue;
      std::string flag = flagAt(elapsed);
      if (flag.empty()) continue;
      const DbValue& current = rows.Field(2);
      if (!current.IsNull() && current.AsString() == flag) continue;
      // Changes are only collected here; writing starts after the reading query is closed, so the
      // table is not altered under its cursor.
      changes.emplace_back(rows.Field(0).AsInt64(), std::move(flag));
    }
    rows.Close();
    if (changes.empty()) return;
    DbTransaction transaction(db);
    DbQuery update(&db, "UPDATE " + name + " SET TrackStatus = ?1 WHERE rowid = ?2");
    update.SetRowIdParam(2);
    for (const auto& [rowid, flag] : changes) {
      update.SetParams({DbValue(flag), DbValue(rowid)});
      update.ExecSQL();
    }
    transaction.Commit();
    // The updates went past the table handle, so an open one has to read its rows again to show
    // the new flags.
    if (table->Active()) table->Refresh();
  }

 private:
  // The LineCrossingLog table when it is there, else null.
  static DbTable* Log() {
    DbTable* table = LineCrossingLogTable;
    // The table must exist but need not be active, since the queries run on the database itself.
    if (!table || !table->Database() || !table->Database()->IsOpen() || !table->Exists()) return nullptr;
    return table;
  }

  DbQuery rankQuery_;
};

}  // namespace

TSessionLogs StoreSessionLogs() {
  // Statics, because the returned struct carries only pointers to them; every call hands out the
  // same two objects.
  static TSectionLogRows sections;
  static TCrossingLogRows crossings;
  return TSessionLogs{&sections, &StintRows(), &crossings};
}

void ConnectSessionStore() { ConnectSessionLogs(StoreSessionLogs()); }
