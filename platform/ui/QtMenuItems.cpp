/*
 * Presents Qt menus through the toolkit-neutral IMenuItems interface, with object addresses as
 * item handles. Roots are registered with AddRoot; each later call searches the live menus below
 * them, so there is no index to keep up to date when items come and go. Action and MenuOf turn a
 * handle back into a Qt object, and most other methods build on them. Clicks travel from each
 * action's triggered signal to the one handler.
 */
#include "platform/ui/QtMenuItems.h"
#include "platform/ui/QtText.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <exception>


namespace {
std::string S(const QString& Q) { return Q.toStdString(); }
// A handle is only compared with the addresses of live objects and never cast back, so the handle
// of a deleted item is not dereferenced. It is valid only as long as its object, since a new
// object may get the same address.
TMenuItem Id(const QObject* O) { return reinterpret_cast<TMenuItem>(O); }
}  // namespace

// A false from Visit ends only the menu being walked; an enclosing menu goes on to its next
// action. A visitor that has finished must therefore keep returning false, as the searches here do
// by testing their result variable.
void TQtMenuItems::Walk(QWidget* Menu, const std::function<bool(QAction*, QWidget*)>& Visit) const {
  if (!Menu) return;
  for (QAction* A : Menu->actions()) {
    if (!Visit(A, Menu)) return;
    if (A->menu()) Walk(A->menu(), Visit);
  }
}

TMenuItem TQtMenuItems::AddRoot(const std::string& Name, QWidget* MenuOrBar) {
  FRoots.emplace_back(Name, MenuOrBar);
  // Reaches only the actions present now; AddItem connects its own. Actions put into the menu in
  // other ways afterwards are not connected.
  Connect(MenuOrBar);
  return Id(MenuOrBar);
}

void TQtMenuItems::Connect(QWidget* Menu) {
  Walk(Menu, [this](QAction* A, QWidget*) {
    // An action that opens a submenu is not connected, but the walk still goes on to the items
    // inside it.
    if (!A->menu() && !A->isSeparator()) Connect(A);
    return true;
  });
}

void TQtMenuItems::Connect(QAction* A) {
  QObject::connect(A, &QAction::triggered, A, [this, A] {
    // FHandler is read at the click, so it may be set or replaced after AddRoot.
    if (FHandler) FHandler(Id(A));
  });
}

QWidget* TQtMenuItems::RootWidget(TMenuItem Item) const {
  for (const auto& [Name, W] : FRoots)
    if (Id(W) == Item) return W;
  return nullptr;
}

QAction* TQtMenuItems::Action(TMenuItem Item) const {
  // A root is a widget without an action of its own here, so the caption and state getters give
  // empty or false for it and the setters do nothing.
  if (Item == NoMenuItem || RootWidget(Item)) return nullptr;
  QAction* Found = nullptr;
  for (const auto& [Name, W] : FRoots) {
    Walk(W, [&](QAction* A, QWidget*) {
      if (Id(A) == Item) Found = A;
      return !Found;
    });
    if (Found) break;
  }
  return Found;
}

// A plain item has no menu and gives nullptr, which makes Children return an empty list and
// AddItem return NoMenuItem.
QWidget* TQtMenuItems::MenuOf(TMenuItem Item) const {
  if (QWidget* Root = RootWidget(Item)) return Root;
  QAction* A = Action(Item);
  return A ? A->menu() : nullptr;
}

TMenuItem TQtMenuItems::Find(std::string_view Name) const {
  // Without this test an empty name would match the first unnamed action, such as a separator.
  if (Name.empty()) return NoMenuItem;
  const QString Wanted = QString::fromUtf8(Name.data(), qsizetype(Name.size()));
  // Root names are compared first, so a root wins over an action of the same name.
  for (const auto& [RootName, W] : FRoots)
    if (RootName == Name) return Id(W);
  QAction* Found = nullptr;
  for (const auto& [RootName, W] : FRoots) {
    Walk(W, [&](QAction* A, QWidget*) {
      if (A->objectName() == Wanted) Found = A;
      return !Found;
    });
    if (Found) return Id(Found);
  }
  return NoMenuItem;
}

std::string TQtMenuItems::Name(TMenuItem Item) const {
  for (const auto& [RootName, W] : FRoots)
    if (Id(W) == Item) return RootName;
  QAction* A = Action(Item);
  return A ? S(A->objectName()) : std::string();
}

