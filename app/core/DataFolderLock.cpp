/*
 * Takes a non-blocking exclusive flock on the lock file and keeps its descriptor in FFd, so an
 * open descriptor there means the lock is held. Take records the other copy's id in FHolder when
 * refused, and DataFolderInUseText turns that into the message.
 */
#include "app/core/DataFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace {

std::string Trimmed(std::string S) {
  while (!S.empty() && static_cast<unsigned char>(S.back()) <= ' ') S.pop_back();
  return S;
}

}  // namespace

TDataFolderLock::~TDataFolderLock() { Release(); }

void TDataFolderLock::Release() {
  if (FFd < 0) return;
  ::flock(FFd, LOCK_UN);
  ::close(FFd);
  FFd = -1;
}

bool TDataFolderLock::Take(const std::string& Folder) {
  // flock belongs to the open file, so without this a second Take on the same folder would be
  // refused by this object's own lock.
  Release();
  FHolder.clear();
  const std::string Path = Folder + "korvane.lock";
  const int Fd = ::open(Path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (Fd < 0) return true;  // nothing can be written here by any copy
  if (::flock(Fd, LOCK_EX | LOCK_NB) != 0) {
    // Read before pread and close, which can overwrite errno.
    const bool Held = errno == EWOULDBLOCK;
    char Text[32] = {};
    const ssize_t N = ::pread(Fd, Text, sizeof Text - 1, 0);
    if (N > 0) FHolder = Trimmed(std::string(Text, static_cast<size_t>(N)));
    ::close(Fd);
    return !Held;
  }
  FFd = Fd;
  const std::string Pid = std::to_string(::getpid()) + "\n";
  // Emptied first, so that a shorter id leaves no digits of a longer one.
  if (::ftruncate(Fd, 0) == 0) {
    const ssize_t Written = ::pwrite(Fd, Pid.data(), Pid.size(), 0);
    (void)Written;
  }
  return true;
}

std::string DataFolderInUseText(const std::string& Folder, const std::string& Holder) {
  return "Another copy of Korvane is running on the data folder " + Folder +
         (Holder.empty() ? std::string() : " (process " + Holder + ")") +
         ". Only one copy can write a data folder's logs and databases: this copy ends.";
}
