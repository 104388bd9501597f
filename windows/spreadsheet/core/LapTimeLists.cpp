#include "windows/spreadsheet/core/LapTimeLists.h"

#include <algorithm>
#include <map>
#include <utility>

#include "common/CellNames.h"
#include "common/Numeric.h"
#include "common/TimeText.h"
#include "model/Classes.h"
#include "model/ModelView.h"
#include "platform/ini/IniFile.h"
#include "windows/spreadsheet/core/SpreadsheetLink.h"

namespace {

std::string CarSection(size_t Index) { return "Car_" + std::to_string(Index); }

// One cell of a lap: where it goes, its value, the caption of its refusal
// and its place in the writing order.
struct TLapListCell {
  int32_t Row = 0;
  int32_t Column = 0;
  TSheetValue Value;
  std::string Caption;
  size_t Order = 0;
};

double Seconds(int64_t Value, const TLapListCopy& Copy) {
  const double Factor = Copy.TimeFactor > 0 ? Copy.TimeFactor : 1;
  return static_cast<double>(Value) / (1000.0 * Factor);
}

std::string Refused(const std::string& Caption) { return Caption + " - " + kLinkInteractive; }

void WriteOne(ISheet& Sheet, const TLapListCell& C) {
  if (const auto* I = std::get_if<int64_t>(&C.Value)) Sheet.SetInteger(C.Row, C.Column, *I);
  else if (const auto* R = std::get_if<double>(&C.Value)) Sheet.SetReal(C.Row, C.Column, *R);
  else if (const auto* T = std::get_if<std::string>(&C.Value)) Sheet.SetText(C.Row, C.Column, *T);
}

}  // namespace

bool AddCarToList(TLapTimeList& List, const std::string& CarNumber) {
  if (CarNumber.empty()) return false;
  for (const auto& R : List)
    if (R.CarNumber == CarNumber) return false;
  TLapTimeSettings Row;
  Row.CarNumber = CarNumber;
  List.push_back(std::move(Row));
  return true;
}

std::vector<std::string> CarsOfClass(const TModelView& View, const std::string& ClassName, bool AnyClass) {
  std::vector<std::string> Numbers;
  for (const TCompetitorInfo& C : View.LiveCompetitors())
    if (AnyClass || C.ClassName == ClassName) Numbers.push_back(C.Number);
  return Numbers;
}

void DeleteLapTimeRow(TLapTimeList& List, size_t Row) {
  if (Row < List.size()) List.erase(List.begin() + static_cast<std::ptrdiff_t>(Row));
}

void ApplySheetToAll(TLapTimeList& List) {
  for (size_t I = 1; I < List.size(); ++I) List[I].Sheet = List[0].Sheet;
}

TLapListCopy TakeLapListCopy(ArrayOfCompetitors& Cars, const TModelView& View, const TLapTimeList& List,
                             TLapListPass Pass) {
  TLapListCopy Copy;
  const TSessionInfo& S = View.LiveSession();
  Copy.TimeFactor = S.TimeFactor > 0 ? S.TimeFactor : 1;
  Copy.Decimals = S.Decimals;
  for (int32_t K = 0; K < 3; ++K) Copy.SectionIndex[static_cast<size_t>(K)] = FindSection("S0" + std::to_string(K + 1));
  Copy.Cars.resize(List.size());
  for (size_t I = 0; I < List.size(); ++I) {
    const TLapTimeSettings& Row = List[I];
    if (!Row.Enabled) continue;
    const int32_t Index = View.FindLiveCar(Row.CarNumber);
    if (Index < 0 || static_cast<size_t>(Index) >= Cars.size()) continue;
    TCompetitorInfo& Car = Cars[static_cast<size_t>(Index)];
    const bool Behind = Car.Laps > Row.LastLapUpdated;
    if (!Behind && (Pass == TLapListPass::Tick || Pass == TLapListPass::Refresh)) continue;
    const bool FromLast = Pass == TLapListPass::Tick || Pass == TLapListPass::UpdateNew;
    const size_t First = static_cast<size_t>(FromLast ? std::max(Row.LastLapUpdated, 1) : 1);
    TLapListCar& Out = Copy.Cars[I];
    Out.Due = true;
    for (size_t J = First; J < Car.LapTimes.size(); ++J) {
      TLapTimes* L = Car.LapTimes.Held(J);
      if (!L || L->LapTime <= 0) continue;
      // A lap the feed left without its number is the lap of its index.
      if (L->Lap <= 0) L->Lap = static_cast<int32_t>(J);
      TLapListLap C;
      C.Lap = L->Lap;
      C.LapTime = L->LapTime;
      C.ElapsedTime = L->ElapsedTime;
      C.Rank = L->Rank;
      C.TrackStatus = L->TrackStatus;
      C.LapStatus = L->LapStatus;
      C.Driver = L->Driver;
      C.GapToLeader = L->GapToLeader;
      C.GapToAhead = L->GapToAhead;
      C.SectionTimes.reserve(L->Sections.size());
      for (const auto& Sec : L->Sections) C.SectionTimes.push_back(Sec.SectionTime);
      Out.Laps.push_back(std::move(C));
    }
  }
  return Copy;
}

