#pragma once
// The analysis windows in the program: the hooks each takes from the main
// window (dock sites, the dock host's drop, "Docking Locked", the settings
// files, the session's names and classes), and the list the main window
// walks to rebuild their class sub-menus and to copy its options into them.

#include <QPointer>

#include <functional>
#include <string>
#include <vector>

#include "windows/frame/AnalysisWindow.h"

class IUserPrompts;
class QWidget;
class TShellWindows;

class TAnalysisWindows {
 public:
  void Add(TAnalysisWindow& Window);
  // Each window's ppmMenuPopup: after the class list changed and after a
  // stored session was loaded.
  void FillClassesSubMenus();
  // Each window takes the main window's options (after each option change).
  void CopyOptions(const TAnalysisOptions& Options);

 private:
  std::vector<QPointer<TAnalysisWindow>> FWindows;
};

// The hooks of an analysis window made by the main window.
TAnalysisWindow::THooks AnalysisWindowHooks(TShellWindows& Windows, IUserPrompts& Prompts, QWidget* Main,
                                            std::function<std::string()> ExecutableIni);
