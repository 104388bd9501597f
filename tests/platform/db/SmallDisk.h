#pragma once
// A small disk of its own for tests of a full disk or a read-only folder: a
// tmpfs of the given size mounted on a fresh folder, unmounted at the end.
// Mounting needs root; a test that needs the disk skips with Why() when it
// cannot be had. ReadOnlyFolder gives a folder whose files cannot be written
// for any user: a read-only mount for root (who writes files of any mode),
// the file modes for others.

#include <errno.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

class TSmallDisk {
 public:
  explicit TSmallDisk(size_t Bytes) {
    std::string Pattern = (std::filesystem::temp_directory_path() / "korvane-disk-XXXXXX").string();
    if (!mkdtemp(Pattern.data())) {
      FWhy = "no folder for the small disk";
      return;
    }
    FPath = Pattern;
    if (geteuid() != 0) {
      FWhy = "a small disk (tmpfs) can only be mounted by root";
      return;
    }
    const std::string Options = "size=" + std::to_string(Bytes) + ",mode=0777";
    if (::mount("tmpfs", FPath.c_str(), "tmpfs", 0, Options.c_str()) != 0) {
      FWhy = std::string("a small disk (tmpfs) cannot be mounted here: ") + std::strerror(errno);
      return;
    }
    FMounted = true;
  }
  ~TSmallDisk() {
    if (FMounted) ::umount2(FPath.c_str(), MNT_DETACH);
    std::error_code Ignored;
    if (!FPath.empty()) std::filesystem::remove_all(FPath, Ignored);
  }
  TSmallDisk(const TSmallDisk&) = delete;
  TSmallDisk& operator=(const TSmallDisk&) = delete;

  bool Mounted() const { return FMounted; }
  const std::string& Why() const { return FWhy; }
  // The disk's folder, ending in "/".
  std::string Path() const { return FPath + "/"; }

  // Fills the free space with filler files until not one more byte fits,
  // then frees Leave bytes again.
  void Fill(size_t Leave = 0) {
    const std::string Name = FPath + "/filler" + std::to_string(FFillers.size());
    const int Fd = ::open(Name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (Fd < 0) return;
    FFillers.push_back(Name);
    static const std::vector<char> Block(65536, 'f');
    off_t Size = 0;
    for (size_t Chunk = Block.size(); Chunk > 0; Chunk /= 2) {
      for (;;) {
        const ssize_t N = ::write(Fd, Block.data(), Chunk);
        if (N <= 0) break;
        Size += N;
      }
    }
    if (Leave > 0) ::ftruncate(Fd, Size > static_cast<off_t>(Leave) ? Size - static_cast<off_t>(Leave) : 0);
    ::close(Fd);
  }
  // Removes every filler: the disk has room again.
  void FreeUp() {
    for (const std::string& Name : FFillers) ::unlink(Name.c_str());
    FFillers.clear();
  }
  // Remounts the disk read-only.
  bool MakeReadOnly() {
    return FMounted && ::mount("tmpfs", FPath.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

 private:
  std::string FPath, FWhy;
  bool FMounted = false;
  std::vector<std::string> FFillers;
};

// A folder whose files, once Seal() is called, cannot be written: a small
// read-only disk for root, a folder and files without write permission for
// other users. Usable() is false (with Why()) when neither can be had.
class TReadOnlyFolder {
 public:
  TReadOnlyFolder() : FDisk(16 << 20) {
    if (geteuid() != 0) {
      FPath = FDisk.Path();
      FUsable = true;
    } else if (FDisk.Mounted()) {
      FPath = FDisk.Path();
      FUsable = true;
    }
  }
  ~TReadOnlyFolder() {
    std::error_code Ignored;
    std::filesystem::permissions(FPath, std::filesystem::perms::owner_all, Ignored);
  }
  bool Usable() const { return FUsable; }
  const std::string& Why() const { return FDisk.Why(); }
  const std::string& Path() const { return FPath; }
  // Makes the folder and every file in it read-only.
  bool Seal() {
    if (geteuid() == 0) return FDisk.MakeReadOnly();
    std::error_code Error;
    for (const auto& Entry : std::filesystem::directory_iterator(FPath, Error))
      std::filesystem::permissions(Entry.path(),
                                   std::filesystem::perms::owner_read | std::filesystem::perms::group_read, Error);
    std::filesystem::permissions(FPath, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec, Error);
    return !Error;
  }

 private:
  TSmallDisk FDisk;
  std::string FPath;
  bool FUsable = false;
};
