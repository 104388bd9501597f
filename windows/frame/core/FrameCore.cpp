/*
 * Decides what the analysis windows do about settings, docking, sorting, sub-menus, car lists,
 * printing and CSV, without touching a widget. The functions keep no state of their own: the
 * caller passes in the menu, settings file, table or sort state to read or change. A title click
 * runs through ApplyTitleClick, SortIndexColumns and FindOrCreateSortIndex. FillClassesSubMenu
 * makes the class items that ClassChecked then reads and ClassChoiceClick changes and saves;
 * RatingItem has to make a rating's item before RatingCounts can find it checked.
 */
#include "windows/frame/core/FrameCore.h"

#include <unistd.h>

#include <algorithm>

#include "common/DateTime.h"
#include "common/Streams.h"
#include "common/StringHelpers.h"
#include "common/Tokens.h"
#include "platform/ini/IniFile.h"
#include "platform/prompts/UserPrompts.h"
#include "model/CompetitorRecords.h"
#include "windows/frame/core/DriverClassFile.h"
#include "windows/frame/grids/core/ResultsColouring.h"

// ---- Creation ----------------------------------------------------------------

bool DetachRequested(const std::vector<std::string>& Arguments) {
  // Arguments[0] is the program itself, hence the size test. Only the first real argument is
  // looked at, and "detach" may stand anywhere in it, in small letters.
  return Arguments.size() > 1 && Arguments[1].find("detach") != std::string::npos;
}

// The process id keeps the tables of two running copies apart: base "Laps" in process 4321 gives
// "T4321Laps".
std::string ResultTableName(const std::string& Base) { return "T" + std::to_string(::getpid()) + Base; }

// ---- Settings file -------------------------------------------------------------

std::string AnalysisSettingsFile(const std::string& GivenName, const std::string& SettingsBase,
                                 const std::string& ExecutableIni,
                                 const std::function<bool(const std::string&)>& Exists) {
  // A given name wins without a look at the disk. Of the other two the first that exists is taken;
  // when neither does, the main name is still returned, so the caller always has a file name to
  // work with.
  if (!GivenName.empty()) return GivenName;
  const std::string Main = SettingsBase + ".ini";
  if (Exists(Main)) return Main;
  if (!ExecutableIni.empty() && Exists(ExecutableIni)) return ExecutableIni;
  return Main;
}

std::string LayoutFilePath(const std::string& Name, const std::string& SettingsBase) {
  // A name with a "/" is a path already and stays as it is. Otherwise the file goes beside the
  // settings: "laps.txt" with base "/data/cfg/main" gives "/data/cfg/laps.txt", and a base without
  // "/" leaves the bare name.
  if (Name.find('/') != std::string::npos) return Name;
  const size_t Slash = SettingsBase.rfind('/');
  return (Slash == std::string::npos ? std::string() : SettingsBase.substr(0, Slash + 1)) + Name;
}

// ---- Docking -----------------------------------------------------------------

TDockTarget DockTargetFor(const std::string& DockSite) {
  if (DockSite == "pgMain") return TDockTarget::LiveSections;
  if (DockSite == "pgPageControl") return TDockTarget::DockHost;
  // Every other name ends here, the empty one of a section without "DockSite" included.
  return TDockTarget::Master;
}

void WriteFrameDockState(IniFile& Ini, const std::string& Section, const TFrameDockState& State,
                         bool WithParentClass, bool WithPlacement) {
  // Only the keys of the present state are written. Those of the other state stay in the section,
  // so a docked window's section can still hold its last floating placement, and "Docked" says
  // which keys count.
  Ini.WriteBool(Section, "Docked", State.Docked);
  if (State.Docked) {
    Ini.WriteString(Section, "DockSite", State.DockSite);
    if (WithParentClass) Ini.WriteString(Section, "DockParentClass", State.DockParentClass);
  } else if (WithPlacement) {
    Ini.WriteInteger(Section, "Left", State.Left);
    Ini.WriteInteger(Section, "Top", State.Top);
    Ini.WriteInteger(Section, "Width", State.Width);
    Ini.WriteInteger(Section, "Height", State.Height);
  }
  Ini.WriteBool(Section, "Visible", State.Visible);
}

