/*
 * Simulates a race and turns it into text records, one feed second per NextSecond call. The
 * constructor draws the whole field and the yellows from the seed; PlanLap then queues a car's
 * crossings for one lap, NextSecond takes the due ones from all cars in time order, and Cross
 * updates laps, ranking and flag while appending records. Planning and crossing share each car's
 * Pending queue, and a new lap is planned once that queue is empty. Standings pile up until
 * TakeStandings collects them. RaceLogText drives the loop to the end.
 */
#include "tools/feed-sim/RaceGenerator.h"

#include <algorithm>
#include <cstdio>

namespace {

// The timing lines: start/finish (line 0), the intermediates, then pit in,
// pit finish and pit out.
constexpr int LineT1 = 0;
// A car's crossing of the start/finish line at the start, which ends no lap.
constexpr int StartT1 = -1;
// 63360 inches make a mile, so the lap is 190080 inches.
constexpr int64_t kTrackInches = 3 * 63360;

constexpr int64_t kDayStartMs = 14LL * 3600 * 1000;  // 14:00:00 time of day at feed second 0
constexpr const char* kDate = "05/24/2026";

std::string Quote(const std::string& S) { return "\"" + S + "\""; }

// Negative times print as zero. 3723045 ms gives "01:02:03.045" with Millis and "01:02:03"
// without.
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
  // Shuffling the 98 numbers 2 to 99 gives each car a number of its own, which is why Cars is
  // clamped to that count below. The shuffle, the paces and the pit laps all draw from FRandom, so
  // adding, removing or reordering a draw changes the race a given seed produces.
  std::shuffle(Numbers.begin(), Numbers.end(), FRandom);
  std::uniform_real_distribution<double> Spread(0, 4);
  FOptions.Cars = std::clamp(FOptions.Cars, 1, static_cast<int>(Numbers.size()));
  FOptions.Lines = std::max(FOptions.Lines, 1);
  // Each line can start one section of a single span and one of a double span, so 2 * Lines is the
  // most that Opening can describe without repeating one.
  FOptions.Sections = std::clamp(FOptions.Sections, 1, 2 * FOptions.Lines);
  for (int I = 0; I < FOptions.Cars; ++I) {
    TCar C;
    C.Number = std::to_string(Numbers[static_cast<size_t>(I)]);
    // The classes in the proportions 6 : 7 : 7.
    const int Share = I * 20 / FOptions.Cars;
    // With 20 cars, Share equals I: cars 0 to 5 are class 1, 6 to 12 class 2 and 13 to 19 class 3.
    // With 60 cars the split is 18, 21 and 21.
    C.Class = Share < 6 ? 1 : Share < 13 ? 2 : 3;
    C.First = Firsts[I % 20];
    // I / 20 shifts the last names by one after each round of 20, so car 20 has car 0's first name
    // but a different last name.
    C.Last = Lasts[(I + I / 20) % 20];
    C.SecondFirst = Firsts[(I + 7) % 20];
    C.SecondLast = Lasts[(I + 11 + I / 20) % 20];
    C.Vehicle = Vehicles[C.Class - 1];
    C.Pace = ((C.Class == 1 ? 98.0 : C.Class == 2 ? 106.0 : 113.0) + Spread(FRandom)) * FOptions.PaceFactor;
    // A 30-lap race gives laps 13 to 17. The draw is made even when PitEvery replaces the value on
    // the next line, so that option does not shift the random sequence for the cars that follow.
    C.PitLap = FOptions.Laps / 2 - 2 + static_cast<int>(FRandom() % 5);
    // Spreads the first stops over the second half of the interval: with PitEvery 28, car 0 stops
    // on lap 14, car 13 on lap 27 and car 14 on lap 14 again.
    if (FOptions.PitEvery > 0) C.PitLap = FOptions.PitEvery / 2 + I % std::max(1, FOptions.PitEvery / 2);
    // The class leader's car hands over at its stop; in an endurance race
    // every car does at every stop.
    C.ChangeDriver = I == 0 || FOptions.PitEvery > 0;
    C.Position = I + 1;
    FCars.push_back(C);
  }
  if (FOptions.Seconds <= 0) {
    // The yellow: a quarter into the race, for two minutes.
    const int64_t From = FGreenSecond + static_cast<int64_t>(FOptions.Laps * 100 / 4);
    FYellows.push_back({From, From + 120});
  } else {
    // One an hour into the race and then every three hours, for three minutes.
    for (int64_t From = FGreenSecond + 3600; From < FGreenSecond + FOptions.Seconds; From += 3 * 3600)
      FYellows.push_back({From, From + 180});
  }
}

