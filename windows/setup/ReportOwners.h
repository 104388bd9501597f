#pragma once
// The report sub-tabs' owners in the program: a window by its class from
// the host's registry (the time cards from its time card list), its menu
// items by object name among the window's actions (a trigger is the item's
// Click), its sub-menus' entries, its fields and operations through the
// setup port its adapter hands out; the main window's show items and
// options; the program-wide tow filter under the feed's lock.

#include "windows/setup/core/ReportTabs.h"

class IWindowHost;
class ISetupPort;
class QAction;
class QWidget;

class TReportOwners : public IReportOwners {
 public:
  explicit TReportOwners(IWindowHost& Host) : FHost(Host) {}

  bool Listed(const std::string& Class) const override;
  bool Exists(const std::string& Class) const override;
  bool Visible(const std::string& Class) const override;
  void Show(const std::string& Class) override;
  bool HasItem(const std::string& Class, const std::string& Item) const override;
  bool Checked(const std::string& Class, const std::string& Item) const override;
  bool ItemEnabled(const std::string& Class, const std::string& Item) const override;
  void SetChecked(const std::string& Class, const std::string& Item, bool Checked) override;
  bool Click(const std::string& Class, const std::string& Item) override;
  std::vector<TReportEntry> Entries(const std::string& Class, const std::string& SubMenu) const override;
  bool ClickEntry(const std::string& Class, const std::string& SubMenu, const std::string& Caption) override;
  bool Field(const std::string& Class, const std::string& Name, std::string& Value) const override;
  bool SetField(const std::string& Class, const std::string& Name, const std::string& Value) override;
  bool Run(const std::string& Class, const std::string& Operation) override;
  int32_t TimeCardCount() const override;
  void ClickMain(const std::string& Item) override;
  void SetMainChecked(const std::string& Item, bool Checked) override;
  void ToggleMainItem(const std::string& Item) override;
  bool TowFilterActive() const override;
  int32_t TimeFactor() const override;
  void ShowMessage(const std::string& Text) override;

 private:
  ISetupPort* Port(const std::string& Class) const;
  QWidget* Widget(const std::string& Class) const;
  QAction* Item(const std::string& Class, const std::string& Name) const;

  IWindowHost& FHost;
};
