#pragma once
// The "Fuel Economy" group of the setup dialog's "Pit Stops" page: the
// default economies with their fuel per lap and laps per tank, capacity,
// track length, race laps and pace laps, the per-car grid sgdFuelEconomy with
// "Save" and "Reset", its popup ppmPitStops (CSV import and export) and the
// pre-race pit calculator ("Calc"). A thin view over TFuelEconomyPage: every
// handler copies the boxes into the page, runs the page's rule and copies the
// texts back.
//
//   auto* G = new TFuelEconomyGroup(Prompts);
//   G->tabPitStopsShow();   // when the page is shown

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QCheckBox>

#include <array>
#include <functional>
#include <string>

#include "windows/pitwall/core/FuelEconomyPage.h"

class IUserPrompts;
class TStringGrid;

class TFuelEconomyGroup : public QGroupBox {
 public:
  explicit TFuelEconomyGroup(IUserPrompts& Prompts, QWidget* Parent = nullptr);
  ~TFuelEconomyGroup() override;

  // The boxes by field, named as on the form ("edtFuelEconomy_G" ...).
  QLineEdit* Edit(TFuelField Field) const { return FEdits[size_t(Field)]; }
  TStringGrid* sgdFuelEconomy = nullptr;
  QPushButton* btnSave = nullptr;
  QPushButton* btnReset = nullptr;
  QPushButton* btnCalc = nullptr;
  QCheckBox* ckUseIndividualMaxLaps = nullptr;
  QLabel *txtStopsRequired = nullptr, *labETAGreen = nullptr, *labETAYellow = nullptr, *labTotalLapswYellow = nullptr;
  QLabel *labGreenUnits = nullptr, *labYellowUnits = nullptr, *txtGallonsPerLap_G = nullptr,
         *txtGallonsPerLap_Y = nullptr, *labDistanceUnits = nullptr, *labCapacityUnits = nullptr,
         *labFuelFlowRateUnits = nullptr, *labWarnThreshold = nullptr, *labAlertThreshold = nullptr;
  QMenu ppmPitStops;
  QAction* Item(const std::string& Name) const;

  // The caption of the dialog that hosts the group (an import's error).
  std::function<void(const std::string&)> SetCaption;

  // The handlers, by the names the setup dialog binds.
  void tabPitStopsShow();
  void validateField(TFuelField Sender);
  void SaveFuelEconomy();
  void ResetFuelEconomy();
  void setActiveCell(int Col, int Row);
  void setCarColor();
  void calculatePitWindows();
  void ImportFuelEconomy();
  void ExportFuelEconomy();
  void LinkSpreadsheetToPitStops() {}

  TFuelEconomyPage& Page() { return FPage; }

 private:
  void ToPage();
  void FromPage();
  void FocusRequested();

  IUserPrompts& FPrompts;
  TFuelEconomyPage FPage;
  std::array<QLineEdit*, kFuelFieldCount> FEdits{};
  bool FWriting = false;  // texts being copied in: no change or exit handling
  int FBusy = 0;          // a handler runs (a message box takes the focus): exits wait
};
