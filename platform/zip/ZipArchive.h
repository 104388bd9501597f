// Standard ZIP archives on libzip: reading (list, find by mask, read an
// entry, extract into a folder) and writing at the highest compression.
//
// API note
// - TZipReader::Open(path) then Entries(), Find(mask) ("*.csv", "map.csv",
//   "*_Pit.csv": "*" and "?" without regard to case, matched against the
//   entry's name without its folders), Read(name, bytes), ExtractAll(folder).
// - Extraction writes only entries whose names stay inside the target
//   folder: an absolute name, a name with ".." parts, a link or any other
//   entry that is not a plain file or folder is refused and reported in
//   TExtractReport::Refused; an existing file is replaced through a
//   temporary name. An entry with no file-type bits in its Unix attributes
//   (mode 0600, as many ZIP writers store it) is a plain file.
// - Entries are inflated a block at a time straight into their file, never
//   whole into memory, and each use sets its caps (TZipLimits): an entry
//   that unpacks to more than its cap, or an archive past its total or its
//   count of entries, is refused before it costs more than the cap. Read
//   holds one entry in memory and refuses one larger than its cap.
// - TZipWriter::Create(path), AddFile / AddData / AddFolder, Close(): the
//   archive is written to a temporary name and renamed when Close succeeds.
// Errors are returned as false with a message; nothing throws.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct zip;

struct TZipEntry {
  std::string Name;  // as stored, "/" between folders
  uint64_t Size = 0;
  uint64_t CompressedSize = 0;
  int64_t Index = 0;
  bool IsFolder = false;
  bool IsLink = false;     // a symbolic link (Unix attributes)
  bool IsSpecial = false;  // another kind that is no plain file (device, pipe)
  int64_t ModifiedUnix = 0;
};

// What one use of an archive lets it unpack.
struct TZipLimits {
  uint64_t MaxEntryBytes = uint64_t(512) << 20;  // one entry, unpacked
  uint64_t MaxTotalBytes = uint64_t(2) << 30;    // every entry written, unpacked
  size_t MaxEntries = 10000;                     // entries looked at
};

struct TExtractReport {
  std::vector<std::string> Written;  // entry names written (files and folders)
  // Entry names not written, each followed by ": " and the reason.
  std::vector<std::string> Refused;
  std::string Error;  // a failure that stopped the extraction ("" = none)
  bool Ok() const { return Error.empty(); }
};

// "*" and "?" wildcards, without regard to ASCII case.
bool MatchesFileMask(std::string_view Name, std::string_view Mask);

// Whether an entry name may be written under a target folder: relative, no
// "." or ".." parts, no drive letter. A backslash counts as a folder
// separator (archives made on Windows), here and when extracting.
bool IsSafeEntryName(std::string_view Name);

// A plain file entry with a plain name: no folder part (neither "/" nor
// "\"), safe (IsSafeEntryName), not a folder, link or special file.
bool IsPlainFileEntry(const TZipEntry& Entry);

class TZipReader {
 public:
  TZipReader() = default;
  ~TZipReader();
  TZipReader(const TZipReader&) = delete;
  TZipReader& operator=(const TZipReader&) = delete;

  bool Open(const std::string& FileName, std::string* Error = nullptr);
  void Close();
  bool IsOpen() const { return FZip != nullptr; }

  const std::vector<TZipEntry>& Entries() const { return FEntries; }
  // The first entry (in archive order) that is a file whose name without
  // folders matches the mask; nullptr when none.
  const TZipEntry* Find(std::string_view Mask) const;
  // The bytes of the file entry of that exact name; false when it unpacks
  // to more than MaxBytes (checked as it inflates, whatever the entry
  // declares) or memory runs out.
  bool Read(const std::string& Name, std::string& Bytes, std::string* Error = nullptr,
            uint64_t MaxBytes = TZipLimits{}.MaxEntryBytes);
  // Extracts every entry whose name without folders matches Mask into
  // Folder (created when missing), keeping the entries' folders. An entry
  // past a cap is refused (its partial file removed); past the count of
  // entries the extraction stops with an error.
  TExtractReport ExtractAll(const std::string& Folder, std::string_view Mask = "*",
                            const TZipLimits& Limits = TZipLimits{});

 private:
  zip* FZip = nullptr;
  std::vector<TZipEntry> FEntries;
};

class TZipWriter {
 public:
  TZipWriter() = default;
  ~TZipWriter();  // an archive not closed is dropped
  TZipWriter(const TZipWriter&) = delete;
  TZipWriter& operator=(const TZipWriter&) = delete;

  bool Create(const std::string& FileName, std::string* Error = nullptr);
  // Name is the name inside the archive ("logs/a.log").
  bool AddFile(const std::string& SourceFile, const std::string& Name, std::string* Error = nullptr);
  bool AddData(const std::string& Name, std::string_view Bytes, std::string* Error = nullptr);
  bool AddFolder(const std::string& Name, std::string* Error = nullptr);
  // Compresses and writes; the archive exists under its name only after
  // this succeeded.
  bool Close(std::string* Error = nullptr);

 private:
  zip* FZip = nullptr;
  std::string FFileName;
  std::string FTempName;
};
