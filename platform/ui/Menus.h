// Menus built at run time from a table of rows: each window lists its menu
// items once (where they sit, their object name, caption, shortcut, hint,
// check behaviour) and gets QActions named by those object names, so the
// menu checks are saved and found by name.
//
// API note
// - TMenuRow: Parent ("" = the menu bar or popup itself, else the Name of the
//   row it sits under), Position (order among its siblings; equal positions
//   keep table order), Name ("mnuShowMinutes"), Caption with "&" before the
//   mnemonic ("-" = a separator), ShortCut ("Ctrl+M", "" = none), Hint
//   (status tip and tool tip), Checkable, RadioGroup (0 = none; checkable
//   rows of one parent with the same group exclude each other), Checked
//   (the default check), Visible, Enabled.
// - BuildMenuBar(bar, rows, owner) / BuildPopupMenu(menu, rows, owner): a row
//   that has rows under it becomes a submenu (its QMenu's menu action carries
//   the row's name); every other row a QAction owned by Owner (the window),
//   so the window state routines find it among the window's objects.
//   Returns the built menu: Item(name) finds a row's action. A separator
//   row (Caption "-") may go without a name.
// - A row whose parent is missing is an error (std::invalid_argument), as is
//   a name used twice.
#pragma once

#include <QObject>

#include <functional>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ui/core/MenuRow.h"

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

class TBuiltMenu {
 public:
  QAction* Item(const std::string& Name) const;   // nullptr when none
  QMenu* SubMenu(const std::string& Name) const;  // the submenu of a row with rows under it
  const std::map<std::string, QAction*>& Items() const { return FItems; }

 private:
  friend void BuildMenuRows(QWidget*, bool, const std::vector<TMenuRow>&, QObject*, TBuiltMenu&);
  std::map<std::string, QAction*> FItems;
  std::map<std::string, QMenu*> FMenus;
};

TBuiltMenu BuildMenuBar(QMenuBar& Bar, const std::vector<TMenuRow>& Rows, QObject* Owner);
TBuiltMenu BuildPopupMenu(QMenu& Menu, const std::vector<TMenuRow>& Rows, QObject* Owner);
// A popup menu that a widget opens on a right click; the menu knows the
// widget it was opened on (PopupComponent).
void AttachPopupMenu(QWidget& Widget, QMenu& Menu);
// The widget a popup menu (or one of its actions) was last opened on.
QWidget* PopupComponent(const QObject* MenuOrAction);
// The popup menu attached to a widget (nullptr when none).
QMenu* PopupMenuOf(const QWidget& Widget);

// The menu's shortcuts work while Window or one of its children has the focus.
void AddMenuShortcuts(QWidget& Window, const TBuiltMenu& Menu);
// The menu's shortcuts on Window; a click on an item calls Click with its
// name, a check change of a checkable item Toggled (when given).
void ConnectMenuItems(QWidget& Window, const TBuiltMenu& Menu, const std::function<void(const std::string&)>& Click,
                      const std::function<void(const std::string&, bool)>& Toggled = {});
// The menu's item of that name, else an action of Window named so (items
// added at run time, such as the class items); nullptr when none.
QAction* FindMenuItem(const QWidget& Window, const TBuiltMenu& Menu, const std::string& Name);