TFrameDockState ReadFrameDockState(const IniFile& Ini, const std::string& Section, const TFrameDockState& Current) {
  TFrameDockState S = Current;
  S.Docked = Ini.ReadBool(Section, "Docked", false);
  S.DockSite = Ini.ReadString(Section, "DockSite", "");
  S.DockParentClass = Ini.ReadString(Section, "DockParentClass", "");
  // A missing placement key keeps the window's current value, so a section saved while docked does
  // not move or resize it. "Docked" and "Visible" do not fall back on Current: without their keys
  // the window reads as floating and hidden.
  S.Left = Ini.ReadInteger(Section, "Left", Current.Left);
  S.Top = Ini.ReadInteger(Section, "Top", Current.Top);
  S.Width = Ini.ReadInteger(Section, "Width", Current.Width);
  S.Height = Ini.ReadInteger(Section, "Height", Current.Height);
  S.Visible = Ini.ReadBool(Section, "Visible", false);
  return S;
}

TDropPlan PlanDrop(bool TargetDocked, bool DockingLocked, bool HostExists, int32_t HostPages) {
  TDropPlan P;
  // A docked target or locked docking gives the plan as TDropPlan starts out; the caller then has
  // nothing to carry out.
  if (TargetDocked || DockingLocked) return P;
  P.Dock = true;
  P.MakeHost = !HostExists;
  // A new host, or one without pages, has to take the target window as well as the dropped one. A
  // host that already has pages does not take the target. HostPages counts only when HostExists is
  // true.
  P.HostTakesTarget = !HostExists || HostPages == 0;
  return P;
}

TFrameRect ClampToDesktop(const TFrameRect& Window, const TFrameRect& Desktop) {
  TFrameRect R = Window;
  // The near edge is applied first and the far edge last, so the far edge wins. On a desktop from
  // 0 to 1920 a window 400 wide at 1800 moves to 1520, and one at -50 moves to 0. Width and height
  // are never changed.
  R.Left = std::min(std::max(Window.Left, Desktop.Left), Desktop.Left + Desktop.Width - Window.Width);
  R.Top = std::min(std::max(Window.Top, Desktop.Top), Desktop.Top + Desktop.Height - Window.Height);
  return R;
}

// ---- Title-click sort ---------------------------------------------------------

namespace {
// A sort text is a field name, followed by " DESC" when the order is descending.
bool IsDescending(const std::string& Sort) { return Sort.find("DESC") != std::string::npos; }

// The field of a sort text: "DESC" removed, trimmed.
std::string SortFieldName(const std::string& Sort) {
  std::string F = Sort;
  if (const size_t At = F.find("DESC"); At != std::string::npos) F.erase(At, 4);
  return Trim(F);
}
}  // namespace

bool ApplyTitleClick(TSortState& State, const std::string& Field, const std::function<bool(const std::string&)>& HasField) {
  if (Field.empty() || !HasField || !HasField(Field)) return false;
  // A new field starts ascending and the old sort text becomes the second key, direction included.
  // Clicks on "Lap", "Lap" and "Driver" give "Lap", "Lap DESC", then "Driver" with "Lap DESC" as
  // the previous one. A repeated click only turns the direction and leaves the previous key alone.
  if (SortFieldName(State.SortField) != Field) {
    State.PreviousSortField = State.SortField;
    State.SortField = Field;
  } else {
    State.SortField = IsDescending(State.SortField) ? Field : Field + " DESC";
  }
  return true;
}

std::vector<DbIndexColumn> SortIndexColumns(const TSortState& State) {
  std::vector<DbIndexColumn> Columns;
  const std::string First = SortFieldName(State.SortField);
  // Without a first field there is no sort at all, even if a previous field is set.
  if (First.empty()) return Columns;
  Columns.push_back({First, IsDescending(State.SortField), true});
  const std::string Second = SortFieldName(State.PreviousSortField);
  // A second key on the same field could not change the order, so it is left out; the comparison
  // ignores case.
  if (!Second.empty() && !SameText(Second, First)) Columns.push_back({Second, IsDescending(State.PreviousSortField), true});
  return Columns;
}

std::string FindOrCreateSortIndex(DbTable& Table, const TSortState& State) {
  const std::vector<DbIndexColumn> Columns = SortIndexColumns(State);
  // An empty result means the table's current index was left as it was, here and when both
  // attempts below fail.
  if (Columns.empty()) return {};
  std::string Name;
  try {
    Name = Table.FindOrCreateIndex(Columns);
  } catch (const DbError&) {
    // The previous key may name a field the table no longer has: the clicked
    // field alone still sorts.
    try {
      // Columns is not empty here, so front() is valid; it is the clicked field with its
      // direction.
      Name = Table.FindOrCreateIndex({Columns.front()});
    } catch (const DbError&) {
      return {};
    }
  }
  Table.SetIndexName(Name);
  return Name;
}

