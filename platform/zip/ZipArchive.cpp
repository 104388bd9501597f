/*
 * Reads, extracts and writes zip archives through libzip. The reader lists the entries once on
 * opening, and its searches, reads and extraction work from that list; both Read and ExtractAll
 * unpack through StreamEntry, which enforces the size limit on the bytes that really come out.
 * Extraction judges each entry by its type, its name and what already stands on the disk, and
 * reports refusals one by one instead of stopping. Both extraction and the writer fill a temporary
 * file beside the target and rename it at the end, so a failure leaves an existing target file in
 * place. A writer needs Create first, then the additions, then Close, as without Close nothing
 * appears under the requested name.
 */
#include "platform/zip/ZipArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <vector>

namespace {

// Returns false so that a caller can report and leave in one statement; Error may be null when the
// text is not wanted.
bool Fail(std::string* Error, const std::string& Text) {
  if (Error) *Error = Text;
  return false;
}

// Closing slashes go first, so "a/b/" gives "b" and not an empty name.
std::string BaseName(std::string_view Name) {
  while (!Name.empty() && Name.back() == '/') Name.remove_suffix(1);
  const size_t Slash = Name.rfind('/');
  return std::string(Slash == std::string_view::npos ? Name : Name.substr(Slash + 1));
}

std::string ZipErrorText(zip_t* Zip) { return Zip ? zip_strerror(Zip) : "unknown error"; }

// Turns backslashes into slashes, so that the name check and the path built from the name split it
// at the same places.
std::string Normalised(std::string_view Name) {
  std::string Out(Name);
  for (char& C : Out)
    if (C == '\\') C = '/';
  return Out;
}

// Every folder from Root down to Path's parent exists as a real folder, none
// of them a link; the missing ones are created.
bool MakeParents(const std::string& Root, const std::string& Relative, std::string& Why) {
  // Only parts followed by a slash are handled: "a/b/c.txt" makes Root/a and Root/a/b and leaves
  // c.txt to the caller. Root itself is not checked.
  std::string Path = Root;
  size_t Start = 0;
  for (;;) {
    const size_t Slash = Relative.find('/', Start);
    if (Slash == std::string::npos) return true;
    const std::string Part = Relative.substr(Start, Slash - Start);
    Start = Slash + 1;
    // A doubled slash yields an empty part, which adds nothing to the path.
    if (Part.empty()) continue;
    Path += "/" + Part;
    struct stat St {};
    // lstat looks at the link itself; stat would follow it and show the folder it points to, and
    // files would then be written there.
    if (::lstat(Path.c_str(), &St) == 0) {
      if (S_ISLNK(St.st_mode)) {
        Why = "a folder on its way is a link";
        return false;
      }
      if (!S_ISDIR(St.st_mode)) {
        Why = "a file stands where its folder should be";
        return false;
      }
      continue;
    }
    if (::mkdir(Path.c_str(), 0755) != 0) {
      Why = std::string("cannot create its folder: ") + std::strerror(errno);
      return false;
    }
  }
}

}  // namespace

// Ignores case. "*" stands for any run of characters, even none, and "?" for exactly one; the mask
// must cover the whole name.
bool MatchesFileMask(std::string_view Name, std::string_view Mask) {
  // Iterative wildcard match with one back-tracking point.
  size_t N = 0, M = 0, Star = std::string_view::npos, Mark = 0;
  auto Same = [](char A, char B) {
    return std::tolower(static_cast<unsigned char>(A)) == std::tolower(static_cast<unsigned char>(B));
  };
  while (N < Name.size()) {
    if (M < Mask.size() && (Mask[M] == '?' || (Mask[M] != '*' && Same(Mask[M], Name[N])))) {
      ++N;
      ++M;
    } else if (M < Mask.size() && Mask[M] == '*') {
      // The star first takes nothing: Star remembers where it is in the mask, Mark where its run
      // in the name begins.
      Star = M++;
      Mark = N;
    } else if (Star != std::string_view::npos) {
      // On a mismatch the latest star takes one character more and the match resumes after it.
      // With "a.txt" and "*.txt", "a" differs from ".", so Mark goes from 0 to 1 and the rest then
      // matches.
      M = Star + 1;
      N = ++Mark;
    } else {
      return false;
    }
  }
  while (M < Mask.size() && Mask[M] == '*') ++M;
  return M == Mask.size();
}

