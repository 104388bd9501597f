#pragma once
// The setup dialog's module: the dialog "TfrmSetup" made at start-up
// (hidden) over the main window's options, settings and looks, and the
// setup dialog service (ISetupDialog) the shell finds at use.

#include "windows/frame/host/core/WindowModule.h"

TWindowModule SetupModule();
