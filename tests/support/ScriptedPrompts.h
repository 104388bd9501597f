// Prompts for tests: every question is recorded (kind, caption, text, what
// it showed) and answered from a queue the test fills; a question the queue
// does not expect fails the test. Message boxes need no answer: they are
// only recorded.
//
//   TScriptedPrompts Prompts;
//   Prompts.Expect(TPromptAnswer::Button(TPromptResult::Yes));
//   Prompts.Expect(TPromptAnswer::Input("12"));    // an input box; Query() for an input query
//   Prompts.Expect(TPromptAnswer::Cancelled(TPromptKind::InputQuery));
//   ... code under test ...
//   EXPECT_TRUE(Prompts.AllAnswered());
//   EXPECT_EQ(Prompts.Asked()[0].Text, "...");
//
// No Qt: headless tests use it as it is.
#pragma once

#include "platform/prompts/UserPrompts.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

// Plays the user's part: an override turns its call into a TAsked record and, unless it is a
// message, hands it to Take, which logs it, pops the front answer and compares the kinds. A
// question without a matching answer adds a non-fatal gtest failure and then goes on as if
// cancelled, so the code under test still gets a defined result. Answers are used strictly in the
// order they were queued, whatever their kind, so a test must queue them in the order the
// questions will come.
enum class TPromptKind { Message, Confirm, InputBox, InputQuery, OpenFile, SaveFile, Color, Font, Print };

inline const char* PromptKindName(TPromptKind Kind) {
  switch (Kind) {
    case TPromptKind::Message:
      return "message";
    case TPromptKind::Confirm:
      return "confirmation";
    case TPromptKind::InputBox:
      return "input box";
    case TPromptKind::InputQuery:
      return "input query";
    case TPromptKind::OpenFile:
      return "open dialog";
    case TPromptKind::SaveFile:
      return "save dialog";
    case TPromptKind::Color:
      return "colour dialog";
    case TPromptKind::Font:
      return "font dialog";
    case TPromptKind::Print:
      return "print dialog";
  }
  // Reached only by a value outside the enum. The switch has no default, so a compiler that warns
  // about unhandled enumerators points at a newly added kind.
  return "?";
}

// Filled by position from brace lists below, so the field order matters. Fields a list leaves out
// keep their defaults: an input box record, for instance, has Buttons OK.
struct TAsked {
  TPromptKind Kind = TPromptKind::Message;
  std::string Caption;
  std::string Text;   // the message, the question or the input prompt
  std::string Shown;  // the value an input box showed, or a file dialog's proposed name
  TButtonSet Buttons = TButtonSet::OK;
  TMessageKind MessageKind = TMessageKind::Information;
};

struct TPromptAnswer {
  TPromptKind Kind = TPromptKind::Confirm;   // the kind of question it answers
  bool Accept = true;                        // false: cancelled
  TPromptResult Result = TPromptResult::OK;  // a confirmation's button
  std::string Text;                          // an input's answer or a file name
  uint32_t Color = 0;
  TFontChoice Font;

  // Accept stays true and Result stays OK, so an answer made here counts as accepted until a
  // caller changes it.
  static TPromptAnswer For(TPromptKind K, std::string T = {}) {
    TPromptAnswer A;
    A.Kind = K;
    A.Text = std::move(T);
    return A;
  }
  // A confirmation answered with a button.
  static TPromptAnswer Button(TPromptResult B) {
    TPromptAnswer A = For(TPromptKind::Confirm);
    A.Result = B;
    // Confirm looks only at Result; Accept is kept in step so that the answer reads the same
    // either way.
    A.Accept = B != TPromptResult::Cancel;
    return A;
  }
  static TPromptAnswer Input(std::string T) { return For(TPromptKind::InputBox, std::move(T)); }
  static TPromptAnswer Query(std::string T) { return For(TPromptKind::InputQuery, std::move(T)); }
  static TPromptAnswer OpenFile(std::string Path) { return For(TPromptKind::OpenFile, std::move(Path)); }
  static TPromptAnswer SaveFile(std::string Path) { return For(TPromptKind::SaveFile, std::move(Path)); }
  static TPromptAnswer ColorChoice(uint32_t C) {
    TPromptAnswer A = For(TPromptKind::Color);
    A.Color = C;
    return A;
  }
  static TPromptAnswer FontChoice(TFontChoice F) {
    TPromptAnswer A = For(TPromptKind::Font);
    A.Font = std::move(F);
    return A;
  }
  static TPromptAnswer Print() { return For(TPromptKind::Print); }
  // The question of this kind is cancelled (a confirmation: Cancel).
  static TPromptAnswer Cancelled(TPromptKind K) {
    TPromptAnswer A = For(K);
    A.Accept = false;
    // Confirm ignores Accept, so a cancelled confirmation needs this button; the other kinds look
    // at Accept alone.
    A.Result = TPromptResult::Cancel;
    return A;
  }
};

