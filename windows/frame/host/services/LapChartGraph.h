#pragma once
// The lap chart graph as the main window and the line chart reach it, and
// the graph windows' car lists: "Add To LapTime Chart" adds a car to the
// current graph window.
//
// ILapChartGraph is provided by the lap chart graph's family (its window is
// made on the first "Lap Graph"); IGraphCarList by the graph windows'
// family.

#include <string>

class ILayoutWindow;

class ILapChartGraph {
 public:
  virtual ~ILapChartGraph() = default;
  // The lap chart graph's window, made on first use (null when it cannot
  // be made); the shell registers it under its class.
  virtual ILayoutWindow* NewLapChartGraph() = 0;
};

class IGraphCarList {
 public:
  virtual ~IGraphCarList() = default;
  // "Add To LapTime Chart": the car joins the current graph window's car
  // list (the chart is not redrawn); false when no graph window is current.
  virtual bool AddToLapTimeChart(const std::string& Number) = 0;
};
