#pragma once
// The legend window "Legend": one sample marker for each kind of car marker
// and one sample band for each track colour of the primary map, drawn again
// every second from that map's colours, car font and options. Created once
// with the program and kept to its end; "Map Legend" and the map's
// "Legend" show it. Its placement and frame are kept in the main settings
// file (the settings base + ".ini").
//
//   TfrmLegend::THooks H;
//   H.PrimaryMap = [] { return ...; };       // null while there is none
//   H.SettingsBase = [] { return ...; };     // without extension
//   auto* Legend = new TfrmLegend(H);

#include <QImage>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "windows/maps/core/LegendLayout.h"
#include "windows/maps/core/TrackMapData.h"

class TfrmCarTracker;
class TTrackMapRenderer;

class TfrmLegend : public QWidget {
 public:
  struct THooks {
    std::function<TfrmCarTracker*()> PrimaryMap;
    std::function<std::string()> SettingsBase;
    // The path of the executable's own settings file (the second choice
    // at creation); none: not looked for.
    std::function<std::string()> ExecutableSettings;
  };

  explicit TfrmLegend(THooks Hooks, QWidget* Parent = nullptr);
  ~TfrmLegend() override;

  QLabel* imgLegend = nullptr;
  QTimer Timer;
  QImage Bitmap;         // the last picture drawn
  TLegendPlan LastPlan;  // what it showed

  void FormCreate();
  void FormDestroy();
  void FormResize();
  void UpdateDisplay();
  void imgLegendDblClick();
  // The settings file the window state is read from.
  std::string SettingsFile() const;

 protected:
  void resizeEvent(QResizeEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  THooks FHooks;
  TMapViewState FView;
  std::unique_ptr<TTrackMapRenderer> PolygonRenderer;
};
