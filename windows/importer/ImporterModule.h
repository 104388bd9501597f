#pragma once
// The timing CSV importer's module: the importer dialog that "Import" shows.

#include "windows/host/core/WindowModule.h"

TWindowModule ImporterModule();
