#pragma once
// A family's services in the program: the implementation is provided to the
// host's pool for as long as its owner lives (a window, or the window
// management itself), and withdrawn when the owner or the window
// management goes, whichever is first.
//
//   auto Cards = std::make_shared<TTimeCardsService>(...);
//   ProvideWhileAlive<ITimeCards>(Host, *Window, Cards);

#include <QObject>

#include <memory>

#include "windows/frame/host/WindowHost.h"

template <class TService, class TImpl>
TImpl& ProvideWhileAlive(IWindowHost& Host, QObject& Owner, std::shared_ptr<TImpl> Impl) {
  TServicePool* Pool = &Host.Services();
  TService& Service = *Impl;
  Pool->Provide<TService>(Service);
  auto Done = std::make_shared<bool>(false);
  auto Withdraw = [Pool, Impl, Done] {
    if (*Done) return;
    *Done = true;
    Pool->Withdraw<TService>(*Impl);
  };
  QObject& Lifetime = Host.Lifetime();
  // The pool outlives the window management; an owner that goes first
  // withdraws on its own, and its connection goes with the management.
  QObject::connect(&Lifetime, &QObject::destroyed, Withdraw);
  if (&Owner != &Lifetime) QObject::connect(&Owner, &QObject::destroyed, &Lifetime, Withdraw);
  return *Impl;
}

// The same for a service the family offers as long as the program's
// windows live.
template <class TService, class TImpl>
TImpl& ProvideForHostLife(IWindowHost& Host, std::shared_ptr<TImpl> Impl) {
  return ProvideWhileAlive<TService>(Host, Host.Lifetime(), std::move(Impl));
}
