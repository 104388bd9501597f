#include "store/Stints.h"

#include <cstdio>
#include <string>

#include "model/CompetitorRecords.h"
#include "model/DriverStints.h"
#include "model/LiveCars.h"
#include "model/LiveSessionRecord.h"
#include "store/RowMemo.h"
#include "store/SessionDatabase.h"
#include "store/SessionRows.h"

namespace {

DbTable* OpenStints() { return StintsTable && StintsTable->Active() ? StintsTable : nullptr; }

void FillEnd(TStintRow& row, const TCompetitorInfo& car, const TStint& stint, const char* status) {
  row.Class = car.ClassName;
  row.EndTime = stint.EndTime;
  row.EndLap = stint.EndLap;
  row.EndTOD = stint.EndTOD;
  row.EndRank = stint.EndRank;
  row.Status = status;
}

void FillStart(TStintRow& row, const TStint& stint) {
  row.DriverName = stint.DriverName;
  row.StartTime = stint.StartTime;
  row.StartLap = stint.StartLap;
  row.StartTOD = stint.StartTOD;
  row.StartRank = stint.StartRank;
}

// A row of the car's: the session code and the car number.
TStintRow CarRow(const TCompetitorInfo& car) {
  TStintRow row;
  row.SessionCode = LiveSession.SessionCode;
  row.Number = car.Number;
  return row;
}

// The Stints table as the model's stint log, while it is open. A stint's row
// is found by car number and start lap; the running one has no end lap.
//
// The model restates a car's running stint at every crossing of the control
// line: a start that the writer's last write for the car stored already, on
// a table nobody changed since, is left out.
class TStintRows : public IStintLog {
 public:
  void StintStarted(const TCompetitorInfo& car, const TStint& stint, int32_t rememberedLap) override {
    DbTable* table = OpenStints();
    if (!table) return;
    const int32_t transponder = stint.TransponderID >= 1 ? stint.TransponderID : car.TransponderID;
    // The same start again finds the row it wrote only when that row is
    // found by the lap it starts on, in the order of the rows.
    const bool restatable = rememberedLap == stint.StartLap && RowOrder(*table);
    const std::string key = restatable ? car.Number : std::string();
    std::string values;
    if (restatable) {
      values = StartValues(car, stint, transponder);
      if (memo_.Holds(*table, key, values)) return;
    }
    auto start = [&](TStintRow row) {
      row.TransponderID = transponder;
      FillStart(row, stint);
      row.Class = car.ClassName;
      row.Status = "RUNNING";
      return row;
    };
    auto wrote = [&] {
      if (restatable) {
        memo_.Wrote(*table, key, std::move(values));
      } else {
        memo_.Changed(*table);
      }
    };
    memo_.Writing(*table);
    if (table->Locate("Number;StartLap;EndLap", {car.Number, rememberedLap, DbValue()})) {
      table->Edit();
      SetColumns(*table, start(TStintRow()));
      table->Post();
      wrote();
      return;
    }
    if (!car.TrackStatus.empty() && car.TrackStatus[0] == 'K') return;  // no row under the checkered flag
    if (table->Locate("Number;StartLap", {car.Number, rememberedLap})) {
      table->Edit();
      TStintRow row = start(TStintRow());
      // The row runs again only with its stint: a stint the car ended (at
      // pit-in) keeps that end, which the next stint's start must not move.
      if (stint.EndTime > 0) {
        FillEnd(row, car, stint, "COMPLETED");
      } else {
        row.ClearEnd = true;
      }
      SetColumns(*table, std::move(row));
      table->Post();
      wrote();
      return;
    }
    table->Insert();
    SetColumns(*table, start(CarRow(car)));
    table->Post();
    wrote();
  }

  void StintEnded(const TCompetitorInfo& car, const TStint& stint) override {
    DbTable* table = OpenStints();
    if (!table) return;
    TChangeNote note(memo_, *table);
    auto end = [&](TStintRow row) {
      FillEnd(row, car, stint, "COMPLETED");
      return row;
    };
    if (table->Locate("Number;StartLap;EndLap", {car.Number, stint.StartLap, DbValue()})) {
      table->Edit();
      SetColumns(*table, end(TStintRow()));
      table->Post();
      return;
    }
    // The stint's own row, by its start: a row of another session merged
    // into the file under the same code starts on the lap at another time.
    if (table->Locate("Number;StartLap;StartTime", {car.Number, stint.StartLap, stint.StartTime})) {
      const DbValue rowEnd = table->Get("EndLap");
      if (car.Status == "Active" || (!rowEnd.IsNull() && rowEnd.AsInt32() < stint.EndLap)) {
        table->Edit();
        SetColumns(*table, end(TStintRow()));
        table->Post();
      }
      return;
    }
    if (table->Locate("Number;StartTime;EndTime", {car.Number, stint.StartTime, stint.EndTime})) return;
    table->Insert();
    TStintRow row = CarRow(car);
    row.TransponderID = car.TransponderID;
    FillStart(row, stint);
    SetColumns(*table, end(std::move(row)));
    table->Post();
  }

