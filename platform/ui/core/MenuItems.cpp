/*
 * Helper functions for menu items, and an in-memory menu tree whose item ids are the node
 * addresses themselves. AddRoot turns flat table rows into a tree, registers its nodes in the set
 * of live nodes, and only then are their ids accepted. Methods that take an id resolve it through
 * Node, so an id not in that set acts as no item: reads give empty or false and changes do
 * nothing. AddItem and RemoveItem must keep the live set in step with the tree. Trigger changes
 * the check state first and then passes the id to the handler.
 */
#include "platform/ui/core/MenuItems.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <unordered_set>

#include "common/FileNames.h"

// "Ctrl+Alt+F5" gives "Shift+Ctrl+Alt+F5" and then "Ctrl+Alt+F5"; "Ctrl+Alt+F13" and a bare
// "Ctrl+Alt+F" come back as the one key they are.
std::vector<std::string> ShortCutKeys(const std::string& ShortCut) {
  const std::string Console = "Ctrl+Alt+F";
  if (ShortCut.rfind(Console, 0) == 0) {
    const std::string Number = ShortCut.substr(Console.size());
    const bool Digits = !Number.empty() && Number.size() <= 2 &&
                        std::all_of(Number.begin(), Number.end(), [](char C) { return C >= '0' && C <= '9'; });
    // Digits is tested first because std::stoi throws on text that holds no number; the limit of
    // two characters also keeps the value small.
    if (Digits && std::stoi(Number) >= 1 && std::stoi(Number) <= 12) return {"Shift+" + ShortCut, ShortCut};
  }
  return {ShortCut};
}

bool IsChecked(const IMenuItems& Items, std::string_view Name) {
  const TMenuItem Item = Items.Find(Name);
  return Item != NoMenuItem && Items.Checked(Item);
}

void SetChecked(IMenuItems& Items, std::string_view Name, bool Checked) {
  // NoMenuItem is 0, so the condition fails for a name that is not found.
  if (const TMenuItem Item = Items.Find(Name)) Items.SetChecked(Item, Checked);
}

void SetVisible(IMenuItems& Items, std::string_view Name, bool Visible) {
  if (const TMenuItem Item = Items.Find(Name)) Items.SetVisible(Item, Visible);
}

void SetCaption(IMenuItems& Items, std::string_view Name, const std::string& Caption) {
  if (const TMenuItem Item = Items.Find(Name)) Items.SetCaption(Item, Caption);
}

std::string PlainCaption(std::string_view Caption) {
  std::string Out;
  Out.reserve(Caption.size());
  for (char C : Caption)
    if (C != '&') Out += C;
  return Out;
}

std::string ClassItemName(const std::string& ClassName) {
  std::string Name = "mnu";
  for (char C : ClassName) {
    if (C == ' ') continue;
    Name += C == '-' ? '_' : C;
  }
  return CleanFileName(Name);
}

// Each node owns its children, while Parent is a plain pointer back up and null only for a root.
// Nodes live on the heap behind unique_ptr, so their addresses, and with them the ids, stay the
// same while a Children vector grows.
struct TMenuModel::TNode {
  std::string Name;
  std::string Caption;
  bool Checkable = false;
  // 0 means no group. A number groups only items under the same parent, as SetChecked looks no
  // further than the siblings.
  int RadioGroup = 0;
  bool Checked = false;
  bool Visible = true;
  bool Enabled = true;
  bool Separator = false;
  bool SubMenu = false;  // takes items added at run time
  TNode* Parent = nullptr;
  std::vector<std::unique_ptr<TNode>> Children;
};

TMenuModel::TMenuModel() = default;
TMenuModel::~TMenuModel() = default;

// The address is looked up in FLive before anything is read through it, so the id of a removed
// item is not dereferenced.
TMenuModel::TNode* TMenuModel::Node(TMenuItem Item) const {
  TNode* N = reinterpret_cast<TNode*>(Item);
  return N && FLive.count(N) ? N : nullptr;
}