bool SelectIndex(DbTable& Table, TSortState& State, const std::string& Field) {
  if (!ApplyTitleClick(State, Field, [&](const std::string& F) { return Table.HasField(F); })) return false;
  // The name is not looked at: true means the click changed State, even if no index could be made
  // for it.
  FindOrCreateSortIndex(Table, State);
  return true;
}

// ---- Class sub-menu -------------------------------------------------------------

namespace {
TMenuItem ChildByCaption(const IMenuItems& Menus, TMenuItem Parent, const std::string& Caption) {
  // Both captions go through PlainCaption and are compared without case, so a class or rating is
  // found by its text and not by its item name. The first match wins.
  const std::string Plain = PlainCaption(Caption);
  for (TMenuItem I : Menus.Children(Parent))
    if (SameText(PlainCaption(Menus.Caption(I)), Plain)) return I;
  return NoMenuItem;
}

bool IsFixed(const IMenuItems& Menus, TMenuItem Item, const TClassMenuNames& Names) {
  const std::string N = Menus.Name(Item);
  return std::find(Names.Fixed.begin(), Names.Fixed.end(), N) != Names.Fixed.end();
}

bool KnownClass(const std::vector<std::string>& Classes, const std::string& Name) {
  const std::string T = Trim(Name);
  // A blank name is no class, even if the list holds a blank entry.
  if (T.empty()) return false;
  return std::any_of(Classes.begin(), Classes.end(), [&](const std::string& C) { return SameText(Trim(C), T); });
}
}  // namespace

std::vector<TMenuItem> ClassItems(const IMenuItems& Menus, const TClassMenuNames& Names) {
  std::vector<TMenuItem> Out;
  const TMenuItem Classes = Menus.Find(Names.Classes);
  if (Classes == NoMenuItem) return Out;
  // Hidden items are included, so whoever checks or saves the class items also reaches classes
  // that are not in the present session.
  for (TMenuItem I : Menus.Children(Classes))
    if (!IsFixed(Menus, I, Names)) Out.push_back(I);
  return Out;
}

void FillClassesSubMenu(IMenuItems& Menus, const TClassMenuContext& C) {
  const TClassMenuNames& N = C.Names;
  // With fewer than two classes there is nothing to choose between.
  const bool Few = C.Classes.size() < 2;
  if (Few) {
    switch (C.Window) {
      case TClassMenuWindow::LapTimes:
      case TClassMenuWindow::BestLap:
      case TClassMenuWindow::LapChartGraph:
      case TClassMenuWindow::SplitAnalysis:
      case TClassMenuWindow::TrapSpeeds:
      case TClassMenuWindow::Scoreboard:
        SetVisible(Menus, N.Classes, false);
        break;
      case TClassMenuWindow::LapChart:
        // The class colours are switched off as well as hidden, since the user could no longer
        // uncheck them. "Exclude other classes" is only hidden and keeps its check.
        SetChecked(Menus, N.UseClassColors, false);
        SetVisible(Menus, N.UseClassColors, false);
        SetVisible(Menus, N.Classes, false);
        SetVisible(Menus, N.ExcludeOtherClasses, false);
        break;
      case TClassMenuWindow::DriveTimes:
      case TClassMenuWindow::DriverPerformance:
        break;
    }
    return;
  }
  SetVisible(Menus, N.Classes, true);
  if (C.Window == TClassMenuWindow::LapChart) {
    SetVisible(Menus, N.UseClassColors, true);
    SetVisible(Menus, N.ExcludeOtherClasses, true);
  }
  if (C.Window == TClassMenuWindow::LapTimes && !C.TeamClassName.empty())
    SetCaption(Menus, N.MyClass, "My Class (" + C.TeamClassName + ")");
  const TMenuItem Classes = Menus.Find(N.Classes);
  if (Classes == NoMenuItem) return;
  // Items of classes no longer present are hidden and not removed, so their checks are still there
  // when the class comes back.
  for (TMenuItem I : ClassItems(Menus, N))
    if (PlainCaption(Menus.Caption(I)) != "All" && !KnownClass(C.Classes, PlainCaption(Menus.Caption(I))))
      Menus.SetVisible(I, false);
  // Until a window has a section of its own, new items take their checks from "frmMain". Once the
  // section exists it alone counts, and a class missing from it starts checked. The scoreboard
  // reads its own section in either case.
  const bool OwnSection =
      C.Window == TClassMenuWindow::Scoreboard || (C.ClassMenus && C.ClassMenus->SectionExists(C.FormName));
  for (const std::string& Name : C.Classes) {
    if (C.Window == TClassMenuWindow::DriverPerformance ? Trim(Name).empty() : Name.empty()) continue;
    // An item already there is only shown; its check stays as the user left it. This also catches
    // a name listed twice, as the second one finds the item made for the first.
    if (const TMenuItem Found = ChildByCaption(Menus, Classes, Name)) {
      Menus.SetVisible(Found, true);
      continue;
    }
    const std::string ItemName = ClassItemName(Name);
    bool Checked = true;
    // The lap chart's items, and those made without a ClassMenus file, start checked.
    if (C.Window != TClassMenuWindow::LapChart && C.ClassMenus)
      Checked = C.ClassMenus->ReadBool(OwnSection ? C.FormName : std::string("frmMain"), ItemName, true);
    Menus.AddItem(Classes, ItemName, Name, Checked);
  }
}

