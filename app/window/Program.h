// The program's run: the application object, the main window (whose
// creation chooses the data folder and reads the settings), the message loop
// and the end of the program on every exit path. File > "Exit", the main
// window's close button and a signal (SIGTERM, SIGINT, SIGHUP: a session's
// end, a kill) each run the main window's shut-down (the feeds stop, what
// must be stored is stored) and then end the message loop, whatever other
// windows are still shown; the process ends when the main window has gone.
#pragma once

#include <functional>

class TfrmMainWindow;
struct TMainWindowSetup;

struct TProgramRun {
  // Changes the main window's setup before the window is made (a test's data
  // folder and prompts); empty: the program's own.
  std::function<void(TMainWindowSetup&)> Configure;
  // Runs once the main window is shown, from the message loop.
  std::function<void(TfrmMainWindow&)> Started;
};

// The whole program; returns the process's exit code.
int RunProgram(int argc, char** argv, const TProgramRun& Run = {});
