/*
 * Keeps two lists of column keys in step with a grid layout: the keys still on offer and the keys
 * in use. LoadResultsLists rebuilds the used list from the layout, and the add, remove and move
 * calls then change lists and layout together, so a caller passes the same pair to each of them
 * and hands the edited layout on afterwards. A title the grid holds twice appears once after a
 * load, which is why list positions are turned into column positions by title and not used
 * directly. Separate functions build custom keys and turn a key into its hint text.
 */
#include "windows/setup/core/ResultsFields.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "common/StringHelpers.h"

namespace {

struct THint {
  const char* Key;
  const char* Text;
};

// Keys are matched exactly, case included, and the table is scanned from the top, so a second
// entry with the same key would not be reached.
const THint kHints[] = {
    {"CK", "Check box to select competitor for other reports."},
    {"P", "Position"},
    {"Nr", "Car Number"},
    {"Name", "Driver Name"},
    {"FL", "Fast Lap"},
    {"FastTime", "Fast Lap Time"},
    {"BestSpeed", "Fast Lap Speed"},
    {"LapTime", "Last Lap Time"},
    {"LastTime", "Last Lap Time"},
    {"Laps", "Laps Completed"},
    {"LastSpeed", "Last Lap Speed"},
    {"Pace", "Last Lap Delta to P1"},
    {"± FLT", "Delta to Fast Lap Time"},
    {"Gap", "Delta to preceding car"},
    {"Gap SPD", "Delta in speed to preceding car"},
    {"GapOnTrack", "Delta to previous car on track, time behind previous car"},
    {"GapToNext", "Delta to next car on track, time ahead of next car"},
    {"ElapsedTime", "ElapsedTime of last S/F crossing"},
    {"PTS", "Points if race ended with current results"},
    {"PTime", "Previous Fast Lap Time"},
    {"± PT", "Delta to Previous Fast Lap Time"},
    {"PIC", "Place In Class"},
    {"CLASS", "Class Name"},
    {"STINT", "Elapsed Time of Current Stint"},
    {"Diff", "Delta to P1"},
    {"Diff SPD", "Delta to P1 in speed"},
    {"Gap2Us", "Gap to Team Car"},
    {"Pits", "Number of Pit Stops made"},
    {"LSP", "Laps Since Pit"},
    {"LapsDown", "Laps down to P1"},
    {"OR", "Overall Rank"},
    {"BestTime", "Best Overall Lap Time"},
    {"Status", "Competitor Status"},
    {"St", "Start Position"},
    {"Led", "Number of Laps Led"},
    {"MNT", "Number of Driving Moments"},
    {"P2P", "Push To Pass"},
    {"Tire", "Current Tire Type on Car"},
    {"TireLaps", "Laps Per Tire Type for Primary/Alternate/Wet"},
    {"LPit", "Lap of Last Pit Stop"},
    {"Outing Laps", "Visual display of laps since last pit"},
    {"MSP", "Distance since Pit Stop"},
    {"ThisPit", "Pit Lane time for current or latest pit stop"},
    {"LastPit", "Pit Lane time for previous pit stop"},
    {"QWU", "Oval Qualfying Warm Up Lap Time/Speed"},
    {"QL1", "Oval Qualfiying Lap 1 Time/Speed"},
    {"QL2", "Oval Qualfiying Lap 2 Time/Speed"},
    {"QL3", "Oval Qualfiying Lap 3 Time/Speed"},
    {"QL4", "Oval Qualfiying Lap 4 Time/Speed"},
    {"QTotal", "Oval Qualifying Total Lap Times or Average Lap Speed"},
    {"QLTime", "Oval Qualifying Average Lap Time"},
    {"QSpeed", "Oval Qualifying Average Lap Speed"},
    {"QStatus", "Qualifying Status"},
    {"QLaps", "Number of Qualifying Laps Completed"},
    {"QRank", "Qualfying Rank"},
    {"QAttempt", "Oval Qualifying Attempt Number"},
    {"QDay", "Oval Qualifying Day of attempt"},
    {"QTarget", "Lap Time required to match each competitor for current qualifier"},
    {"QTotal+", "Projected Qualifying Total Time or Average Speed"},
    {"Tow FL", "minimum Gap On Track for Fast Lap, used to guage tow factor of Fast Lap"},
    {"Tow LL", "minimum Gap On Track for Last Lap, used to guage tow factor of Last Lap"},
    {"Proj.", "Projected Lap Time/Speed"},
    {"P+", "Projected Rank based on Projected Lap Time/Speed"},
    {"NTFLap", "Non-Tow Fast Lap"},
    {"NTFTime", "Non-Tow Fast Lap Time"},
    {"NTFSpeed", "Non-Tow Fast Lap Speed"},
    {"NTR", "Non-Tow Rank"},
    {"Team", "Team Name"},
    {"Engine", "Engine Supplier"},
    {"MaxL", "Maximum Laps possible for competitor based on Time Remaining/Leader Laps"},
    {"L2G", "Maximum Laps To Go for competitor based on Time Remaining/Leader Laps"},
    {"RollAvg", "Rolling Lap Average, average of last x number of laps"},
    {"BP", "Best Position in session"},
    {"WP", "Worst Position in session"},
    {"CLSDiff", "Gap to class leader"},
    {"CLSGap", "Gap to previous car in class"},
    {"Optimal", "Optimal Lap Time"},
    {"LP+", "Live Projected Rank, including Projected Lap Times of active competitors"},
    {"TrackGap2Us", "Gap to team car on track"},
    {"BehindUs", "time ahead of team car on track"},
    {"AheadUs", "time behind of team car on track"},
    {"LTR", "Lap Time Remaining, time remaining in current lap compared to selected base lap"},
    {"LLR", "Last Lap Rank"},
    {"TSP", "Time Since Pit"},
    {"BRollLap", "Best Rolling Lap Time"},
    {"TopSpeed", "Top Speed of any speed trap in session"},
    {"LastTrap", "Top Speed of any speed trap on last lap"},
    {"Imp", "Positions improved since start of race"},
    {"Passes", "Passes on track"},
    {"LST", "Laps Since Tires"},
    {"TCL", "Tire Change Lap"},
    {"GLSP", "Green Laps Since Pit"},
    {"LSP_MAX", "Maximum Laps Since Pit"},
    {"LSP_LAST", "Previous Laps Since Pit"},
    {"%LED", "% Laps Led"},
    {"%COMP", "% Laps Completed"},
    {"ARank", "Average Rank"},
    {"± LastStop", "Change in position since last stop"},
    {"± Restart", "Total Change in position on Restarts"},
};

struct TKind {
  const char* Prefix;
  const char* Text;
};
// Longer prefixes first, so "BLD_" is not read as "BL_".
const TKind kKinds[] = {{"BLD_", " - Best Lap Sector time/speed delta to leader for "},
                        {"BSD_", " - Best Sector time/speed delta to leader for "},
                        {"BL_", " - Best Lap Sector time/speed for "},
                        {"BS_", " - Best Sector time/speed for "}};

// compare clips the range to the length of S, so a key shorter than the prefix simply fails to
// match: "BL" does not start with "BL_".
bool StartsWith(const std::string& S, std::string_view Prefix) { return S.compare(0, Prefix.size(), Prefix) == 0; }

// The position in the field list decides where a removed key returns to in Available; -1 marks a
// key that list does not hold.
int32_t StandardIndex(const std::string& Key) {
  const auto List = ResultsFieldList();
  for (size_t I = 0; I < List.size(); ++I)
    if (List[I] == Key) return static_cast<int32_t>(I);
  return -1;
}

bool Listed(const std::vector<std::string>& List, std::string_view Key) {
  return std::find(List.begin(), List.end(), Key) != List.end();
}

// Turns a list entry into a grid column by its title. The comparison ignores case, whereas
// StandardIndex and Listed compare exactly. The first of several equal titles wins, and -1 means
// that no column carries the key.
int32_t FirstColumnOf(const TColumnLayout& Layout, const std::string& Key) {
  for (size_t I = 0; I < Layout.Columns.size(); ++I)
    if (SameText(Layout.Columns[I].Title, Key)) return static_cast<int32_t>(I);
  return -1;
}

}  // namespace

