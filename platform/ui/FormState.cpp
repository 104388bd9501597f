/*
 * Turns a window's placement, font, colours and the values of its named controls into ini keys and
 * back. Saving and loading mirror each other: both collect the controls with Components and send
 * each one through the hooks and then a chain of type tests, so a kind or key changed in
 * SaveComponent needs the same change in LoadComponent. Reads pass the present value as the
 * default. The hooks, the prompts and the key file are shared by all windows and have to be set
 * before the first save or load that relies on them.
 */
#include "platform/ui/FormState.h"

#include <QWindow>

#include "common/StringHelpers.h"
#include "platform/ini/IniFile.h"
#include "platform/prompts/UserPrompts.h"
#include "platform/secret/ProtectedText.h"
#include "platform/sys/Registry.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/MenuChecks.h"
#include "platform/ui/StringGrid.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <unordered_set>
#include <vector>

namespace {

// Dynamic property that marks a window as a form. It is needed because a docked window has a
// parent and is no top-level window any more, so isWindow() alone would not find it.
const char* const kFormProperty = "korvaneForm";

// A local static, built at the first call, so a hook can be registered from another file's static
// initialiser whatever the order of initialisation.
std::vector<TFormStateHook>& Hooks() {
  static std::vector<TFormStateHook> H;
  return H;
}
// Not owned: the object must outlive the saves and loads that may show a message. While it is
// null, messages are dropped and the work goes on.
IUserPrompts* GPrompts = nullptr;
std::string GKeyFile;

// Looked up at each use, so setting an empty name goes back to the default key file.
std::string KeyFile() { return GKeyFile.empty() ? ProtectedTextKeyFile() : GKeyFile; }

std::string NameOf(const QObject& O) { return O.objectName().toStdString(); }

// Colours are written as the signed 32-bit colour value.
int32_t ColorValue(const QColor& C) { return static_cast<int32_t>(FromQColor(C)); }
QColor ColorOf(int32_t V) { return ToQColor(static_cast<TColor>(V)); }

// One bit for each style: bold and underlined gives fsBold | fsUnderline. ReadFont tests the same
// bits.
int FontStyleOf(const QFont& F) {
  return (F.bold() ? fsBold : 0) | (F.italic() ? fsItalic : 0) | (F.underline() ? fsUnderline : 0) |
         (F.strikeOut() ? fsStrikeOut : 0);
}

void WriteFont(IniFile& Ini, const std::string& S, const QWidget& W) {
  const QFont F = W.font();
  Ini.WriteString(S, "FontName", F.family().toStdString());
  Ini.WriteInteger(S, "FontSize", F.pointSize());
  Ini.WriteInteger(S, "FontStyle", FontStyleOf(F));
  Ini.WriteInteger(S, "FontColor", ColorValue(W.palette().color(W.foregroundRole())));
}

void ReadFont(const IniFile& Ini, const std::string& S, QWidget& W) {
  QFont F = W.font();
  F.setFamily(QString::fromStdString(Ini.ReadString(S, "FontName", F.family().toStdString())));
  const int Size = Ini.ReadInteger(S, "FontSize", F.pointSize());
  // Qt reports a point size of -1 for a font sized in pixels, so -1 can come from the file as well
  // as from the default. Such a size is skipped and the font keeps its own.
  if (Size > 0) F.setPointSize(Size);
  const int Style = Ini.ReadInteger(S, "FontStyle", FontStyleOf(F));
  F.setBold(Style & fsBold);
  F.setItalic(Style & fsItalic);
  F.setUnderline(Style & fsUnderline);
  F.setStrikeOut(Style & fsStrikeOut);
  W.setFont(F);
  const QColor Old = W.palette().color(W.foregroundRole());
  const QColor New = ColorOf(Ini.ReadInteger(S, "FontColor", ColorValue(Old)));
  // The palette is set only for a real change; setting it would fix the colour on this widget,
  // which would then no longer take it from its parent or the style.
  if (New != Old) {
    QPalette P = W.palette();
    P.setColor(W.foregroundRole(), New);
    W.setPalette(P);
  }
}

void WriteBounds(IniFile& Ini, const std::string& S, const QWidget& W) {
  const QRect G = W.geometry();
  Ini.WriteInteger(S, "Top", G.top());
  Ini.WriteInteger(S, "Left", G.left());
  Ini.WriteInteger(S, "Width", G.width());
  Ini.WriteInteger(S, "Height", G.height());
}

// Each of the four values falls back on its own, so a section with only a Width changes the width
// and nothing else.
void ReadBounds(const IniFile& Ini, const std::string& S, QWidget& W) {
  const QRect G = W.geometry();
  W.setGeometry(Ini.ReadInteger(S, "Left", G.left()), Ini.ReadInteger(S, "Top", G.top()),
                Ini.ReadInteger(S, "Width", G.width()), Ini.ReadInteger(S, "Height", G.height()));
}

// The alignment is a dynamic property, 0 when it was never set. Loading stores it there, so the
// next save writes the same number again.
int AlignOf(const QWidget& W) { return W.property("Align").isValid() ? W.property("Align").toInt() : 0; }

// Items of a combo box as one text, each followed by the line-break mark.
std::string JoinItems(const QComboBox& Box) {
  // Items "A" and "B" give "A<CRLF>B<CRLF>"; an empty box gives an empty text.
  std::string Out;
  for (int I = 0; I < Box.count(); ++I) Out += Box.itemText(I).toStdString() + "<CRLF>";
  return Out;
}

// A text split into lines the way a string list takes its text: a line break
// at the very end makes no empty item.
std::vector<std::string> SplitLines(const std::string& Text) {
  // "a\nb\n" gives "a" and "b", since Start then equals the size and the loop ends. "a\n\nb" keeps
  // its empty middle item, and an empty text gives no items.
  std::vector<std::string> Out;
  size_t Start = 0;
  while (Start < Text.size()) {
    const size_t End = Text.find('\n', Start);
    if (End == std::string::npos) {
      Out.push_back(Text.substr(Start));
      break;
    }
    Out.push_back(Text.substr(Start, End - Start));
    Start = End + 1;
  }
  return Out;
}

// The search goes on behind the inserted text, so a To that contains From is not replaced again.
// From must not be empty, as an empty text is found at every position.
std::string ReplaceAll(std::string Text, const std::string& From, const std::string& To) {
  for (size_t At = Text.find(From); At != std::string::npos; At = Text.find(From, At + To.size()))
    Text.replace(At, From.size(), To);
  return Text;
}

}  // namespace

