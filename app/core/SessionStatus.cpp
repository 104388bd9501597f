/*
 * Computes one update of the status grid from a view copy of the session record, changing that
 * copy on the way. UpdateSessionStatus settles the clock first, because the to-go cell and the
 * flag cells read the elapsed and to-go seconds it leaves. ToGoCell may then rewrite the laps to
 * go and the scheduled laps, and FlagCells adds the running flag's time to the stored totals.
 * WriteBackSessionClock carries the changed fields to another record. A cell whose Set entry stays
 * false is meant to keep its old text.
 */
#include "app/core/SessionStatus.h"

#include <algorithm>
#include <cmath>

#include "common/Numeric.h"
#include "common/TimeText.h"
#include "common/TimeUnits.h"

using namespace StatusColors;

namespace {

std::string Duration(double Seconds, int Decimals) { return FormatSeconds(Seconds, true, Decimals); }

// Empty text gives '\0', which matches no flag letter, so the switches take their default case.
char FirstLetter(const std::string& Text) { return Text.empty() ? '\0' : Text[0]; }

std::string Starred(int64_t ToGo, int64_t Total) {
  return "*" + std::to_string(ToGo) + " / " + std::to_string(Total) + "*";
}

// A flag time as the full duration text rounded to whole seconds, in its
// shortest form without the ".000".
std::string WholeSeconds(double Seconds) {
  // The separator is fixed to '.', whatever the locale uses, so that the search for ".000" finds
  // it.
  std::string Text = NormalizeTimeText(FormatSeconds(static_cast<double>(RoundHalfEven(Seconds)), false, 3, '.'), '.');
  const size_t At = Text.find(".000");
  if (At != std::string::npos) Text.erase(At, 4);
  return Text;
}

// The time/distance projection's text, or false when it does not apply.
bool Projection(const TSessionInfo& S, const TStatusInputs& In, char Flag, std::string& Text) {
  // Seconds become time units here (1000 times the factor), so that D, E and R compare directly
  // with the lap time P and the leaders' times A and Q.
  const double K = 1000.0 * TimeFactorOrOne(S.TimeFactor);
  const double D = S.SessionDuration * K, E = S.ElapsedSeconds * K, R = S.TimeToGoSeconds * K;
  const double P = In.ProjectionLapTime;
  const int64_t L = S.LapsToGo, N = S.SessionLaps;
  const double A = static_cast<double>(In.ViewLeaderElapsed), Q = static_cast<double>(In.LiveLeaderElapsed);
  if (In.ViewLeaderElapsed < 0 || P <= 0 || Q <= 0) return false;
  // A laps-to-go count of 0 or above 65535 is treated as no lap limit, so time alone decides.
  const bool Open = L == 0 || L > 65535;
  // True when the laps left would outlast the time left. With D - Q = 200000 and P = 90000, 3 laps
  // need 270000 and time ends first; 2 laps need 180000 and the laps end first.
  const bool Distance = Open || L * P >= D - Q;
  if (!((D > A && Distance) || (A > E + 2 && (Open || L * P >= R)))) return false;
  int64_t V, T;
  // V is the laps to go and T the total they lead to. A LeaderLap of 50 with 10 projected laps
  // gives T = 59, so the lap in progress is among the 10.
  if ((Flag == 'G' || Flag == 'U' || Flag == 'Y') && Distance) {
    V = S.LeaderProjectedLaps;
    T = S.LeaderLap + V - 1;
  } else if (Flag == 'R' && D > Q && Distance) {
    // Under red the laps are worked out from the clock, a part lap counting as a whole one: 200 s
    // left at 90 s a lap is 2.22, so 3.
    V = static_cast<int64_t>(
        std::ceil((S.SessionDuration - S.ElapsedSeconds) * 1000.0 * TimeFactorOrOne(In.LiveTimeFactor) / P));
    T = S.LeaderLap + V - 1;
  } else {
    V = L;
    T = N;
  }
  const std::string Plain = std::to_string(L) + " / " + std::to_string(N);
  if (D - Q > 0 || S.TimeToGoSeconds > 0) {
    // When the projection reaches the scheduled laps, the lap limit decides and the plain count
    // shows: with L = 5 and N = 60, T = 62 gives "5 / 60". With T = 58 and V = 9 it is "*9 / 58*".
    // StatusCellColors turns the stars into a blue cell.
    if (N != 0 && L != 0 && T >= N)
      Text = Plain;
    else
      Text = S.ElapsedSeconds > 0 ? Starred(V, T) : Plain;
  } else {
    Text = "*0*";
  }
  return true;
}

void ToGoCell(TSessionInfo& S, const TStatusInputs& In, TStatusResult& Out, char Sep) {
  // Outside a race the cell shows time whatever its title says.
  if (S.RunType != "R" || In.ToGoTitle == "TimeToGo") {
    Out.Values[2] = CutAtDecimal(S.TimeToGo, Sep);
    Out.Set[2] = true;
    return;
  }
  const char Flag = FirstLetter(S.TrackStatus);
  const bool Leader = In.LeaderLaps >= 0;
  std::string Text;
  if (Flag == 'W' && Leader) {
    // The white flag fixes the distance at one more lap than the leader has: 49 laps done give "*1
    // / 50*". The view record changes too, so later readers see the same numbers.
    S.LapsToGo = 1;
    S.SessionLaps = In.LeaderLaps + 1;
    Text = Starred(S.LapsToGo, S.SessionLaps);
  } else if ((Flag == 'C' || Flag == 'K') && Leader) {
    S.LapsToGo = 0;
    S.SessionLaps = In.LeaderLaps;
    Text = Starred(S.LapsToGo, S.SessionLaps);
  } else if (Flag == 'U' && S.ElapsedSeconds > 0) {
    S.LapsToGo = 0;
    if (Leader) S.SessionLaps = In.LeaderLaps;
    Text = Starred(S.LapsToGo, S.SessionLaps);
  } else if (In.TimedRace) {
    // Time is up but laps remain, so the caller is told to switch the race type. Set[2] stays
    // false and no text is made for this update.
    if (S.TimeToGoSeconds <= 0 && S.LapsToGo > 1) {
      Out.CheckTimeDistanceRace = true;
      Out.KeepToGoCell = true;
      return;
    }
    Text = Starred(S.LeaderProjectedLaps, static_cast<int64_t>(S.LeaderLap) + S.LeaderProjectedLaps);
  } else if (!(In.TimeDistanceRace && Projection(S, In, Flag, Text))) {
    // A positioned replay keeps the laps to go its record holds. Otherwise they are counted from
    // the leader and stop at 0 when the leader has passed the scheduled distance.
    if (!In.ReplayPositioned) S.LapsToGo = Leader ? std::max(0, S.SessionLaps - In.LeaderLaps) : S.SessionLaps;
    Text = std::to_string(S.LapsToGo) + " / " + std::to_string(S.SessionLaps);
  }
  Out.Values[2] = Text;
  Out.Set[2] = true;
}

// GT, YT and RT are totals, and E - FS is the current flag's running time, added to its own total
// only. With GT = 600, E = 1000 and FS = 900, green shows 700 s.
void FlagCells(TSessionInfo& S, const TStatusInputs& In, TStatusResult& Out) {
  const bool Race = S.RunType == "R";
  const double E = S.ElapsedSeconds, FS = S.FlagStart, GT = S.GreenTime, YT = S.YellowTime, RT = S.RedTime;
  const double ST = (S.CurrentDateTime - S.StartDateTime) * 86400.0;
  // With no red time recorded, red is what the session clock leaves after green and yellow: 1000 -
  // 700 - 100 gives 200 s.
  const bool ClockRed = In.SessionTime && S.StartDateTime > 0 && RT == 0;
  // A race counts yellow in laps, so the seconds passed in are then ignored.
  const auto Yellow = [&](double Seconds) { return Race ? std::to_string(S.YellowLaps) + " L" : Duration(Seconds, 0); };
  const auto Cells = [&](const std::string& G, const std::string& Y, const std::string& R) {
    Out.Values[3] = G;
    Out.Values[4] = Y;
    Out.Values[5] = R;
    Out.Set[3] = Out.Set[4] = Out.Set[5] = true;
  };
  const auto Colour = [&](uint32_t C) {
    Out.FlagColorSet = true;
    Out.FlagColor = C;
  };
  const auto T = [](double V) { return static_cast<double>(Trunc(V)); };
  bool YellowFlag = false;
  switch (FirstLetter(S.TrackStatus)) {
    case 'G': {
      const double Green = T(GT + E - FS);
      Out.FlagText = "GREEN";
      Cells(Duration(Green, 0), Yellow(YT), Duration(ClockRed ? std::max(0.0, ST - Green - YT) : RT, 0));
      Colour(clLime);
      break;
    }
    case 'R':
      Out.FlagText = "RED";
      Cells(Duration(GT, 0), Yellow(YT), Duration(ClockRed ? std::max(0.0, ST - GT - YT) : T(RT + ST - FS), 0));
      Colour(clRed);
      break;
    case 'Y':
      Out.FlagText = "YELLOW";
      YellowFlag = true;
      Cells(Duration(GT, 0), Yellow(YT + E - FS - 1),
            Duration(ClockRed ? std::max(0.0, ST - (YT + E - FS) - GT) : RT, 0));
      Colour(clYellow);
      break;
    case 'W':
      // White overlays another flag, and SessionState tells which one keeps counting. If it was
      // empty it becomes "W", which matches no case below, so cells and colour stay unset.
      if (S.SessionState.empty()) S.SessionState = S.TrackStatus;
      switch (FirstLetter(S.SessionState)) {
        case 'G':
          Out.FlagText = "GREEN";
          Cells(Duration(GT + E - FS - 1, 0), Yellow(YT), Duration(RT, 0));
          Colour(clLime);
          break;
        case 'K':
          Out.FlagText = "CHECKERED";
          break;
        case 'R':
          Out.FlagText = "RED";
          Cells(Duration(GT, 0), Yellow(YT), Duration(T(RT + E - FS), 0));
          Colour(clRed);
          break;
        case 'Y':
          Out.FlagText = "YELLOW";
          YellowFlag = true;
          Cells(Duration(GT, 0), Yellow(YT + E - FS - 1), Duration(RT, 0));
          Colour(clYellow);
          break;
        default:
          break;
      }
      break;
    default: {
      // No flag time is running here, so the stored totals are shown as they are.
      const char L = FirstLetter(S.TrackStatus);
      Out.FlagText = L == 'C' ? "COLD" : L == 'K' ? "CHECKERED" : L == 'U' ? "UNFLAGGED" : S.TrackStatus;
      Cells(Duration(GT, 0), WholeSeconds(YT), WholeSeconds(RT));
      Colour(L == 'C' ? clBlue : L == 'K' ? clBlack : L == 'U' ? clAqua : clWhite);
      break;
    }
  }
  // The pit lane state replaces "YELLOW" and nothing else; an unlisted value leaves that text.
  if (YellowFlag && Race && S.Series == "INDY") {
    switch (S.PitLaneOpen) {
      case u'C':
        Out.FlagText = "Pits CLOSED";
        break;
      case u'M':
        Out.FlagText = "Pits OPEN -";
        break;
      case u'O':
        Out.FlagText = "Pits OPEN";
        break;
      case u'P':
        Out.FlagText = "Pits OPEN +";
        break;
      default:
        break;
    }
  }
  // The order matters: a special live status replaces any flag text, and the replay mark then goes
  // in front of whichever text won.
  if (In.LiveStatusText != "In Progress") Out.FlagText = In.LiveStatusText;
  if (In.ReplayPositioned) Out.FlagText = "[REPLAY] " + Out.FlagText;
}

}  // namespace