// Accepts relative names only, with either kind of slash. "a/../b" and "/a" are refused, while
// "..a" passes because only whole parts are compared.
bool IsSafeEntryName(std::string_view Raw) {
  const std::string Name = Normalised(Raw);
  if (Name.empty() || Name.front() == '/') return false;
  // C file functions stop at a zero byte, so the path they opened would differ from the name
  // checked here.
  if (Name.find('\0') != std::string::npos) return false;
  // A drive prefix such as "C:" is refused too.
  if (Name.size() >= 2 && Name[1] == ':' && std::isalpha(static_cast<unsigned char>(Name[0]))) return false;
  size_t Start = 0;
  // The bound is inclusive so that the last part is examined; after it Start is one past the size
  // and the loop ends.
  while (Start <= Name.size()) {
    size_t End = Name.find('/', Start);
    if (End == std::string::npos) End = Name.size();
    const std::string_view Part(Name.data() + Start, End - Start);
    if (Part == "." || Part == "..") return false;
    Start = End + 1;
  }
  return true;
}

TZipReader::~TZipReader() { Close(); }

// Clears the entry list, so pointers obtained from Find are no longer valid. It may be called when
// nothing is open.
void TZipReader::Close() {
  if (FZip) zip_discard(FZip);
  FZip = nullptr;
  FEntries.clear();
}

bool TZipReader::Open(const std::string& FileName, std::string* Error) {
  Close();
  int Code = 0;
  // ZIP_CHECKCONS makes libzip run additional consistency checks and refuse an archive that fails
  // them.
  FZip = zip_open(FileName.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &Code);
  if (!FZip) {
    zip_error_t E;
    zip_error_init_with_code(&E, Code);
    const std::string Text = zip_error_strerror(&E);
    zip_error_fini(&E);
    return Fail(Error, "Cannot open the archive " + FileName + ": " + Text);
  }
  const zip_int64_t Count = zip_get_num_entries(FZip, 0);
  for (zip_int64_t I = 0; I < Count; ++I) {
    zip_stat_t St;
    zip_stat_init(&St);
    // Entries that cannot be described or have no name are left out, so a position in FEntries may
    // differ from the index in the archive; E.Index keeps the latter.
    if (zip_stat_index(FZip, I, 0, &St) != 0 || !(St.valid & ZIP_STAT_NAME)) continue;
    TZipEntry E;
    E.Index = I;
    E.Name = St.name;
    // An unknown size is recorded as 0, so it cannot be relied on as a limit; StreamEntry also
    // counts the bytes it unpacks.
    E.Size = (St.valid & ZIP_STAT_SIZE) ? St.size : 0;
    E.CompressedSize = (St.valid & ZIP_STAT_COMP_SIZE) ? St.comp_size : 0;
    E.ModifiedUnix = (St.valid & ZIP_STAT_MTIME) ? static_cast<int64_t>(St.mtime) : 0;
    E.IsFolder = !E.Name.empty() && (E.Name.back() == '/' || E.Name.back() == '\\');
    zip_uint8_t OpSys = 0;
    zip_uint32_t Attr = 0;
    if (zip_file_get_external_attributes(FZip, I, 0, &OpSys, &Attr) == 0 && OpSys == ZIP_OPSYS_UNIX) {
      // Unix archivers keep the file mode in the upper 16 bits of the external attributes.
      const mode_t Mode = static_cast<mode_t>(Attr >> 16);
      if (S_ISLNK(Mode))
        E.IsLink = true;
      else if ((Mode & S_IFMT) != 0 && !S_ISREG(Mode) && !S_ISDIR(Mode))
        E.IsSpecial = true;  // no type bits at all is a plain file
      if (S_ISDIR(Mode)) E.IsFolder = true;
    }
    FEntries.push_back(std::move(E));
  }
  return true;
}

// Only the last part of the name is compared, so a file in any folder can match. The first match
// in archive order is returned, pointing into FEntries and valid until the next Open or Close.
const TZipEntry* TZipReader::Find(std::string_view Mask) const {
  for (const TZipEntry& E : FEntries)
    if (!E.IsFolder && !E.IsLink && !E.IsSpecial && MatchesFileMask(BaseName(E.Name), Mask)) return &E;
  return nullptr;
}

