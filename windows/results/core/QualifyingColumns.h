#pragma once
// Texts of the results columns of the qualifying run (the rolling-lap run of
// oval qualifying), the projections for the lap in progress and the rest of
// the session, projected and live positions, tow and non-tow laps, gaps on
// track and some further lap times.
//
// Markers read by the painter: "*" a projection below the car's best or a
// car projected ahead of its place, "**" below the class best, "-" a car
// behind its live place; "*⮝" / "-⮟" the position-change marker codes.

#include <string>

#include "windows/results/core/ResultText.h"

// Entry `entry` of the car's qualifying run: 0 the warm-up lap ("QWU"),
// 1 to 4 the run's laps ("QL1" to "QL4").
std::string QualifyingLapText(const TCompetitorInfo& car, const TSessionInfo& session, int32_t entry, bool showAsSpeed);

std::string ResultColumnQWUText(const TCompetitorInfo& car, const TSessionInfo& session, bool showAsSpeed);
std::string ResultColumnQL1Text(const TCompetitorInfo& car, const TSessionInfo& session, bool showAsSpeed);
std::string ResultColumnQL2Text(const TCompetitorInfo& car, const TSessionInfo& session, bool showAsSpeed);
std::string ResultColumnQL3Text(const TCompetitorInfo& car, const TSessionInfo& session, bool showAsSpeed);
std::string ResultColumnQL4Text(const TCompetitorInfo& car, const TSessionInfo& session, bool showAsSpeed);
std::string ResultColumnQTotalText(const TCompetitorInfo& car, const TSessionInfo& session, bool showAsSpeed);
std::string ResultColumnQLTimeText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnQSpeedText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnQStatusText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnQLapsText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnQRankText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnQAttemptText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnQDayText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnQTargetText(const TCompetitorInfo& car, const TSessionInfo& session, bool showAsSpeed);
std::string ResultColumnQTotalPlusText(const TCompetitorInfo& car, const TSessionInfo& session, bool showAsSpeed);
std::string ResultColumnTowFLText(const TCompetitorInfo& car, const TSessionInfo& session, bool includeTowCar);
std::string ResultColumnTowLLText(const TCompetitorInfo& car, const TSessionInfo& session, bool includeTowCar);
std::string ResultColumnProjText(const TCompetitorInfo& car, const TSessionInfo& session, bool showAsSpeed);
std::string ResultColumnPICPlusText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnPPlusText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnLPPlusText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnLLRText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnNTFLapText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnNTFTimeText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnNTFSpeedText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnNTRText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnGapOnTrackText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnGapToNextText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnL2PassText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnMaxLText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnL2GText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnImpText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnMKRText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnRollAvgText(const TCompetitorInfo& car, const TSessionInfo& session, bool showAsSpeed);
std::string ResultColumn2ndFTimeText(const TCompetitorInfo& car, const TSessionInfo& session, bool showAsSpeed);
