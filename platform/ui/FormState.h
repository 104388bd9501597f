// Window state in ini files: a window's placement, docking site, font,
// colours, menu checks and the values of the controls it owns, in a section
// named after the window (its object name); panels, list boxes, grids,
// shapes and check list boxes get sections named after themselves.
//
// API note
// - The controls a window owns are its descendants (QObject children, in
//   creation order) with an object name, except those inside a nested window
//   (a widget marked with MarkAsForm, or another top-level window).
// - Kinds stored: QAction / QMenu / QMenuBar (menu checks), QCheckBox,
//   QTimer (interval), QLineEdit (text; a QLineEdit with echo mode Password
//   is stored protected), TRadioGroup, QRadioButton, TCheckListBox,
//   QComboBox ("_Items", "_Text"), TFileListBox ("_Directory"), TDbGrid (own
//   section + "<window>_<grid>.dbg" beside the settings file), TStringGrid
//   (font), QSplitter, TPanel, QListWidget, TShape. Other kinds can be
//   added with AddFormStateHook (the input layer's TSVATimer is one).
// - SaveFormState(window, ini, placement) writes and then saves the file
//   (throws std::runtime_error when it cannot be written); LoadFormState
//   reads, a missing key leaving the control as it is; SaveLayoutFile writes
//   the layout keys (no "Visible") and saves the file; WriteFormState writes
//   the keys into the content without saving it.
// - The ".dbg" files are named relative to LayoutFolder, or to the settings
//   file's folder when LayoutFolder is empty; the process's current folder
//   is never used.
// - KeepFormOnScreen(window[, desktop]); BringWindowToFront(window).
// - KeepWindowFramesInPlace(): from then on, a window shown for the first
//   time under a window manager has its frame where PlaceWindowFrame (used
//   by LoadFormState) put it, unless something placed it since (a
//   ForgetFramePlace, or a move elsewhere), and a frame whose top-left
//   corner (its title bar) is off the available desktop is moved onto it
//   (the program calls it once).
// - Messages (a data grid's column file that cannot be loaded) go through
//   the prompts given to SetFormStatePrompts.
#pragma once

#include <QRect>

#include <functional>
#include <string>
#include <vector>

class IniFile;
class IUserPrompts;
class QObject;
class QWidget;

// A widget that is a window of its own (docked or floating): its controls
// belong to it, not to the window it is docked in.
void MarkAsForm(QWidget& Window);
bool IsForm(const QObject* Object);

// A hook that stores a kind of component the routines do not know; true
// when it took the component. Saving says which way.
using TFormStateHook = std::function<bool(QObject& Component, IniFile& Ini, const std::string& Section, bool Saving)>;
void AddFormStateHook(TFormStateHook Hook);

void SetFormStatePrompts(IUserPrompts* Prompts);
// The key file of password boxes (default: ProtectedTextKeyFile()).
void SetPasswordKeyFile(const std::string& KeyFile);

void SaveFormState(QWidget& Window, IniFile& Ini, bool WithPlacement, const std::string& LayoutFolder = {});
// As SaveFormState, into the content only: the caller writes the file (the
// settings save, which writes its content once at the end).
void WriteFormState(QWidget& Window, IniFile& Ini, bool WithPlacement, const std::string& LayoutFolder = {});
void LoadFormState(QWidget& Window, IniFile& Ini, const std::string& LayoutFolder = {});
void SaveLayoutFile(QWidget& Window, IniFile& Ini, const std::string& LayoutFolder = {});

// The virtual desktop: every screen together.
QRect DesktopRect();
void KeepFormOnScreen(QWidget& Window);
void KeepFormOnScreen(QWidget& Window, const QRect& Desktop);
// Every screen without its panels and task bars.
QRect AvailableDesktopRect();
void KeepWindowFramesInPlace();
// Moves a window's frame to Frame, and keeps that place for its first showing.
void PlaceWindowFrame(QWidget& Window, const QPoint& Frame);
// The window is placed by its client area since (setGeometry).
void ForgetFramePlace(QWidget& Window);

void BringWindowToFront(QWidget* Window);

// The items a combo box's stored "_Items" value stands for: a comma list, or
// items each followed by "<CRLF>".
std::vector<std::string> ComboItemsFromStored(const std::string& Value);
