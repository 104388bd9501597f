// Questions to the user: message boxes, confirmations with fixed button sets,
// input boxes and the file, colour, font and print dialogs.
//
// API note
// - IUserPrompts is the one interface every layer asks through. Its
//   declaration needs no Qt: the input layer (Qt Core only) and headless
//   tests use it as they are. The window layer's TQtPrompts
//   (platform/ui/QtPrompts.h) shows the Qt dialogs; tests use
//   TScriptedPrompts (tests/support/ScriptedPrompts.h), which answers from a
//   queue and fails the test on a prompt it was not told to expect.
// - Every call is made on the main thread and never while FeedBufferLock is
//   held (a prompt waits for the user).
// - Texts are UTF-8. Colours are Windows colour values 0x00BBGGRR.
// - File filters use the Qt form: "CSV files (*.csv);;All files (*)".
#pragma once

#include <cstdint>
#include <string>

class QPrinter;

enum class TMessageKind { Information, Warning, Error, Confirmation };

// The button sets the program asks with.
enum class TButtonSet {
  OK,
  OKCancel,
  YesNo,
  YesNoCancel,
  YesCancelAll,
  OKAbort,
  YesAbort,
  OKCancelIgnoreAll,
  CancelIgnore,
};

// The button a confirmation was answered with; Cancel also when the box was
// closed without a button.
enum class TPromptResult { OK, Cancel, Yes, No, Abort, Ignore, All };

struct TFileRequest {
  std::string Caption;
  std::string Folder;      // the folder shown first ("" = the last one)
  std::string FileName;    // the name proposed
  std::string Filter;      // "CSV files (*.csv);;All files (*)"
  std::string DefaultExt;  // without the dot; added to a name typed without one
};

// Font styles as bits: the same bit set the window state files store.
enum : int { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

struct TFontChoice {
  std::string Name = "DejaVu Sans";
  int Size = 9;        // points
  int Style = 0;       // fsBold | fsItalic | ...
  uint32_t Color = 0;  // 0x00BBGGRR
  bool operator==(const TFontChoice&) const = default;
};

class IUserPrompts {
 public:
  virtual ~IUserPrompts() = default;

  // A message box with an OK button. An empty caption means the program's
  // title.
  virtual void ShowMessage(const std::string& Text, TMessageKind Kind = TMessageKind::Information,
                           const std::string& Caption = {}) = 0;
  // A box with the given buttons; the answer.
  virtual TPromptResult Confirm(const std::string& Caption, const std::string& Text, TButtonSet Buttons,
                                TMessageKind Kind = TMessageKind::Confirmation) = 0;
  // An input box: the answer, or Default when it is cancelled.
  virtual std::string InputBox(const std::string& Caption, const std::string& Prompt, const std::string& Default) = 0;
  // An input box titled Caption asking Prompt, shown with Value: true with
  // the answer in Value; false when cancelled, Value keeping the shown text.
  virtual bool InputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value) = 0;
  // File dialogs: true with the chosen path in FileName (absolute).
  virtual bool OpenFileDialog(const TFileRequest& Request, std::string& FileName) = 0;
  virtual bool SaveFileDialog(const TFileRequest& Request, std::string& FileName) = 0;
  // The colour dialog, starting at Color: true with the choice in Color.
  virtual bool ColorDialog(uint32_t& Color) = 0;
  // The font dialog, starting at Font: true with the choice in Font.
  virtual bool FontDialog(TFontChoice& Font) = 0;
  // The print dialog for Printer: true when the user confirmed it; the
  // printer then holds the user's choices.
  virtual bool PrintDialog(QPrinter& Printer) = 0;
  // The printer setup dialog for Printer (the printer, or a PDF file, and
  // its page): true when the user confirmed it, the printer then holding
  // the choices; nothing is printed. Prompts without a dialog of their own
  // ask with the print dialog.
  virtual bool PrinterSetupDialog(QPrinter& Printer) { return PrintDialog(Printer); }

  // A confirmation with Yes and No; true for Yes.
  virtual bool AskYesNo(const std::string& Text) {
    return Confirm(std::string(), Text, TButtonSet::YesNo) == TPromptResult::Yes;
  }
};