// The stored item list of a combo box, as items.
std::vector<std::string> ComboItemsFromStored(const std::string& Value) {
  // "a,b,c" has no mark and becomes three items. "a,b<CRLF>c<CRLF>" has 16 characters and its
  // first mark at position 4, which is not above 16 - 7 = 9, so it splits at the marks into "a,b"
  // and "c". A text that starts with a comma is no comma list either.
  const size_t Comma = Value.find(',');  // 0-based
  const size_t Mark = Value.find("<CRLF>");
  // Positions count from 1: a comma after the first character, and no mark
  // or a first mark that starts within the last seven characters.
  const bool CommaList =
      Comma != std::string::npos && Comma + 1 > 1 &&
      (Mark == std::string::npos || static_cast<long>(Mark + 1) > static_cast<long>(Value.size()) - 7);
  // The mark after the last item becomes a line break at the end, which SplitLines drops, so no
  // empty item follows.
  return SplitLines(CommaList ? ReplaceAll(Value, ",", "\n") : ReplaceAll(Value, "<CRLF>", "\n"));
}

void MarkAsForm(QWidget& Window) { Window.setProperty(kFormProperty, true); }

// Menus are top-level popups to Qt, so they are excepted here; otherwise Components would pass
// over them and their checks would not be kept.
bool IsForm(const QObject* Object) {
  if (!Object) return false;
  if (Object->property(kFormProperty).toBool()) return true;
  const QWidget* W = qobject_cast<const QWidget*>(Object);
  return W && W->isWindow() && !qobject_cast<const QMenu*>(W);
}

