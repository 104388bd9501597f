/*
 * Builds seeking, exact-count transfers and stream-to-stream copying on a stream's virtual Read,
 * Write, size and position calls, and implements the in-memory stream over a byte vector and a
 * position. Both loaders gather the new bytes in a local vector and move it in only after the last
 * read, so a failed load keeps the old content. Saving to a file goes through a temporary file
 * that is renamed at the end.
 */
#include "common/MemoryStream.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// With soEnd and an Offset of -4, a 10-byte stream ends up at position 6.
int64_t TStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  int64_t base = 0;
  switch (Origin) {
    case TSeekOrigin::soBeginning:
      base = 0;
      break;
    case TSeekOrigin::soCurrent:
      base = GetPosition();
      break;
    case TSeekOrigin::soEnd:
      base = GetSize();
      break;
  }
  int64_t target = base + Offset;
  if (target < 0) throw EStreamError("Seek before the start of the stream");
  SetPosition(target);
  return GetPosition();
}

// Makes a single Read call, so a short read is an error at once; the bytes it did deliver have
// been consumed by then.
void TStream::ReadBuffer(void* Buffer, int64_t Count) {
  if (Count <= 0) return;
  if (Read(Buffer, Count) != Count) throw EReadError();
}

void TStream::WriteBuffer(const void* Buffer, int64_t Count) {
  if (Count <= 0) return;
  if (Write(Buffer, Count) != Count) throw EWriteError();
}

int64_t TStream::CopyFrom(TStream& Source, int64_t Count) {
  if (Count == 0) {
    Source.SetPosition(0);
    Count = Source.GetSize();
  }
  if (Count < 0) return 0;
  constexpr int64_t kChunk = 64 * 1024;
  std::vector<uint8_t> chunk(static_cast<size_t>(std::min(Count, kChunk)));
  int64_t left = Count;
  while (left > 0) {
    int64_t n = std::min(left, kChunk);
    Source.ReadBuffer(chunk.data(), n);
    WriteBuffer(chunk.data(), n);
    left -= n;
  }
  return Count;
}

int64_t TMemoryStream::Read(void* Buffer, int64_t Count) {
  int64_t size = GetSize();
  // The position may lie past the end, so this test keeps size - FPosition positive below.
  if (Count <= 0 || FPosition >= size) return 0;
  int64_t n = std::min(Count, size - FPosition);
  std::memcpy(Buffer, FData.data() + FPosition, static_cast<size_t>(n));
  FPosition += n;
  return n;
}

int64_t TMemoryStream::Write(const void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  int64_t end = FPosition + Count;
  // Writing 2 bytes at position 10 of a 4-byte stream grows it to 12 and leaves bytes 4 to 9 zero.
  if (end > GetSize()) FData.resize(static_cast<size_t>(end), 0);
  std::memcpy(FData.data() + FPosition, Buffer, static_cast<size_t>(Count));
  FPosition = end;
  return Count;
}

void TMemoryStream::SetSize(int64_t NewSize) {
  if (NewSize < 0) throw EStreamError("Stream size can't be negative");
  FData.resize(static_cast<size_t>(NewSize), 0);
  if (FPosition > NewSize) FPosition = NewSize;
}

void TMemoryStream::SetPosition(int64_t NewPosition) {
  if (NewPosition < 0) throw EStreamError("Seek before the start of the stream");
  FPosition = NewPosition;
}

void TMemoryStream::Clear() {
  FData.clear();
  FData.shrink_to_fit();
  FPosition = 0;
}

void TMemoryStream::Reserve(int64_t Capacity) {
  if (Capacity > 0) FData.reserve(static_cast<size_t>(Capacity));
}

void TMemoryStream::LoadFromStream(TStream& Source) {
  // A Source positioned past its end gives a negative count, which is treated as nothing left to
  // read.
  int64_t count = Source.GetSize() - Source.GetPosition();
  std::vector<uint8_t> data(static_cast<size_t>(std::max<int64_t>(count, 0)));
  Source.ReadBuffer(data.data(), static_cast<int64_t>(data.size()));
  FData = std::move(data);
  FPosition = 0;
}

void TMemoryStream::SaveToStream(TStream& Dest) const { Dest.WriteBuffer(FData.data(), GetSize()); }

namespace {

std::string ErrnoText(const char* what, const std::string& fileName) {
  return std::string(what) + " \"" + fileName + "\": " + std::strerror(errno);
}

}  // namespace

void TMemoryStream::LoadFromFile(const std::string& FileName) {
  int fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw EFileStreamError(ErrnoText("Cannot open file", FileName));
  std::vector<uint8_t> data;
  struct stat st {};
  // The size is only a hint for the allocation: the loop reads until end of file, even if the file
  // grows meanwhile or reports no size.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) data.reserve(static_cast<size_t>(st.st_size));
  uint8_t chunk[64 * 1024];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      // The text is built before close, which may change errno.
      std::string message = ErrnoText("Cannot read file", FileName);
      ::close(fd);
      throw EFileStreamError(message);
    }
    if (n == 0) break;
    data.insert(data.end(), chunk, chunk + n);
  }
  ::close(fd);
  FData = std::move(data);
  FPosition = 0;
}

void TMemoryStream::SaveToFile(const std::string& FileName) const {
  std::string tempName = FileName + ".XXXXXX";
  // mkostemp replaces the X characters in place, so it needs a writable, null-terminated copy of
  // the name.
  std::vector<char> templ(tempName.begin(), tempName.end());
  templ.push_back('\0');
  int fd = ::mkostemp(templ.data(), O_CLOEXEC);
  if (fd < 0) throw EFileStreamError(ErrnoText("Cannot create file", FileName));
  tempName = templ.data();

  auto fail = [&](const char* what) {
    std::string message = ErrnoText(what, FileName);
    ::close(fd);
    ::unlink(tempName.c_str());
    throw EFileStreamError(message);
  };

  const uint8_t* p = FData.data();
  size_t left = FData.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("Cannot write file");
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  // mkostemp creates the file 0600: keep the permissions of the file being
  // replaced, or give a new file the usual ones.
  struct stat old {};
  mode_t mode = (::stat(FileName.c_str(), &old) == 0) ? (old.st_mode & 07777) : 0644;
  ::fchmod(fd, mode);
  // The data must reach the disk before the rename, or a crash could leave the final name on an
  // incomplete file.
  if (::fsync(fd) != 0) fail("Cannot write file");
  // Close can report a late write error. The fail helper is not used here because it would close
  // the descriptor a second time.
  if (::close(fd) != 0) {
    std::string message = ErrnoText("Cannot write file", FileName);
    ::unlink(tempName.c_str());
    throw EFileStreamError(message);
  }
  if (::rename(tempName.c_str(), FileName.c_str()) != 0) {
    std::string message = ErrnoText("Cannot replace file", FileName);
    ::unlink(tempName.c_str());
    throw EFileStreamError(message);
  }
}
