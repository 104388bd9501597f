#pragma once
// What a window hands the setup dialog for the pages that mirror its
// options: its fields read and written by name, its operations run by name,
// and the pages it makes itself, handed in by name with their show
// handlers. A window's registry adapter hands it out (ILayoutWindow::
// SetupPort), so the dialog finds it by the window's class at use; the
// track maps hand theirs through ITrackMaps.

#include <string>

class QWidget;

class ISetupPort {
 public:
  virtual ~ISetupPort() = default;
  // A field's text; false when the window has no such field.
  virtual bool Field(const std::string& Name, std::string& Value) = 0;
  virtual bool SetField(const std::string& Name, const std::string& Value) = 0;
  // A field painted (0x00BBGGRR) after a commit.
  virtual void PaintField(const std::string& Name, unsigned Color) = 0;
  // An operation by its name; false when the window has none.
  virtual bool Run(const std::string& Operation) = 0;
  // A page the window makes ("tabTrackEditor"; null when none), which the
  // dialog takes into its page of that name, and its show handler.
  virtual QWidget* Page(const std::string& Name) = 0;
  virtual void ShowPage(const std::string& Name) = 0;
  // The window whose menu items the dialog clicks, where the registry's
  // adapter gives no widget (a time card); null: none.
  virtual QWidget* Window() { return nullptr; }
};