// Hooks are asked in the order they were added, and the first one that returns true takes the
// component. They are never removed, so whatever a hook captures must stay alive as long as
// windows are saved or loaded.
void AddFormStateHook(TFormStateHook Hook) { Hooks().push_back(std::move(Hook)); }
void SetFormStatePrompts(IUserPrompts* Prompts) { GPrompts = Prompts; }
void SetPasswordKeyFile(const std::string& File) { GKeyFile = File; }

namespace {

// The components a window owns: named descendants in creation order, not
// those of nested windows nor the inner parts of compound controls.
void Components(QObject& Parent, std::vector<QObject*>& Out) {
  for (QObject* C : Parent.children()) {
    // A nested form is left out with everything below it, because it has a section of its own.
    if (IsForm(C)) continue;
    const QString Name = C->objectName();
    // Qt's own inner widgets ("qt_tabwidget_stackedwidget", a scroll area's
    // viewport) are no components, but the pages and controls they hold are.
    if (!Name.isEmpty() && !Name.startsWith("qt_")) Out.push_back(C);
    const bool Compound = qobject_cast<TStringGrid*>(C) || qobject_cast<QComboBox*>(C) ||
                          qobject_cast<QAbstractSpinBox*>(C) || qobject_cast<QLineEdit*>(C) ||
                          qobject_cast<QAbstractItemView*>(C) || qobject_cast<TRadioGroup*>(C);
    // The compound control itself is already in the list; only its inner parts are left out, such
    // as the line edit inside a spin box. Unnamed containers are still searched, so a named
    // control in one is found.
    if (!Compound) Components(*C, Out);
  }
}

// Folder must be empty or end with a slash, as LayoutFolderOf returns it: "/cfg/", "Main" and
// "Grid" give "/cfg/Main_Grid.dbg".
std::string DbgFile(const std::string& Folder, const std::string& Window, const std::string& Grid) {
  return Folder + Window + "_" + Grid + ".dbg";
}

std::string LayoutFolderOf(const IniFile& Ini, const std::string& LayoutFolder) {
  std::string F = LayoutFolder;
  if (F.empty()) F = std::filesystem::path(Ini.FileName()).parent_path().string();
  if (!F.empty() && F.back() != '/') F += '/';
  return F;
}

// Lives for one SaveWindow call. Actions holds the actions already handled, since one action can
// be reached both as a component and through one or more menus. WarnedPassword limits the password
// message to one for each window.
struct TSaveContext {
  IniFile& Ini;
  std::string Section;
  std::string Folder;
  std::unordered_set<QAction*> Actions;
  bool WarnedPassword = false;
};

void SaveAction(TSaveContext& X, QAction& A) {
  // The insert comes first, so an action met again ends here at once. A separator or an unnamed
  // action ends the walk too, and a submenu below it is not entered from here.
  if (!X.Actions.insert(&A).second || A.isSeparator() || A.objectName().isEmpty()) return;
  // An action that cannot be checked is written as false; LoadAction passes over it.
  X.Ini.WriteBool(X.Section, NameOf(A), A.isChecked());
  if (QMenu* Sub = A.menu())
    for (QAction* Child : Sub->actions()) SaveAction(X, *Child);
}

// The first match wins, so a new kind derived from one of these classes must be tested before its
// base class. The hooks come before all of them and can therefore replace the handling of a
// built-in kind.
void SaveComponent(TSaveContext& X, QObject& C) {
  IniFile& Ini = X.Ini;
  const std::string& S = X.Section;
  const std::string Name = NameOf(C);
  for (const TFormStateHook& H : Hooks())
    if (H(C, Ini, S, true)) return;
  if (auto* A = qobject_cast<QAction*>(&C)) {
    SaveAction(X, *A);
  } else if (qobject_cast<QMenu*>(&C) || qobject_cast<QMenuBar*>(&C)) {
    for (QAction* A : qobject_cast<QWidget*>(&C)->actions()) SaveAction(X, *A);
  } else if (auto* B = qobject_cast<QCheckBox*>(&C)) {
    Ini.WriteBool(S, Name, B->isChecked());
  } else if (auto* T = qobject_cast<QTimer*>(&C)) {
    Ini.WriteInteger(S, Name, T->interval());
  } else if (auto* E = qobject_cast<QLineEdit*>(&C)) {
    if (E->echoMode() == QLineEdit::Password) {
      std::string Stored, Error;
      if (ProtectText(E->text().toStdString(), KeyFile(), Stored, &Error)) {
        Ini.WriteString(S, Name, Stored);
      } else if (!X.WarnedPassword) {
        // Never in clear: the old stored value stays.
        X.WarnedPassword = true;
        if (GPrompts) GPrompts->ShowMessage("The password could not be stored: " + Error, TMessageKind::Warning);
      }
    } else {
      Ini.WriteString(S, Name, E->text().toStdString());
    }
  } else if (auto* G = qobject_cast<TRadioGroup*>(&C)) {
    Ini.WriteInteger(S, Name, G->ItemIndex());
  } else if (auto* R = qobject_cast<QRadioButton*>(&C)) {
    Ini.WriteBool(S, Name, R->isChecked());
  } else if (auto* L = qobject_cast<TCheckListBox*>(&C)) {
    // The section is emptied first so that items gone from the list leave no keys behind;
    // LoadComponent fills an empty list from these keys and would bring them back.
    Ini.EraseSection(Name);
    for (int I = 0; I < L->Count(); ++I) Ini.WriteBool(Name, L->ItemText(I), L->Checked(I));
  } else if (auto* Co = qobject_cast<QComboBox*>(&C)) {
    Ini.WriteString(S, Name + "_Items", JoinItems(*Co));
    Ini.WriteString(S, Name + "_Text", Co->currentText().toStdString());
  } else if (auto* F = qobject_cast<TFileListBox*>(&C)) {
    Ini.WriteString(S, Name + "_Directory", F->Directory());
  } else if (auto* D = qobject_cast<TDbGrid*>(&C)) {
    // A grid with fewer than two columns writes nothing, so its earlier section and column file
    // stay as they were.
    if (D->Columns().size() < 2) return;
    WriteBounds(Ini, Name, *D);
    Ini.WriteInteger(Name, "Align", AlignOf(*D));
    WriteFont(Ini, Name, *D);
    std::string Error;
    // The exception leaves SaveWindow before the remaining controls are written, and SaveFormState
    // and SaveLayoutFile then do not reach their Save call.
    if (!D->SaveColumns(DbgFile(X.Folder, S, Name), &Error)) throw std::runtime_error(Error);
  } else if (auto* Gr = qobject_cast<TStringGrid*>(&C)) {
    WriteFont(Ini, Name, *Gr);
  } else if (auto* Sp = qobject_cast<QSplitter*>(&C)) {
    const QList<int> Sizes = Sp->sizes();
    // Only the first pane's size is kept. A vertical splitter with sizes 120 and 380 writes "_Top"
    // as 120 and "_Left" as 0; LoadComponent reads the key that fits the orientation and leaves
    // "_Align" unread.
    const int First = Sizes.isEmpty() ? 0 : Sizes.front();
    const bool Vertical = Sp->orientation() == Qt::Vertical;
    Ini.WriteInteger(S, Name + "_Align", Vertical ? 1 : 3);
    Ini.WriteInteger(S, Name + "_Top", Vertical ? First : 0);
    Ini.WriteInteger(S, Name + "_Left", Vertical ? 0 : First);
  } else if (auto* P = qobject_cast<TPanel*>(&C)) {
    WriteBounds(Ini, Name, *P);
    Ini.WriteInteger(Name, "Alignment", P->Alignment);
    WriteFont(Ini, Name, *P);
  } else if (auto* Lb = qobject_cast<QListWidget*>(&C)) {
    WriteBounds(Ini, Name, *Lb);
    Ini.WriteInteger(Name, "Align", AlignOf(*Lb));
    WriteFont(Ini, Name, *Lb);
  } else if (auto* Sh = qobject_cast<TShape*>(&C)) {
    Ini.WriteInteger(Name, "BrushColor", static_cast<int32_t>(Sh->BrushColor()));
  }
}

int FormStyleOf(const QWidget& W) { return (W.windowFlags() & Qt::WindowStaysOnTopHint) ? 3 : 0; }

int BorderStyleOf(const QWidget& W) {
  // The property goes first, so a value that LoadFormState read is written back unchanged,
  // whatever the window's flags say.
  if (W.property("BorderStyle").isValid()) return W.property("BorderStyle").toInt();
  const Qt::WindowFlags F = W.windowFlags();
  // Tested before the window type, so a tool window without borders gives 0 and not 5.
  if (F & Qt::FramelessWindowHint) return 0;
  // Qt's window types share bits (Tool contains those of Dialog), so the masked value is compared
  // as a whole; a plain bit test for Dialog would be true for tool windows as well.
  if ((F & Qt::WindowType_Mask) == Qt::Tool) return 5;
  if ((F & Qt::WindowType_Mask) == Qt::Dialog) return 3;
  return 2;
}

void SaveWindow(QWidget& W, IniFile& Ini, bool WithPlacement, bool Visible, const std::string& LayoutFolder) {
  const std::string S = NameOf(W);
  // A top-level window can still have a parent that owns it, which does not count as docked.
  QWidget* Parent = W.isWindow() ? nullptr : W.parentWidget();
  Ini.WriteBool(S, "Docked", Parent != nullptr);
  if (Parent) {
    std::string Site = NameOf(*Parent);
    // A panel is the dock site itself. For any other parent the site is one level up: a window on
    // a tab sheet gives the page control's name as "DockSite" and the sheet's class as
    // "DockParentClass".
    if (!qobject_cast<TPanel*>(Parent)) {
      QWidget* Up = Parent->parentWidget();
      // A tab sheet sits in the page control's stack.
      if (qobject_cast<QStackedWidget*>(Up) && qobject_cast<QTabWidget*>(Up->parentWidget())) Up = Up->parentWidget();
      if (Up) Site = NameOf(*Up);
    }
    Ini.WriteString(S, "DockSite", Site);
    Ini.WriteString(S, "DockParentClass", Parent->metaObject()->className());
  }
  const bool Minimized = W.isMinimized();
  const bool Maximized = W.isMaximized();
  if (WithPlacement) {
    // The bounds of the normal state; a window's position counts its frame.
    const bool Normal = !(Maximized || Minimized) || !W.isWindow() || !W.normalGeometry().isValid();
    const QRect N = Normal ? W.geometry() : W.normalGeometry();
    // The frame's margins as the window system gives them (the widget's
    // own copy, in pos(), can still be the client area's place).
    const QMargins M = W.isWindow() && W.windowHandle() ? W.windowHandle()->frameMargins() : QMargins();
    const QPoint Frame = W.isWindow() ? QPoint(-M.left(), -M.top()) : QPoint();
    // With the client area at 108, 130 and frame margins of 8 and 30, Left and Top are both stored
    // as 100. Width and Height stay those of the client area, which is what LoadFormState passes
    // to PlaceWindowFrame and resize. A window without a native window yet has no margins to take
    // off.
    const QPoint Pos = N.topLeft() + Frame;
    Ini.WriteInteger(S, "Top", Pos.y());
    Ini.WriteInteger(S, "Left", Pos.x());
    Ini.WriteInteger(S, "Width", N.width());
    Ini.WriteInteger(S, "Height", N.height());
    Ini.WriteInteger(S, "FormStyle", FormStyleOf(W));
    Ini.WriteInteger(S, "BorderStyle", BorderStyleOf(W));
    // A minimised window is stored as 0, so it does not come back minimised.
    Ini.WriteInteger(S, "WindowState", Maximized ? 2 : 0);
    // The left margin stands for all four; LoadFormState sets every side to it.
    Ini.WriteInteger(S, "BorderWidth", W.contentsMargins().left());
  }
  WriteFont(Ini, S, W);
  Ini.WriteInteger(S, "Color", ColorValue(W.palette().color(W.backgroundRole())));
  if (Visible) Ini.WriteBool(S, "Visible", IsOpenWindow(W));

  TSaveContext X{Ini, S, LayoutFolderOf(Ini, LayoutFolder), {}};
  std::vector<QObject*> List;
  Components(W, List);
  // The list holds plain pointers collected beforehand, so a hook must not delete components while
  // the loop runs.
  for (QObject* C : List) SaveComponent(X, *C);
  // A minimised window ends in normal state.
  if (Minimized) W.setWindowState(W.windowState() & ~Qt::WindowMinimized);
}

void Save(IniFile& Ini) {
  std::string Error;
  if (!Ini.UpdateFile(&Error)) throw std::runtime_error(Error.empty() ? "Cannot write " + Ini.FileName() : Error);
}

}  // namespace

