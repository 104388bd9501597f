/*
 * Runs a seeded race generator second by second, writes its crossings and flag changes as numbered
 * JSON lines, and records beside them what a reader's model should hold after each lap. Run sends
 * the opening messages and the flag changes, while the generator calls Crossing for every point a
 * car passes. Each car's list of passing times is the shared state from which sectors, gaps and
 * the live order are worked out. The functions at the end render the live model in the same
 * comma-separated texts as the recorded truth, so both sides can be compared as strings and must
 * change their format together.
 */
#include "tests/feeds/supplier/race/SupplierRace.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

#include "model/Classes.h"
#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveFlags.h"
#include "model/LiveOrders.h"
#include "tools/feed-sim/RaceGenerator.h"

namespace {

// The race day of the simulator (05/24/2026) at 00:00 UTC, and the
// session's offset: its 14:00 local time of day is 18:00 UTC.
constexpr int64_t kDateUtcMs = 1779580800000;
constexpr int32_t kUtcOffset = -4;

using TCar = TRaceGenerator::TCar;

// Adds the quotes and escapes nothing, so the text must hold no quote or backslash.
std::string Q(const std::string& text) { return "\"" + text + "\""; }
std::string N(int64_t value) { return std::to_string(value); }

// A JSON object of the members in order, each "name": value.
class TObject {
 public:
  // The value goes in as raw JSON: a string has to pass through Q first, while nested objects,
  // "null", "true" and "4.828" are given as they stand. Members keep the order of the calls, and a
  // repeated name is written twice.
  TObject& Add(const std::string& name, const std::string& value) {
    if (!text_.empty()) text_ += ',';
    text_ += '"';
    text_ += name;
    text_ += "\":";
    text_ += value;
    return *this;
  }
  TObject& Add(const std::string& name, int64_t value) { return Add(name, N(value)); }
  // An object without members gives "{}", which Flag uses to tell that there is no status to send.
  std::string Text() const { return "{" + text_ + "}"; }

 private:
  std::string text_;
};

// The sign is written apart from the digits because -500 / 1000 is 0 and would lose it: -500 gives
// "-0.500" and 61234 gives "61.234".
std::string Seconds3(int64_t ms) {
  char b[32];
  const int64_t a = ms < 0 ? -ms : ms;
  std::snprintf(b, sizeof b, "%s%lld.%03lld", ms < 0 ? "-" : "", static_cast<long long>(a / 1000),
                static_cast<long long>(a % 1000));
  return b;
}

// What the writer keeps of a car besides the race's own state.
struct TCarState {
  // Elapsed ms of each timing point the car passed (the start, then every
  // line of every lap), so At.size() - 1 is how far it has come.
  std::vector<int64_t> At;
  std::string Status = "TRACK";
  int PitStops = 0;
  int Driver = 1;
  int BestDriver = 1;
  std::vector<int64_t> BestSectors;  // per sector; 0 none yet
  int64_t PitInMs = 0;  // elapsed ms of the last pit entry
  int PitInLap = 0;     // the lap the analysis reported it on
  // At must hold at least the start, or the unsigned subtraction wraps. Crossing fills it for
  // every car before anything asks for the progress.
  size_t Progress() const { return At.size() - 1; }
};

class TSupplierRaceWriter {
 public:
  explicit TSupplierRaceWriter(const TSupplierRaceOptions& options) : options_(options), race_(RaceOptions(options)) {
    out_.UtcOffset = kUtcOffset;
    out_.Cars = race_.Cars().size();
    out_.StartMs = FeedMs(0);
    // The observer holds this, so the writer must stay where it was built. Crossing then runs from
    // within NextSecond.
    race_.SetCrossingObserver([this](const TRaceGenerator&, const TRaceGenerator::TCrossing& c) { Crossing(c); });
  }

  // Hands the result out by moving it from the member, so a writer is good for one run.
  TSupplierRace Run() {
    Opening();
    // The flag changes, by feed second; the checkered flag comes with the
    // leader's last crossing.
    struct TFlagAt {
      int64_t Second;
      std::string Type, Info, Sector, Status;
    };
    std::vector<TFlagAt> flags = {{race_.GreenSecond(), "GREEN", "", "", "GREEN"}};
    // Each yellow adds four records. A yellow from second 400 to 600 gives records at 400, 420,
    // 570 and 600; with the start and the checkered flag, a race with one yellow has six.
    for (const auto& [from, to] : race_.Yellows()) {
      flags.push_back({from, "FULL_YELLOW", "", "", "FULL_YELLOW"});
      // An empty status means the change shows in the flag list alone, with no currentFlag sent.
      flags.push_back({from + 20, "SAFETY_CAR", "", "", ""});
      flags.push_back({to - 30, "FLAG_INFO", "SAFETY CAR IN THIS LAP", "2", ""});
      flags.push_back({to, "GREEN", "", "", "GREEN"});
    }
    // The limit on seconds ends the loop even if the race never reports its finish.
    while (!race_.Finished() && race_.FeedSecond() < 100000) {
      // Looks one second ahead so that a flag is written before the crossings of its own second,
      // which NextSecond produces. The start falls on the green second and so gets elapsed time 0,
      // which Flag tests for.
      const int64_t second = race_.FeedSecond() + 1;
      for (const TFlagAt& f : flags)
        if (f.Second == second) Flag(f.Type, f.Info, f.Sector, f.Status, (second - race_.GreenSecond()) * 1000);
      race_.NextSecond();
    }
    return std::move(out_);
  }