std::string TRaceGenerator::LineName(int Line) const {
  if (Line == LineT1) return "T1";
  if (Line < FOptions.Lines) return "I" + std::to_string(Line);
  // As a timing system names its pit-lane loops: the pit lane's finish line,
  // beside the control line "T1", is "P1" (a receiver takes a crossing of it
  // for one of "T1"), then the pit-out and the pit-in lines, whose numbers
  // name no track line.
  if (Line == PitFinish()) return "P1";
  if (FOptions.PitInOutOnly) return Line == PitOut() ? "P2" : "P1";
  return Line == PitOut() ? "P2" : "P3";
}

std::string SectionName(int Section) {
  char B[16];
  std::snprintf(B, sizeof B, "S%02d", Section + 1);
  return B;
}

std::string TRaceGenerator::LineType(int Line) const {
  if (Line == LineT1) return "SFT";
  if (Line < FOptions.Lines) return "INT";
  return Line == PitIn() ? "PIP" : Line == PitFinish() ? "SFP" : "POP";
}

// True when the lap ends in the pit lane. With PitEvery 28 and PitLap 20 that is laps 20, 48, 76
// and so on. PlanLap asks twice, for the lap ahead and for the one just ended, so both calls must
// agree on the same rule.
bool TRaceGenerator::PitLapOf(const TCar& Car, int Lap) const {
  if (FOptions.PitEvery <= 0) return Lap == Car.PitLap;
  return Lap >= FOptions.PitEvery / 2 && Lap % FOptions.PitEvery == Car.PitLap % FOptions.PitEvery;
}

bool TRaceGenerator::Yellow(int64_t Second) const {
  // The periods are half open: the second To is already green.
  for (const auto& [From, To] : FYellows)
    if (Second >= From && Second < To) return true;
  return false;
}

std::string TRaceGenerator::ClassName(int Class) const { return Class == 1 ? "P" : Class == 2 ? "GT" : "GTC"; }

// ElapsedMs counts from the green, not from feed second 0, so elapsed 0 is 14:00:10.
std::string TRaceGenerator::TimeOfDay(int64_t ElapsedMs, bool Millis) const {
  return Clock(kDayStartMs + FGreenSecond * 1000 + ElapsedMs, Millis);
}

// Each value is six characters wide, padded with blanks. The order of the tests matters: once the
// checkered flag is out, a yellow no longer shows.
std::string TRaceGenerator::Flag() const {
  if (FSecond < FGreenSecond) return "      ";
  if (FCheckered) return "Finish";
  if (Yellow(FSecond)) return "Yellow";
  return "Green ";
}

// Used by NextSecond at feed second 0 and by Header for a client joining later, so it must only
// read the race. It ends with Refresh, which brings the entries and current standings.
void TRaceGenerator::Opening(std::vector<std::string>& Out) const {
  Out.push_back("$I," + Quote(Clock(kDayStartMs, false)) + ",\"24 May 26\"");
  Out.push_back("$B,1,\"Feed Simulator Race\"");
  // The sections of a 3-mile road course (lengths in inches): one from each
  // line to the next, then the longer ones across two of them.
  const int Lines = FOptions.Lines;
  std::string Track = "$T,\"Simulator Road Course\",\"Simulator\",3.0," + std::to_string(FOptions.Sections);
  for (int S = 0; S < FOptions.Sections; ++S) {
    // With 3 lines and 6 sections, S 0 to 2 run from each line to the next (63360 inches each),
    // and S 3 to 5 start at the same lines but span two (126720 inches). The modulo on the end
    // line wraps the last ones past start/finish.
    const int From = S % Lines, Span = S < Lines ? 1 : 2;
    Track += "," + Quote(SectionName(S)) + "," + Quote(LineName(From)) + "," +
             Quote(LineName((From + Span) % Lines)) + "," + std::to_string(kTrackInches * Span / Lines);
  }
  if (!FOptions.PitInOutOnly) Out.push_back(Track);
  for (int C = 1; C <= 3; ++C) Out.push_back("$C," + std::to_string(C) + "," + Quote(ClassName(C)));
  Out.push_back("$E,\"TRACKNAME\",\"Simulator Road Course\"");
  Out.push_back("$E,\"TRACKLENGTH\",\"3.000\"");
  Refresh(Out);
}

