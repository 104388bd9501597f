#pragma once
// The split analysis grid's looks and clicks without widgets: the colours of
// a cell (shading bands, team cars, car and class colours, the session best
// group, the heat map), the sort a title double click makes, the average
// prompt's answer and the hint of a section cell.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/HeatMapRecords.h"

class TModelView;

// The colours and options a repaint reads.
struct TSplitPaint {
  uint32_t WindowColor = 0xFFFFFF;
  uint32_t ShadedColor = 12632256;
  int32_t RowsToShade = 1;
  std::string TeamCars;  // "12,7": the first is the user's own team car
  uint32_t TeamCarColor = 42495;
  uint32_t HighlightColor = 42495;
  int32_t GrowFont = 0;
  bool BoldFont = false;
  uint32_t SessionBestColor = 8388736;
  uint32_t DefaultCarColor = 32768;
  bool CarColorRows = false;
};

// The row's car as the painter knows it (Known false: not in the live list).
struct TSplitCarColors {
  bool Known = false;
  uint32_t CarColor = 0, PenColor = 0, ClassColor = 0;
};

enum class TSplitAlign { Center, Left, Right };

struct TSplitCellLook {
  uint32_t Background = 0;
  std::optional<uint32_t> TextColor;  // the car's pen colour with "Car Color Rows"
  int32_t FontGrow = 0;
  bool Bold = false;
  TSplitAlign Align = TSplitAlign::Center;
  int32_t Indent = 0;  // pixels from the aligned edge
};

// The look of data cell (Col, Row >= 1). RankText is the text of the rank
// column of the cell's section (or trap) group in this row; Heat the
// heat-map colour when the heat map colours this cell; FirstGroupCol the
// first column a group may start at (the trap speed window passes 0 and a
// rank text only for a trap's columns).
TSplitCellLook SplitCellLook(const TSplitPaint& P, const std::vector<std::string>& Titles, int32_t Col, int32_t Row,
                             const std::string& CarNumber, const TSplitCarColors& Car, const std::string& RankText,
                             std::optional<uint32_t> Heat, int32_t FirstGroupCol = 8);

// 1 the user's own team car, 2 another listed car, 0 none.
int32_t SplitTeamCar(const std::string& TeamCars, const std::string& Number);

// The heat map's row for a percentage (faster positive): the last row whose
// threshold p exceeds, walking up from row 0; -1 for an empty scale.
int32_t SplitHeatRow(const ArrayOfHeatMap& Scale, double Percent);

// The heat map's percentage for a car's section s (best-sections form): the
// leader's (or class leader's) best time against the car's; nullopt when the
// cell keeps its colour.
std::optional<double> SplitHeatPercent(const TModelView& Model, int32_t Car, int32_t Section,
                                       bool MainExcludeOtherClasses);

// The same with "Average Times": the reference is the table's value of the
// section for the leader's (or, with MainExcludeOtherClasses and a known
// class, the class leader's) row, TableTime giving a row's value by car
// number; the car's value is the number its cell shows (seconds).
std::optional<double> SplitHeatPercentAveraged(const TModelView& Model, int32_t Car, int32_t Section,
                                               bool MainExcludeOtherClasses,
                                               const std::function<std::optional<int64_t>(const std::string&)>& TableTime,
                                               const std::string& CellText);

// The field a title double click on a column sorts by ("" none).
std::string SplitSortFieldOf(const std::vector<std::string>& Titles, int32_t Col, int32_t FirstSectionCol,
                             int32_t SectionColumns);
// The average prompt: its offered text, and an answer read into Count
// (false: "Average Times" goes off, Count 1). A non-number keeps Count.
std::string SplitAverageOffer(double Count);
bool SplitAverageAnswer(const std::string& Answer, double& Count);

// The hint of a section cell ("" none): car, section text, lap, elapsed time
// and time of day of the car's best time there.
std::string SplitSectionHint(const TModelView& Model, const std::string& CarNumber, const std::string& Title,
                             const std::string& Text, bool AverageOrDatabase, int32_t ReportDigits);
