#pragma once
// The setup dialog's pages that mirror the windows' options: a window whose
// options changed has the page re-synced (each window its own page), and
// the main window's "Set Fuel Economy" opens the pit stop page. Provided by
// the setup dialog; the pit stop page alone is offered by the pit-wall
// family (IPitStopPage) until then.

#include <string>

class ISetupPages {
 public:
  virtual ~ISetupPages() = default;
  virtual void tabF1Show() = 0;  // split analysis
  virtual void tabF2Show() = 0;  // trap speeds
  virtual void tabF3Show() = 0;  // lap times
  virtual void tabF4Show() = 0;  // best laps
  virtual void tabF6Show() = 0;  // time cards
  virtual void tabF8Show() = 0;  // lap chart
  virtual void tabF9Show() = 0;  // running order (the pit lane monitor too)
  virtual void tabZU2Show() = 0;  // pit stop analysis
  virtual void tabStintsShow() = 0;
  virtual void tabDriverPerformanceShow(const std::string& Sender) = 0;
};

class IPitStopPage {
 public:
  virtual ~IPitStopPage() = default;
  // The setup dialog's pit stop page shown and filled ("Set Fuel Economy").
  virtual void ShowSetupPitStops() = 0;
};
