/*
 * Copies the X values, Y values or titles of a chart model into new vectors in drawing order, so a
 * test can compare a whole series in one expression and keep the result when the chart is redrawn.
 */
#pragma once
// What a chart's series hold, as plain lists for comparisons.

#include <string>
#include <vector>

#include "platform/chart/ChartModel.h"

inline std::vector<double> SeriesYs(const TChartModel& Chart, size_t S) {
  std::vector<double> Out;
  for (const TChartPoint& P : Chart.Series(S).Points()) Out.push_back(P.Y);
  return Out;
}

inline std::vector<double> SeriesXs(const TChartModel& Chart, size_t S) {
  std::vector<double> Out;
  for (const TChartPoint& P : Chart.Series(S).Points()) Out.push_back(P.X);
  return Out;
}

inline std::vector<std::string> SeriesTitles(const TChartModel& Chart) {
  std::vector<std::string> Out;
  for (size_t I = 0; I < Chart.SeriesCount(); ++I) Out.push_back(Chart.Series(I).Title);
  return Out;
}
