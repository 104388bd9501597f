#pragma once
// The live track.

#include "model/TrackRecords.h"

extern TTrackData TrackData;