 private:
  static TRaceOptions RaceOptions(const TSupplierRaceOptions& o) {
    TRaceOptions r;
    r.Seed = o.Seed;
    r.Laps = o.Laps;
    r.Cars = o.Cars;
    return r;
  }

  // Feed time (ms since 1970 UTC) of an elapsed time of the race.
  int64_t FeedMs(int64_t elapsedMs) const {
    // Elapsed time 0 is the green flag. Subtracting the offset turns local time into UTC: with -4
    // it adds 14400000 ms.
    return kDateUtcMs + TRaceGenerator::DayStartMs() + race_.GreenSecond() * 1000 + elapsedMs -
           int64_t(kUtcOffset) * 3600000;
  }
  int Lines() const { return race_.Options().Lines; }
  const std::vector<TCar>& Cars() const { return race_.Cars(); }
  bool YellowAt(int64_t elapsedMs) const {
    const int64_t second = race_.GreenSecond() + elapsedMs / 1000;
    for (const auto& [from, to] : race_.Yellows())
      if (second >= from && second < to) return true;
    return false;
  }

  // Gives "JSON:1:timing.session.info:{...}" for the first message. The channel must hold no
  // colon, because a reader cuts the line at its first three colons. The number runs on across
  // session and analysis lines alike.
  void Line(const std::string& channel, const std::string& session) {
    out_.Lines.push_back("JSON:" + N(++messages_) + ":timing.session." + channel + ":" +
                         TObject().Add("timing", TObject().Add("session", session).Text()).Text());
  }
  void Session(const std::string& channel, const std::string& member, const std::string& value) {
    Line(channel, TObject().Add(member, value).Text());
  }

  // An analysis message.
  void AnalysisLine(const std::string& analysis) {
    // Taken before the push, so it is the zero-based index of the analysis line itself.
    out_.AnalysisLines.push_back(out_.Lines.size());
    out_.Lines.push_back("JSON:" + N(++messages_) + ":timing.analysis:" +
                         TObject().Add("timing", TObject().Add("analysis", analysis).Text()).Text());
  }
  // Lap n of a car (n >= 1, completed) as an analysis lap object.
  std::string AnalysisLap(size_t c, int n, int64_t position) const {
    const TCarState& s = state_[c];
    // Lap n runs from point (n - 1) * Lines() to n * Lines(): with four lines, lap 3 lies between
    // points 8 and 12.
    const size_t base = size_t(n - 1) * size_t(Lines());
    return TObject()
        .Add("lapNum", n)
        .Add("position", position)
        .Add("driver", s.Driver)
        .Add("time", LapEnd(c, n) - LapEnd(c, n - 1))
        .Add("startTime", FeedMs(LapEnd(c, n - 1)))
        .Add("sectors", Sectors(s, base, base + size_t(Lines()), false))
        .Text();
  }
  // Position of a car at the end of its lap n: the cars that ended lap n
  // before it, plus one.
  int64_t PositionAtLap(size_t c, int n) const {
    int64_t before = 0;
    for (size_t i = 0; i < Cars().size(); ++i)
      if (i != c && Cars()[i].Laps >= n && LapEnd(i, n) < LapEnd(c, n)) ++before;
    return before + 1;
  }
  // The message of a car's lap, or on joining every lap so far and a
  // running stint of every car.
  void AnalysisAtLap(size_t car) {
    if (options_.AnalysisFrom <= 0) return;
    if (!analysisJoined_) {
      if (Cars()[car].Position != 1 || Cars()[car].Laps < options_.AnalysisFrom) return;
      analysisJoined_ = true;
      TObject laps, stints;
      for (size_t c = 0; c < Cars().size(); ++c) {
        TObject list;
        for (int n = 1; n <= Cars()[c].Laps; ++n) list.Add(N(n), AnalysisLap(c, n, PositionAtLap(c, n)));
        laps.Add(N(int64_t(c) + 1), TObject().Add("participant", Q(Cars()[c].Number)).Add("laps", list.Text()).Text());
        const int64_t start = FeedMs(LapEnd(c, 0));
        const std::string stint = TObject()
                                      .Add("startTime", start)
                                      .Add("type", Q("TRACK"))
                                      .Add("openLapNumber", 1)
                                      .Add("finishTime", Q("0"))
                                      .Add("driver", 1)
                                      .Text();
        stints.Add(Cars()[c].Number, TObject().Add("stints", TObject().Add(N(start), stint).Text()).Text());
      }
      AnalysisLine(TObject().Add("stints", stints.Text()).Add("laps", laps.Text()).Text());
      // The crossing car's lap is already in the full list, so it gets no message of its own.
      return;
    }
    const int n = Cars()[car].Laps;
    TObject list;
    list.Add(N(n), AnalysisLap(car, n, Cars()[car].Position));
    AnalysisLine(
        TObject()
            .Add("laps",
                 TObject().Add("1", TObject().Add("participant", Q(Cars()[car].Number)).Add("laps", list.Text()).Text())
                     .Text())
            .Text());
  }
  // A pit entry or exit of a car once the channel is joined.
  void AnalysisPit(size_t car, bool entry, int64_t atMs) {
    if (!analysisJoined_) return;
    TCarState& s = state_[car];
    TObject pit;
    if (entry) {
      s.PitInMs = atMs;
      s.PitInLap = Cars()[car].Laps;
      pit.Add("lapNumber", s.PitInLap).Add("dayTime", FeedMs(atMs)).Add("driver", s.Driver);
    } else {
      if (s.PitInLap <= 0) return;  // the entry came before the channel was joined
      // The exit is reported one lap after the entry: a car that came in with 7 laps done has 7 in
      // pitIn and 8 in pitOut. The pit time is the difference of the two elapsed times.
      pit.Add("lapNumber", s.PitInLap + 1)
          .Add("dayTime", FeedMs(atMs))
          .Add("pitTime", atMs - s.PitInMs)
          .Add("driver", s.Driver);
    }
    const std::string member =
        TObject().Add("participant", Q(Cars()[car].Number)).Add("pits", TObject().Add("1", pit.Text()).Text()).Text();
    AnalysisLine(TObject().Add(entry ? "pitIn" : "pitOut", TObject().Add("1", member).Text()).Text());
  }

