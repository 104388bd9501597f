/*
 * Joins stints that follow each other without a gap, and shortens those that run across a given
 * moment. The join walks the table by its "Car" index and makes each change first in the live
 * car's list and then in the table, matching the two by end time. The cut changes the lists only.
 */
#include "windows/stints/core/StintMaintenance.h"

#include <string>

#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/DriverRecords.h"
#include "model/LiveCars.h"
#include "platform/db/DbTable.h"

namespace {

int64_t IntOr0(const DbValue& V) { return V.IsNull() ? 0 : V.AsInt64(); }

// The car's stint that ends at End takes over the following stint's end.
void JoinInList(std::vector<TStint>& Stints, int64_t End) {
  for (size_t I = 0; I < Stints.size(); ++I) {
    // The end time is the key between table row and list entry; the first match decides.
    if (Stints[I].EndTime != End) continue;
    if (I + 1 >= Stints.size()) return;
    TStint& A = Stints[I];
    const TStint& B = Stints[I + 1];
    A.EndTime = B.EndTime;
    A.EndLap = B.EndLap;
    A.DriverName = B.DriverName;
    A.EndTOD = B.EndTOD;
    A.EndRank = B.EndRank;
    A.Duration = A.EndTime - A.StartTime;
    Stints.erase(Stints.begin() + static_cast<std::ptrdiff_t>(I + 1));
    return;
  }
}

}  // namespace

int32_t CleanDuplicateStints(DbDatabase& Session) {
  DbTable T(&Session, "Stints");
  T.SetIndexName("Car");
  T.Open();
  int32_t Joins = 0;
  std::string Current;
  int32_t Index = -1;
  int64_t PreviousEnd = 0;
  DbValue PreviousRow;
  T.First();
  while (!T.Eof()) {
    const DbValue Number = T.Get("Number");
    const DbValue Start = T.Get("StartTime");
    // The first row of a car is only remembered, so one car's end never joins the next car's
    // start.
    if (!Number.IsNull() && Number.AsString() != Current) {
      Current = Number.AsString();
      Index = FindCompetitor(Current, -1, true);
    } else if (PreviousEnd > 0 && !Start.IsNull() && Start.AsInt64() == PreviousEnd && !PreviousRow.IsNull()) {
      if (Index >= 0 && static_cast<size_t>(Index) < LiveCompetitors.size())
        JoinInList(LiveCompetitors[static_cast<size_t>(Index)].Stints, PreviousEnd);
      // Read before the delete, while the cursor is still on the row.
      const int64_t End = IntOr0(T.Get("EndTime"));
      const int64_t EndLap = IntOr0(T.Get("EndLap"));
      const DbValue Driver = T.Get("DriverName");
      T.Delete();
      if (T.Locate("IDX", {PreviousRow})) {
        try {
          T.Edit();
          // An end of 0 is written as null.
          T.Set("EndTime", End > 0 ? DbValue(End) : DbValue());
          T.Set("EndLap", EndLap > 0 ? DbValue(EndLap) : DbValue());
          T.Set("DriverName", Driver);
          T.Post();
          ++Joins;
        } catch (const DbError&) {
          if (T.State() == DbState::Edit) T.Cancel();
        }
      }
    }
    // After a join the cursor is on the joined row with its new end, so a third part joins too:
    // 0-100, 100-200 and 200-300 become 0-300 in two joins.
    PreviousEnd = IntOr0(T.Get("EndTime"));
    PreviousRow = T.Get("IDX");
    T.Next();
  }
  T.Close();
  return Joins;
}

int32_t CutStintsAtRed(ArrayOfCompetitors& Cars, int64_t Red, double TimeFactor) {
  const double TF = TimeFactor > 0 ? TimeFactor : 1;
  int32_t Cut = 0;
  for (TCompetitorInfo& Car : Cars)
    for (auto It = Car.Stints.rbegin(); It != Car.Stints.rend(); ++It) {
      TStint& S = *It;
      // With Red at 500, 300-800 becomes 300-500, while 300-500 and 500-900 stay.
      if (S.EndTime <= Red || S.StartTime >= Red) continue;
      S.EndTime = static_cast<int32_t>(Red);
      S.Duration = S.EndTime - S.StartTime;
      S.EndTOD = S.StartTOD + S.Duration / 86400000.0 / TF;
      ++Cut;
    }
  return Cut;
}
