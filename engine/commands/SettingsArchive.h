#pragma once
// The settings archive: the data folder's settings files ("*.ini",
// "*.tee", "*.dbg", "*.config", "*.fields") packed into a ZIP archive and
// unpacked from one on another computer.
//
// API note
// - ExportSettingsArchive(folder, archive): the folder's own files matching
//   the masks (no sub-folders), stored by file name at the highest
//   compression; the archive is written to a temporary name and renamed.
// - ImportSettingsArchive(archive, folder): only entries with a plain name
//   (no folder part, no "..", not absolute, no link or special file) that
//   match the masks are written, each to a temporary name renamed into
//   place; every other entry is skipped and listed. The archive is read
//   within its caps (TSettingsArchiveLimits: each file, all files, entries)
//   before any file is replaced, so an oversized or damaged archive changes
//   nothing and ends in Error; no failure escapes as an exception.
// - The updater's server and signing key ("Application" "UpdateServer" and
//   "UpdatePublicKey") are never imported: an ".ini" entry holding them is
//   written without them (the local values kept) and each is listed among
//   the skipped as "<file> <key>".
// - Protected passwords travel in the ".config" and ".ini" files, but their
//   key stays on the computer that wrote them: ImportAnnouncement says that
//   they are entered again.

#include <string>
#include <vector>

#include "platform/zip/ZipArchive.h"

const std::vector<std::string>& SettingsArchiveMasks();

// SettingsBase with its extension (if any) replaced by "_Settings.zip".
std::string DefaultSettingsArchiveName(const std::string& SettingsBase);

struct TSettingsArchiveResult {
  std::vector<std::string> Written;  // file names, in archive order
  std::vector<std::string> Skipped;  // entry names not written (import)
  std::string Error;                 // "" = done
  bool Ok() const { return Error.empty(); }
};

TSettingsArchiveResult ExportSettingsArchive(const std::string& Folder, const std::string& Archive);
// Settings files are small: an archive whose files unpack to more is no
// settings archive.
struct TSettingsArchiveLimits : TZipLimits {
  TSettingsArchiveLimits();
};

TSettingsArchiveResult ImportSettingsArchive(const std::string& Archive, const std::string& Folder,
                                             const TSettingsArchiveLimits& Limits = TSettingsArchiveLimits());

// The announcement lines of an import.
std::vector<std::string> ImportAnnouncement(const TSettingsArchiveResult& Result);
