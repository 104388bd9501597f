// Keys pressed on the X server itself, as a keyboard's keys arrive there
// (the XTest extension, loaded at run time): each key's press in order,
// then the releases in reverse. Keys by their X names ("Shift_L", "F9").
// False when the display or the extension is missing.
#pragma once

#include <string>
#include <vector>

bool PressOnServer(const std::vector<std::string>& Keys);
