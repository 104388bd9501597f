#include "platform/ui/QtPrompts.h"

#include "tests/support/WidgetFixture.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest-spi.h>

#include <functional>

namespace {

class PromptsTest : public TWidgetTest {
 protected:
  // Runs Act on the modal box once it is shown.
  static void WhenShown(std::function<void(QWidget*)> Act) {
    // Held on the heap because WhenShown returns long before the box is open, and the function
    // must still be there when the timer fires and when it sets itself up again.
    auto Try = std::make_shared<std::function<void()>>();
    *Try = [Act, Try] {
      // No modal box may be up yet at the first try, so it looks again every 5 ms until there is
      // one.
      if (QWidget* W = QApplication::activeModalWidget())
        Act(W);
      else
        QTimer::singleShot(5, *Try);
    };
    QTimer::singleShot(0, *Try);
  }
  static void Click(QWidget* Box, QMessageBox::StandardButton B) {
    // B must be one of the buttons on the box, as button() gives null for any other. A widget that
    // is not a message box is left alone.
    if (auto* M = qobject_cast<QMessageBox*>(Box)) M->button(B)->click();
  }
};

TEST_F(PromptsTest, QtConfirmationsAnswerWithTheButtonClicked) {
  using B = QMessageBox;
  using R = TPromptResult;
  // Click is the Qt button pressed, Result the answer expected for it and Buttons the number the
  // box must show. "All" has Qt's YesToAll behind it, in the set with Yes as well as in the one
  // with OK.
  const struct {
    TButtonSet Set;
    QMessageBox::StandardButton Click;
    TPromptResult Result;
    int Buttons;
  } Cases[] = {
      {TButtonSet::YesNo, B::No, R::No, 2},
      {TButtonSet::YesNo, B::Yes, R::Yes, 2},
      {TButtonSet::YesCancelAll, B::YesToAll, R::All, 3},
      {TButtonSet::YesCancelAll, B::Cancel, R::Cancel, 3},
      {TButtonSet::OKAbort, B::Abort, R::Abort, 2},
      {TButtonSet::YesAbort, B::Yes, R::Yes, 2},
      {TButtonSet::YesAbort, B::Abort, R::Abort, 2},
      {TButtonSet::OKCancelIgnoreAll, B::Ignore, R::Ignore, 4},
      {TButtonSet::OKCancelIgnoreAll, B::YesToAll, R::All, 4},
      {TButtonSet::CancelIgnore, B::Ignore, R::Ignore, 2},
      {TButtonSet::CancelIgnore, B::Cancel, R::Cancel, 2},
  };
  TQtPrompts Prompts(nullptr, "Korvane");
  for (const auto& C : Cases) {
    int Shown = 0;
    QString Title;
    // The lambda may refer to the locals because it runs inside Confirm, while they still exist.
    // It reads the box before clicking, since the click closes it.
    WhenShown([&](QWidget* W) {
      Shown = static_cast<int>(qobject_cast<QMessageBox*>(W)->buttons().size());
      Title = W->windowTitle();
      Click(W, C.Click);
    });
    EXPECT_EQ(Prompts.Confirm("", "Go?", C.Set), C.Result);
    EXPECT_EQ(Shown, C.Buttons);
    EXPECT_EQ(Title, "Korvane") << "an empty caption is the program's title";
  }
}

TEST_F(PromptsTest, QtInputBoxGivesItsDefaultWhenCancelled) {
  TQtPrompts Prompts;
  const struct {
    bool Accept;
    const char* Typed;
    const char* Result;
  } Cases[] = {{true, "42", "42"}, {false, "42", "7"}};
  // In the second case "42" is typed and then cancelled, so the answer must be the default "7" and
  // not the text left in the field.
  for (const auto& C : Cases) {
    WhenShown([&](QWidget* W) {
      auto* D = qobject_cast<QInputDialog*>(W);
      ASSERT_NE(D, nullptr);
      D->setTextValue(C.Typed);
      C.Accept ? D->accept() : D->reject();
    });
    EXPECT_EQ(Prompts.InputBox("Set Print Margins", "Top Margin (inches)", "7"), C.Result);
  }
  std::string Value = "shown";
  WhenShown([](QWidget* W) { qobject_cast<QDialog*>(W)->reject(); });
  // Unlike InputBox, InputQuery says by its result whether the box was accepted, and on cancel it
  // leaves the caller's value untouched.
  EXPECT_FALSE(Prompts.InputQuery("c", "p", Value));
  EXPECT_EQ(Value, "shown");
}

// The font dialog accepted as offered gives the font back: its style, its
// size and the name it was asked with, for a family with "Book" and
// "Oblique" styles and for a name the system draws in another family.
TEST_F(PromptsTest, QtFontDialogAcceptedAsOfferedKeepsTheFont) {
  // Without these fonts the system would put another family in their place, with other style
  // names, and the cases would not test what they are for.
  if (QFontDatabase::styles("DejaVu Sans").isEmpty()) GTEST_SKIP() << "the DejaVu fonts are not installed";
  TQtPrompts Prompts;
  const struct {
    const char* Name;
    int Size;
    int32_t Style;
  } Cases[] = {{"DejaVu Sans", 9, 0},
               {"DejaVu Sans", 12, fsBold},
               {"DejaVu Sans", 10, fsItalic},
               {"DejaVu Sans", 8, fsBold | fsItalic},
               {"DejaVu Serif", 9, 0},
               {"Tahoma", 9, 0}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::string(C.Name) + " " + std::to_string(C.Size) + " style " + std::to_string(C.Style));
    TFontChoice F;
    F.Name = C.Name;
    F.Size = C.Size;
    F.Style = C.Style;
    WhenShown([](QWidget* W) { qobject_cast<QDialog*>(W)->accept(); });
    // F carries the offer in and the choice out. As nothing is changed in the dialog, any
    // difference afterwards is a loss on the way to Qt's font and back.
    ASSERT_TRUE(Prompts.FontDialog(F));
    EXPECT_EQ(F.Name, C.Name);
    EXPECT_EQ(F.Size, C.Size);
    EXPECT_EQ(F.Style, C.Style);
  }
}

