/*
 * Presents one ini file as a tree of keys. The tree exists only in the section names, which are
 * whole backslash paths, so subkeys are found by comparing prefixes without regard to case. Reads
 * are answered by FIni; a write or delete changes FIni first and then has Save rewrite the whole
 * file. When Save fails, the change stays in FIni and goes out with the next Save that succeeds.
 */
#include "platform/sys/Registry.h"

#include "common/StringHelpers.h"

#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>

std::string UserConfigFolder() {
  std::string Folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString();
  if (Folder.empty()) Folder = std::filesystem::temp_directory_path().string();
  Folder += "/Korvane";
  // With an error code, a folder that cannot be made raises no exception here. The mode is set
  // just after creation; a folder that already exists keeps its own.
  std::error_code Ec;
  if (!std::filesystem::exists(Folder, Ec)) {
    std::filesystem::create_directories(Folder, Ec);
    ::chmod(Folder.c_str(), 0700);
  }
  return Folder + "/";
}

std::string RegistryFile() { return UserConfigFolder() + "registry.ini"; }
std::string ProtectedTextKeyFile() { return UserConfigFolder() + "protect.key"; }

std::string VersionsKey(const std::string& AppTitle) { return "Software\\Nuvelo\\" + AppTitle; }

TRegistry::TRegistry(std::string FileName) : FFileName(std::move(FileName)), FIni(FFileName) {}

bool TRegistry::KeyExists(const std::string& Key) const {
  if (FIni.SectionExists(Key)) return true;
  // The trailing backslash keeps siblings apart: below "A\1" lies "A\1\X" but not "A\10". A key
  // without a section of its own exists when a deeper one does.
  const std::string Prefix = UpperCase(Key) + "\\";
  for (const std::string& S : FIni.ReadSections())
    if (UpperCase(S).rfind(Prefix, 0) == 0) return true;
  return false;
}

bool TRegistry::ValueExists(const std::string& Key, const std::string& Name) const {
  return FIni.ValueExists(Key, Name);
}

std::vector<std::string> TRegistry::SubKeys(const std::string& Key) const {
  const std::string Prefix = UpperCase(Key) + "\\";
  std::vector<std::string> Out;
  std::set<std::string> Seen;
  for (const std::string& S : FIni.ReadSections()) {
    if (UpperCase(S).rfind(Prefix, 0) != 0) continue;
    std::string Rest = S.substr(Prefix.size());
    Rest = Rest.substr(0, Rest.find('\\'));
    if (!Rest.empty() && Seen.insert(UpperCase(Rest)).second) Out.push_back(Rest);
  }
  std::sort(Out.begin(), Out.end(), [](const std::string& A, const std::string& B) { return CompareText(A, B) < 0; });
  return Out;
}

std::string TRegistry::ReadString(const std::string& Key, const std::string& Name, const std::string& Def) const {
  return FIni.ReadString(Key, Name, Def);
}

double TRegistry::ReadDateTime(const std::string& Key, const std::string& Name, double Def) const {
  return FIni.ReadFloat(Key, Name, Def);
}

bool TRegistry::WriteString(const std::string& Key, const std::string& Name, const std::string& Value) {
  FIni.WriteString(Key, Name, Value);
  return Save();
}

bool TRegistry::WriteDateTime(const std::string& Key, const std::string& Name, double Value) {
  FIni.WriteFloat(Key, Name, Value);
  return Save();
}

bool TRegistry::DeleteKey(const std::string& Key) {
  const std::string Upper = UpperCase(Key);
  for (const std::string& S : FIni.ReadSections()) {
    const std::string U = UpperCase(S);
    if (U == Upper || U.rfind(Upper + "\\", 0) == 0) FIni.EraseSection(S);
  }
  return Save();
}

// The text goes to a temporary file beside the target and is renamed over it only when complete,
// so a failure on the way leaves the old file as it was.
bool TRegistry::Save() {
  const std::string Text = FIni.ToString();
  const std::string Temp = FFileName + ".tmp" + std::to_string(::getpid());
  auto Fail = [&](const std::string& Why) {
    FLastError = "Cannot write " + FFileName + ": " + Why;
    ::unlink(Temp.c_str());
    return false;
  };
  ::unlink(Temp.c_str());
  const int Fd = ::open(Temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (Fd < 0) return Fail(std::strerror(errno));
  size_t Done = 0;
  while (Done < Text.size()) {
    // A write may take only part of the text; Done marks where the next one continues.
    const ssize_t N = ::write(Fd, Text.data() + Done, Text.size() - Done);
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) {
      // The reason is read before close, which may change errno.
      const std::string Why = std::strerror(errno);
      ::close(Fd);
      return Fail(Why);
    }
    Done += static_cast<size_t>(N);
  }
  if (::fsync(Fd) != 0 || ::close(Fd) != 0) return Fail(std::strerror(errno));
  if (std::rename(Temp.c_str(), FFileName.c_str()) != 0) return Fail(std::strerror(errno));
  FLastError.clear();
  return true;
}