TMenuItem TMenuModel::AddRoot(const std::string& RootName, const std::vector<TMenuRow>& Rows) {
  auto Root = std::make_unique<TNode>();
  Root->Name = RootName;
  // Points at nodes that Made owns at first and the tree later; moving a unique_ptr leaves the
  // node where it is, so these pointers hold throughout.
  std::map<std::string, TNode*> ByName;
  // Every row first becomes a node; then each is hung under its parent in
  // the order of Position (stable, so equal positions keep table order).
  std::vector<std::pair<const TMenuRow*, std::unique_ptr<TNode>>> Made;
  for (const TMenuRow& R : Rows) {
    auto N = std::make_unique<TNode>();
    N->Name = R.Name;
    N->Caption = R.Caption;
    N->Separator = R.Caption == "-";
    N->Checkable = R.Checkable || R.RadioGroup != 0;
    N->RadioGroup = R.RadioGroup;
    N->Checked = R.Checked;
    N->Visible = R.Visible;
    N->Enabled = R.Enabled;
    N->SubMenu = R.SubMenu;
    if (!R.Name.empty()) {
      // ByName catches a name repeated within these rows, Find one that an earlier root already
      // holds. Rows without a name are not checked, so there may be several.
      if (ByName.count(R.Name) || Find(R.Name) != NoMenuItem)
        throw std::invalid_argument("menu item name used twice: " + R.Name);
      ByName[R.Name] = N.get();
    }
    Made.emplace_back(&R, std::move(N));
  }
  std::vector<size_t> Order(Made.size());
  for (size_t I = 0; I < Order.size(); ++I) Order[I] = I;
  // Indices are sorted rather than the nodes: rows with positions 2, 1, 1 give the order 1, 2, 0.
  std::stable_sort(Order.begin(), Order.end(),
                   [&](size_t A, size_t B) { return Made[A].first->Position < Made[B].first->Position; });
  for (size_t I : Order) {
    const TMenuRow& R = *Made[I].first;
    TNode* Parent = Root.get();
    if (!R.Parent.empty()) {
      // A parent may stand later in the table or in the order than its child, since every named
      // row has its node by now.
      auto It = ByName.find(R.Parent);
      if (It == ByName.end()) throw std::invalid_argument("menu item " + R.Name + " sits under a missing " + R.Parent);
      Parent = It->second;
    }
    Made[I].second->Parent = Parent;
    // Lets AddItem append here later, even when the row itself was not marked as a sub-menu.
    Parent->SubMenu = true;
    Parent->Children.push_back(std::move(Made[I].second));
  }
  TNode* Raw = Root.get();
  // The model changes only from here on; an exception thrown above discards Root and Made and
  // leaves the earlier roots as they were.
  FRoots.push_back(std::move(Root));
  std::vector<TMenuItem> All{Id(Raw)};
  Collect(*Raw, All);
  for (TMenuItem I : All) FLive.insert(reinterpret_cast<const TNode*>(I));
  return Id(Raw);
}

// Appends the ids below From, each item before its own children; From itself is left out.
void TMenuModel::Collect(const TNode& From, std::vector<TMenuItem>& Out) const {
  for (const auto& C : From.Children) {
    Out.push_back(Id(C.get()));
    Collect(*C, Out);
  }
}

bool TMenuModel::Checkable(TMenuItem Item) const {
  const TNode* N = Node(Item);
  return N && N->Checkable;
}

void TMenuModel::Trigger(TMenuItem Item) {
  TNode* N = Node(Item);
  // Separators and items that have children do not react to a click.
  if (!N || N->Separator || !N->Children.empty()) return;
  // A radio item is set to true even when it is checked already, so a click cannot leave its group
  // empty. The handler runs afterwards and sees the new state.
  if (N->Checkable) SetChecked(Item, N->RadioGroup != 0 ? true : !N->Checked);
  if (FHandler) FHandler(Item);
}

// Depth first: everything under one child is searched before the next sibling, and the first match
// wins where names repeat.
const TMenuModel::TNode* TMenuModel::FindUnder(const TNode& From, std::string_view Name) const {
  for (const auto& C : From.Children) {
    if (C->Name == Name) return C.get();
    if (const TNode* Deeper = FindUnder(*C, Name)) return Deeper;
  }
  return nullptr;
}

TMenuItem TMenuModel::Find(std::string_view Name) const {
  // Separators and other rows may have no name, so an empty one would otherwise match the first of
  // them.
  if (Name.empty()) return NoMenuItem;
  for (const auto& R : FRoots) {
    if (R->Name == Name) return Id(R.get());
    if (const TNode* N = FindUnder(*R, Name)) return Id(N);
  }
  return NoMenuItem;
}

