// The printed map page: a head line, the map as the window shows it, the
// title line naming the comparison with its lap times, the session line,
// the job's title and a foot line. The quick print places the map with its
// two lines into pages of its own through DrawPrintPage.

#include <QApplication>
#include <QFontMetrics>

#include <exception>
#include <mutex>

#include "common/Numeric.h"
#include "generated/MenuNames.h"
#include "model/CompetitorRecords.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveView.h"
#include "platform/prompts/UserPrompts.h"
#include "platform/ui/GridPrint.h"
#include "windows/maps/AnalysisDisplays.h"
#include "windows/maps/core/PrintedCaption.h"
#include "windows/maps/core/PrintedMapTitle.h"
#include "windows/maps/window/TrackMapWindow.h"

namespace {

int32_t InchesToPixels(double Inches, int32_t Dpi) { return static_cast<int32_t>(RoundHalfEven(Inches * Dpi)); }

int32_t JobDpi(TPrintJob& Job) { return Job.DpiX() > 0 ? Job.DpiX() : PrinterPixelsPerInch(); }

void SetFontSize(QPainter& Canvas, int Points) {
  QFont F = Canvas.font();
  F.setPointSize(Points);
  Canvas.setFont(F);
}

int32_t LineHeight(TPrintJob& Job) { return QFontMetrics(Job.Canvas().font(), Job.Device()).height(); }

// A text with its top-left corner at (X, Y).
void TextAt(TPrintJob& Job, int32_t X, int32_t Y, const std::string& Text) {
  QPainter& C = Job.Canvas();
  const QString T = QString::fromStdString(Text);
  const QFontMetrics M(C.font(), Job.Device());
  C.drawText(QRect(X, Y, std::max(1, M.horizontalAdvance(T) + 1), M.height()), Qt::AlignLeft | Qt::AlignTop, T);
}

// The smallest size a caption line shrinks to before it is broken into lines.
constexpr double kSmallestCaption = 6;

// Text fitted into Room from the canvas font's size; the canvas keeps its font.
TPrintedCaption FittedCaption(TPrintJob& Job, const std::string& Text, int32_t Room) {
  const QFont Font = Job.Canvas().font();
  const double Own = Font.pointSizeF() > 0 ? Font.pointSizeF() : 8;
  return FitPrintedCaption(Text, Room, Own, kSmallestCaption, [&](double Size, const std::string& T) {
    QFont F = Font;
    F.setPointSizeF(Size);
    return QFontMetrics(F, Job.Device()).horizontalAdvance(QString::fromStdString(T)) + 1;
  });
}

int32_t CaptionHeight(TPrintJob& Job, const TPrintedCaption& Caption) {
  QFont F = Job.Canvas().font();
  F.setPointSizeF(Caption.PointSize);
  return QFontMetrics(F, Job.Device()).height() * static_cast<int32_t>(Caption.Lines.size());
}

// A fitted caption written from (X, Y) down; returns the height it took.
int32_t CaptionAt(TPrintJob& Job, int32_t X, int32_t Y, const TPrintedCaption& Caption) {
  QPainter& C = Job.Canvas();
  const QFont Kept = C.font();
  QFont F = Kept;
  F.setPointSizeF(Caption.PointSize);
  C.setFont(F);
  const int32_t h = QFontMetrics(F, Job.Device()).height();
  for (size_t i = 0; i < Caption.Lines.size(); ++i) TextAt(Job, X, Y + static_cast<int32_t>(i) * h, Caption.Lines[i]);
  C.setFont(Kept);
  return h * static_cast<int32_t>(Caption.Lines.size());
}

int32_t CaptionAt(TPrintJob& Job, int32_t X, int32_t Y, int32_t Room, const std::string& Text) {
  return CaptionAt(Job, X, Y, FittedCaption(Job, Text, Room));
}

void BlackOnWhite(QPainter& C) {
  C.setBrush(Qt::white);
  C.setPen(Qt::black);
}

// Puts the screen layout back however a page ends.
struct TScreenLayoutAgain {
  TfrmCarTracker& W;
  ~TScreenLayoutAgain() {
    W.View().PrintHeaderHeight = 0;
    W.View().PrintTextHeight = 0;
    W.FormResize();
  }
};

}  // namespace

std::string TfrmCarTracker::PrintTitle() {
  TPrintTitleInput In;
  In.Display = Checked(mnu::Compare2Laps)                  ? TPrintDisplay::Compare2Laps
               : Checked(mnu::DisplayTypeVsBestLap)        ? TPrintDisplay::VsBestLap
               : Checked(mnu::DisplayTypeVsBestSplits)     ? TPrintDisplay::VsBestSplits
               : Checked(mnu::DisplayTypeVsBestRollingLap) ? TPrintDisplay::VsBestRollingLap
               : Checked(mnu::DisplayTypeDefault)          ? TPrintDisplay::Default
               : Checked(mnu::DisplayTypeTelemetry)        ? TPrintDisplay::Telemetry
                                                           : TPrintDisplay::Other;
  In.Compare2Cars = Checked(mnu::Compare2Cars);
  In.VsP1 = Checked(mnu::VsP1);
  In.CompareCar1 = Settings.RegNr1;
  In.CompareCar2 = Settings.RegNr2;
  In.CompareLap1 = Renderer().Analysis.CompareLapA;
  In.CompareLap2 = Renderer().Analysis.CompareLapB;
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  return PrintedMapTitle(In);
}

