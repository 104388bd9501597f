#include "store/SnapshotFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <stdexcept>
#include <utility>

#include "common/FileNames.h"
#include "common/MemoryStream.h"
#include "common/Numeric.h"
#include "common/Streams.h"
#include "common/StringHelpers.h"
#include "model/FeedBuffer.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/RecordBasics.h"
#include "store/SessionDatabase.h"
#include "store/SessionLoad.h"
#include "store/Snapshot.h"

namespace {

std::string OpenDatabaseFileName() {
  return SessionDatabase && !SessionDatabase->IsMemory() ? SessionDatabase->FileName() : std::string();
}

std::string Timed(const std::string& text, TDateTime start) {
  const TDateTime now = Now();
  return text + " (" + SecondsSince(start, now) + "s) @ " + AnnouncementTimeStamp(now);
}

std::string ErrorText(const std::exception& e) { return e.what(); }

// The compression level of the session files written. Level 9 spends most
// of a long race's save on searching for slightly longer matches in data
// that repeats a great deal: a 24-hour, 60-car race (230 MB of snapshot)
// takes 24 s at level 9 for 22.4 MB, 2.7 s at level 6 for 23.0 MB and
// 1.2 s at level 3 for 25.2 MB. Any level reads back with the same
// inflate, so files written at level 9 load as before.
constexpr int kSessionFileLevel = 3;

// A session file being written: the snapshot stream goes through deflate
// straight into a temporary file beside the target, a slice at a time, so
// neither the whole snapshot nor its compressed copy is held in memory.
// Finish ends the zlib stream, syncs the file and renames it over the
// target; a file not finished is removed, leaving an older file intact.
// The stream only appends: its size is what was written so far, and a
// position other than its end cannot be set.
class TPackedFileStream : public TStream {
 public:
  explicit TPackedFileStream(const std::string& FileName) : target_(FileName), temp_(FileName + ".XXXXXX") {
    std::vector<char> name(temp_.begin(), temp_.end());
    name.push_back('\0');
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) Fail("Cannot create file");
    temp_ = name.data();
    if (deflateInit(&zs_, kSessionFileLevel) != Z_OK) {
      Discard();
      throw EZCompressionError("Compression could not start");
    }
    deflating_ = true;
  }
  ~TPackedFileStream() override { Discard(); }
  TPackedFileStream(const TPackedFileStream&) = delete;
  TPackedFileStream& operator=(const TPackedFileStream&) = delete;

  int64_t Read(void*, int64_t) override { return 0; }
  int64_t Write(const void* Buffer, int64_t Count) override {
    if (Count <= 0) return 0;
    const auto* bytes = static_cast<const Bytef*>(Buffer);
    int64_t left = Count;
    // zlib counts in 32 bits: large writes go in slices it can hold.
    constexpr int64_t kSlice = int64_t(1) << 30;
    while (left > 0) {
      const int64_t slice = std::min(left, kSlice);
      Deflate(bytes, static_cast<uInt>(slice), Z_NO_FLUSH);
      bytes += slice;
      left -= slice;
    }
    written_ += Count;
    return Count;
  }
  int64_t GetSize() const override { return written_; }
  // Room asked for ahead of a block is not needed: nothing is reserved.
  void SetSize(int64_t NewSize) override {
    if (NewSize < written_) throw EStreamError("A session file being written cannot be shortened");
  }
  int64_t GetPosition() const override { return written_; }
  void SetPosition(int64_t NewPosition) override {
    if (NewPosition != written_) throw EStreamError("A session file being written is only appended to");
  }

  // Whether a failure came from the file or the compression rather than
  // from the snapshot, and its text.
  bool FileFailed() const { return !fileError_.empty(); }
  const std::string& FileError() const { return fileError_; }

  void Finish() {
    Deflate(nullptr, 0, Z_FINISH);
    Flush();
    deflateEnd(&zs_);
    deflating_ = false;
    // mkostemp creates the file 0600: keep the permissions of the file being
    // replaced, or give a new file the usual ones.
    struct stat old {};
    const mode_t mode = ::stat(target_.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    ::fchmod(fd_, mode);
    if (::fsync(fd_) != 0) Fail("Cannot write file");
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) Fail("Cannot write file");
    if (::rename(temp_.c_str(), target_.c_str()) != 0) Fail("Cannot replace file");
    temp_.clear();
  }

