#include "store/Snapshot.h"

#include <algorithm>
#include <climits>
#include <exception>
#include <typeinfo>
#include <mutex>
#include <utility>

#include "common/FileNames.h"
#include "common/MemoryStream.h"
#include "common/RecordStream.h"
#include "model/ClassRanks.h"
#include "model/Classes.h"
#include "model/FeedBuffer.h"
#include "model/Housekeeping.h"
#include "model/LapValidity.h"
#include "model/Limits.h"
#include "model/LineRanking.h"
#include "model/LiveCars.h"
#include "model/LiveFlags.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTelemetry.h"
#include "model/LiveTrack.h"
#include "model/LiveView.h"
#include "model/Orders.h"
#include "model/RecordLayouts.h"
#include "model/SectionBests.h"
#include "model/TrackSections.h"
#include "store/SessionDatabase.h"
#include "store/SessionLoad.h"
#include "store/Stints.h"
#include "store/Writers.h"

namespace {

constexpr uint16_t kSnapshotVersion = 1;
constexpr TKBDynamicOptions kSnapshotOptions = kdoAnsiStringCodePage;

void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

// Runs one rebuilding step whose failure the load ignores.
template <class F>
void Guarded(F&& step) {
  try {
    step();
  } catch (...) {
  }
}

// The loaded session as read from the stream, before it replaces the live one.
struct TLoadedSnapshot {
  TTrackData Track;
  TSessionInfo Session;
  ArrayOfCompetitors Competitors;
  ArrayOfFlagInfo Flags;
};

// Reads one block; false (with the reason) when its header is not that of a
// snapshot block.
template <class T>
bool ReadBlock(TStream& stream, T& value, const char* what, std::string* error) {
  const int64_t at = stream.Position();
  if (!TKBDynamic::ReadFrom(stream, value, KBTypeOf<T>(), kSnapshotVersion)) {
    SetError(error, std::string("Not a session snapshot: the ") + what + " block at byte " + std::to_string(at) +
                        " has an unknown header");
    return false;
  }
  return true;
}

// ---- Bounds ------------------------------------------------------------------
// A snapshot comes from a file or a relay: every count and index it holds
// that sizes a list or a loop of the rebuild is held to what the live feed
// builds, and a snapshot beyond them is refused before anything is used.

struct TBoundCheck {
  std::string Problem;
  bool Ok() const { return Problem.empty(); }
  void Count(const std::string& what, size_t count, int64_t most) {
    if (Ok() && count > static_cast<size_t>(most))
      Problem = what + " holds " + std::to_string(count) + " entries, more than " + std::to_string(most);
  }
  void Value(const std::string& what, int64_t value, int64_t least, int64_t most) {
    if (Ok() && (value < least || value > most))
      Problem =
          what + " is " + std::to_string(value) + ", outside " + std::to_string(least) + " to " + std::to_string(most);
  }
  void Lap(const std::string& what, const TLapTimes& lap) {
    Value(what + " lap number", lap.Lap, -1, kMaxSessionLaps);
    Count(what + " sections", lap.Sections.size(), kMaxTrackSections);
    Count(what + " crossings", lap.Crossings.size(), kMaxTrackTimeLines);
  }
  void Laps(const std::string& what, const TLapTimesArray& laps) {
    Count(what, laps.size(), kMaxSessionLaps + 1);
    for (size_t i = 0; i < laps.size() && Ok(); ++i) Lap(what + " " + std::to_string(i), laps[i]);
  }
};

std::string SnapshotProblem(const TLoadedSnapshot& loaded) {
  TBoundCheck check;
  const TTrackData& t = loaded.Track;
  for (const auto& [what, count] : {std::pair{"track sections", t.Sections}, std::pair{"lap sections", t.LSections},
                                    std::pair{"speed traps", t.SPSections}, std::pair{"standard sections", t.SSections},
                                    std::pair{"custom sections", t.CustomSections}})
    check.Value(std::string("The count of ") + what, count, 0, kMaxTrackSections);
  for (const auto& [what, list] :
       {std::pair{"The section list", &t.SectionList}, std::pair{"The speed trap list", &t.SpeedTraps},
        std::pair{"The pit section list", &t.PitSections}, std::pair{"The standard section list", &t.StandardSections},
        std::pair{"The custom section list", &t.CustomSectionList}})
    check.Count(what, list->size(), kMaxTrackSections);
  check.Count("The timing line list", t.TimeLines.size(), kMaxTrackTimeLines);
  for (const auto& [what, index] :
       {std::pair{"The control line index", t.ControlLineIndex}, std::pair{"The pit line index", t.PitControlLineIndex},
        std::pair{"The start line index", t.StartLineIndex}, std::pair{"The out-lap index", t.OutLapIndex},
        std::pair{"The in-lap index", t.InLapIndex}, std::pair{"The acceleration lane index", t.AccelLaneIndex}})
    check.Value(what, index, -1, kMaxTrackTimeLines);

  const TSessionInfo& s = loaded.Session;
  check.Value("The leader's lap", s.LeaderLap, -1, kMaxSessionLaps);
  check.Value("The session's laps", s.SessionLaps, -1, kMaxSessionLaps);
  check.Value("The session's time decimals", s.Decimals, 0, kMaxTimeDecimals);
  check.Value("The session's time factor", s.TimeFactor, 0, kMaxTimeFactor);
  check.Count("The session's values", s.Values.size(), 0);

  check.Count("The car list", loaded.Competitors.size(), kMaxSessionCars);
  for (size_t i = 0; i < loaded.Competitors.size() && check.Ok(); ++i) {
    const TCompetitorInfo& c = loaded.Competitors[i];
    const std::string car = "Car " + std::to_string(i + 1) + " (" + c.Number + "):";
    // The class index is the writer's: the class is found again by its name.
    for (const auto& [what, lap] :
         {std::pair{"laps", c.Laps}, std::pair{"lap in progress", c.CurrentLap}, std::pair{"best lap", c.FastLap},
          std::pair{"second best lap", c.SecondBestLap}, std::pair{"overall best lap", c.OverallBestLap},
          std::pair{"best non-tow lap", c.NonTowFastLap}, std::pair{"first rolling lap", c.QRollingFirstLap},
          std::pair{"laps before the race record", c.RaceRecordLaps},
          std::pair{"last pit lap", static_cast<int32_t>(std::clamp<int64_t>(c.LastPitLap, INT32_MIN, INT32_MAX))}})
      check.Value(car + " " + what, lap, -1, kMaxSessionLaps);
    for (const auto& [what, rank] :
         {std::pair{"rank", c.Rank}, std::pair{"previous rank", c.PreviousRank},
          std::pair{"overall rank", c.OverallRank}, std::pair{"class rank", c.ClassRank},
          std::pair{"qualifying position", c.QualifyingPosition}, std::pair{"track position", c.TrackPosition},
          std::pair{"live position", c.LivePosition}, std::pair{"live class position", c.LiveClassPosition},
          std::pair{"class order slot", c.PlacesGained}, std::pair{"best position", c.BestPosition},
          std::pair{"worst position", c.WorstPosition}, std::pair{"non-tow rank", c.NonTowRank},
          std::pair{"last lap rank", c.LastLapRank}, std::pair{"last lap class rank", c.LastLapClassRank},
          std::pair{"marker rank", c.MarkerRank},
          std::pair{"start position",
                    static_cast<int32_t>(std::clamp<int64_t>(c.StartPosition, INT32_MIN, INT32_MAX))}})
      check.Value(car + " " + what, rank, -1, kMaxSessionCars);
    check.Laps(car + " lap list", c.LapTimes);
    check.Laps(car + " rolling laps", c.QRollingLapList);
    for (const TLapTimes* lap :
         {&c.BestLap, &c.BestLapDelta, &c.BestSectors, &c.BestSectorsDelta, &c.BestSectorsClassDelta, &c.BestRollingLap,
          &c.BestRollingLapDelta, &c.ProjectionLap, &c.SpareLap1, &c.SpareLap2, &c.BestNonTowLap, &c.SpareLap3,
          &c.ReferenceLap, &c.TelemetryLapA, &c.TelemetryLapB})
      check.Lap(car + " lap record", *lap);
    check.Count(car + " pit stop list", c.PitStopList.size(), kMaxSessionLaps + 1);
    check.Count(car + " stint list", c.Stints.size(), kMaxSessionLaps + 1);
    check.Count(car + " pit window list", c.PitWindowLaps.size(), kMaxSessionLaps + 1);
    check.Count(car + " driver list", c.Drivers.size(), kMaxSessionLaps + 1);
    check.Count(car + " driver identifiers", c.DriverIDs.size(), kMaxSessionLaps + 1);
  }
  check.Count("The flag period list", loaded.Flags.size(), kMaxSessionLaps + 1);
  return check.Problem;
}

// The most entries a list of each kind may hold in a snapshot: the largest
// bound SnapshotProblem holds any list of that element to, so a count beyond
// it is refused while the stream is read, before the list is sized. Lists
// of other elements are held only to what the rest of the stream can hold.
int64_t SnapshotListBound(const TKBTypeInfo& element, const char*& what) {
  if (!element.CppType) return -1;
  const std::type_info& type = *element.CppType;
  const struct {
    const std::type_info& type;
    const char* what;
    int64_t most;
  } bounds[] = {
      {typeid(TLapTimes), "A lap list", kMaxSessionLaps + 1},
      {typeid(TSectionTimes), "A list of lap sections or pit stops", kMaxSessionLaps + 1},
      {typeid(TStint), "A stint list", kMaxSessionLaps + 1},
      {typeid(TTeamDriver), "A driver list", kMaxSessionLaps + 1},
      {typeid(TFlagInfo), "The flag period list", kMaxSessionLaps + 1},
      {typeid(TCompetitorInfo), "The car list", kMaxSessionCars},
      {typeid(TSectionData), "A section list", kMaxTrackSections},
      {typeid(TTimeLine), "The timing line list", kMaxTrackTimeLines},
  };
  for (const auto& bound : bounds)
    if (type == bound.type) {
      what = bound.what;
      return bound.most;
    }
  return -1;
}

bool ReadSnapshot(TStream& stream, TLoadedSnapshot& loaded, std::string* error) {
  const TKBReadBounds bounds(SnapshotListBound);
  try {
    if (!(ReadBlock(stream, loaded.Track, "track", error) && ReadBlock(stream, loaded.Session, "session", error) &&
          ReadBlock(stream, loaded.Competitors, "competitors", error) &&
          ReadBlock(stream, loaded.Flags, "flag periods", error)))
      return false;
    const std::string problem = SnapshotProblem(loaded);
    if (problem.empty()) return true;
    SetError(error, "Not a session snapshot of a real session: " + problem);
    return false;
  } catch (const std::exception& e) {
    SetError(error, std::string("Session snapshot cannot be read: ") + e.what());
  } catch (...) {
    SetError(error, "Session snapshot cannot be read");
  }
  return false;
}

// Lap lists sorted by time, the average lap and the second best lap.
void RebuildSnapshotLapLists(TCompetitorInfo& c) {
  if (c.LapTimes.empty()) return;
  BuildLapTimeOrder(c.LapsByTime, c.LapTimes);
  c.AverageLapTime = AverageLapTime(c.LapTimes);
  for (size_t i = 0; i < c.LapsByTime.size(); ++i) {
    if (c.LapsByTime.TimeAt(i) < c.FastTime) continue;
    if (i + 1 < c.LapsByTime.size()) {
      c.SecondBestLap = LapAtPlace(c.LapsByTime, c.LapTimes, i + 1).Lap;
      c.SecondBestTime = c.LapsByTime.TimeAt(i + 1);
    }
    break;
  }
}

// Everything that derives from the four blocks, on the live model that now
// holds them. Called with FeedBufferLock held.
void RebuildAfterLoad(TLoadedSnapshot& loaded, bool saveCrossings, TSessionLoadUi* ui, bool openDatabase) {
  BuildTrackSections(true);
  FlagPeriods = std::move(loaded.Flags);

  // The class list is not part of the snapshot: it is rebuilt from the cars'
  // class names before anything ranks them, since the class numbers in the
  // file are those of the writer's list.
  for (TCompetitorInfo& c : LiveCompetitors)
    if (!c.ClassName.empty()) c.ClassIndex = FindRaceClass(c.ClassName, true);

  if (openDatabase) OpenSessionDatabase(SnapshotDatabaseFileName(), false);
  Guarded([] { UpdateClassRankAll(); });
  ViewCompetitors = &LiveCompetitors;
  // The view's session is the one loaded: the order goes by its run type.
  ViewSession = LiveSession;
  Guarded([] { BuildOverallScoreboard(); });
  Guarded([] { BuildBestLapScoreboard(); });
  Guarded([] { UpdateClassRanks(); });
  BuildLapOrder(-1);

  if (saveCrossings) {
    if (ui) ui->SetCaption("Saving Line Crossings to database.");
    SaveLineCrossings();
    if (ui) ui->SetCaption("Saved Line Crossings to database.");
  }
  Guarded([] { CheckLapValidity(); });

  for (size_t i = 0; i < LiveCompetitors.size(); ++i) {
    TCompetitorInfo& c = LiveCompetitors[i];
    RebuildSnapshotLapLists(c);
    UpdateSectionTimes(c, -1);
  }
  Guarded([] { RecalcAllSectionBests(); });
  RebuildStintsTable(false);
}

}  // namespace

