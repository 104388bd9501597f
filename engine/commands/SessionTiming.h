// The hand corrections of the live session's timing: the session status
// grid's double-click by column (start time, duration and total laps, flag
// resets, yellow laps, flag times, time-of-day offset) and the flag commands.
// Each store into LiveSession holds FeedBufferLock; no box is shown while it
// is held. A cancelled input box gives its default, which is stored again.
#pragma once

#include <functional>
#include <string>

class IUserPrompts;

// The columns of the session status grid.
enum : int {
  colTimeOfDay = 0,
  colSessionTime = 1,
  colTimeToGo = 2,
  colGreen = 3,
  colYellow = 4,
  colRed = 5,
};

// Runs the command of the grid column. Other columns do nothing.
void SetSessionDuration(int Column, IUserPrompts& Prompts);

// "Time Of Day Offset": hours added to shown times of day; a non-number
// keeps the offset.
void SetTODoffset(IUserPrompts& Prompts);

// The Track Status menu's "GREEN" and "YELLOW": only the flag letter.
void SetFlagGREEN();
void SetFlagYELLOW();

// Asks the supplier feed to send the session status again (leave and join
// the status topic) when its socket is connected; otherwise sends nothing.
void ChangeTrackStatus(const std::function<bool()>& SupplierConnected,
                       const std::function<void(const std::string& Command)>& SendCommand);
