/*
 * Draws string and data grids page by page through the QPainter of a print job, which writes to a
 * QPrinter or to a list of images. A job has to be begun before a grid routine draws, because
 * fonts are measured on its device, and ended afterwards; the routines themselves ask for further
 * pages and leave the pen position where they stopped. Box sizes come from the job's resolution,
 * its font metrics and the shared margins in inches. When a printer job ends, a PDF file is read
 * back to judge it, and a failure gives the printer a new engine.
 */
#include "platform/ui/GridPrint.h"

#include "common/Colors.h"
#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "common/TimeText.h"
#include "platform/export/Dataset.h"
#include "platform/ini/IniFile.h"
#include "platform/prompts/UserPrompts.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/StringGrid.h"

#include <QFontMetrics>
#include <QPaintEngine>
#include <QPrinter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

TPrintMargins PrintMargins;

namespace {
// A number as the locale writes it, in its shortest form.
std::string LocaleNumber(double Value) {
  char Buffer[64];
  // Fifteen significant digits hide binary rounding and trailing zeros: 0.1 + 0.2 is written 0.3,
  // not 0.30000000000000004.
  std::snprintf(Buffer, sizeof Buffer, "%.15g", Value);
  std::string Text = Buffer;
  // SetPrintMargins parses answers with this same separator, so a default accepted unchanged reads
  // back as a number.
  const char Sep = LocaleDecimalSeparator();
  for (char& C : Text)
    if (C == '.') C = Sep;
  return Text;
}
}  // namespace

void SetPrintMargins(IUserPrompts& Prompts) {
  double* const Values[] = {&PrintMargins.Top, &PrintMargins.Left, &PrintMargins.Bottom, &PrintMargins.Right};
  const char* const Prompt[] = {"Top Margin (inches)", "Left Margin (inches)", "Bottom Margin (inches)",
                                "Right Margin (inches)"};
  for (int I = 0; I < 4; ++I) {
    const std::string Answer = Prompts.InputBox("Set Print Margins", Prompt[I], LocaleNumber(*Values[I]));
    double V = 0;
    if (!TryStrToFloat(Trim(Answer), V, LocaleDecimalSeparator())) return;
    *Values[I] = V;
  }
}

// A printer.
TPrinterJob::TPrinterJob(QPrinter& Printer) : FPrinter(Printer) {}
TPrinterJob::~TPrinterJob() {
  if (FPainter.isActive()) FPainter.end();
}
bool TPrinterJob::BeginDoc(const std::string& Title) {
  FTitle = Title;
  FFailure.clear();
  FPages = 1;
  const bool Pdf = FPrinter.outputFormat() == QPrinter::PdfFormat;
  const std::string File = FPrinter.outputFileName().toStdString();
  // Without a printer Qt prints to a PDF; with no file named its engine
  // would start and stay active, refusing every later change.
  if (Pdf && File.empty()) {
    FFailure = "no printer is available and no PDF file was chosen";
    return false;
  }
  // Qt takes the name only while the printer is idle, so it is set before the painter begins. A
  // later SetTitle by a grid routine changes the title in failure messages, not this document
  // name.
  FPrinter.setDocName(QString::fromStdString(Title));
  if (FPainter.begin(&FPrinter)) return true;
  // An engine left active by the failed start is ended, so the printer
  // takes the next job and its settings can change again.
  RestartPrinter(FPrinter);
  FFailure = Pdf ? "the file " + File + " cannot be written"
                 : "the printer " + FPrinter.printerName().toStdString() + " cannot start the job";
  return false;
}
bool TPrinterJob::NewPage() {
  ++FPages;
  return FPrinter.newPage();
}
bool TPrinterJob::EndDoc() {
  // After a BeginDoc that failed this returns at once and leaves FFailure alone, so the reason for
  // the failed start is still there to show.
  if (!FPainter.isActive()) return false;
  // The painter has to end first: that finishes the file, and only then can it be read back and
  // judged.
  FFailure = FPainter.end() ? PrintedOutputFailure(FPrinter) : "the printer did not take the whole job";
  if (FFailure.empty()) return true;
  RestartPrinter(FPrinter);
  return false;
}
bool TPrinterJob::Abort() {
  FAborted = true;
  // Cancelled before the painter ends, since ending it first would complete the job and send it.
  // The output is not checked here.
  const bool Done = FPrinter.abort();
  if (FPainter.isActive()) FPainter.end();
  return Done;
}
// The paint rectangle is the page less its unprintable edges: 8.5 inches with edges of 0.25 at 600
// dpi give a width of 4800 and a left offset of 150.
int TPrinterJob::PageWidth() const { return FPrinter.pageLayout().paintRectPixels(FPrinter.resolution()).width(); }
int TPrinterJob::PageHeight() const { return FPrinter.pageLayout().paintRectPixels(FPrinter.resolution()).height(); }
int TPrinterJob::DpiX() const { return FPrinter.resolution(); }
int TPrinterJob::DpiY() const { return FPrinter.resolution(); }
int TPrinterJob::OffsetX() const { return FPrinter.pageLayout().paintRectPixels(FPrinter.resolution()).left(); }
int TPrinterJob::OffsetY() const { return FPrinter.pageLayout().paintRectPixels(FPrinter.resolution()).top(); }
QPaintDevice* TPrinterJob::Device() { return &FPrinter; }

