#pragma once
// The live windows' module: the alert popup ("TfrmAlert", the service
// IAlertWindow the main window shows its notices through) and the flag
// times window ("TfrmFlagTimes", toggled by "Flag Times"), made at start-up
// in that order.

#include "windows/frame/host/core/WindowModule.h"

TWindowModule LiveModule();
