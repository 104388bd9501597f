#pragma once
// The time cards' module: the start-up card, the cards made by ShowTimeCard
// in the registry's time card list, and the time card service the other
// windows and the main window's time card pass reach them through.

#include "windows/frame/host/core/WindowModule.h"

TWindowModule TimeCardsModule();
