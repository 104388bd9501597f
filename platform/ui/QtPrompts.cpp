#include "platform/ui/QtPrompts.h"

#include "platform/ui/Controls.h"
#include "platform/ui/QtText.h"

#include <algorithm>

#include <QApplication>

#include <cstdlib>
#include <QColorDialog>
#include <QFileDialog>
#include <QFont>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QDialogButtonBox>
#include <QPrintDialog>
#include <QPointer>
#include <QPushButton>
#include <QPrinter>

namespace {

QMessageBox::Icon IconOf(TMessageKind Kind) {
  switch (Kind) {
    case TMessageKind::Warning:
      return QMessageBox::Warning;
    case TMessageKind::Error:
      return QMessageBox::Critical;
    case TMessageKind::Confirmation:
      return QMessageBox::Question;
    default:
      return QMessageBox::Information;
  }
}

// The buttons of a set, each with the answer it gives.
std::vector<std::pair<QMessageBox::StandardButton, TPromptResult>> ButtonsOf(TButtonSet Set) {
  using B = QMessageBox;
  using R = TPromptResult;
  switch (Set) {
    case TButtonSet::OK:
      return {{B::Ok, R::OK}};
    case TButtonSet::OKCancel:
      return {{B::Ok, R::OK}, {B::Cancel, R::Cancel}};
    case TButtonSet::YesNo:
      return {{B::Yes, R::Yes}, {B::No, R::No}};
    case TButtonSet::YesNoCancel:
      return {{B::Yes, R::Yes}, {B::No, R::No}, {B::Cancel, R::Cancel}};
    case TButtonSet::YesCancelAll:
      return {{B::Yes, R::Yes}, {B::Cancel, R::Cancel}, {B::YesToAll, R::All}};
    case TButtonSet::OKAbort:
      return {{B::Ok, R::OK}, {B::Abort, R::Abort}};
    case TButtonSet::YesAbort:
      return {{B::Yes, R::Yes}, {B::Abort, R::Abort}};
    case TButtonSet::OKCancelIgnoreAll:
      return {{B::Ok, R::OK}, {B::Cancel, R::Cancel}, {B::Ignore, R::Ignore}, {B::YesToAll, R::All}};
    case TButtonSet::CancelIgnore:
      return {{B::Cancel, R::Cancel}, {B::Ignore, R::Ignore}};
  }
  return {{B::Ok, R::OK}};
}
}  // namespace

namespace {

// The window the user worked in last: the one activated, clicked or typed
// into last, kept while it is shown. A question asked while no window of
// the program is active (another program's window took the focus during
// long work) belongs to it: the window whose click or key started the work.
class TLastWorked : public QObject {
 public:
  static TLastWorked& Get() {
    static TLastWorked* L = [] {
      auto* T = new TLastWorked;
      qApp->installEventFilter(T);
      return T;
    }();
    return *L;
  }
  QWidget* Window() const { return FWindow && FWindow->isVisible() ? FWindow.data() : nullptr; }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    switch (Event->type()) {
      case QEvent::WindowActivate:
      case QEvent::MouseButtonPress:
      case QEvent::KeyPress:
        if (Watched->isWidgetType()) {
          QWidget* W = static_cast<QWidget*>(Watched)->window();
          if (W && !(W->windowType() == Qt::Popup || W->windowType() == Qt::ToolTip)) FWindow = W;
        }
        break;
      default:
        break;
    }
    return false;
  }

 private:
  QPointer<QWidget> FWindow;
};

}  // namespace

TQtPrompts::TQtPrompts(QWidget* Parent, std::string AppTitle) : FParent(Parent), FAppTitle(std::move(AppTitle)) {
  if (qApp) TLastWorked::Get();
}

QWidget* TQtPrompts::AskingWindow() const {
  // A question asked from an open box belongs to that box; else to the
  // window the user works in, whose menu or key asked; else to the one the
  // user worked in last.
  if (QWidget* Modal = QApplication::activeModalWidget()) return Modal;
  if (QWidget* Active = QApplication::activeWindow()) return Active;
  if (qApp)
    if (QWidget* Last = TLastWorked::Get().Window()) return Last;
  return FParent ? FParent->window() : nullptr;
}