std::string ResultsFieldHint(const std::string& Key) {
  // The table goes first because its keys can contain the later patterns: "NTFTime" holds "FTime"
  // and would otherwise read as "NT fastest lap time".
  for (const THint& H : kHints)
    if (Key == H.Key) return Key + " - " + H.Text;
  // The 4 is the length of "TOP_", so "TOP_5" gives "TOP_5 - Average of top 5 lap".
  if (StartsWith(Key, "TOP_")) return Key + " - Average of top " + Key.substr(4) + " lap";
  for (const TKind& K : kKinds)
    if (StartsWith(Key, K.Prefix)) return Key + K.Text + Key.substr(std::string_view(K.Prefix).size());
  // Something must stand before "FTime", so a key that begins with it is returned unchanged.
  // "T1FTime" becomes "T1FTime - T1 fastest lap time".
  if (const size_t At = Key.find("FTime"); At != std::string::npos && At >= 1) {
    std::string Rest = Key;
    // The search restarts at the beginning after each erase, so an occurrence formed by joining
    // the two remaining pieces is removed too.
    for (size_t P = Rest.find("FTime"); P != std::string::npos; P = Rest.find("FTime")) Rest.erase(P, 5);
    return Key + " - " + Rest + " fastest lap time";
  }
  return Key;
}

