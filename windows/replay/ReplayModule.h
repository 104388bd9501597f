#pragma once
// The replay remote family's module: the remote window over the replay
// remote, made by the first "Remote Control".

#include "windows/frame/host/core/WindowModule.h"

TWindowModule ReplayModule();
