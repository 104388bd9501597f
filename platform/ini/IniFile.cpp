/*
 * Keeps INI settings in memory in a SimpleIni object and moves them to and from a file. The
 * constructor loads the file, the readers look a value up and fall back to the caller's default,
 * and the typed writers turn their value into text and go through WriteString. Writes and
 * deletions change memory only; UpdateFile puts the result of ToString on disk. Keys are escaped
 * on the way in and unescaped when listed, while section names are used as they are.
 */
#include "platform/ini/IniFile.h"
#include "platform/ini/IniNames.h"

// Debian ships the template bodies behind SI_IMPLEMENTATION; this is the one
// file that includes them.
#define SI_IMPLEMENTATION
#include <SimpleIni.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <list>

// The three flags mean UTF-8 text, no repeated keys in a section and no multi-line values. Without
// spaces an entry is saved as "key=value".
struct IniFile::Impl {
  CSimpleIniA ini{true, false, false};
  Impl() { ini.SetSpaces(false); }
};

namespace {

using EntryList = CSimpleIniA::TNamesDepend;

// SimpleIni wants zero-terminated strings, which a string_view does not promise. The temporary
// lives until the end of the calling statement, long enough for a lookup.
std::string Str(std::string_view v) { return std::string(v); }
// Every key passes the file's one reversible key escape.
std::string Key(std::string_view v) { return IniEscapeKey(v); }

// A value must stay on its own line of the file.
std::string OneLine(std::string_view v) {
  // With multi-line values off, a line break would end the value and the rest would be read as a
  // new entry. Each break character becomes one space, so CR LF turns into two.
  std::string out(v);
  for (char& c : out)
    if (c == '\r' || c == '\n') c = ' ';
  return out;
}

// Locale-independent number reading. The platform layer sits below the
// common utilities, so it keeps its own few lines for this.
std::string_view TrimBlanks(std::string_view v) {
  while (!v.empty() && static_cast<unsigned char>(v.front()) <= 32) v.remove_prefix(1);
  while (!v.empty() && static_cast<unsigned char>(v.back()) <= 32) v.remove_suffix(1);
  return v;
}

// from_chars takes no leading "+", hence its removal here. The whole trimmed text must be used up,
// so "12abc" fails, and so does a number too large for T, such as 3000000000 for int32_t.
template <typename T>
bool ParseInt(std::string_view text, T& out) {
  std::string_view v = TrimBlanks(text);
  if (!v.empty() && v.front() == '+') v.remove_prefix(1);
  if (v.empty() || v.front() == '+') return false;
  const auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
  return ec == std::errc() && ptr == v.data() + v.size();
}

// Accepts one decimal separator and rewrites it to the point that from_chars expects, whatever the
// locale. With ',' the text "1,5" gives 1.5, "1.5" is refused, and "1,2,3" fails because parsing
// stops at the second point.
bool ParseFloat(std::string_view text, char separator, double& out) {
  std::string v(TrimBlanks(text));
  if (!v.empty() && v[0] == '+') {
    v.erase(0, 1);
    if (!v.empty() && v[0] == '-') return false;
  }
  const size_t start = (!v.empty() && v[0] == '-') ? 1 : 0;
  if (start >= v.size()) return false;
  // Digits with one separator and an optional exponent; no "inf" or "nan".
  const char first = v[start];
  if (!std::isdigit(static_cast<unsigned char>(first)) && first != separator) return false;
  for (char& c : v) {
    if (c == separator)
      c = '.';
    else if (c == '.')
      return false;  // a point where the separator is a comma
  }
  const auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
  return ec == std::errc() && ptr == v.data() + v.size();
}


std::string SystemError(const std::string& what, int err) { return what + ": " + std::strerror(err); }

}  // namespace

IniFile::IniFile() : impl_(std::make_unique<Impl>()) {}

