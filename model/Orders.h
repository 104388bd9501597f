#pragma once
// The sorted orders of the field built from the view competitors: overall
// (`PositionOrder`, with positions and gaps), best lap, non-tow best lap,
// last lap and the live running order with class positions. Every order has
// an empty slot 0 and the car in position p in slot p.

// Rebuilds `ViewScoreboard`, every car's Rank and gaps, and publishes the
// order as `PositionOrder` (or the replay's while a replay is positioned).
void BuildOverallScoreboard();
// `BestLapOrder` by OverallBestTime; positions into OverallRank.
void BuildBestLapScoreboard();
// `NonTowOrder` by NonTowFastTime; positions into NonTowRank, the best car
// into the view session's NonTowBestCar / NonTowBestTime.
void BuildNonTowOrder();
// `StatusOrder` by last lap of the cars on a current lap; LastLapRank and
// LastLapClassRank.
void BuildStatusScoreboard();
// `ClassOrder` (live running order) and `ClassLeaders`; PlacesGained,
// LivePosition and LiveClassPosition.
void BuildClassScoreboard();
