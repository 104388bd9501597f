// Export and import of the settings archive for a data folder of 200
// settings files (ini, templates and field lists of a few KB each).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/commands/SettingsArchive.h"

namespace {

// Creates the folder tree when constructed and removes it when destroyed. The path is the same on
// each run, so leftovers are deleted first, and only one process may use it at a time.
struct TDataFolder {
  std::string Root, Data, Target, Archive;
  TDataFolder() {
    Root = (std::filesystem::temp_directory_path() / "korvane-bench-archive").string();
    std::filesystem::remove_all(Root);
    Data = Root + "/data/";
    Target = Root + "/target/";
    Archive = Root + "/Korvane_Settings.zip";
    std::filesystem::create_directories(Data);
    std::filesystem::create_directories(Target);
    const char* Extensions[] = {".ini", ".tee", ".dbg", ".config", ".fields"};
    for (int I = 0; I < 200; ++I) {
      std::string Text;
      for (int Line = 0; Line < 120; ++Line)
        Text += "Key" + std::to_string(Line) + "=" + std::to_string(I * 1000 + Line) + "\r\n";
      // The unnamed stream closes at the end of the statement, so each file is complete before the
      // next is begun. The extensions rotate, giving 40 files of each kind.
      std::ofstream(Data + "file" + std::to_string(I) + Extensions[I % 5], std::ios::binary) << Text;
    }
  }
  ~TDataFolder() {
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code Ec;
    std::filesystem::remove_all(Root, Ec);
  }
};

// Built on the first call, shared by both benchmarks and removed at program exit.
TDataFolder& Folder() {
  static TDataFolder F;
  return F;
}

void BM_ExportSettings200Files(benchmark::State& State) {
  TDataFolder& F = Folder();
  for (auto _ : State) {
    const TSettingsArchiveResult R = ExportSettingsArchive(F.Data, F.Archive);
    if (!R.Ok() || R.Written.size() != 200) State.SkipWithError("export failed");
  }
}
BENCHMARK(BM_ExportSettings200Files)->Unit(benchmark::kMillisecond);

void BM_ImportSettings200Files(benchmark::State& State) {
  TDataFolder& F = Folder();
  // Makes the archive here, outside the timed loop, so the import can also run without the export
  // benchmark before it.
  if (!ExportSettingsArchive(F.Data, F.Archive).Ok()) State.SkipWithError("export failed");
  for (auto _ : State) {
    const TSettingsArchiveResult R = ImportSettingsArchive(F.Archive, F.Target);
    if (!R.Ok() || R.Written.size() != 200) State.SkipWithError("import failed");
  }
}
BENCHMARK(BM_ImportSettings200Files)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
