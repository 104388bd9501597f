/*
 * Packs the settings files of one folder into a zip archive and puts such an archive back into a
 * folder. One list of file masks decides both ways, so the import accepts the same kinds of names
 * that the export collects. Each direction returns a result with the names handled and an error
 * text, and the import's result can be turned into message lines for the user.
 */
#include "app/shell/commands/SettingsArchive.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/updater/UpdateVersions.h"
#include "platform/zip/ZipArchive.h"

namespace fs = std::filesystem;

namespace {

// An empty folder stays empty, so a name appended to it remains relative to the current directory
// instead of landing in "/".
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
  // The temporary file sits in the target folder because rename cannot cross file systems. For
  // "a.ini" the name is ".a.ini.import-" plus six characters that mkstemp fills in.
  std::string Temp = Folder + "." + Name + ".import-XXXXXX";
  const int Fd = ::mkstemp(Temp.data());
  if (Fd < 0) {
    Error = "Could not write " + Folder + Name;
    return false;
  }
  bool Ok = true;
  // write may take fewer bytes than asked, so the loop goes on from Done. Empty content skips it
  // and gives an empty file.
  for (size_t Done = 0; Ok && Done < Bytes.size();) {
    const ssize_t N = ::write(Fd, Bytes.data() + Done, Bytes.size() - Done);
    if (N <= 0)
      Ok = false;
    else
      Done += static_cast<size_t>(N);
  }
  // mkstemp creates the file for its owner only, hence the fchmod. fsync comes before the rename
  // so that the final name does not reach the disk ahead of its data. Ok stands last here and
  // below so that close still runs after a failed write.
  Ok = ::fchmod(Fd, 0644) == 0 && ::fsync(Fd) == 0 && Ok;
  Ok = ::close(Fd) == 0 && Ok;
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
  // A folder that cannot be opened sets Ec and gives an empty range; the check after the loop
  // reports it.
  for (const fs::directory_entry& E : fs::directory_iterator(Base.empty() ? "." : Base, Ec)) {
    std::error_code FileEc;
    const std::string Name = E.path().filename().string();
    if (E.is_regular_file(FileEc) && IsSettingsFileName(Name)) Names.push_back(Name);
  }
  if (Ec) {
    R.Error = "Could not read the folder " + Folder + ": " + Ec.message();
    return R;
  }
  // Directory order is unspecified; sorting keeps the archive's order stable.
  std::sort(Names.begin(), Names.end());
  TZipWriter Zip;
  if (!Zip.Create(Archive, &R.Error)) return R;
  for (const std::string& Name : Names) {
    if (!Zip.AddFile(Base + Name, Name, &R.Error)) return R;
    R.Written.push_back(Name);
  }
  if (!Zip.Close(&R.Error)) R.Written.clear();
  return R;
}

TSettingsArchiveResult ImportSettingsArchive(const std::string& Archive, const std::string& Folder) {
  TSettingsArchiveResult R;
  const std::string Base = WithSlash(Folder);
  TZipReader Zip;
  if (!Zip.Open(Archive, &R.Error)) return R;
  for (const TZipEntry& E : Zip.Entries()) {
    if (!IsPlainFileEntry(E) || !IsSettingsFileName(E.Name)) {
      R.Skipped.push_back(E.Name);
      continue;
    }
    std::string Bytes;
    if (!Zip.Read(E.Name, Bytes, &R.Error)) return R;
    // A failed entry ends the import; files replaced before it stay replaced and listed in
    // Written.
    if (!WriteReplacing(Base, E.Name, Bytes, R.Error)) return R;
    R.Written.push_back(E.Name);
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
    Lines.push_back("Not imported: " + Skipped);
  }
  if (!R.Written.empty())
    Lines.push_back("Passwords saved on another computer cannot be read here: please enter them again.");
  return Lines;
}