// Pages as pictures.
TImagePrintJob::TImagePrintJob(QSize PageSize, int Dpi) : FSize(PageSize), FDpi(Dpi) {}
TImagePrintJob::~TImagePrintJob() {
  if (FPainter.isActive()) FPainter.end();
}
void TImagePrintJob::StartImage() {
  QImage Page(FSize, QImage::Format_RGB32);
  Page.fill(Qt::white);
  // Images keep their resolution per metre: 96 dpi / 0.0254 rounds to 3780. Fonts sized in points
  // are scaled by it, so texts measure as they would on paper at FDpi.
  const int PerMetre = static_cast<int>(std::lround(FDpi / 0.0254));
  Page.setDotsPerMeterX(PerMetre);
  Page.setDotsPerMeterY(PerMetre);
  // The painter must be inactive here, as push_back may move the images, including one it was
  // painting on.
  FImages.push_back(std::move(Page));
  FPainter.begin(&FImages.back());
  ++FPages;
}
bool TImagePrintJob::BeginDoc(const std::string& Title) {
  FTitle = Title;
  FImages.clear();
  // StartImage counts the page it adds, so the count is 1 when BeginDoc returns.
  FPages = 0;
  StartImage();
  return true;
}
bool TImagePrintJob::NewPage() {
  // Read before the painter ends, because begin on the next image resets them to defaults. Font,
  // pen and brush are carried over; a clip or transform set by the caller is not.
  QFont Font = FPainter.font();
  QPen Pen = FPainter.pen();
  QBrush Brush = FPainter.brush();
  if (FPainter.isActive()) FPainter.end();
  StartImage();
  FPainter.setFont(Font);
  FPainter.setPen(Pen);
  FPainter.setBrush(Brush);
  return true;
}
bool TImagePrintJob::EndDoc() { return FPainter.isActive() ? FPainter.end() : false; }
// Points into FImages, so it must be fetched again after a NewPage or BeginDoc; null until the
// first page exists.
QPaintDevice* TImagePrintJob::Device() { return FImages.empty() ? nullptr : &FImages.back(); }

std::string NotPrintedText(const std::string& Title, const std::string& Why) {
  return "Not printed: " + (Title.empty() ? std::string("the job") : Title) + ": " +
         (Why.empty() ? std::string("the printer could not print it") : Why) + ".";
}

std::string PrintFailedText(const TPrintJob& Job) { return NotPrintedText(Job.Title(), Job.Failure()); }

