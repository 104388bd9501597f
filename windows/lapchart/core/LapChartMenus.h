#pragma once
// The popup rows of the lap chart and of the line chart.

#include <vector>

#include "platform/ui/core/MenuRow.h"

const std::vector<TMenuRow>& LapChartMenuRows();
const std::vector<TMenuRow>& LineChartMenuRows();