class TScriptedPrompts : public IUserPrompts {
 public:
  ~TScriptedPrompts() override = default;

  void Expect(TPromptAnswer Answer) { FAnswers.push_back(std::move(Answer)); }
  void Expect(std::initializer_list<TPromptAnswer> Answers) {
    for (const TPromptAnswer& A : Answers) FAnswers.push_back(A);
  }
  // An answer of the wrong kind is used up too, so true means that nothing is left over, not that
  // every question matched.
  bool AllAnswered() const { return FAnswers.empty(); }
  size_t Pending() const { return FAnswers.size(); }
  // The vector grows with each question, so a reference to one of its elements must not be kept
  // across further prompts.
  const std::vector<TAsked>& Asked() const { return FAsked; }
  // The recorded questions of one kind.
  std::vector<TAsked> Asked(TPromptKind Kind) const {
    std::vector<TAsked> Out;
    for (const TAsked& A : FAsked)
      if (A.Kind == Kind) Out.push_back(A);
    return Out;
  }
  std::vector<std::string> Messages() const {
    std::vector<std::string> Out;
    for (const TAsked& A : FAsked)
      if (A.Kind == TPromptKind::Message) Out.push_back(A.Text);
    return Out;
  }
  // Drops unused answers together with the record, so AllAnswered is true afterwards.
  void Clear() {
    FAsked.clear();
    FAnswers.clear();
  }