  void StintAdded(const TCompetitorInfo& car, const TStint& added, int64_t time) override {
    DbTable* table = OpenStints();
    if (!table) return;
    TChangeNote note(memo_, *table);
    // The running row ends where the new stint starts, unless it is the row
    // of the stint before, which the car ended already: then it ends there.
    if (table->Locate("Number;EndLap", {car.Number, DbValue()})) {
      const TStint* before = car.Stints.size() >= 2 ? &car.Stints[car.Stints.size() - 2] : nullptr;
      const DbValue rowStart = table->Get("StartLap");
      const bool ended =
          before && before->EndTime > 0 && !rowStart.IsNull() && rowStart.AsInt32() == before->StartLap;
      table->Edit();
      TStintRow row;
      row.EndLap = ended ? before->EndLap : added.StartLap;
      row.EndTime = ended ? before->EndTime : time;
      row.EndTOD = ended ? before->EndTOD : added.StartTOD;
      row.EndRank = ended ? before->EndRank : added.StartRank;
      row.Status = "COMPLETE";
      row.Class = car.ClassName;
      SetColumns(*table, std::move(row));
      table->Post();
      table->First();
    }
    if (!table->Locate("Number;StartLap", {car.Number, added.StartLap})) {
      table->Insert();
      TStintRow row = CarRow(car);
      row.TransponderID = car.TransponderID;
      FillStart(row, added);
      row.DriverName = car.DriverName;
      row.Class = car.ClassName;
      row.Status = "RUNNING";
      SetColumns(*table, std::move(row));
      table->Post();
    }
  }

 private:
  // Announces a write the memory does not describe, however it ends.
  struct TChangeNote {
    TChangeNote(TRowMemo& memo, DbTable& table) : Memo(memo), Table(table) { Memo.Writing(Table); }
    ~TChangeNote() { Memo.Changed(Table); }
    TRowMemo& Memo;
    DbTable& Table;
  };

  // The handle's rows in the order of their ids, unfiltered: the order in
  // which a located row stays the first one found.
  static bool RowOrder(const DbTable& table) {
    return !table.Filtered() && (table.IndexName().empty() || table.IndexName() == "Primary");
  }

  // What a start writes into the car's running row.
  static std::string StartValues(const TCompetitorInfo& car, const TStint& stint, int32_t transponder) {
    std::string v;
    for (const int64_t n : {int64_t{transponder}, int64_t{stint.StartTime}, int64_t{stint.StartLap},
                            int64_t{stint.StartRank}}) {
      v += std::to_string(n);
      v += '\x1f';
    }
    char tod[32];
    std::snprintf(tod, sizeof tod, "%a", stint.StartTOD);
    v += tod;
    v += '\x1f';
    v += stint.DriverName;
    v += '\x1f';
    v += car.ClassName;
    v += '\x1f';
    v += LiveSession.SessionCode;
    v += '\x1f';
    v += car.TrackStatus.empty() ? ' ' : car.TrackStatus[0];
    v += '\x1f';
    v += std::to_string(stint.EndTime);
    v += '\x1f';
    v += std::to_string(stint.EndLap);
    return v;
  }

  TRowMemo memo_;
};

}  // namespace

IStintLog& StintRows() {
  static TStintRows rows;
  return rows;
}

void RebuildStintsTable(bool EmptyFirst) {
  if (!StintsTable || !StintsTable->Database() || !StintsTable->Database()->IsOpen()) return;
  DbTable& table = *StintsTable;
  if (EmptyFirst) {
    table.Close();
    table.EmptyTable();
  }
  if (!table.Active()) table.Open();
  // One transaction for the whole pass; rows written before a failure stay.
  DbTransaction transaction(*table.Database());
  try {
    for (const auto& car : LiveCompetitors) {
      for (const auto& stint : car.Stints) {
        if (table.Locate("Number;StartLap", {car.Number, stint.StartLap})) {
          table.Edit();
        } else {
          table.Insert();
        }
        TStintRow row = CarRow(car);
        row.Class = car.ClassName;
        row.TransponderID = car.TransponderID;
        FillStart(row, stint);
        if (stint.EndTime <= 0) {
          row.Status = "RUNNING";
        } else {
          FillEnd(row, car, stint, "COMPLETED");
        }
        SetColumns(table, std::move(row));
        table.Post();
      }
    }
  } catch (...) {
    if (table.State() == DbState::Edit || table.State() == DbState::Insert) table.Cancel();
    transaction.Commit();
    throw;
  }
  transaction.Commit();
}
