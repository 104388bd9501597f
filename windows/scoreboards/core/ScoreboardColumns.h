#pragma once
// A scoreboard's column sets as plain functions: the layout a session gets
// (two half-width grids in a road-course "INDY" qualifying, else one grid
// beside the session panel), the six default lists of Auto Display Mode,
// the manual mode's starting titles, and the ".fields" column files (the
// file of the longest prefix of the session code, one title per line).

#include <functional>
#include <string>
#include <vector>

// What the column set depends on (the live session and track).
struct TScoreboardSessionFacts {
  std::string RunType, Series, SessionCode, RunName;
  bool Oval = false;
  int32_t QRollingLaps = 0;
};

// The two-grid layout: qualifying ("Q") of the series "INDY" on a road course.
bool ScoreboardTwoGrids(const TScoreboardSessionFacts& Facts);
// The default list of Auto Display Mode for the session.
std::vector<std::string> ScoreboardDefaultFields(const TScoreboardSessionFacts& Facts);
// Manual mode's titles before the settings apply: 19 columns with fewer than
// 2 standard sections, else 3 x sections + 6; the first 21 titles ("Gap" is
// "Delta %" with DeltaPercentage), the rest blank.
std::vector<std::string> ScoreboardManualTitles(int32_t StandardSections, bool DeltaPercentage);

// The ".fields" file of a session code: DataFolder + the longest prefix of
// the code (the whole code first) that has a file + ".fields"; the empty
// prefix when none has. Every candidate is made a plain file name first, so
// no code names a file outside the data folder.
std::string ScoreboardFieldsFile(const std::string& DataFolder, const std::string& SessionCode,
                                 const std::function<bool(const std::string&)>& Exists);
// A ".fields" file's text (Windows-1252, CR LF or LF) as titles: the first 50
// lines, up to the first title that is blank after trimming.
std::vector<std::string> ReadScoreboardFields(const std::string& Bytes);
// The titles as a ".fields" file: one per line, CR LF, Windows-1252.
std::string WriteScoreboardFields(const std::vector<std::string>& Titles);
