/*
 * Works out, without any widgets, how a split grid cell looks and what clicks, prompts and hints
 * on the grid yield. SplitCellLook layers colours so that later ones win, taking its heat colour
 * ready made. The two percentage functions compare a car's section with a reference time, and
 * SplitHeatRow turns such a percentage into a row of the scale. The remaining functions map titles
 * to sort fields, read and offer the average count, and compose the hint text. Nothing is stored
 * between calls, so everything depends on the arguments and the model passed in.
 */
#include "windows/splits/core/SplitLooks.h"

#include <cmath>
#include <cstdlib>

#include "common/TimeText.h"
#include "model/Classes.h"
#include "model/CompetitorRecords.h"
#include "model/ModelView.h"

namespace {

std::string Trim(const std::string& S) {
  const size_t B = S.find_first_not_of(" \t");
  if (B == std::string::npos) return {};
  return S.substr(B, S.find_last_not_of(" \t") - B + 1);
}

// The whole trimmed text must be one finite number: "12.5" passes, while "12x", a blank text and
// an overflow to infinity fail. Out is written only on success, and SplitAverageAnswer relies on
// that to keep the old count.
bool ReadNumber(const std::string& Text, double& Out) {
  const std::string T = Trim(Text);
  if (T.empty()) return false;
  char* End = nullptr;
  const double V = std::strtod(T.c_str(), &End);
  if (End == T.c_str() || *End != '\0' || !std::isfinite(V)) return false;
  Out = V;
  return true;
}

}  // namespace

int32_t SplitTeamCar(const std::string& TeamCars, const std::string& Number) {
  if (TeamCars.empty() || Number.empty()) return 0;
  // Commas around both sides make only whole entries match, so "7" is not found in "17,27". With
  // "12,7" the search for ",12," hits position 0 and gives 1, while ",7," hits position 3 and
  // gives 2.
  const size_t At = ("," + TeamCars + ",").find("," + Number + ",");
  if (At == std::string::npos) return 0;
  return At == 0 ? 1 : 2;
}

// The background is overwritten in a fixed order: shading band, team car, car colour, class
// colour, team car again, session best group, heat map. Moving a step changes which colour wins.
TSplitCellLook SplitCellLook(const TSplitPaint& P, const std::vector<std::string>& Titles, int32_t Col, int32_t Row,
                             const std::string& CarNumber, const TSplitCarColors& Car, const std::string& RankText,
                             std::optional<uint32_t> Heat, int32_t FirstGroupCol) {
  TSplitCellLook L;
  // Rows count from 1. With RowsToShade 2, rows 1 and 2 give band 0 and rows 3 and 4 give band 1,
  // which is shaded. The max keeps a setting of 0 from dividing by zero.
  const int32_t Band = (Row - 1) / std::max(1, P.RowsToShade);
  L.Background = Band % 2 == 1 ? P.ShadedColor : P.WindowColor;
  const int32_t Team = SplitTeamCar(P.TeamCars, CarNumber);
  const auto TeamColour = [&] {
    if (Team == 1) L.Background = P.TeamCarColor;
    else if (Team == 2) L.Background = P.HighlightColor;
  };
  TeamColour();
  if (Team == 1) {
    L.FontGrow = P.GrowFont;
    L.Bold = P.BoldFont;
  }
  // A column outside the titles gets an empty title, which matches none of the class-coloured
  // names below.
  const std::string Title = Col >= 0 && Col < static_cast<int32_t>(Titles.size()) ? Titles[Col] : std::string();
  if (Car.Known) {
    // A car still in the default colour with pen 0 counts as uncoloured and keeps its band or team
    // background.
    if (P.CarColorRows && (Car.CarColor != P.DefaultCarColor || Car.PenColor != 0)) {
      L.Background = Car.CarColor;
      L.TextColor = Car.PenColor;
    }
    for (const char* T : {"Class", "Pos", "P", "Nr", "PIC", "Car", "Driver"})
      if (Title == T) L.Background = Car.ClassColor;
    // The car and class colours may have covered the team colour, so it is laid on once more.
    TeamColour();
  }
  // Columns 1, 3 and 4 end here with their alignment and never take the session best or heat
  // colour.
  if (Col == 1 || Col == 3) {
    L.Align = TSplitAlign::Center;
  } else if (Col == 4) {
    L.Align = TSplitAlign::Left;
    L.Indent = 2;
  } else {
    if (Col >= FirstGroupCol && RankText == "1") L.Background = P.SessionBestColor;
    if (Heat) L.Background = *Heat;
    L.Align = Col % 3 == 0 ? TSplitAlign::Right : TSplitAlign::Center;
    L.Indent = Col % 3 == 0 ? 5 : 0;
  }
  return L;
}

