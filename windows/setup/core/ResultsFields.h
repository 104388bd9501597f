#pragma once
// The "Session Results" page's two lists over the results grid's columns:
// the standard keys offered ("Available Fields") and the grid's column keys
// in column order ("Selected Fields"), their edits applied to the grid's
// layout, and the one-line description of a key the lists show as hint.

#include <cstdint>
#include <string>
#include <vector>

#include "windows/frame/grids/core/ResultsLayout.h"

struct TResultsFieldLists {
  std::vector<std::string> Available;
  std::vector<std::string> Selected;
};

// The description of a key: the vocabulary's, "TOP_", the section kinds,
// "FTime", else the key itself.
std::string ResultsFieldHint(const std::string& Key);

// The page loaded from the grid: columns with an empty title go (while more
// than one column is left), Selected becomes the titles in column order
// (each once), and the standard keys in neither list are appended to
// Available in the field list's order. True when the layout changed.
bool LoadResultsLists(TResultsFieldLists& Lists, TColumnLayout& Layout);
// A key appended as the grid's last column (the field list's spelling of
// a standard key).
void AppendResultsKey(TResultsFieldLists& Lists, TColumnLayout& Layout, const std::string& Key);
// The available key at Index added as the last column; false when Index
// names no entry.
bool AddResultsField(TResultsFieldLists& Lists, TColumnLayout& Layout, int32_t Index);
// The selected key at Index removed with its column (the first column of
// that title); a standard key goes back into Available after the nearest
// earlier standard key listed there, or first. False when Index names no entry.
bool RemoveResultsField(TResultsFieldLists& Lists, TColumnLayout& Layout, int32_t Index);
// The selected key at Index moved one place up (Delta -1) or down (+1)
// with its grid column (title and width); the new index, or -1 when it
// cannot move.
int32_t MoveResultsField(TResultsFieldLists& Lists, TColumnLayout& Layout, int32_t Index, int32_t Delta);
// The custom key of a type ("BL_", "BLD_", "BS_", "BSD_", any case) and a
// section: "" with Problem set when the type or the section is not chosen.
std::string CustomResultsKey(const std::string& Type, const std::string& Section, std::string& Problem);
// The section names added to the section box's entries once each (without
// regard to case), in track order.
void AddSectionEntries(std::vector<std::string>& Entries, const std::vector<std::string>& Sections);
