// The map window's side of the analysis displays: what it hands them before
// every render, the messages they collect during it, and the two comparison
// commands "Compare 2 cars" and "Compare 2 Laps".

#include <QLabel>

#include <mutex>

#include "engine/input/PeriodicTimer.h"
#include "generated/MenuNames.h"
#include "model/FeedBuffer.h"
#include "windows/maps/AnalysisDisplays.h"
#include "windows/maps/core/CompareCommands.h"
#include "windows/maps/window/TrackMapWindow.h"

void TfrmCarTracker::ApplyAnalysisOptions() {
  TTrackMapRenderer& R = Renderer();
  TAnalysisState& A = R.Analysis;
  A.Compare2Cars = Checked(mnu::Compare2Cars);
  A.VsP1 = Checked(mnu::VsP1);
  A.ShowSpeed = Checked(mnu::ShowSpeed);
  A.HidePercent = Checked(mnu::HidePercent);
  A.RegNr1 = Settings.RegNr1;
  A.RegNr2 = Settings.RegNr2;
  A.CompareLap1 = Settings.CompareLap1;
  A.CompareLap2 = Settings.CompareLap2;
  // Docked: in a dock site, or drawing into the main window's map panel.
  A.Docked = parentWidget() != nullptr || (TargetImage && TargetImage != imgWTrack);
  if (AnalysisMainSettings) {
    const TAnalysisMainSettings Main = AnalysisMainSettings();
    A.ReportDigits = Main.ReportDigits;
    R.LayerOptions.UseAlternateSectionNames = Main.UseAlternateSectionNames;
  }
  R.LayerOptions.Compare2Laps = Checked(mnu::Compare2Laps);
  R.MapLabels = &MapLabels;
  R.NewMapLabel = [this] { return NewAnalysisLabel(); };
}

QLabel* TfrmCarTracker::NewAnalysisLabel() {
  auto* L = new QLabel(TargetImage ? TargetImage : imgWTrack);
  L->setObjectName("lblAnalysis");
  // Dragged as the window's own section labels are, on every map.
  HookLabel(L);
  L->show();
  L->raise();
  return L;
}

void TfrmCarTracker::ShowAnalysisMessages() {
  TAnalysisState& A = Renderer().Analysis;
  if (A.PendingMessages.empty()) return;
  // Unchecked before the first box: a redraw the box lets run does not ask again.
  if (!A.Compare2Cars) SetChecked(mnu::Compare2Cars, false);
  ::ShowAnalysisMessages(A, FHooks.ShowMessage);
}

void TfrmCarTracker::RedrawAnalysis(bool DropLayer) {
  View().RedrawTrack = true;
  if (DropLayer) Renderer().TrackLayer = QImage();
  ApplyOptions();
  if (TargetImage) {
    // Held by the feed: the next tick draws (RedrawTrack stays set).
    std::unique_lock<std::recursive_mutex> Lock(FeedBufferLock, std::try_to_lock);
    if (Lock.owns_lock()) Renderer().DrawTrackMap(nullptr, 0, 0, TargetImage->width(), TargetImage->height());
  }
  ShowAnalysisMessages();
}

void TfrmCarTracker::mnuCompare2CarsClick() {
  DisplayTimer->SetEnabled(false);
  if (Checked(mnu::Compare2Cars)) {
    auto Ask = [this](const char* Prompt, const std::string& Current) {
      return FHooks.InputBox ? FHooks.InputBox(kCompare2CarsTitle, Prompt, Current) : Current;
    };
    Settings.RegNr1 = Ask(kCompareCar1Prompt, Settings.RegNr1);
    Settings.RegNr2 = Ask(kCompareCar2Prompt, Settings.RegNr2);
    if (QAction* A = Item(mnu::Compare2Cars))
      A->setText(QString::fromStdString(Compare2CarsCaption(Settings.RegNr1, Settings.RegNr2)));
  }
  RedrawAnalysis(true);
  DisplayTimer->SetEnabled(!Comparison);
}

void TfrmCarTracker::Compare2Laps() {
  if (Checked(mnu::Compare2Laps)) {
    DisplayTimer->SetEnabled(false);
    auto Ask = [this](const std::string& Prompt, const std::string& Default) {
      return FHooks.InputBox ? FHooks.InputBox(kCompare2LapsTitle, Prompt, Default) : Default;
    };
    Settings.RegNr1 = CompareLapsCarAnswer(Ask(CompareLapsCarPrompt(false), Settings.RegNr1));
    Settings.CompareLap1 =
        CompareLapsLapAnswer(Ask(CompareLapsLapPrompt(Settings.RegNr1), CompareLapsLapDefault(Settings.CompareLap1)));
    Settings.RegNr2 = CompareLapsCarAnswer(Ask(CompareLapsCarPrompt(true), Settings.RegNr2));
    Settings.CompareLap2 =
        CompareLapsLapAnswer(Ask(CompareLapsLapPrompt(Settings.RegNr2), CompareLapsLapDefault(Settings.CompareLap2)));
  }
  RedrawAnalysis(false);
  DisplayTimer->SetEnabled(!Comparison);
}