  // Runs before the first second of the race, while each car's Position is still its place on the
  // grid. It must not use state_, which is empty until the first crossing.
  void Opening() {
    const std::vector<TCar>& cars = Cars();
    Session("info", "info",
            TObject()
                .Add("champName", Q("Simulator Series"))
                .Add("eventName", Q("Feed Simulator Race"))
                .Add("type", Q("RACE"))
                .Add("utcOffset", kUtcOffset)
                .Add("date", FeedMs(0))
                .Text());
    TObject loops;
    // Index 0 is the finish line FL and the rest are IM1, IM2 and so on, so the loop count equals
    // the sector count and the last sector ends at FL.
    for (int l = 0; l < Lines(); ++l) {
      loops.Add(N(l), TObject().Add("name", Q(l == 0 ? "FL" : "IM" + N(l))).Add("index", l).Text());
    }
    Session("track", "track",
            TObject()
                .Add("info", TObject()
                                 .Add("name", Q("Simulator Road Course"))
                                 .Add("shortName", Q("Simulator"))
                                 .Add("length", "4.828")
                                 .Add("numberOfSectors", Lines())
                                 .Add("numberOfTimingLoops", Lines())
                                 .Add("timingLoops", loops.Text())
                                 .Text())
                .Text());
    static const char* const colours[] = {"#1E50C8", "#D22828", "#28A03C"};
    TObject classes;
    for (int c = 1; c <= 3; ++c) {
      classes.Add(N(c), TObject()
                            .Add("name", Q(race_.ClassName(c)))
                            .Add("background", Q(colours[c - 1]))
                            .Add("foreground", Q("#FFFFFF"))
                            .Add("order", c)
                            .Text());
    }
    Session("classes", "classes", classes.Text());
    TObject entry, grid;
    for (size_t i = 0; i < cars.size(); ++i) {
      const TCar& car = cars[i];
      TObject drivers;
      // Both drivers are sent at the start, so a later driver change needs to send no more than
      // the new number in currentDriver.
      drivers.Add("1", TObject()
                           .Add("number", 1)
                           .Add("firstName", Q(car.First))
                           .Add("lastName", Q(car.Last))
                           .Add("country", Q("USA"))
                           .Text());
      drivers.Add("2", TObject()
                           .Add("number", 2)
                           .Add("firstName", Q(car.SecondFirst))
                           .Add("lastName", Q(car.SecondLast))
                           .Add("country", Q("CAN"))
                           .Text());
      entry.Add(N(int64_t(i) + 1), TObject()
                                       .Add("number", Q(car.Number))
                                       .Add("class", Q(race_.ClassName(car.Class)))
                                       .Add("team", Q("Team " + car.Number))
                                       .Add("manufacturer", Q(car.Vehicle))
                                       .Add("transponderCode", Q(N(9000000 + std::stoi(car.Number))))
                                       .Add("drivers", drivers.Text())
                                       .Add("currentDriver", 1)
                                       .Text());
      // Keyed by grid position while the loop goes by car, so the members need not come in
      // numerical order.
      grid.Add(N(car.Position), TObject().Add("participant", Q(car.Number)).Add("position", car.Position).Text());
    }
    Session("entry", "entry", entry.Text());
    Session("startingGrid", "startingGrid", TObject().Add("positions", grid.Text()).Text());
  }

