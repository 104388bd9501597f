#pragma once
// The column-list file of the pit-wall grids (".fields"): the titles of the
// title row, one per line from column 0, CR LF line ends, Windows-1252 on
// disk without a byte-order mark. A file with a UTF-8 or UTF-16 byte-order
// mark reads too. A file that cannot be read is moved aside to its dated
// name ("RunningOrder_2024-05-01.fields"), never over an existing one.
//
//   TColumnList L(DataFolder + "RunningOrder.fields", DefaultTitles);
//   std::vector<std::string> Titles = Grid titles;
//   L.Read(Titles, "2024-05-01");   // false: unreadable, moved aside, Titles kept
//   L.Write(Titles);
//
// Columns are found by their title text (TitleIndex), never by position.
// The sample widths: the width of a sample text in the grid's font plus 5
// pixels (SampleWidth).

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The titles of a column-list file's bytes: BOMs read, CR LF or LF lines.
// False when the text cannot be decoded (UTF-16 of an odd length).
bool ParseColumnList(std::string_view Bytes, std::vector<std::string>& Lines);
// The file's bytes for the titles: Windows-1252, every line ended by CR LF.
std::string ColumnListBytes(const std::vector<std::string>& Titles);

// The dated name of a column-list file: "Name.fields" -> "Name_<date>.fields"
// in the same folder.
std::string DatedColumnListName(const std::string& FileName, const std::string& Date);

class TColumnList {
 public:
  TColumnList(std::string FileName, std::vector<std::string> DefaultTitles);
  const std::string& FileName() const { return FFileName; }
  const std::vector<std::string>& DefaultTitles() const { return FDefaults; }
  bool Exists() const;
  // Reads the file into Titles (its size kept: line i into title i, lines
  // beyond the last title dropped, titles without a line emptied). When the
  // file cannot be read it is moved to its dated name (an existing file of
  // that name is kept and the unreadable one stays) and Titles are left as
  // they were: false.
  bool Read(std::vector<std::string>& Titles, const std::string& Date) const;
  // Writes the titles (through a temporary name); false when it cannot or
  // when the list has no file name (its folder is not known yet).
  bool Write(const std::vector<std::string>& Titles) const;

 private:
  std::string FFileName;
  std::vector<std::string> FDefaults;
};

// The index of the first title equal to Title, -1 when none.
int TitleIndex(const std::vector<std::string>& Titles, std::string_view Title);

// A column width from a sample text: the text's width plus 5 pixels.
inline int SampleWidth(const std::function<int(const std::string&)>& TextWidth, const std::string& Sample) {
  return (TextWidth ? TextWidth(Sample) : static_cast<int>(Sample.size()) * 7) + 5;
}
