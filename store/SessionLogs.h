#pragma once
// The session store's side of the model's logs (model/SessionLogs.h): the
// SectionLog, Stints and LineCrossingLog tables of the open session
// database. While a table is not open its log takes no rows and reads as
// empty, as the model expects of a log that is not there.

#include "model/SessionLogs.h"

// The three logs on the session database's tables.
TSessionLogs StoreSessionLogs();

// Connects the model to the session store: what a program that stores its
// sessions calls once at start-up.
void ConnectSessionStore();