void SaveFormState(QWidget& Window, IniFile& Ini, bool WithPlacement, const std::string& LayoutFolder) {
  SaveWindow(Window, Ini, WithPlacement, true, LayoutFolder);
  Save(Ini);
}

void WriteFormState(QWidget& Window, IniFile& Ini, bool WithPlacement, const std::string& LayoutFolder) {
  SaveWindow(Window, Ini, WithPlacement, true, LayoutFolder);
}

// The placement is always written here. "Visible" is left out rather than written as false, so a
// value already in the content stays.
void SaveLayoutFile(QWidget& Window, IniFile& Ini, const std::string& LayoutFolder) {
  SaveWindow(Window, Ini, true, false, LayoutFolder);
  Save(Ini);
}

namespace {

void LoadAction(QAction& A, IniFile& Ini, const std::string& S, std::unordered_set<QAction*>& Seen) {
  if (!Seen.insert(&A).second || A.isSeparator() || A.objectName().isEmpty()) return;
  if (A.isCheckable()) {
    const std::string Key = NameOf(A);
    A.setChecked(Ini.ReadBool("Menu", Key, A.isChecked()));
    // The window's own section has the last word over "Menu": with 1 there and 0 here, the action
    // ends unchecked. Signals are not blocked, so handlers of toggled run for each change.
    A.setChecked(Ini.ReadBool(S, Key, A.isChecked()));
  }
  if (QMenu* Sub = A.menu())
    for (QAction* Child : Sub->actions()) LoadAction(*Child, Ini, S, Seen);
}

template <typename F>
void Guarded(F&& Step) {
  try {
    Step();
  } catch (...) {
    // That control stays as it was; loading goes on.
  }
}

void LoadComponent(QObject& C, IniFile& Ini, const std::string& S, const std::string& WindowName,
                   const std::string& Folder, std::unordered_set<QAction*>& Seen) {
  const std::string Name = NameOf(C);
  for (const TFormStateHook& H : Hooks())
    if (H(C, Ini, S, false)) return;
  if (auto* A = qobject_cast<QAction*>(&C)) {
    LoadAction(*A, Ini, S, Seen);
  } else if (qobject_cast<QMenu*>(&C) || qobject_cast<QMenuBar*>(&C)) {
    for (QAction* A : qobject_cast<QWidget*>(&C)->actions()) LoadAction(*A, Ini, S, Seen);
  } else if (auto* B = qobject_cast<QCheckBox*>(&C)) {
    Guarded([&] {
      // The box changes silently, so code that acts on its signals is not told and has to read the
      // box after loading.
      const QSignalBlocker Block(B);
      B->setChecked(Ini.ReadBool(S, Name, B->isChecked()));
    });
  } else if (auto* T = qobject_cast<QTimer*>(&C)) {
    // On a running timer this starts the wait anew with the loaded interval.
    T->setInterval(Ini.ReadInteger(S, Name, T->interval()));
  } else if (auto* E = qobject_cast<QLineEdit*>(&C)) {
    const std::string Value = Ini.ReadString(S, Name, E->text().toStdString());
    std::string Plain;
    if (IsProtectedText(Value)) {
      // If the value cannot be decrypted, the box keeps its text and the stored form is not shown
      // in it. A value that does not look protected is taken as plain text, in a password box too.
      if (UnprotectText(Value, KeyFile(), Plain)) E->setText(QString::fromStdString(Plain));
    } else {
      E->setText(QString::fromStdString(Value));
    }
  } else if (auto* G = qobject_cast<TRadioGroup*>(&C)) {
    Guarded([&] { G->SetItemIndex(Ini.ReadInteger(S, Name, G->ItemIndex())); });
  } else if (auto* R = qobject_cast<QRadioButton*>(&C)) {
    R->setChecked(Ini.ReadBool(S, Name, R->isChecked()));
  } else if (auto* L = qobject_cast<TCheckListBox*>(&C)) {
    // Only an empty list is filled from the section's keys. A list that has items keeps them and
    // their order, and stored names it does not contain are ignored.
    if (L->Count() == 0)
      for (const std::string& Key : Ini.ReadSection(Name)) L->AddItem(Key);
    for (int I = 0; I < L->Count(); ++I)
      Guarded([&] { L->SetChecked(I, Ini.ReadBool(Name, L->ItemText(I), L->Checked(I))); });
  } else if (auto* Co = qobject_cast<QComboBox*>(&C)) {
    // The text shown before the entries are filled again (filling them
    // shows the first entry).
    const std::string Shown = Co->currentText().toStdString();
    const std::string Value = Ini.ReadString(S, Name + "_Items", JoinItems(*Co));
    // A blank stored list leaves the present items alone, so a box that was empty when saved does
    // not clear one filled by the program.
    if (!Trim(Value).empty()) {
      Co->clear();
      for (const std::string& Item : ComboItemsFromStored(Value)) Co->addItem(QString::fromStdString(Item));
    }
    const QString Text = QString::fromStdString(Ini.ReadString(S, Name + "_Text", Shown));
    // A text that is not among the items gives index -1, no selection. An editable box still shows
    // that text, and it is set after the index because changing the index replaces the edit text.
    Co->setCurrentIndex(Co->findText(Text, Qt::MatchExactly));
    if (Co->isEditable()) Co->setEditText(Text);
  } else if (auto* F = qobject_cast<TFileListBox*>(&C)) {
    Guarded([&] { F->SetDirectory(Ini.ReadString(S, Name + "_Directory", F->Directory())); });
  } else if (auto* D = qobject_cast<TDbGrid*>(&C)) {
    const std::string File = DbgFile(Folder, WindowName, Name);
    // Without a column file the grid is left entirely as it is, even when the ini file has bounds
    // and a font for it.
    if (!std::filesystem::exists(File)) return;
    ReadBounds(Ini, Name, *D);
    D->setProperty("Align", Ini.ReadInteger(Name, "Align", AlignOf(*D)));
    ReadFont(Ini, Name, *D);
    std::string Error;
    if (!D->LoadColumns(File, &Error)) {
      if (GPrompts)
        GPrompts->ShowMessage(Name + " grid cannot be restored. Error loading " + WindowName + "_" + Name + ".dbg",
                              TMessageKind::Error);
      // The file is deleted so that the next load does not fail on it again. The error code
      // overload keeps a failed deletion from throwing, and the grid goes on with its default
      // columns.
      std::error_code Ec;
      std::filesystem::remove(File, Ec);
      D->DefaultColumns();
    }
  } else if (auto* Gr = qobject_cast<TStringGrid*>(&C)) {
    ReadFont(Ini, Name, *Gr);
  } else if (auto* Sp = qobject_cast<QSplitter*>(&C)) {
    QList<int> Sizes = Sp->sizes();
    if (Sizes.size() >= 2) {
      const bool Vertical = Sp->orientation() == Qt::Vertical;
      const int First = Ini.ReadInteger(S, Name + (Vertical ? "_Top" : "_Left"), Sizes[0]);
      // The first two panes share the space they have now and later panes keep theirs. With sizes
      // 200 and 300, a stored 620 is cut to 500 and the second pane gets 0; a stored 150 gives 150
      // and 350.
      const int Total = Sizes[0] + Sizes[1];
      Sizes[0] = std::clamp(First, 0, Total);
      Sizes[1] = Total - Sizes[0];
      Sp->setSizes(Sizes);
    }
  } else if (auto* P = qobject_cast<TPanel*>(&C)) {
    ReadBounds(Ini, Name, *P);
    P->Alignment = Ini.ReadInteger(Name, "Alignment", P->Alignment);
    ReadFont(Ini, Name, *P);
  } else if (auto* Lb = qobject_cast<QListWidget*>(&C)) {
    ReadBounds(Ini, Name, *Lb);
    Lb->setProperty("Align", Ini.ReadInteger(Name, "Align", AlignOf(*Lb)));
    ReadFont(Ini, Name, *Lb);
  } else if (auto* Sh = qobject_cast<TShape*>(&C)) {
    Sh->SetBrushColor(static_cast<TColor>(Ini.ReadInteger(Name, "BrushColor", static_cast<int32_t>(Sh->BrushColor()))));
  }
}

}  // namespace

