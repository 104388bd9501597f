/*
 * Converts lists of column titles between bytes on disk and UTF-8 strings, and reads and replaces
 * the file that holds them. Read takes the whole file in binary, then ParseColumnList picks the
 * decoding from the leading byte-order mark before it cuts the text into lines; Write goes the
 * other way through ColumnListBytes. TColumnList keeps no file content, just the name and the
 * default titles, so each call meets the disk as it is then. The file system calls pass an
 * error_code, so their failures do not throw.
 */
#include "windows/pitwall/core/ColumnList.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "common/Cp1252.h"

namespace {

void AppendUtf8(std::string& Out, uint32_t Code) {
  if (Code < 0x80) {
    Out += static_cast<char>(Code);
  } else if (Code < 0x800) {
    Out += static_cast<char>(0xC0 | (Code >> 6));
    Out += static_cast<char>(0x80 | (Code & 0x3F));
  } else if (Code < 0x10000) {
    Out += static_cast<char>(0xE0 | (Code >> 12));
    Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (Code & 0x3F));
  } else {
    Out += static_cast<char>(0xF0 | (Code >> 18));
    Out += static_cast<char>(0x80 | ((Code >> 12) & 0x3F));
    Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (Code & 0x3F));
  }
}

// Two code units above the 16-bit range are joined first: D83C DFC1 gives 0x10000 + (0x3C << 10) +
// 0x3C1 = 0x1F3C1, which AppendUtf8 writes as four bytes.
bool Utf16ToUtf8(std::string_view Bytes, bool BigEndian, std::string& Out) {
  if (Bytes.size() % 2 != 0) return false;
  for (size_t I = 0; I < Bytes.size(); I += 2) {
    const auto B0 = static_cast<unsigned char>(Bytes[I]);
    const auto B1 = static_cast<unsigned char>(Bytes[I + 1]);
    uint32_t Unit = BigEndian ? (B0 << 8 | B1) : (B1 << 8 | B0);
    // The bound on I + 3 makes sure a whole second unit is there before it is read.
    if (Unit >= 0xD800 && Unit < 0xDC00 && I + 3 < Bytes.size()) {
      const auto C0 = static_cast<unsigned char>(Bytes[I + 2]);
      const auto C1 = static_cast<unsigned char>(Bytes[I + 3]);
      const uint32_t Low = BigEndian ? (C0 << 8 | C1) : (C1 << 8 | C0);
      if (Low >= 0xDC00 && Low < 0xE000) {
        Unit = 0x10000 + ((Unit - 0xD800) << 10) + (Low - 0xDC00);
        I += 2;
      }
    }
    AppendUtf8(Out, Unit);
  }
  return true;
}

}  // namespace

bool ParseColumnList(std::string_view Bytes, std::vector<std::string>& Lines) {
  std::string Text;
  if (Bytes.starts_with("\xEF\xBB\xBF")) {
    Text = std::string(Bytes.substr(3));
  } else if (Bytes.starts_with("\xFF\xFE")) {
    if (!Utf16ToUtf8(Bytes.substr(2), false, Text)) return false;
  } else if (Bytes.starts_with("\xFE\xFF")) {
    if (!Utf16ToUtf8(Bytes.substr(2), true, Text)) return false;
  } else {
    Text = Cp1252ToUtf8(Bytes);
  }
  // Cleared only after the decoding worked, so a false return leaves the caller's Lines as they
  // were.
  Lines.clear();
  size_t Start = 0;
  // A line end closes its line and opens no further one: "CLS\r\nCar\r\n" gives two lines, while
  // an empty line in the middle is kept as an empty title.
  while (Start < Text.size()) {
    size_t End = Text.find('\n', Start);
    if (End == std::string::npos) End = Text.size();
    std::string Line = Text.substr(Start, End - Start);
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    Lines.push_back(std::move(Line));
    Start = End + 1;
  }
  return true;
}

std::string ColumnListBytes(const std::vector<std::string>& Titles) {
  std::string Out;
  for (const std::string& T : Titles) Out += Utf8ToCp1252(T) + "\r\n";
  return Out;
}

std::string DatedColumnListName(const std::string& FileName, const std::string& Date) {
  const std::filesystem::path P(FileName);
  return (P.parent_path() / (P.stem().string() + "_" + Date + P.extension().string())).string();
}

TColumnList::TColumnList(std::string FileName, std::vector<std::string> DefaultTitles)
    : FFileName(std::move(FileName)), FDefaults(std::move(DefaultTitles)) {}

bool TColumnList::Exists() const {
  std::error_code Ec;
  return std::filesystem::exists(FFileName, Ec);
}

bool TColumnList::Read(std::vector<std::string>& Titles, const std::string& Date) const {
  std::vector<std::string> Lines;
  bool Ok = false;
  std::error_code Ec;
  if (std::filesystem::is_regular_file(FFileName, Ec)) {
    std::ifstream In(FFileName, std::ios::binary);
    if (In) {
      std::stringstream S;
      S << In.rdbuf();
      Ok = !In.bad() && ParseColumnList(S.str(), Lines);
    }
  }
  // A missing file also comes here: the rename then fails, its error stays in Ec, and the result
  // is false with Titles untouched.
  if (!Ok) {
    const std::string Dated = DatedColumnListName(FFileName, Date);
    if (!std::filesystem::exists(Dated, Ec)) std::filesystem::rename(FFileName, Dated, Ec);
    return false;
  }
  for (size_t I = 0; I < Titles.size(); ++I) Titles[I] = I < Lines.size() ? Lines[I] : std::string();
  return true;
}

bool TColumnList::Write(const std::vector<std::string>& Titles) const {
  if (FFileName.empty()) return false;
  // The titles go to a second file first, so the old list stays whole while they are written. The
  // inner block ends before the rename because the stream must be closed by then.
  const std::string Temp = FFileName + ".tmp";
  {
    std::ofstream Out(Temp, std::ios::binary | std::ios::trunc);
    if (!Out) return false;
    const std::string Bytes = ColumnListBytes(Titles);
    Out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
    if (!Out) return false;
  }
  std::error_code Ec;
  std::filesystem::rename(Temp, FFileName, Ec);
  if (!Ec) return true;
  std::filesystem::remove(Temp, Ec);
  return false;
}

int TitleIndex(const std::vector<std::string>& Titles, std::string_view Title) {
  for (size_t I = 0; I < Titles.size(); ++I)
    if (Titles[I] == Title) return static_cast<int>(I);
  return -1;
}
