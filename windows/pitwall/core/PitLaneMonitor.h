#pragma once
// The pit lane monitor without widgets: the cars in the pit lane with their
// pit-in time, time in the lane and count-down to the minimum stop time,
// then (in a race) the completed stops of the others; the frozen order at
// one crossing; the grid texts with their marker letters and the cell looks.
//
//   TOrderTextGrid Grid;                        // or the window's grid
//   TPitLaneMonitor M(Grid, DataFolder + "PitLaneMonitor.fields");
//   M.UpdateTitles(false);
//   M.OnTimer();                                // every 500 ms while shown
//   TOrderCellLook L = sgdResultsDrawCell(M.Paint(), Grid, Col, Row, Grid.Cell(Col, Row));
//
// Every read and write of the session model holds FeedBufferLock for its
// span; the rows and what painting needs are copied at each fill, so
// painting never reads the model. All times are in ms of the session's time
// units (1/(1000 k) s).

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/Colors.h"
#include "model/LapRecords.h"
#include "windows/pitwall/core/RunningOrder.h"

// One row of the pit lane list or the frozen order; row 0 is never used.
struct TPitLaneDetail {
  std::string Nr;
  std::string Driver;
  std::string LineFlag;
  std::string Line;
  int64_t Elapsed = 0;
  int32_t Gap = 0;
  int32_t Lap = 0;
  int32_t Position = 0;
  int32_t Change = 0;
  std::string Status;
  int32_t ClassPosition = 0;
  std::string Class;
  int32_t LSP = 0;
  int32_t LapsDown = 0;
  int32_t FrozenClassGapLaps = 0;
  bool PassAround = false;
  bool FrozenLapsDown = false;
  int64_t PitIn = 0;
  std::string PitFlag;
  int64_t PitOut = 0;  // 0 while the car is in the pit lane
};
using TPitLaneArray = std::vector<TPitLaneDetail>;

int32_t IndexOfCar(const std::string& Nr, const TPitLaneArray& Order);

// The 13 default titles of the pit lane monitor grid.
const std::vector<std::string>& PitLaneMonitorTitles();

// What the cell painter needs, copied at each fill.
struct TPitLanePaint {
  struct TCarFacts {
    int32_t ClassGapToLeaderLaps = 0;
    std::string ClassName;
    std::string LastStopFlag;  // flag at the pit-in of the last stop
  };
  std::vector<std::string> Titles;
  TPitLaneArray Rows;  // PitLaneList
  std::map<std::string, TCarFacts> Cars;
  std::map<std::string, TColor> ClassColors;
  std::string TeamNumber;
  std::string TeamClass;
  std::string TeamCarList;
  TColor TitleColor = 0x00C0C0C0;
  TColor TeamCarColor = 0x0000A5FF;
  TColor PassAroundColor = 255;
  int32_t RowsToShade = 1;
  int32_t TimeFactor = 1;
  int32_t MinimumRequiredTime = 0;  // ms
  int32_t PitBoxToPitOutTime = 0;   // ms
  int32_t GapThreshold = 0;         // ms
  bool Race = false;
  bool TrackStatusY = false;
  bool ShadedRows = true;
};

// The owner-drawn cell of the pit lane monitor grid.
TOrderCellLook sgdResultsDrawCell(const TPitLanePaint& Paint, const ITextGrid& Grid, int Col, int Row,
                                  const std::string& Text);

// The count-down and pit-lane texts of a row at the elapsed time Now (ms).
std::string PitLaneText(const TPitLaneDetail& Row, int64_t Now, int32_t TimeFactor, int32_t Decimals);
std::string CountDownText(const TPitLaneDetail& Row, int64_t Now, int32_t Minimum, int32_t TimeFactor,
                          int32_t Decimals);

// The two time inputs: the proposed text of a time in ms, and the answer
// read back (a text that is not a time gives 0; a cancel returns the
// proposal and so keeps the value).
std::string TimeProposal(int32_t Ms, int32_t TimeFactor);
int32_t TimeAnswer(const std::string& Answer, int32_t TimeFactor);

class TPitLaneMonitor {
 public:
  struct THost {
    std::function<std::string()> Caption;
    std::function<void(const std::string&)> SetCaption;
    std::function<void(TColor)> SetWindowColor;
    std::function<bool()> Visible;
    std::function<bool()> Docked;
    std::function<int(const std::string&)> TextWidth;
    std::function<void(const std::string& Item, bool Checked)> CheckChanged;
    std::function<void(int32_t Interval)> TimerChanged;
    std::function<std::string()> Today;  // "yyyy-mm-dd"
    std::function<std::string()> FieldsFile;
    std::function<TColor()> TeamCarColor;
    // The "Classes" sub-menu rebuilt (a class without an item was met).
    std::function<void()> ClassesChanged;
    // After a fill: the grid repaints every cell (a cell's look follows its
    // whole row, not only its own text).
    std::function<void()> Repaint;
  };

  TPitLaneMonitor(ITextGrid& Grid, std::string FieldsFile);

  THost Host;
  TPitLaneArray PitLaneList;
  TPitLaneArray FrozenOrder;
  std::vector<std::string> HiddenCars;
  // A new window starts without a freeze: no command of this window sets or
  // clears one.
  int32_t FreezeLap = -1;
  int32_t FreezeLine = -1;
  int32_t GapThreshold = 0;  // ms
  int32_t ClickedCol = -1;
  int32_t ClickedRow = -1;
  TColor WindowColor = clWindow;

  bool Checked(const std::string& Item) const;
  void SetChecked(const std::string& Item, bool On);

  std::vector<TRunningOrder::TClassItem> ClassItems;
  bool ClassesVisible = true;
  std::function<bool(const std::string& ItemName)> ClassItemDefault;
  void ppmMenuPopup();
  void CheckAllClasses();

  int32_t TimerInterval() const { return FTimerInterval; }
  void SetTimerInterval(int32_t Ms);

  void UpdatePitLane();
  void FreezeAtCrossing(TLineCrossings Crossings, int64_t Elapsed, int32_t LapIndex, int32_t LineIndex);
  void OnTimer();
  void Refresh();
  void HideCar(const std::string& Number);
  void Undo();
  void ToggleMenuItem(const std::string& Item);
  std::string CarAtClick() const;

  void UpdateTitles(bool Defaults);
  void FillGrid();
  void SaveColumnList() const;
  TColumnList Columns() const;
  const TPitLanePaint& Paint() const { return FPaint; }

 private:
  int Col(const std::string& Title) const;
  void Put(const std::string& Title, int Row, const std::string& Text);
  std::vector<std::string> Titles() const;
  std::string CaptionText() const;
  void SetCaption(const std::string& C);
  bool Listed(const std::string& Number) const;
  bool ClassTest(const std::string& ClassName, bool Rebuild);
  void FreezeStep();
  void BuildPaint();

  ITextGrid& FGrid;
  TColumnList FColumns;
  std::map<std::string, bool> FChecks;
  int32_t FTimerInterval = 500;
  bool FBusy = false;
  TPitLanePaint FPaint;
};
