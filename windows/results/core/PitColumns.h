#pragma once
// Texts of the results columns of pit stops, stints, tyres, points and entry
// data: stops and laps since the stop, stint times and stint lap counts,
// green laps since the stop or the tyre change, the pit-lane time of the
// current and the previous stop, push to pass, championship points.
//
// Markers read by the painter: "(" ")" around a laps-since-tyres count
// without a known tyre change, "-" before a stop still shorter than the
// required time and around one that was too short, "|" per LapFactor laps,
// "*" push to pass in use or a stint over the limit, "/" a stint near it.

#include <string>

#include "windows/results/core/ResultText.h"

std::string ResultColumnPTSText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnSTINTText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnPitsText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnLPitText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnLSPText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnTCLText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnLSTText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnLSPMAXText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnLSPMAXGText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnGLSPText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnLSPLASTText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnTSPText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnP2PText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnTireText(const TCompetitorInfo& car, const TSessionInfo& session);
// Raises a LapFactor below 1 to 1.
std::string ResultColumnOutingLapsText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnMSPText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnThisPitText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnLastPitText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnChassisText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnEntrantPTSText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnChassisPTSText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnEnginePTSText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnAeroText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnTireSupplierText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnLedText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnStText(const TCompetitorInfo& car, const TSessionInfo& session);
