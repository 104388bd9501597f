// The states of a window's command items without the window: each item of a
// menu-row table by its object name, with its caption, enabled state and
// check. Commands read and change their items here; the window mirrors every
// change onto its QActions through OnChanged (and tests read the states).
#pragma once

#include "platform/ui/Menus.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

// One row of a menu table.
inline TMenuRow MenuRow(const std::string& Parent, int Position, const std::string& Name, const std::string& Caption,
                        const std::string& ShortCut = {}, const std::string& Hint = {}, bool Enabled = true,
                        bool Checkable = false) {
  TMenuRow Row;
  Row.Parent = Parent;
  Row.Position = Position;
  Row.Name = Name;
  Row.Caption = Caption;
  Row.ShortCut = ShortCut;
  Row.Hint = Hint;
  Row.Enabled = Enabled;
  Row.Checkable = Checkable;
  return Row;
}

class TMenuItemStates {
 public:
  struct TState {
    std::string Caption;
    bool Enabled = true;
    bool Checked = false;
    bool Checkable = false;
  };

  TMenuItemStates() = default;
  explicit TMenuItemStates(const std::vector<TMenuRow>& Rows) { Add(Rows); }

  // Adds the named rows (separators and unnamed rows are left out).
  void Add(const std::vector<TMenuRow>& Rows);
  bool Has(const std::string& Name) const { return FItems.count(Name) != 0; }

  // A name of no row reads as an empty, disabled, unchecked item and takes
  // no change.
  std::string Caption(const std::string& Name) const;
  bool Enabled(const std::string& Name) const;
  bool Checked(const std::string& Name) const;
  void SetCaption(const std::string& Name, const std::string& Caption);
  void SetEnabled(const std::string& Name, bool Enabled);
  void SetChecked(const std::string& Name, bool Checked);
  // A click on a checkable item flips its check first.
  void Click(const std::string& Name);

  // Called with the item's name after each change of its state.
  std::function<void(const std::string& Name, const TState& State)> OnChanged;

 private:
  TState* Find(const std::string& Name);
  void Changed(const std::string& Name, const TState& State) {
    if (OnChanged) OnChanged(Name, State);
  }

  std::map<std::string, TState> FItems;
};