std::string SnapshotDatabaseFileName() {
  std::string name = LiveSession.EventName + "_" + LiveSession.RunName + "_" + LiveSession.SessionCode + ".abs";
  if (!TrackData.Venue.empty()) name = TrackData.Venue + "_" + name;
  return DatabasesFolder + CleanFileName(name);
}

bool SaveSessionSnapshot(TStream& Stream, std::string* Error) {
  std::lock_guard<std::recursive_mutex> lock(FeedBufferLock);
  // The name/value pairs cannot be streamed: the session block is written
  // with an empty list, and the live list is put back afterwards.
  struct TValuesAside {
    std::vector<TValuePair> Values = std::exchange(LiveSession.Values, {});
    ~TValuesAside() { LiveSession.Values = std::move(Values); }
  } aside;
  // A memory stream is sized for each block first (one pass that measures
  // it); a stream that only appends, such as a session file being packed,
  // gains nothing from that pass. The bytes are the same either way.
  const bool sizeFirst = dynamic_cast<TMemoryStream*>(&Stream) != nullptr;
  try {
    TKBDynamic::WriteTo(Stream, TrackData, KBTypeOf<TTrackData>(), kSnapshotVersion, kSnapshotOptions, sizeFirst);
    TKBDynamic::WriteTo(Stream, LiveSession, KBTypeOf<TSessionInfo>(), kSnapshotVersion, kSnapshotOptions,
                        sizeFirst);
    TKBDynamic::WriteTo(Stream, LiveCompetitors, KBTypeOf<ArrayOfCompetitors>(), kSnapshotVersion, kSnapshotOptions,
                        sizeFirst);
    TKBDynamic::WriteTo(Stream, FlagPeriods, KBTypeOf<ArrayOfFlagInfo>(), kSnapshotVersion, kSnapshotOptions,
                        sizeFirst);
    return true;
  } catch (const std::exception& e) {
    SetError(Error, std::string("Session snapshot cannot be written: ") + e.what());
  } catch (...) {
    SetError(Error, "Session snapshot cannot be written");
  }
  return false;
}

