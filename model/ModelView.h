#pragma once
// The read-only view of the session model that window cores refresh from:
// const access to the live cars, the view list the standings show (the live
// model or a positioned replay), the session records, the classes, the
// orders, the track with its sections, the session's reference laps and the
// team car. It holds no data of its own and copies nothing: every accessor
// is a const reference to the model's own global. Windows copy what they
// show into their own rows; they never write the model (derived state is
// worked out once after each feed drain, see model/DerivedState.h).
//
// TModelReadGuard takes FeedBufferLock for the time of a read and hands out
// the view; ModelViewUnderLock gives it to a caller that holds the lock
// already (the feed pump, a test fixture).

#include <cstdint>
#include <mutex>
#include <string_view>
#include <vector>

#include "model/ClassRecords.h"
#include "model/CompetitorRecords.h"
#include "model/LapRecords.h"
#include "model/OrderRecords.h"
#include "model/ReplayRecords.h"
#include "model/SessionRecords.h"
#include "model/TrackRecords.h"

class TModelView {
 public:
  // The live cars; a car's index in the list is its identity.
  const ArrayOfCompetitors& LiveCompetitors() const;
  // The list the windows show: the live cars, or the replay copy's while a
  // replay is positioned. Its order is ViewOrder.
  const ArrayOfCompetitors& ViewCompetitors() const;
  const TArrayOfScoreboard& ViewOrder() const;
  // The live session record, and the copy the view shows.
  const TSessionInfo& LiveSession() const;
  const TSessionInfo& ViewSession() const;
  const TReplayState& Replay() const;
  const ArrayOfLeaders& ClassList() const;
  const TArrayOfScoreboard& PositionOrder() const;
  const TArrayOfScoreboard& BestLapOrder() const;
  const TArrayOfScoreboard& ClassOrder() const;
  const TArrayOfScoreboard& CombinedOrder() const;
  const TTrackData& Track() const;
  const TLapTimes& SessionBestSectors() const;
  const TLapTimes& DefaultLap() const;
  // The crossings of each timing line of the track (entry k: line k), each
  // in elapsed-time order.
  const std::vector<TLineCrossings>& CrossingsByLine() const;
  // The team car's copy and its index in the live list (-1 when none),
  // both refreshed after each feed drain.
  const TCompetitorInfo& TeamCar() const;
  // Per lap, the cars in order at the end of that lap (slot p: position p,
  // slot 0 unused).
  const std::vector<std::vector<TLapInfo>>& PerLapOrder() const;
  int32_t TeamCarIndex() const;
  // The live car at Index, or the view list's car there; nullptr outside.
  const TCompetitorInfo* LiveCar(int32_t Index) const;
  const TCompetitorInfo* ViewCar(int32_t Index) const;
  // The live car with that number (FindCompetitor, never adding one).
  int32_t FindLiveCar(std::string_view Number) const;
  // The view list's car in a slot of an order; nullptr for an empty slot or
  // a slot past the end.
  const TCompetitorInfo* ViewCarAt(const TArrayOfScoreboard& Order, size_t Slot) const;
};

// The view, for a caller that holds FeedBufferLock already.
const TModelView& ModelViewUnderLock();

// Holds FeedBufferLock from construction to destruction and hands out the
// view for that time. Main thread or input thread; never held while a
// prompt waits.
class TModelReadGuard {
 public:
  TModelReadGuard();
  TModelReadGuard(const TModelReadGuard&) = delete;
  TModelReadGuard& operator=(const TModelReadGuard&) = delete;
  const TModelView& View() const { return ModelViewUnderLock(); }

 private:
  std::lock_guard<std::recursive_mutex> FLock;
};
