#include "windows/timecards/core/TimeCardViews.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "common/TimeText.h"

std::string TimeCardPreset(TTimeCardPreset Preset, const std::string& T) {
  switch (Preset) {
    case TTimeCardPreset::All: return "SELECT * FROM " + T;
    case TTimeCardPreset::P2PLaps: return "SELECT * FROM " + T + " T1 WHERE OT_Used>0";
    case TTimeCardPreset::NonP2PLaps: return "SELECT * FROM " + T + " T1 WHERE OT_Used=0";
    case TTimeCardPreset::GreenLaps: return "SELECT * FROM " + T + " T1 WHERE Flag='G'";
    case TTimeCardPreset::NonGreenLaps: return "SELECT * FROM " + T + " T1 WHERE Flag<>'G'";
  }
  return "SELECT * FROM " + T;
}

std::string TopLapsStatement(const std::string& T, int32_t Laps) {
  return "SELECT * FROM " + T + " T1 WHERE Lap IN (SELECT Lap FROM " + T +
         " T2 WHERE T1.Car=T2.Car ORDER BY LapTime LIMIT " + std::to_string(Laps) + ")";
}

std::optional<int32_t> LapCountOf(const std::string& Answer) {
  const std::string T = Trim(Answer);
  if (T.empty() || T.size() > 9) return std::nullopt;
  size_t I = T[0] == '-' || T[0] == '+' ? 1 : 0;
  if (I == T.size()) return std::nullopt;
  for (size_t J = I; J < T.size(); ++J)
    if (!std::isdigit(static_cast<unsigned char>(T[J]))) return std::nullopt;
  return std::stoi(T);
}

std::string InvalidLapCountMessage(const std::string& Answer) {
  return "Invalid Number of Laps " + Answer + ". Please try again.";
}

bool RunsOnCard(const std::string& Statement, const std::string& Table) {
  return Statement.find(Table) != std::string::npos;
}

TCompareSplit SplitCompareAnswer(const std::string& Answer) {
  const size_t Comma = Answer.find(',');
  if (Comma == std::string::npos) return {Trim(Answer), ""};
  return {Trim(Answer.substr(0, Comma)), Answer.substr(Comma + 1)};
}

std::optional<int64_t> CompareTarget(const std::string& Text, double Units) {
  const std::string T = Trim(Text);
  if (T.empty() || !std::any_of(T.begin(), T.end(), [](unsigned char C) { return std::isdigit(C); }))
    return std::nullopt;
  int32_t Ms = 0;
  const double Seconds = TimeTextToSeconds(T);
  if (Seconds == 0 && !TryTimeTextToMs(T, '.', Ms)) return std::nullopt;
  return RoundHalfEven(Seconds * Units);
}

std::optional<int64_t> CompareLapTime(const std::vector<int64_t>& Elapsed, int64_t Target) {
  if (Elapsed.empty()) return std::nullopt;
  size_t I = 0;
  while (I < Elapsed.size() && Elapsed[I] < Target) ++I;
  if (I >= 1 && I + 1 < Elapsed.size()) return Elapsed[I];
  return Elapsed.back();
}

DbFilter CompareFilter(double From, double To) {
  return {{"ElapsedTime", DbCompare::GreaterOrEqual, DbValue(From)},
          {"ElapsedTime", DbCompare::LessOrEqual, DbValue(To)}};
}