 private:
  void Deflate(const Bytef* bytes, uInt count, int flush) {
    zs_.next_in = const_cast<Bytef*>(bytes);
    zs_.avail_in = count;
    for (;;) {
      if (out_.size() - used_ < kOutSlice / 4) Flush();
      zs_.next_out = out_.data() + used_;
      zs_.avail_out = static_cast<uInt>(out_.size() - used_);
      const int rc = deflate(&zs_, flush);
      used_ = out_.size() - zs_.avail_out;
      if (rc == Z_STREAM_END) return;
      if (rc != Z_OK && rc != Z_BUF_ERROR) {
        fileError_ = std::string("Compression failed: ") + zError(rc);
        throw EZCompressionError(fileError_);
      }
      if (flush == Z_NO_FLUSH && zs_.avail_in == 0 && zs_.avail_out > 0) return;
    }
  }
  void Flush() {
    const uint8_t* p = out_.data();
    size_t left = used_;
    while (left > 0) {
      const ssize_t n = ::write(fd_, p, left);
      if (n < 0) {
        if (errno == EINTR) continue;
        Fail("Cannot write file");
      }
      p += n;
      left -= static_cast<size_t>(n);
    }
    used_ = 0;
  }
  [[noreturn]] void Fail(const char* what) {
    fileError_ = std::string(what) + " \"" + target_ + "\": " + std::strerror(errno);
    throw EFileStreamError(fileError_);
  }
  void Discard() {
    if (deflating_) deflateEnd(&zs_);
    deflating_ = false;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
  }

  static constexpr size_t kOutSlice = size_t(1) << 20;
  std::string target_;
  std::string temp_;
  int fd_ = -1;
  z_stream zs_{};
  bool deflating_ = false;
  std::vector<uint8_t> out_ = std::vector<uint8_t>(kOutSlice);
  size_t used_ = 0;
  int64_t written_ = 0;
  std::string fileError_;
};

}  // namespace

int64_t SnapshotUnpackLimit(int64_t PackedBytes) {
  const int64_t byRatio = PackedBytes > kMaxDecompressedSize / kSnapshotUnpackRatio
                              ? kMaxDecompressedSize
                              : PackedBytes * kSnapshotUnpackRatio;
  return std::min(kMaxDecompressedSize, std::max(kSnapshotUnpackFloor, byRatio));
}

// The output is made in slices and copied once into a stream reserved to its
// size (each slice freed as it is copied), instead of a buffer that is
// zero-filled and copied each time it doubles. The first block's header is
// checked as soon as its bytes are out, before anything more is inflated.
void UnpackSessionSnapshot(const uint8_t* Packed, int64_t Count, TMemoryStream& Dest, int64_t Limit) {
  if (Count <= 0) {
    Dest.SetPosition(0);
    return;
  }
  const int64_t limit = Limit >= 0 ? Limit : SnapshotUnpackLimit(Count);
  TZInflate inflater;
  z_stream& zs = inflater.zs;
  constexpr size_t kOutSlice = size_t(8) << 20;
  constexpr size_t kHeaderBytes = 4;
  static constexpr uint8_t kBlockHeader[kHeaderBytes] = {0x02, 0x09, 0x01, 0x00};
  constexpr int64_t kInSlice = std::numeric_limits<uInt>::max() / 2;
  std::vector<std::unique_ptr<uint8_t[]>> slices;
  size_t lastUsed = kOutSlice;  // bytes of the last slice in use
  int64_t produced = 0, consumed = 0;
  bool headerChecked = false;
  for (;;) {
    if (produced >= limit)
      throw EZDecompressionError("Compressed data unpacks to more than " + std::to_string(limit) +
                                 " bytes, more than a session snapshot of its size holds");
    if (lastUsed == kOutSlice) {
      slices.emplace_back(new uint8_t[kOutSlice]);
      lastUsed = 0;
    }
    const int64_t inSlice = std::min<int64_t>(Count - consumed, kInSlice);
    // Only the header's bytes until they are checked.
    const size_t want = headerChecked ? kOutSlice - lastUsed : kHeaderBytes - lastUsed;
    const size_t room = std::min<size_t>(want, static_cast<size_t>(limit - produced));
    zs.next_in = const_cast<Bytef*>(Packed + consumed);
    zs.avail_in = static_cast<uInt>(inSlice);
    zs.next_out = slices.back().get() + lastUsed;
    zs.avail_out = static_cast<uInt>(room);
    const int rc = inflate(&zs, Z_NO_FLUSH);
    consumed += inSlice - static_cast<int64_t>(zs.avail_in);
    const size_t made = room - zs.avail_out;
    lastUsed += made;
    produced += static_cast<int64_t>(made);
    if (!headerChecked && (produced >= static_cast<int64_t>(kHeaderBytes) || rc == Z_STREAM_END)) {
      if (produced < static_cast<int64_t>(kHeaderBytes) ||
          std::memcmp(slices.front().get(), kBlockHeader, kHeaderBytes) != 0)
        throw EZDecompressionError("Not a session snapshot: the unpacked data does not begin with a snapshot block");
      headerChecked = true;
    }
    if (rc == Z_STREAM_END) break;
    if (rc == Z_OK) continue;
    if (rc == Z_BUF_ERROR) {
      // No progress: either the output is full (a new slice and go on) or
      // the input ran out before the end of the compressed data.
      if (zs.avail_out == 0) continue;
      throw EZDecompressionError("Compressed data is truncated");
    }
    if (rc == Z_MEM_ERROR) throw EZDecompressionError("Not enough memory to decompress");
    std::string detail = zs.msg ? zs.msg : zError(rc);
    throw EZDecompressionError("Compressed data is corrupt: " + detail);
  }
  Dest.Clear();
  Dest.Reserve(produced);
  for (size_t i = 0; i < slices.size(); ++i) {
    Dest.WriteBuffer(slices[i].get(), static_cast<int64_t>(i + 1 == slices.size() ? lastUsed : kOutSlice));
    slices[i].reset();
  }
  Dest.SetPosition(0);
}

