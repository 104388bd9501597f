#pragma once
// Derived state the windows read, worked out once after each drain of the
// feed buffer, for all windows, by the feed pump (with FeedBufferLock held):
// the team car's copy and index, and the team car's class bests where the
// class leader has an optimal lap but the class has none yet. Window
// refreshes only read what this leaves.

#include <string_view>

// Finds the team car in the live list and brings TeamCarInfo level with it
// (LevelCarCopy: every member but the lap lists). A copy without a number
// takes the list's first number (a team car of the settings that was not
// in the field yet is found once it runs); TeamCarIndex is the car's index,
// -1 when it is not in the list, and the copy then keeps what it had.
void RefreshTeamCarCopy(std::string_view TeamCars);

// RefreshTeamCarCopy of the list (the pump passes TeamCarNumbers), then, with "Exclude Other Classes"
// and the team car's class known: when the class leader has an optimal lap
// and the class's bests have no lap time yet, every car's section bests are
// propagated again (UpdateBestSection) so the class bests fill.
void UpdateDerivedState(std::string_view TeamCars);
