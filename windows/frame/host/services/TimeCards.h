#pragma once
// The time cards as the other windows reach them: a card opened or raised
// for a car list, cars added to the newest card, and the query the main
// window's time card pass runs first. Provided by the time cards' family;
// while none provides it, "Time Card" and "Compare 2 Laps" are disabled and
// a double click on a row opens nothing.
//
//   if (ITimeCards* Cards = Host.Services().Find<ITimeCards>()) Cards->ShowTimeCard("7");
//
// A time card window as the main window's pass sees it is ITimeCardWindow,
// held in the registry's time card list (plain C++, so the pass is tested
// with fakes).

#include <string>
#include <vector>

#include "windows/frame/host/core/WindowRegistry.h"

class ITimeCards {
 public:
  virtual ~ITimeCards() = default;
  // Opens or raises the time card of a car list ("7,9"); a card that shows
  // the same list is reused. May throw.
  virtual void ShowTimeCard(const std::string& CarList) = 0;
  // The newest time card takes the cars ("9") and is shown; false when no
  // card is open (the caller then opens one with ShowTimeCard).
  virtual bool AddCars(const std::string& Cars) = 0;
  // The time card query, run once before the first card of a pass.
  virtual void TimeCardQuery() = 0;
};

class ITimeCardWindow : public ILayoutWindow {
 public:
  virtual bool Rebuilding() const = 0;  // while its rebuild runs
  virtual std::vector<std::string> CarNumbers() const = 0;
  virtual bool LiveUpdate() const = 0;  // "Live Update"
  virtual void SetLiveUpdate(bool On) = 0;
  virtual bool ShowAllCars() const = 0;  // "Show All Cars"
  virtual void RefreshTimeCard() = 0;    // rebuilds its table for all its cars
  virtual void Rebuild() = 0;            // its show handler, run from its "Refresh" item
  virtual void Compare2Laps() = 0;       // the two-car view around an elapsed time
};
