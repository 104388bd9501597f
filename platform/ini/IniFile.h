#pragma once
// A Windows-style settings file ("[Section]" headers and key=value lines).
//
// Section and key names are matched without regard to ASCII case; keys and
// sections keep the order in which they were read or first written; values
// are written as key=value without spaces. Numbers are read and written
// without regard to the process locale. A missing file reads as empty; a
// replaced file is written to a temporary name and renamed over the old one.
// One object is not meant to be shared between threads without a lock.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class IniFile {
 public:
  // An empty, unnamed settings object (LoadFromString can fill it).
  IniFile();
  // Reads the file; a missing file gives an empty object that UpdateFile
  // creates. A file that exists but cannot be read also starts empty, and
  // LoadError says why.
  explicit IniFile(std::string fileName);
  ~IniFile();
  IniFile(IniFile&&) noexcept;
  IniFile& operator=(IniFile&&) noexcept;
  IniFile(const IniFile&) = delete;
  IniFile& operator=(const IniFile&) = delete;

  const std::string& FileName() const { return fileName_; }
  const std::string& LoadError() const { return loadError_; }

  // Replaces the contents with the text of a settings file.
  void LoadFromString(std::string_view text);
  // The contents as the text of a settings file.
  std::string ToString() const;

  std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
  // Whole numbers; text that is not one gives the default.
  int32_t ReadInteger(std::string_view section, std::string_view key, int32_t def) const;
  int64_t ReadInt64(std::string_view section, std::string_view key, int64_t def) const;
  // "1"/"0" (any non-zero number is true) and "True"/"False" in any case;
  // other text gives the default.
  bool ReadBool(std::string_view section, std::string_view key, bool def) const;
  // Decimal numbers with "." (a "," written by a comma locale is accepted too).
  double ReadFloat(std::string_view section, std::string_view key, double def) const;

  // Line breaks inside a value would start new lines of the file, so they
  // are written as blanks.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, int32_t value);
  void WriteInt64(std::string_view section, std::string_view key, int64_t value);
  void WriteBool(std::string_view section, std::string_view key, bool value);  // "1" / "0"
  // The shortest text that reads back as the same double, with ".".
  void WriteFloat(std::string_view section, std::string_view key, double value);

  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;
  // The keys of a section in file order (empty when the section is missing).
  std::vector<std::string> ReadSection(std::string_view section) const;
  // key / value pairs of a section in file order.
  std::vector<std::pair<std::string, std::string>> ReadSectionValues(std::string_view section) const;
  // The section names in file order.
  std::vector<std::string> ReadSections() const;

  void EraseSection(std::string_view section);
  void DeleteKey(std::string_view section, std::string_view key);
  void Clear();

  // Writes the contents to the file: to a temporary name in the same folder,
  // then renamed over the old file. False (with `error` set when given) when
  // the file has no name or cannot be written; the old file is then kept.
  bool UpdateFile(std::string* error = nullptr);

 private:
  struct Impl;
  std::string fileName_;
  std::string loadError_;
  std::unique_ptr<Impl> impl_;
};