  // A change of the flag: the status (when it names the flag) and the whole
  // list of flag records, oldest first.
  void Flag(const std::string& type, const std::string& info, const std::string& sector, const std::string& status,
            int64_t elapsedMs) {
    TObject record;
    record.Add("type", Q(type)).Add("time", FeedMs(elapsedMs));
    if (!info.empty()) record.Add("info", Q(info));
    if (!sector.empty()) record.Add("sector", Q(sector));
    // Records are never removed, because each flags message repeats the full list so far.
    records_.push_back(record.Text());

    // What the records stand for, told here in the supplier's terms.
    TSupplierFlagPeriod period;
    period.TimeMs = FeedMs(elapsedMs);
    period.ElapsedMs = elapsedMs;
    if (type == "SAFETY_CAR") {
      period.TrackStatus = "YELLOW";
      period.Comment = "SAFETY_CAR";
    } else if (type == "FLAG_INFO") {
      // A note does not change the state of the track, so it takes over the status of the period
      // before it; after the safety car that is YELLOW.
      period.TrackStatus = out_.Flags.empty() ? "" : out_.Flags.back().TrackStatus;  // no keyword in the note
      period.Comment = "FLAG_INFO " + info + "@Sector: " + sector;
    } else {
      // "FULL_YELLOW" becomes "YELLOW"; GREEN and CHECKERED stay as they are.
      period.TrackStatus = type.rfind("FULL_", 0) == 0 ? type.substr(5) : type;
    }
    out_.Flags.push_back(period);

    TObject s;
    // The period was pushed just above, so a size of 1 means the first record: the session's start
    // goes out once, with the green flag.
    if (elapsedMs == 0 && out_.Flags.size() == 1) {
      s.Add("sessionStartTime", FeedMs(0)).Add("finalLaps", options_.Laps).Add("isSessionRunning", "true");
    }
    if (!status.empty()) s.Add("currentFlag", Q(status));
    if (type == "CHECKERED") s.Add("isFinished", "true");
    // The safety car and the note leave the object empty and send no status. The checkered flag
    // names no currentFlag but still sends isFinished.
    if (s.Text() != "{}") Session("status", "status", s.Text());
    TObject list;
    for (size_t i = 0; i < records_.size(); ++i) list.Add(N(int64_t(i) + 1), records_[i]);
    Session("flags", "flags", list.Text());
  }

  // The sector times of the points from..to (the lap's first point) of a
  // car, as a sector object or a cumulative loop-sector object.
  std::string Sectors(const TCarState& s, size_t base, size_t last, bool loops) const {
    TObject o;
    for (size_t k = base + 1; k <= last; ++k) {
      const int64_t number = int64_t(k - base);
      TObject r;
      r.Add("number", number);
      if (loops) {
        r.Add("time", s.At[k] - s.At[base]).Add("dayTime", FeedMs(s.At[k]));
      } else {
        // The flag is judged at the moment the sector ended, so a yellow that began and ended
        // within the sector does not show.
        r.Add("time", s.At[k] - s.At[k - 1]).Add("flag", Q(YellowAt(s.At[k]) ? "FULL_YELLOW" : "GREEN"));
      }
      o.Add(N(number), r.Text());
    }
    return o.Text();
  }

