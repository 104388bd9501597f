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

// ---- The column commands ------------------------------------------------------
// One column of the board: its title (the table's field) and width.
struct TScoreboardColumn {
  std::string Title;
  int32_t Width = 0;
  bool operator==(const TScoreboardColumn&) const = default;
};

// "Insert Column": an empty column at the clicked one (which moves right
// with the rest, the new one keeping the clicked one's width), or appended
// with DefaultWidth when no column is clicked. Returns the new column.
int32_t ScoreboardInsertColumn(std::vector<TScoreboardColumn>& Columns, int32_t Clicked, int32_t DefaultWidth);
// "Delete Column": the clicked column goes, the rest close the gap. False
// (nothing done) without a clicked column.
bool ScoreboardDeleteColumn(std::vector<TScoreboardColumn>& Columns, int32_t Clicked);
// The chooser's text kept as a title: one of the list's fields.
bool ScoreboardFieldChosen(const std::string& Text, const std::vector<std::string>& FieldList);
// The car column: the last column titled "Nr", -1 when none is.
int32_t ScoreboardCarColumn(const std::vector<std::string>& Titles);