IniFile::IniFile(std::string fileName) : fileName_(std::move(fileName)), impl_(std::make_unique<Impl>()) {
  std::ifstream in(fileName_, std::ios::binary);
  if (!in) {
    // A file that does not exist yet is no error: the settings just start empty.
    if (errno != ENOENT) loadError_ = SystemError("Cannot open settings file \"" + fileName_ + "\"", errno);
    return;
  }
  // A read error (a folder in the file's place) throws from the stream
  // buffer rather than setting badbit.
  std::string text;
  try {
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::exception& e) {
    loadError_ = "Cannot read settings file \"" + fileName_ + "\": " + e.what();
    return;
  }
  if (in.bad()) {
    loadError_ = "Cannot read settings file \"" + fileName_ + "\"";
    return;
  }
  // Parsing starts only after the whole file has been read, so a failed read leaves the settings
  // empty, not half filled.
  LoadFromString(text);
}

// The destructor and moves are defined here, where Impl is a complete type. A moved-from object
// has no Impl left and may only be destroyed or assigned to.
IniFile::~IniFile() = default;
IniFile::IniFile(IniFile&&) noexcept = default;
IniFile& IniFile::operator=(IniFile&&) noexcept = default;

void IniFile::LoadFromString(std::string_view text) {
  // LoadData adds to what is already there, so the reset makes this a replacement and not a merge.
  impl_->ini.Reset();
  if (impl_->ini.LoadData(text.data(), text.size()) < 0) loadError_ = "Cannot parse settings \"" + fileName_ + "\"";
}

std::string IniFile::ToString() const {
  std::string raw;
  impl_->ini.Save(raw, false);
  // One blank line between sections (the library writes two).
  std::string out;
  out.reserve(raw.size());
  size_t newlines = 0;
  for (char c : raw) {
    // Counts the line feeds in a row: the first ends a line, the second makes the blank line, and
    // further ones are dropped.
    newlines = c == '\n' ? newlines + 1 : 0;
    if (newlines <= 2) out.push_back(c);
  }
  return out;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
  // The null default tells a missing key from an empty value: a key stored with no text returns
  // "", not def.
  const char* v = impl_->ini.GetValue(Str(section).c_str(), Key(key).c_str(), nullptr);
  return v ? std::string(v) : std::string(def);
}

int32_t IniFile::ReadInteger(std::string_view section, std::string_view key, int32_t def) const {
  const char* v = impl_->ini.GetValue(Str(section).c_str(), Key(key).c_str(), nullptr);
  int32_t n = 0;
  // A missing key, an empty value, stray characters and an out-of-range number all end in def.
  return v && ParseInt(v, n) ? n : def;
}

int64_t IniFile::ReadInt64(std::string_view section, std::string_view key, int64_t def) const {
  const char* v = impl_->ini.GetValue(Str(section).c_str(), Key(key).c_str(), nullptr);
  int64_t n = 0;
  return v && ParseInt(v, n) ? n : def;
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
  const char* v = impl_->ini.GetValue(Str(section).c_str(), Key(key).c_str(), nullptr);
  if (!v) return def;
  // The words are tried first, then a whole number, where anything but 0 is true: "2" gives true
  // and "yes" gives def.
  const std::string_view text = TrimBlanks(v);
  if (IniNamesEqual(text, "True")) return true;
  if (IniNamesEqual(text, "False")) return false;
  int64_t n = 0;
  return ParseInt(text, n) ? n != 0 : def;
}

double IniFile::ReadFloat(std::string_view section, std::string_view key, double def) const {
  const char* v = impl_->ini.GetValue(Str(section).c_str(), Key(key).c_str(), nullptr);
  if (!v) return def;
  double d = 0;
  // The point is tried before the comma, so both "1.5" and "1,5" read as 1.5. "1,234" reads as
  // 1.234, and "1,234.5" fails both ways and gives def.
  if (ParseFloat(v, '.', d) || ParseFloat(v, ',', d)) return d;
  return def;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  // Adds the key or replaces its value; the section is created when needed.
  impl_->ini.SetValue(Str(section).c_str(), Key(key).c_str(), OneLine(value).c_str());
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
  WriteString(section, key, std::to_string(value));
}

void IniFile::WriteInt64(std::string_view section, std::string_view key, int64_t value) {
  WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

void IniFile::WriteFloat(std::string_view section, std::string_view key, double value) {
  char buf[64];
  // to_chars gives the shortest text that reads back as the same double, with a point in any
  // locale: 0.1 is stored as "0.1".
  const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value);
  WriteString(section, key, ec == std::errc() ? std::string_view(buf, static_cast<size_t>(ptr - buf)) : "0");
}

