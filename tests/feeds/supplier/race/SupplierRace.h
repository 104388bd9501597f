#pragma once
// The feed simulator's generated race written as the timing supplier's
// lines ("JSON:<id>:<channel>:<data>", data a {"timing": {"session": ...}}
// object), with what the session readers must make of it after every lap.
//
// From its seed the race is the simulator's own (20 cars in 3 classes, 30
// laps, a yellow a quarter into the race, a stop for every car, a driver
// change): before the start the session information, the track with its
// timing loops, the classes, the entry list and the starting grid; at the
// start the status and the first flag record; at every crossing of a
// timing line a standings message (at the line: the finish-line order, the
// live order, the class orders and the car's participant details with its
// last lap, best lap and sectors; at an intermediate the live orders and
// the lap in progress); pit entry and exit in the participant details, the
// driver change in the entry list, and at every change of the flag the
// status and the whole list of flag records (a yellow with the safety car
// and a note, the green, the checkered flag).
//
// Playing the lines in order, the standings the readers leave after the
// line that ends a lap equal that lap's truth, and the flag periods equal
// the race's. SupplierTruthOfModel reads the live model in the truth's form.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TSupplierRaceOptions {
  uint32_t Seed = 1;
  int Laps = 30;
  int Cars = 20;
  // The analysis channel: 0 writes none; else it is joined when the leader
  // completes this lap. The first analysis message then holds every car's
  // laps so far (with their sectors) and a running stint of every car;
  // later ones one lap each, and a pit entry or exit each.
  int AnalysisFrom = 0;
};

// Standings as texts, in the form the truth and the model are compared in.
struct TSupplierStandings {
  // Finish-line order, one line a slot 1 ..: "slot,rank,number,laps,gap to
  // leader,gap to the car ahead" (the finish-line gap texts).
  std::vector<std::string> Overall;
  // Live order, one line a slot: "slot,live position,number,live gap to
  // leader,live gap to the car ahead".
  std::vector<std::string> Live;
  // Class finish-line orders, then class live orders, one line a slot:
  // "class,slot,class position,number,laps behind,ms behind" and
  // "class,live slot,live class position,number".
  std::vector<std::string> Classes;
  size_t FlagPeriods = 0;

  bool operator==(const TSupplierStandings&) const = default;
};

// A lap of the race: after Lines lines are played its truth holds.
struct TSupplierLap {
  size_t Lines = 0;
  std::string Car;  // the car whose crossing ended the lap
  int Lap = 0;      // the car's laps after it
  TSupplierStandings Truth;
  // The car after it: "number,laps,lap time,sector times of the lap...,best
  // lap,best time,pit stops,status" (the lap's record in its lap list).
  std::string CarTruth;
};

// A flag period as the flag records give it.
struct TSupplierFlagPeriod {
  int64_t TimeMs = 0;     // feed time (ms since 1970-01-01 UTC)
  int64_t ElapsedMs = 0;  // since the start
  std::string TrackStatus;
  std::string Comment;
};

struct TSupplierRace {
  std::vector<std::string> Lines;  // without line ends
  std::vector<size_t> AnalysisLines;  // the places in Lines of the analysis messages
  std::vector<TSupplierLap> Laps;
  std::vector<TSupplierFlagPeriod> Flags;  // in time order
  int32_t UtcOffset = 0;                   // the session's, in hours
  int64_t StartMs = 0;                     // feed time of the start
  // The car that changes drivers, and its second driver's name.
  std::string DriverChangeCar, SecondDriver;
  size_t Cars = 0;
};

TSupplierRace GenerateSupplierRace(const TSupplierRaceOptions& options);

// The live model's standings in the truth's form, the class orders of the
// classes `classNames` in that order (the caller holds FeedBufferLock).
TSupplierStandings SupplierTruthOfModel(const std::vector<std::string>& classNames);

// A car of the live model in the form of TSupplierLap::CarTruth, its lap
// `lap` and the sectors S01 .. of the track (the caller holds
// FeedBufferLock).
std::string SupplierCarOfModel(const std::string& number, int lap, int sectors);

// The classes of the generated race, by name.
std::vector<std::string> SupplierRaceClasses();

// The finish-line gap text of the truth: laps behind ("2L"), else the time
// behind in seconds with 3 decimals ("12.345"), else empty.
std::string SupplierGapText(int64_t laps, int64_t ms);
// The live gap text: laps behind ("2 L"), else the seconds with 3 decimals.
std::string SupplierLiveGapText(int64_t laps, int64_t ms);