std::string TQtMenuItems::Caption(TMenuItem Item) const {
  // The text as Qt holds it, including any "&" before the mnemonic.
  if (QAction* A = Action(Item)) return S(A->text());
  return {};
}

void TQtMenuItems::SetCaption(TMenuItem Item, const std::string& Caption) {
  if (QAction* A = Action(Item)) A->setText(Q(Caption));
}

bool TQtMenuItems::Checkable(TMenuItem Item) const {
  QAction* A = Action(Item);
  return A && A->isCheckable();
}

bool TQtMenuItems::Checked(TMenuItem Item) const {
  QAction* A = Action(Item);
  return A && A->isChecked();
}

void TQtMenuItems::SetChecked(TMenuItem Item, bool Checked) {
  if (QAction* A = Action(Item)) A->setChecked(Checked);
}

bool TQtMenuItems::Visible(TMenuItem Item) const {
  QAction* A = Action(Item);
  return A && A->isVisible();
}

void TQtMenuItems::SetVisible(TMenuItem Item, bool Visible) {
  if (QAction* A = Action(Item)) A->setVisible(Visible);
}

bool TQtMenuItems::Enabled(TMenuItem Item) const {
  QAction* A = Action(Item);
  return A && A->isEnabled();
}

void TQtMenuItems::SetEnabled(TMenuItem Item, bool Enabled) {
  if (QAction* A = Action(Item)) A->setEnabled(Enabled);
}

TMenuItem TQtMenuItems::Parent(TMenuItem Item) const {
  if (Item == NoMenuItem || RootWidget(Item)) return NoMenuItem;
  for (const auto& [RootName, W] : FRoots) {
    QWidget* In = nullptr;
    Walk(W, [&](QAction* A, QWidget* Menu) {
      if (Id(A) == Item) In = Menu;
      return !In;
    });
    if (!In) continue;
    if (In == W) return Id(W);
    auto* Menu = qobject_cast<QMenu*>(In);
    // A submenu is known by the action that opens it, not by its QMenu, so the result is a handle
    // that Action and Children accept.
    return Menu ? Id(Menu->menuAction()) : NoMenuItem;
  }
  return NoMenuItem;
}

std::vector<TMenuItem> TQtMenuItems::Children(TMenuItem Item) const {
  std::vector<TMenuItem> Out;
  if (QWidget* Menu = MenuOf(Item))
    for (QAction* A : Menu->actions())
      if (!A->isSeparator()) Out.push_back(Id(A));
  return Out;
}

TMenuItem TQtMenuItems::AddItem(TMenuItem Parent, const std::string& Name, const std::string& Caption, bool Checked) {
  QWidget* Menu = MenuOf(Parent);
  if (!Menu) return NoMenuItem;
  // Owned by the menu it is added to, so it is destroyed with that menu if RemoveItem has not
  // deleted it before.
  auto* A = new QAction(Q(Caption), Menu);
  A->setObjectName(Q(Name));
  A->setCheckable(true);
  A->setChecked(Checked);
  Menu->addAction(A);
  Connect(A);
  return Id(A);
}

void TQtMenuItems::RemoveItem(TMenuItem Item) {
  QAction* A = Action(Item);
  // Roots and unknown handles end here, so a root cannot be removed this way.
  if (!A) return;
  for (const auto& [RootName, W] : FRoots) {
    QWidget* In = nullptr;
    Walk(W, [&](QAction* X, QWidget* Menu) {
      if (X == A) In = Menu;
      return !In;
    });
    if (In) {
      In->removeAction(A);
      break;
    }
  }
  // Deleting the action also ends its trigger connection, and the handle must not be used
  // afterwards.
  delete A;
}

// Root by root, depth first, with a submenu's opener before its contents. Named separators are
// included, unlike in Children; the roots themselves are not.
std::vector<TMenuItem> TQtMenuItems::NamedItems() const {
  std::vector<TMenuItem> Out;
  for (const auto& [RootName, W] : FRoots)
    Walk(W, [&](QAction* A, QWidget*) {
      if (!A->objectName().isEmpty()) Out.push_back(Id(A));
      return true;
    });
  return Out;
}
