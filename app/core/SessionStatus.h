#pragma once
// The session status grid's values and the session clock between feed
// records: one update of the view copy of the session record (elapsed and
// to-go values, laps to go, scheduled laps, the flag picture's text and
// colour, the six value cells), the write-back of the fields it computed
// into the session record the view came from, the cells' colours and the
// to-go titles. Plain code: the main window shows what it returns.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/DateTime.h"
#include "model/SessionRecords.h"

// What an update reads besides the view session record.
struct TStatusInputs {
  TDateTime Now = 0;
  bool UseSystemClock = false;    // "Use System Clock"
  bool SessionTime = false;       // "Session Time"
  bool TimedRace = false;         // "Timed Race"
  bool TimeDistanceRace = false;  // "Time/Distance Race"
  bool ReplayOpen = false;        // a replay log is open
  bool ReplayPositioned = false;  // windows show the replay copy
  bool FeedActive = false;        // an input thread exists and its feed is active
  bool OvalTrack = false;
  std::string ToGoTitle = "To Go";             // the title of cell (2,0)
  std::string LiveStatusText = "In Progress";  // StatusText of the live session record
  // Laps of the live leader (PositionOrder slot 1), -1 when there is none.
  int32_t LeaderLaps = -1;
  // The projection's cars: elapsed times (time units) of the view leader
  // (ViewScoreboard slot 1) and of the live leader (PositionOrder slot 1),
  // both read from ViewCompetitors; -1 when missing.
  int64_t ViewLeaderElapsed = -1;
  int64_t LiveLeaderElapsed = -1;
  int32_t ProjectionLapTime = 0;
  int32_t LiveTimeFactor = 1;  // TimeFactor of the live session record
};

struct TStatusResult {
  std::array<std::string, 6> Values;  // row 1 of the grid
  std::array<bool, 6> Set{};          // the cells an update wrote; the others keep their text
  bool FlagShown = false;             // the track status is not empty: the picture is drawn
  std::string FlagText;
  bool FlagColorSet = false;  // false: the picture keeps its previous colour
  uint32_t FlagColor = 0;
  // "Timed Race" ran out with laps still to go: "Time/Distance Race" becomes checked.
  bool CheckTimeDistanceRace = false;
  bool KeepToGoCell = false;  // cell (2,1) keeps its previous text
  bool SessionLapsChanged = false;
};

// One update of View. LastSessionLaps is the scheduled laps seen at the previous update.
TStatusResult UpdateSessionStatus(TSessionInfo& View, const TStatusInputs& In, int32_t LastSessionLaps);

// Copies into Target only the fields an update computes (time of day,
// elapsed and to-go values and texts, laps to go, scheduled laps, session
// state, time factor), so that what another thread changed meanwhile in
// the other fields stays. The caller holds FeedBufferLock.
void WriteBackSessionClock(TSessionInfo& Target, const TSessionInfo& View);

// The text of a value up to the first decimal separator.
std::string CutAtDecimal(const std::string& Text, char Separator);

// Colours of a status cell: background and text.
struct TStatusCellColors {
  uint32_t Background = 0;
  uint32_t Text = 0;
};
TStatusCellColors StatusCellColors(int Col, const std::string& Text);
// The picture's text colour on a background.
uint32_t FlagTextColor(uint32_t Background);

// The results grid's 14 column titles and the to-go title of a run type.
struct TLapsToGoTitles {
  std::vector<std::string> Columns;
  std::string ToGo;
};
TLapsToGoTitles LapsToGoTitles(const std::string& RunType);

// The to-go title after a click on cell (2,0).
std::string ToggledToGoTitle(const std::string& RunType, const std::string& Title);

// The status grid's title row.
std::array<std::string, 6> StatusTitles(bool SessionTime);

// Windows colour values the status grid uses.
namespace StatusColors {
inline constexpr uint32_t clLime = 0x0000FF00;
inline constexpr uint32_t clYellow = 0x0000FFFF;
inline constexpr uint32_t clRed = 0x000000FF;
inline constexpr uint32_t clBlue = 0x00FF0000;
inline constexpr uint32_t clBlack = 0x00000000;
inline constexpr uint32_t clWhite = 0x00FFFFFF;
inline constexpr uint32_t clAqua = 0x00FFFF00;
inline constexpr uint32_t clSilver = 0x00C0C0C0;
}  // namespace StatusColors
