#pragma once
// The time card pass of the main window ("Time Card", "Compare 2 Laps" and
// the display update while car numbers wait in PendingTimeCards), over the
// registry's time card list. The time card windows come from their own
// family; here they are ITimeCardWindow (windows/frame/host/services/
// TimeCards.h), so tests register fakes.
//
//   std::vector<std::string> Pending = {"7", "12"};
//   DisplayTimeCard(Registry, TTimeCardSender::Display, Pending, Actions);
//
// A pass rebuilds each visible, live time card at most once: with "Show All
// Cars" its whole table (and every pending number goes), else for the first
// pending number it shows, and that one number leaves the list.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/layout/WindowRegistry.h"

enum class TTimeCardSender { Display, TimeCard, Compare2Laps };

struct TTimeCardActions {
  // The time card query, run once before the first window of a pass.
  std::function<void()> TimeCardQuery;
  // Opens or raises the time card of a car list; may throw.
  std::function<void(const std::string& CarList)> ShowTimeCard;
  // The input box "Time Card" / "Car Number to Display" offering Offered;
  // a cancelled box answers Offered.
  std::function<std::string(const std::string& Offered)> AskCarNumber;
  std::function<std::string()> TeamCarNumber;
  std::function<void(const std::string& Line)> Announce;
};

// The pass; Pending loses the numbers it consumed. Returns the number of
// windows rebuilt.
int32_t DisplayTimeCard(TWindowRegistry& R, TTimeCardSender Sender, std::vector<std::string>& Pending,
                        const TTimeCardActions& A);