// Returns the first name only; First tells the caller which last name belongs to it. In an
// endurance race the two drivers alternate, an even number of changes meaning the first one is in
// the car.
std::string TRaceGenerator::Driver(const TCar& Car, bool& First) const {
  First = FOptions.PitEvery > 0 ? Car.Changes % 2 == 0 : !(Car.ChangeDriver && Car.Laps > Car.PitLap);
  return First ? Car.First : Car.SecondFirst;
}

std::vector<std::string> TRaceGenerator::Header() const {
  std::vector<std::string> Out;
  if (FSecond >= 0) Opening(Out);
  return Out;
}

// Repeats entries, classes and standings from the current state without changing it. Entries
// follow the FCars order, standings the position order.
void TRaceGenerator::Refresh(std::vector<std::string>& Out) const {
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
    // A car that has not completed a lap gets an empty lap field instead of 0.
    Out.push_back("$G," + std::to_string(C->Position) + "," + Quote(C->Number) + "," +
                  (C->Laps > 0 ? std::to_string(C->Laps) : std::string()) + "," + Quote(Clock(C->TotalMs, true)));
    if (C->BestLap > 0)
      Out.push_back("$H," + std::to_string(C->Position) + "," + Quote(C->Number) + "," + std::to_string(C->BestLap) +
                    "," + Quote(Clock(C->BestLapMs, true)));
  }
}

// Queues the crossings of the car's next lap. Call it only when LapStartMs and Laps are settled
// for the lap just ended, since all times are offsets from them. NextSecond looks only at the
// front of Pending, so entries have to be pushed in time order.
void TRaceGenerator::PlanLap(TCar& Car) {
  std::normal_distribution<double> Noise(0, 0.4);
  double Lap = Car.Pace + Noise(FRandom);
  const int64_t StartSecond = FGreenSecond + Car.LapStartMs / 1000;
  // The lap is slowed by a quarter when a yellow is out at its start or 60 seconds later. Both
  // tests use feed seconds, hence the added FGreenSecond.
  if (Yellow(StartSecond) || Yellow(StartSecond + 60)) Lap *= 1.25;
  const int NextLap = Car.Laps + 1;
  const int64_t L = static_cast<int64_t>(Lap * 1000);
  // The out-lap holds the stop: it began at the pit lane's finish line.
  const int64_t S = Car.LapStartMs + (PitLapOf(Car, Car.Laps) && Car.Laps > 0 ? 30000 : 0);
  Car.Pending.clear();
  for (int Line = 1; Line < FOptions.Lines; ++Line)
    Car.Pending.push_back({S + L * (Line * 100 / FOptions.Lines) / 100, Line});
  if (PitLapOf(Car, NextLap)) {
    // Into the pit lane before the line, a 30 s stop, out after it.
    Car.Pending.push_back({S + L * 95 / 100, PitIn()});
    Car.Pending.push_back({S + L + 8000, PitFinish()});
    // This crossing belongs to the lap after the one PitFinish ends. It lies 30 s after that line,
    // exactly where the out-lap's driving time begins.
    Car.Pending.push_back({S + L + 38000, PitOut()});
  } else {
    Car.Pending.push_back({S + L, LineT1});
  }
}

