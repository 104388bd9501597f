/*
 * Finds and loads the shared library that drives LibreOffice Calc, and tells beforehand whether it
 * and the program can be found. MakeCalcSpreadsheet makes those checks, gets the library's
 * function through Entry, settles whether Calc runs headless and then calls it. MakeSpreadsheet
 * and SpreadsheetAvailable stand in front and use a replacement when one was set. The module
 * folder, the loaded function, the replacements and the two wait limits are shared by the whole
 * process, so a setter affects every later caller.
 */
#include "platform/sheet/CalcLoader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace {

// Made on first use, so it is ready even when called while other static objects are being set up.
std::mutex& LoaderMutex() {
  static std::mutex M;
  return M;
}

std::string& ModuleFolder() {
  static std::string Folder;
  return Folder;
}

std::string ProgramFolder() {
  char Buffer[4096];
  // readlink writes no terminating NUL, so the path is built from the returned length.
  const ssize_t N = readlink("/proc/self/exe", Buffer, sizeof Buffer - 1);
  if (N <= 0) return ".";
  std::string Path(Buffer, size_t(N));
  const auto Slash = Path.find_last_of('/');
  // "/opt/app/prog" gives "/opt/app". A program right under "/" gives "", which still works
  // because callers append "/" and a name.
  return Slash == std::string::npos ? "." : Path.substr(0, Slash);
}

// The program as found on PATH ("" when it is not there).
std::string FoundOnPath(const std::string& Program) {
  // A name with a slash is taken as a path and tested as it stands, without a search.
  if (Program.find('/') != std::string::npos) return access(Program.c_str(), X_OK) == 0 ? Program : std::string();
  const char* Path = std::getenv("PATH");
  std::string Rest = Path ? Path : "";
  while (!Rest.empty()) {
    const auto Colon = Rest.find(':');
    const std::string Dir = Rest.substr(0, Colon);
    // Cuts off the entry just taken. Empty entries are skipped, not read as the current folder.
    Rest = Colon == std::string::npos ? "" : Rest.substr(Colon + 1);
    if (!Dir.empty() && access((Dir + "/" + Program).c_str(), X_OK) == 0) return Dir + "/" + Program;
  }
  return {};
}

bool OnPath(const std::string& Program) { return !FoundOnPath(Program).empty(); }

// The module's entry, opened once for the process (never closed: the UNO
// runtime it loads stays for the process's life).
TMakeCalcSpreadsheet Entry(std::string& Why) {
  // The mutex is not recursive, so nothing called while it is held, CalcModulePath included, may
  // lock it again.
  std::lock_guard<std::mutex> Lock(LoaderMutex());
  static TMakeCalcSpreadsheet Make = nullptr;
  // Only success is remembered. After a failure Make is still null, so the next call tries again.
  if (Make) return Make;
  const std::string Path = CalcModulePath();
  if (access(Path.c_str(), R_OK) != 0) {
    Why = "The LibreOffice Calc driver " + Path + " is not installed.";
    return nullptr;
  }
  // RTLD_NOW resolves the module's functions here, so a missing one gives a message now instead of
  // ending the program at a later call.
  void* Handle = dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!Handle) {
    const char* E = dlerror();
    Why = std::string("The LibreOffice Calc driver could not be loaded: ") + (E ? E : "unknown error");
    return nullptr;
  }
  Make = reinterpret_cast<TMakeCalcSpreadsheet>(dlsym(Handle, KORVANE_CALC_ENTRY));
  if (!Make) Why = "The LibreOffice Calc driver has no entry point.";
  return Make;
}

}  // namespace

std::string DefaultCalcConnection() {
  const char* User = std::getenv("USER");
  // An unset or empty USER falls back to the user id, as in "pipe,name=korvane-1000".
  std::string Name = User && *User ? User : std::to_string(getuid());
  return "pipe,name=korvane-" + Name;
}

// Once Entry has loaded a module, a new folder changes the path that is checked but not the module
// in use.
void SetCalcModuleFolder(const std::string& Folder) {
  std::lock_guard<std::mutex> Lock(LoaderMutex());
  ModuleFolder() = Folder;
}

std::string CalcModulePath() {
  const std::string Folder = ModuleFolder().empty() ? ProgramFolder() : ModuleFolder();
  return Folder + "/libkorvane_calc.so";
}

