#pragma once
// The menu items the main window's options and commands work on, seen
// through one small interface: found by name, checked, captioned, shown or
// hidden, and (for the class sub-menus) added and removed at run time.
//
// TMenuModel is the headless implementation the tests and benchmarks drive:
// a tree built from the same TMenuRow tables the window builds its QActions
// from. Trigger() behaves like a click on a QAction: a checkable item flips
// its check (a radio item only checks, unchecking its group), then the
// trigger handler runs with the item. The window's implementation over
// QActions is TQtMenuItems (platform/ui/QtMenuItems.h).

#include "platform/ui/core/MenuRow.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

// The keys a row's shortcut text answers to, the one a menu shows first.
// An X display server takes Ctrl+Alt+F1 to Ctrl+Alt+F12 for itself (it
// switches consoles) and never passes them on, so such a key is answered
// with Shift added as well, and that one is shown; every other text is the
// one key.
std::vector<std::string> ShortCutKeys(const std::string& ShortCut);

// An item of a menu tree; 0 means none. The roots (the menu bar, each popup
// menu) are items too: their children are the top-level items.
using TMenuItem = intptr_t;
constexpr TMenuItem NoMenuItem = 0;

class IMenuItems {
 public:
  virtual ~IMenuItems() = default;

  // The first item with that object name, roots included; NoMenuItem when
  // none. Names of table rows are unique; class items of the two "Classes"
  // sub-menus share names, so those are reached through Children.
  virtual TMenuItem Find(std::string_view Name) const = 0;
  virtual std::string Name(TMenuItem Item) const = 0;
  virtual std::string Caption(TMenuItem Item) const = 0;
  virtual void SetCaption(TMenuItem Item, const std::string& Caption) = 0;
  virtual bool Checkable(TMenuItem Item) const = 0;
  virtual bool Checked(TMenuItem Item) const = 0;
  // Checking a radio item unchecks the other items of its group.
  virtual void SetChecked(TMenuItem Item, bool Checked) = 0;
  virtual bool Visible(TMenuItem Item) const = 0;
  virtual void SetVisible(TMenuItem Item, bool Visible) = 0;
  virtual bool Enabled(TMenuItem Item) const = 0;
  virtual void SetEnabled(TMenuItem Item, bool Enabled) = 0;
  // The item (or root) an item sits under; NoMenuItem for a root.
  virtual TMenuItem Parent(TMenuItem Item) const = 0;
  // The items under an item or root, in menu order, separators left out.
  virtual std::vector<TMenuItem> Children(TMenuItem Item) const = 0;
  // Appends a checkable item that checks itself when clicked to the
  // sub-menu of Parent; its clicks go to the trigger handler. A plain item
  // takes none (NoMenuItem).
  virtual TMenuItem AddItem(TMenuItem Parent, const std::string& Name, const std::string& Caption, bool Checked) = 0;
  // Removes an item added with AddItem.
  virtual void RemoveItem(TMenuItem Item) = 0;
  // Every item with a name, roots excluded, in tree order.
  virtual std::vector<TMenuItem> NamedItems() const = 0;
};

// Helpers by name: a missing item reads as unchecked and takes no change.
bool IsChecked(const IMenuItems& Items, std::string_view Name);
void SetChecked(IMenuItems& Items, std::string_view Name, bool Checked);
void SetVisible(IMenuItems& Items, std::string_view Name, bool Visible);
void SetCaption(IMenuItems& Items, std::string_view Name, const std::string& Caption);
// The caption without its "&" hot-key marks.
std::string PlainCaption(std::string_view Caption);
// The object name of a class's check item in a "Classes" sub-menu: "mnu" +
// the class name with every "-" made "_" and every blank removed, made safe
// as a file name ("GT-D Pro" gives "mnuGT_DPro").
std::string ClassItemName(const std::string& ClassName);

class TMenuModel : public IMenuItems {
 public:
  using TTriggerHandler = std::function<void(TMenuItem Item)>;

  TMenuModel();
  ~TMenuModel() override;
  TMenuModel(const TMenuModel&) = delete;
  TMenuModel& operator=(const TMenuModel&) = delete;

  // Adds a root (the menu bar or a popup menu) named RootName with the rows
  // under it, laid out as the window's menu builder lays them out (siblings
  // by Position, equal positions in table order). A row whose parent is
  // missing, or a name used twice, is std::invalid_argument.
  TMenuItem AddRoot(const std::string& RootName, const std::vector<TMenuRow>& Rows);

  void SetTriggerHandler(TTriggerHandler Handler) { FHandler = std::move(Handler); }
  // A click: flips a checkable item's check, then calls the handler.
  void Trigger(TMenuItem Item);
  void Trigger(std::string_view Name) { Trigger(Find(Name)); }

  TMenuItem Find(std::string_view Name) const override;
  std::string Name(TMenuItem Item) const override;
  std::string Caption(TMenuItem Item) const override;
  void SetCaption(TMenuItem Item, const std::string& Caption) override;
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

  bool Checkable(TMenuItem Item) const override;

  struct TNode;

 private:
  TNode* Node(TMenuItem Item) const;
  TMenuItem Id(const TNode* Node) const { return reinterpret_cast<TMenuItem>(Node); }
  void Collect(const TNode& From, std::vector<TMenuItem>& Out) const;
  const TNode* FindUnder(const TNode& From, std::string_view Name) const;
  void Forget(const TNode& N);

  std::vector<std::unique_ptr<TNode>> FRoots;
  std::unordered_set<const TNode*> FLive;  // the nodes an item id may name
  TTriggerHandler FHandler;
};
