#include "windows/graphs/core/ChartInteraction.h"

#include <cstdio>

#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "common/TimeText.h"
#include "generated/MenuNames.h"
#include "model/CompetitorRecords.h"
#include "platform/prompts/UserPrompts.h"
#include "windows/graphs/core/GraphCore.h"

namespace {

std::string PlainNumber(double Value) {
  char B[64];
  std::snprintf(B, sizeof B, "%.15g", Value);
  std::string S = B;
  const char Sep = LocaleDecimalSeparator();
  for (char& C : S)
    if (C == '.') C = Sep;
  return S;
}

void Automatic(TChartAxis& A) { A.Automatic = A.AutomaticMinimum = A.AutomaticMaximum = true; }

const TCompetitorInfo* CarOfTitle(const TGraphCore& Core, const std::string& Title) {
  const TGraphSession& S = Core.Session();
  const std::string Number = Trim(Title.substr(0, Title.find('-')));
  const std::vector<TCompetitorInfo>& List = S.Searched ? S.Searched() : S.View();
  for (const TCompetitorInfo& C : List)
    if (C.Number == Number) return &C;
  return nullptr;
}

void ResetSeries(TGraphCore& Core, TChartSeries& S, bool Width) {
  const TCompetitorInfo* Car = CarOfTitle(Core, S.Title);
  if (Width && S.LineWidth > 1) {
    if (Car && Car->GraphWidth >= 0)
      S.LineWidth = Car->GraphWidth;
    else if (S.Title.find('-') != std::string::npos && S.Title.find("-Lap") == std::string::npos)
      S.LineWidth = 2 * Core.GraphLineWidth;
    else
      S.LineWidth = Core.GraphLineWidth;
  }
  if (S.Kind() == TSeriesKind::Line)
    S.PointWidth = S.PointHeight = Car && Car->GraphSize >= 0 ? Car->GraphSize : Core.GraphPointSize;
}

std::string HighlightSeriesLocked(TGraphCore& Core, size_t Index, bool Shift, const std::string& PointText);

}  // namespace

void BottomAxisPrompts(TGraphCore& Core, IUserPrompts* Prompts) {
  TChartAxis& A = Core.Chart().Axis(TAxisSide::Bottom);
  // The automatic range is offered in the prompts: the axis' ends become the
  // ends the data gives, so that an answer is measured against what is shown.
  Automatic(A);
  const TAxisRange Shown = Core.Chart().Range(TAxisSide::Bottom);
  A.SetMinMax(Shown.Min, Shown.Max);
  const double M0 = A.Minimum(), M1 = A.Maximum();
  const bool Laps = Core.Checked(mnu::VsLap);
  auto Show = [Laps](double V) { return Laps ? PlainNumber(V) : FormatSeconds(V * 86400.0, false, 3); };
  auto Ask = [&](const std::string& Caption, const std::string& Text, double Default, double& Value) {
    const std::string Shown = Show(Default);
    const std::string Answer = Prompts ? Prompts->InputBox(Caption, Text, Shown) : Shown;
    if (Laps) return TryStrToFloat(Trim(Answer), Value, LocaleDecimalSeparator());
    Value = TimeTextToSeconds(Answer) / 86400.0;
    return true;
  };
  const char* Kind = Laps ? "Lap" : "Time";
  double Min = 0;
  const std::string MinCaption = std::string("Minimum ") + Kind + " to Display";
  if (!Ask(MinCaption, MinCaption + " (<" + Show(M1) + ")", M0, Min)) return;
  // A minimum of 0 or above the maximum: automatic again, the scale unlocked; else the scale is locked.
  if (Min == 0 || Min > A.Maximum()) {
    Automatic(A);
    SetChecked(Core.Menus(), mnu::LockScale, false);
  } else {
    SetChecked(Core.Menus(), mnu::LockScale, true);
    A.Automatic = A.AutomaticMinimum = A.AutomaticMaximum = false;
    if (!A.SetMinimum(Min)) return;
  }
  double Max = 0;
  const std::string MaxCaption = std::string("Maximum ") + Kind + " to Display";
  if (!Ask(MaxCaption, MaxCaption + " (>" + Show(Min) + ")", M1, Max)) return;
  // A maximum of 0 or above the axis' maximum: automatic again, the scale unlocked; else the scale is locked.
  if (Max == 0 || Max > A.Maximum()) {
    Automatic(A);
    SetChecked(Core.Menus(), mnu::LockScale, false);
  } else {
    SetChecked(Core.Menus(), mnu::LockScale, true);
    A.Automatic = A.AutomaticMinimum = A.AutomaticMaximum = false;
    A.SetMaximum(Max);
  }
}

