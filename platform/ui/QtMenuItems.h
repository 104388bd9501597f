#pragma once
// A window's menus seen as menu items (IMenuItems): the
// QActions of a menu bar and of popup menus (as the menu builder makes them
// from the TMenuRow tables), found by object name; the class items added at
// run time are QActions owned by their sub-menu.
//
//   TQtMenuItems Items;
//   Items.AddRoot(kMainMenuRoot, menuBar());
//   Items.AddRoot(kResultsPopupRoot, &ResultsPopup);
//   Items.SetTriggerHandler([](TMenuItem Item) { ... });   // the clicks

#include "platform/ui/core/MenuItems.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

class QAction;
class QMenu;
class QWidget;

class TQtMenuItems : public IMenuItems {
 public:
  using TTriggerHandler = std::function<void(TMenuItem Item)>;

  // A QMenuBar or a QMenu and every action under it; their triggers (and
  // those of items added later) go to the trigger handler.
  TMenuItem AddRoot(const std::string& Name, QWidget* MenuOrBar);
  void SetTriggerHandler(TTriggerHandler Handler) { FHandler = std::move(Handler); }

  QAction* Action(TMenuItem Item) const;
  QWidget* RootWidget(TMenuItem Item) const;

  TMenuItem Find(std::string_view Name) const override;
  std::string Name(TMenuItem Item) const override;
  std::string Caption(TMenuItem Item) const override;
  void SetCaption(TMenuItem Item, const std::string& Caption) override;
  bool Checkable(TMenuItem Item) const override;
  bool Checked(TMenuItem Item) const override;
  void SetChecked(TMenuItem Item, bool Checked) override;
  bool Visible(TMenuItem Item) const override;
  void SetVisible(TMenuItem Item, bool Visible) override;
  bool Enabled(TMenuItem Item) const override;
  void SetEnabled(TMenuItem Item, bool Enabled) override;
  TMenuItem Parent(TMenuItem Item) const override;
  std::vector<TMenuItem> Children(TMenuItem Item) const override;
  TMenuItem AddItem(TMenuItem Parent, const std::string& Name, const std::string& Caption, bool Checked) override;
  void RemoveItem(TMenuItem Item) override;
  std::vector<TMenuItem> NamedItems() const override;

 private:
  void Connect(QWidget* Menu);
  void Connect(QAction* Action);
  // The menu widget an item's children sit in (a root, or a submenu's QMenu).
  QWidget* MenuOf(TMenuItem Item) const;
  void Walk(QWidget* Menu, const std::function<bool(QAction*, QWidget* In)>& Visit) const;

  std::vector<std::pair<std::string, QWidget*>> FRoots;
  TTriggerHandler FHandler;
};
