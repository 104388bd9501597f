// The clock in milliseconds that times the bounded steps of long work on the
// main thread (a grid's width pass, a user's query): the steady clock,
// unless a test sets its own.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

class TStepClock {
 public:
  void Set(std::function<int64_t()> NowMs) { FNow = std::move(NowMs); }
  int64_t Now() const {
    if (FNow) return FNow();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }

 private:
  std::function<int64_t()> FNow;
};
