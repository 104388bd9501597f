#pragma once
// A generated race as the timing system's "$" records, second by second of
// feed time: 20 cars (or as many as asked) in 3 classes on a road course
// with its track definition and timing lines, the session's opening
// records, one "$F" a second, "$L" at every line crossing, "$J" and "$G" at
// every lap, pit stops through the pit lane, driver changes, yellow periods
// and the finish, and every 30 s the refresh a late client catches up from.
// A race runs a number of laps or, for endurance races, a number of hours.
// Deterministic from its seed.

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

struct TRaceOptions {
  uint32_t Seed = 1;
  int Laps = 30;  // the leader's laps to the finish
  // An endurance race: the leader takes the flag at its first lap after
  // this many seconds of racing (Laps then counts for nothing).
  int64_t Seconds = 0;
  int Cars = 20;
  // Timing lines around the track (the start/finish line and the
  // intermediates) and the sections: one from each line to the next, and
  // past that count sections spanning two of them.
  int Lines = 3;
  int Sections = 3;
  // Every car stops every PitEvery laps, changing drivers at each stop; 0:
  // one stop at half distance, and only the first car changes drivers.
  int PitEvery = 0;
  double PaceFactor = 1.0;  // lap times scaled by this
  int RefreshSeconds = 30;
  // A pit lane with only a pit-in ("P1", "PIP") and a pit-out line ("P2",
  // "POP"), no finish line of its own, on a track the feed sends no track
  // definition ("$T") for: a lap through the pit lane ends beside the control
  // line without a crossing, the timing system sending its lap ("$J", "$G").
  bool PitInOutOnly = false;
  // The field crosses the start/finish line as the green comes out, each
  // car's start crossing sent ("$L" only: it ends no lap); off: the race
  // starts with the cars past the line, their first crossing ending lap 1.
  bool StartCrossings = false;
};

class TRaceGenerator {
 public:
  explicit TRaceGenerator(const TRaceOptions& Options);

  // The records of the next second of feed time (the first call: the
  // opening records too). Lines without line ends.
  std::vector<std::string> NextSecond();
  // The standings after each completed lap since the last call, each as the
  // lines "position,number,class,laps,best lap ms,total ms".
  std::vector<std::vector<std::string>> TakeStandings();
  // The session's header records as a client that joins now needs them,
  // as a timing system sends them to each new client: "$I", the run, the
  // track with its sections, the classes, then every car's entry and
  // standing. Empty before the first second.
  std::vector<std::string> Header() const;
  // The race is over: every car took the checkered flag.
  bool Finished() const { return FAllFinished; }
  int64_t FeedSecond() const { return FSecond; }

  // One car of the race as it stands.
  struct TCar {
    std::string Number;
    int Class = 1;
    std::string First, Last, Vehicle;
    std::string SecondFirst, SecondLast;  // the driver after a change
    double Pace = 100;                    // seconds a lap
    int Laps = 0;
    int64_t LapStartMs = 0;  // elapsed ms the current lap began
    int64_t LastLapMs = 0;
    int64_t BestLapMs = 0;
    int BestLap = 0;
    int64_t TotalMs = 0;
    int PitLap = 0;
    bool ChangeDriver = false;
    int Changes = 0;  // driver changes so far (endurance stops)
    bool Finished = false;
    int Position = 0;
    // Crossings of the current lap still to come: elapsed ms and line.
    std::vector<std::pair<int64_t, int>> Pending;
  };

  // A crossing of a timing line, for the writer of another feed of the same
  // race: the car (its index in Cars()), the line, the elapsed ms, whether
  // it ended a lap (the line or the pit lane's finish line) and whether the
  // car's driver changed at it.
  struct TCrossing {
    size_t Car = 0;
    int Line = 0;
    int64_t AtMs = 0;
    bool LapEnd = false;
    bool DriverChange = false;
  };
  // Called at every crossing, after the race took it in (laps, positions,
  // drivers); it only reads the race, so the records are the same with or
  // without it.
  using TCrossingObserver = std::function<void(const TRaceGenerator& Race, const TCrossing& Crossing)>;
  void SetCrossingObserver(TCrossingObserver Observer) { FObserver = std::move(Observer); }

  const TRaceOptions& Options() const { return FOptions; }
  const std::vector<TCar>& Cars() const { return FCars; }
  // Feed seconds of the start and of the yellows (from, to), and the time of
  // day (ms) at feed second 0; elapsed ms count from the start.
  int64_t GreenSecond() const { return FGreenSecond; }
  const std::vector<std::pair<int64_t, int64_t>>& Yellows() const { return FYellows; }
  static int64_t DayStartMs();
  // The checkered flag is out (the leader finished).
  bool Checkered() const { return FCheckered; }
  std::string ClassName(int Class) const;
  // The kinds of timing line: the start/finish line (0), the intermediates
  // (1 .. Lines - 1), then pit in ("P3"), the pit lane's finish line ("P1") and pit
  // out ("P2"); with PitInOutOnly pit in is "P1", pit out "P2", and the finish
  // line sends no crossing.
  int PitIn() const { return FOptions.Lines; }
  int PitFinish() const { return FOptions.Lines + 1; }
  int PitOut() const { return FOptions.Lines + 2; }

 private:
  void Opening(std::vector<std::string>& Out) const;
  void Refresh(std::vector<std::string>& Out) const;
  void PlanLap(TCar& Car);
  void Cross(TCar& Car, int Line, int64_t AtMs, std::vector<std::string>& Out);
  void Rank();
  std::string Flag() const;
  std::string TimeOfDay(int64_t ElapsedMs, bool Millis) const;
  std::vector<std::string> StandingsCsv() const;
  std::string Driver(const TCar& Car, bool& First) const;
  bool PitLapOf(const TCar& Car, int Lap) const;
  bool Yellow(int64_t Second) const;
  std::string LineName(int Line) const;
  std::string LineType(int Line) const;

  TRaceOptions FOptions;
  std::mt19937 FRandom;
  std::vector<TCar> FCars;
  int64_t FSecond = -1;                               // feed seconds so far
  int64_t FGreenSecond = 10;                          // the start
  std::vector<std::pair<int64_t, int64_t>> FYellows;  // feed seconds from, to
  bool FCheckered = false;
  bool FAllFinished = false;
  std::vector<std::vector<std::string>> FStandings;
  TCrossingObserver FObserver;
};

// The name of the track's section of 0-based index Section: "S01", "S02",
// ..., the "S" and two characters that make a standard timed section.
std::string SectionName(int Section);

// An endurance race of the given hours: 60 cars in 3 classes on a track of
// 10 timing lines and 20 sections, every car stopping about every 28 laps
// with a driver change, a yellow every three hours, the refresh every
// minute; about 700 laps a car in 24 hours.
TRaceOptions EnduranceRaceOptions(double Hours, uint32_t Seed = 1);

// The whole race as a log file's text: every record on a line of its own
// ending "\r\n", as the timing system sends it.
std::string RaceLogText(const TRaceOptions& Options);
