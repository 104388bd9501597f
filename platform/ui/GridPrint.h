// Printing grids: the program-wide print margins, the print job a window
// prints into, and the string grid and data grid printouts.
//
// API note
// - PrintMargins (inches): the margins every printout uses, SetPrintMargins
//   (prompts). The main window loads them from the main settings file at
//   start-up and saves them back with the program settings.
// - TPrintJob: a page-by-page canvas in device pixels. TPrinterJob prints on
//   a QPrinter (a PDF file in tests, QPrinter::PdfFormat); TImagePrintJob
//   paints pages into QImages of a chosen size and resolution, so tests
//   read back what was printed. BeginDoc(title), NewPage(), EndDoc();
//   Canvas() is the QPainter; PenPos() is where the last routine stopped.
// - CurrentPrinter(): the program's printer; PrinterPixelsPerInch(),
//   PrinterOffsetX(), PrinterOffsetY() of it.
// - PrintStringGrid(job, grid, title, start y, font size, times, decimals,
//   blank): cell colours come from the grid's cell looks (nothing is read
//   from the screen and the window is never moved); returns the y below the
//   last printed row.
// - PrintDbGrid(job, grid, ..., prompts): "Error Printing!" through the
//   prompts when printing the records fails.
#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPoint>

#include <memory>
#include <string>
#include <vector>

class IniFile;
class IUserPrompts;
class QPrinter;
class TStringGrid;
class TDbGrid;

struct TPrintMargins {
  double Top = 0;
  double Left = 0;
  double Bottom = 0;
  double Right = 0;
};
extern TPrintMargins PrintMargins;

// Four input boxes titled "Set Print Margins"; an answer that is not a
// number ends the questions, the answers before it are kept.
void SetPrintMargins(IUserPrompts& Prompts);

class TPrintJob {
 public:
  virtual ~TPrintJob() = default;
  virtual bool BeginDoc(const std::string& Title) = 0;
  virtual bool NewPage() = 0;
  virtual bool EndDoc() = 0;
  // The document in progress given up: the pages not yet sent are dropped
  // where the device allows it (the printer's job is cancelled); a page
  // image keeps what was drawn. Aborted() tells it after.
  virtual bool Abort() {
    FAborted = true;
    return EndDoc();
  }
  bool Aborted() const { return FAborted; }
  // Why the last BeginDoc or EndDoc failed, in words for a message; empty
  // after one that went well.
  const std::string& Failure() const { return FFailure; }
  virtual QPainter& Canvas() = 0;
  // The printable page in device pixels.
  virtual int PageWidth() const = 0;
  virtual int PageHeight() const = 0;
  virtual int DpiX() const = 0;
  virtual int DpiY() const = 0;
  // The unprintable offsets of the page in device pixels.
  virtual int OffsetX() const { return 0; }
  virtual int OffsetY() const { return 0; }
  virtual QPaintDevice* Device() = 0;
  const std::string& Title() const { return FTitle; }
  void SetTitle(const std::string& Title) { FTitle = Title; }
  QPoint PenPos() const { return FPenPos; }
  void SetPenPos(QPoint Pos) { FPenPos = Pos; }
  int PageCount() const { return FPages; }

 protected:
  std::string FTitle;
  QPoint FPenPos;
  int FPages = 0;
  bool FAborted = false;
  std::string FFailure;
};

// A document that cannot start (no printer and no PDF file chosen, a file
// that cannot be written) leaves the printer idle for the next job, and
// Failure() tells why.
class TPrinterJob : public TPrintJob {
 public:
  explicit TPrinterJob(QPrinter& Printer);
  ~TPrinterJob() override;
  bool BeginDoc(const std::string& Title) override;
  bool NewPage() override;
  bool EndDoc() override;
  bool Abort() override;
  QPainter& Canvas() override { return FPainter; }
  int PageWidth() const override;
  int PageHeight() const override;
  int DpiX() const override;
  int DpiY() const override;
  int OffsetX() const override;
  int OffsetY() const override;
  QPaintDevice* Device() override;

 private:
  QPrinter& FPrinter;
  QPainter FPainter;
};

class TImagePrintJob : public TPrintJob {
 public:
  // A page of PageSize pixels printed at Dpi.
  TImagePrintJob(QSize PageSize, int Dpi);
  ~TImagePrintJob() override;
  bool BeginDoc(const std::string& Title) override;
  bool NewPage() override;
  bool EndDoc() override;
  QPainter& Canvas() override { return FPainter; }
  int PageWidth() const override { return FSize.width(); }
  int PageHeight() const override { return FSize.height(); }
  int DpiX() const override { return FDpi; }
  int DpiY() const override { return FDpi; }
  QPaintDevice* Device() override;
  const std::vector<QImage>& Pages() const { return FImages; }

 private:
  void StartImage();
  QSize FSize;
  int FDpi;
  std::vector<QImage> FImages;
  QPainter FPainter;
};

// "Not printed: <title>: <why>." for a job that did not print.
std::string NotPrintedText(const std::string& Title, const std::string& Why);
// The message of a job that did not print: its title and Failure().
std::string PrintFailedText(const TPrintJob& Job);
// Why a PDF file just written is not a whole document, in words (the file
// is read back: its size, its head and its end); empty when it is whole.
std::string PdfFileFailure(const std::string& File);
// After a job on Printer ended: why its output is not whole, in words;
// empty when it is (a PDF file read back; a real printer's job is taken as
// its spooler took it).
std::string PrintedOutputFailure(const QPrinter& Printer);
// The printer after a failed job: idle, with a fresh engine for its next
// job and its settings kept.
void RestartPrinter(QPrinter& Printer);
// A chart printed straight onto the printer (Started: its painting began):
// empty when its output is whole, else the message saying why not, the
// printer restarted for the next job.
std::string ChartPrintedText(QPrinter& Printer, bool Started, const std::string& Title);

QPrinter& CurrentPrinter();
int PrinterPixelsPerInch();
int PrinterOffsetX();
int PrinterOffsetY();

int PrintStringGrid(TPrintJob& Job, TStringGrid& Grid, const std::string& Title, int StartY, int FontSize, bool Times,
                    int Decimals, bool Blank);
// One document of the whole grid (times as texts, 3 decimals) under a head
// line in 10-point black at the margins' top left, the head repeated as the
// foot of the page; false when the document cannot begin or end.
bool PrintGridUnderHead(TPrintJob& Job, TStringGrid& Grid, const std::string& Title, const QString& Head);
void PrintDbGrid(TPrintJob& Job, TDbGrid& Grid, const std::string& Title, int StartY, int FontSize, bool Times,
                 int Decimals, bool Blank, IUserPrompts* Prompts);
