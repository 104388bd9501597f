#pragma once
// The session store connected to the model's logs from the start of every
// program that includes this, as a program that stores its sessions
// connects it at start-up.

#include "store/SessionLogs.h"

inline const bool StoreConnectedAtStart = (ConnectSessionStore(), true);
