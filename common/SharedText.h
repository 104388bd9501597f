#pragma once
// A short text held as one pointer to a shared copy: records that are held
// by the hundred thousand (section times, line crossings) carry car numbers,
// line names, flags and statuses, a handful of distinct values repeated in
// every entry. Each distinct value is kept once, for the life of the
// process, in a pool; an entry holds a pointer to it (8 bytes instead of a
// 32-byte std::string) and copying an entry copies the pointer.
//
// A text reads as a `const std::string&` wherever one is taken, compares
// with texts of any kind and takes any text on assignment. Texts longer than
// kPooledLength, or any new text once the pool holds kPoolLimit values, are
// held by the entry itself (a heap copy freed with it), so that a feed of
// ever-new values does not grow the pool without end.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>

class TSharedText {
 public:
  static constexpr size_t kPooledLength = 32;
  static constexpr size_t kPoolLimit = 1 << 16;

  TSharedText() = default;
  TSharedText(const char* text) { Assign(text ? std::string_view(text) : std::string_view()); }
  TSharedText(std::string_view text) { Assign(text); }
  TSharedText(const std::string& text) { Assign(text); }
  TSharedText(const TSharedText& other) { CopyFrom(other); }
  TSharedText(TSharedText&& other) noexcept : FBits(other.FBits) { other.FBits = 0; }
  ~TSharedText() { Release(); }

  TSharedText& operator=(const TSharedText& other) {
    if (this != &other) {
      Release();
      CopyFrom(other);
    }
    return *this;
  }
  TSharedText& operator=(TSharedText&& other) noexcept {
    if (this != &other) {
      Release();
      FBits = other.FBits;
      other.FBits = 0;
    }
    return *this;
  }
  TSharedText& operator=(std::string_view text) { return Replace(text); }
  TSharedText& operator=(const std::string& text) { return Replace(text); }
  TSharedText& operator=(const char* text) { return Replace(text ? std::string_view(text) : std::string_view()); }
  TSharedText& operator+=(std::string_view text) { return Replace(str() + std::string(text)); }

  const std::string& str() const {
    return FBits ? *reinterpret_cast<const std::string*>(FBits & ~kOwned) : EmptyText();
  }
  operator const std::string&() const { return str(); }
  operator std::string_view() const { return str(); }

  bool empty() const { return str().empty(); }
  size_t size() const { return str().size(); }
  size_t length() const { return str().size(); }
  const char* c_str() const { return str().c_str(); }
  const char* data() const { return str().data(); }
  char operator[](size_t i) const { return str()[i]; }
  char front() const { return str().front(); }
  char back() const { return str().back(); }
  std::string::const_iterator begin() const { return str().begin(); }
  std::string::const_iterator end() const { return str().end(); }
  std::string substr(size_t pos = 0, size_t count = std::string::npos) const { return str().substr(pos, count); }
  size_t find(std::string_view text, size_t pos = 0) const { return str().find(text, pos); }
  size_t find(char c, size_t pos = 0) const { return str().find(c, pos); }
  size_t rfind(std::string_view text, size_t pos = std::string::npos) const { return str().rfind(text, pos); }
  size_t rfind(char c, size_t pos = std::string::npos) const { return str().rfind(c, pos); }
  int compare(std::string_view text) const { return str().compare(text); }
  bool starts_with(std::string_view text) const { return str().starts_with(text); }
  bool starts_with(char c) const { return str().starts_with(c); }
  void clear() { Replace(std::string_view()); }

  // Whether the text is the pool's copy (false for the empty text and for a
  // text the entry holds itself).
  bool Pooled() const { return FBits != 0 && !(FBits & kOwned); }
  // Distinct values in the pool.
  static size_t PoolSize();

  friend bool operator==(const TSharedText& a, const TSharedText& b) {
    return a.FBits == b.FBits || a.str() == b.str();
  }
  friend bool operator==(const TSharedText& a, std::string_view b) { return a.str() == b; }
  friend bool operator==(const TSharedText& a, const std::string& b) { return a.str() == b; }
  friend bool operator==(const TSharedText& a, const char* b) { return a.str() == b; }
  friend std::strong_ordering operator<=>(const TSharedText& a, const TSharedText& b) { return a.str() <=> b.str(); }
  friend std::strong_ordering operator<=>(const TSharedText& a, std::string_view b) {
    return std::string_view(a.str()) <=> b;
  }
  friend std::strong_ordering operator<=>(const TSharedText& a, const std::string& b) { return a.str() <=> b; }
  friend std::strong_ordering operator<=>(const TSharedText& a, const char* b) {
    return std::string_view(a.str()) <=> std::string_view(b);
  }

  friend std::ostream& operator<<(std::ostream& out, const TSharedText& text);

  friend std::string operator+(const TSharedText& a, std::string_view b) { return a.str() + std::string(b); }
  friend std::string operator+(const TSharedText& a, const std::string& b) { return a.str() + b; }
  friend std::string operator+(const TSharedText& a, const char* b) { return a.str() + b; }
  friend std::string operator+(const TSharedText& a, char b) { return a.str() + b; }
  friend std::string operator+(const TSharedText& a, const TSharedText& b) { return a.str() + b.str(); }
  friend std::string operator+(const std::string& a, const TSharedText& b) { return a + b.str(); }
  friend std::string operator+(std::string&& a, const TSharedText& b) { return std::move(a) + b.str(); }
  friend std::string operator+(const char* a, const TSharedText& b) { return a + b.str(); }
  friend std::string operator+(char a, const TSharedText& b) { return a + b.str(); }

 private:
  static constexpr uintptr_t kOwned = 1;  // low bit: the entry holds its own copy

  static const std::string& EmptyText();
  void Assign(std::string_view text);
  TSharedText& Replace(std::string_view text) {
    // The new value is made before the old one goes: the text may be a view
    // of this entry's own copy.
    TSharedText next(text);
    *this = std::move(next);
    return *this;
  }
  void CopyFrom(const TSharedText& other) {
    FBits = other.FBits;
    if (FBits & kOwned) FBits = 0, Assign(other.str());
  }
  void Release() {
    if (FBits & kOwned) delete reinterpret_cast<std::string*>(FBits & ~kOwned);
    FBits = 0;
  }

  uintptr_t FBits = 0;  // 0: empty; else a std::string*, the low bit set when the entry owns it
};
