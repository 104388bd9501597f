#pragma once
// What the model tells the main window: the refresh flags and the feed
// message.

#include <atomic>
#include <cstdint>
#include <string>

// Notes from the decoders and the model to the main window ("INVALID..."
// notes, posting errors, announcements after "->"); the dispatch clears it.
extern std::string FeedMessage;

// Refresh flags (0 or 1). Set by the writers of the model, cleared by their
// consumers once run.
extern uint8_t SplitsChanged;       // section times changed: split windows
extern uint8_t LapsChanged;         // laps changed: lap windows
extern uint8_t BestLapsChanged;     // best laps changed: best-lap windows
// The team car completed a lap: spreadsheet link. Raised by the record feed
// and by the supplier feed on its own thread; only the main thread lowers it.
extern std::atomic<bool> ExcelExportPending;
extern uint8_t ClassesChanged;      // a class was added or renamed: class sub-menus
