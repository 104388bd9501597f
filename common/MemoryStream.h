// Byte streams: an abstract stream and a growable in-memory stream.
//
// The record streaming, the session snapshot files and the zlib helpers all
// read and write through TStream, so a caller can hand them a memory stream
// or any stream of its own (a socket buffer, a test stream that refuses
// writes) alike.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// Every failure of a stream raises an EStreamError (or one of its kinds).
class EStreamError : public std::runtime_error {
 public:
  explicit EStreamError(const std::string& message) : std::runtime_error(message) {}
};

// A stream delivered fewer bytes than ReadBuffer asked for.
class EReadError : public EStreamError {
 public:
  explicit EReadError(const std::string& message = "Stream read error") : EStreamError(message) {}
};

// A stream accepted fewer bytes than WriteBuffer asked it to take.
class EWriteError : public EStreamError {
 public:
  explicit EWriteError(const std::string& message = "Stream write error") : EStreamError(message) {}
};

// A file could not be opened, read, written or renamed into place.
class EFileStreamError : public EStreamError {
 public:
  explicit EFileStreamError(const std::string& message) : EStreamError(message) {}
};

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
 public:
  virtual ~TStream() = default;

  // Reads up to Count bytes into Buffer; returns the number of bytes read
  // (0 at the end of the stream). Never reads past the end.
  virtual int64_t Read(void* Buffer, int64_t Count) = 0;
  // Writes up to Count bytes; returns the number of bytes taken.
  virtual int64_t Write(const void* Buffer, int64_t Count) = 0;

  virtual int64_t GetSize() const = 0;
  virtual void SetSize(int64_t NewSize) = 0;
  virtual int64_t GetPosition() const = 0;
  virtual void SetPosition(int64_t NewPosition) = 0;

  int64_t Size() const { return GetSize(); }
  int64_t Position() const { return GetPosition(); }

  // Moves the position relative to the start, the current position or the
  // end and returns the new position. A position before the start raises
  // EStreamError; a position after the end is allowed (a write there fills
  // the gap with zero bytes).
  int64_t Seek(int64_t Offset, TSeekOrigin Origin);

  // Read or write exactly Count bytes, else EReadError / EWriteError.
  void ReadBuffer(void* Buffer, int64_t Count);
  void WriteBuffer(const void* Buffer, int64_t Count);

  // Copies Count bytes from Source's position into this stream. A Count of
  // 0 copies the whole of Source from its start. Returns the bytes copied;
  // a short source raises EReadError.
  int64_t CopyFrom(TStream& Source, int64_t Count);
};

class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::vector<uint8_t> Bytes) : FData(std::move(Bytes)) {}

  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t GetSize() const override { return static_cast<int64_t>(FData.size()); }
  // Growing fills with zero bytes; shrinking below the position moves the
  // position to the new end.
  void SetSize(int64_t NewSize) override;
  int64_t GetPosition() const override { return FPosition; }
  void SetPosition(int64_t NewPosition) override;

  // Empties the stream and sets the position to 0.
  void Clear();

  // Reserve room for Capacity bytes without changing the size.
  void Reserve(int64_t Capacity);

  // The stream's bytes (all of them, whatever the position).
  uint8_t* Memory() { return FData.data(); }
  const uint8_t* Memory() const { return FData.data(); }
  const std::vector<uint8_t>& Bytes() const { return FData; }
  std::string AsString() const { return std::string(FData.begin(), FData.end()); }

  // Replaces the content with the rest of Source (from its position to its
  // end); the position is then 0.
  void LoadFromStream(TStream& Source);
  // Writes the whole content to Dest at Dest's position.
  void SaveToStream(TStream& Dest) const;

  // Replaces the content with the whole file; the position is then 0.
  // Raises EFileStreamError when the file cannot be opened or read; the
  // stream keeps its old content then.
  void LoadFromFile(const std::string& FileName);
  // Writes the whole content to a temporary file beside FileName and
  // renames it over FileName, so a failed save leaves the old file intact.
  // Raises EFileStreamError on failure.
  void SaveToFile(const std::string& FileName) const;

 private:
  std::vector<uint8_t> FData;
  int64_t FPosition = 0;
};
