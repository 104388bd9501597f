#pragma once
// An ini file read from a text, as the layout tests write their settings.

#include <string>

#include "platform/ini/IniFile.h"

inline IniFile IniOf(const std::string& Text) {
  IniFile I;
  I.LoadFromString(Text);
  return I;
}