bool ClassChecked(const IMenuItems& Menus, const std::string& ClassName, const TClassMenuNames& Names) {
  const TMenuItem Classes = Menus.Find(Names.Classes);
  if (Classes == NoMenuItem) return false;
  const TMenuItem I = ChildByCaption(Menus, Classes, ClassName);
  // A class without an item counts as unchecked. A fixed item with the same caption does not stand
  // in for a class.
  return I != NoMenuItem && !IsFixed(Menus, I, Names) && Menus.Checked(I);
}

void CheckAllClasses(IMenuItems& Menus, const std::string& AllItem, const TClassMenuNames& Names) {
  for (TMenuItem I : ClassItems(Menus, Names)) Menus.SetChecked(I, true);
  // Done after the loop, so the "all" item ends unchecked even if it is itself among the class
  // items.
  if (!AllItem.empty()) SetChecked(Menus, AllItem, false);
}

void SelectOnlyMyClass(IMenuItems& Menus, const std::string& TeamClassName, const TClassMenuNames& Names) {
  // The comparison is exact, case included, and every other class item loses its check. When no
  // item matches, none is left checked and ClassChoiceClick goes back to all classes.
  for (TMenuItem I : ClassItems(Menus, Names)) Menus.SetChecked(I, PlainCaption(Menus.Caption(I)) == TeamClassName);
}

void SaveClassChecks(const IMenuItems& Menus, IniFile& ClassMenus, const std::string& FormName,
                     const TClassMenuNames& Names) {
  for (TMenuItem I : ClassItems(Menus, Names)) ClassMenus.WriteBool(FormName, Menus.Name(I), Menus.Checked(I));
}

bool ClassChoiceClick(IMenuItems& Menus, const std::string& Item, size_t ClassCount, IniFile& ClassMenus,
                      const std::string& FormName, const std::string& AllItem, const std::string& TeamClassName,
                      const TClassMenuNames& Names) {
  // These two commands change the checks before the test below, so they take effect even when the
  // function returns false and saves nothing.
  if (!AllItem.empty() && Item == AllItem) CheckAllClasses(Menus, AllItem, Names);
  if (Item == Names.MyClass) SelectOnlyMyClass(Menus, TeamClassName, Names);
  const TMenuItem Classes = Menus.Find(Names.Classes);
  if (Classes == NoMenuItem || !Menus.Visible(Classes) || ClassCount < 2) return false;
  SaveClassChecks(Menus, ClassMenus, FormName, Names);
  const std::vector<TMenuItem> Items = ClassItems(Menus, Names);
  if (std::none_of(Items.begin(), Items.end(), [&](TMenuItem I) { return Menus.Checked(I); })) {
    // At least one class is always chosen.
    CheckAllClasses(Menus, AllItem, Names);
    // The first save stored every item as unchecked; this one replaces those values, so the file
    // agrees with the menu.
    SaveClassChecks(Menus, ClassMenus, FormName, Names);
  }
  return true;
}

// ---- Driver ratings sub-menu -------------------------------------------------------