  // The cars in finish-line order (the race's positions) and in live order
  // (farthest first; at the same point, the first there).
  std::vector<size_t> FinishOrder() const {
    std::vector<size_t> order(Cars().size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return Cars()[a].Position < Cars()[b].Position; });
    return order;
  }
  std::vector<size_t> LiveOrder() const {
    std::vector<size_t> order(Cars().size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      const TCarState &x = state_[a], &y = state_[b];
      // More points passed wins whatever the times: 9 points are ahead of 8. With both at 9, a car
      // there at 612000 is ahead of one at 613500, and the stable sort keeps full ties in car
      // order.
      if (x.Progress() != y.Progress()) return x.Progress() > y.Progress();
      return x.At.back() < y.At.back();
    });
    return order;
  }

  // Elapsed ms at which the car completed lap n (n = 0: its start).
  int64_t LapEnd(size_t car, int n) const { return state_[car].At[size_t(n) * size_t(Lines())]; }

  // Gaps at the line of car c to car r ahead of it: laps, and ms at the
  // lap count of c.
  void LineGap(size_t c, size_t r, int64_t& laps, int64_t& ms) const {
    laps = Cars()[r].Laps - Cars()[c].Laps;
    ms = Cars()[c].Laps == 0 ? 0 : LapEnd(c, Cars()[c].Laps) - LapEnd(r, Cars()[c].Laps);
  }
  // Live gaps of car c to car r ahead of it: whole laps when r is a lap or
  // more ahead, else ms at the point c last passed.
  void LiveGap(size_t c, size_t r, int64_t& laps, int64_t& ms) const {
    const size_t k = state_[c].Progress(), kr = state_[r].Progress();
    laps = int64_t((kr - k) / size_t(Lines()));
    ms = laps > 0 ? 0 : state_[c].At[k] - state_[r].At[k];
  }

  // Sends laps and time together, also when the car is laps down. A car compared with itself gets
  // zeros, which is how leaders are written.
  std::string FinishEntry(size_t c, size_t leader, size_t ahead) const {
    const TCar& car = Cars()[c];
    int64_t ll = 0, lm = 0, al = 0, am = 0;
    LineGap(c, leader, ll, lm);
    LineGap(c, ahead, al, am);
    return TObject()
        .Add("participant", Q(car.Number))
        .Add("gapFirstTime", lm)
        .Add("gapFirstLaps", ll)
        .Add("gapPreviousTime", am)
        .Add("gapPreviousLaps", al)
        .Add("lapNumber", car.Laps)
        .Add("lapTime", car.LastLapMs)
        .Add("elapsedTime", car.TotalMs)
        .Text();
  }
  std::string LiveEntry(size_t c, size_t leader, size_t ahead, bool gaps) const {
    const TCar& car = Cars()[c];
    TObject e;
    e.Add("participant", Q(car.Number));
    // A car still at its start has no point to measure a gap at, so its gaps are left out.
    if (gaps && state_[c].Progress() > 0) {
      if (c == leader) {
        // The leader gets an explicit null for both gaps instead of the zeros of the finish-line
        // entries.
        e.Add("gapFirstLaps", "null").Add("gapPreviousLaps", "null");
      } else {
        int64_t ll = 0, lm = 0, al = 0, am = 0;
        LiveGap(c, leader, ll, lm);
        LiveGap(c, ahead, al, am);
        // One form goes out for each gap: laps once the car is a lap or more behind, otherwise
        // time.
        if (ll > 0)
          e.Add("gapFirstLaps", ll);
        else
          e.Add("gapFirstTime", lm);
        if (al > 0)
          e.Add("gapPreviousLaps", al);
        else
          e.Add("gapPreviousTime", am);
      }
    }
    // The elapsed time is that of the last point passed, which mid-lap is later than the total at
    // the line.
    return e.Add("lapNumber", car.Laps).Add("lapTime", car.LastLapMs).Add("elapsedTime", state_[c].At.back()).Text();
  }

  // Brings the car's state up to date first, then writes the messages, and at the line ends by
  // saving the truth. The order matters, because the standings and the truth both read the state
  // changed here.
  void Crossing(const TRaceGenerator::TCrossing& x) {
    const std::vector<TCar>& cars = Cars();
    if (state_.empty()) {
      // The first crossing of the race: every car's start is its lap's.
      state_.resize(cars.size());
      for (size_t i = 0; i < cars.size(); ++i) {
        state_[i].At = {cars[i].LapStartMs};
        state_[i].BestSectors.assign(size_t(Lines()), 0);
      }
      // When this first crossing already ends a lap, the start is worked back from it: a crossing
      // at 95000 after a lap of 94000 started at 1000.
      if (x.LapEnd) state_[x.Car].At = {x.AtMs - cars[x.Car].LastLapMs};
    }
    TCarState& s = state_[x.Car];
    const TCar& car = cars[x.Car];
    TObject details;
    // Pit entry and exit return before the time is stored. At holds timing lines alone, and an
    // extra point would shift every lap and sector index after it.
    if (x.Line == race_.PitIn()) {
      s.Status = "BOX";
      ++s.PitStops;
      details.Add("status", Q(s.Status)).Add("pitStops", s.PitStops);
      // Neither order is asked for, so the message carries just the car's status details.
      Standings(x.Car, details.Text(), false, false);
      AnalysisPit(x.Car, true, x.AtMs);
      return;
    }
    if (x.Line == race_.PitOut()) {
      s.Status = "OUT_LAP";
      details.Add("status", Q(s.Status));
      Standings(x.Car, details.Text(), false, false);
      AnalysisPit(x.Car, false, x.AtMs);
      return;
    }
    s.At.push_back(x.AtMs);
    // At the line the race has already counted the lap in Laps. With four lines and Laps at 3, a
    // lap end looks at points 8 to 12, while a crossing within the next lap starts from point 12.
    const size_t base = size_t(car.Laps - (x.LapEnd ? 1 : 0)) * size_t(Lines());
    if (!x.LapEnd) {
      details.Add("status", Q(s.Status))
          .Add("currentLap", car.Laps + 1)
          .Add("lastSectors", Sectors(s, base, s.Progress(), false))
          .Add("loopSectors", Sectors(s, base, s.Progress(), true));
      Standings(x.Car, details.Text(), false, true);
      return;
    }

    // The line: the lap's sectors, the best lap and the best sectors.
    if (x.Line == 0 && s.Status != "BOX") s.Status = "TRACK";
    // Equality means the lap just ended is the best one. The driver change comes further down, so
    // Driver still names who drove it.
    if (car.BestLap == car.Laps) s.BestDriver = s.Driver;
    for (size_t k = 1; k <= size_t(Lines()); ++k) {
      const int64_t t = s.At[base + k] - s.At[base + k - 1];
      int64_t& best = s.BestSectors[k - 1];
      // 0 stands for no time yet, so the first time is taken as it is.
      if (best == 0 || t < best) best = t;
    }
    TObject bestSectors;
    for (size_t k = 1; k <= size_t(Lines()); ++k)
      bestSectors.Add(N(int64_t(k)), TObject().Add("number", int64_t(k)).Add("time", s.BestSectors[k - 1]).Text());
    details.Add("status", Q(s.Status))
        .Add("pitStops", s.PitStops)
        .Add("currentLap", car.Laps + 1)
        .Add("currentLapStartTime", FeedMs(x.AtMs))
        .Add("elapsedLaps", car.Laps)
        .Add("lastLap", TObject()
                            .Add("dayTime", FeedMs(x.AtMs))
                            .Add("time", car.LastLapMs)
                            .Add("loopsectors", Sectors(s, base, s.Progress(), true))
                            .Add("sectors", Sectors(s, base, s.Progress(), false))
                            .Text())
        .Add("bestLap", TObject()
                            .Add("dayTime", FeedMs(LapEnd(x.Car, car.BestLap)))
                            .Add("time", car.BestLapMs)
                            .Add("number", car.BestLap)
                            .Add("driver", s.BestDriver)
                            .Text())
        .Add("bestSectors", bestSectors.Text());
    Standings(x.Car, details.Text(), true, true);
    AnalysisAtLap(x.Car);

    // Comes after the standings and analysis messages, so the lap just ended still belongs to the
    // driver who drove it.
    if (x.DriverChange) {
      s.Driver = s.Driver == 1 ? 2 : 1;
      out_.DriverChangeCar = car.Number;
      out_.SecondDriver = car.SecondFirst + " " + car.SecondLast;
      // The key "1" is not the car's key from the opening entry list; the number member names the
      // car.
      Session("entry", "entry",
              TObject().Add("1", TObject().Add("number", Q(car.Number)).Add("currentDriver", s.Driver).Text()).Text());
    }
    // The session's lap follows the leader: ending lap 12 sends 13. After the checkered flag it no
    // longer moves.
    if (car.Position == 1 && !race_.Checkered()) {
      Session("status", "status", TObject().Add("currentLap", car.Laps + 1).Text());
    }
    // The race keeps reporting the flag at later crossings, so the member lets it be written once.
    // It is written before the truth is saved, so that lap already counts its period.
    if (race_.Checkered() && !checkered_) {
      checkered_ = true;
      Flag("CHECKERED", "", "", "", x.AtMs);
    }

    TSupplierLap lap;
    // A count, taken after all messages of this crossing: a player that has sent this many lines
    // stands exactly where Truth describes.
    lap.Lines = out_.Lines.size();
    lap.Car = car.Number;
    lap.Lap = car.Laps;
    lap.Truth = Truth();
    // Field order must match SupplierCarOfModel: number, laps, lap time, sectors, best lap, best
    // time, stops, status. With three lines a text may read
    // "7,3,95000,30000,32000,33000,2,94500,1,Active".
    lap.CarTruth = car.Number + "," + N(car.Laps) + "," + N(car.LastLapMs);
    for (size_t k = 1; k <= size_t(Lines()); ++k) lap.CarTruth += "," + N(s.At[base + k] - s.At[base + k - 1]);
    lap.CarTruth += "," + N(car.BestLap) + "," + N(car.BestLapMs) + "," + N(s.PitStops) + "," +
                    (s.Status == "BOX" ? "In Pit" : "Active");
    out_.Laps.push_back(std::move(lap));
  }

  // The standings message of a crossing: the live orders always, the
  // finish-line orders at the line, the crossing car's details.
  void Standings(size_t car, const std::string& details, bool line, bool live) {
    TObject overall, byClass;
    const std::vector<size_t> finish = FinishOrder(), running = LiveOrder();
    if (line) {
      TObject entries;
      for (size_t p = 0; p < finish.size(); ++p)
        entries.Add(N(int64_t(p) + 1), FinishEntry(finish[p], finish[0], finish[p ? p - 1 : 0]));
      overall.Add("finishLine", entries.Text());
    }
    if (live) {
      TObject entries;
      for (size_t p = 0; p < running.size(); ++p)
        entries.Add(N(int64_t(p) + 1), LiveEntry(running[p], running[0], running[p ? p - 1 : 0], true));
      overall.Add("active", entries.Text());
    }
    overall.Add("participantDetails", TObject().Add(Cars()[car].Number, details).Text());
    TObject classLine, classLive;
    for (int c = 1; c <= 3; ++c) {
      TObject lineEntries, liveEntries;
      int position = 0;
      size_t leader = 0, ahead = 0;
      for (size_t i : finish) {
        if (Cars()[i].Class != c) continue;
        // The first car of the class in overall order leads it and is its own car ahead, so its
        // gaps are zero.
        if (position == 0) leader = ahead = i;
        lineEntries.Add(N(++position), FinishEntry(i, leader, ahead));
        ahead = i;
      }
      position = 0;
      for (size_t i : running) {
        if (Cars()[i].Class != c) continue;
        // Live class entries carry no gaps, so the leader and the car ahead are not looked at.
        liveEntries.Add(N(++position), LiveEntry(i, i, i, false));
      }
      classLine.Add(race_.ClassName(c), TObject().Add("standings", lineEntries.Text()).Text());
      classLive.Add(race_.ClassName(c), TObject().Add("standings", liveEntries.Text()).Text());
    }
    if (line) byClass.Add("finishLine", classLine.Text());
    if (live) byClass.Add("active", classLive.Text());
    TObject standings;
    standings.Add("overall", overall.Text());
    // At pit entry and exit both class objects are empty and the member is left out.
    if (line || live) standings.Add("byClass", byClass.Text());
    Session("standings", "standings", standings.Text());
  }

  TSupplierStandings Truth() const {
    TSupplierStandings t;
    const std::vector<size_t> finish = FinishOrder(), running = LiveOrder();
    for (size_t p = 0; p < finish.size(); ++p) {
      const size_t c = finish[p];
      int64_t ll = 0, lm = 0, al = 0, am = 0;
      LineGap(c, finish[0], ll, lm);
      LineGap(c, finish[p ? p - 1 : 0], al, am);
      const std::string slot = N(int64_t(p) + 1);
      // The slot stands twice because the model's text gives the place in the order and then the
      // car's own rank; here they must agree.
      t.Overall.push_back(slot + "," + slot + "," + Cars()[c].Number + "," + N(Cars()[c].Laps) + "," +
                          SupplierGapText(ll, lm) + "," + SupplierGapText(al, am));
    }
    for (size_t p = 0; p < running.size(); ++p) {
      const size_t c = running[p];
      // The comma alone leaves both gap fields empty, for the live leader and for a car that has
      // not passed a point.
      std::string gaps = ",";
      if (p > 0 && state_[c].Progress() > 0) {
        int64_t ll = 0, lm = 0, al = 0, am = 0;
        LiveGap(c, running[0], ll, lm);
        LiveGap(c, running[p - 1], al, am);
        gaps = SupplierLiveGapText(ll, lm) + "," + SupplierLiveGapText(al, am);
      }
      const std::string slot = N(int64_t(p) + 1);
      t.Live.push_back(slot + "," + slot + "," + Cars()[c].Number + "," + gaps);
    }
    for (int c = 1; c <= 3; ++c) {
      int position = 0;
      size_t leader = 0;
      for (size_t i : finish) {
        if (Cars()[i].Class != c) continue;
        if (position == 0) leader = i;
        int64_t laps = 0, ms = 0;
        LineGap(i, leader, laps, ms);
        const std::string slot = N(++position);
        // Class gaps are raw laps and ms, not gap texts, so a lapped car shows both numbers.
        t.Classes.push_back(race_.ClassName(c) + "," + slot + "," + slot + "," + Cars()[i].Number + "," + N(laps) +
                            "," + N(ms));
      }
    }
    // A second pass over the classes, since the model's text lists all finish-line standings
    // before the live ones.
    for (int c = 1; c <= 3; ++c) {
      int position = 0;
      for (size_t i : running) {
        if (Cars()[i].Class != c) continue;
        const std::string slot = N(++position);
        t.Classes.push_back(race_.ClassName(c) + ",live " + slot + "," + slot + "," + Cars()[i].Number);
      }
    }
    t.FlagPeriods = out_.Flags.size();
    return t;
  }

  TSupplierRaceOptions options_;
  TRaceGenerator race_;
  TSupplierRace out_;
  std::vector<TCarState> state_;
  std::vector<std::string> records_;  // the flag records so far
  int64_t messages_ = 0;
  bool checkered_ = false;
  bool analysisJoined_ = false;
};

}  // namespace