bool SaveSessionSnapshot(TStream& Stream) { return SaveSessionSnapshot(Stream, nullptr); }

namespace {

bool LoadSnapshot(TStream& Stream, TSessionLoadUi* Ui, std::string* Error, bool OpenDatabase) {
  TLoadedSnapshot loaded;
  {
    // The stream may be shared with the relay; the model is not touched.
    if (!ReadSnapshot(Stream, loaded, Error)) return false;
    for (TCompetitorInfo& c : loaded.Competitors)
      for (TStint& stint : c.Stints) AdoptSnapshotStint(stint);
  }
  // Asked before the lock is taken: the user may take any time to answer.
  const bool saveCrossings = Ui && Ui->Confirm(kSaveLineCrossingsQuestion);

  std::lock_guard<std::recursive_mutex> lock(FeedBufferLock);
  FreeCompetitorObjects();
  // Orders of the old field would point at cars the new list may not have.
  for (TArrayOfScoreboard* order : {&PositionOrder, &BestLapOrder, &QRollingOrder, &NonTowOrder, &ClassOrder,
                                    &StatusOrder, &TrackOrder, &PitOrder, &CombinedOrder})
    order->assign(1, TScoreboard{});
  TrackData = std::move(loaded.Track);
  LiveSession = std::move(loaded.Session);
  LiveCompetitors = std::move(loaded.Competitors);
  if (TeamCarIndex >= static_cast<int32_t>(LiveCompetitors.size())) TeamCarIndex = -1;
  try {
    RebuildAfterLoad(loaded, saveCrossings, Ui, OpenDatabase);
    return true;
  } catch (const std::exception& e) {
    SetError(Error, std::string("Session snapshot loaded, but rebuilding it failed: ") + e.what());
  } catch (...) {
    SetError(Error, "Session snapshot loaded, but rebuilding it failed");
  }
  return false;
}

}  // namespace

bool LoadSessionSnapshot(TStream& Stream, TSessionLoadUi* Ui, std::string* Error) {
  return LoadSnapshot(Stream, Ui, Error, true);
}

bool LoadSessionSnapshotIntoModel(TStream& Stream, std::string* Error) {
  return LoadSnapshot(Stream, nullptr, Error, false);
}

bool LoadSessionSnapshot(TStream& Stream) { return LoadSessionSnapshot(Stream, SessionLoadUi, nullptr); }

void LoadTelemetryLog(TStream& Stream) {
  std::lock_guard<std::recursive_mutex> lock(FeedBufferLock);
  TelemetryLogs.resize(LiveCompetitors.size());
  for (size_t i = 0; i < LiveCompetitors.size(); ++i) {
    try {
      if (!TKBDynamic::ReadFrom(Stream, TelemetryLogs[i], KBTypeOf<ArrayOfTelemetryData>(), kSnapshotVersion)) return;
    } catch (...) {
      // As a rule the end of the file: the logs not reached keep their contents.
      return;
    }
  }
}
