#include "tools/feed-sim/RaceGenerator.h"

#include <algorithm>
#include <cstdio>

namespace {

// The timing lines: start/finish, two intermediates, pit in, pit finish, pit out.
enum { LineT1, LineI1, LineI2, LinePIn, LinePFinish, LinePOut };
const char* const kLineNames[] = {"T1", "I1", "I2", "P1", "P2", "P3"};
const char* const kLineTypes[] = {"SFT", "INT", "INT", "PIP", "SFP", "POP"};

constexpr int64_t kDayStartMs = 14LL * 3600 * 1000;  // 14:00:00 time of day at feed second 0
constexpr const char* kDate = "05/24/2026";

std::string Quote(const std::string& S) { return "\"" + S + "\""; }

std::string Clock(int64_t Ms, bool Millis) {
  if (Ms < 0) Ms = 0;
  char B[32];
  const int64_t S = Ms / 1000;
  if (Millis)
    std::snprintf(B, sizeof B, "%02lld:%02lld:%02lld.%03lld", static_cast<long long>(S / 3600),
                  static_cast<long long>(S / 60 % 60), static_cast<long long>(S % 60),
                  static_cast<long long>(Ms % 1000));
  else
    std::snprintf(B, sizeof B, "%02lld:%02lld:%02lld", static_cast<long long>(S / 3600),
                  static_cast<long long>(S / 60 % 60), static_cast<long long>(S % 60));
  return B;
}

}  // namespace

TRaceGenerator::TRaceGenerator(const TRaceOptions& Options) : FOptions(Options), FRandom(Options.Seed) {
  static const char* const Firsts[] = {"Ana", "Ben", "Cleo", "Dan", "Eva", "Finn", "Gus", "Hana", "Ivo", "Jon",
                                       "Kim", "Lea", "Max",  "Nia", "Oto", "Pia",  "Rui", "Sol",  "Tom", "Uma"};
  static const char* const Lasts[] = {"Berg",  "Costa",  "Dahl",  "Ekman", "Faro", "Gallo", "Holm",
                                      "Ibsen", "Jansen", "Krol",  "Lind",  "Moro", "Nagy",  "Ortiz",
                                      "Paulo", "Quinn",  "Rossi", "Silva", "Toth", "Vidal"};
  static const char* const Vehicles[] = {"Prototype LMP", "GT Coupe", "Cup Car"};
  std::vector<int> Numbers;
  for (int N = 2; N < 100; ++N) Numbers.push_back(N);
  std::shuffle(Numbers.begin(), Numbers.end(), FRandom);
  std::uniform_real_distribution<double> Spread(0, 4);
  for (int I = 0; I < 20; ++I) {
    TCar C;
    C.Number = std::to_string(Numbers[static_cast<size_t>(I)]);
    C.Class = I < 6 ? 1 : I < 13 ? 2 : 3;
    C.First = Firsts[I];
    C.Last = Lasts[I];
    C.SecondFirst = Firsts[(I + 7) % 20];
    C.SecondLast = Lasts[(I + 11) % 20];
    C.Vehicle = Vehicles[C.Class - 1];
    C.Pace = (C.Class == 1 ? 98.0 : C.Class == 2 ? 106.0 : 113.0) + Spread(FRandom);
    C.PitLap = FOptions.Laps / 2 - 2 + static_cast<int>(FRandom() % 5);
    C.ChangeDriver = I == 0;  // the class leader's car hands over at its stop
    C.Position = I + 1;
    FCars.push_back(C);
  }
  // The yellow: a quarter into the race, for two minutes.
  FYellowFrom = FGreenSecond + static_cast<int64_t>(FOptions.Laps * 100 / 4);
  FYellowTo = FYellowFrom + 120;
}

std::string TRaceGenerator::ClassName(int Class) const { return Class == 1 ? "P" : Class == 2 ? "GT" : "GTC"; }

std::string TRaceGenerator::TimeOfDay(int64_t ElapsedMs, bool Millis) const {
  return Clock(kDayStartMs + FGreenSecond * 1000 + ElapsedMs, Millis);
}

std::string TRaceGenerator::Flag() const {
  if (FSecond < FGreenSecond) return "      ";
  if (FCheckered) return "Finish";
  if (FSecond >= FYellowFrom && FSecond < FYellowTo) return "Yellow";
  return "Green ";
}

void TRaceGenerator::Opening(std::vector<std::string>& Out) {
  Out.push_back("$I," + Quote(Clock(kDayStartMs, false)) + ",\"24 May 26\"");
  Out.push_back("$B,1,\"Feed Simulator Race\"");
  // Three sections of a 3-mile road course (lengths in inches) and the pit lane.
  Out.push_back(
      "$T,\"Simulator Road Course\",\"Simulator\",3.0,3,\"S1\",\"T1\",\"I1\",63360,\"S2\",\"I1\",\"I2\",63360,"
      "\"S3\",\"I2\",\"T1\",63360");
  for (int C = 1; C <= 3; ++C) Out.push_back("$C," + std::to_string(C) + "," + Quote(ClassName(C)));
  Out.push_back("$E,\"TRACKNAME\",\"Simulator Road Course\"");
  Out.push_back("$E,\"TRACKLENGTH\",\"3.000\"");
  Refresh(Out);
}