namespace {
// The room a title bar takes beside its caption: the window's icon and its
// minimise, maximise and close buttons.
constexpr int kTitleBarRoom = 160;
// The margins of an input box's layout beside its text box.
constexpr int kBoxMargins = 24;

// The program's windows that stay on top (the analysis windows, the time
// cards) would cover a box that does not: it then stays on top as well, and
// as the newest such window it opens in front of them.
void KeepInFront(QWidget& Box, const QWidget* Asking) {
  bool OnTop = Asking && (Asking->window()->windowFlags() & Qt::WindowStaysOnTopHint);
  for (const QWidget* W : QApplication::topLevelWidgets())
    OnTop = OnTop || (W->isVisible() && (W->windowFlags() & Qt::WindowStaysOnTopHint));
  if (OnTop) Box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
}
}  // namespace

std::string TQtPrompts::CaptionOr(const std::string& Caption) const {
  if (!Caption.empty()) return Caption;
  if (!FAppTitle.empty()) return FAppTitle;
  return QApplication::applicationName().toStdString();
}

void TQtPrompts::ShowMessage(const std::string& Text, TMessageKind Kind, const std::string& Caption) {
  QWidget* Asking = AskingWindow();
  QMessageBox Box(IconOf(Kind), Q(CaptionOr(Caption)), Q(Text), QMessageBox::Ok, Asking);
  KeepInFront(Box, Asking);
  Box.exec();
}

TPromptResult TQtPrompts::Confirm(const std::string& Caption, const std::string& Text, TButtonSet Buttons,
                                  TMessageKind Kind) {
  QWidget* Asking = AskingWindow();
  QMessageBox Box(IconOf(Kind), Q(CaptionOr(Caption)), Q(Text), QMessageBox::NoButton, Asking);
  KeepInFront(Box, Asking);
  const auto Set = ButtonsOf(Buttons);
  for (const auto& [Button, Result] : Set) Box.addButton(Button);
  Box.setDefaultButton(Set.front().first);
  const int Chosen = Box.exec();
  for (const auto& [Button, Result] : Set)
    if (Chosen == Button) return Result;
  return TPromptResult::Cancel;
}

std::string TQtPrompts::InputBox(const std::string& Caption, const std::string& Prompt, const std::string& Default) {
  std::string Value = Default;
  return InputQuery(Caption, Prompt, Value) ? Value : Default;
}

bool TQtPrompts::InputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value) {
  QWidget* Asking = AskingWindow();
  QInputDialog D(Asking);
  D.setInputMode(QInputDialog::TextInput);
  D.setWindowTitle(Q(CaptionOr(Caption)));
  D.setLabelText(Q(Prompt));
  D.setTextValue(Q(Value));
  KeepInFront(D, Asking);
  // A short question keeps its caption whole in the title bar: the box is
  // at least as wide as the caption (in the title's bold face) beside the
  // bar's icon and buttons.
  QFont Title = D.font();
  Title.setBold(true);
  // (The box's layout sizes it to its contents: its text box is widened.)
  if (auto* Edit = D.findChild<QLineEdit*>()) {
    const int Room = QFontMetrics(Title).horizontalAdvance(D.windowTitle()) + kTitleBarRoom - kBoxMargins;
    Edit->setMinimumWidth(std::max(Edit->minimumWidth(), Room));
  }
  if (D.exec() != QDialog::Accepted) return false;
  Value = D.textValue().toStdString();
  return true;
}

