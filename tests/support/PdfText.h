#pragma once
// A printed PDF read back with poppler's tools (poppler-utils): its text
// (pdftotext, the layout kept), its page count (pdfinfo) and a page as a
// picture (pdftoppm). Empty results when the tools are missing.
//
//   if (!HavePdfTools()) GTEST_SKIP() << "poppler-utils is missing";
//   EXPECT_NE(PdfText(File).find("F4 - Best Lap Analysis"), std::string::npos);

#include <QImage>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

inline bool HavePdfTools() {
  return std::system("command -v pdftotext >/dev/null 2>&1 && command -v pdftoppm >/dev/null 2>&1 && "
                     "command -v pdfinfo >/dev/null 2>&1") == 0;
}

// The output of a command line (its standard output only).
inline std::string CommandOutput(const std::string& Command) {
  std::string Out;
  if (FILE* P = ::popen(Command.c_str(), "r")) {
    char Buffer[4096];
    size_t N = 0;
    while ((N = std::fread(Buffer, 1, sizeof Buffer, P)) > 0) Out.append(Buffer, N);
    ::pclose(P);
  }
  return Out;
}

inline std::string QuotedPath(const std::string& Path) { return "'" + Path + "'"; }

inline std::string PdfText(const std::string& Path) {
  return CommandOutput("pdftotext -layout " + QuotedPath(Path) + " - 2>/dev/null");
}

inline int PdfPages(const std::string& Path) {
  const std::string Info = CommandOutput("pdfinfo " + QuotedPath(Path) + " 2>/dev/null");
  const size_t At = Info.find("Pages:");
  return At == std::string::npos ? 0 : std::atoi(Info.c_str() + At + 6);
}

// Page Page (from 1) at Dpi dots per inch.
inline QImage PdfPagePicture(const std::string& Path, int Page, int Dpi) {
  const std::string Base = Path + ".page";
  const std::string Command = "pdftoppm -png -singlefile -r " + std::to_string(Dpi) + " -f " + std::to_string(Page) +
                              " -l " + std::to_string(Page) + " " + QuotedPath(Path) + " " + QuotedPath(Base) +
                              " 2>/dev/null";
  if (std::system(Command.c_str()) != 0) return {};
  QImage Picture(QString::fromStdString(Base + ".png"));
  std::error_code Ec;
  std::filesystem::remove(Base + ".png", Ec);
  return Picture;
}