std::string PdfFileFailure(const std::string& File) {
  const std::string Cut = "the file " + File + " was not written whole";
  std::error_code Error;
  const auto Size = std::filesystem::file_size(File, Error);
  // A document holds its head, a page and its cross-reference table:
  // anything near empty was cut.
  constexpr std::uintmax_t kSmallest = 64;
  std::string Head, Tail;
  // A missing file sets Error and skips the reading. The minimum size also ensures that the five
  // head bytes are there to read.
  if (!Error && Size >= kSmallest) {
    std::ifstream In(File, std::ios::binary);
    Head.resize(5);
    In.read(Head.data(), 5);
    // A file shorter than 1024 bytes is taken whole: 300 bytes give a Tail of 300, and the seek
    // goes back just as far, never past the start.
    Tail.resize(std::min<std::uintmax_t>(Size, 1024));
    In.seekg(-static_cast<std::streamoff>(Tail.size()), std::ios::end);
    In.read(Tail.data(), static_cast<std::streamsize>(Tail.size()));
    // A file that did not open or came up short counts as cut, whatever part of it was read.
    if (!In) Tail.clear();
  }
  if (!Error && Head == "%PDF-" && Tail.find("startxref") != std::string::npos &&
      Tail.find("%%EOF") != std::string::npos)
    return {};
  const std::filesystem::path Folder = std::filesystem::path(File).parent_path();
  // A bare file name has no parent path and lies in the current folder. The call also resets
  // Error, so the test after it concerns the disk query and not the earlier file size.
  const auto Space = std::filesystem::space(Folder.empty() ? std::filesystem::path(".") : Folder, Error);
  if (!Error && Space.available == 0) return Cut + " (its disk is full)";
  return Cut;
}

std::string PrintedOutputFailure(const QPrinter& Printer) {
  // A printer's own spooler tells nothing back to Qt: what it took counts.
  if (Printer.outputFormat() != QPrinter::PdfFormat) return {};
  return PdfFileFailure(Printer.outputFileName().toStdString());
}

void RestartPrinter(QPrinter& Printer) {
  if (Printer.printerState() == QPrinter::Active && Printer.paintEngine()) Printer.paintEngine()->end();
  if (Printer.outputFormat() != QPrinter::PdfFormat) return;
  // A new engine: the one that met the failed writes keeps its stream's
  // error and would write every later job empty. A change of the PDF
  // version is what makes Qt build one, the printer's settings (file,
  // page, copies, title) going over to it.
  const QPagedPaintDevice::PdfVersion Version = Printer.pdfVersion();
  // Going through a different version makes both calls real changes: from 1.4 to 1.6 and back,
  // from any other to 1.4 and back. The printer ends with the version it had.
  Printer.setPdfVersion(Version == QPagedPaintDevice::PdfVersion_1_4 ? QPagedPaintDevice::PdfVersion_1_6
                                                                     : QPagedPaintDevice::PdfVersion_1_4);
  Printer.setPdfVersion(Version);
}

std::string ChartPrintedText(QPrinter& Printer, bool Started, const std::string& Title) {
  const std::string Why =
      Started ? PrintedOutputFailure(Printer)
              : std::string("the printer could not start it (no printer, or a PDF file that cannot be written)");
  // Whole output leaves the printer untouched; its engine is rebuilt only after a failure.
  if (Why.empty()) return {};
  RestartPrinter(Printer);
  return NotPrintedText(Title.empty() ? std::string("the chart") : Title, Why);
}

QPrinter& CurrentPrinter() {
  // Built at the first call, which has to come after the application object exists, as QPrinter
  // needs it.
  static QPrinter Printer(QPrinter::HighResolution);
  return Printer;
}
int PrinterPixelsPerInch() { return CurrentPrinter().resolution(); }
int PrinterOffsetX() {
  QPrinter& P = CurrentPrinter();
  return P.pageLayout().paintRectPixels(P.resolution()).left();
}
int PrinterOffsetY() {
  QPrinter& P = CurrentPrinter();
  return P.pageLayout().paintRectPixels(P.resolution()).top();
}

