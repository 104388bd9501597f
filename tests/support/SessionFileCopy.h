// The session database's file copied with its write-ahead log, as another
// connection would read it (call between two drains, with the model's lock
// held), and whether another thread could take a lock just now.
#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

inline void CopySessionFile(const std::string& From, const std::string& To) {
  for (const char* Side : {"", "-wal", "-shm"}) {
    std::filesystem::remove(To + Side);
    if (std::filesystem::exists(From + Side)) std::filesystem::copy_file(From + Side, To + Side);
  }
}

inline bool LockFreeToAnotherThread(std::recursive_mutex& Lock) {
  bool Free = false;
  std::thread([&] {
    if (Lock.try_lock()) {
      Free = true;
      Lock.unlock();
    }
  }).join();
  return Free;
}
