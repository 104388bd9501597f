#pragma once
// A scoreboard's menu rules as plain functions: the class choice of the
// "Classes" sub-menu with "Exclude Other Classes", which classes the
// rebuild leaves out, the "Top Row" answer and caption, and the titles a
// settings section gives.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/core/MenuItems.h"

// A click on "All", on a class item or on "Exclude Other Classes"
// (UpdateMenuItem): "All" checks every class item and unchecks itself; then,
// while "Classes" is visible and more than one class exists, a checked class
// item stays checked only when "Exclude Other Classes" is off or it is the
// item clicked; when no class item was checked before, "All" is clicked.
void ScoreboardClassClick(IMenuItems& Menus, const std::string& Item, bool ClassesVisible, size_t ClassCount,
                          bool ExcludeOtherClasses);
// The classes the rebuild leaves out: those whose item is unchecked; with
// "Exclude Other Classes" never the team car's class (the fill shows that
// one alone, so unchecking it by the choice above would empty the board).
std::vector<std::string> ScoreboardExcludedClasses(const IMenuItems& Menus, bool ExcludeOtherClasses,
                                                   const std::string& TeamClass);
// "Top Row": the answer when it reads as an integer.
std::optional<int32_t> ReadTopRow(const std::string& Answer);
// The item's caption after a use: "Top Row [5]".
std::string TopRowCaption(int32_t TopRow);
// A title of the manual column set: "TOD" is written as "ElapsedTime", an
// old "LastTime" as "LapTime" (as the settings load reads it).
std::string ScoreboardManualTitle(const std::string& Title);
