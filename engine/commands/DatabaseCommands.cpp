/*
 * Carries out the session-wide commands on the global session database and the live model.
 * Replacing the database is a fixed sequence of close, rename and reopen, while copying runs
 * between two calls of the caller's pause callback. The commands that change the track or the cars
 * take FeedBufferLock themselves. The pass recount replays the crossings stored with each car
 * against the crossing log.
 */
#include "engine/commands/DatabaseCommands.h"

#include <chrono>
#include <mutex>
#include <utility>

#include "engine/commands/PathNames.h"
#include "common/TimeText.h"
#include "model/CompetitorRecords.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveTrack.h"
#include "model/LiveSessionRecord.h"
#include "model/Passes.h"
#include "model/ViewModel.h"
#include "store/SessionDatabase.h"

namespace {}  // namespace

// Only tests names and creates nothing: with "race_0.abs" already on disk, "race.abs" gives
// "race_1.abs".
std::string NumberedDatabaseName(const std::string& FileName) {
  const std::string Base = WithExtension(FileName, "");
  for (int N = 0;; ++N) {
    std::string Candidate = Base + "_" + std::to_string(N) + ".abs";
    if (!DbDatabase::FileExists(Candidate)) return Candidate;
  }
}

std::string NewDatabase() {
  if (!SessionDatabase || !SessionDatabase->IsOpen()) return {};
  std::string Name = SessionDatabase->FileName();
  const std::string Kept = NumberedDatabaseName(Name);
  // Closed first: the last connection folds the write-ahead log into the
  // file, and whatever is left moves with it.
  SessionDatabase->Close();
  // After a failed move the old data still sits under Name, so the reopen is pointed at the
  // numbered name instead.
  if (!DbDatabase::RenameDatabaseFile(Name, Kept)) Name = Kept;
  OpenSessionDatabase(Name, true);
  return Name;
}

std::string CopyDatabaseDefaultName(const std::string& FileName, TDateTime At) {
  return FileName + "_" + FormatDateTime("yyyy_mm_dd_hh-nn-ss", At) + ".abs";
}

std::string CopyDatabase(const std::string& Path, const std::function<void(bool)>& Pause) {
  if (!SessionDatabase) return {};
  if (Pause) Pause(true);
  try {
    CopyDatabaseTables(Path, *SessionDatabase);
  } catch (...) {
    if (Pause) Pause(false);
    throw;
  }
  if (Pause) Pause(false);
  return "Database copied to " + Path + " @ " + FormatDateTime("yyyy-mm-dd h:nn:ss", Now());
}

void MarkNewTrack() {
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  TrackData.TrackDefinition = "X";
}

void EmptyWeather() {
  if (!WeatherTable || !WeatherTable->Database() || !WeatherTable->Database()->IsOpen()) return;
  try {
    if (!WeatherTable->Exists()) return;
    const bool WasOpen = WeatherTable->Active();
    if (WasOpen) WeatherTable->Close();
    // The inner try lets the Open below run even when the emptying fails. The table therefore ends
    // up open even if it was closed on entry.
    try {
      WeatherTable->EmptyTable();
    } catch (...) {
      // The table stays as it was.
    }
    WeatherTable->Open();
  } catch (...) {
  }
}

std::string RecalculatePassesCommand() {
  const auto Started = std::chrono::steady_clock::now();
  int64_t Count = 0;
  {
    // Read before the lock is taken, so this function does not hold up the feed during the read.
    const std::vector<TPassCrossing> Log = ReadPassCrossings();
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    const TPassCounter Counter(Log);
    ZeroPassCounts();
    const std::string Total = std::to_string(LiveCompetitors.size());
    for (size_t P = 0; P < LiveCompetitors.size(); ++P) {
      TCompetitorInfo& C = LiveCompetitors[P];
      // Both values live outside the lap loop, so a stretch can span two laps: the last timed
      // crossing of lap 4 pairs with the first of lap 5.
      std::string PreviousLine;
      int64_t PreviousTime = 0;
      for (size_t F = 1; F < C.LapTimes.size(); ++F) {
        // Copied: counting a stretch may grow this car's section lists.
        // Read only: a lap the car holds no data for is not made.
        const std::vector<TCrossingInfo> Crossings = std::as_const(C.LapTimes)[F].Crossings;
        const bool AfterFinish = std::as_const(C.LapTimes)[F - 1].TrackStatus == "K";
        for (size_t I = 0; I < Crossings.size(); ++I) {
          const TCrossingInfo& X = Crossings[I];
          // An untimed crossing is passed over and its neighbours are joined: times 100, 0 and 180
          // give one stretch from 100 to 180.
          if (X.ElapsedTime <= 0) continue;
          const std::string Line = I < TrackData.TimeLines.size() ? TrackData.TimeLines[I].Name : X.TimeLine.str();
          const std::string& Flag = X.TrackStatus;
          if (!PreviousLine.empty() && PreviousTime > 0 && !AfterFinish && Flag != "U" && Flag != "C" && Flag != "R") {
            ShowStoreCaption("Calculating Passes: #" + C.Number + " (" + std::to_string(P + 1) + "/" + Total +
                             ") Lap " + std::to_string(F));
            Counter.Count(C, static_cast<int32_t>(F), PreviousTime, PreviousLine, X.ElapsedTime, Line);
            ++Count;
          }
          // Moved on even when the stretch was not counted, so the next one starts here and does
          // not bridge the excluded part.
          PreviousLine = Line;
          PreviousTime = X.ElapsedTime;
        }
      }
    }
  }
  const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Started).count();
  return "Recalculate Passes (" + std::to_string(Count) + " iterations) took " + FormatSeconds(Seconds, true, 3, '.') +
         " s.";
}

void RecalculateQRollingLapAverage() {
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  // Raises the session's own setting, not a local copy, so the minimum stays in force afterwards.
  if (LiveSession.QRollingLaps < 2) LiveSession.QRollingLaps = 2;
  for (TCompetitorInfo& C : LiveCompetitors) BestRollingLapAverage(C, 0);
  BuildQRollingAverageOrder();
}
