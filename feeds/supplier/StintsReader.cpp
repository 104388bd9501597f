// The "stints" member of the supplier's analysis: each car's driver stints
// into its stint list and the Stints table.
#include <exception>
#include <optional>

#include "common/Json.h"
#include "feeds/supplier/AnalysisReaders.h"
#include "feeds/supplier/AnalysisSupport.h"
#include "feeds/supplier/JsonValues.h"
#include "feeds/supplier/LiveEventSupport.h"
#include "feeds/supplier/ReaderSupport.h"
#include "model/Competitors.h"
#include "model/DriverStints.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveSessionRecord.h"
#include "platform/db/DbDatabase.h"
#include "store/SessionDatabase.h"
#include "store/SessionRows.h"

using namespace aks;

namespace {

void Later(TDateTime t) {
  if (t > LiveSession.CurrentDateTime) LiveSession.CurrentDateTime = t;
}

// The columns every write of a stint's row sets; the end columns only where
// the stint has an end beyond its start. The row reads "RUNNING" whether or
// not the stint has ended.
TStintRow StintColumns(const TCompetitorInfo& car, const TStint& stint) {
  TStintRow row;
  row.Class = car.ClassName;
  row.DriverName = stint.DriverName;
  row.StartTime = stint.StartTime;
  row.StartLap = stint.StartLap;
  row.StartTOD = stint.StartTOD;
  row.StartRank = stint.StartRank;
  if (stint.EndTime > stint.StartTime) row.EndTime = stint.EndTime;
  if (stint.EndLap >= stint.StartLap) row.EndLap = stint.EndLap;
  if (stint.EndTOD > stint.StartTOD) row.EndTOD = stint.EndTOD;
  if (stint.EndRank > 0) row.EndRank = stint.EndRank;
  row.Status = std::string("RUNNING");
  return row;
}

// The stints table while a session database holds it (stints are written
// whether or not WriteToDatabase is on).
DbTable* OpenStintsTable() {
  DbTable* table = StintsTable;
  if (!table || !table->Database() || !table->Database()->IsOpen()) return nullptr;
  if (!table->Active()) table->Open();
  return table;
}

// Edits the stint's row, found by its laps or by its start with no end yet;
// else inserts one, unless the car has taken the checkered flag. A table
// error cancels the row and is thrown on.
void WriteStintRow(TCompetitorInfo& car, TStint& stint) {
  DbTable* table = OpenStintsTable();
  if (!table) return;
  try {
    if (table->Locate("Number;StartLap;EndLap", {DbValue(car.Number), DbValue(stint.StartLap), DbValue(stint.EndLap)}) ||
        table->Locate("Number;StartLap;EndLap", {DbValue(car.Number), DbValue(stint.StartLap), DbValue()})) {
      table->Edit();
      TStintRow row = StintColumns(car, stint);
      row.TransponderID = stint.TransponderID > 0 ? stint.TransponderID : car.TransponderID;
      SetColumns(*table, std::move(row));
      table->Post();
      return;
    }
    if (car.TrackStatus == "K") return;
    if (car.Status != "In Pit" && table->Locate("Number;StartLap", {DbValue(car.Number), DbValue(stint.StartLap)})) {
      // A closed stint of the same start lap: this one follows it.
      const DbValue endLap = table->Get("EndLap");
      if (!endLap.IsNull() && endLap.AsInt64() < car.CurrentLap) {
        stint.StartLap = static_cast<int32_t>(endLap.AsInt64() + 1);
        const DbValue endTime = table->Get("EndTime");
        if (!endTime.IsNull()) stint.StartTime = static_cast<int32_t>(endTime.AsInt64());
      }
    }
    table->Insert();
    TStintRow row = StintColumns(car, stint);
    row.SessionCode = LiveSession.SessionCode;
    row.Number = car.Number;
    row.TransponderID = car.TransponderID;
    SetColumns(*table, std::move(row));
    table->Post();
  } catch (...) {
    try {
      table->Cancel();
    } catch (...) {
    }
    throw;
  }
}

}  // namespace

