#pragma once
// The lap times window "F3 - Lap Times" (form "F3"): the string grid
// sgdResults over the grid its core builds (windows/laptimes/core), on the
// analysis window frame. Its popup holds the layouts ("Vs. Laps", the time
// layout, "Sort By LapTimes"), the section mode, the car and class choices,
// the averages and their N, the tow options, the stint rules, "Invalidate
// Lap" and the frame's outputs. A hint names the car, lap and driver under
// the mouse; a double click opens the lap column's car's time card.
//
//   auto* W = new TF3(Host.AnalysisHooks(), Hooks);
//   W->LoadSettings(nullptr, "");
//   W->UpdateLapTimes();          // the laps refresh group, while visible

#include <functional>
#include <string>
#include <vector>

#include "common/Colors.h"
#include "windows/frame/AnalysisWindow.h"
#include "windows/laptimes/core/LapTimesBuild.h"
#include "windows/laptimes/core/LapTimesLooks.h"

class TStringGrid;

// The popup's rows.
const std::vector<TMenuRow>& LapTimesMenuRows();

class TF3 : public TAnalysisWindow {
 public:
  struct TF3Hooks {
    std::function<TColor()> MainColor;  // the main window's colour
    // The program-wide maximum lap time, as the main settings keep it (the
    // settings save writes it and the model takes it at once).
    std::function<void(int32_t MaxLapTime)> SetMaxLapTime;
    // Whether the session database's SessionLog table exists (default: the
    // open session database's).
    std::function<bool()> SessionLogExists;
  };

  TF3(TAnalysisHooks Hooks, TF3Hooks Own);
  ~TF3() override;

  TLapTimesCore Core;
  TStringGrid* sgdResults = nullptr;
  TColor TowLapColor = 8421504;
  int ClickedCol = -1;
  int ClickedRow = -1;

  // The build (the laps refresh group, a check-mark change, the commands).
  void UpdateLapTimes();
  // The show handler: Sender names the item ("" for the window's own
  // commands, which empty every cell first).
  void FormShowFrom(const std::string& Sender);
  // The option handling of every option, class and section item.
  void toggleMenuItem(const std::string& Item);
  void mnuLapsToAverageClick();
  void mnuExcludeSlowLapsClick();
  void mnuExcludeShortStintClick();
  void mnuInvalidateLapClick();
  void SetHighlightColor();
  void OpenTimeCard();
  // The hint over a cell ("" none); the grid shows it as its tool tip.
  std::string HintAt(int Col, int Row);
  // The section items of "Select Section" (part of the popup's open).
  void SectionItems();
  // The look the painter gives a cell.
  TLapCellLook LookOf(int Col, int Row) const;
  // The popup's checks and the program's options as the build reads them.
  TLapTimesOptions ReadOptions() const;

 protected:
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void WriteGrid();
  void SetCaption(const std::string& Caption);
  THintContext HintContext() const;
  bool IsSectionItem(const std::string& Item) const;
  void Command(const std::string& Item);

  TAnalysisHooks FHooks;
  TF3Hooks FOwn;
  // The car heading each lap column as the last build found it (painting
  // needs no model read).
  std::vector<TLapLookCar> FColumnCars;
  bool FWriteAll = true;  // the screen's grid was emptied: the next copy compares every cell
};
