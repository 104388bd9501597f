#pragma once
// A printed PDF read back with poppler's tools (poppler-utils): its text
// (pdftotext, the layout kept), its page count (pdfinfo) and a page as a
// picture (pdftoppm). Empty results when the tools are missing.
//
//   if (!HavePdfTools()) GTEST_SKIP() << "poppler-utils is missing";
//   EXPECT_NE(PdfText(File).find("F4 - Best Lap Analysis"), std::string::npos);

#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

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

// The words of a PDF's page (from 1) with their boxes in points, as
// pdftotext -bbox gives them.
struct TPdfWord {
  std::string Text;
  double X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
};
inline std::vector<TPdfWord> PdfWords(const std::string& Path, int Page) {
  const std::string Html = CommandOutput("pdftotext -bbox -f " + std::to_string(Page) + " -l " + std::to_string(Page) +
                                         " " + QuotedPath(Path) + " - 2>/dev/null");
  std::vector<TPdfWord> Out;
  const auto Attr = [](const std::string& Tag, const char* Name) {
    const size_t At = Tag.find(std::string(Name) + "=\"");
    return At == std::string::npos ? 0.0 : std::atof(Tag.c_str() + At + std::strlen(Name) + 2);
  };
  for (size_t At = Html.find("<word "); At != std::string::npos; At = Html.find("<word ", At + 1)) {
    const size_t Close = Html.find('>', At), End = Html.find("</word>", At);
    if (Close == std::string::npos || End == std::string::npos) break;
    const std::string Tag = Html.substr(At, Close - At);
    // The font's ligatures read as their letters; the markup's entities
    // as their characters.
    std::string Text = Html.substr(Close + 1, End - Close - 1);
    const std::pair<const char*, const char*> Spelled[] = {{"\xEF\xAC\x80", "ff"}, {"\xEF\xAC\x81", "fi"},
                                                           {"\xEF\xAC\x82", "fl"}, {"&amp;", "&"},
                                                           {"&lt;", "<"},             {"&gt;", ">"},
                                                           {"&quot;", "\""},         {"&apos;", "'"}};
    for (const auto& [From, To] : Spelled)
      for (size_t P = Text.find(From); P != std::string::npos; P = Text.find(From, P + std::strlen(To)))
        Text.replace(P, std::strlen(From), To);
    Out.push_back({Text, Attr(Tag, "xMin"), Attr(Tag, "yMin"), Attr(Tag, "xMax"), Attr(Tag, "yMax")});
  }
  return Out;
}

// Whether a word prints whole on the page's picture (rendered at Dpi): ink
// in each half of its box, left and right, top and bottom. A word cut by a
// box too small for it keeps its text for pdftotext but loses a half.
inline bool PrintedWhole(const QImage& Picture, const TPdfWord& W, int Dpi) {
  const double K = Dpi / 72.0;
  const QRect Box(QPoint(int(W.X0 * K), int(W.Y0 * K)), QPoint(int(W.X1 * K), int(W.Y1 * K)));
  const auto Ink = [&Picture](const QRect& R) {
    for (int Y = std::max(0, R.top()); Y <= std::min(Picture.height() - 1, R.bottom()); ++Y)
      for (int X = std::max(0, R.left()); X <= std::min(Picture.width() - 1, R.right()); ++X)
        if (qGray(Picture.pixel(X, Y)) < 160) return true;
    return false;
  };
  const QPoint C = Box.center();
  return Ink(QRect(Box.topLeft(), QPoint(C.x(), Box.bottom()))) && Ink(QRect(QPoint(C.x(), Box.top()), Box.bottomRight())) &&
         Ink(QRect(Box.topLeft(), QPoint(Box.right(), C.y()))) && Ink(QRect(QPoint(Box.left(), C.y()), Box.bottomRight()));
}

// Every word of two or more letters or digits on every page of a PDF
// prints whole (PrintedWhole at Dpi); Needed words must each be found.
// Returns the page words seen, for further checks.
inline std::vector<TPdfWord> ExpectPagesPrintWhole(const std::string& Path, const std::vector<std::string>& Needed,
                                                   int Dpi = 100) {
  std::vector<TPdfWord> All;
  const int Pages = PdfPages(Path);
  EXPECT_GE(Pages, 1) << Path;
  for (int Page = 1; Page <= Pages; ++Page) {
    const QImage Picture = PdfPagePicture(Path, Page, Dpi);
    EXPECT_FALSE(Picture.isNull()) << "page " << Page;
    if (Picture.isNull()) continue;
    for (const TPdfWord& W : PdfWords(Path, Page)) {
      All.push_back(W);
      const auto Signs = std::count_if(W.Text.begin(), W.Text.end(), [](unsigned char C) { return std::isalnum(C); });
      if (Signs >= 2) {
        EXPECT_TRUE(PrintedWhole(Picture, W, Dpi)) << "\"" << W.Text << "\" is cut on page " << Page;
      }
    }
  }
  for (const std::string& N : Needed)
    EXPECT_TRUE(std::any_of(All.begin(), All.end(), [&N](const TPdfWord& W) { return W.Text == N; }))
        << "\"" << N << "\" is not printed whole as a word" << [&] {
             std::string Near;
             for (const TPdfWord& W : All)
               if (W.Text.find(N.substr(0, 3)) != std::string::npos) Near += " " + W.Text;
             return Near;
           }();
  return All;
}
