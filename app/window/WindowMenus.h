#pragma once
// The main window's menus: the option and command rows of the shell's
// tables and the window's own items (file commands, the feed connection,
// replay, refresh, layout templates, themes, the announcement list's popup).

#include <vector>

#include "platform/ui/Menus.h"

std::vector<TMenuRow> MainWindowMenuRows();
std::vector<TMenuRow> ResultsPopupRows();
std::vector<TMenuRow> LiveSectionsPopupRows();
std::vector<TMenuRow> AnnouncementPopupRows();