namespace {

void UnpackSessionFile(const TMemoryStream& Packed, TMemoryStream& Dest) {
  UnpackSessionSnapshot(Packed.Memory(), Packed.Size(), Dest);
}

}  // namespace

std::string AnnouncementTimeStamp(TDateTime When) { return FormatDateTime("yyyy-mm-dd h:nn:ss", When); }

std::string SecondsSince(TDateTime Start, TDateTime Now) {
  return FormatFixed(static_cast<double>(DateTimeToMs(Now) - DateTimeToMs(Start)) / 1000.0, 3);
}

std::string ProposedSessionFileName() {
  const std::string database = OpenDatabaseFileName();
  if (database.empty()) return std::string();
  return std::filesystem::path(database).replace_extension(".bin").string();
}

std::string AutomaticSessionFileName() {
  std::string name;
  {
    std::lock_guard<std::recursive_mutex> lock(FeedBufferLock);
    if (!LiveSession.EventName.empty()) name += LiveSession.EventName + "_";
    if (!TrackData.Venue.empty()) name += TrackData.Venue + "_";
    name += LiveSession.RunName.empty() ? LiveSession.SessionCode : LiveSession.RunName;
  }
  name = CleanFileName(name + ".bin");
  const std::string database = OpenDatabaseFileName();
  if (database.empty()) return DatabasesFolder + name;
  return (std::filesystem::path(database).parent_path() / name).string();
}

bool IsSessionFileName(const std::string& FileName) {
  return SameText(std::filesystem::path(FileName).extension().string(), ".bin");
}

TSessionFileResult SaveSessionFile(const std::string& FileName) {
  TSessionFileResult result;
  const TDateTime start = Now();
  auto compressFailed = [&](const std::string& error) {
    result.Announcements.push_back(Timed("COMPRESS ERROR: Session NOT Saved " + FileName, start));
    result.Error = error;
    return result;
  };
  try {
    TPackedFileStream file(FileName);
    std::string error;
    if (!SaveSessionSnapshot(file, &error)) {
      if (file.FileFailed()) return compressFailed(file.FileError());
      result.Announcements.push_back(Timed("ERROR: Session NOT Saved " + FileName, start));
      result.Error = error;
      return result;
    }
    file.Finish();
  } catch (const std::exception& e) {
    return compressFailed(ErrorText(e));
  }
  result.Announcements.push_back(Timed("Session Saved " + FileName, start));
  result.Ok = true;
  return result;
}

TSessionFileResult LoadSessionFile(const std::string& FileName, TSessionLoadUi* Ui) {
  TSessionFileResult result;
  const TDateTime start = Now();
  result.Announcements.push_back("Session Loading " + FileName + " @ " + AnnouncementTimeStamp(start));
  if (IsSessionFileName(FileName)) {
    TMemoryStream buffer;
    try {
      TMemoryStream file;
      file.LoadFromFile(FileName);
      UnpackSessionFile(file, buffer);
    } catch (const std::exception& e) {
      result.Error = "Cannot open session file " + FileName + ": " + ErrorText(e);
      result.Announcements.push_back(Timed("ERROR: Session NOT Loaded " + FileName, start));
      return result;
    }
    std::string error;
    if (!LoadSessionSnapshot(buffer, Ui, &error)) {
      result.Error = error;
      result.Announcements.push_back(Timed("ERROR: Session NOT Loaded " + FileName + " - " + error, start));
      return result;
    }
  } else {
    try {
      // The chosen file or none: a file that cannot be used leaves the live
      // session and its database as they were.
      std::string reason;
      if (!OpenChosenSessionDatabase(FileName, &reason, StoredSessionProblem)) throw std::runtime_error(reason);
      LoadSession(nullptr, false, 0);
    } catch (const std::exception& e) {
      result.Error = "Cannot load session database " + FileName + ": " + ErrorText(e);
      result.Announcements.push_back(Timed("ERROR: Session NOT Loaded " + FileName, start));
      return result;
    }
  }
  result.Announcements.push_back(Timed("Session Loaded " + FileName, start));
  result.Ok = true;
  return result;
}

TSessionFileResult LoadTelemetryFile(const std::string& FileName) {
  TSessionFileResult result;
  const TDateTime start = Now();
  TMemoryStream file;
  try {
    file.LoadFromFile(FileName);
  } catch (const std::exception& e) {
    result.Error = "Cannot open telemetry file " + FileName + ": " + ErrorText(e);
    return result;
  }
  LoadTelemetryLog(file);
  result.Announcements.push_back(Timed("Session Telemetry Loaded " + FileName, start));
  result.Ok = true;
  return result;
}