  void ShowMessage(const std::string& Text, TMessageKind Kind = TMessageKind::Information,
                   const std::string& Caption = {}) override {
    // Take is not called, so a message leaves the queue alone and the front answer waits for the
    // next real question.
    TAsked A{TPromptKind::Message, Caption, Text, {}, TButtonSet::OK, Kind};
    FAsked.push_back(A);
  }
  TPromptResult Confirm(const std::string& Caption, const std::string& Text, TButtonSet Buttons,
                        TMessageKind Kind = TMessageKind::Confirmation) override {
    TAsked Q{TPromptKind::Confirm, Caption, Text, {}, Buttons, Kind};
    TPromptAnswer A;
    if (!Take(Q, A)) return TPromptResult::Cancel;
    // Catches a scripted button the box would not have: Yes queued for an OKCancel box fails the
    // test and gives Cancel.
    if (!Allowed(Buttons, A.Result)) {
      ADD_FAILURE() << "the answer is no button of the confirmation \"" << Text << "\"";
      return TPromptResult::Cancel;
    }
    return A.Result;
  }
  std::string InputBox(const std::string& Caption, const std::string& Prompt, const std::string& Default) override {
    TPromptAnswer A;
    // Cancelling gives the default back, so the caller cannot tell it from accepting the box
    // unchanged.
    if (!Take({TPromptKind::InputBox, Caption, Prompt, Default}, A) || !A.Accept) return Default;
    return A.Text;
  }
  bool InputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value) override {
    TPromptAnswer A;
    // On a cancel or a failed match Value keeps what the caller put in; it is written only after
    // an accepted answer.
    if (!Take({TPromptKind::InputQuery, Caption, Prompt, Value}, A) || !A.Accept) return false;
    Value = A.Text;
    return true;
  }
  bool OpenFileDialog(const TFileRequest& Request, std::string& FileName) override {
    return FileAnswer(TPromptKind::OpenFile, Request, FileName);
  }
  bool SaveFileDialog(const TFileRequest& Request, std::string& FileName) override {
    return FileAnswer(TPromptKind::SaveFile, Request, FileName);
  }
  bool ColorDialog(uint32_t& Color) override {
    TPromptAnswer A;
    // The current colour is recorded as a decimal number: 0xFF shows as "255".
    if (!Take({TPromptKind::Color, {}, {}, std::to_string(Color)}, A) || !A.Accept) return false;
    Color = A.Color;
    return true;
  }
  bool FontDialog(TFontChoice& Font) override {
    TPromptAnswer A;
    if (!Take({TPromptKind::Font, {}, {}, Font.Name}, A) || !A.Accept) return false;
    Font = A.Font;
    return true;
  }
  bool PrintDialog(QPrinter&) override {
    TPromptAnswer A;
    // The printer is left untouched; only the acceptance reaches the caller.
    return Take({TPromptKind::Print, {}, {}, {}}, A) && A.Accept;
  }

 private:
  static bool Allowed(TButtonSet Set, TPromptResult B) {
    using R = TPromptResult;
    // Cancel passes for every set, even one with only OK, so the cases below list just the other
    // buttons.
    if (B == R::Cancel) return true;  // closing the box
    switch (Set) {
      case TButtonSet::OK:
        return B == R::OK;
      case TButtonSet::OKCancel:
        return B == R::OK;
      case TButtonSet::YesNo:
        return B == R::Yes || B == R::No;
      case TButtonSet::YesNoCancel:
        return B == R::Yes || B == R::No;
      case TButtonSet::YesCancelAll:
        return B == R::Yes || B == R::All;
      case TButtonSet::OKAbort:
        return B == R::OK || B == R::Abort;
      case TButtonSet::YesAbort:
        return B == R::Yes || B == R::Abort;
      case TButtonSet::OKCancelIgnoreAll:
        return B == R::OK || B == R::Ignore || B == R::All;
      case TButtonSet::CancelIgnore:
        return B == R::Ignore;
    }
    return false;
  }
  bool FileAnswer(TPromptKind Kind, const TFileRequest& Request, std::string& FileName) {
    TPromptAnswer A;
    // The record's Text holds the filter here, since a file dialog has no question of its own;
    // Shown holds the proposed name.
    if (!Take({Kind, Request.Caption, Request.Filter, Request.FileName}, A) || !A.Accept) return false;
    FileName = A.Text;
    return true;
  }
  // Returns true only when Answer holds an answer of the question's kind. It may still be a
  // cancelled one, so callers check Accept as well.
  bool Take(TAsked Question, TPromptAnswer& Answer) {
    // Recorded before anything can fail, so an unexpected question also shows up in Asked.
    FAsked.push_back(Question);
    if (FAnswers.empty()) {
      ADD_FAILURE() << "unexpected " << PromptKindName(Question.Kind) << " \"" << Question.Caption << "\": \""
                    << Question.Text << "\"";
      return false;
    }
    // Popped before the kinds are compared, so a mismatch uses the answer up. With a confirmation
    // and an input box answer queued, a first input box question fails and takes the
    // confirmation's answer; a second one then gets its own.
    Answer = FAnswers.front();
    FAnswers.pop_front();
    if (Answer.Kind != Question.Kind) {
      ADD_FAILURE() << "a " << PromptKindName(Answer.Kind) << " answer was queued, but a "
                    << PromptKindName(Question.Kind) << " asked \"" << Question.Text << "\"";
      return false;
    }
    return true;
  }

  std::vector<TAsked> FAsked;
  // Expect adds at the back and Take removes from the front.
  std::deque<TPromptAnswer> FAnswers;
};
