/*
 * Turns grid cells, read through IGridCells, into CSV or clipboard text, and puts CSV text on
 * disk. The two grid functions walk rows, then columns, and only build a string. WriteCsvFile is a
 * separate step that takes finished text, settles the file name, recodes the text and swaps the
 * result in by a rename. No state is kept between calls.
 */
#include "platform/export/GridText.h"

#include "common/Cp1252.h"
#include "common/StringHelpers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

std::string CsvSafeField(std::string_view Text) {
  if (Text.empty()) return std::string(Text);
  const char First = Text[0];
  // A plus sign counts only before a letter: "+A1" becomes "'+A1" while "+5" stays a number. The
  // size test keeps a lone "+" from reading Text[1].
  const bool Formula = First == '=' || First == '@' || First == '\t' ||
                       (First == '+' && Text.size() > 1 && std::isalpha(static_cast<unsigned char>(Text[1])));
  if (!Formula) return std::string(Text);
  return "'" + std::string(Text);
}

std::string GridCsvText(const IGridCells& Grid) {
  std::string Out;
  const int Cols = Grid.ColCount();
  for (int R = 0; R < Grid.RowCount(); ++R) {
    if (Cols > 0) Out += CsvSafeField(Grid.Cell(0, R));
    for (int C = 1; C < Cols; ++C) {
      // Column 0 is written whatever its width, so the comma can go before each later shown
      // column. Widths 0, 50, 0, 40 over a, b, c, d give "a,b,d".
      if (Grid.ColWidth(C) <= 0) continue;
      Out += ',';
      Out += CsvSafeField(Grid.Cell(C, R));
    }
    Out += "\r\n";
  }
  return Out;
}

std::string CsvFileName(const std::string& FileName) {
  const std::filesystem::path P(FileName);
  // Only the last path part counts: "v1.2/laps" becomes "v1.2/laps.csv". "laps." has the extension
  // "." and gets just "csv".
  if (P.has_extension() && P.extension() != ".") return FileName;
  if (!FileName.empty() && FileName.back() == '.') return FileName + "csv";
  return FileName + ".csv";
}

bool WriteCsvFile(const std::string& FileName, std::string_view Utf8Text, std::string* Error) {
  const std::string Name = CsvFileName(FileName);
  const std::string Bytes = Utf8ToCp1252(Utf8Text);
  const std::string Temp = Name + ".tmp~";
  // For use only once the temporary file is this call's own, because it deletes it; a failed open
  // returns without it.
  auto Fail = [&](const std::string& What) {
    if (Error) *Error = "Cannot write " + Name + ": " + What;
    ::unlink(Temp.c_str());
    return false;
  };
  // The temporary file is always made anew: a link planted under its name
  // is never written through, and a left-over file or link of that name
  // (never a folder) is removed first.
  const int Flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int Fd = ::open(Temp.c_str(), Flags, 0644);
  if (Fd < 0 && errno == EEXIST) {
    struct stat St {};
    if (::lstat(Temp.c_str(), &St) == 0 && (S_ISREG(St.st_mode) || S_ISLNK(St.st_mode)) && ::unlink(Temp.c_str()) == 0)
      Fd = ::open(Temp.c_str(), Flags, 0644);
    else
      errno = EEXIST;
  }
  if (Fd < 0) {
    const std::string Why = std::strerror(errno);
    if (Error) *Error = "Cannot write " + Name + ": " + Why;
    return false;
  }
  size_t Done = 0;
  // write may take fewer bytes than asked, so the loop goes on from what was taken.
  while (Done < Bytes.size()) {
    const ssize_t N = ::write(Fd, Bytes.data() + Done, Bytes.size() - Done);
    if (N < 0) {
      if (errno == EINTR) continue;
      const std::string Why = std::strerror(errno);
      ::close(Fd);
      return Fail(Why);
    }
    Done += static_cast<size_t>(N);
  }
  // close can report a late write error, so it is checked before the rename, up to which the old
  // file is untouched.
  if (::close(Fd) != 0) return Fail(std::strerror(errno));
  if (std::rename(Temp.c_str(), Name.c_str()) != 0) return Fail(std::strerror(errno));
  return true;
}

namespace {
bool IsDigit(char C) { return C >= '0' && C <= '9'; }
}  // namespace

std::string StripCellMarkers(std::string_view ColumnTitle, std::string_view Text) {
  std::string Out(Text);
  if (Out.empty()) return Out;
  static const char* const Kept[] = {"NAME", "DRIVER", "DIFF", "GAP", "STATUS", "QSTATUS", "CLASS"};
  const std::string Title = UpperCase(ColumnTitle);
  for (const char* K : Kept)
    if (Title == K) return Out;
  if (!IsDigit(Out.front()) && !IsDigit(Out.back())) return Out;
  // One of each letter goes: "R12.5*" becomes "12.5", but "T12.5T" keeps its second T.
  for (const char Marker : std::string_view("TWAXYR*PKC")) {
    const size_t At = Out.find(Marker);
    if (At != std::string::npos) Out.erase(At, 1);
  }
  return Out;
}

std::string GridClipboardText(const IGridCells& Grid, bool StripMarkers, std::string_view Separator) {
  const std::string Sep = Separator.empty() ? std::string("\t") : std::string(Separator);
  const int Cols = Grid.ColCount();
  std::string Out;
  for (int R = 0; R < Grid.RowCount(); ++R) {
    if (R > 0) Out += '\r';
    for (int C = 0; C < Cols; ++C) {
      if (Grid.ColWidth(C) <= 0) continue;
      std::string Text = Grid.Cell(C, R);
      if (StripMarkers && R > 0 && C > 0) Text = StripCellMarkers(Grid.Cell(C, 0), Text);
      Out += Text;
      // The test is on the grid's last column, not the last shown one: with widths 50, 50, 0 a row
      // ends with a separator.
      if (C < Cols - 1) Out += Sep;
    }
  }
  return Out;
}
