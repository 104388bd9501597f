#pragma once
// The scoreboard, "F7 - Scoreboard": its result table (TScoreboardTable,
// windows/scoreboards/core) shown in the string grids sgdResults (and
// sgdResults2 in the two-grid layout), beside the session panel
// pnlSessionInfo with the flag picture and the logos. The start-up board
// has tag 0 and form name "F7"; the boards "Scoreboard" opens are "F7_" +
// their slot.
//
//   auto* W = new TF7(0, Host.AnalysisHooks());
//   W->show();          // rebuilds and fills
//   W->UpdateBoard();   // the display update's step

#include <QImage>

#include <array>
#include <string>
#include <vector>

#include "windows/frame/AnalysisWindow.h"
#include "windows/scoreboards/core/ScoreboardCells.h"
#include "windows/scoreboards/core/ScoreboardTable.h"

class IniFile;
class QLabel;
class TStringGrid;

// The popup's rows.
const std::vector<TMenuRow>& ScoreboardMenuRows();

class TF7 : public TAnalysisWindow {
 public:
  TF7(int32_t Tag, TAnalysisHooks Hooks);

  TScoreboardTable Core;
  int32_t Tag = 0;
  int32_t TopRow = 0;
  TStringGrid* sgdResults = nullptr;
  TStringGrid* sgdResults2 = nullptr;
  QWidget* pnlSessionInfo = nullptr;
  QLabel *imgFlag = nullptr, *imgLogo1 = nullptr, *imgLogo2 = nullptr;
  QLabel *labSession = nullptr, *valSession = nullptr, *labSessionTime = nullptr, *valSessionTime = nullptr;
  QLabel *labTimeToGo = nullptr, *valTimeToGo = nullptr, *labGreenTime = nullptr, *valGreenTime = nullptr;
  QLabel *labYellowTime = nullptr, *valYellowTime = nullptr, *labYellowPeriods = nullptr, *valYellowPeriods = nullptr;
  QLabel *labTimeOfDay = nullptr, *valTimeOfDay = nullptr, *labTotalLaps = nullptr, *valTotalLaps = nullptr;

  // The rebuild and fill (the display update's step and the show event);
  // Reset empties the table first ("Refresh").
  void UpdateBoard(bool Reset = false);
  // The board's columns: keys of the first grid's title row.
  void SetupColumns(const std::vector<std::string>& Keys);
  std::vector<std::string> ColumnKeys() const;
  // The flag picture last shown ("" after a reset).
  const std::string& FlagImageName() const { return FFlagImageName; }
  // The board's section ("TimingWindow_" + number; "F7" stands for it):
  // placement, "Maximized", "RowSpace", the columns ("LastTime" reads as
  // "LapTime"; "SessionResults" gives them when the section is missing) and
  // "TopRow". A maximised board writes its normal placement and stays
  // maximised.
  void LoadBoardSettings(const IniFile& Ini, const std::string& Section);
  void SaveBoardSettings(IniFile& Ini, const std::string& Section);
  std::string BoardSection(const std::string& Section) const;
  int32_t RowSpace = 0;
  // Logo 1 from the data folder's "images/" + series + ".bmp" when that
  // exists (the series text made a plain file name first).
  void LoadSeriesLogo(const std::string& Series);
  // The pictures from the data folder's "images" folder, else built in.
  void LoadFlagPictures(const std::string& DataFolder);

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  void FillGrids();
  void ShowPanel();
  TScoreboardOptions BoardOptions() const;

  TAnalysisHooks FHooks;
  std::string FLastSessionCode;
  bool FLastOval = false;
  bool FSeen = false;
  std::string FFlagImageName;
  std::array<QImage, 6> FFlags;
};