bool LoadResultsLists(TResultsFieldLists& Lists, TColumnLayout& Layout) {
  bool Changed = false;
  // Runs from the last column to the first, so a deletion does not shift the columns still to be
  // visited. Titles "", "P", "" end as "P" alone; with three empty titles the first column
  // survives, because the size test stops the loop at one.
  for (size_t I = Layout.Columns.size(); I-- > 0 && Layout.Columns.size() > 1;)
    if (Layout.Columns[I].Title.empty()) {
      DeleteColumn(Layout, static_cast<int32_t>(I));
      Changed = true;
    }
  // Selected is rebuilt on every load, while Available keeps its present entries and order and
  // only gains keys.
  Lists.Selected.clear();
  for (const TColumnEntry& C : Layout.Columns)
    if (!Listed(Lists.Selected, C.Title)) Lists.Selected.push_back(C.Title);
  for (std::string_view Key : ResultsFieldList())
    if (!Listed(Lists.Selected, Key) && !Listed(Lists.Available, Key)) Lists.Available.emplace_back(Key);
  return Changed;
}

void AppendResultsKey(TResultsFieldLists& Lists, TColumnLayout& Layout, const std::string& Key) {
  const std::string Title = ResultsFieldTitle(Key);
  Lists.Selected.push_back(Title);
  // The -1 asks for a column at the end; the returned position is then given the title, so list
  // and grid receive the same spelling.
  const int32_t At = InsertColumn(Layout, -1);
  ChangeResultsField(Layout, At, Title);
}

bool AddResultsField(TResultsFieldLists& Lists, TColumnLayout& Layout, int32_t Index) {
  // An index of -1, as for a list with no selection, is refused before either the lists or the
  // layout change.
  if (Index < 0 || Index >= static_cast<int32_t>(Lists.Available.size())) return false;
  const std::string Key = Lists.Available[static_cast<size_t>(Index)];
  AppendResultsKey(Lists, Layout, Key);
  Lists.Available.erase(Lists.Available.begin() + Index);
  return true;
}

