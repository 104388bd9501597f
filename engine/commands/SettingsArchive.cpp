/*
 * Packs the settings files of one folder into a ZIP archive and puts such files back. Both
 * directions choose files by the same masks and report through TSettingsArchiveResult, where an
 * empty Error means success. Import works in two passes: it reads the accepted entries into memory
 * within the limits, then filters the updater keys and replaces the files one at a time. If a
 * replacement fails, the files before it stay replaced and are named in Written.
 * ImportAnnouncement turns the result into text.
 */
#include "engine/commands/SettingsArchive.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>

#include "engine/updater/UpdateVersions.h"
#include "platform/ini/IniFile.h"
#include "platform/zip/ZipArchive.h"

namespace fs = std::filesystem;

namespace {

// An empty folder stays empty, so names resolve against the current directory and not against the
// root "/".
std::string WithSlash(std::string Folder) {
  if (!Folder.empty() && Folder.back() != '/') Folder += '/';
  return Folder;
}

bool IsSettingsFileName(const std::string& Name) {
  for (const std::string& Mask : SettingsArchiveMasks())
    if (MatchesFileMask(Name, Mask)) return true;
  return false;
}

// Bytes into Folder + Name through a temporary name beside it.
bool WriteReplacing(const std::string& Folder, const std::string& Name, const std::string& Bytes, std::string& Error) {
  // The temporary file sits in the target folder because rename works only within one file system.
  // Its random ending also keeps it from matching a settings mask such as "*.ini". mkstemp writes
  // the real name into Temp.
  std::string Temp = Folder + "." + Name + ".import-XXXXXX";
  const int Fd = ::mkstemp(Temp.data());
  if (Fd < 0) {
    Error = "Could not write " + Folder + Name;
    return false;
  }
  bool Ok = true;
  // write may take fewer bytes than asked: after 4096 of 10000, the next call starts at offset
  // 4096 with 5904 left.
  for (size_t Done = 0; Ok && Done < Bytes.size();) {
    const ssize_t N = ::write(Fd, Bytes.data() + Done, Bytes.size() - Done);
    if (N <= 0)
      Ok = false;
    else
      Done += static_cast<size_t>(N);
  }
  // mkstemp creates the file for its owner alone, hence the mode change. fsync comes before the
  // rename so that the final name does not point at data still unwritten after a crash.
  Ok = ::fchmod(Fd, 0644) == 0 && ::fsync(Fd) == 0 && Ok;
  // close stands first in the condition so that the descriptor is released even after a failed
  // write.
  Ok = ::close(Fd) == 0 && Ok;
  // rename swaps the file in one step, so a reader finds either the old or the new content. After
  // a failed write it is not reached, and the old file stays.
  if (!Ok || ::rename(Temp.c_str(), (Folder + Name).c_str()) != 0) {
    ::unlink(Temp.c_str());
    Error = "Could not write " + Folder + Name;
    return false;
  }
  return true;
}

}  // namespace

const std::vector<std::string>& SettingsArchiveMasks() {
  static const std::vector<std::string> Masks = {"*.ini", "*.tee", "*.dbg", "*.config", "*.fields"};
  return Masks;
}

std::string DefaultSettingsArchiveName(const std::string& SettingsBase) {
  return ChangeExtension(SettingsBase, "_Settings.zip");
}

TSettingsArchiveResult ExportSettingsArchive(const std::string& Folder, const std::string& Archive) {
  TSettingsArchiveResult R;
  const std::string Base = WithSlash(Folder);
  std::vector<std::string> Names;
  std::error_code Ec;
  // With Ec passed, a folder that cannot be opened gives an empty loop instead of an exception; Ec
  // is checked after it.
  for (const fs::directory_entry& E : fs::directory_iterator(Base.empty() ? "." : Base, Ec)) {
    std::error_code FileEc;
    const std::string Name = E.path().filename().string();
    // FileEc is separate so that one unreadable entry does not fail the whole export.
    if (E.is_regular_file(FileEc) && IsSettingsFileName(Name)) Names.push_back(Name);
  }
  if (Ec) {
    R.Error = "Could not read the folder " + Folder + ": " + Ec.message();
    return R;
  }
  // Directory order is unspecified; sorting gives the same archive order each time.
  std::sort(Names.begin(), Names.end());
  TZipWriter Zip;
  if (!Zip.Create(Archive, &R.Error)) return R;
  for (const std::string& Name : Names) {
    if (!Zip.AddFile(Base + Name, Name, &R.Error)) return R;
    R.Written.push_back(Name);
  }
  // Without a successful Close there is no finished archive, so no name counts as written.
  if (!Zip.Close(&R.Error)) R.Written.clear();
  return R;
}

