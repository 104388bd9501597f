#include "store/Snapshot.h"

#include <exception>
#include <mutex>
#include <utility>

#include "common/FileNames.h"
#include "common/RecordStream.h"
#include "model/ClassRanks.h"
#include "model/Classes.h"
#include "model/FeedBuffer.h"
#include "model/Housekeeping.h"
#include "model/LapValidity.h"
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
#include "model/Services.h"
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

bool ReadSnapshot(TStream& stream, TLoadedSnapshot& loaded, std::string* error) {
  try {
    return ReadBlock(stream, loaded.Track, "track", error) && ReadBlock(stream, loaded.Session, "session", error) &&
           ReadBlock(stream, loaded.Competitors, "competitors", error) &&
           ReadBlock(stream, loaded.Flags, "flag periods", error);
  } catch (const std::exception& e) {
    SetError(error, std::string("Session snapshot cannot be read: ") + e.what());
  } catch (...) {
    SetError(error, "Session snapshot cannot be read");
  }
  return false;
}

// Lap lists sorted by time, the average lap and the second best lap.
void RebuildLapLists(TCompetitorInfo& c) {
  if (c.LapTimes.empty()) return;
  c.LapsByTime = c.LapTimes;
  SortLapsByTime(c.LapsByTime);
  c.AverageLapTime = AverageLapTime(c.LapTimes);
  for (size_t i = 0; i < c.LapsByTime.size(); ++i) {
    if (c.LapsByTime[i].LapTime < c.FastTime) continue;
    if (i + 1 < c.LapsByTime.size()) {
      c.SecondBestLap = c.LapsByTime[i + 1].Lap;
      c.SecondBestTime = c.LapsByTime[i + 1].LapTime;
    }
    break;
  }
}

// Everything that derives from the four blocks, on the live model that now
// holds them. Called with FeedBufferLock held.
void RebuildAfterLoad(TLoadedSnapshot& loaded, bool saveCrossings, TSessionLoadUi* ui) {
  BuildTrackSections(true);
  FlagPeriods = std::move(loaded.Flags);

  // The class list is not part of the snapshot: it is rebuilt from the cars'
  // class names before anything ranks them, since the class numbers in the
  // file are those of the writer's list.
  for (TCompetitorInfo& c : LiveCompetitors)
    if (!c.ClassName.empty()) c.ClassIndex = FindRaceClass(c.ClassName, true);

  OpenSessionDatabase(SnapshotDatabaseFileName(), false);
  Guarded([] { UpdateClassRankAll(); });
  ViewCompetitors = &LiveCompetitors;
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
    RebuildLapLists(c);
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
  try {
    TKBDynamic::WriteTo(Stream, TrackData, KBTypeOf<TTrackData>(), kSnapshotVersion, kSnapshotOptions, true);
    TKBDynamic::WriteTo(Stream, LiveSession, KBTypeOf<TSessionInfo>(), kSnapshotVersion, kSnapshotOptions, true);
    TKBDynamic::WriteTo(Stream, LiveCompetitors, KBTypeOf<ArrayOfCompetitors>(), kSnapshotVersion, kSnapshotOptions,
                        true);
    TKBDynamic::WriteTo(Stream, FlagPeriods, KBTypeOf<ArrayOfFlagInfo>(), kSnapshotVersion, kSnapshotOptions, true);
    return true;
  } catch (const std::exception& e) {
    SetError(Error, std::string("Session snapshot cannot be written: ") + e.what());
  } catch (...) {
    SetError(Error, "Session snapshot cannot be written");
  }
  return false;
}

bool SaveSessionSnapshot(TStream& Stream) { return SaveSessionSnapshot(Stream, nullptr); }

bool LoadSessionSnapshot(TStream& Stream, TSessionLoadUi* Ui, std::string* Error) {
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
    RebuildAfterLoad(loaded, saveCrossings, Ui);
    return true;
  } catch (const std::exception& e) {
    SetError(Error, std::string("Session snapshot loaded, but rebuilding it failed: ") + e.what());
  } catch (...) {
    SetError(Error, "Session snapshot loaded, but rebuilding it failed");
  }
  return false;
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
