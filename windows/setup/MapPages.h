#pragma once
// The setup dialog's "Track map" and "GPS Map" pages over the primary track
// map's port: the colour and font labels run the map's own commands, the
// option boxes copy into its items, the edits write its values and the
// GPS calibration (the rules are windows/setup/core/MapPages.h). The Track
// map page loads with the dialog (Load); the GPS Map page each time it is
// shown.

#include <QWidget>

#include <functional>
#include <map>
#include <string>

#include "windows/setup/core/MapPages.h"

class ISetupPort;
class QCheckBox;
class QLabel;
class QLineEdit;

struct TMapPageHooks {
  // The primary map's port (null: no map; the pages do nothing).
  std::function<ISetupPort*()> Port;
  std::function<bool(const std::string& Question)> AskYes;
  // The dialog reloaded after a colour or font command or a map load.
  std::function<void()> Reload;
  // The pit time in seconds as the Pit Stops page shows it ("" none).
  std::function<std::string()> PitTimeText;
};

class TTrackMapPage : public QWidget {
 public:
  explicit TTrackMapPage(TMapPageHooks Hooks, QWidget* Parent = nullptr);
  void Load();
  // A box was clicked: every box copied into its item.
  void ApplyMapOptions(const std::string& Clicked);
  void LabelDoubleClicked(const std::string& Label);
  void CommitEdit(const std::string& Edit);
  QWidget* Control(const std::string& Name) const;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  ISetupPort* Port() const { return FHooks.Port ? FHooks.Port() : nullptr; }
  TMapPageHooks FHooks;
  std::map<std::string, QWidget*> FControls;
};

class TGpsMapPage : public QWidget {
 public:
  explicit TGpsMapPage(TMapPageHooks Hooks, QWidget* Parent = nullptr);
  // tabGPSMapShow.
  void Load();
  // UpdateGPSSettings, on leaving any of the six edits.
  void Commit();
  // AdjustGPSSettings; the key still reaches the edit.
  void Nudge(const std::string& Edit, TNudgeKey Key, bool Ctrl, bool Shift);
  QLineEdit* Edit(const std::string& Name) const;

 protected:
  void showEvent(QShowEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  ISetupPort* Port() const { return FHooks.Port ? FHooks.Port() : nullptr; }
  bool ReadValues(TGpsValues& G, double& Angle) const;
  void WriteValues(const TGpsValues& G);
  TMapPageHooks FHooks;
  std::map<std::string, QLineEdit*> FEdits;
};