// Laps win over time, and no gap gives an empty text: (2, 500) is "2L", (0, 1234) is "1.234" and
// (0, 0) is "".
std::string SupplierGapText(int64_t laps, int64_t ms) {
  if (laps > 0) return N(laps) + "L";
  if (ms > 0) return Seconds3(ms);
  return std::string();
}

// Differs from the finish-line form in two ways: there is a space before the L, and a zero gap
// reads "0.000" instead of being empty.
std::string SupplierLiveGapText(int64_t laps, int64_t ms) { return laps > 0 ? N(laps) + " L" : Seconds3(ms); }

// Whatever the model lacks is written as "-", so a missing car, lap or section fails the
// comparison with a readable text instead of a bad index. The lookup is told not to add the car.
std::string SupplierCarOfModel(const std::string& number, int lap, int sectors) {
  const int32_t idx = FindCompetitor(number, -1, false);
  if (idx < 0 || size_t(idx) >= LiveCompetitors.size()) return number + ",-";
  const TCompetitorInfo& c = LiveCompetitors[size_t(idx)];
  std::string text = number + "," + N(c.Laps) + ",";
  if (lap < 0 || size_t(lap) >= c.LapTimes.size()) return text + "-";
  const TLapTimes& record = c.LapTimes[size_t(lap)];
  text += N(record.LapTime);
  for (int k = 1; k <= sectors; ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "S%02d", k);
    const int32_t section = FindSection(name);
    text += ",";
    // The section can exist on the track while this lap's list is still shorter, so both are
    // tested.
    text += section >= 0 && size_t(section) < record.Sections.size() ? N(record.Sections[size_t(section)].SectionTime)
                                                                     : std::string("-");
  }
  return text + "," + N(c.FastLap) + "," + N(c.FastTime) + "," + N(c.PitStops) + "," + c.Status;
}

