/*
 * Gives read access to the model's globals without copying them. Each accessor returns a reference
 * or pointer straight into a global, or a plain index, so what it hands out must not be used after
 * FeedBufferLock is released. Accessors share their names with the globals, and the leading :: is
 * what reaches the global instead of calling the accessor again. Both ways to the view,
 * ModelViewUnderLock and TModelReadGuard, finish the deferred realignment first.
 */
#include "model/ModelView.h"

#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveLaps.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/LiveView.h"
#include "model/TrackSections.h"

namespace {

// The sign is tested before the cast: an index of -1 would otherwise turn into a huge size_t.
// Callers may therefore pass "no car" indexes and get nullptr.
const TCompetitorInfo* At(const ArrayOfCompetitors& List, int32_t Index) {
  return Index >= 0 && size_t(Index) < List.size() ? &List[size_t(Index)] : nullptr;
}

}  // namespace

const ArrayOfCompetitors& TModelView::LiveCompetitors() const { return ::LiveCompetitors; }
const ArrayOfCompetitors& TModelView::ViewCompetitors() const { return *::ViewCompetitors; }
const TArrayOfScoreboard& TModelView::ViewOrder() const { return *::ViewScoreboard; }
const TSessionInfo& TModelView::LiveSession() const { return ::LiveSession; }
const TSessionInfo& TModelView::ViewSession() const { return ::ViewSession; }
const TReplayState& TModelView::Replay() const { return ::ReplayState; }
const ArrayOfLeaders& TModelView::ClassList() const { return ::ClassList; }
const TArrayOfScoreboard& TModelView::PositionOrder() const { return ::PositionOrder; }
const TArrayOfScoreboard& TModelView::BestLapOrder() const { return ::BestLapOrder; }
const TArrayOfScoreboard& TModelView::ClassOrder() const { return ::ClassOrder; }
const TArrayOfScoreboard& TModelView::CombinedOrder() const { return ::CombinedOrder; }
const TTrackData& TModelView::Track() const { return ::TrackData; }
const TLapTimes& TModelView::SessionBestSectors() const { return ::SessionBestSectors; }
const TLapTimes& TModelView::DefaultLap() const { return ::DefaultLap; }
const std::vector<TLineCrossings>& TModelView::CrossingsByLine() const { return ::CrossingsByLine; }
const TCompetitorInfo& TModelView::TeamCar() const { return ::TeamCarInfo; }
const std::vector<std::vector<TLapInfo>>& TModelView::PerLapOrder() const { return ::PerLapOrder; }
int32_t TModelView::TeamCarIndex() const { return ::TeamCarIndex; }
const TCompetitorInfo* TModelView::LiveCar(int32_t Index) const { return At(::LiveCompetitors, Index); }
const TCompetitorInfo* TModelView::ViewCar(int32_t Index) const { return At(*::ViewCompetitors, Index); }
int32_t TModelView::FindLiveCar(std::string_view Number) const { return FindCompetitor(Number, -1, false); }

const TCompetitorInfo* TModelView::ViewCarAt(const TArrayOfScoreboard& Order, size_t Slot) const {
  return Slot < Order.size() ? ViewCar(Order[Slot].CompetitorIndex) : nullptr;
}

// A read in the middle of a drain (the pump's thread lets go of the lock
// between records) finds the laps the feed's line moves left waiting
// realigned first: no reader sees laps out of their sections' places.
const TModelView& ModelViewUnderLock() {
  // TModelView has no data members, so one shared object serves every caller and the returned
  // reference stays valid.
  static const TModelView View;
  FinishDeferredRealignment();
  return View;
}

// FLock is initialised before the body runs, so the realignment already happens under the lock.
// The mutex is recursive: a thread that holds it can still create a guard.
TModelReadGuard::TModelReadGuard() : FLock(FeedBufferLock) { FinishDeferredRealignment(); }