std::string UpdateLapTimes(TLapTimeSettings& Row, const TLapListLap& Lap, ISheet& Sheet, const TLapListCopy& Copy,
                           const TLapListFormat& Format) {
  std::vector<TLapListCell> Cells;
  auto Add = [&](const std::string& Ref, TSheetValue Value, std::string Caption) {
    if (Ref.empty()) return;
    TLapListCell C;
    C.Column = ColumnLettersToIndex(Ref);
    const int32_t Base = RowOfCellRef(Ref);
    C.Row = Base > 0 ? Base + Lap.Lap : 0;
    C.Value = std::move(Value);
    C.Caption = std::move(Caption);
    C.Order = Cells.size();
    Cells.push_back(std::move(C));
  };
  const char Sep = Format.DecimalSeparator;
  const double LapSeconds = Seconds(Lap.LapTime, Copy);
  Add(Row.CarNrCell, Row.CarNumber, "CarNr");
  Add(Row.LapCell, int64_t(Lap.Lap), "Lap");
  Add(Row.LapTimeCell,
      Format.LapTimeMinutes ? FormatSeconds(LapSeconds, false, Copy.Decimals, Sep)
                            : FormatFixed(LapSeconds, Copy.Decimals, Sep),
      "LapTime");
  Add(Row.FlagCell, Lap.TrackStatus, "Flag");
  Add(Row.CrossingCell, Lap.LapStatus, "Crossing");
  Add(Row.DriverCell, Lap.Driver, "Driver");
  Add(Row.ElapsedTimeCell, FormatSeconds(Seconds(Lap.ElapsedTime, Copy), false, Copy.Decimals, Sep), "ElapsedTime");
  Add(Row.RankCell, std::to_string(Lap.Rank), "Rank");
  Add(Row.DiffCell, Lap.GapToLeader, "Diff");
  Add(Row.GapCell, Lap.GapToAhead, "Gap");
  for (size_t K = 0; K < Row.SectionTimes.size(); ++K) {
    const int32_t S = Copy.SectionIndex[K];
    if (S < 0 || static_cast<size_t>(S) >= Lap.SectionTimes.size()) continue;
    Add(Row.SectionTimes[K], Seconds(Lap.SectionTimes[static_cast<size_t>(S)], Copy),
        "SectionTimes (" + std::to_string(S) + ")");
  }
  // A cell that is no reference refuses the lap as the application would.
  const auto Bad = std::find_if(Cells.begin(), Cells.end(), [](const TLapListCell& C) { return C.Row < 1 || C.Column < 1; });
  if (Bad != Cells.end()) return Refused(Bad->Caption);

  // Two edits naming one cell: the later write is the one that stays.
  std::map<std::pair<int32_t, int32_t>, TLapListCell> ByCell;
  for (auto& C : Cells) ByCell[{C.Row, C.Column}] = C;
  // Runs of neighbouring cells on one sheet row, each as one call, in the
  // order of their first cell.
  struct TRun {
    std::vector<const TLapListCell*> Cells;
    size_t First = 0;
  };
  std::vector<TRun> Runs;
  for (const auto& [Key, C] : ByCell) {
    if (!Runs.empty()) {
      const TLapListCell* Last = Runs.back().Cells.back();
      if (Last->Row == C.Row && Last->Column + 1 == C.Column) {
        Runs.back().Cells.push_back(&C);
        Runs.back().First = std::min(Runs.back().First, C.Order);
        continue;
      }
    }
    Runs.push_back({{&C}, C.Order});
  }
  std::stable_sort(Runs.begin(), Runs.end(), [](const TRun& A, const TRun& B) { return A.First < B.First; });
  for (const TRun& R : Runs) {
    try {
      if (R.Cells.size() == 1) {
        WriteOne(Sheet, *R.Cells.front());
      } else {
        std::vector<TSheetValue> Values;
        Values.reserve(R.Cells.size());
        for (const auto* C : R.Cells) Values.push_back(C->Value);
        Sheet.SetBlock(R.Cells.front()->Row, R.Cells.front()->Column, {std::move(Values)});
      }
    } catch (const TSheetError& E) {
      const auto First = std::find_if(Cells.begin(), Cells.end(), [&](const TLapListCell& C) { return C.Order == R.First; });
      if (E.Lost()) throw;
      return Refused(First->Caption);
    }
  }
  Row.LastLapUpdated = Lap.Lap;
  return {};
}

