// Private folders for a test program: one temporary root (0700) with
// runtime/, config/, data/, cache/ and home/ below it, made once and removed
// when the program ends, and the environment pointed at them so that no test
// reads or writes the user's own settings, registry, key file or lock files.
// No Qt: call UsePrivateTestFolders() before the first Qt object exists.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

inline const std::string& TestRootFolder() {
  static const std::string Root = [] {
    std::string Pattern = (std::filesystem::temp_directory_path() / "korvane-test-XXXXXX").string();
    if (!::mkdtemp(Pattern.data())) std::abort();
    ::chmod(Pattern.c_str(), 0700);
    for (const char* Sub : {"runtime", "config", "data", "cache", "home"}) {
      const std::string P = Pattern + "/" + Sub;
      ::mkdir(P.c_str(), 0700);
    }
    static struct TRemover {
      std::string Path;
      ~TRemover() {
        std::error_code Ec;
        std::filesystem::remove_all(Path, Ec);
      }
    } Remover{Pattern};
    return Pattern;
  }();
  return Root;
}

inline void UsePrivateTestFolders() {
  const std::string& Root = TestRootFolder();
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::setenv("XDG_RUNTIME_DIR", (Root + "/runtime").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (Root + "/config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (Root + "/data").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (Root + "/cache").c_str(), 1);
  ::setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
  ::setenv("QT_SCALE_FACTOR", "1", 1);
  ::setenv("QT_FONT_DPI", "96", 1);
  ::unsetenv("QT_SCREEN_SCALE_FACTORS");
  ::unsetenv("QT_DEVICE_PIXEL_RATIO");
}