int32_t SplitHeatRow(const ArrayOfHeatMap& Scale, double Percent) {
  // The walk stops at the first row whose successor is not exceeded, so thresholds must ascend.
  // Row 0's own threshold is never read. With thresholds 0, 1, 2 a percentage of 1.5 gives row 1,
  // and exactly 1 stays on row 0.
  if (Scale.empty()) return -1;
  size_t I = 0;
  while (I + 1 < Scale.size() && Percent > Scale[I + 1].Threshold) ++I;
  return static_cast<int32_t>(I);
}

std::optional<double> SplitHeatPercent(const TModelView& Model, int32_t Car, int32_t Section,
                                       bool MainExcludeOtherClasses) {
  const TArrayOfScoreboard& Order = Model.ViewOrder();
  const ArrayOfCompetitors& Cars = Model.ViewCompetitors();
  // The leader is read from entry 1 of the view order, hence the need for two entries.
  if (Order.size() < 2 || Section < 0 || Car < 0 || Car >= static_cast<int32_t>(Cars.size())) return std::nullopt;
  const int32_t Leader = Order[1].CompetitorIndex;
  if (Leader < 0 || Leader >= static_cast<int32_t>(Cars.size())) return std::nullopt;
  const double K = Model.LiveSession().TimeFactor >= 1 ? Model.LiveSession().TimeFactor : 1;
  const auto& LS = Cars[static_cast<size_t>(Leader)].BestSectors.Sections;
  if (static_cast<size_t>(Section) >= LS.size()) return std::nullopt;
  const double C = LS[static_cast<size_t>(Section)].SectionTime;
  // The leader must have a time above zero and below one hour, even if a class best replaces it as
  // the reference further down. Times are milliseconds multiplied by K, so the hour is scaled too.
  if (!(C > 0 && C < K * 3600000)) return std::nullopt;
  double R = C / K / 1000;
  const TCompetitorInfo& Own = Cars[static_cast<size_t>(Car)];
  const auto& Cls = Model.ClassList();
  if (MainExcludeOtherClasses && Own.ClassIndex >= 0 && Own.ClassIndex < static_cast<int32_t>(Cls.size())) {
    const auto& CS = Cls[static_cast<size_t>(Own.ClassIndex)].BestSectors.Sections;
    if (static_cast<size_t>(Section) < CS.size() && CS[static_cast<size_t>(Section)].SectionTime > 0)
      R = CS[static_cast<size_t>(Section)].SectionTime / K / 1000;
  }
  // A car without a time in the section keeps a delta of 0 and so gets 0 percent, not nullopt.
  // With a reference of 20 s and an own time of 21 s the result is -5.
  double Delta = 0;
  const auto& OS = Own.BestSectors.Sections;
  if (static_cast<size_t>(Section) < OS.size() && OS[static_cast<size_t>(Section)].SectionTime >= 1)
    Delta = std::round((R - OS[static_cast<size_t>(Section)].SectionTime / K / 1000) * 1e10) / 1e10;
  return Delta / R * 100;
}

std::string SplitSortFieldOf(const std::vector<std::string>& Titles, int32_t Col, int32_t FirstSectionCol,
                             int32_t SectionColumns) {
  switch (Col) {
    case 1: return "Rank";
    case 2: return "No";
    case 3: return "Class";
    case 4: return "Driver";
    case 5:
    case 6: return "LapTime";
    default: break;
  }
  if (Col < FirstSectionCol || SectionColumns <= 0) return {};
  // Steps back to the first column of the group, whose title is the sort field. With first section
  // column 8 and 3 columns per group, column 12 gives 8 + 3 * 1 = 11.
  const int32_t First = FirstSectionCol + SectionColumns * ((Col - FirstSectionCol) / SectionColumns);
  // "Rating" and "Engine" lie after the last group.
  if (First + SectionColumns > static_cast<int32_t>(Titles.size()) - 2) return {};
  return Titles[static_cast<size_t>(First)];
}

// Counts above 0 and up to 1 are shares: 0.5 is offered as "50%", 1 as "100%", 5 as "5".
// SplitAverageAnswer reads these texts back to the same counts.
std::string SplitAverageOffer(double Count) {
  if (Count > 0 && Count <= 1) return std::to_string(static_cast<long long>(std::nearbyint(Count * 100))) + "%";
  return std::to_string(static_cast<long long>(std::nearbyint(Count)));
}

