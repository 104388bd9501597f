#pragma once
// A child process that holds a database file open as another running copy
// of the program does, until the object ends (or Release() is called).

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/db/DbDatabase.h"

class TOtherCopy {
 public:
  explicit TOtherCopy(const std::string& file) {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      DbDatabase other("Other", file);
      char byte = other.TryOpen(DbOpenMode::Shared) ? 'y' : 'n';
      (void)!write(ready[1], &byte, 1);
      pause();
      _exit(0);
    }
    char byte = 0;
    holding_ = pid_ > 0 && read(ready[0], &byte, 1) == 1 && byte == 'y';
    close(ready[0]);
    close(ready[1]);
  }
  ~TOtherCopy() { Release(); }
  TOtherCopy(const TOtherCopy&) = delete;
  TOtherCopy& operator=(const TOtherCopy&) = delete;

  // Whether the child has the file open.
  bool Holding() const { return holding_; }
  // Ends the child, so the file is free again.
  void Release() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
    holding_ = false;
  }

 private:
  pid_t pid_ = -1;
  bool holding_ = false;
};
