#pragma once
// The spreadsheet link's module: the link window, made hidden at start-up
// and shown by "Export to Excel", its settings reloaded by "Load Settings",
// and the feed side's hooks of the link.

#include "windows/frame/host/core/WindowModule.h"

TWindowModule SpreadsheetModule();