int32_t TfrmCarTracker::DrawPrintPage(TPrintJob& Job, int32_t X, int32_t Y, int32_t Width, int32_t Height) {
  QPainter& C = Job.Canvas();
  const int32_t Dpi = JobDpi(Job);
  // The page margins where no place is given, the rest of the page where no size is.
  int32_t Top = Y != 0 ? Y : InchesToPixels(PrintMargins.Top, Dpi);
  const int32_t Left = X != 0 ? X : InchesToPixels(PrintMargins.Left, Dpi);
  // The captions end where the area does, and on the page.
  const int32_t Right = Width == 0 ? Job.PageWidth() : std::min(Job.PageWidth(), X + Width);
  const int32_t Room = std::max(1, Right - Left);
  if (Width == 0) Width = Job.PageWidth() - Left;
  if (Height == 0) Height = Job.PageHeight() - Top;
  TScreenLayoutAgain Again{*this};
  // The map leaves two text lines for the title and the session.
  const int32_t h = LineHeight(Job);
  View().PrintHeaderHeight = 2 * h + Top;
  View().PrintTextHeight = h;
  BuildMapLabels(Width, Height - 2 * h);
  // At the x and y given.
  DrawComparisonMap(Renderer(), C, X, Y + h, Width, Height - 2 * h);
  BlackOnWhite(C);
  // The title, in 8 point.
  const std::string Title = PrintTitle();
  SetFontSize(C, 8);
  BlackOnWhite(C);
  Top += CaptionAt(Job, Left, Top, Room, Title);
  // The session line, read under the feed lock.
  std::string Session;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Session = PrintedSessionLine();
  }
  CaptionAt(Job, Left, Top, Room, Session);
  return Top + Height;
}

bool TfrmCarTracker::PrintMapPage(TPrintJob& Job) {
  IUserPrompts* P = CommandHooks.Prompts;
  // The job's title, once the compared cars are known.
  std::string JobTitle;
  if (Checked(mnu::Compare2Cars)) {
    std::vector<std::string> Invalid;
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      const int32_t A = PrintedCompareCar(Settings.RegNr1);
      const int32_t B = PrintedCompareCar(Settings.RegNr2);
      if (A < 0) Invalid.push_back("Car #1:" + Settings.RegNr1 + " not valid for comparison");
      if (B < 0) Invalid.push_back("Car #2:" + Settings.RegNr2 + " not valid for comparison");
      if (Invalid.empty()) {
        const TCompetitorInfo& Car = (*ViewCompetitors)[static_cast<size_t>(A)];
        JobTitle = PrintedJobTitle(Settings.RegNr1, Car.FirstName, Car.LastName);
      }
    }
    if (!Invalid.empty()) {
      for (const std::string& Text : Invalid)
        if (P) P->ShowMessage(Text, TMessageKind::Warning);
      SetChecked(mnu::Compare2Cars, false);
      return false;
    }
  } else {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    JobTitle = PrintedJobTitle(TeamCarInfo.Number, TeamCarInfo.FirstName, TeamCarInfo.LastName);
  }
  Job.SetTitle(JobTitle);
  if (!Job.BeginDoc(JobTitle)) {
    if (P) P->ShowMessage("The map could not be printed.", TMessageKind::Error);
    return false;
  }
  bool Printed = true;
  try {
    QPainter& C = Job.Canvas();
    const int32_t Dpi = JobDpi(Job);
    const int32_t Left = InchesToPixels(PrintMargins.Left, Dpi);
    const int32_t Top = InchesToPixels(PrintMargins.Top, Dpi);
    // The header: the program's name and the window's caption.
    const std::string Head = QApplication::applicationName().toStdString() + " - " + Caption();
    SetFontSize(C, 10);
    BlackOnWhite(C);
    const int32_t Room = std::max(1, Job.PageWidth() - Left);
    const int32_t y = Top + CaptionAt(Job, Left, Top, Room, Head);
    // The page's content below the header.
    DrawPrintPage(Job, Left, y, 0, 0);
    // In the font size the content left.
    BlackOnWhite(C);
    const TPrintedCaption Foot = FittedCaption(Job, Head, Room);
    const TPrintedCaption Named = FittedCaption(Job, JobTitle, Room);
    const int32_t FootTop = Job.PageHeight() - CaptionHeight(Job, Foot);
    CaptionAt(Job, Left, FootTop, Foot);
    CaptionAt(Job, Left, FootTop - CaptionHeight(Job, Named), Named);
  } catch (const std::exception&) {
    Printed = false;
  }
  // The job ends whatever happened; a file that was not written whole is
  // no printed map.
  if (!Job.EndDoc() && Printed) {
    Printed = false;
    if (P) P->ShowMessage(PrintFailedText(Job), TMessageKind::Error);
  }
  View().PrintHeaderHeight = 0;
  View().PrintTextHeight = 0;
  FormResize();
  return Printed;
}

void TfrmCarTracker::PrintMapPage(bool FromMenu) {
  QPrinter& Printer = CommandHooks.Printer ? CommandHooks.Printer() : CurrentPrinter();
  // From the menu the print dialog comes first; a cancel prints nothing.
  if (FromMenu && (!CommandHooks.Prompts || !CommandHooks.Prompts->PrintDialog(Printer))) return;
  TPrinterJob Job(Printer);
  PrintMapPage(Job);
}