// "1:02:03.456" becomes "1:02:03"; text without the separator comes back whole.
std::string CutAtDecimal(const std::string& Text, char Separator) {
  const size_t At = Text.find(Separator);
  return At == std::string::npos ? Text : Text.substr(0, At);
}

TStatusResult UpdateSessionStatus(TSessionInfo& S, const TStatusInputs& In, int32_t LastSessionLaps) {
  TStatusResult Out;
  const char Sep = LocaleDecimalSeparator();
  S.TimeFactor = TimeFactorOrOne(S.TimeFactor);

  // The clock.
  bool Derive = false;
  // Date-times count days, so a session that started 30 or more days ago is not run on from
  // today's clock.
  if (In.UseSystemClock && !In.ReplayOpen && In.Now - S.StartDateTime < 30) {
    S.TimeOfDay = FormatDateTime("h:nn:ss", In.Now);
    if (Trunc(S.StartDateTime) > 0) {
      // A start still ahead gives 0, not a negative time.
      S.ElapsedSeconds = In.Now > S.StartDateTime ? (In.Now - S.StartDateTime) * 86400.0 : 0;
      Derive = true;
    }
  } else if (S.StartDateTime > 0 && !In.ReplayOpen && !In.FeedActive) {
    const double Offset = S.TODOffsetHours / 24.0;
    if (S.CurrentDateTime > 0)
      S.ElapsedSeconds = (S.CurrentDateTime - S.StartDateTime + Offset) * 86400.0;
    else if (In.Now - S.StartDateTime < 30)
      S.ElapsedSeconds = (In.Now - S.StartDateTime + Offset) * 86400.0;
    // Set even when no new elapsed time was found: the texts are then rebuilt from the stored
    // seconds.
    Derive = true;
  }
  if (Derive) {
    S.RaceTime = Duration(S.ElapsedSeconds, S.Decimals);
    // Overtime stays at 0, which the timed race check in ToGoCell relies on.
    S.TimeToGoSeconds = std::max(0.0, S.SessionDuration - S.ElapsedSeconds);
    S.TimeToGo = Duration(S.TimeToGoSeconds, S.Decimals);
  }

  Out.Values[0] = S.TimeOfDay;
  if (In.SessionTime && S.CurrentDateTime > 0 && S.StartDateTime > 0)
    Out.Values[1] = Duration((S.CurrentDateTime - S.StartDateTime) * 86400.0, 0);
  else
    Out.Values[1] = CutAtDecimal(S.RaceTime, Sep);
  Out.Set[0] = Out.Set[1] = true;

  ToGoCell(S, In, Out, Sep);
  // Compared only after ToGoCell, which can change SessionLaps itself.
  if (S.RunType == "R") Out.SessionLapsChanged = S.SessionLaps != LastSessionLaps;

  if (!S.TrackStatus.empty()) {
    Out.FlagShown = true;
    FlagCells(S, In, Out);
  }
  // Runs last so that the dashes replace the flag times, and applies even without a track status.
  if (In.OvalTrack && S.RunType == "Q") {
    for (int C = 3; C <= 5; ++C) {
      Out.Values[static_cast<size_t>(C)] = "--.---";
      Out.Set[static_cast<size_t>(C)] = true;
    }
  }
  return Out;
}