// Looks only at the files and loads nothing, so loading can still fail in Entry after this
// returned true.
bool CalcAvailable(const TCalcOptions& Options, std::string& Why) {
  if (access(CalcModulePath().c_str(), R_OK) != 0) {
    Why = "The LibreOffice Calc driver (" + CalcModulePath() +
          ") was not built: the program was built without the LibreOffice SDK (the Debian packages libreoffice-dev "
          "and libreoffice-dev-common).";
    return false;
  }
  if (!OnPath(Options.Program)) {
    Why = "LibreOffice Calc (" + Options.Program +
          ") was not found on the PATH: the spreadsheet link needs the Debian package libreoffice-calc (or "
          "libreoffice-calc-nogui).";
    return false;
  }
  return true;
}

bool CalcShowsWindows(const TCalcOptions& Options) {
  const std::string Found = FoundOnPath(Options.Program);
  if (Found.empty()) return false;
  std::error_code E;
  // Resolves links first, because the program on PATH is often a link and the plugins lie beside
  // the real file.
  const std::filesystem::path Folder = std::filesystem::canonical(Found, E).parent_path();
  if (E) return false;
  // When the folder cannot be opened the iterator is at its end at once, and the answer is false.
  for (const auto& F : std::filesystem::directory_iterator(Folder, E))
    if (F.path().filename().string().rfind("libvclplug_", 0) == 0) return true;
  return false;
}

bool CalcStartsHeadless(const TCalcOptions& Options) {
  if (Options.Headless != TCalcOptions::THeadless::Auto) return Options.Headless == TCalcOptions::THeadless::Yes;
  const char* D = std::getenv("DISPLAY");
  const char* W = std::getenv("WAYLAND_DISPLAY");
  // An empty variable counts as unset. With a display present, the answer still depends on Calc
  // having a window plugin.
  if ((!D || !*D) && (!W || !*W)) return true;
  return !CalcShowsWindows(Options);
}

std::unique_ptr<ISpreadsheet> MakeCalcSpreadsheet(const TCalcOptions& Options, std::string& Why) {
  if (!CalcAvailable(Options, Why)) return nullptr;
  TMakeCalcSpreadsheet Make = Entry(Why);
  if (!Make) return nullptr;
  std::string Error;
  // Works on a copy so that the module is given Yes or No, never Auto, and the caller's options
  // stay unchanged.
  TCalcOptions Decided = Options;
  Decided.Headless = CalcStartsHeadless(Options) ? TCalcOptions::THeadless::Yes : TCalcOptions::THeadless::No;
  ISpreadsheet* Sheet = Make(&Decided, &Error);
  if (!Sheet) Why = Error;
  return std::unique_ptr<ISpreadsheet>(Sheet);
}

namespace {

struct TMakers {
  TSpreadsheetMaker Make;
  TSpreadsheetAvailable Available;
};

TMakers& Makers() {
  static TMakers M;
  return M;
}

}  // namespace

void SetSpreadsheetMaker(TSpreadsheetMaker Make, TSpreadsheetAvailable Available) {
  // Both are replaced together. An empty function tests as false below and so brings Calc back for
  // that call.
  Makers() = {std::move(Make), std::move(Available)};
}

std::unique_ptr<ISpreadsheet> MakeSpreadsheet(const TCalcOptions& Options, std::string& Why) {
  if (Makers().Make) return Makers().Make(Options, Why);
  return MakeCalcSpreadsheet(Options, Why);
}

bool SpreadsheetAvailable(const TCalcOptions& Options, std::string& Why) {
  if (Makers().Available) return Makers().Available(Options, Why);
  return CalcAvailable(Options, Why);
}

namespace {
// Under the 100 ms the event loop may wait at most, with room for the
// hand-over itself.
std::atomic<int32_t> WaitLimit{kSpreadsheetWaitMs};
}  // namespace

// Zero and negative values restore the default of 80 ms.
void SetSpreadsheetWaitMs(int32_t Ms) { WaitLimit = Ms > 0 ? Ms : kSpreadsheetWaitMs; }
int32_t SpreadsheetWaitMs() { return WaitLimit; }

namespace {
std::atomic<int32_t> ReleaseLimit{kSpreadsheetReleaseMs};
}  // namespace
// Zero is a valid limit here, unlike in SetSpreadsheetWaitMs; only a negative value restores the
// default.
void SetSpreadsheetReleaseMs(int32_t Ms) { ReleaseLimit = Ms >= 0 ? Ms : kSpreadsheetReleaseMs; }
int32_t SpreadsheetReleaseMs() { return ReleaseLimit; }