// Must give the class names in the order of the race's class numbers 1 to 3, because Truth lists
// its classes that way.
std::vector<std::string> SupplierRaceClasses() { return {"P", "GT", "GTC"}; }

TSupplierRace GenerateSupplierRace(const TSupplierRaceOptions& options) { return TSupplierRaceWriter(options).Run(); }

TSupplierStandings SupplierTruthOfModel(const std::vector<std::string>& classNames) {
  TSupplierStandings t;
  auto car = [](const TArrayOfScoreboard& order, size_t slot) -> const TCompetitorInfo* {
    if (slot >= order.size()) return nullptr;
    const int32_t idx = order[slot].CompetitorIndex;
    // A slot outside the order or one that refers to no stored car gives null, which the callers
    // write as "-".
    return idx >= 0 && size_t(idx) < LiveCompetitors.size() ? &LiveCompetitors[size_t(idx)] : nullptr;
  };
  // Slot 0 is not a place; the fixture starts the order with one blank entry there. An extra or
  // missing place changes the number of texts and so fails the comparison.
  for (size_t p = 1; p < PositionOrder.size(); ++p) {
    const std::string slot = N(int64_t(p));
    const TCompetitorInfo* c = car(PositionOrder, p);
    t.Overall.push_back(c ? slot + "," + N(c->Rank) + "," + c->Number + "," + N(c->Laps) + "," + c->GapToLeader + "," +
                                c->GapToAhead
                          : slot + ",-");
  }
  // In spite of its name, this order is read as the overall live order: its cars are shown with
  // LivePosition and the live gaps.
  for (size_t p = 1; p < ClassOrder.size(); ++p) {
    const std::string slot = N(int64_t(p));
    const TCompetitorInfo* c = car(ClassOrder, p);
    t.Live.push_back(c ? slot + "," + N(c->LivePosition) + "," + c->Number + "," + c->LiveGapToLeader + "," +
                             c->LiveGapToAhead
                       : slot + ",-");
  }
  // Pass 0 lists the finish-line standings of all classes and pass 1 the live ones, the same
  // sequence as in Truth. An unknown class adds one "-" text in each pass.
  for (int pass = 0; pass < 2; ++pass) {
    for (const std::string& name : classNames) {
      const int32_t cls = FindRaceClass(name, false);
      if (cls < 0 || size_t(cls) >= ClassList.size()) {
        t.Classes.push_back(name + ",-");
        continue;
      }
      const TArrayOfScoreboard& order =
          pass == 0 ? ClassList[size_t(cls)].ClassStandings : ClassList[size_t(cls)].LiveStandings;
      for (size_t p = 1; p < order.size(); ++p) {
        const std::string slot = N(int64_t(p));
        const TCompetitorInfo* c = car(order, p);
        if (pass == 0) {
          t.Classes.push_back(c ? name + "," + slot + "," + N(c->ClassRank) + "," + c->Number + "," +
                                      N(c->ClassGapToLeaderLaps) + "," + N(c->ClassGapToLeaderTime)
                                : name + "," + slot + ",-");
        } else {
          t.Classes.push_back(c ? name + ",live " + slot + "," + N(c->LiveClassPosition) + "," + c->Number
                                : name + ",live " + slot + ",-");
        }
      }
    }
  }
  t.FlagPeriods = FlagPeriods.size();
  return t;
}
