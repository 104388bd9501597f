#pragma once
// The results columns whose title carries an argument: a lap number, a count
// of laps, an ordinal of the fastest laps, a percentage, or the name of a
// track section. A title that is none of the fixed keys is matched against
// the ten forms in this order:
//
//   1 contains "FTime"   n places after the best lap       "3rdFTime"
//   2 contains "LAP_"    the time of lap n                 "LAP_12"
//   3 contains "LRank_"  the rank at the end of lap n      "LRank_12"
//   4 contains "QRank_"  the rank of qualifying-run lap n  "QRank_2"
//   5 contains "TOP_"    the average of the n best laps    "TOP_5", "TOP_10%"
//   6 a section name     the section as last run           "S1"
//   7 "BL_" + section    the section on the best lap       "BL_S1"
//   8 "BLD_" + section   that against the reference car    "BLD_S1"
//   9 "BS_" + section    the car's best section            "BS_S1"
//  10 "BSD_" + section   that against the reference car    "BSD_S1"
//
// Markers read by the painter: "**" a session best, "*" a personal best,
// a flag letter ("Y", "R" ...) before a section run under that flag, "<"
// and ">" around the reference car's own value.

#include <cstdint>
#include <string>
#include <string_view>

#include "windows/results/core/ResultText.h"

enum class TResultColumnForm : uint8_t {
  None,  // no form: the cell is emptied
  NthFastTime,
  LapN,
  LapRankN,
  QRankN,
  TopNAverage,
  SectionTime,
  BestLapSection,
  BestLapSectionDelta,
  BestSection,
  BestSectionDelta,
};

// A title taken apart.
struct TResultTitleForm {
  TResultColumnForm Form = TResultColumnForm::None;
  // False when the title has a form's word but its number is not one (a
  // title such as "LAP_x"): the caller empties the cell.
  bool Readable = true;
  int32_t Number = 0;       // n of forms 1 to 5 (not for a percentage)
  bool Percent = false;     // "TOP_" with "%": n comes from each car's laps
  double PercentValue = 0;  // the percentage
  int32_t Section = -1;     // section index of forms 6 to 10
};

// Matches a title against the ten forms (sections through FindSection, so
// the caller holds FeedBufferLock). A title with nothing left of its name
// after the prefix names no section.
TResultTitleForm MatchResultColumnForm(std::string_view title);

// The n a form hands its renderer for this car: the title's number, or for a
// percentage that share of the car's laps, rounded (halves to even), at
// least 1.
int32_t ResultFormNumber(const TResultTitleForm& form, const TCompetitorInfo& car);

// The renderer's name of a form ("ResultColumnLapN" ...); empty for None.
std::string_view ResultFormRendererName(TResultColumnForm form);

// The text of a matched, readable form for this car; empty for None.
std::string ResultFormText(const TResultTitleForm& form, const TCompetitorInfo& car, const TSessionInfo& session,
                           const TResultColumnOptions& options);

std::string ResultColumnNthFastTimeText(const TCompetitorInfo& car, const TSessionInfo& session, int32_t n,
                                        bool showAsSpeed);
std::string ResultColumnLapNText(const TCompetitorInfo& car, const TSessionInfo& session, int32_t n, bool showAsSpeed);
std::string ResultColumnLapRankNText(const TCompetitorInfo& car, const TSessionInfo& session, int32_t n);
std::string ResultColumnQRankNText(const TCompetitorInfo& car, const TSessionInfo& session, int32_t n);
std::string ResultColumnTopNAverageText(const TCompetitorInfo& car, const TSessionInfo& session, int32_t n,
                                        bool showAsSpeed);
std::string ResultColumnSectionTimeText(const TCompetitorInfo& car, const TSessionInfo& session, int32_t s);
std::string ResultColumnBestLapSectionText(const TCompetitorInfo& car, const TSessionInfo& session, int32_t s);
std::string ResultColumnBestLapSectionDeltaText(const TCompetitorInfo& car, const TSessionInfo& session, int32_t s);
std::string ResultColumnBestSectionText(const TCompetitorInfo& car, const TSessionInfo& session, int32_t s);
std::string ResultColumnBestSectionDeltaText(const TCompetitorInfo& car, const TSessionInfo& session, int32_t s);