void TRaceGenerator::Cross(TCar& C, int Line, int64_t AtMs, std::vector<std::string>& Out) {
  const bool Start = Line == StartT1;
  if (Start) Line = LineT1;
  // With PitInOutOnly the pit finish crossing goes unreported, yet the lap still ends below and
  // its lap records are sent.
  if (Line != PitFinish() || !FOptions.PitInOutOnly)
    Out.push_back("$L," + Quote(C.Number) + "," + Quote(LineName(Line)) + "," + Quote(LineType(Line)) + "," +
                Quote(kDate) + "," + Quote(TimeOfDay(AtMs, true)));
  TCrossing Crossing;
  // The index comes from pointer arithmetic, so C must be an element of FCars, not a copy.
  Crossing.Car = static_cast<size_t>(&C - FCars.data());
  Crossing.Line = Line;
  Crossing.AtMs = AtMs;
  if (Start || (Line != LineT1 && Line != PitFinish())) {
    if (FObserver) FObserver(*this, Crossing);
    return;
  }
  Crossing.LapEnd = true;
  // A lap ends at the line or at the pit lane's finish line.
  ++C.Laps;
  C.LastLapMs = AtMs - C.LapStartMs;
  C.LapStartMs = AtMs;
  C.TotalMs = AtMs;
  // A lap equal to the best keeps the earlier one. BestLapMs 0 means no lap has been completed
  // yet.
  if (C.BestLapMs == 0 || C.LastLapMs < C.BestLapMs) {
    C.BestLapMs = C.LastLapMs;
    C.BestLap = C.Laps;
  }
  // Ranks before the records are written, so that "$G" and "$H" carry the position gained by this
  // lap.
  Rank();
  Out.push_back("$J," + Quote(C.Number) + "," + Quote(Clock(C.LastLapMs, true)) + "," + Quote(Clock(C.TotalMs, true)));
  Out.push_back("$G," + std::to_string(C.Position) + "," + Quote(C.Number) + "," + std::to_string(C.Laps) + "," +
                Quote(Clock(C.TotalMs, true)));
  if (C.BestLap == C.Laps)
    Out.push_back("$H," + std::to_string(C.Position) + "," + Quote(C.Number) + "," + std::to_string(C.BestLap) + "," +
                  Quote(Clock(C.BestLapMs, true)));
  if (C.ChangeDriver && Line == PitFinish()) {
    // The driver change shows in the car's entry.
    ++C.Changes;
    Crossing.DriverChange = true;
    bool FirstDriver = true;
    const std::string First = FOptions.PitEvery > 0 ? Driver(C, FirstDriver) : C.SecondFirst;
    const std::string Last = FOptions.PitEvery > 0 && FirstDriver ? C.Last : C.SecondLast;
    Out.push_back("$A," + Quote(C.Number) + "," + Quote(C.Number) + "," +
                  std::to_string(9000000 + std::stoi(C.Number)) + "," + Quote(First) + "," + Quote(Last) + "," +
                  Quote(C.Vehicle) + "," + std::to_string(C.Class));
    Out.push_back("$COMP," + Quote(C.Number) + "," + Quote(C.Number) + "," + std::to_string(C.Class) + "," +
                  Quote(First) + "," + Quote(Last) + "," + Quote(C.Vehicle) + ",\"\"");
  }
  // A timed race is judged by the feed second being processed, a lap race by this car's laps.
  const bool Done = FOptions.Seconds > 0 ? FSecond - FGreenSecond >= FOptions.Seconds : C.Laps >= FOptions.Laps;
  // Only the car ranked first can bring out the flag, and it finishes in the same call. After that
  // each car finishes at its next lap end, however many laps it has done.
  if (!FCheckered && C.Position == 1 && Done) FCheckered = true;
  if (FCheckered) C.Finished = true;
  FStandings.push_back(StandingsCsv());
  // Comes last so that the observer sees laps, positions, driver and flag as this crossing left
  // them.
  if (FObserver) FObserver(*this, Crossing);
}

int64_t TRaceGenerator::DayStartMs() { return kDayStartMs; }

// Orders by laps, then by the earlier time of the last lap end; cars without a lap keep their grid
// order. Positions are written only after the sort, since the comparison reads them.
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

// Swapping hands over the collected standings and leaves FStandings empty, so each snapshot is
// delivered once.
std::vector<std::vector<std::string>> TRaceGenerator::TakeStandings() {
  std::vector<std::vector<std::string>> Out;
  Out.swap(FStandings);
  return Out;
}

