/*
 * Answers each IUserPrompts call at once and without a window, so measured code that asks the user
 * something runs on without waiting. The queries and dialogs return false and leave their
 * reference arguments untouched, so a caller must not read a fresh value from them after a
 * refusal.
 */
#pragma once
// Prompts for the benchmarks: nothing is shown and every question is
// cancelled (an input box gives its default).

#include <string>

#include "platform/prompts/UserPrompts.h"

class TNoPrompts : public IUserPrompts {
 public:
  void ShowMessage(const std::string&, TMessageKind, const std::string&) override {}
  TPromptResult Confirm(const std::string&, const std::string&, TButtonSet, TMessageKind) override {
    return TPromptResult::Cancel;
  }
  std::string InputBox(const std::string&, const std::string&, const std::string& Default) override { return Default; }
  bool InputQuery(const std::string&, const std::string&, std::string&) override { return false; }
  bool OpenFileDialog(const TFileRequest&, std::string&) override { return false; }
  bool SaveFileDialog(const TFileRequest&, std::string&) override { return false; }
  bool ColorDialog(uint32_t&) override { return false; }
  bool FontDialog(TFontChoice&) override { return false; }
  bool PrintDialog(QPrinter&) override { return false; }
};