TMenuItem RatingItem(IMenuItems& Menus, const std::string& Rating, const TDriverClassFile* Store,
                     const std::string& Section, const TRatingMenuNames& Names) {
  const TMenuItem Ratings = Menus.Find(Names.Ratings);
  if (Ratings == NoMenuItem) return NoMenuItem;
  if (const TMenuItem Found = ChildByCaption(Menus, Ratings, Rating)) return Found;
  // Two ratings whose texts give the same name (or a name the menu holds
  // already) keep apart: the later one's name gets "_" + n.
  const std::string Base = RatingItemName(Rating);
  std::string ItemName = Base;
  // Ratings "A B" and "AB" both give "mnuAB"; the one met second becomes "mnuAB_1".
  for (int N = 1; Menus.Find(ItemName) != NoMenuItem; ++N) ItemName = Base + "_" + std::to_string(N);
  // Read under the final name, which is also the key SaveRatingClick writes, so two ratings of
  // like name have separate checks. Without a store the item starts checked.
  const bool Checked = !Store || Store->RatingChecked(Section, ItemName);
  return Menus.AddItem(Ratings, ItemName, Rating, Checked);
}

std::vector<TMenuItem> RatingItems(const IMenuItems& Menus, const TRatingMenuNames& Names) {
  std::vector<TMenuItem> Out;
  const TMenuItem Ratings = Menus.Find(Names.Ratings);
  if (Ratings == NoMenuItem) return Out;
  for (TMenuItem I : Menus.Children(Ratings))
    if (Menus.Name(I) != Names.All) Out.push_back(I);
  return Out;
}

bool RatingCounts(const IMenuItems& Menus, const std::string& Rating, const TRatingMenuNames& Names) {
  // While "All" is checked the single items do not matter. Otherwise a rating that has no item yet
  // does not count, which is why RatingItem has to come first.
  if (IsChecked(Menus, Names.All)) return true;
  const TMenuItem Ratings = Menus.Find(Names.Ratings);
  if (Ratings == NoMenuItem) return false;
  const TMenuItem I = ChildByCaption(Menus, Ratings, Rating);
  return I != NoMenuItem && Menus.Checked(I);
}

bool IsRatingItem(const IMenuItems& Menus, TMenuItem Item, const TRatingMenuNames& Names) {
  const TMenuItem Ratings = Menus.Find(Names.Ratings);
  // Any direct child of the sub-menu passes, an "All" item in it too, so its check is saved like
  // the others.
  return Item != NoMenuItem && Ratings != NoMenuItem && Menus.Parent(Item) == Ratings;
}

bool SaveRatingClick(const IMenuItems& Menus, TMenuItem Item, TDriverClassFile& Store, const std::string& Section,
                     const TRatingMenuNames& Names) {
  if (!IsRatingItem(Menus, Item, Names)) return false;
  Store.SetRatingChecked(Section, Menus.Name(Item), Menus.Checked(Item));
  return true;
}

// ---- Section names ---------------------------------------------------------------

std::vector<std::string> AliasTitles(const std::vector<std::string>& Titles, const TTrackSectionNames& Sections) {
  // The grids' own rule of which title names a section.
  TGridPaintFacts Facts;
  Facts.SectionNames = Sections.Names;
  Facts.SectionAliases = Sections.Aliases;
  std::vector<std::string> Out = Titles;
  for (std::string& T : Out) {
    const int32_t Sec = Facts.FindSection(T);
    // A title that names no section, or one beyond the end of the alias list, stays as it is. The
    // result has the same number of titles in the same order, so it still fits the grid's columns.
    if (Sec >= 0 && static_cast<size_t>(Sec) < Sections.Aliases.size()) T = Sections.Aliases[static_cast<size_t>(Sec)];
  }
  return Out;
}

// ---- Car lists -----------------------------------------------------------------

TCarList BuildCarList(const std::vector<TCompetitorInfo>& View, const TCarListRules& R) {
  TCarList L;
  // The commas around list and number make only whole numbers match: car "2" is not found in
  // ",12,22,". The team list must therefore have no blanks beside its commas.
  const std::string Team = "," + R.TeamCars + ",";
  for (const TCompetitorInfo& Car : View) {
    bool Add = Team.find("," + Car.Number + ",") != std::string::npos;
    if (!Add && R.AddSelected && Car.Selected) Add = true;
    if (!Add && R.ShowAllCars) {
      // Team cars and selected cars are in already, whatever their class; the class rules decide
      // only about the rest. With other classes excluded, a team without a known class adds none
      // of them.
      if (R.ExcludeOtherClasses)
        Add = !R.TeamClassName.empty() && R.TeamClassIndex >= 0 && Car.ClassIndex == R.TeamClassIndex;
      else
        Add = R.ClassChecked && R.ClassChecked(Car.ClassName);
    }
    if (Add) L.Cars.push_back(Car.Number);
  }
  // An empty list is reported to the caller and not filled here.
  L.CheckShowAllCars = L.Cars.empty();
  return L;
}

