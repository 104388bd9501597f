/*
 * Turns a flat table of rows into a tree of Qt menus and actions, and wires the result to windows.
 * BuildMenuRows checks the whole table, then builds it from the root down and records actions and
 * submenus by row name in a TBuiltMenu, which ConnectMenuItems and FindMenuItem later read. Links
 * between a popup and its widget, and between a window and the action that showed it, are kept as
 * dynamic properties on the objects themselves. The windows given to SetShownBy are also held in
 * one list shared by the whole program.
 */
#include "platform/ui/Menus.h"
#include "platform/ui/ShownBy.h"
#include "platform/ui/core/MenuItems.h"

#include <QAction>
#include <QActionGroup>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <set>

namespace {
// The two directions of one link: the first is set on the menu and holds the widget, the second is
// set on the widget and holds the menu.
const char* const kPopupProperty = "korvanePopupComponent";
const char* const kPopupMenuProperty = "korvanePopupMenu";

QString Text(const std::string& S) { return QString::fromStdString(S); }
}  // namespace

// All checks come before the first widget or action is made, so a bad table throws and leaves Root
// and Out untouched.
void BuildMenuRows(QWidget* Root, bool IsBar, const std::vector<TMenuRow>& Rows, QObject* Owner, TBuiltMenu& Out) {
  std::set<std::string> Names, Parents;
  for (const TMenuRow& R : Rows) {
    if (R.Name.empty() && R.Caption != "-") throw std::invalid_argument("a menu row without a name");
    // insert gives false in second when the name is already in the set, which is how a duplicate
    // shows.
    if (!R.Name.empty() && !Names.insert(R.Name).second) throw std::invalid_argument("menu name used twice: " + R.Name);
    if (!R.Parent.empty()) Parents.insert(R.Parent);
  }
  for (const std::string& P : Parents)
    if (!Names.count(P)) throw std::invalid_argument("menu parent missing: " + P);

  // Rows under each parent, by position (table order for equal positions).
  std::vector<const TMenuRow*> Sorted;
  // Pointers into Rows, good only during this call.
  for (const TMenuRow& R : Rows) Sorted.push_back(&R);
  std::stable_sort(Sorted.begin(), Sorted.end(),
                   [](const TMenuRow* A, const TMenuRow* B) { return A->Position < B->Position; });
  std::map<std::pair<std::string, int>, QActionGroup*> Groups;

  // Depth first from the root, so that a submenu exists before its rows.
  std::function<void(const std::string&, QWidget*)> Build = [&](const std::string& Parent, QWidget* Menu) {
    // Every level scans the whole sorted list and picks its own rows, so siblings come out in
    // position order.
    for (const TMenuRow* R : Sorted) {
      if (R->Parent != Parent) continue;
      if (R->Caption == "-") {
        QAction* Sep = new QAction(Owner);
        Sep->setSeparator(true);
        if (!R->Name.empty()) Sep->setObjectName(Text(R->Name));
        Menu->addAction(Sep);
        if (!R->Name.empty()) Out.FItems[R->Name] = Sep;
        continue;
      }
      QAction* A = nullptr;
      // The SubMenu flag makes a submenu even when the table has no rows under it, for instance
      // one to be filled at run time.
      if (Parents.count(R->Name) || R->SubMenu) {
        QMenu* Sub = new QMenu(Text(R->Caption), Root);
        // The QMenu gets its own name, "mnuView_menu" for a row "mnuView", because the plain name
        // goes to its menu action below.
        Sub->setObjectName(Text(R->Name + "_menu"));
        A = Sub->menuAction();
        // A menu action starts out as a child of its QMenu; moved to Owner, it is found among
        // Owner's children like the plain actions.
        A->setParent(Owner);
        Menu->addAction(A);
        Out.FMenus[R->Name] = Sub;
        Build(R->Name, Sub);
      } else {
        A = new QAction(Text(R->Caption), Owner);
        Menu->addAction(A);
      }
      A->setObjectName(Text(R->Name));
      if (!R->ShortCut.empty()) {
        QList<QKeySequence> Keys;
        for (const std::string& Key : ShortCutKeys(R->ShortCut)) Keys.push_back(QKeySequence(Text(Key)));
        A->setShortcuts(Keys);
      }
      if (!R->Hint.empty()) {
        A->setStatusTip(Text(R->Hint));
        A->setToolTip(Text(R->Hint));
      }
      A->setCheckable(R->Checkable);
      if (R->Checkable && R->RadioGroup != 0) {
        // Groups are keyed by parent and number, so group 1 under two parents makes two
        // independent groups. The reference is to the map's slot, which starts as null and is
        // filled on first use.
        QActionGroup*& G = Groups[{R->Parent, R->RadioGroup}];
        if (!G) G = new QActionGroup(Owner);
        G->addAction(A);
      }
      // Set after the action has joined its group: if two rows of one group are marked Checked,
      // the one built later stays checked and the earlier one is unchecked.
      A->setChecked(R->Checkable && R->Checked);
      A->setVisible(R->Visible);
      A->setEnabled(R->Enabled);
      Out.FItems[R->Name] = A;
    }
  };
  (void)IsBar;
  // Rows with an empty Parent go straight into the bar or popup.
  Build("", Root);
}

QAction* TBuiltMenu::Item(const std::string& Name) const {
  const auto It = FItems.find(Name);
  return It == FItems.end() ? nullptr : It->second;
}

QMenu* TBuiltMenu::SubMenu(const std::string& Name) const {
  const auto It = FMenus.find(Name);
  return It == FMenus.end() ? nullptr : It->second;
}