void LoadFormState(QWidget& W, IniFile& Ini, const std::string& LayoutFolder) {
  const std::string S = NameOf(W);
  // For a top-level window pos() includes the frame, like the stored position; a docked window's
  // place is relative to its parent.
  const QPoint Pos = W.isWindow() ? W.pos() : W.geometry().topLeft();
  const int Top = Ini.ReadInteger(S, "Top", Pos.y());
  const int Left = Ini.ReadInteger(S, "Left", Pos.x());
  const int Width = Ini.ReadInteger(S, "Width", W.width());
  const int Height = Ini.ReadInteger(S, "Height", W.height());
  // The window is taken out of the maximised state before it is moved and resized, so that the
  // loaded rectangle becomes the one it returns to from maximised.
  if (W.isMaximized()) W.setWindowState(W.windowState() & ~Qt::WindowMaximized);
  if (W.isWindow()) PlaceWindowFrame(W, QPoint(Left, Top));
  else W.move(Left, Top);
  W.resize(Width, Height);
  const int Style = Ini.ReadInteger(S, "FormStyle", FormStyleOf(W));
  if ((Style == 3) != (FormStyleOf(W) == 3) && W.isWindow()) {
    // Qt hides a window when its flags change, so a visible one has to be shown again. The flag is
    // touched only when it differs, which spares the other windows this hide and show.
    const bool Shown = W.isVisible();
    W.setWindowFlag(Qt::WindowStaysOnTopHint, Style == 3);
    if (Shown) W.show();
  }
  // The number is only kept as a property for the next save; the window's borders are not changed
  // here.
  W.setProperty("BorderStyle", Ini.ReadInteger(S, "BorderStyle", BorderStyleOf(W)));
  const int State = Ini.ReadInteger(S, "WindowState", W.isMaximized() ? 2 : 0);
  // Both bits are cleared first, so any stored state other than 2 gives a normal window.
  Qt::WindowStates States = W.windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
  if (State == 2) States |= Qt::WindowMaximized;
  if (States != W.windowState()) W.setWindowState(States);
  const int Border = Ini.ReadInteger(S, "BorderWidth", W.contentsMargins().left());
  W.setContentsMargins(Border, Border, Border, Border);
  ReadFont(Ini, S, W);
  const QColor Old = W.palette().color(W.backgroundRole());
  const QColor Back = ColorOf(Ini.ReadInteger(S, "Color", ColorValue(Old)));
  if (Back != Old) {
    QPalette P = W.palette();
    P.setColor(W.backgroundRole(), Back);
    W.setPalette(P);
  }
  // Comes after position, size and state, as it has to judge the final placement. A docked window
  // is left out because its coordinates are not those of the desktop.
  if (W.isWindow()) KeepFormOnScreen(W);

  const std::string Folder = LayoutFolderOf(Ini, LayoutFolder);
  std::unordered_set<QAction*> Seen;
  std::vector<QObject*> List;
  Components(W, List);
  // Seen is shared by the whole load, so an action reached by two ways is set once. Some controls
  // send their signals while they are loaded, and a handler must not delete controls that are
  // still in the list.
  for (QObject* C : List) LoadComponent(*C, Ini, S, S, Folder, Seen);
}