namespace {

// The keys that point the updater at a server and the key its packages are
// signed with: an archive made elsewhere never changes them, whatever it
// holds. The local file's own values stay.
constexpr const char* kUpdaterSection = "Application";
constexpr const char* kLocalOnlyKeys[] = {"UpdateServer", "UpdatePublicKey"};

// Bytes of an ".ini" entry without the local-only keys (the target file's own
// values of them kept); each key left out is added to Skipped. An entry that
// holds none of them is written as it came.
std::string WithoutLocalOnlyKeys(const std::string& Target, const std::string& Name, const std::string& Bytes,
                                 std::vector<std::string>& Skipped) {
  if (!MatchesFileMask(Name, "*.ini")) return Bytes;
  IniFile Imported;
  Imported.LoadFromString(Bytes);
  std::vector<std::string> Dropped;
  for (const char* Key : kLocalOnlyKeys)
    if (Imported.ValueExists(kUpdaterSection, Key)) Dropped.push_back(Key);
  if (Dropped.empty()) return Bytes;
  // Target is read here, before WriteReplacing overwrites it.
  const IniFile Local(Target);
  for (const std::string& Key : Dropped) {
    Imported.DeleteKey(kUpdaterSection, Key);
    // A dropped key that the local file lacks stays absent from the result.
    if (Local.ValueExists(kUpdaterSection, Key))
      Imported.WriteString(kUpdaterSection, Key, Local.ReadString(kUpdaterSection, Key, ""));
    Skipped.push_back(Name + " " + Key);
  }
  return Imported.ToString();
}

}  // namespace

TSettingsArchiveLimits::TSettingsArchiveLimits() {
  // 16 MiB for one file and 64 MiB for all together; the cast makes the shift 64 bits wide.
  MaxEntryBytes = uint64_t(16) << 20;
  MaxTotalBytes = uint64_t(64) << 20;
  MaxEntries = 1000;
}

TSettingsArchiveResult ImportSettingsArchive(const std::string& Archive, const std::string& Folder,
                                             const TSettingsArchiveLimits& Limits) {
  TSettingsArchiveResult R;
  try {
    const std::string Base = WithSlash(Folder);
    TZipReader Zip;
    if (!Zip.Open(Archive, &R.Error)) return R;
    if (Zip.Entries().size() > Limits.MaxEntries) {
      R.Error = "The archive " + Archive + " holds more than " + std::to_string(Limits.MaxEntries) + " entries";
      return R;
    }
    // Every entry is read (within the caps) before any file is replaced: a
    // damaged or oversized archive changes nothing.
    std::vector<std::pair<std::string, std::string>> Files;
    uint64_t Total = 0;
    for (const TZipEntry& E : Zip.Entries()) {
      // The name is later appended to Base, so it must be plain to stay in that folder. Skipped
      // entries are not unpacked and use none of the byte limit.
      if (!IsPlainFileEntry(E) || !IsSettingsFileName(E.Name)) {
        R.Skipped.push_back(E.Name);
        continue;
      }
      // The inner min keeps the unsigned subtraction from wrapping. With 60 MiB read, 4 MiB are
      // left, and that caps the next entry instead of 16.
      const uint64_t Left = Limits.MaxTotalBytes - std::min(Total, Limits.MaxTotalBytes);
      std::string Bytes;
      if (!Zip.Read(E.Name, Bytes, &R.Error, std::min(Limits.MaxEntryBytes, Left))) return R;
      Total += Bytes.size();
      Files.emplace_back(E.Name, std::move(Bytes));
    }
    for (auto& [Name, Bytes] : Files) {
      const std::string Kept = WithoutLocalOnlyKeys(Base + Name, Name, Bytes, R.Skipped);
      if (!WriteReplacing(Base, Name, Kept, R.Error)) return R;
      R.Written.push_back(Name);
    }
  } catch (const std::exception& E) {
    // R lives outside the try block, so names already written survive an exception.
    R.Error = "Could not import " + Archive + ": " + E.what();
  }
  return R;
}

std::vector<std::string> ImportAnnouncement(const TSettingsArchiveResult& R) {
  std::vector<std::string> Lines;
  if (!R.Ok()) {
    Lines.push_back("Import Settings failed: " + R.Error);
    return Lines;
  }
  std::string Written;
  for (const std::string& N : R.Written) Written += (Written.empty() ? "" : ", ") + N;
  Lines.push_back("Imported settings: " + (Written.empty() ? std::string("none") : Written));
  if (!R.Skipped.empty()) {
    std::string Skipped;
    for (const std::string& N : R.Skipped) Skipped += (Skipped.empty() ? "" : ", ") + N;
    // The list mixes whole entries with single keys, such as "a.ini UpdateServer".
    Lines.push_back("Not imported: " + Skipped);
  }
  // With no file written, no saved password was replaced, so the reminder is left out.
  if (!R.Written.empty())
    Lines.push_back("Passwords saved on another computer cannot be read here: please enter them again.");
  return Lines;
}
