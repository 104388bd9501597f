#pragma once
// How a scoreboard cell looks, as a plain function of its title, row and
// text, the row's car, the board's options and the session clock: the
// title row with its sort triangles, row-group shading, team, highlight and
// car colours, and per column the position markers (crossing dot or arrow,
// overdue square, in-pit "P"), tyre and push-to-pass colours, status and
// laps-down colours and engine pictures. The grid paints the look; prints
// and picture copies read the same look.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/Colors.h"
#include "platform/ui/core/CellShapes.h"

// The facts of the row's car the look reads (copied under the view's guard).
struct TScoreboardLookCar {
  std::string Number, FirstName, TrackStatus, Status, ClassName;
  int32_t Rank = 0, QualifyingPosition = 0;
  int64_t FastTime = 0, ElapsedTime = -1, LapTime = 0;
  TColor CarColor = 0, PenColor = 0, ClassColor = 0xFFFFFF;
  int32_t PushToPassCount = 0;
  bool PushToPassActive = false;
  double PushToPassTime = 0;
};

struct TScoreboardLookContext {
  // Program-wide colours and settings.
  TColor TitleColor = 0xC0C0C0, ShadedColor = 0xC0C0C0, TeamCarColor = 0x00A5FF, HighlightColor = 0x00A5FF;
  TColor DefaultCarColor = 0xFFFFFF, AlternateTireColor = 0x0000FF;
  TColor GridColor = 0xFFFFFF, FontColor = 0;  // the grid's colour, the window font's colour
  int32_t RowsToShade = 1;
  std::string TeamCars;
  double HoldTime = 0;  // ms
  // Board options.
  bool ShadeRows = true, AutoDisplayMode = true, ShowAsSpeed = false;
  std::string SortIndexName, LastCrossingCar;
  // The viewed session.
  std::string RunType, RunName, Series, SessionCode;
  bool Oval = false;
  double ElapsedSeconds = 0, TimeFactor = 1;
  // The leader's elapsed time at its last crossing (nullopt: no leader);
  // the viewed order's length.
  std::optional<int64_t> LeaderElapsed;
  int OrderLength = 0;
  // A board without an "Nr" column draws its title row only.
  bool HasCarColumn = true;
};

// The look of one cell. Width, Height: the cell's size in pixels (the
// markers scale with it). Car: the row's car when found. Nothing drawn (Draw
// false) without a car column. Picture: the engine picture's name to show
// at its own size ("" none); the caller checks that the file exists.
enum class TScoreboardAlign { Left, Center, Right };
struct TScoreboardCellDraw {
  TColor Background = 0xFFFFFF;
  TColor TextColor = 0;
  std::string Text;
  TScoreboardAlign Alignment = TScoreboardAlign::Right;
  int Indent = 5;
  std::vector<TCellShape> Shapes;
};
struct TScoreboardLook {
  bool Draw = true;
  TScoreboardCellDraw Look;
  std::string EnginePicture;
};
TScoreboardLook ScoreboardCellLook(const std::string& Title, int Row, const std::string& Text, int Width, int Height,
                                   const TScoreboardLookCar* Car, const TScoreboardLookContext& Context);
// The text a title is drawn as ("OR", "QRank": "P"; "QLaps": "NL";
// "QTotal" with ShowAsSpeed: "Avg. SPD").
std::string ScoreboardTitleText(const std::string& Title, bool ShowAsSpeed);
// The flag colour of a marker: "C", "K" black, "R" red, "U" white, "Y"
// yellow, anything else lime.
TColor ScoreboardMarkerColor(const std::string& TrackStatus);
