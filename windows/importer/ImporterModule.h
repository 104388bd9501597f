#pragma once
// The timing CSV importer's module: the importer dialog that "Import" shows.

#include "windows/frame/host/core/WindowModule.h"

TWindowModule ImporterModule();
