// The Qt dialogs behind IUserPrompts: message boxes, confirmations, input
// boxes and the file, colour, font and print dialogs, modal, in front of the
// window that asked.
//
// API note
// - TQtPrompts(parent, title): the title captions boxes asked without one.
// - A box belongs to the window that asked: the open box a question comes
//   from, else the active window, else the window the user activated,
//   clicked or typed into last while it is still shown (no window of the
//   program is active while another program has the focus), else the
//   parent. While a window of the
//   program stays on top, the box stays on top too, so it opens in front.
// - The button sets map to QMessageBox buttons; "All" is a YesToAll button.
#pragma once

#include "platform/prompts/UserPrompts.h"

#include <string>

class QFont;
class QWidget;

class TQtPrompts : public IUserPrompts {
 public:
  explicit TQtPrompts(QWidget* Parent = nullptr, std::string AppTitle = {});
  void SetParent(QWidget* Parent) { FParent = Parent; }

  void ShowMessage(const std::string& Text, TMessageKind Kind = TMessageKind::Information,
                   const std::string& Caption = {}) override;
  TPromptResult Confirm(const std::string& Caption, const std::string& Text, TButtonSet Buttons,
                        TMessageKind Kind = TMessageKind::Confirmation) override;
  std::string InputBox(const std::string& Caption, const std::string& Prompt, const std::string& Default) override;
  bool InputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value) override;
  bool OpenFileDialog(const TFileRequest& Request, std::string& FileName) override;
  bool SaveFileDialog(const TFileRequest& Request, std::string& FileName) override;
  bool ColorDialog(uint32_t& Color) override;
  bool FontDialog(TFontChoice& Font) override;
  bool PrintDialog(QPrinter& Printer) override;
  bool PrinterSetupDialog(QPrinter& Printer) override;

 private:
  std::string CaptionOr(const std::string& Caption) const;
  QWidget* AskingWindow() const;
  QWidget* FParent;
  std::string FAppTitle;
};

// Asks the prompts' font dialog, preset with Font (its family, size, bold
// and italic); true with the choice in Font, false with Font as it was.
bool PickFont(IUserPrompts& Prompts, QFont& Font);

// The font the font dialog starts from for Font: the family it is drawn in
// and, by its name, that family's style of Font's weight and slant (a
// style the dialog can find among the family's own style names).
QFont FontDialogStart(const TFontChoice& Font);