bool RemoveResultsField(TResultsFieldLists& Lists, TColumnLayout& Layout, int32_t Index) {
  if (Index < 0 || Index >= static_cast<int32_t>(Lists.Selected.size())) return false;
  const std::string Key = Lists.Selected[static_cast<size_t>(Index)];
  // A key outside the field list skips this block: it disappears from Selected and is not offered
  // in Available.
  if (const int32_t S = StandardIndex(Key); S >= 0) {
    const auto List = ResultsFieldList();
    auto Place = Lists.Available.begin();
    // Walks back through the field list to the closest earlier key that Available holds. With a
    // field list A, B, C, D and Available A, D, removing C tries B, finds A and inserts after it,
    // giving A, C, D. If none is found, Place stays at the front.
    for (int32_t I = S - 1; I >= 0; --I) {
      auto It = std::find(Lists.Available.begin(), Lists.Available.end(), List[static_cast<size_t>(I)]);
      if (It != Lists.Available.end()) {
        Place = It + 1;
        break;
      }
    }
    Lists.Available.insert(Place, Key);
  }
  DeleteColumn(Layout, FirstColumnOf(Layout, Key));
  Lists.Selected.erase(Lists.Selected.begin() + Index);
  return true;
}

int32_t MoveResultsField(TResultsFieldLists& Lists, TColumnLayout& Layout, int32_t Index, int32_t Delta) {
  const int32_t To = Index + Delta;
  const int32_t Count = static_cast<int32_t>(Lists.Selected.size());
  // Moving the first entry up or the last one down fails here, so nothing wraps round.
  if (Index < 0 || Index >= Count || To < 0 || To >= Count) return -1;
  // A key the grid holds twice is listed once, at its first column.
  const int32_t From = FirstColumnOf(Layout, Lists.Selected[static_cast<size_t>(Index)]);
  const int32_t Target = FirstColumnOf(Layout, Lists.Selected[static_cast<size_t>(To)]);
  // When either key has no column, only the list entries are exchanged below.
  if (From >= 0 && Target >= 0) {
    TColumnEntry Moved = Layout.Columns[static_cast<size_t>(From)];
    // Target was taken before the erase and still fits both directions. In P, Nr, Name, moving P
    // down erases column 0 and inserts at 1, giving Nr, P, Name; moving Name up erases column 2
    // and inserts at 1, giving P, Name, Nr.
    Layout.Columns.erase(Layout.Columns.begin() + From);
    Layout.Columns.insert(Layout.Columns.begin() + Target, std::move(Moved));
    // The move can shift the "Nr" column even when another one was moved, so its stored position
    // is looked up again; -1 means the grid has none.
    const auto Nr = std::find_if(Layout.Columns.begin(), Layout.Columns.end(),
                                 [](const TColumnEntry& C) { return C.Title == "Nr"; });
    Layout.NrCol = Nr == Layout.Columns.end() ? -1 : static_cast<int32_t>(Nr - Layout.Columns.begin());
  }
  std::swap(Lists.Selected[static_cast<size_t>(Index)], Lists.Selected[static_cast<size_t>(To)]);
  return To;
}

std::string CustomResultsKey(const std::string& Type, const std::string& Section, std::string& Problem) {
  static const std::array<std::string_view, 4> kTypes = {"BL_", "BLD_", "BS_", "BSD_"};
  // The type may be typed in any case, and the key returned below keeps that spelling.
  const bool TypeOk = std::any_of(kTypes.begin(), kTypes.end(), [&](std::string_view T) { return SameText(T, Type); });
  if (!TypeOk) {
    // TSetupCore::ResultsEdit compares this exact text to choose which box gets the focus, so
    // change both together.
    Problem = "Select Field Type";
    return "";
  }
  // "Select" is the text the section box starts with, meaning that nothing was picked yet.
  if (Section == "Select") {
    Problem = "Select Section";
    return "";
  }
  // Callers judge success by an empty Problem, so text left from an earlier failure has to go.
  Problem.clear();
  return Type + Section;
}

void AddSectionEntries(std::vector<std::string>& Entries, const std::vector<std::string>& Sections) {
  for (const std::string& S : Sections) {
    // Entries is searched as it grows, so repeats within Sections are dropped as well. Adding "s1"
    // and "S2" to a list holding "S1" appends only "S2"; the first spelling stays.
    const bool Held = std::any_of(Entries.begin(), Entries.end(), [&](const std::string& E) { return SameText(E, S); });
    if (!Held) Entries.push_back(S);
  }
}
