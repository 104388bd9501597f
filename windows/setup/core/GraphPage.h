#pragma once
// The rules of the setup dialog's "Graphing" page as plain code: its radio
// groups, boxes and buttons with the graph window's items they click, the
// groups' load from the items, which controls show, and the section list.
//
//   TGraphItemState S = ...;                 // the window's items as the page reads them
//   auto Shown = GraphControlsShown(S);      // "rdoGapAnalysisBaseLap" shown with Gap Analysis

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct TGraphRadioRow {
  const char* Group;
  const char* Caption;
  std::vector<std::pair<const char*, const char*>> Entries;  // caption, item
};
const std::vector<TGraphRadioRow>& GraphRadioRows();

struct TGraphCheckRow {
  const char* Box;
  const char* Caption;
  const char* Item;
  bool Acts;  // false: "Leader On Top" shows the item's state and does nothing
};
const std::vector<TGraphCheckRow>& GraphCheckRows();

struct TGraphButtonRow {
  const char* Button;
  const char* Caption;
  const char* Item;  // "" for "Open Window": the window itself is shown
};
const std::vector<TGraphButtonRow>& GraphButtonRows();

// The items as the page reads them.
struct TGraphItemState {
  std::function<bool(const std::string& Item)> Checked;
  std::function<bool(const std::string& Item)> Visible;
};
// A group's entry: the first checked item of its list, else 0.
int32_t GraphRadioIndex(const TGraphRadioRow& Row, const TGraphItemState& S);
// Which controls show ("ckDriverName" always).
std::map<std::string, bool> GraphControlsShown(const TGraphItemState& S);

// The section list: the track's sections in order but pit sections (a "P"
// in the type) and speed traps (type "T"), each alias once; an entry is checked when
// the window's "Select Section" item of that caption is. Entries are never
// removed or unchecked here.
struct TGraphSectionEntry {
  std::string Alias;
  bool Checked = false;
  bool operator==(const TGraphSectionEntry&) const = default;
};
struct TTrackSection {
  std::string Alias, SectionType;
};
void AddGraphSections(std::vector<TGraphSectionEntry>& List, const std::vector<TTrackSection>& Track,
                      const std::vector<std::pair<std::string, bool>>& SectionItems);
// The platform's caption match: "&" marks and case ignored.
bool CaptionsMatch(const std::string& A, const std::string& B);
