#pragma once
// The setup dialog's "Graphing" page: a second face of a graph window's
// popup menu (the rules are windows/setup/core/GraphPage.h). Every control
// clicks the window's own item; the page loads from the window each time
// it is shown and shows only the controls whose items the window shows.
// Without a graph window, showing it selects the first analysis type and
// every other control does nothing.

#include <QWidget>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "windows/setup/core/GraphPage.h"

class IUserPrompts;
class ISetupPort;
class QButtonGroup;
class QLineEdit;
class QListWidget;

struct TGraphingPageHooks {
  // The graph window the page drives (null: none).
  std::function<ISetupPort*()> Port;
  IUserPrompts* Prompts = nullptr;
  // The track's sections in track order.
  std::function<std::vector<TTrackSection>()> Sections;
};

class TGraphingPage : public QWidget {
 public:
  explicit TGraphingPage(TGraphingPageHooks Hooks, QWidget* Parent = nullptr);
  void tabGraphingShow();
  void RadioClicked(const std::string& Group, int Index);
  void BoxClicked(const std::string& Box);
  void ButtonClicked(const std::string& Button);
  void EditLeft(const std::string& Edit);
  void selectSection(int Row);
  QWidget* Control(const std::string& Name) const;
  QButtonGroup* Group(const std::string& Name) const;
  QListWidget* SectionList = nullptr;

 protected:
  void showEvent(QShowEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  ISetupPort* Port() const { return FHooks.Port ? FHooks.Port() : nullptr; }
  TGraphItemState State(ISetupPort& P) const;
  void ApplyVisibility(ISetupPort& P);
  TGraphingPageHooks FHooks;
  std::map<std::string, QWidget*> FControls;
  std::map<std::string, QButtonGroup*> FGroups;
  std::vector<TGraphSectionEntry> FSections;
};