bool SplitAverageAnswer(const std::string& Answer, double& Count) {
  double V = 0;
  if (Answer.find('%') == std::string::npos) {
    if (ReadNumber(Answer, V)) Count = V;
  } else {
    std::string T;
    for (char C : Answer)
      if (C != '%') T += C;
    if (ReadNumber(T, V)) Count = V / 100;
  }
  // Tested on the count as it stands after reading, so a negative count kept from before a
  // non-number answer is also reset to 1.
  if (Count < 0) {
    Count = 1;
    return false;
  }
  return true;
}

std::string SplitSectionHint(const TModelView& Model, const std::string& CarNumber, const std::string& Title,
                             const std::string& Text, bool AverageOrDatabase, int32_t ReportDigits) {
  if (AverageOrDatabase || Trim(CarNumber).empty()) return {};
  const int32_t Car = Model.FindLiveCar(Trim(CarNumber));
  const TCompetitorInfo* C = Model.LiveCar(Car);
  const int32_t S = FindSection(Trim(Title));
  // The hint needs a live car, a title that names a section, and an entry for that section in the
  // car's best sectors.
  if (!C || S < 0 || static_cast<size_t>(S) >= C->BestSectors.Sections.size()) return {};
  const TSectionTimes& E = C->BestSectors.Sections[static_cast<size_t>(S)];
  const TSessionInfo& Session = Model.LiveSession();
  const double K = Session.TimeFactor >= 1 ? Session.TimeFactor : 1;
  const int Dt = std::min<int>(Session.Decimals, ReportDigits);
  return "Car #" + Trim(CarNumber) + "\r\n" + Title + " - " + Text + "\r\nLap " + std::to_string(E.Lap) +
         "\r\nElapsed Time: " + FormatSeconds(E.ElapsedTime / 1000.0 / K, true, Dt) +
         "\r\nTOD: " + FormatSeconds(static_cast<double>(E.TOD) / 1000.0 / K, false, Dt);
}

// Follows the same checks as SplitHeatPercent, but takes the reference from the table by car
// number and the car's own value from the cell text.
std::optional<double> SplitHeatPercentAveraged(const TModelView& Model, int32_t Car, int32_t Section,
                                               bool MainExcludeOtherClasses,
                                               const std::function<std::optional<int64_t>(const std::string&)>& TableTime,
                                               const std::string& CellText) {
  const TArrayOfScoreboard& Order = Model.ViewOrder();
  const ArrayOfCompetitors& Cars = Model.ViewCompetitors();
  if (Order.size() < 2 || Section < 0 || Car < 0 || Car >= static_cast<int32_t>(Cars.size())) return std::nullopt;
  const int32_t Leader = Order[1].CompetitorIndex;
  if (Leader < 0 || Leader >= static_cast<int32_t>(Cars.size())) return std::nullopt;
  const double K = Model.LiveSession().TimeFactor >= 1 ? Model.LiveSession().TimeFactor : 1;
  const auto& LS = Cars[static_cast<size_t>(Leader)].BestSectors.Sections;
  if (static_cast<size_t>(Section) >= LS.size()) return std::nullopt;
  const double C = LS[static_cast<size_t>(Section)].SectionTime;
  if (!(C > 0 && C < K * 3600000)) return std::nullopt;
  const TCompetitorInfo& Own = Cars[static_cast<size_t>(Car)];
  std::string RefNumber = Cars[static_cast<size_t>(Leader)].Number;
  const auto& Cls = Model.ClassList();
  if (MainExcludeOtherClasses && Own.ClassIndex >= 0 && Own.ClassIndex < static_cast<int32_t>(Cls.size())) {
    const int32_t L = Cls[static_cast<size_t>(Own.ClassIndex)].LeaderIndex;
    // Without a valid class leader the overall leader's number stays the reference.
    if (L >= 0 && L < static_cast<int32_t>(Cars.size())) RefNumber = Cars[static_cast<size_t>(L)].Number;
  }
  const std::optional<int64_t> Ref = TableTime ? TableTime(RefNumber) : std::nullopt;
  // A missing or non-positive table value leaves the cell uncoloured and also protects the
  // division at the end.
  if (!Ref || *Ref <= 0) return std::nullopt;
  const double R = static_cast<double>(*Ref) / K / 1000;
  double Shown = 0, Delta = 0;
  // A reference of 30000 with K 1 is 30 s; a cell showing 29.4 gives 0.6 / 30 * 100 = 2 percent.
  // Text that is not a number leaves the delta at 0.
  if (ReadNumber(CellText, Shown) && static_cast<size_t>(Section) < Own.BestSectors.Sections.size())
    Delta = std::round((R - Shown) * 1e10) / 1e10;
  return Delta / R * 100;
}
