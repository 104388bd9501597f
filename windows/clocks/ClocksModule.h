#pragma once
// The clock windows' module: the factory of the registry's clock list (the
// shell numbers, loads, saves and frees the clocks; "Add Custom Popup"
// makes one), each clock's part in the settings save, and the clocks'
// service, which moves a linked clock with the track map.

#include "windows/frame/host/core/WindowModule.h"

TWindowModule ClocksModule();