// A field that UpdateSessionStatus newly changes must be added here as well, or the change stays
// in the view copy.
void WriteBackSessionClock(TSessionInfo& Target, const TSessionInfo& View) {
  Target.TimeOfDay = View.TimeOfDay;
  Target.ElapsedSeconds = View.ElapsedSeconds;
  Target.RaceTime = View.RaceTime;
  Target.TimeToGoSeconds = View.TimeToGoSeconds;
  Target.TimeToGo = View.TimeToGo;
  Target.LapsToGo = View.LapsToGo;
  Target.SessionLaps = View.SessionLaps;
  Target.SessionState = View.SessionState;
  Target.TimeFactor = View.TimeFactor;
}

TStatusCellColors StatusCellColors(int Col, const std::string& Text) {
  uint32_t Bg = clSilver;
  switch (Col) {
    case 1:
      Bg = clWhite;
      break;
    case 2:
      // "*3 / 50*" is blue and "3 / 50" silver.
      Bg = Text == "N/A" ? clRed : Text.find('*') != std::string::npos ? clBlue : clSilver;
      break;
    case 3:
      Bg = clLime;
      break;
    case 4:
      Bg = clYellow;
      break;
    case 5:
      Bg = clRed;
      break;
    default:
      break;
  }
  return {Bg, (Bg == clRed || Bg == clBlue) ? clWhite : clBlack};
}

uint32_t FlagTextColor(uint32_t Background) {
  return Background == clBlue || Background == clRed || Background == clBlack ? clWhite : clBlack;
}

TLapsToGoTitles LapsToGoTitles(const std::string& RunType) {
  if (RunType == "R")
    return {
        {"CK", "P", "CLASS", "PIC", "Nr", "Name", "Laps", "LapTime", "Gap", "Diff", "Gap2Us", "LSP", "Pits", "Status"},
        "Laps To Go"};
  return {{"CK", "P", "CLASS", "PIC", "Nr", "Name", "FastTime", "LapTime", "Laps", "FL", "Gap", "Gap2Us", "Proj.",
           "Status"},
          "Time To Go"};
}

// In a race, every title but "TimeToGo", the default "To Go" included, switches to time first.
std::string ToggledToGoTitle(const std::string& RunType, const std::string& Title) {
  if (RunType != "R") return "TimeToGo";
  return Title == "TimeToGo" ? "LapsToGo" : "TimeToGo";
}

// The order matches the indexes of TStatusResult::Values.
std::array<std::string, 6> StatusTitles(bool SessionTime) {
  return {"Time", SessionTime ? "Session" : "Elapsed", "To Go", "Green", "Yellow", "Red"};
}
