#include "store/Stints.h"

#include "model/DriverStints.h"
#include "model/LiveCars.h"
#include "model/LiveSessionRecord.h"
#include "store/SessionDatabase.h"

namespace {

DbTable* OpenStints() { return StintsTable && StintsTable->Active() ? StintsTable : nullptr; }

void SetEndColumns(DbTable& table, const TCompetitorInfo& car, const TStint& stint, const char* status) {
  table.Set("Class", car.ClassName);
  table.Set("EndTime", stint.EndTime);
  table.Set("EndLap", stint.EndLap);
  table.Set("EndTOD", stint.EndTOD);
  table.Set("EndRank", stint.EndRank);
  table.Set("Status", status);
}

// The Stints table as the model's stint log, while it is open. A stint's row
// is found by car number and start lap; the running one has no end lap.
class TStintRows : public IStintLog {
 public:
  void StintStarted(const TCompetitorInfo& car, const TStint& stint, int32_t rememberedLap) override {
    DbTable* table = OpenStints();
    if (!table) return;
    const int32_t transponder = stint.TransponderID >= 1 ? stint.TransponderID : car.TransponderID;
    auto setStart = [&] {
      table->Set("TransponderID", transponder);
      table->Set("DriverName", stint.DriverName);
      table->Set("Class", car.ClassName);
      table->Set("StartTime", stint.StartTime);
      table->Set("StartLap", stint.StartLap);
      table->Set("StartTOD", stint.StartTOD);
      table->Set("StartRank", stint.StartRank);
      table->Set("Status", "RUNNING");
    };
    if (table->Locate("Number;StartLap;EndLap", {car.Number, rememberedLap, DbValue()})) {
      table->Edit();
      setStart();
      table->Post();
      return;
    }
    if (!car.TrackStatus.empty() && car.TrackStatus[0] == 'K') return;  // no row under the checkered flag
    if (table->Locate("Number;StartLap", {car.Number, rememberedLap})) {
      table->Edit();
      setStart();
      for (const char* column : {"EndTime", "EndLap", "EndTOD", "EndRank"}) table->Set(column, DbValue());
      table->Post();
      return;
    }
    table->Insert();
    table->Set("SessionCode", LiveSession.SessionCode);
    table->Set("Number", car.Number);
    setStart();
    table->Post();
  }

  void StintEnded(const TCompetitorInfo& car, const TStint& stint) override {
    DbTable* table = OpenStints();
    if (!table) return;
    if (table->Locate("Number;StartLap;EndLap", {car.Number, stint.StartLap, DbValue()})) {
      table->Edit();
      SetEndColumns(*table, car, stint, "COMPLETED");
      table->Post();
      return;
    }
    if (table->Locate("Number;StartLap", {car.Number, stint.StartLap})) {
      const DbValue rowEnd = table->Get("EndLap");
      if (car.Status == "Active" || (!rowEnd.IsNull() && rowEnd.AsInt32() < stint.EndLap)) {
        table->Edit();
        SetEndColumns(*table, car, stint, "COMPLETED");
        table->Post();
      }
      return;
    }
    if (table->Locate("Number;StartTime;EndTime", {car.Number, stint.StartTime, stint.EndTime})) return;
    table->Insert();
    table->Set("SessionCode", LiveSession.SessionCode);
    table->Set("Number", car.Number);
    table->Set("TransponderID", car.TransponderID);
    table->Set("DriverName", stint.DriverName);
    table->Set("StartTime", stint.StartTime);
    table->Set("StartLap", stint.StartLap);
    table->Set("StartTOD", stint.StartTOD);
    table->Set("StartRank", stint.StartRank);
    SetEndColumns(*table, car, stint, "COMPLETED");
    table->Post();
  }

  void StintAdded(const TCompetitorInfo& car, const TStint& added, int64_t time) override {
    DbTable* table = OpenStints();
    if (!table) return;
    // The running row ends where the new stint starts.
    if (table->Locate("Number;EndLap", {car.Number, DbValue()})) {
      table->Edit();
      table->Set("EndLap", added.StartLap);
      table->Set("EndTime", time);
      table->Set("EndTOD", added.StartTOD);
      table->Set("EndRank", added.StartRank);
      table->Set("Status", "COMPLETE");
      table->Set("Class", car.ClassName);
      table->Post();
      table->First();
    }
    if (!table->Locate("Number;StartLap", {car.Number, added.StartLap})) {
      table->Insert();
      table->Set("SessionCode", LiveSession.SessionCode);
      table->Set("Number", car.Number);
      table->Set("TransponderID", car.TransponderID);
      table->Set("DriverName", car.DriverName);
      table->Set("Class", car.ClassName);
      table->Set("StartTime", added.StartTime);
      table->Set("StartLap", added.StartLap);
      table->Set("StartTOD", added.StartTOD);
      table->Set("StartRank", added.StartRank);
      table->Set("Status", "RUNNING");
      table->Post();
    }
  }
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
        table.Set("SessionCode", LiveSession.SessionCode);
        table.Set("Number", car.Number);
        table.Set("Class", car.ClassName);
        table.Set("TransponderID", car.TransponderID);
        table.Set("DriverName", stint.DriverName);
        table.Set("StartTime", stint.StartTime);
        table.Set("StartLap", stint.StartLap);
        table.Set("StartTOD", stint.StartTOD);
        table.Set("StartRank", stint.StartRank);
        if (stint.EndTime <= 0) {
          table.Set("Status", "RUNNING");
        } else {
          table.Set("EndTime", stint.EndTime);
          table.Set("EndLap", stint.EndLap);
          table.Set("EndTOD", stint.EndTOD);
          table.Set("EndRank", stint.EndRank);
          table.Set("Status", "COMPLETED");
        }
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