std::string TRaceGenerator::Driver(const TCar& Car, bool& First) const {
  First = !(Car.ChangeDriver && Car.Laps > Car.PitLap);
  return First ? Car.First : Car.SecondFirst;
}

void TRaceGenerator::Refresh(std::vector<std::string>& Out) {
  for (const TCar& C : FCars) {
    bool FirstDriver;
    const std::string FirstName = Driver(C, FirstDriver);
    const std::string LastName = FirstDriver ? C.Last : C.SecondLast;
    Out.push_back("$A," + Quote(C.Number) + "," + Quote(C.Number) + "," +
                  std::to_string(9000000 + std::stoi(C.Number)) + "," + Quote(FirstName) + "," + Quote(LastName) + "," +
                  Quote(C.Vehicle) + "," + std::to_string(C.Class));
    Out.push_back("$COMP," + Quote(C.Number) + "," + Quote(C.Number) + "," + std::to_string(C.Class) + "," +
                  Quote(FirstName) + "," + Quote(LastName) + "," + Quote(C.Vehicle) + ",\"\"");
  }
  Out.push_back("$B,1,\"Feed Simulator Race\"");
  for (int C = 1; C <= 3; ++C) Out.push_back("$C," + std::to_string(C) + "," + Quote(ClassName(C)));
  Out.push_back("$E,\"TRACKNAME\",\"Simulator Road Course\"");
  Out.push_back("$E,\"TRACKLENGTH\",\"3.000\"");
  std::vector<const TCar*> Order;
  for (const TCar& C : FCars) Order.push_back(&C);
  std::sort(Order.begin(), Order.end(), [](const TCar* A, const TCar* B) { return A->Position < B->Position; });
  for (const TCar* C : Order) {
    Out.push_back("$G," + std::to_string(C->Position) + "," + Quote(C->Number) + "," +
                  (C->Laps > 0 ? std::to_string(C->Laps) : std::string()) + "," + Quote(Clock(C->TotalMs, true)));
    if (C->BestLap > 0)
      Out.push_back("$H," + std::to_string(C->Position) + "," + Quote(C->Number) + "," + std::to_string(C->BestLap) +
                    "," + Quote(Clock(C->BestLapMs, true)));
  }
}

void TRaceGenerator::PlanLap(TCar& Car) {
  std::normal_distribution<double> Noise(0, 0.4);
  double Lap = Car.Pace + Noise(FRandom);
  const int64_t StartSecond = FGreenSecond + Car.LapStartMs / 1000;
  if (StartSecond >= FYellowFrom - 60 && StartSecond < FYellowTo) Lap *= 1.25;
  const int NextLap = Car.Laps + 1;
  const int64_t L = static_cast<int64_t>(Lap * 1000);
  // The out-lap holds the stop: it began at the pit lane's finish line.
  const int64_t S = Car.LapStartMs + (Car.Laps == Car.PitLap && Car.Laps > 0 ? 30000 : 0);
  Car.Pending.clear();
  Car.Pending.push_back({S + L * 33 / 100, LineI1});
  Car.Pending.push_back({S + L * 66 / 100, LineI2});
  if (NextLap == Car.PitLap) {
    // Into the pit lane before the line, a 30 s stop, out after it.
    Car.Pending.push_back({S + L * 95 / 100, LinePIn});
    Car.Pending.push_back({S + L + 8000, LinePFinish});
    Car.Pending.push_back({S + L + 38000, LinePOut});
  } else {
    Car.Pending.push_back({S + L, LineT1});
  }
}