bool IniFile::SectionExists(std::string_view section) const { return impl_->ini.SectionExists(Str(section).c_str()); }

bool IniFile::ValueExists(std::string_view section, std::string_view key) const {
  return impl_->ini.KeyExists(Str(section).c_str(), Key(key).c_str());
}

std::vector<std::string> IniFile::ReadSection(std::string_view section) const {
  EntryList keys;
  impl_->ini.GetAllKeys(Str(section).c_str(), keys);
  // Sorting by load order gives the keys in the order of the file. A section that does not exist
  // gives an empty list.
  keys.sort(CSimpleIniA::Entry::LoadOrder());
  std::vector<std::string> out;
  out.reserve(keys.size());
  for (const auto& k : keys) out.emplace_back(IniUnescapeKey(k.pItem));
  return out;
}

std::vector<std::pair<std::string, std::string>> IniFile::ReadSectionValues(std::string_view section) const {
  std::vector<std::pair<std::string, std::string>> out;
  const std::string name = Str(section);
  EntryList keys;
  impl_->ini.GetAllKeys(name.c_str(), keys);
  keys.sort(CSimpleIniA::Entry::LoadOrder());
  for (const auto& k : keys) {
    // pItem is the key as stored, already escaped, so it goes to the lookup directly; passing it
    // through Key would escape it a second time.
    const char* v = impl_->ini.GetValue(name.c_str(), k.pItem, "");
    out.emplace_back(IniUnescapeKey(k.pItem), v ? v : "");
  }
  return out;
}

std::vector<std::string> IniFile::ReadSections() const {
  EntryList sections;
  impl_->ini.GetAllSections(sections);
  sections.sort(CSimpleIniA::Entry::LoadOrder());
  std::vector<std::string> out;
  out.reserve(sections.size());
  for (const auto& s : sections) out.emplace_back(s.pItem);
  return out;
}

// A null key makes the library delete the section with all its entries.
void IniFile::EraseSection(std::string_view section) { impl_->ini.Delete(Str(section).c_str(), nullptr); }

void IniFile::DeleteKey(std::string_view section, std::string_view key) {
  impl_->ini.Delete(Str(section).c_str(), Key(key).c_str());
}

void IniFile::Clear() { impl_->ini.Reset(); }

// Writes a temporary file beside the target and renames it over the old one last, so a failure at
// any step leaves the old file in place.
bool IniFile::UpdateFile(std::string* error) {
  auto fail = [error](std::string message) {
    if (error) *error = std::move(message);
    return false;
  };
  if (fileName_.empty()) return fail("The settings have no file name");
  const std::string text = ToString();

  // Keep the old file's permissions; a new file gets rw-r--r--.
  mode_t mode = 0644;
  struct stat st {};
  // The mask drops the file type bits of st_mode and keeps the permission bits.
  if (::stat(fileName_.c_str(), &st) == 0) mode = st.st_mode & 07777;

  std::string temp = fileName_ + ".XXXXXX";
  // mkstemp replaces the X's with a unique ending and creates the file for its owner only, which
  // is why the mode is set afterwards.
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return fail(SystemError("Cannot create a temporary file for \"" + fileName_ + "\"", errno));
  (void)::fchmod(fd, mode);  // best effort: the contents matter more
  bool ok = true;
  size_t done = 0;
  while (ok && done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  // errno is saved at once, since the close and unlink calls below may overwrite it; the first
  // failure is the one reported.
  int err = ok ? 0 : errno;
  // The data must reach the disk before the rename, or a crash could leave the settings name on an
  // incomplete file.
  if (ok && ::fsync(fd) != 0) ok = false, err = errno;
  // The descriptor is closed even after a failed write, but then its result does not replace the
  // earlier error.
  if (::close(fd) != 0 && ok) ok = false, err = errno;
  if (ok && std::rename(temp.c_str(), fileName_.c_str()) != 0) ok = false, err = errno;
  if (!ok) {
    ::unlink(temp.c_str());
    return fail(SystemError("Cannot write settings file \"" + fileName_ + "\"", err));
  }
  return true;
}
