#pragma once
// Texts of the main window built from plain values: the caption that every
// display update composes, the Replay menu's caption, the announcement
// line of a supplier-feed message, the shut-down's progress captions and
// the command-line switch of the record feed.

#include <cstdint>
#include <string>
#include <vector>

#include "common/DateTime.h"

struct TCaptionInputs {
  std::string AppTitle;
  std::string VersionText;
  std::string Venue;
  std::string RunName;
  std::string SessionCode;
  bool Metric = false;
  // Loading a stored session: the alert window shows "Loading Session"
  // while the competitors table is read (record Current of Count).
  bool AlertVisible = false;
  bool AlertExists = false;
  std::string AlertText;
  std::string AlertLabel;
  int32_t LoadRecord = 0, LoadCount = 0;
  // The record feed's socket: none, and its state and address.
  bool HasSocket = false;
  bool SocketConnected = false;
  std::string SocketAddress;
  std::string DefaultHost = "127.0.0.1";
  bool SupplierConnected = false;
  std::string SessionFilter;
  bool TowFilter = false;
  int32_t TowThreshold = 70000;
  int32_t TimeFactor = 1;
};
std::string ComposeMainCaption(const TCaptionInputs& In);

// "Replay [||] (512/2048 - 25%)" while a log is open; "Replay" otherwise.
std::string ReplayMenuCaption(bool LogOpen, bool Playing, int64_t Position, int64_t Size);

// The list line of a supplier-feed message: the time of day (less the
// session's offset) and " - " before the text when the date-time is a real one.
std::string AnnouncementLine(const std::string& Text, TDateTime When, int32_t TODOffsetHours);

// A shut-down caption with the seconds since its reference time.
std::string ClosingCaption(const std::string& Text, double Seconds);

// False when a whole argument is "-OFFLINE", "-Ostra" or "-AKS" in any case.
bool FeedWantedByCommandLine(const std::vector<std::string>& Arguments);

