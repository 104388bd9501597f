#pragma once
// A chart's text copy read back against the chart itself: every point of
// every series is a cell of the copy, in the row of its own X, and the copy
// holds no other values.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/chart/ChartModel.h"
#include "windows/graphs/core/ChartOutput.h"

inline std::vector<std::string> SplitCopy(const std::string& Text, char Sep) {
  std::vector<std::string> Out;
  size_t From = 0;
  for (size_t At = Text.find(Sep); At != std::string::npos; At = Text.find(Sep, From)) {
    Out.push_back(Text.substr(From, At - From));
    From = At + 1;
  }
  if (From < Text.size()) Out.push_back(Text.substr(From));
  return Out;
}

// The copy of Chart with Decimals holds each point once, beside its X.
inline void ExpectCopyHoldsEveryPointAtItsX(const TChartModel& Chart, int32_t Decimals) {
  const std::string Copy = ChartClipboardText(Chart, Decimals);
  const std::vector<std::string> Lines = SplitCopy(Copy, '\r');
  ASSERT_FALSE(Lines.empty());
  const size_t N = Chart.SeriesCount();
  // (X, value text) of every cell, per series.
  std::vector<std::vector<std::pair<double, std::string>>> Copied(N), Drawn(N);
  size_t Points = 0;
  for (size_t L = 1; L < Lines.size(); ++L) {
    const std::vector<std::string> Cells = SplitCopy(Lines[L], '\t');
    ASSERT_EQ(Cells.size(), N + 1) << Lines[L];
    const double X = std::strtod(Cells[0].c_str(), nullptr);
    for (size_t S = 0; S < N; ++S)
      if (Cells[S + 1] != " ") Copied[S].push_back({X, Cells[S + 1]});
  }
  for (size_t S = 0; S < N; ++S) {
    for (const TChartPoint& P : Chart.Series(S).Points()) Drawn[S].push_back({P.X, ChartValueText(P.Y, Decimals)});
    Points += Drawn[S].size();
    std::sort(Copied[S].begin(), Copied[S].end());
    std::sort(Drawn[S].begin(), Drawn[S].end());
    ASSERT_EQ(Copied[S].size(), Drawn[S].size()) << Chart.Series(S).Title << ": points left out of the copy";
    for (size_t I = 0; I < Drawn[S].size(); ++I) {
      EXPECT_NEAR(Copied[S][I].first, Drawn[S][I].first, 1e-8 * std::max(1.0, std::fabs(Drawn[S][I].first)))
          << Chart.Series(S).Title << " point " << I;
      EXPECT_EQ(Copied[S][I].second, Drawn[S][I].second) << Chart.Series(S).Title << " at " << Drawn[S][I].first;
    }
  }
  EXPECT_GT(Points, N) << "the chart has too few points to show anything";
}
