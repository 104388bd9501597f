#pragma once
// The view that windows read, and the replay copy it can point at.
// ViewCompetitors and ViewScoreboard point at the live lists or at the
// replay copy's; ViewSession is a copy of the chosen session record. They
// start on the live model.

#include "model/RecordsFwd.h"
#include "model/OrderRecords.h"
#include "model/SessionRecords.h"

extern TReplayState ReplayState;

extern ArrayOfCompetitors* ViewCompetitors;
extern TArrayOfScoreboard* ViewScoreboard;
extern TSessionInfo ViewSession;
