#pragma once
// The race gap charts and the lap charts against a base lap:
//
// - "Gap Analysis": every graphed car's gap at the end of each lap to a
//   reference (each lap's leader, the current leader, a chosen car or an
//   average lap line that grows by the time lost under cautions), with
//   projected laps and the virtual lines of VirtualCars (offset cars "12G5",
//   lap-down lines of a car "12L" and of the leader "L");
// - "Gap On Track Analysis" and the gap (on track) to the leader or to the
//   team car's class leader;
// - "Lap Analysis (Accumulative)" and "Lap Analysis (Section)": a lap of
//   each car against one base lap, along the lap.
//
// Each builder fills the chart model from position SeriesCount on and is
// registered in the core's dispatch table:
//
//   TGraphCore Core(Chart, Menus);
//   RegisterGapCharts(Core);
//   Core.RefreshChart("");

#include <cstdint>
#include <string>

#include "windows/graphs/core/GraphCore.h"

void BuildGapAnalysis(TRefreshContext& Context);
void BuildGapOnTrack(TRefreshContext& Context);
void BuildGapToLeader(TRefreshContext& Context);
void BuildLapDiffAnalysis(TRefreshContext& Context);
void BuildLapSectionAnalysis(TRefreshContext& Context);

// Registers the five builders above under their names.
void RegisterGapCharts(TGraphCore& Core);

// A time of day or an elapsed time in days as "h:mm:ss" (hours of the day,
// not padded; parts of a second cut off).
std::string DaysAsClock(double Days);
