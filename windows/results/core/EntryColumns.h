#pragma once
// Texts of the results columns of the entry (team, sponsor, engine and
// make), the current driver, tyre use, fuel figures, trap speeds and where
// the car is on the track now.
//
// Fuel used since the stop is held in US gallons and total fuel in litres;
// with metric units the fuel columns show litres and litres per 100 km, else
// US gallons and miles per gallon (following the live session's units).

#include <string>

#include "windows/results/core/ResultText.h"

std::string ResultColumnTeamText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnSponsorText(const TCompetitorInfo& car, const TSessionInfo& session);
// The texts "Engine" and "Make" show when no picture stands for them.
std::string ResultColumnEngineText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnMakeText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnDriverIDText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnLicenseText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnDriverFLText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnDriverFLTimeText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnTireLapsText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnFTwoAText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnFTwOTText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnFTwoOTText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnTMPGText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnLMPGText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnMPGText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnTotalFuelText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnFuelUsedText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnLFuelUsedText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnPassesText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnTopSpeedText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnLastTrapText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnSectionText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnLineText(const TCompetitorInfo& car, const TSessionInfo& session);
std::string ResultColumnSectionSpeedText(const TCompetitorInfo& car, const TSessionInfo& session);

// The picture file of an entry text ("Engine", "Make"): DataFolder +
// "images/" + the text + ".png". Empty when the text is empty or is not a
// plain file name as it stands (a path part, a character a file name cannot
// hold, blanks at either end): such a text names no picture and the column
// shows the text.
std::string EntryPicturePath(const std::string& text);
