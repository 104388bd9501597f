#pragma once
// One copy of the program per data folder: the copy that starts first holds
// a lock on the folder's file "korvane.lock" (with its process id in it) as
// long as it runs; a second copy on the same folder finds it held and ends,
// so that two copies never append to the same replay logs and databases.
// The lock goes with the process, however it ends (a crash included).

#include <string>

class TDataFolderLock {
 public:
  TDataFolderLock() = default;
  ~TDataFolderLock();
  TDataFolderLock(const TDataFolderLock&) = delete;
  TDataFolderLock& operator=(const TDataFolderLock&) = delete;

  // Folder ends with "/". False when another copy holds the folder (Holder()
  // then tells its process id, when it wrote one). True when this copy now
  // holds it, and also when the folder takes no file (a read-only folder,
  // where nothing of either copy is written).
  bool Take(const std::string& Folder);
  bool Held() const { return FFd >= 0; }
  const std::string& Holder() const { return FHolder; }
  void Release();

 private:
  int FFd = -1;
  std::string FHolder;
};

// The text a second copy shows before it ends.
std::string DataFolderInUseText(const std::string& Folder, const std::string& Holder);
