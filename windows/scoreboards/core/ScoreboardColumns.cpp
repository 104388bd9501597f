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
  const size_t Count = Sections < 2 ? 19 : static_cast<size_t>(3 * Sections + 6);
  std::vector<std::string> T(Count);
  for (size_t I = 0; I < Count && I < First.size(); ++I) T[I] = First[I];
  return T;
}

std::string ScoreboardFieldsFile(const std::string& DataFolder, const std::string& SessionCode,
                                 const std::function<bool(const std::string&)>& Exists) {
  std::string Code = SessionCode;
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
