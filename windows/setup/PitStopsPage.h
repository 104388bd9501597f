#pragma once
// The setup dialog's "Pit Stops" page: the fuel economy group the pit
// windows hand in, with the pit windows' drawing options and font, the
// minimum pit stop time, the pit stop digits, the team car's average lap
// override, "Use Individual Max Laps", the calculator's pit time, range and
// fuel rate, and the two lap-count thresholds with their colours (the rules
// are windows/setup/core/PitStopsRules.h). Loaded when shown.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <string>

class ISetupPort;
class IUserPrompts;
class QCheckBox;
class QLabel;
class QLineEdit;

struct TPitStopsPageHooks {
  // The pit windows' port (null: none).
  std::function<ISetupPort*()> Port;
  IUserPrompts* Prompts = nullptr;
  std::function<std::string(const std::string& Section, const std::string& Key)> Setting;
  std::function<bool(const std::string& Section, const std::string& Key, const std::string& Value)> SetSetting;
  // The main window's "Use Individual MaxLaps": its check, and the check
  // set with the option handler run for it.
  std::function<bool()> IndividualMaxLaps;
  std::function<void(bool On)> SetIndividualMaxLaps;
  // The main window's override command without a question.
  std::function<void()> OverrideApplied;
  // The Track map page's "Pit Stop Time" shows the pit time text.
  std::function<void(const std::string& Text)> ShowPitStopTime;
};

class TPitStopsPage : public QWidget {
 public:
  explicit TPitStopsPage(TPitStopsPageHooks Hooks, QWidget* Parent = nullptr);
  // The fuel economy group taken in (once the pit windows hand it over).
  void AdoptGroup();
  // tabPitStopsShow.
  void Load();
  // The handlers.
  void UpdatePitStopSettings();
  void setPitStopFont();
  void setMinimumPitStopTime();
  void SetPitTime();
  void ThresholdExit(bool Warn);
  void SetThresholdColor(bool Warn);
  void OverrideLapTime();
  void edtAverageLapTimeDblClick();
  void ckUseIndividualMaxLapsClick();
  void PitStopDigitsChanged();
  QWidget* Control(const std::string& Name) const;

 protected:
  void showEvent(QShowEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  ISetupPort* Port() const { return FHooks.Port ? FHooks.Port() : nullptr; }
  QLineEdit* EditOf(const std::string& Name) const;
  void Bind(QWidget* W);
  TPitStopsPageHooks FHooks;
  std::map<std::string, QWidget*> FControls;
  QPointer<QWidget> FGroup;
  bool FLoading = false;
};
