#pragma once
// What one family of windows offers the others (and the shell): a pool of
// small interfaces by type, as windows/frame/host/services/ declares them.
// A family provides an interface when its module makes the windows behind
// it and withdraws it when they go; a user finds it when it needs it and
// gets null while no family provides it, so the order in which the modules
// are made never matters. A menu item whose service has no provider is
// disabled, never a silent no-op.
//
//   Pool.Provide<ITimeCards>(Cards);            // the time cards' module
//   if (ITimeCards* T = Pool.Find<ITimeCards>())  // a results row's double click
//     T->ShowTimeCard("7");
//   Pool.Withdraw<ITimeCards>(Cards);           // the cards' windows go
//
// A second provider of the same interface stands in front of the first
// until it is withdrawn. Main thread only.

#include <functional>
#include <typeindex>
#include <utility>
#include <vector>

class TServicePool {
 public:
  template <class T>
  void Provide(T& Service) {
    Add(typeid(T), &Service);
  }
  // Withdraws that provider of T (nothing when it does not provide T).
  template <class T>
  void Withdraw(T& Service) {
    Remove(typeid(T), &Service);
  }
  // The newest provider of T; null while none provides it.
  template <class T>
  T* Find() const {
    return static_cast<T*>(Get(typeid(T)));
  }
  // Run is called with the service now when it is provided, and again each
  // time a provider of T comes (a user made before its provider).
  template <class T>
  void WhenProvided(std::function<void(T&)> Run) {
    if (!Run) return;
    if (T* S = Find<T>()) Run(*S);
    FWaiting.push_back({typeid(T), [Run = std::move(Run)](void* S) { Run(*static_cast<T*>(S)); }});
  }
  // Runs after every provide and withdraw (the shell's item states).
  void AddListener(std::function<void()> Changed);

 private:
  struct TEntry {
    std::type_index Type;
    void* Service;
  };
  struct TWaiting {
    std::type_index Type;
    std::function<void(void*)> Run;
  };
  void Add(std::type_index Type, void* Service);
  void Remove(std::type_index Type, void* Service);
  void* Get(std::type_index Type) const;
  void Changed();

  std::vector<TEntry> FEntries;
  std::vector<TWaiting> FWaiting;
  std::vector<std::function<void()>> FListeners;
};