std::string CarListDefault(const std::vector<std::string>& Cars) {
  std::string Out;
  // The list ends in a comma, as in "12,34,"; AddCarsFromAnswer skips the empty piece this leaves.
  for (const std::string& C : Cars) Out += C + ",";
  return Out;
}

void AddCarsFromAnswer(std::vector<std::string>& Cars, const std::string& Answer,
                       const std::vector<TCompetitorInfo>& View) {
  std::string Text = Answer;
  const std::string Upper = UpperCase(Answer);
  if (const size_t At = Upper.find("CLASS="); At != std::string::npos) {
    // The class name runs to the end of the answer, so it has to come last. With cars 7 and 9 in
    // class GT3, "12,class=gt3" becomes "12,class=gt3,7,9" and adds 12, 7 and 9.
    const std::string Wanted = Trim(Upper.substr(At + 6));
    for (const TCompetitorInfo& Car : View)
      if (UpperCase(Trim(Car.ClassName)) == Wanted) Text += "," + Car.Number;
  }
  while (!Text.empty()) {
    const std::string Number = Trim(NextToken(Text, ","));
    // "CLASS=..." itself and empty pieces are not car numbers.
    if (Number.empty() || UpperCase(Number).find("CLASS=") != std::string::npos) continue;
    // A car already listed keeps its place; new ones go to the end in the order given.
    if (std::find(Cars.begin(), Cars.end(), Number) == Cars.end()) Cars.push_back(Number);
  }
}

// ---- Print, CSV ------------------------------------------------------------------

std::string PrintHeadText() { return "Korvane V&K Analysis Module (ORVA Vestral) - Race Timing and Scoring Analysis"; }

std::string PrintTitle(const std::string& Caption, const std::string& EventName, const std::string& TrackName,
                       double Now) {
  return Caption + " " + EventName + "-" + TrackName + " (Printed at:" + FormatDateTime("yyyy-mm-dd hh:nn:ss", Now) +
         ")";
}

// At least one row stays free to scroll: 20 rows give 8 fixed ones, 5 rows give 4. RowCount must
// be 1 or more, or the result is negative.
int32_t FixedRowsAfterPrint(int32_t RowCount) { return std::min<int32_t>(8, RowCount - 1); }

std::string CsvFileTypes(TCsvWindow Window) {
  switch (Window) {
    case TCsvWindow::LapTimes:
    case TCsvWindow::LineChart:
      return "CSV file|*.csv|All Files|*.*";
    case TCsvWindow::TimeCard:
      return "CSV files|*.csv|All Files|*.*";
    case TCsvWindow::Other:
      break;
  }
  return "CSV|*.csv|All Files|*.*";
}

TFileRequest CsvSaveRequest(TCsvWindow Window) {
  TFileRequest R;
  switch (Window) {
    case TCsvWindow::LapTimes:
      R.Caption = "Save LapTimes as CSV file";
      R.DefaultExt = "csv";
      break;
    case TCsvWindow::LineChart:
      R.Caption = "Save LapTimes as CSV file";
      R.DefaultExt = ".csv";
      break;
    case TCsvWindow::TimeCard:
      R.Caption = "Save CSV File";
      R.DefaultExt = "csv";
      break;
    case TCsvWindow::Other:
      R.Caption = "Save CSV";
      R.DefaultExt = "csv";
      break;
  }
  // The dialog's form of the type list, the first type first (selected).
  std::vector<TFileType> Types;
  // "CSV|*.csv|All Files|*.*" is taken apart into names and masks, then joined as "CSV
  // (*.csv);;All Files (*.*)", the form Qt's file dialogs read.
  FillFileTypes(Types, CsvFileTypes(Window));
  for (const TFileType& T : Types) {
    if (!R.Filter.empty()) R.Filter += ";;";
    R.Filter += T.DisplayName + " (" + T.FileMask + ")";
  }
  return R;
}
