/*
 * Applies the class menu's choices and turns its unchecked items into the list of classes left
 * out, working through the menu interface alone so that no state is kept here.
 */
#include "windows/scoreboards/core/ScoreboardMenus.h"

#include <algorithm>

#include "common/Numeric.h"
#include "windows/frame/core/FrameCore.h"

void ScoreboardClassClick(IMenuItems& Menus, const std::string& Item, bool ClassesVisible, size_t ClassCount,
                          bool ExcludeOtherClasses) {
  const TClassMenuNames Names;
  const std::string All = "mnuAllClasses";
  if (Item == All) CheckAllClasses(Menus, All, Names);
  if (!ClassesVisible || ClassCount <= 1) return;
  bool AnyChecked = false;
  for (TMenuItem I : ClassItems(Menus, Names)) {
    if (!Menus.Checked(I)) continue;
    // Noted before the item may be unchecked, so the fallback below depends on what was checked on
    // entry, not on what is left.
    AnyChecked = true;
    if (ExcludeOtherClasses && Menus.Name(I) != Item) Menus.SetChecked(I, false);
  }
  if (!AnyChecked) CheckAllClasses(Menus, All, Names);
}

std::vector<std::string> ScoreboardExcludedClasses(const IMenuItems& Menus, bool ExcludeOtherClasses,
                                                   const std::string& TeamClass) {
  std::vector<std::string> Excluded;
  for (TMenuItem I : ClassItems(Menus))
    if (!Menus.Checked(I)) {
      const std::string Class = Menus.Caption(I);
      if (ExcludeOtherClasses && !TeamClass.empty() && Class == TeamClass) continue;
      Excluded.push_back(Class);
    }
  return Excluded;
}

std::optional<int32_t> ReadTopRow(const std::string& Answer) {
  int32_t N = 0;
  // Only whether the text parses is decided here; no range is applied to the number.
  if (!TryStrToInt(Answer, N)) return std::nullopt;
  return N;
}

std::string TopRowCaption(int32_t TopRow) { return "Top Row [" + std::to_string(TopRow) + "]"; }

std::string ScoreboardManualTitle(const std::string& Title) {
  // Other titles pass through unchanged, so it can be applied to a whole settings list.
  if (Title == "TOD") return "ElapsedTime";
  return Title == "LastTime" ? "LapTime" : Title;
}
