#pragma once
// Texts of the results columns of positions, laps, times and gaps: the car's
// place and its change markers, number and name, lap counts, lap and best
// times and speeds, times of day, gaps to the leader, to the car ahead and to
// the team car, speed differences, the lap time remaining, the last-lap
// delta to P1 and the car's status.
//
// Markers in the texts are read by the grid's painter: "*" places gained or
// a lapped car, "-" places lost, "**" an overdue car, a "C" or "K" before
// the number, "X" a selected car, "P" a car in the pit.

#include <string>

#include "windows/results/core/ResultText.h"

std::string ResultColumnCKText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnPText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnPRText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnBPText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnNrText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnNameText(const TCompetitorInfo& car, const TSessionInfo& session, bool fullName);
std::string ResultColumnFLText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnFastTimeText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnLapTimeText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnLapsText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnPlusMinusFLTText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnDiffText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnCLSDiffText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnDiffSPDText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnOptimalText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnBRollLapText(const TCompetitorInfo& car, const TSessionInfo& session, bool showAsSpeed);
std::string ResultColumnTODText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnElapsedTimeText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnLTRText(const TCompetitorInfo& car, const TSessionInfo& session, double threshold,
                                int32_t mode);
std::string ResultColumnPTimeText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnPlusMinusPTText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnPICText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnCLASSText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnGapText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnCLSGapText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnGapSPDText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnGap2UsText(const TCompetitorInfo& car, const TSessionInfo& session);
// With liveGapOnTrack on this adds up the gaps of the cars between the car
// and the team car and keeps the sums in those cars' TrackGapToTeamCar.
std::string ResultColumnTrackGap2UsText(const TCompetitorInfo& car, const TSessionInfo& session, bool liveGapOnTrack);
std::string ResultColumnBehindUsText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnAheadUsText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnBestTimeText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnLapsDownText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnORText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnBestSpeedText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnLastSpeedText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnPaceText(const TCompetitorInfo& car, const TSessionInfo& session, bool showAsSpeed);
std::string ResultColumnStatusText(const TCompetitorInfo& car, const TSessionInfo& session);

// The marker of "P" and "PR": "*" when the car gained places at its last
// crossing, "-" when it lost some, for one lap time after that crossing.
std::string PositionChangeMarker(const TCompetitorInfo& car, const TSessionInfo& session);