void ProcessStints(IAKSClient& Client, const TJsonObject& stints) {
  TModelLock lock(FeedBufferLock);
  TAKSContext& aks = Client.Context();
  aks.AKSProcessingChannel = "stints";
  Client.Stamps().timingStintsTimestamp = Client.NowStamp();
  for (int32_t i = 0; i < stints.MemberCount(); ++i) {
    const TJsonObject* entry = AsObject(stints.GetMemberValue(i));
    if (!entry) continue;
    std::string number = rmon::RemoveQuotes(stints.GetMemberName(i));
    if (!UsableCarNumber(number)) number.clear();
    const int32_t index = FindCompetitor(number, -1, true);
    if (index < 0 || static_cast<size_t>(index) >= LiveCompetitors.size()) continue;
    TCompetitorInfo& car = LiveCompetitors[static_cast<size_t>(index)];
    const TJson* list = Member(*entry, "stints");
    if (!list) continue;
    const TJsonObject* stintList = AsObject(list);
    if (!stintList) {
      aks.ShowCaption("ERROR: Parse Stints JSONObject.MemberValue NOT JSONObject.");
      continue;
    }
    for (int32_t k = 0; k < stintList->MemberCount(); ++k) {
      const TJsonObject* stint = AsObject(stintList->GetMemberValue(k));
      if (!stint) {
        aks.ShowCaption("ERROR: Parse Stints StintsObject.MemberValue NOT JSONObject.");
        continue;
      }
      TDateTime start = -1;
      try {
        start = StampDateTime(ToInt64(stintList->GetMemberName(k)));
      } catch (const ESupplierConvertError&) {
      }
      ProcessStint(aks, car, *stint, start);
    }
  }
}

void ProcessStint(TAKSContext& aks, TCompetitorInfo& car, const TJsonObject& object, TDateTime start) {
  TModelLock lock(FeedBufferLock);
  aks.AKSProcessingChannel = "stint";
  if (const TJson* v = Member(object, "startTime")) {
    try {
      start = StampDateTime(TextInt64(v));
      Later(start);
    } catch (const ESupplierConvertError&) {
      start = -1;
    }
  }
  std::string type;
  if (const TJson* v = Member(object, "type")) {
    type = FieldText(v);
    if (type != "TRACK") return;
  }
  size_t at = 0;
  while (at < car.Stints.size() && car.Stints[at].StartTOD != start) ++at;
  if (at == car.Stints.size()) {
    if (type != "TRACK") {
      aks.ShowCaption("non-Track stint");
      return;
    }
    car.Stints.emplace_back();
  }
  TStint& stint = car.Stints[at];
  stint.StartTOD = start;
  if (const TJson* v = Member(object, "finishTime")) {
    if (FieldText(v) == "0") {
      stint.EndTOD = 0;
    } else {
      try {
        stint.EndTOD = StampDateTime(TextInt64(v));
        Later(stint.EndTOD);
      } catch (const ESupplierConvertError&) {
        stint.EndTOD = 0;
      }
    }
  }
  const auto rankBefore = [&](int32_t lap, int32_t& rank) {
    if (lap >= 1 && static_cast<size_t>(lap) <= car.LapTimes.size()) rank = car.LapTimes[size_t(lap - 1)].Rank;
  };
  // Not guarded: a lap number that does not convert ends the stints object.
  if (const TJson* v = Member(object, "openLapNumber")) {
    stint.StartLap = RawLap(v);
    rankBefore(stint.StartLap, stint.StartRank);
  }
  if (const TJson* v = Member(object, "closeLapNumber")) {
    stint.EndLap = RawLap(v);
    rankBefore(stint.EndLap, stint.EndRank);
  }
  const TDateTime S = LiveSession.StartDateTime;
  if (stint.StartTOD > 0 && S > 0) stint.StartTime = SessionTimeOf(stint.StartTOD);
  if (S > 0 && stint.EndTOD > S) stint.EndTime = SessionTimeOf(stint.EndTOD);
  if (stint.StartTime < stint.EndTime) stint.Duration = stint.EndTime - stint.StartTime;
  if (const TJson* v = Member(object, "driver")) {
    int64_t d = -1;
    try {
      d = TextInt64(v);
    } catch (const ESupplierConvertError&) {
    }
    if (std::optional<std::string> name = DriverNameOf(car, d)) stint.DriverName = std::move(*name);
  }
  ComputeStints(car);
  WriteStintRow(car, car.Stints[at]);
}
