#pragma once
// LibreOffice Calc as the program's spreadsheet application: its driver is
// a module of its own ("libkorvane_calc.so" in the program's folder), the
// only part of the program that links LibreOffice's UNO libraries. The
// loader opens it on first use and hands out its ISpreadsheet; a build or
// an installation without it (or without "soffice" on PATH) gets a reason
// instead.
//
//   TCalcOptions O;
//   O.Connection = "pipe,name=korvane-" + UserName();
//   std::string Why;
//   std::unique_ptr<ISpreadsheet> Calc = MakeCalcSpreadsheet(O, Why);
//   if (!Calc) ShowMessage(Why);

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/sheet/Spreadsheet.h"

struct TCalcOptions {
  // The UNO connection string without "uno:" and ";urp": "pipe,name=..."
  // or "socket,host=127.0.0.1,port=N".
  std::string Connection;
  // The program started when nothing listens (looked up on PATH), and
  // arguments put before the driver's own ("-env:UserInstallation=...").
  std::string Program = "soffice";
  std::vector<std::string> StartArguments;
  // Headless: without a display; "auto" follows DISPLAY and WAYLAND_DISPLAY,
  // and a Calc without a window system (libreoffice-calc-nogui) is always
  // headless.
  enum class THeadless { Auto, Yes, No } Headless = THeadless::Auto;
  // How long one call may take before the connection is dropped, and how
  // long a started program has to listen.
  int32_t CallLimitMs = 10000;
  int32_t StartLimitMs = 20000;
  int32_t StartPollMs = 100;
  // Told the process group of each program the driver starts.
  std::function<void(int32_t ProcessGroup)> Started;
  // Told (on the watchdog's thread) when a call that did not come back
  // within CallLimitMs cost the connection, before that call throws.
  std::function<void()> Dropped;
};

// The default connection: a pipe named after the user.
std::string DefaultCalcConnection();
// The folder the loader opens the module from (default: the program's own
// folder); a test points it at the build's module.
void SetCalcModuleFolder(const std::string& Folder);
std::string CalcModulePath();
// Whether the module and the program can be found; Why names what is missing.
bool CalcAvailable(const TCalcOptions& Options, std::string& Why);
// Whether the Calc on PATH can open windows (its program folder holds a
// window-system plugin; the "nogui" packages hold none), and whether the
// driver starts it headless with these options.
bool CalcShowsWindows(const TCalcOptions& Options);
bool CalcStartsHeadless(const TCalcOptions& Options);
// The driver over the options, or null with the reason in Why. One driver
// at a time in a process: the UNO bridge keeps one proxy a remote object
// for the whole process, so a second bridge to the same Calc is dropped.
std::unique_ptr<ISpreadsheet> MakeCalcSpreadsheet(const TCalcOptions& Options, std::string& Why);

// The module's entry point, as it exports it.
extern "C" {
using TMakeCalcSpreadsheet = ISpreadsheet* (*)(const TCalcOptions* Options, std::string* Error);
}
#define KORVANE_CALC_ENTRY "KorvaneMakeCalcSpreadsheet"

// The program's spreadsheet application: Calc unless another maker was set
// (a test's in-memory spreadsheet); an empty maker sets Calc back.
using TSpreadsheetMaker = std::function<std::unique_ptr<ISpreadsheet>(const TCalcOptions&, std::string& Why)>;
using TSpreadsheetAvailable = std::function<bool(const TCalcOptions&, std::string& Why)>;
void SetSpreadsheetMaker(TSpreadsheetMaker Make, TSpreadsheetAvailable Available);
std::unique_ptr<ISpreadsheet> MakeSpreadsheet(const TCalcOptions& Options, std::string& Why);
bool SpreadsheetAvailable(const TCalcOptions& Options, std::string& Why);
// How long the event loop waits for the link's own thread before it goes on
// and takes the result when it comes (80 ms, under the 100 ms the loop may
// wait); a test of the in-memory spreadsheet on a loaded machine may allow
// more.
inline constexpr int32_t kSpreadsheetWaitMs = 80;
void SetSpreadsheetWaitMs(int32_t Ms);
int32_t SpreadsheetWaitMs();
// How long the program's end waits for the link's thread to store the
// workbooks and let the application go (15 s: one call the watchdog drops,
// then the end itself) before it goes on without it; a test may allow less.
inline constexpr int32_t kSpreadsheetReleaseMs = 15000;
void SetSpreadsheetReleaseMs(int32_t Ms);
int32_t SpreadsheetReleaseMs();
