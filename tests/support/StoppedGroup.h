// Waits until every process of a process group shows as stopped after a
// SIGSTOP (a thread running on another core stops a moment later).
#pragma once

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

inline bool GroupStopped(int Group) {
  bool Any = false;
  std::error_code E;
  for (const auto& D : std::filesystem::directory_iterator("/proc", E)) {
    std::ifstream In(D.path() / "stat");
    std::string Line;
    if (!In || !std::getline(In, Line)) continue;
    // pid (comm) state ppid pgrp ...
    const auto Close = Line.rfind(')');
    if (Close == std::string::npos) continue;
    std::istringstream Rest(Line.substr(Close + 2));
    char State = 0;
    int Parent = 0, ProcessGroup = 0;
    Rest >> State >> Parent >> ProcessGroup;
    if (ProcessGroup != Group) continue;
    Any = true;
    if (State != 'T' && State != 't' && State != 'Z') return false;
  }
  return Any;
}

inline bool WaitGroupStopped(int Group) {
  for (int I = 0; I < 500; ++I) {
    if (GroupStopped(Group)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}
