#pragma once
// The plain rules of a map window's refresh tick: the pause after a resize,
// when the flag picture is reloaded and which file it is, the order in which
// one list of cars is drawn (team car last, the safety car again on top),
// the pit ticker's text, the track caption, and the display timer's period.
//
// The window runs the tick; these functions decide, so tests call them
// without a screen. The model readers hold FeedBufferLock while they read.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/DateTime.h"
#include "model/OrderRecords.h"

struct TMapViewState;
struct TCompetitorInfo;

// The tick ends at once while a resize is at most 250 ms old; an older one
// is cleared. Returns true when the tick must end.
bool ResizePauseHolds(TMapViewState& View, TDateTime Now);

// The flag picture is reloaded when the flag letter is set and changed, or
// the pit lane state changed.
bool FlagNeedsReload(const std::string& TrackStatus, char16_t PitLaneOpen, const std::string& LastTrackStatus,
                     char16_t LastPitLaneState);

// The picture of a flag letter, relative to the data folder
// ("images/flag_green.png"); an empty letter counts as "U".
std::string FlagImageFile(const std::string& FlagLetter);

// "IN PIT: 7,12,45 [22 cars on track]": the numbers of up to four
// characters that begin with a digit; the bracket only with active cars.
std::string CarsInPitText(const std::vector<std::string>& PitNumbers, int32_t CarsOnTrack);
// The ticker from the model: the pit order's numbers and the active cars
// of the view's scoreboard that are not of the class "Safety". None while
// another thread holds FeedBufferLock (the main thread does not wait).
std::optional<std::string> CarsInPitTicker();

// "Refresh (250 ms)".
std::string RefreshIntervalCaption(int32_t Interval);

// "Sebring (3.740 miles)", "Sebring (6.019 Km)"; "(Track Map)" for a lap
// length of 0 or less.
std::string TrackMapCaption(const std::string& TrackName, double LengthMiles, bool Metric);
constexpr const char* kCopyErrorCaption = "Error copying bmpBuffer to imgTrack";
constexpr const char* kRefreshErrorCaption = "Error on RefreshMap";

// The display timer's period: replay speed x 100 ms (truncated) from a
// speed of 50, else the refresh interval (100 when it is not positive).
int32_t DisplayTimerInterval(double PlaybackSpeed, int32_t RefreshInterval);

// One step of drawing a list of cars.
struct TCarDrawStep {
  enum TKind {
    Draw,              // DrawCar the car
    RememberTeamCar,   // the team car met: keep the side-by-side count here
    SkipCaption,       // a follow car left out: "Skipping team car " + number
    DrawTeamCar,       // the team car, with the side-by-side count kept
    ProjectTeamCar,    // its post-pit projection
    ProjectSecondCar,  // the post-pit car window's second row (no car index)
  } Kind = Draw;
  int32_t Index = -1;  // into the view list
};

struct TCarDrawInput {
  const TArrayOfScoreboard* Order = nullptr;     // slot 0 empty
  const std::vector<TCompetitorInfo>* Cars = nullptr;
  std::string TeamCarNumber;
  std::string TeamCarList;  // comma-separated numbers, the team car first
  bool SideBySide = false;
  bool HighlightFollowCars = false;
  bool DisplayPostPitCar = false;
  std::string FlagLetter;  // the track status; its first letter counts ("UNFLAGGED" is "U")
};

// The steps in drawing order: the list from its last slot to its first
// (skipping cars whose status is exactly "IN PIT" and hidden cars), the
// follow cars, the team car and its projection, the second projection
// (with "Display Post Pit Car"), then a safety car once more under "Y" or "U".
std::vector<TCarDrawStep> PlanCarDrawing(const TCarDrawInput& In);

// The car a second post-pit projection is for: "P1" the race leader,
// "CP1" the leader of the team car's class, else the text as a number;
// empty when there is none. Reads the model (caller holds FeedBufferLock).
std::string SecondProjectionCar(const std::string& Text);

// The second post-pit projection as the map draws it: the car's number, the
// loss and the range in ms (the seconds x 1000 x the session's time factor,
// truncated).
struct TSecondProjection {
  std::string Number;
  int32_t Loss = 0;
  int32_t Range = 0;
};
// From the row's texts: nothing for an empty car, or for "P1"/"CP1" while
// that car is not known; a time or range that is not a number throws
// std::invalid_argument (it ends the tick's car pass). Reads the model
// (caller holds FeedBufferLock).
std::optional<TSecondProjection> SecondProjectionOf(const std::string& Car, const std::string& Start,
                                                    const std::string& Range, double TimeFactor);
