/*
 * Keeps the state of menu items in a map keyed by name and reports changes through OnChanged. The
 * setters look the item up with Find, store a differing value and then call Changed; Click takes
 * the same path through SetChecked.
 */
#include "engine/input/MenuItemStates.h"

void TMenuItemStates::Add(const std::vector<TMenuRow>& Rows) {
  for (const TMenuRow& R : Rows) {
    if (R.Name.empty() || R.Caption == "-") continue;
    TState S;
    S.Caption = R.Caption;
    S.Enabled = R.Enabled;
    S.Checked = R.Checked;
    S.Checkable = R.Checkable;
    // A name already in the map is overwritten, check included, and OnChanged is not called for
    // it.
    FItems[R.Name] = S;
  }
}

TMenuItemStates::TState* TMenuItemStates::Find(const std::string& Name) {
  const auto It = FItems.find(Name);
  return It == FItems.end() ? nullptr : &It->second;
}

std::string TMenuItemStates::Caption(const std::string& Name) const {
  const auto It = FItems.find(Name);
  return It == FItems.end() ? std::string() : It->second.Caption;
}

bool TMenuItemStates::Enabled(const std::string& Name) const {
  const auto It = FItems.find(Name);
  return It != FItems.end() && It->second.Enabled;
}

bool TMenuItemStates::Checked(const std::string& Name) const {
  const auto It = FItems.find(Name);
  return It != FItems.end() && It->second.Checked;
}

void TMenuItemStates::SetCaption(const std::string& Name, const std::string& Caption) {
  TState* S = Find(Name);
  // Setting the value already held ends here, so a handler that writes the same state back from
  // OnChanged does not loop.
  if (!S || S->Caption == Caption) return;
  S->Caption = Caption;
  Changed(Name, *S);
}

void TMenuItemStates::SetEnabled(const std::string& Name, bool Enabled) {
  TState* S = Find(Name);
  if (!S || S->Enabled == Enabled) return;
  S->Enabled = Enabled;
  Changed(Name, *S);
}

void TMenuItemStates::SetChecked(const std::string& Name, bool Checked) {
  TState* S = Find(Name);
  if (!S || S->Checked == Checked) return;
  S->Checked = Checked;
  Changed(Name, *S);
}

void TMenuItemStates::Click(const std::string& Name) {
  TState* S = Find(Name);
  if (S && S->Checkable) SetChecked(Name, !S->Checked);
}
