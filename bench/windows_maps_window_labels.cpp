// The map window's label, look and print commands at 1000 x 600 over a
// 6,000-point track with 20 labelled sections: a section label released
// with its save of the track definition file (under 10 ms), a 4000 x 3000
// JPEG loaded as the background picture, and one map page printed to PDF.

#include <benchmark/benchmark.h>

#include <QPrinter>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/BenchApp.h"
#include "bench/MapBenchRace.h"
#include "bench/NoPrompts.h"
#include "model/LiveModel.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/LiveView.h"
#include "model/TrackSections.h"
#include "windows/maps/window/TrackMapWindow.h"

namespace {

// Times the map window's label release, background loading and printing by calling its methods
// directly, without mouse events or dialogs. TCommandBench resets the live model, builds the
// track, gives the window a fixed clock and no-prompt answers, and shows it with section labels
// switched on. Files are written to one folder under the system's temporary directory, whose name
// is the same in every run, so later runs overwrite them.
constexpr int kCommandTrackPoints = 6000;

std::string BenchFolder() {
  const std::filesystem::path P = std::filesystem::temp_directory_path() / "korvane_bench_map_commands";
  std::filesystem::create_directories(P);
  return P.string();
}

void BuildCommandTrack() {
  ResetLiveModel();
  LiveSession.TimeFactor = 1;
  LiveSession.EventName = "12 Hours";
  LiveSession.TrackName = "Sebring";
  // The copy is taken after the event and track names are set, so that ViewSession carries them
  // too.
  ViewSession = LiveSession;
  BuildMapBenchTrack(kCommandTrackPoints);
  AddMapBenchSections(20, false);
  TrackMapFile = BenchFolder() + "/track.csv";
  // The stream is a temporary, so the file is closed and complete before the window is created.
  std::ofstream(TrackMapFile) << "0,0,0\n";
}

struct TCommandBench {
  std::unique_ptr<TfrmCarTracker> W;
  TNoPrompts Prompts;
  TCommandBench() {
    BenchApp("bench_windows_maps_window_commands", true);
    BuildCommandTrack();
    W = std::make_unique<TfrmCarTracker>(MapBenchHooks([] { return TDateTime(46000.5); }, false));
    W->SetMapName("Map_0");
    W->CommandHooks.Prompts = &Prompts;
    W->SetChecked("mnuSectionLabels", true);
    ShowMapBenchWindow(*W);
  }
};

void BM_MapLabelReleaseWithSave(benchmark::State& State) {
  TCommandBench B;
  for (auto _ : State) {
    // The label is fetched anew in each pass, so the loop does not depend on a pointer from before
    // the last release.
    QLabel* L = B.W->MapLabels.empty() ? nullptr : B.W->MapLabels.front();
    if (!L) {
      State.SkipWithError("no section label");
      break;
    }
    // No mouse press happens here, so the dragged label is set by hand before the release.
    B.W->DraggedLabel = L;
    B.W->ReleaseLabel(L);
  }
  State.counters["labels"] = static_cast<double>(B.W->MapLabels.size());
}
BENCHMARK(BM_MapLabelReleaseWithSave)->Unit(benchmark::kMillisecond);

void BM_MapBackgroundJpeg4000x3000(benchmark::State& State) {
  TCommandBench B;
  const std::string Path = BenchFolder() + "/background.jpg";
  {
    // At 4 bytes a pixel the picture takes 48,000,000 bytes; the enclosing block frees it before
    // timing starts.
    QImage Picture(4000, 3000, QImage::Format_RGB32);
    for (int y = 0; y < Picture.height(); ++y) {
      // Format_RGB32 stores one 32-bit value for each pixel, which is why a scan line can be
      // written as an array of QRgb.
      auto* Row = reinterpret_cast<QRgb*>(Picture.scanLine(y));
      // The colours repeat every 256 pixels: x = 300, y = 10 gives red 44, green 10 and blue 54.
      for (int x = 0; x < Picture.width(); ++x) Row[x] = qRgb(x % 256, y % 256, (x + y) % 256);
    }
    Picture.save(QString::fromStdString(Path), "JPG", 85);
  }
  for (auto _ : State) benchmark::DoNotOptimize(B.W->LoadBackgroundImage(Path));
  State.counters["bytes"] = static_cast<double>(std::filesystem::file_size(Path));
}
BENCHMARK(BM_MapBackgroundJpeg4000x3000)->Unit(benchmark::kMillisecond);

void BM_MapPageToPdf(benchmark::State& State) {
  TCommandBench B;
  QPrinter Printer(QPrinter::HighResolution);
  Printer.setOutputFormat(QPrinter::PdfFormat);
  const std::string Pdf = BenchFolder() + "/map.pdf";
  Printer.setOutputFileName(QString::fromStdString(Pdf));
  // Hands the window this PDF printer by reference, so its output goes to the file named above.
  B.W->CommandHooks.Printer = [&Printer]() -> QPrinter& { return Printer; };
  for (auto _ : State) B.W->PrintMapPage(false);
  // Each pass prints to the same file name, so this is the size of one print; file_size throws if
  // no file was written.
  State.counters["pdf_bytes"] = static_cast<double>(std::filesystem::file_size(Pdf));
}
BENCHMARK(BM_MapPageToPdf)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