std::string TMenuModel::Name(TMenuItem Item) const {
  const TNode* N = Node(Item);
  return N ? N->Name : std::string();
}

std::string TMenuModel::Caption(TMenuItem Item) const {
  const TNode* N = Node(Item);
  return N ? N->Caption : std::string();
}

void TMenuModel::SetCaption(TMenuItem Item, const std::string& Caption) {
  if (TNode* N = Node(Item)) N->Caption = Caption;
}

bool TMenuModel::Checked(TMenuItem Item) const {
  const TNode* N = Node(Item);
  return N && N->Checked;
}

// Does not call the handler. Unchecking a radio item leaves its siblings alone, so the group may
// then have no checked item.
void TMenuModel::SetChecked(TMenuItem Item, bool Checked) {
  TNode* N = Node(Item);
  if (!N) return;
  N->Checked = Checked;
  if (Checked && N->RadioGroup != 0 && N->Parent) {
    for (const auto& S : N->Parent->Children)
      if (S.get() != N && S->RadioGroup == N->RadioGroup) S->Checked = false;
  }
}

bool TMenuModel::Visible(TMenuItem Item) const {
  const TNode* N = Node(Item);
  return N && N->Visible;
}

void TMenuModel::SetVisible(TMenuItem Item, bool Visible) {
  if (TNode* N = Node(Item)) N->Visible = Visible;
}

bool TMenuModel::Enabled(TMenuItem Item) const {
  const TNode* N = Node(Item);
  return N && N->Enabled;
}

void TMenuModel::SetEnabled(TMenuItem Item, bool Enabled) {
  if (TNode* N = Node(Item)) N->Enabled = Enabled;
}

TMenuItem TMenuModel::Parent(TMenuItem Item) const {
  const TNode* N = Node(Item);
  return N && N->Parent ? Id(N->Parent) : NoMenuItem;
}

std::vector<TMenuItem> TMenuModel::Children(TMenuItem Item) const {
  std::vector<TMenuItem> Out;
  if (const TNode* N = Node(Item))
    for (const auto& C : N->Children)
      if (!C->Separator) Out.push_back(Id(C.get()));
  return Out;
}

// The name is not tested for uniqueness, and the new item goes last under Parent. RadioGroup stays
// 0, so such items are checked independently of each other.
TMenuItem TMenuModel::AddItem(TMenuItem Parent, const std::string& Name, const std::string& Caption, bool Checked) {
  TNode* P = Node(Parent);
  // As in the window's menus, only a root or a sub-menu takes items.
  if (!P || (P->Parent && !P->SubMenu)) return NoMenuItem;
  auto N = std::make_unique<TNode>();
  N->Name = Name;
  N->Caption = Caption;
  N->Checkable = true;
  N->Checked = Checked;
  N->Parent = P;
  TNode* Raw = N.get();
  P->Children.push_back(std::move(N));
  FLive.insert(Raw);
  return Id(Raw);
}

// Takes the node and its whole subtree out of FLive; this has to happen while the nodes still
// exist, as it walks their children.
void TMenuModel::Forget(const TNode& N) {
  FLive.erase(&N);
  for (const auto& C : N.Children) Forget(*C);
}

void TMenuModel::RemoveItem(TMenuItem Item) {
  TNode* N = Node(Item);
  // A root has no parent and so cannot be removed.
  if (!N || !N->Parent) return;
  auto& Siblings = N->Parent->Children;
  for (auto It = Siblings.begin(); It != Siblings.end(); ++It) {
    if (It->get() == N) {
      Forget(**It);
      // Destroys the node with all below it and invalidates It, hence the immediate return.
      Siblings.erase(It);
      return;
    }
  }
}

std::vector<TMenuItem> TMenuModel::NamedItems() const {
  std::vector<TMenuItem> All, Out;
  for (const auto& R : FRoots) Collect(*R, All);
  // These ids come straight from the tree, so they need no check through Node.
  for (TMenuItem I : All)
    if (!reinterpret_cast<const TNode*>(I)->Name.empty()) Out.push_back(I);
  return Out;
}