TBuiltMenu BuildMenuBar(QMenuBar& Bar, const std::vector<TMenuRow>& Rows, QObject* Owner) {
  TBuiltMenu Out;
  BuildMenuRows(&Bar, true, Rows, Owner, Out);
  return Out;
}

TBuiltMenu BuildPopupMenu(QMenu& Menu, const std::vector<TMenuRow>& Rows, QObject* Owner) {
  TBuiltMenu Out;
  BuildMenuRows(&Menu, false, Rows, Owner, Out);
  return Out;
}

void AttachPopupMenu(QWidget& Widget, QMenu& Menu) {
  Widget.setContextMenuPolicy(Qt::CustomContextMenu);
  QPointer<QMenu> M(&Menu);
  // Widget is the sender and Menu the context object, so the connection ends when either is
  // destroyed and the captured Widget reference is not used after its widget is gone.
  QObject::connect(&Widget, &QWidget::customContextMenuRequested, &Menu, [&Widget, M](const QPoint& Pos) {
    if (!M) return;
    // Written again at each opening, since one menu may be attached to several widgets and
    // PopupComponent must give the latest.
    M->setProperty(kPopupProperty, QVariant::fromValue(static_cast<QObject*>(&Widget)));
    M->popup(Widget.mapToGlobal(Pos));
  });
  // Set here as well, so that PopupComponent has an answer before the first opening.
  Menu.setProperty(kPopupProperty, QVariant::fromValue(static_cast<QObject*>(&Widget)));
  Widget.setProperty(kPopupMenuProperty, QVariant::fromValue(QPointer<QObject>(&Menu)));
}

QMenu* PopupMenuOf(const QWidget& Widget) {
  const QVariant V = Widget.property(kPopupMenuProperty);
  // The property holds a QPointer, so a menu destroyed since then gives nullptr, as does a widget
  // that never had one.
  return V.isValid() ? qobject_cast<QMenu*>(V.value<QPointer<QObject>>().data()) : nullptr;
}

namespace {
std::vector<QPointer<QWidget>>& ShownByList() {
  static std::vector<QPointer<QWidget>> List;
  return List;
}
}  // namespace

void SetShownBy(QWidget& Window, QAction& Shower) {
  std::vector<QPointer<QWidget>>& L = ShownByList();
  // Drops destroyed windows and any earlier entry of this one, so each window is listed once,
  // latest last: with first and second listed, setting first again gives second, first.
  std::erase_if(L, [&Window](const QPointer<QWidget>& W) { return !W || W == &Window; });
  L.emplace_back(&Window);
  Window.setProperty("ShownBy", QVariant::fromValue(QPointer<QObject>(&Shower)));
}

QAction* ShownBy(const QWidget& Window) {
  const QVariant V = Window.property("ShownBy");
  return V.isValid() ? qobject_cast<QAction*>(V.value<QPointer<QObject>>().data()) : nullptr;
}

// Windows in the order they were last given to SetShownBy, without those destroyed or whose action
// is gone. Hidden windows are included.
std::vector<QWidget*> ShownByWindows() {
  std::vector<QWidget*> Out;
  for (const QPointer<QWidget>& W : ShownByList())
    if (W && ShownBy(*W)) Out.push_back(W.data());
  return Out;
}

QWidget* PopupComponent(const QObject* MenuOrAction) {
  const QMenu* Menu = qobject_cast<const QMenu*>(MenuOrAction);
  if (!Menu) {
    if (const QAction* A = qobject_cast<const QAction*>(MenuOrAction)) {
      // An action does not know where it was clicked, so the menus it sits in directly are
      // searched for one that carries the popup property.
      for (QObject* W : A->associatedObjects())
        if (const QMenu* M = qobject_cast<const QMenu*>(W); M && M->property(kPopupProperty).isValid()) Menu = M;
    }
  }
  if (!Menu) return nullptr;
  return qobject_cast<QWidget*>(Menu->property(kPopupProperty).value<QObject*>());
}

void AddMenuShortcuts(QWidget& Window, const TBuiltMenu& Menu) {
  for (const auto& [Name, A] : Menu.Items())
    if (!A->shortcut().isEmpty()) {
      A->setShortcutContext(Qt::WidgetWithChildrenShortcut);
      // The shortcut context counts from the widgets an action is added to, so the action must be
      // on Window itself as well as in its menu.
      Window.addAction(A);
    }
}

void ConnectMenuItems(QWidget& Window, const TBuiltMenu& Menu, const std::function<void(const std::string&)>& Click,
                      const std::function<void(const std::string&, bool)>& Toggled) {
  AddMenuShortcuts(Window, Menu);
  for (const auto& [Name, A] : Menu.Items()) {
    // The handlers keep their own copy of the name, as they may outlive the TBuiltMenu whose map
    // holds the key.
    const std::string N = Name;
    QObject::connect(A, &QAction::triggered, &Window, [Click, N] { Click(N); });
    // toggled also fires when code changes the mark, while triggered does not fire on setChecked.
    // Restoring saved checks therefore calls Toggled but not Click.
    if (Toggled && A->isCheckable())
      QObject::connect(A, &QAction::toggled, &Window, [Toggled, N](bool On) { Toggled(N, On); });
  }
}

QAction* FindMenuItem(const QWidget& Window, const TBuiltMenu& Menu, const std::string& Name) {
  if (QAction* A = Menu.Item(Name)) return A;
  for (QAction* A : Window.findChildren<QAction*>())
    if (A->objectName().toStdString() == Name) return A;
  return nullptr;
}