TLapListResult RunLapListPass(TLapTimeList& List, const TLapListCopy& Copy, IWorkbook* Book,
                              const TLapListFormat& Format) {
  TLapListResult Result;
  if (!Book) return Result;
  for (size_t I = 0; I < List.size() && I < Copy.Cars.size(); ++I) {
    const TLapListCar& Car = Copy.Cars[I];
    TLapTimeSettings& Row = List[I];
    if (!Car.Due || Car.Laps.empty() || Row.SheetEntry < 0) continue;
    try {
      std::shared_ptr<ISheet> Sheet;
      try {
        Sheet = Book->Sheet(Row.SheetEntry + 1);
      } catch (const TSheetError& E) {
        if (E.Lost()) throw;
        continue;  // the box names no sheet of this workbook
      }
      for (const TLapListLap& Lap : Car.Laps) {
        const std::string Refusal = UpdateLapTimes(Row, Lap, *Sheet, Copy, Format);
        if (!Refusal.empty()) {
          // The refused lap waits for the next pass; the laps after it
          // would move the row's last lap past it.
          Result.Refusal = Refusal;
          break;
        }
        ++Result.Written;
      }
    } catch (const TSheetError&) {
      Result.Refusal = kLinkInteractive;
      return Result;
    }
  }
  return Result;
}

void WriteLapTimeList(IniFile& Ini, const TLapTimeList& List) {
  for (size_t I = 0; I < List.size(); ++I) {
    const TLapTimeSettings& R = List[I];
    const std::string S = CarSection(I);
    Ini.WriteString(S, "RegNr", R.CarNumber);
    Ini.WriteBool(S, "Enabled", R.Enabled);
    Ini.WriteString(S, "Sheet", R.Sheet);
    Ini.WriteString(S, "CarNrCell", R.CarNrCell);
    Ini.WriteString(S, "LapCell", R.LapCell);
    Ini.WriteString(S, "LapTimeCell", R.LapTimeCell);
    Ini.WriteString(S, "FlagCell", R.FlagCell);
    Ini.WriteString(S, "CrossingCell", R.CrossingCell);
  }
  const std::string After = CarSection(List.size());
  if (Ini.SectionExists(After)) Ini.EraseSection(After);
}

TLapTimeList ReadLapTimeList(const IniFile& Ini) {
  TLapTimeList List;
  for (size_t I = 0;; ++I) {
    const std::string S = CarSection(I);
    if (!Ini.SectionExists(S)) break;
    if (!AddCarToList(List, Ini.ReadString(S, "RegNr", ""))) continue;
    TLapTimeSettings& R = List.back();
    R.Enabled = Ini.ReadBool(S, "Enabled", R.Enabled);
    R.Sheet = Ini.ReadString(S, "Sheet", R.Sheet);
    R.CarNrCell = Ini.ReadString(S, "CarNrCell", R.CarNrCell);
    R.LapCell = Ini.ReadString(S, "LapCell", R.LapCell);
    R.LapTimeCell = Ini.ReadString(S, "LapTimeCell", R.LapTimeCell);
    R.FlagCell = Ini.ReadString(S, "FlagCell", R.FlagCell);
    R.CrossingCell = Ini.ReadString(S, "CrossingCell", R.CrossingCell);
  }
  return List;
}
