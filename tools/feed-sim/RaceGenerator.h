#pragma once
// A generated race as the timing system's "$" records, second by second of
// feed time: 20 cars in 3 classes on a road course with its track
// definition and timing lines, the session's opening records, one "$F" a
// second, "$L" at every line crossing, "$J" and "$G" at every lap, pit
// stops through the pit lane, a driver change, a yellow period and the
// finish, and every 30 s the refresh a late client catches up from.
// Deterministic from its seed.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

struct TRaceOptions {
  uint32_t Seed = 1;
  int Laps = 30;  // the leader's laps to the finish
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
  // The race is over: every car took the checkered flag.
  bool Finished() const { return FAllFinished; }
  int64_t FeedSecond() const { return FSecond; }

 private:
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
    bool Finished = false;
    int Position = 0;
    // Crossings of the current lap still to come: elapsed ms and line.
    std::vector<std::pair<int64_t, int>> Pending;
  };

  void Opening(std::vector<std::string>& Out);
  void Refresh(std::vector<std::string>& Out);
  void PlanLap(TCar& Car);
  void Cross(TCar& Car, int Line, int64_t AtMs, std::vector<std::string>& Out);
  void Rank();
  std::string Flag() const;
  std::string TimeOfDay(int64_t ElapsedMs, bool Millis) const;
  std::vector<std::string> StandingsCsv() const;
  std::string ClassName(int Class) const;
  std::string Driver(const TCar& Car, bool& First) const;

  TRaceOptions FOptions;
  std::mt19937 FRandom;
  std::vector<TCar> FCars;
  int64_t FSecond = -1;       // feed seconds so far
  int64_t FGreenSecond = 10;  // the start
  int64_t FYellowFrom = 0, FYellowTo = 0;
  bool FCheckered = false;
  bool FAllFinished = false;
  std::vector<std::vector<std::string>> FStandings;
};