namespace {

int Round(double V) { return static_cast<int>(RoundHalfEven(V)); }

// A look's colour for print: black or nothing prints white.
TColor PrintBrush(TColor Background) {
  const TColor C = ColorToRGB(Background);
  return C == 0 ? RGBColor(255, 255, 255) : C;
}

void Box(QPainter& P, const QRect& R, TColor Brush, TColor PenColor, int PenWidth) {
  QPen Pen(ToQColor(PenColor));
  // At least one pixel, so lines survive a small scale. Qt draws the right line at X plus the
  // width, just where the next box's left line falls, so neighbours share it.
  Pen.setWidth(std::max(1, PenWidth));
  Pen.setJoinStyle(Qt::MiterJoin);
  P.setPen(Pen);
  P.setBrush(ToQColor(Brush));
  P.drawRect(R);
}

// A cell's text, clipped to its box so that a text too long for it never
// runs into its neighbours.
void Text(QPainter& P, const QRect& R, int Flags, TColor Color, const std::string& T) {
  // Saved and restored so that neither the clip nor the colour reaches the next cell; a clip set
  // by the caller is narrowed, not replaced.
  P.save();
  P.setClipRect(R, P.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
  P.setPen(ToQColor(Color));
  P.drawText(R, Flags | Qt::AlignVCenter | Qt::TextSingleLine, QString::fromStdString(T));
  P.restore();
}

// The title at (x, y); returns its height.
int Title(QPainter& P, int X, int Y, const std::string& T) {
  const int H = QFontMetrics(P.font(), P.device()).height();
  P.setPen(Qt::black);
  P.drawText(QRect(X, Y, 1 << 20, H), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, QString::fromStdString(T));
  return H;
}

}  // namespace

// Columns are laid out in screen pixels and turned into printer pixels by Scale. Grid row 0 serves
// as the head under the title and is drawn again on each new page. The job must have begun, since
// Device() and Canvas() are used at once.
int PrintStringGrid(TPrintJob& Job, TStringGrid& Grid, const std::string& TitleText, int StartY, int FontSize,
                    bool Times, int Decimals, bool Blank) {
  Job.SetTitle(TitleText);
  QPainter& P = Job.Canvas();
  const QFont ScreenFont = Grid.font();
  QFont PF = ScreenFont;
  if (FontSize > 0) PF.setPointSize(FontSize);
  P.setFont(PF);
  const int Res = Job.DpiX();
  const QString Digits = QString("1234567890").repeated(8);
  const QFontMetrics Screen(ScreenFont);
  // The printer font's width over the screen font's for the same 80 digits, a long text that evens
  // out whole-pixel rounding. With 560 pixels on screen and 4480 on the printer Scale is 8, and a
  // 100-pixel column prints 800 wide.
  double Scale =
      QFontMetrics(PF, Job.Device()).horizontalAdvance(Digits) / static_cast<double>(Screen.horizontalAdvance(Digits));
  const int X0 = Round(PrintMargins.Left * Res);
  const int Y0 = Round(PrintMargins.Top * Res);
  // The lowest y a row may reach: a page 6600 high with a bottom margin of 0.5 inch at 600 dpi
  // gives 6300.
  const int Limit = Round(Job.PageHeight() - PrintMargins.Bottom * Res);
  const double Usable = Job.PageWidth() - (PrintMargins.Left + PrintMargins.Right) * Res;
  const int Rows = Grid.RowCount();
  const char Sep = LocaleDecimalSeparator();
  auto CellState = [&](int C, int R) {
    TCellState S;
    S.Fixed = C < Grid.FixedCols() || R < Grid.FixedRows();
    return S;
  };
  // A body cell's printed text.
  auto Printed = [&](int C, std::string T) {
    // The first column and the one headed "Driver" keep their texts even when these read as
    // numbers.
    if (C == 0 || Grid.Cell(C, 0) == "Driver") return T;
    double V = 0;
    const bool Number = TryStrToFloat(Trim(T), V, Sep);
    // Tested before the time format, so that a blanked -1 is not written as a time.
    if (Blank && Number && V == -1) return std::string();
    if (Times && Number) return FormatSeconds(V, true, Decimals);
    return T;
  };
  // Each shown column as wide as the grid's column or its widest printed
  // text, its title included, whichever is wider (in screen pixels): a
  // text cut to a narrower box can read as another ("Prototype Am" as
  // "Prototype"). The texts are measured in the printer's font.
  std::vector<double> Units(static_cast<size_t>(Grid.ColCount()), 0);
  {
    const QFontMetrics PM(PF, Job.Device());
    for (int C = 0; C < Grid.ColCount(); ++C) {
      if (Grid.ColWidth(C) <= 0) continue;
      int Widest = PM.horizontalAdvance(QString::fromStdString(Grid.CellLook(C, 0, CellState(C, 0)).Text));
      for (int R = 1; R < Rows; ++R)
        Widest = std::max(
            Widest, PM.horizontalAdvance(QString::fromStdString(Printed(C, Grid.CellLook(C, R, CellState(C, R)).Text))));
      // Room for the right-aligned texts' inset and the box lines.
      const double Need = Widest > 0 ? (Widest + PM.horizontalAdvance("X") / 2.0) / Scale + 4 : 0;
      // Need was divided by Scale because Units are multiplied by it again later. With Scale 8, a
      // widest text of 760 and an X of 80, it is (760 + 40) / 8 + 4 = 104, so a 90-pixel column
      // grows to 104.
      Units[static_cast<size_t>(C)] = std::max<double>(Grid.ColWidth(C), std::ceil(Need));
    }
  }
  double Total = 0;
  for (double U : Units) Total += U;
  // A page too narrow for the columns takes a smaller font, its boxes
  // shrunk with it to fill the page's width.
  if (Total > 0 && Total * Scale > Usable) {
    // With Total 1000, Scale 8 and 6000 usable pixels, a 10-point font falls to 7 (7.5 rounded
    // down) and Scale to 6. Rounding down keeps the text from outgrowing the shrunk boxes.
    PF.setPointSize(std::max(1, static_cast<int>(std::floor(PF.pointSize() * Usable / Total / Scale))));
    P.setFont(PF);
    Scale = Usable / Total;
  }
  // Edges are rounded from the running sum, not widths one by one, so errors do not add up: three
  // columns of 10.4 have edges 0, 10, 21 and 31. The extra entry closes the last column, and
  // hidden columns have width 0.
  std::vector<int> Lefts(Units.size() + 1, 0);
  {
    double At = 0;
    for (size_t C = 0; C < Units.size(); ++C) {
      Lefts[C] = Round(At);
      At += Units[C] * Scale;
    }
    Lefts[Units.size()] = Round(At);
  }
  const auto WidthOf = [&](int C) { return Lefts[static_cast<size_t>(C) + 1] - Lefts[static_cast<size_t>(C)]; };
  // The taller of the scaled screen line and the print font's own line, so that the cell's clip
  // does not cut letters.
  const int RowH = std::max({1, Round(Screen.height() * Scale), QFontMetrics(PF, Job.Device()).height()});
  int X = X0;
  int Y = StartY != 0 ? StartY : Y0;
  // Moves to a new page only if the rows then fit: with Limit 6300, Y0 300 and rows of 100, 40
  // rows from 3000 would reach 7000 but from the top 4300. Seventy rows fit neither way, so they
  // start here and break across pages.
  if (StartY > 0 && Y + Rows * RowH > Limit && Y0 + Rows * RowH <= Limit) {
    Job.NewPage();
    // Set again because NewPage belongs to the job, and an image job ends and restarts its painter
    // there.
    P.setFont(PF);
    Y = Y0;
  }
  // Shares X and Y with the row loop: it starts at the left margin and leaves Y at the first body
  // row, so Y must be set before each call.
  auto Header = [&] {
    X = X0;
    Y += Title(P, X, Y, TitleText);
    for (int C = 0; C < Grid.ColCount(); ++C) {
      if (Grid.ColWidth(C) <= 0) continue;
      const int W = WidthOf(C);
      const TCellLook Look = Grid.CellLook(C, 0, CellState(C, 0));
      const TColor Brush = PrintBrush(Look.Background);
      const QRect R(X, Y, W, RowH);
      Box(P, R, Brush, ContrastColor(Brush, 0), 5);
      if (!Look.Shapes.empty()) PaintCellShapes(P, R, Look, Scale);
      Text(P, R, Qt::AlignHCenter, ColorBrightness(Brush) < 51 ? RGBColor(255, 255, 255) : 0, Look.Text);
      X += W;
    }
    Y += RowH;
  };
  Header();
  TColor FontColor = 0;
  // Starts at the head's right edge, so the pen position is right even for a grid without body
  // rows.
  int MaxX = X;
  for (int R = 1; R < Rows; ++R) {
    X = X0;
    bool First = true;
    for (int C = 0; C < Grid.ColCount(); ++C) {
      if (Grid.ColWidth(C) <= 0) continue;
      const int W = WidthOf(C);
      const TCellLook Look = Grid.CellLook(C, R, CellState(C, R));
      const TColor Brush = PrintBrush(Look.Background);
      const QRect Rect(X, Y, W, RowH);
      Box(P, Rect, Brush, 0, Round(Scale));
      if (!Look.Shapes.empty()) PaintCellShapes(P, Rect, Look, Scale);
      FontColor = ContrastColor(Brush, FontColor);
      int Flags = Qt::AlignRight;
      // An inset of two screen pixels keeps right-aligned text off the box line. The first shown
      // column is tested first and centred, even when it is headed "Driver".
      QRect TextRect = Rect.adjusted(0, 0, -Round(2 * Scale), 0);
      if (First) {
        Flags = Qt::AlignHCenter;
        TextRect = Rect;
      } else if (Grid.Cell(C, 0) == "Driver") {
        Flags = Qt::AlignLeft;
        TextRect = Rect;
      }
      Text(P, TextRect, Flags, FontColor, First ? Look.Text : Printed(C, Look.Text));
      First = false;
      X += W;
      MaxX = std::max(MaxX, X);
    }
    Y += RowH;
    // Breaks only when another row follows, so the last row never leaves a page with just a title
    // and head.
    if (R + 1 < Rows && Y + RowH > Limit) {
      Job.NewPage();
      P.setFont(PF);
      Y = Y0;
      Header();
    }
  }
  Job.SetPenPos(QPoint(MaxX, Y));
  return Y;
}

// Reads the copied records twice: once to find the widest text of each shown field, once to draw,
// so box widths are settled before the first line. A failure in the first pass draws nothing; one
// in the second keeps the rows already drawn and still sets the pen position.
void PrintDbGrid(TPrintJob& Job, TDbGrid& Grid, const std::string& TitleText, int StartY, int FontSize, bool Times,
                 int Decimals, bool Blank, IUserPrompts* Prompts) {
  Job.SetTitle(TitleText);
  // A copy: the page is drawn with nothing of the grid's owner held.
  std::unique_ptr<IGridDataset> D;
  try {
    D = Grid.DatasetCopy();
  } catch (...) {
    if (Prompts) Prompts->ShowMessage("Error Printing!", TMessageKind::Error);
    return;
  }
  if (!D) return;
  QPainter& P = Job.Canvas();
  QFont PF = Grid.font();
  if (FontSize > 0) PF.setPointSize(FontSize);
  int Size = PF.pointSize();
  // Turns a field's width in screen pixels into a count of characters; at least 1, as it is a
  // divisor.
  const int XWidth = std::max(1, QFontMetrics(Grid.font()).horizontalAdvance('X'));
  const int Fields = D->FieldCount();
  // A record's printed text of a field.
  const auto CellText = [&](int F) -> std::string {
    const std::string Name = D->FieldName(F);
    switch (D->Kind(F)) {
      case TFieldKind::Text:
        return D->Text(F);
      case TFieldKind::Float: {
        const double V = D->Value(F).AsFloat();
        // Zero prints as an empty cell whatever Blank says; -1 does so only with Blank.
        if (V == 0 || (Blank && V == -1)) return {};
        // The two named fields are always times. Times extends that to the other numbers except
        // those with "Speed" in their names, which keep three decimals whatever Decimals is.
        if (Name == "ElapsedTime" || Name == "TOD" || (Times && Name.find("Speed") == std::string::npos))
          return FormatSeconds(V, true, Decimals);
        return FormatFixed(V, 3, LocaleDecimalSeparator());
      }
      default:
        return D->Text(F);
    }
  };
  // Each field's widest printed text, its title included: its box is at
  // least that wide, so that no text is cut ("Prototype Am" would read as
  // "Prototype", another class). Measured once at the first font size.
  std::vector<QString> Widest(static_cast<size_t>(Fields));
  std::vector<int> WidestPixels(static_cast<size_t>(Fields), 0);
  const QFontMetrics First(PF, Job.Device());
  const auto Keep = [&](int F, const std::string& T) {
    const QString Q = QString::fromStdString(T);
    const int W = First.horizontalAdvance(Q);
    if (W <= WidestPixels[static_cast<size_t>(F)]) return;
    WidestPixels[static_cast<size_t>(F)] = W;
    // The text is kept besides its width, so that Lay can measure it at a smaller size without
    // reading the records again.
    Widest[static_cast<size_t>(F)] = Q;
  };
  try {
    for (int F = 0; F < Fields; ++F)
      if (Grid.FieldWidth(F) > 0) Keep(F, D->Title(F));
    for (D->First(); !D->Eof(); D->Next())
      for (int F = 0; F < Fields; ++F)
        if (Grid.FieldWidth(F) > 0) Keep(F, CellText(F));
  } catch (...) {
    if (Prompts) Prompts->ShowMessage("Error Printing!", TMessageKind::Error);
    return;
  }
  std::vector<int> BoxWidth(static_cast<size_t>(Fields), 0);
  int CharW = 1;
  // The boxes at a font size; their sum.
  const auto Lay = [&](int At) {
    QFont Font = PF;
    Font.setPointSize(At);
    const QFontMetrics M(Font, Job.Device());
    CharW = std::max(1, At * Job.DpiX() / 100);
    int Sum = 0;
    for (int F = 0; F < Fields; ++F) {
      const int W = Grid.FieldWidth(F);
      if (W <= 0) continue;
      const int Text = M.horizontalAdvance(Widest[static_cast<size_t>(F)]);
      // At 10 points and 600 dpi CharW is 60. A 64-pixel field with an XWidth of 8 asks for (8 +
      // 1) * 60 = 540, but a 500-pixel text needs 500 + 120 + 2 = 622 and wins. The two CharW are
      // the insets used when drawing.
      BoxWidth[static_cast<size_t>(F)] = std::max((W / XWidth + 1) * CharW, Text + 2 * CharW + 2);
      Sum += BoxWidth[static_cast<size_t>(F)];
    }
    return Sum;
  };
  // A page too narrow takes a smaller font, until the boxes fit between
  // the margins.
  const int Usable = std::max(
      1, Job.PageWidth() - Round(PrintMargins.Left * Job.DpiX()) - Round(PrintMargins.Right * Job.DpiX()));
  // Boxes of 5000 pixels on 4000 usable take size 10 to 8. Size - 1 as the upper bound makes every
  // round shrink, so the loop ends. The last Lay call is for the final Size, so BoxWidth and CharW
  // match the font set next.
  for (int Total = Lay(Size); Total > Usable && Size > 1; Total = Lay(Size))
    Size = std::max(1, std::min(Size - 1, static_cast<int>(static_cast<int64_t>(Usable) * Size / Total)));
  PF.setPointSize(Size);
  P.setFont(PF);
  const int RowH = std::max({1, Size * Job.DpiY() / 50, QFontMetrics(PF, Job.Device()).height()});
  const int Res = Job.DpiX();
  const int X0 = Round(PrintMargins.Left * Res);
  const int Y0 = Round(PrintMargins.Top * Res);
  const int Limit = Round(Job.PageHeight() - PrintMargins.Bottom * Res);
  int X = X0;
  int Y = StartY != 0 ? StartY : Y0;
  const TColor Yellow = 0x00FFFF;
  auto Header = [&] {
    X = X0;
    Y += Title(P, X, Y, TitleText);
    for (int F = 0; F < Fields; ++F) {
      if (Grid.FieldWidth(F) <= 0) continue;
      const QRect R(X, Y, BoxWidth[static_cast<size_t>(F)], RowH);
      Box(P, R, Yellow, ContrastColor(Yellow, 0), 5);
      const bool IsText = D->Kind(F) == TFieldKind::Text;
      // Aligned by the field's kind, as its values are, so a title stands over its column.
      Text(P, R.adjusted(CharW, 0, -CharW, 0), IsText ? Qt::AlignLeft : Qt::AlignRight, 0, D->Title(F));
      X += R.width();
    }
    Y += RowH;
  };
  Header();
  try {
    for (D->First(); !D->Eof(); D->Next()) {
      X = X0;
      for (int F = 0; F < Fields; ++F) {
        if (Grid.FieldWidth(F) <= 0) continue;
        const QRect R(X, Y, BoxWidth[static_cast<size_t>(F)], RowH);
        Box(P, R, RGBColor(255, 255, 255), 0, 1);
        const QRect Inside = R.adjusted(CharW, 0, -CharW, 0);
        const std::string T = CellText(F);
        // Counted in QString units, not UTF-8 bytes, so a single accented letter is centred too.
        if (D->Kind(F) == TFieldKind::Text && QString::fromStdString(T).size() == 1)
          Text(P, R, Qt::AlignHCenter, 0, T);
        else
          Text(P, Inside, D->Kind(F) == TFieldKind::Text ? Qt::AlignLeft : Qt::AlignRight, 0, T);
        X += R.width();
      }
      Y += RowH;
      if (Y + RowH > Limit) {
        Job.NewPage();
        P.setFont(PF);
        Y = Y0;
        Header();
      }
    }
  } catch (...) {
    if (Prompts) Prompts->ShowMessage("Error Printing!", TMessageKind::Error);
  }
  // Without records X is still the right edge of the head, where Header left it.
  Job.SetPenPos(QPoint(X, Y));
}

bool PrintGridUnderHead(TPrintJob& Job, TStringGrid& Grid, const std::string& Title, const QString& Head) {
  const int Dpi = Job.DpiX() > 0 ? Job.DpiX() : 96;
  const int X = int(RoundHalfEven(PrintMargins.Left * Dpi)), Y = int(RoundHalfEven(PrintMargins.Top * Dpi));
  if (!Job.BeginDoc(Title)) return false;
  QPainter& P = Job.Canvas();
  QFont F = P.font();
  F.setPointSize(10);
  P.setFont(F);
  P.setPen(Qt::black);
  const int Line = QFontMetrics(F, Job.Device()).height();
  P.drawText(X, Y + Line, Head);
  PrintStringGrid(Job, Grid, Title, Y + Line + Line, 0, false, 3, false);
  // Drawn once the grid is done, so on the page where it ended. A page height of 6600, an offset
  // of 150 and a line of 100 put the baseline at 6350.
  Job.Canvas().drawText(X, Job.PageHeight() - Job.OffsetY() - Line, Head);
  return Job.EndDoc();
}
