#pragma once
// One row of a menu table (see platform/ui/Menus.h): plain data, so that the
// headless menu model and the window's menu builder read the same tables.

#include <string>

// Every member has an initializer: a row written with designated initializers
// leaves the others at these values.
struct TMenuRow {
  std::string Parent{};
  int Position = 0;
  std::string Name{};
  std::string Caption{};
  std::string ShortCut{};
  std::string Hint{};
  bool Checkable = false;
  int RadioGroup = 0;
  bool Checked = false;
  bool Visible = true;
  bool Enabled = true;
  // A sub-menu even while no row sits under it: its items are added at run
  // time (a row with rows under it is one anyway).
  bool SubMenu = false;
};