namespace {

std::string SizeText(uint64_t Bytes) { return std::to_string(Bytes) + " bytes"; }

// Inflates one entry a block at a time into Sink(bytes, count), which
// returns false to stop; refuses more than MaxBytes. Empty Why = done.
template <class TSink>
std::string StreamEntry(zip_t* Zip, const TZipEntry& Entry, uint64_t MaxBytes, TSink&& Sink) {
  // Turns away an entry whose declared size is too large before anything is unpacked.
  if (Entry.Size > MaxBytes) return "it unpacks to " + SizeText(Entry.Size) + ", more than " + SizeText(MaxBytes);
  zip_file_t* F = zip_fopen_index(Zip, static_cast<zip_uint64_t>(Entry.Index), 0);
  if (!F) return "cannot be read: " + ZipErrorText(Zip);
  std::string Why;
  uint64_t Total = 0;
  std::vector<char> Buffer(65536);
  for (;;) {
    const zip_int64_t N = zip_fread(F, Buffer.data(), Buffer.size());
    if (N < 0) {
      Why = std::string("cannot be read: ") + zip_file_strerror(F);
      break;
    }
    if (N == 0) break;
    Total += static_cast<uint64_t>(N);
    // The declared size may be missing or wrong, so the real count is tested before each block
    // reaches Sink; Sink never receives more than MaxBytes in total.
    if (Total > MaxBytes) {
      Why = "it unpacks to more than " + SizeText(MaxBytes);
      break;
    }
    Why = Sink(Buffer.data(), static_cast<size_t>(N));
    if (!Why.empty()) break;
  }
  // Closing can report an error too, but an earlier reason is kept.
  if (zip_fclose(F) != 0 && Why.empty()) Why = "cannot be read: the archive is damaged";
  return Why;
}

}  // namespace

// Name must match exactly, with its folders. Bytes is changed only on success.
bool TZipReader::Read(const std::string& Name, std::string& Bytes, std::string* Error, uint64_t MaxBytes) {
  if (!FZip) return Fail(Error, "No archive is open");
  const TZipEntry* Entry = nullptr;
  for (const TZipEntry& E : FEntries)
    if (E.Name == Name) Entry = &E;
  if (!Entry || Entry->IsFolder) return Fail(Error, "The archive holds no file " + Name);
  std::string Out;
  std::string Why;
  try {
    Why = StreamEntry(FZip, *Entry, MaxBytes, [&Out](const char* Data, size_t Count) {
      Out.append(Data, Count);
      return std::string();
    });
  } catch (const std::bad_alloc&) {
    Why = "not enough memory to unpack it";
  }
  if (!Why.empty()) return Fail(Error, "Cannot read " + Name + ": " + Why);
  Bytes = std::move(Out);
  return true;
}