TEST_F(PromptsTest, ScriptedPromptsAnswerFromTheQueueAndRecordTheQuestions) {
  TScriptedPrompts S;
  // Answers are used in the order they are queued. There are four for five calls, because a plain
  // message needs no answer.
  S.Expect({TPromptAnswer::Button(TPromptResult::All), TPromptAnswer::Cancelled(TPromptKind::InputBox),
            TPromptAnswer::Query("x"), TPromptAnswer::SaveFile("/tmp/a.csv")});
  S.ShowMessage("Note");
  EXPECT_EQ(S.Confirm("Cap", "Overwrite?", TButtonSet::YesCancelAll), TPromptResult::All);
  // A cancelled input box gives back its default, as the Qt one does.
  EXPECT_EQ(S.InputBox("Cap", "Lap", "3"), "3");
  std::string V = "old";
  EXPECT_TRUE(S.InputQuery("Cap", "Name", V));
  EXPECT_EQ(V, "x");
  std::string File;
  EXPECT_TRUE(S.SaveFileDialog({"Save", "", "results", "CSV files (*.csv)", "csv"}, File));
  EXPECT_EQ(File, "/tmp/a.csv");
  EXPECT_TRUE(S.AllAnswered());
  // All five calls are recorded, the message included, so index 0 is the message and the
  // confirmation is at 1. Shown holds what the box offered: the default "3", or the suggested file
  // name.
  ASSERT_EQ(S.Asked().size(), 5u);
  EXPECT_EQ(S.Asked()[0].Kind, TPromptKind::Message);
  EXPECT_EQ(S.Asked()[1].Text, "Overwrite?");
  EXPECT_EQ(S.Asked()[2].Shown, "3");
  EXPECT_EQ(S.Asked()[4].Shown, "results");
}

TEST_F(PromptsTest, ScriptedPromptsFailOnAnUnexpectedQuestion) {
  // The macro passes only if the block raises exactly one non-fatal failure containing the given
  // text. Here the queue is empty when the question comes.
  EXPECT_NONFATAL_FAILURE(
      {
        TScriptedPrompts S;
        (void)S.AskYesNo("Delete Old Versions?");
      },
      "unexpected confirmation");
  // An answer is queued, but of the wrong kind: text for an input box cannot answer a yes or no
  // question.
  EXPECT_NONFATAL_FAILURE(
      {
        TScriptedPrompts S;
        S.Expect(TPromptAnswer::Input("1"));
        (void)S.AskYesNo("Sure?");
      },
      "input box answer was queued");
  // The kind is right, but a box with Yes and No has no "All" to press, so a script cannot give an
  // answer that a user could not.
  EXPECT_NONFATAL_FAILURE(
      {
        TScriptedPrompts S;
        S.Expect(TPromptAnswer::Button(TPromptResult::All));
        (void)S.Confirm("", "Sure?", TButtonSet::YesNo);
      },
      "no button");
}

// A short question ("Refresh Rate", "ms between updates"): the box is wide
// enough for its whole caption in the title bar's bold face beside the
// bar's buttons.
TEST_F(PromptsTest, AnInputBoxIsWideEnoughForItsCaption) {
  TQtPrompts Prompts;
  for (const char* Caption : {"Refresh Rate", "Average Section Times", "Relay Server IP Address"}) {
    SCOPED_TRACE(Caption);
    // Both start at 0 and are set only inside the box. The check that Needed is above 0 thus shows
    // that the box really was measured.
    int Width = 0, Needed = 0;
    WhenShown([&](QWidget* W) {
      QFont Title = W->font();
      Title.setBold(true);
      Needed = QFontMetrics(Title).horizontalAdvance(W->windowTitle());
      Width = W->width();
      qobject_cast<QDialog*>(W)->reject();
    });
    std::string Value = "1000";
    Prompts.InputQuery(Caption, "ms between updates", Value);
    EXPECT_GT(Needed, 0);
    // The 120 pixels are room for the title bar's buttons: a caption 150 pixels wide in bold needs
    // a box of at least 270.
    EXPECT_GE(Width, Needed + 120);
  }
}

}  // namespace