void TRaceGenerator::Cross(TCar& C, int Line, int64_t AtMs, std::vector<std::string>& Out) {
  Out.push_back("$L," + Quote(C.Number) + "," + Quote(kLineNames[Line]) + "," + Quote(kLineTypes[Line]) + "," +
                Quote(kDate) + "," + Quote(TimeOfDay(AtMs, true)));
  if (Line != LineT1 && Line != LinePFinish) return;
  // A lap ends at the line or at the pit lane's finish line.
  ++C.Laps;
  C.LastLapMs = AtMs - C.LapStartMs;
  C.LapStartMs = AtMs;
  C.TotalMs = AtMs;
  if (C.BestLapMs == 0 || C.LastLapMs < C.BestLapMs) {
    C.BestLapMs = C.LastLapMs;
    C.BestLap = C.Laps;
  }
  Rank();
  Out.push_back("$J," + Quote(C.Number) + "," + Quote(Clock(C.LastLapMs, true)) + "," + Quote(Clock(C.TotalMs, true)));
  Out.push_back("$G," + std::to_string(C.Position) + "," + Quote(C.Number) + "," + std::to_string(C.Laps) + "," +
                Quote(Clock(C.TotalMs, true)));
  if (C.BestLap == C.Laps)
    Out.push_back("$H," + std::to_string(C.Position) + "," + Quote(C.Number) + "," + std::to_string(C.BestLap) + "," +
                  Quote(Clock(C.BestLapMs, true)));
  if (C.ChangeDriver && C.Laps == C.PitLap) {
    // The driver change shows in the car's entry.
    Out.push_back("$A," + Quote(C.Number) + "," + Quote(C.Number) + "," +
                  std::to_string(9000000 + std::stoi(C.Number)) + "," + Quote(C.SecondFirst) + "," +
                  Quote(C.SecondLast) + "," + Quote(C.Vehicle) + "," + std::to_string(C.Class));
    Out.push_back("$COMP," + Quote(C.Number) + "," + Quote(C.Number) + "," + std::to_string(C.Class) + "," +
                  Quote(C.SecondFirst) + "," + Quote(C.SecondLast) + "," + Quote(C.Vehicle) + ",\"\"");
  }
  if (!FCheckered && C.Position == 1 && C.Laps >= FOptions.Laps) FCheckered = true;
  if (FCheckered) C.Finished = true;
  FStandings.push_back(StandingsCsv());
}

void TRaceGenerator::Rank() {
  std::vector<TCar*> Order;
  for (TCar& C : FCars) Order.push_back(&C);
  std::stable_sort(Order.begin(), Order.end(), [](const TCar* A, const TCar* B) {
    if (A->Laps != B->Laps) return A->Laps > B->Laps;
    if (A->Laps == 0) return A->Position < B->Position;
    return A->TotalMs < B->TotalMs;
  });
  for (size_t I = 0; I < Order.size(); ++I) Order[I]->Position = static_cast<int>(I) + 1;
}

std::vector<std::string> TRaceGenerator::StandingsCsv() const {
  std::vector<const TCar*> Order;
  for (const TCar& C : FCars) Order.push_back(&C);
  std::sort(Order.begin(), Order.end(), [](const TCar* A, const TCar* B) { return A->Position < B->Position; });
  std::vector<std::string> Lines;
  for (const TCar* C : Order)
    Lines.push_back(std::to_string(C->Position) + "," + C->Number + "," + ClassName(C->Class) + "," +
                    std::to_string(C->Laps) + "," + std::to_string(C->BestLapMs) + "," + std::to_string(C->TotalMs));
  return Lines;
}

std::vector<std::vector<std::string>> TRaceGenerator::TakeStandings() {
  std::vector<std::vector<std::string>> Out;
  Out.swap(FStandings);
  return Out;
}

std::vector<std::string> TRaceGenerator::NextSecond() {
  std::vector<std::string> Out;
  ++FSecond;
  if (FSecond == 0) Opening(Out);
  if (FSecond == FGreenSecond)
    for (TCar& C : FCars) {
      // A rolling start: the field crosses the line in grid order.
      C.LapStartMs = (C.Position - 1) * 300;
      PlanLap(C);
    }
  if (FSecond >= FGreenSecond && !FAllFinished) {
    // Every crossing of this second, in time order.
    const int64_t End = (FSecond - FGreenSecond + 1) * 1000;
    for (;;) {
      TCar* Next = nullptr;
      for (TCar& C : FCars)
        if (!C.Finished && !C.Pending.empty() && C.Pending.front().first < End &&
            (!Next || C.Pending.front().first < Next->Pending.front().first))
          Next = &C;
      if (!Next) break;
      const auto [At, Line] = Next->Pending.front();
      Next->Pending.erase(Next->Pending.begin());
      Cross(*Next, Line, At, Out);
      if (Next->Pending.empty() && !Next->Finished) PlanLap(*Next);
    }
    FAllFinished = std::all_of(FCars.begin(), FCars.end(), [](const TCar& C) { return C.Finished; });
  }
  // The clock record: laps to go, time to go, time of day, elapsed, flag.
  const int64_t Elapsed = std::max<int64_t>(0, FSecond - FGreenSecond) * 1000;
  int LeaderLaps = 0;
  for (const TCar& C : FCars) LeaderLaps = std::max(LeaderLaps, C.Laps);
  Out.push_back("$F," + std::to_string(std::max(0, FOptions.Laps - LeaderLaps)) + "," +
                Quote(Clock(std::max<int64_t>(0, 3600000 - Elapsed), false)) + "," +
                Quote(Clock(kDayStartMs + FSecond * 1000, false)) + "," + Quote(Clock(Elapsed, false)) + "," +
                Quote(Flag()));
  if (FSecond > 0 && FSecond % 30 == 0) Refresh(Out);
  return Out;
}