// Error in the report concerns the whole run, Refused single entries. When the entry limit stops
// the run, the files written before it stay on the disk and in Written.
TExtractReport TZipReader::ExtractAll(const std::string& FolderIn, std::string_view Mask, const TZipLimits& Limits) {
  TExtractReport Report;
  if (!FZip) {
    Report.Error = "No archive is open";
    return Report;
  }
  std::string Folder = FolderIn;
  while (Folder.size() > 1 && Folder.back() == '/') Folder.pop_back();
  std::error_code Ec;
  // Ec only keeps this call from throwing; whether the folder exists afterwards decides.
  std::filesystem::create_directories(Folder, Ec);
  if (!std::filesystem::is_directory(Folder)) {
    Report.Error = "Cannot create the folder " + Folder;
    return Report;
  }
  uint64_t Total = 0;
  size_t Seen = 0;
  for (const TZipEntry& E : FEntries) {
    // Folder entries pass whatever the mask is, so even folders without a matching file are
    // created.
    if (!E.IsFolder && !MatchesFileMask(BaseName(E.Name), Mask)) continue;
    // Counts the entries that pass the mask, including those refused below.
    if (++Seen > Limits.MaxEntries) {
      Report.Error = "The archive holds more than " + std::to_string(Limits.MaxEntries) + " entries";
      break;
    }
    auto Refuse = [&](const std::string& Why) { Report.Refused.push_back(E.Name + ": " + Why); };
    if (E.IsLink) {
      Refuse("a link is not extracted");
      continue;
    }
    if (E.IsSpecial) {
      Refuse("not a plain file");
      continue;
    }
    if (!IsSafeEntryName(E.Name)) {
      Refuse("its name leads outside the target folder");
      continue;
    }
    std::string Relative = Normalised(E.Name);
    std::string Why;
    if (E.IsFolder) {
      while (!Relative.empty() && Relative.back() == '/') Relative.pop_back();
      // MakeParents leaves out what follows the last slash, so the added slash makes it create the
      // entry's own folder as well.
      if (!MakeParents(Folder, Relative + "/", Why)) {
        Refuse(Why);
        continue;
      }
      Report.Written.push_back(E.Name);
      continue;
    }
    if (!MakeParents(Folder, Relative, Why)) {
      Refuse(Why);
      continue;
    }
    const std::string Target = Folder + "/" + Relative;
    struct stat St {};
    // A regular file may be replaced; a link, folder or device at this place may not.
    if (::lstat(Target.c_str(), &St) == 0 && !S_ISREG(St.st_mode)) {
      Refuse("something that is no plain file stands at its place");
      continue;
    }
    // The smaller of the two limits applies: with a total of 100, 70 already written and 50
    // allowed per entry, this one may unpack to 30 bytes.
    const uint64_t Left = Limits.MaxTotalBytes > Total ? Limits.MaxTotalBytes - Total : 0;
    const uint64_t Cap = std::min(Limits.MaxEntryBytes, Left);
    // Beside the target, and so in the same folder, where a rename can replace the target in one
    // step.
    const std::string Temp = Target + ".part~";
    ::unlink(Temp.c_str());
    // A leftover from an earlier run was just unlinked; O_EXCL then insists on creating a new
    // file, so nothing put there in between is opened or followed.
    const int Fd = ::open(Temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (Fd < 0) {
      Refuse(std::string("cannot be written: ") + std::strerror(errno));
      continue;
    }
    uint64_t Written = 0;
    Why = StreamEntry(FZip, E, Cap, [&](const char* Data, size_t Count) {
      size_t Done = 0;
      while (Done < Count) {
        // write may take fewer bytes than offered or be interrupted by a signal, so the loop goes
        // on from Done until the block is complete.
        const ssize_t N = ::write(Fd, Data + Done, Count - Done);
        if (N < 0 && errno == EINTR) continue;
        if (N <= 0) return std::string("cannot be written: ") + std::strerror(N < 0 ? errno : ENOSPC);
        Done += static_cast<size_t>(N);
      }
      Written += Count;
      return std::string();
    });
    // Some write errors show up only on close, so the file is renamed only once this has
    // succeeded.
    if (::close(Fd) != 0 && Why.empty()) Why = std::string("cannot be written: ") + std::strerror(errno);
    if (Why.empty() && std::rename(Temp.c_str(), Target.c_str()) != 0)
      Why = std::string("cannot be written: ") + std::strerror(errno);
    if (!Why.empty()) {
      ::unlink(Temp.c_str());
      Refuse(Why);
      continue;
    }
    // Only completed entries use up the total; a refused one has its temporary file removed.
    Total += Written;
    Report.Written.push_back(E.Name);
  }
  return Report;
}

// A writer destroyed before Close drops its work and leaves any file under the final name
// untouched.
TZipWriter::~TZipWriter() {
  if (FZip) {
    zip_discard(FZip);
    ::unlink(FTempName.c_str());
  }
}

// The archive grows under a temporary name; FileName itself is not touched until Close renames it.
bool TZipWriter::Create(const std::string& FileName, std::string* Error) {
  if (FZip) return Fail(Error, "An archive is being written");
  FFileName = FileName;
  FTempName = FileName + ".tmp~";
  ::unlink(FTempName.c_str());
  int Code = 0;
  FZip = zip_open(FTempName.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &Code);
  if (!FZip) {
    zip_error_t E;
    zip_error_init_with_code(&E, Code);
    const std::string Text = zip_error_strerror(&E);
    zip_error_fini(&E);
    return Fail(Error, "Cannot create the archive " + FileName + ": " + Text);
  }
  return true;
}

namespace {
bool AddSource(zip_t* Zip, zip_source_t* Source, const std::string& Name, std::string* Error) {
  if (!Source) return Fail(Error, "Cannot add " + Name + ": " + ZipErrorText(Zip));
  const zip_int64_t Index = zip_file_add(Zip, Name.c_str(), Source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
  if (Index < 0) {
    // libzip takes over the source only when the add succeeds; until then it has to be freed here.
    zip_source_free(Source);
    return Fail(Error, "Cannot add " + Name + ": " + ZipErrorText(Zip));
  }
  if (zip_set_file_compression(Zip, static_cast<zip_uint64_t>(Index), ZIP_CM_DEFLATE, 9) != 0)
    return Fail(Error, "Cannot compress " + Name + ": " + ZipErrorText(Zip));
  // Plain file attributes, so readers of other systems see a regular file.
  zip_file_set_external_attributes(Zip, static_cast<zip_uint64_t>(Index), 0, ZIP_OPSYS_UNIX,
                                   static_cast<zip_uint32_t>(S_IFREG | 0644) << 16);
  return true;
}
}  // namespace

// libzip reads the file's contents when the archive is closed, so SourceFile must stay in place
// until Close.
bool TZipWriter::AddFile(const std::string& SourceFile, const std::string& Name, std::string* Error) {
  if (!FZip) return Fail(Error, "No archive is being written");
  if (!std::filesystem::is_regular_file(SourceFile)) return Fail(Error, "Cannot add " + SourceFile + ": no such file");
  return AddSource(FZip, zip_source_file(FZip, SourceFile.c_str(), 0, -1), Name, Error);
}

// Bytes is copied because libzip reads the data only at Close, when the caller's buffer may be
// gone.
bool TZipWriter::AddData(const std::string& Name, std::string_view Bytes, std::string* Error) {
  if (!FZip) return Fail(Error, "No archive is being written");
  // libzip frees the copy with the source; an empty entry needs none.
  void* Copy = nullptr;
  if (!Bytes.empty()) {
    Copy = std::malloc(Bytes.size());
    if (!Copy) return Fail(Error, "Out of memory");
    std::memcpy(Copy, Bytes.data(), Bytes.size());
  }
  zip_source_t* Source = zip_source_buffer(FZip, Copy, Bytes.size(), Copy ? 1 : 0);
  // Without a source nobody has taken over the copy; AddSource then reports the null source.
  if (!Source) std::free(Copy);
  return AddSource(FZip, Source, Name, Error);
}

bool TZipWriter::AddFolder(const std::string& Name, std::string* Error) {
  if (!FZip) return Fail(Error, "No archive is being written");
  if (zip_dir_add(FZip, Name.c_str(), ZIP_FL_ENC_UTF_8) < 0)
    return Fail(Error, "Cannot add the folder " + Name + ": " + ZipErrorText(FZip));
  return true;
}

// The writer is finished with the libzip handle whether this succeeds or fails, and Create can
// start another archive afterwards.
bool TZipWriter::Close(std::string* Error) {
  if (!FZip) return Fail(Error, "No archive is being written");
  if (zip_close(FZip) != 0) {
    const std::string Why = ZipErrorText(FZip);
    // A failed zip_close leaves the handle open, so it must be discarded.
    zip_discard(FZip);
    FZip = nullptr;
    ::unlink(FTempName.c_str());
    return Fail(Error, "Cannot write the archive " + FFileName + ": " + Why);
  }
  // A successful zip_close has freed the handle; clearing it keeps the destructor from discarding
  // it again.
  FZip = nullptr;
  // An archive without entries is not written by libzip.
  if (!std::filesystem::exists(FTempName)) {
    zip_t* Empty = zip_open(FTempName.c_str(), ZIP_CREATE | ZIP_TRUNCATE, nullptr);
    if (Empty) zip_close(Empty);
    if (!std::filesystem::exists(FTempName)) {
      // Write the 22-byte end record of an empty archive ourselves.
      static const unsigned char EndRecord[22] = {0x50, 0x4b, 0x05, 0x06};
      if (FILE* F = std::fopen(FTempName.c_str(), "wb")) {
        std::fwrite(EndRecord, 1, sizeof EndRecord, F);
        std::fclose(F);
      }
    }
  }
  // Replaces a file already under the final name in one step, once the new archive is complete.
  if (std::rename(FTempName.c_str(), FFileName.c_str()) != 0) {
    // Taken before the unlink, which may change errno.
    const std::string Why = std::strerror(errno);
    ::unlink(FTempName.c_str());
    return Fail(Error, "Cannot write the archive " + FFileName + ": " + Why);
  }
  return true;
}

// True for a file at the top level of the archive: a separator of either kind anywhere in the name
// rules it out, and the name check also rejects "..", which contains none.
bool IsPlainFileEntry(const TZipEntry& E) {
  return !E.IsFolder && !E.IsLink && !E.IsSpecial && IsSafeEntryName(E.Name) &&
         E.Name.find_first_of("/\\") == std::string::npos;
}
