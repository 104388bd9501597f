// Check marks of menu trees and the titles and widths of grid columns in ini
// sections.
//
// API note
// - SaveMenuChecks(component, ini, section): a QMenuBar, QMenu or QAction
//   and everything under it; one boolean key per named action ("1"/"0");
//   unnamed actions are neither written nor read; other components write
//   nothing. SaveMenuChecksFile also saves the file (throws
//   std::runtime_error when it cannot be written). LoadMenuChecks sets the
//   marks, a missing key keeping its mark.
// - SaveGridColumns / LoadGridColumns: section named after the grid,
//   "Col_<i>_Name" (the title in row 0) and "Col_<i>_Width".
#pragma once

#include <string>

class IniFile;
class QObject;
class TStringGrid;

void SaveMenuChecks(QObject* Component, IniFile& Ini, const std::string& Section);
void SaveMenuChecksFile(QObject* Component, IniFile& Ini, const std::string& Section);
void LoadMenuChecks(QObject* Component, const IniFile& Ini, const std::string& Section);

void SaveGridColumns(const TStringGrid& Grid, IniFile& Ini);
void LoadGridColumns(TStringGrid& Grid, const IniFile& Ini);
