/*
 * Creates the lap chart and the line chart hidden, registers them with the host and ties each to a
 * refresh group. A refresh first checks, under the feed lock, whether there is anything to draw,
 * and then calls the window's FormShow. The module description and the created windows share one
 * small record, through which a session clear reaches the line chart.
 */
#include "windows/lapchart/LapChartModule.h"

#include <QAction>
#include <QPointer>

#include <memory>
#include <mutex>

#include "engine/input/MainCore.h"
#include "generated/MenuNames.h"
#include "model/FeedBuffer.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "windows/frame/AnalysisHost.h"
#include "windows/frame/host/WindowHost.h"
#include "windows/lapchart/LapChartWindow.h"
#include "windows/lapchart/LineChartWindow.h"

namespace {

// The module's windows, from its Create on (the session clear reaches them).
struct TLapChartWindows {
  // Guarded pointers: they turn null when a window is destroyed, so a later clear finds nothing
  // instead of a dead window.
  QPointer<TfrmLapChart> LapChart;
  QPointer<TfrmLineChart> LineChart;
};

void WireLapCharts(IWindowHost& Host, TLapChartWindows& Windows) {
  // The callbacks outlive this function, so they capture the host's pointer by value; the host
  // must outlive them.
  IWindowHost* H = &Host;
  TfrmLapChart::TChartHooks LapHooks;
  LapHooks.MainColor = [H] { return H->Settings().ApplicationColor; };
  auto* Lap = new TfrmLapChart(Host.AnalysisHooks(), std::move(LapHooks));
  RegisterAnalysisWindow(Host, windowclass::TfrmLapChart, *Lap, TSaveSlot::LapChart);
  Lap->hide();
  Lap->LoadSettings(nullptr, "");
  Windows.LapChart = Lap;

  TfrmLineChart::TLineHooks LineHooks;
  LineHooks.MainColor = [H] { return H->Settings().ApplicationColor; };
  auto* Line = new TfrmLineChart(Host.AnalysisHooks(), std::move(LineHooks));
  RegisterAnalysisWindow(Host, windowclass::TfrmLineChart, *Line);
  Line->hide();
  Line->LoadSettings(nullptr, "");
  Windows.LineChart = Line;

  QPointer<TfrmLapChart> LapP(Lap);
  Host.Core().RegisterRefresh(TRefreshGroup::Laps, [LapP] {
    if (!LapP || !LapP->isVisible()) return;
    bool Race = false;
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      // The run type is copied under the lock and the lock is let go before the rebuild, which
      // takes it again for itself.
      Race = LiveSession.RunType == "R";
    }
    if (Race) LapP->FormShow();
  });
  QPointer<TfrmLineChart> LineP(Line);
  Host.Core().RegisterRefresh(TRefreshGroup::Crossings, [LineP, H] {
    // Unlike the lap chart, this one isn't tested for being visible; the menu check alone decides,
    // so a hidden line chart is kept up to date too.
    if (!LineP) return;
    const QAction* Update = H->Item(mnu::UpdateLineChart);
    if (!Update || !Update->isChecked()) return;
    bool Track = false;
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      Track = TrackData.SectionList.size() > 1 && !TrackData.TimeLines.empty();
    }
    if (Track) LineP->FormShow();
  });
}

}  // namespace

TWindowModule LapChartModule() {
  TWindowModule M;
  M.Name = "lapchart";
  M.Classes = {windowclass::TfrmLapChart, windowclass::TfrmLineChart};
  M.ToggleItems = {mnu::LapChart, mnu::LineChart};
  M.Refresh = {TModuleRefresh::Laps, TModuleRefresh::Crossings};
  // Shared by Create and ClearAfter, whose copies keep it alive after this function returns. Until
  // Create runs, both pointers are null and a clear does nothing.
  auto Windows = std::make_shared<TLapChartWindows>();
  M.Create = [Windows](IWindowHost& Host) { WireLapCharts(Host, *Windows); };
  M.ClearAfter = [Windows](bool) {
    if (Windows->LineChart) Windows->LineChart->ResetCrossings();
  };
  return M;
}
