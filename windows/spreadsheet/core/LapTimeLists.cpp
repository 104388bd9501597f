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

// The caption of a refused cell: the cell's name, the application's reason
// when it gave one, then the request the link makes of every refusal.
std::string Refused(const std::string& Caption, const std::string& Why = {}) {
  return Caption + " - " + LinkRefusal(Why);
}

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

namespace {

// The cells of one lap in writing order, each once (two edits naming one
// cell: the later write stays), sorted by sheet row and column; a section
// the lap lacks keeps its place without a value. Refusal: the caption of
// the first cell whose text is no reference.
std::vector<TLapListCell> LapCells(const TLapTimeSettings& Row, const TLapListLap& Lap, const TLapListCopy& Copy,
                                   const TLapListFormat& Format, std::string& Refusal) {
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
    if (S < 0) continue;
    TSheetValue V;
    if (static_cast<size_t>(S) < Lap.SectionTimes.size()) V = Seconds(Lap.SectionTimes[static_cast<size_t>(S)], Copy);
    Add(Row.SectionTimes[K], std::move(V), "SectionTimes (" + std::to_string(S) + ")");
  }
  // A cell that is no reference refuses the lap as the application would.
  const auto Bad =
      std::find_if(Cells.begin(), Cells.end(), [](const TLapListCell& C) { return C.Row < 1 || C.Column < 1; });
  if (Bad != Cells.end()) {
    Refusal = Refused(Bad->Caption);
    return {};
  }
  std::map<std::pair<int32_t, int32_t>, TLapListCell> ByCell;
  for (auto& C : Cells) ByCell[{C.Row, C.Column}] = std::move(C);
  std::vector<TLapListCell> Out;
  Out.reserve(ByCell.size());
  for (auto& [Key, C] : ByCell) Out.push_back(std::move(C));
  return Out;
}

// Whether every cell text of the row names the same sheet row, so that the
// cells of consecutive laps stack into consecutive sheet rows.
bool OneBaseRow(const TLapTimeSettings& Row) {
  int32_t Base = -1;
  auto Same = [&](const std::string& Ref) {
    if (Ref.empty()) return true;
    const int32_t R = RowOfCellRef(Ref);
    if (Base < 0) Base = R;
    return R == Base;
  };
  bool All = true;
  for (const std::string* Ref : {&Row.CarNrCell, &Row.LapCell, &Row.LapTimeCell, &Row.FlagCell, &Row.CrossingCell,
                                 &Row.DriverCell, &Row.ElapsedTimeCell, &Row.RankCell, &Row.DiffCell, &Row.GapCell})
    All = All && Same(*Ref);
  for (const auto& Ref : Row.SectionTimes) All = All && Same(Ref);
  return All;
}

// Writes Count laps of consecutive numbers (Count > 1 only for a row of
// one base row): each run of neighbouring cells of one sheet row goes as
// one call, stacked over the laps, the runs in the order of their first
// cell. On success the row's last lap becomes the last lap's number.
std::string WriteLaps(TLapTimeSettings& Row, const TLapListLap* Laps, size_t Count, ISheet& Sheet,
                      const TLapListCopy& Copy, const TLapListFormat& Format) {
  std::vector<std::vector<TLapListCell>> PerLap;
  PerLap.reserve(Count);
  for (size_t K = 0; K < Count; ++K) {
    std::string Refusal;
    PerLap.push_back(LapCells(Row, Laps[K], Copy, Format, Refusal));
    if (!Refusal.empty()) return Refusal;
  }
  const std::vector<TLapListCell>& Cells = PerLap.front();
  struct TRun {
    size_t From = 0, To = 0;  // cells [From, To)
    size_t First = 0;         // writing order of its first cell
  };
  std::vector<TRun> Runs;
  for (size_t C = 0; C < Cells.size(); ++C) {
    if (!Runs.empty() && Cells[C - 1].Row == Cells[C].Row && Cells[C - 1].Column + 1 == Cells[C].Column) {
      Runs.back().To = C + 1;
      Runs.back().First = std::min(Runs.back().First, Cells[C].Order);
      continue;
    }
    Runs.push_back({C, C + 1, Cells[C].Order});
  }
  std::stable_sort(Runs.begin(), Runs.end(), [](const TRun& A, const TRun& B) { return A.First < B.First; });
  for (const TRun& R : Runs) {
    try {
      if (Count == 1 && R.To - R.From == 1) {
        WriteOne(Sheet, Cells[R.From]);
      } else {
        std::vector<std::vector<TSheetValue>> Block(Count);
        for (size_t K = 0; K < Count; ++K)
          for (size_t C = R.From; C < R.To; ++C) Block[K].push_back(PerLap[K][C].Value);
        Sheet.SetBlock(Cells[R.From].Row, Cells[R.From].Column, Block);
      }
    } catch (const TSheetError& E) {
      if (E.Lost()) throw;
      const auto First =
          std::find_if(Cells.begin(), Cells.end(), [&](const TLapListCell& C) { return C.Order == R.First; });
      return Refused(First->Caption, E.what());
    }
  }
  Row.LastLapUpdated = Laps[Count - 1].Lap;
  return {};
}

}  // namespace

std::string UpdateLapTimes(TLapTimeSettings& Row, const TLapListLap& Lap, ISheet& Sheet, const TLapListCopy& Copy,
                           const TLapListFormat& Format) {
  return WriteLaps(Row, &Lap, 1, Sheet, Copy, Format);
}

TLapListResult RunLapListPass(TLapTimeList& List, const TLapListCopy& Copy, IWorkbook* Book,
                              const TLapListFormat& Format) {
  TLapListResult Result;
  if (!Book) return Result;
  // Each sheet is reached once a pass.
  std::map<int32_t, std::shared_ptr<ISheet>> Sheets;
  for (size_t I = 0; I < List.size() && I < Copy.Cars.size(); ++I) {
    const TLapListCar& Car = Copy.Cars[I];
    TLapTimeSettings& Row = List[I];
    if (!Car.Due || Car.Laps.empty() || Row.SheetEntry < 0) continue;
    try {
      std::shared_ptr<ISheet>& Sheet = Sheets[Row.SheetEntry];
      if (!Sheet) {
        try {
          Sheet = Book->Sheet(Row.SheetEntry + 1);
        } catch (const TSheetError& E) {
          if (E.Lost()) throw;
          continue;  // the box names no sheet of this workbook
        }
      }
      // Laps of consecutive numbers go together where the row's cells
      // share one base row.
      const bool Stack = OneBaseRow(Row);
      for (size_t From = 0; From < Car.Laps.size();) {
        size_t To = From + 1;
        while (Stack && To < Car.Laps.size() && Car.Laps[To].Lap == Car.Laps[To - 1].Lap + 1) ++To;
        const std::string Refusal = WriteLaps(Row, &Car.Laps[From], To - From, *Sheet, Copy, Format);
        if (!Refusal.empty()) {
          // The refused laps wait for the next pass; the laps after them
          // would move the row's last lap past them.
          Result.Refusal = Refusal;
          break;
        }
        Result.Written += static_cast<int32_t>(To - From);
        From = To;
      }
    } catch (const TSheetError&) {
      Result.Refusal = kLinkInteractive;
      Result.Lost = true;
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
