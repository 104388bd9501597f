#pragma once
// The time card's other views, without widgets: the statements of its
// custom query and presets over the card's table T, the answers of their
// input boxes, and the two-car view around an elapsed time.
//
//   TimeCardPreset(TTimeCardPreset::GreenLaps, T)   // "SELECT * FROM T T1 WHERE Flag='G'"
//   CompareLapTime({0, 60000, 120000, 180000}, 30000)  // 60000, lap 1

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/db/DbTable.h"
#include "platform/export/Dataset.h"

class DbQuery;

enum class TTimeCardPreset { All, P2PLaps, NonP2PLaps, GreenLaps, NonGreenLaps };

std::string TimeCardPreset(TTimeCardPreset Preset, const std::string& Table);
// Each car's N fastest laps.
std::string TopLapsStatement(const std::string& Table, int32_t Laps);
// The answer of "Top Laps Filter" as a whole number; null when it is not one.
std::optional<int32_t> LapCountOf(const std::string& Answer);
std::string InvalidLapCountMessage(const std::string& Answer);
// A statement that names the card's table runs on the card's database; any
// other on the session database.
bool RunsOnCard(const std::string& Statement, const std::string& Table);

// "Compare 2 Cars": the first car and the rest of an answer
// ("5,12,1:05:00" gives "5" and "12,1:05:00"; "5" gives "5" and "").
struct TCompareSplit {
  std::string First;
  std::string Rest;
};
TCompareSplit SplitCompareAnswer(const std::string& Answer);
// The elapsed time a text asks for in time units (Units a second); null
// when the text is no time.
std::optional<int64_t> CompareTarget(const std::string& Text, double Units);
// The car's time for the view, over the elapsed times of all its lap
// entries (entry 0 the start): the first entry whose elapsed time reaches
// the target, unless that is entry 0 or from the last but one on (or none):
// then the last lap's. Null without laps.
std::optional<int64_t> CompareLapTime(const std::vector<int64_t>& Elapsed, int64_t Target);
// The filter of the table's rows between the two times (seconds, both included).
DbFilter CompareFilter(double FromSeconds, double ToSeconds);

// The rows of a custom view, copied from its query so that title clicks sort
// them without running it again.
class TTimeCardRows : public TDatasetLabels {
 public:
  // The query's rows and fields (the query is run when it is not open).
  void Take(DbQuery& Query);
  // Sorts by the sort text: a field name, " DESC" after it for descending.
  // False when the rows have no such field.
  bool SortBy(const std::string& SortText);

  bool Active() const override { return true; }
  int FieldCount() const override { return static_cast<int>(FNames.size()); }
  std::string FieldName(int Field) const override;
  TFieldKind Kind(int Field) const override;
  void First() override { FPos = 0; }
  void Next() override {
    if (FPos < static_cast<int>(FRows.size())) ++FPos;
  }
  bool Eof() override { return FPos >= static_cast<int>(FRows.size()); }
  int RecordCount() override { return static_cast<int>(FRows.size()); }
  int RecNo() override { return FRows.empty() || Eof() ? 0 : FPos + 1; }
  void SetRecNo(int RecNo) override { FPos = RecNo - 1; }
  DbValue Value(int Field) override;

 private:
  std::vector<std::string> FNames;
  std::vector<TFieldKind> FKinds;
  std::vector<std::vector<DbValue>> FRows;
  int FPos = 0;
};