std::string HighlightSeries(TGraphCore& Core, size_t Index, bool Shift, const std::string& PointText) {
  // The series' cars are looked up in the session's list, which the feed
  // threads write: the whole pass holds the model's lock.
  std::string Hint;
  const TGraphSession& Session = Core.Session();
  const auto Pass = [&] { Hint = HighlightSeriesLocked(Core, Index, Shift, PointText); };
  if (Session.Locked)
    Session.Locked(Pass);
  else
    Pass();
  return Hint;
}

namespace {

std::string HighlightSeriesLocked(TGraphCore& Core, size_t Index, bool Shift, const std::string& PointText) {
  TChartModel& Chart = Core.Chart();
  if (Index >= Chart.SeriesCount()) return "";
  // Without Shift every series loses its highlight first.
  if (!Shift)
    for (size_t I = 0; I < Chart.SeriesCount(); ++I) ResetSeries(Core, Chart.Series(I), true);
  TChartSeries& S = Chart.Series(Index);
  // Shift on a highlighted series takes its highlight off.
  if (Shift && S.LineWidth == 4 * Core.GraphLineWidth) {
    S.LineWidth = Core.GraphLineWidth;
    ResetSeries(Core, S, false);
    Core.HighlightedCar.clear();
    return "";
  }
  // Highlighted: four times the line width, twice the point size.
  S.LineWidth = 4 * Core.GraphLineWidth;
  if (S.Kind() == TSeriesKind::Line) S.PointWidth = S.PointHeight = 2 * Core.GraphPointSize;
  Core.HighlightedCar = S.Title;
  return "#" + S.Title + (PointText.empty() ? std::string() : " " + PointText);
}

}  // namespace

int32_t LegendRowAt(int32_t Y, int32_t Top, int32_t Height, int32_t Rows) {
  if (Rows <= 0) return -1;
  const int32_t RowHeight = Height / Rows;
  if (RowHeight <= 0) return -1;
  return (Y - Top) / RowHeight;
}

void WheelZoom(TChartAxis& Axis, double P, double L, int32_t Delta) {
  if (L <= 0 || Delta == 0) return;
  const double Q = L - P;
  const double R = Axis.Maximum() - Axis.Minimum();
  const double Sign = Delta > 0 ? -1.0 : 1.0;
  double Max = Axis.Maximum(), Min = Axis.Minimum();
  if (P > 0.1 * L) Max += Sign * (P / L) * R / 10;
  if (Q > 0.1 * L) Min -= Sign * (Q / L) * R / 10;
  Axis.SetMinMax(Min, Max);
}

std::vector<bool> ThinAxisLabels(const std::vector<std::pair<int32_t, int32_t>>& Labels) {
  std::vector<bool> Keep(Labels.size(), true);
  std::vector<std::pair<int32_t, int32_t>> Spans;  // first and last pixel column of each kept text
  for (size_t I = 0; I < Labels.size(); ++I) {
    const int32_t Left = Labels[I].first - Labels[I].second / 2;
    const int32_t Right = Left + std::max(Labels[I].second, 1) - 1;
    for (const auto& [L, R] : Spans)
      if (Left <= R && L <= Right) {
        Keep[I] = false;
        break;
      }
    if (Keep[I]) Spans.emplace_back(Left, Right);
  }
  return Keep;
}