namespace {
bool FileDialog(QWidget* Parent, const TFileRequest& R, std::string& FileName, bool Save) {
  QFileDialog D(Parent, Q(R.Caption), Q(R.Folder), Q(R.Filter));
  KeepInFront(D, Parent);
  D.setAcceptMode(Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  D.setFileMode(Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (!R.DefaultExt.empty()) D.setDefaultSuffix(Q(R.DefaultExt));
  if (!R.FileName.empty()) D.selectFile(Q(R.FileName));
  if (D.exec() != QDialog::Accepted || D.selectedFiles().isEmpty()) return false;
  FileName = D.selectedFiles().front().toStdString();
  return true;
}
}  // namespace

bool TQtPrompts::OpenFileDialog(const TFileRequest& Request, std::string& FileName) {
  return FileDialog(AskingWindow(), Request, FileName, false);
}

bool TQtPrompts::SaveFileDialog(const TFileRequest& Request, std::string& FileName) {
  return FileDialog(AskingWindow(), Request, FileName, true);
}

bool TQtPrompts::ColorDialog(uint32_t& Color) {
  QWidget* Asking = AskingWindow();
  QColorDialog D(ToQColor(Color), Asking);
  KeepInFront(D, Asking);
  if (D.exec() != QDialog::Accepted || !D.selectedColor().isValid()) return false;
  Color = FromQColor(D.selectedColor());
  return true;
}

QFont FontDialogStart(const TFontChoice& Font) {
  QFont Start(Q(Font.Name), Font.Size);
  Start.setBold(Font.Style & fsBold);
  Start.setItalic(Font.Style & fsItalic);
  Start.setUnderline(Font.Style & fsUnderline);
  Start.setStrikeOut(Font.Style & fsStrikeOut);
  // The dialog lists the family the font is drawn in and that family's
  // styles by their own names ("Book", "Oblique", "Bold"); a font that
  // names none of them gets whichever style the dialog lists first. The
  // start names the style of the font's weight and slant, in its normal
  // width, so that the dialog accepted as offered gives the font back.
  const QString Family = QFontInfo(Start).family();
  QString Best;
  int BestScore = 0;
  for (const QString& Style : QFontDatabase::styles(Family)) {
    int Score = std::abs(QFontDatabase::weight(Family, Style) - Start.weight());
    // Oblique as well as italic (the database's italic test knows only
    // the latter).
    if (QFontDatabase::font(Family, Style, Font.Size > 0 ? Font.Size : 9).italic() != Start.italic()) Score += 10000;
    if (Style.contains("Condensed", Qt::CaseInsensitive) || Style.contains("Expanded", Qt::CaseInsensitive) ||
        Style.contains("Narrow", Qt::CaseInsensitive))
      Score += 1000;
    if (Best.isEmpty() || Score < BestScore) Best = Style, BestScore = Score;
  }
  if (Best.isEmpty()) return Start;
  Start.setFamilies({Family});
  Start.setStyleName(Best);
  return Start;
}

bool TQtPrompts::FontDialog(TFontChoice& Font) {
  const QFont Start = FontDialogStart(Font);
  QWidget* Asking = AskingWindow();
  QFontDialog D(Start, Asking);
  KeepInFront(D, Asking);
  if (D.exec() != QDialog::Accepted) return false;
  const QFont F = D.selectedFont();
  // The family kept as the dialog found it drawn: the name it was given
  // stays (a font name the system maps to another family).
  if (F.family() != Start.family()) Font.Name = F.family().toStdString();
  Font.Size = F.pointSize();
  Font.Style = (F.bold() ? fsBold : 0) | (F.italic() ? fsItalic : 0) | (F.underline() ? fsUnderline : 0) |
               (F.strikeOut() ? fsStrikeOut : 0);
  return true;
}

bool TQtPrompts::PrintDialog(QPrinter& Printer) {
  QWidget* Asking = AskingWindow();
  QPrintDialog D(&Printer, Asking);
  KeepInFront(D, Asking);
  return D.exec() == QDialog::Accepted;
}

bool TQtPrompts::PrinterSetupDialog(QPrinter& Printer) {
  QWidget* Asking = AskingWindow();
  // Qt's print dialog is where a printer or a PDF file is chosen; as the
  // setup its button confirms the choice and prints nothing.
  QPrintDialog D(&Printer, Asking);
  D.setWindowTitle("Printer Setup");
  D.setOptions(D.options() & ~(QAbstractPrintDialog::PrintSelection | QAbstractPrintDialog::PrintPageRange |
                               QAbstractPrintDialog::PrintCurrentPage));
  if (auto* Buttons = D.findChild<QDialogButtonBox*>())
    if (QPushButton* Ok = Buttons->button(QDialogButtonBox::Ok)) Ok->setText("OK");
  KeepInFront(D, Asking);
  return D.exec() == QDialog::Accepted;
}

bool PickFont(IUserPrompts& Prompts, QFont& Font) {
  TFontChoice F;
  F.Name = Font.family().toStdString();
  F.Size = Font.pointSize();
  F.Style = (Font.bold() ? fsBold : 0) | (Font.italic() ? fsItalic : 0);
  if (!Prompts.FontDialog(F)) return false;
  Font = QFont(QString::fromStdString(F.Name), F.Size);
  Font.setBold(F.Style & fsBold);
  Font.setItalic(F.Style & fsItalic);
  return true;
}