// Advances one feed second. The steps depend on their order: opening records first, then the grid
// at the green, then this second's crossings, then the clock record, which shows the laps and flag
// those crossings produced, and last a refresh when due.
std::vector<std::string> TRaceGenerator::NextSecond() {
  std::vector<std::string> Out;
  ++FSecond;
  if (FSecond == 0) Opening(Out);
  if (FSecond == FGreenSecond)
    for (TCar& C : FCars) {
      // A rolling start: the field crosses the line in grid order (with
      // start crossings, from a second after the green).
      C.LapStartMs = (C.Position - 1) * 300 + (FOptions.StartCrossings ? 1000 : 0);
      PlanLap(C);
      // Goes to the front after PlanLap, which clears Pending and would drop it if called later.
      if (FOptions.StartCrossings) C.Pending.insert(C.Pending.begin(), {C.LapStartMs, StartT1});
    }
  if (FSecond >= FGreenSecond && !FAllFinished) {
    // Every crossing of this second, in time order.
    const int64_t End = (FSecond - FGreenSecond + 1) * 1000;
    // Searches all cars again for each crossing, because the one just handled may have finished a
    // car or led to a new lap being planned. On equal times the car earlier in FCars goes first.
    for (;;) {
      TCar* Next = nullptr;
      for (TCar& C : FCars)
        if (!C.Finished && !C.Pending.empty() && C.Pending.front().first < End &&
            (!Next || C.Pending.front().first < Next->Pending.front().first))
          Next = &C;
      if (!Next) break;
      // Copies the entry, as the erase on the next line would leave a reference dangling.
      const auto [At, Line] = Next->Pending.front();
      Next->Pending.erase(Next->Pending.begin());
      Cross(*Next, Line, At, Out);
      // After a pit finish the pit-out crossing is still queued, so the out-lap is planned only
      // once the car has left the pit lane.
      if (Next->Pending.empty() && !Next->Finished) PlanLap(*Next);
    }
    FAllFinished = std::all_of(FCars.begin(), FCars.end(), [](const TCar& C) { return C.Finished; });
  }
  // The clock record: laps to go, time to go, time of day, elapsed, flag.
  const int64_t Elapsed = std::max<int64_t>(0, FSecond - FGreenSecond) * 1000;
  int LeaderLaps = 0;
  for (const TCar& C : FCars) LeaderLaps = std::max(LeaderLaps, C.Laps);
  const int LapsToGo = FOptions.Seconds > 0 ? 0 : std::max(0, FOptions.Laps - LeaderLaps);
  // A race by laps counts down from one hour: 60 seconds after the green it shows "00:59:00". The
  // countdown stops at zero.
  const int64_t Length = FOptions.Seconds > 0 ? FOptions.Seconds * 1000 : 3600000;
  Out.push_back("$F," + std::to_string(LapsToGo) + "," + Quote(Clock(std::max<int64_t>(0, Length - Elapsed), false)) +
                "," + Quote(Clock(kDayStartMs + FSecond * 1000, false)) + "," + Quote(Clock(Elapsed, false)) + "," +
                Quote(Flag()));
  // Second 0 is left out because Opening has just sent the same records. The lower limit of 1
  // prevents a division by zero.
  if (FSecond > 0 && FSecond % std::max(1, FOptions.RefreshSeconds) == 0) Refresh(Out);
  return Out;
}

TRaceOptions EnduranceRaceOptions(double Hours, uint32_t Seed) {
  TRaceOptions O;
  O.Seed = Seed;
  // Fractions of a second are cut off. If the result is zero or less, the race runs by laps
  // instead, to the default 30.
  O.Seconds = static_cast<int64_t>(Hours * 3600);
  O.Cars = 60;
  O.Lines = 10;
  O.Sections = 20;
  O.PitEvery = 28;
  // Brings class 1 from 98 to 102 seconds a lap up to about 118 to 122.
  O.PaceFactor = 1.2;
  O.RefreshSeconds = 60;
  return O;
}

std::string RaceLogText(const TRaceOptions& Options) {
  TRaceGenerator Race(Options);
  std::string Text;
  while (!Race.Finished()) {
    for (const std::string& L : Race.NextSecond()) {
      Text += L;
      Text += "\r\n";
    }
    // The log has no use for the standings; taking them each second keeps a snapshot per lap from
    // piling up over a long race.
    Race.TakeStandings();
  }
  return Text;
}
