/*
 * Decides which columns a scoreboard shows and keeps that choice in column files. The session
 * facts select either the single-grid or the two-grid list, while manual mode starts from a fixed
 * list cut or padded to a size. Reading and writing convert between the UTF-8 titles used in
 * memory and the Windows-1252 bytes of the file. The functions share no state: the column commands
 * change just the vector handed to them.
 */
#include "windows/scoreboards/core/ScoreboardColumns.h"

#include "common/Cp1252.h"
#include "common/FileNames.h"
#include "common/StringHelpers.h"

#include <algorithm>
#include <cstdint>

bool ScoreboardTwoGrids(const TScoreboardSessionFacts& F) { return F.RunType == "Q" && F.Series == "INDY" && !F.Oval; }

std::vector<std::string> ScoreboardDefaultFields(const TScoreboardSessionFacts& F) {
  if (F.RunType == "R") {
    if (F.Oval) return {"P", "Nr", "Name", "Laps", "Diff", "Gap", "LastSpeed", "Pits", "LSP", "P2P", "Status"};
    return {"P", "Nr", "Name", "Laps", "Diff", "Gap", "LapTime", "Pits", "LSP", "P2P", "Tire", "Status"};
  }
  if (F.RunType == "Q" && F.Oval) {
    std::vector<std::string> T = {"QRank", "Nr", "Name", "QTotal", "Diff SPD", "QLaps", "QWU"};
    // At least two lap columns are made even when the session reports fewer: 0 gives "QL1" and
    // "QL2", 4 gives "QL1" to "QL4".
    const int32_t N = std::max<int32_t>(F.QRollingLaps, 2);
    for (int32_t I = 1; I <= N; ++I) T.push_back("QL" + std::to_string(I));
    T.push_back("QStatus");
    return T;
  }
  if (ScoreboardTwoGrids(F))
    return {F.SessionCode == "IQ01" || F.SessionCode == "IQ02" ? "P" : "QRank", "Nr", "Name", "FastTime", "LapTime",
            "Tire", "Laps"};
  if (F.Oval)
    return {"P", "Nr", "Name", "BestSpeed", "FL", "Diff SPD", "Gap SPD", "Laps", "LastSpeed", "BestTime", "LapTime",
            "Status"};
  return {"P", "Nr", "Name", "FastTime", "FL", "Diff", "Gap", "Laps", "LapTime", "BestSpeed", "LastSpeed", "Status"};
}

std::vector<std::string> ScoreboardManualTitles(int32_t Sections, bool DeltaPercentage) {
  const std::vector<std::string> First = {"CK",   "P",    "Nr",          "Name", "FastTime", DeltaPercentage ? "Delta %" : "Gap",
                                          "FL",   "Laps", "LapTime",     "± FLT", "PTS",    "PTime",
                                          "± PT", "ElapsedTime", "Diff", "Gap2Us", "Pits",  "LSP",
                                          "Status", "BestSpeed", "LastSpeed"};
  // With 2 sections the count is 12, so the list is cut after "PTime"; with 6 it is 24, so the
  // last three titles stay blank.
  const size_t Count = Sections < 2 ? 19 : static_cast<size_t>(3 * Sections + 6);
  std::vector<std::string> T(Count);
  for (size_t I = 0; I < Count && I < First.size(); ++I) T[I] = First[I];
  return T;
}

std::string ScoreboardFieldsFile(const std::string& DataFolder, const std::string& SessionCode,
                                 const std::function<bool(const std::string&)>& Exists) {
  std::string Code = SessionCode;
  // For "IQ01" the names tried are those of "IQ01", "IQ0", "IQ" and "I". The bare ".fields"
  // returned after the loop is not tested, so the caller must cope with a file that does not
  // exist.
  while (!Code.empty()) {
    const std::string Candidate = DataFolder + CleanFileName(Code) + ".fields";
    if (Exists && Exists(Candidate)) return Candidate;
    Code.pop_back();
  }
  return DataFolder + ".fields";
}

std::vector<std::string> ReadScoreboardFields(const std::string& Bytes) {
  const std::string Text = Cp1252ToUtf8(Bytes);
  std::vector<std::string> Titles;
  size_t Start = 0;
  while (Titles.size() < 50 && Start < Text.size()) {
    size_t End = Text.find('\n', Start);
    if (End == std::string::npos) End = Text.size();
    std::string Line = Text.substr(Start, End - Start);
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    // Trimming serves the blank test alone; the title itself is stored with its spaces. A final
    // line break adds no title, since the loop ends once Start reaches the text's end.
    if (Trim(Line).empty()) break;
    Titles.push_back(Line);
    Start = End + 1;
  }
  return Titles;
}

std::string WriteScoreboardFields(const std::vector<std::string>& Titles) {
  std::string Out;
  for (const std::string& T : Titles) Out += Utf8ToCp1252(T) + "\r\n";
  return Out;
}

int32_t ScoreboardInsertColumn(std::vector<TScoreboardColumn>& Columns, int32_t Clicked, int32_t DefaultWidth) {
  if (Clicked < 0 || static_cast<size_t>(Clicked) >= Columns.size()) {
    Columns.push_back({"", DefaultWidth});
    return static_cast<int32_t>(Columns.size()) - 1;
  }
  const int32_t Width = Columns[static_cast<size_t>(Clicked)].Width;
  // The new column takes over the clicked index, which is why Clicked itself is the answer.
  Columns.insert(Columns.begin() + Clicked, TScoreboardColumn{"", Width});
  return Clicked;
}

bool ScoreboardDeleteColumn(std::vector<TScoreboardColumn>& Columns, int32_t Clicked) {
  if (Clicked < 0 || static_cast<size_t>(Clicked) >= Columns.size()) return false;
  Columns.erase(Columns.begin() + Clicked);
  return true;
}

bool ScoreboardFieldChosen(const std::string& Text, const std::vector<std::string>& FieldList) {
  return !Text.empty() && std::find(FieldList.begin(), FieldList.end(), Text) != FieldList.end();
}

int32_t ScoreboardCarColumn(const std::vector<std::string>& Titles) {
  // The scan goes on after a match, so with "Nr" at 1 and 6 the answer is 6.
  int32_t Car = -1;
  for (size_t C = 0; C < Titles.size(); ++C)
    if (Titles[C] == "Nr") Car = static_cast<int32_t>(C);
  return Car;
}
