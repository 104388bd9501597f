// Small option controls the windows use besides Qt's own: a radio group, a
// check list box, a file list box, a panel and a coloured shape. The window
// state routines store each by its kind.
//
// API note
// - TRadioGroup(items): ItemIndex() (-1 none) / SetItemIndex(i) (out of range
//   throws std::out_of_range, the way a bad stored index fails).
// - TCheckListBox: AddItem(text, checked), Checked(i), SetChecked(i, on),
//   ItemText(i), Count().
// - TFileListBox: Directory() / SetDirectory(path) lists the files matching
//   Mask (throws std::runtime_error for a folder that does not exist).
// - TPanel: a QFrame with a text alignment (0 left, 1 right, 2 centre).
// - TShape: a rectangle filled with BrushColor (0x00BBGGRR).
#pragma once

#include "common/Colors.h"

#include <QFrame>
#include <QGroupBox>
#include <QListWidget>
#include <QWidget>

#include <string>
#include <vector>

class QButtonGroup;

class TRadioGroup : public QGroupBox {
  Q_OBJECT
 public:
  explicit TRadioGroup(QWidget* Parent = nullptr);
  void SetItems(const std::vector<std::string>& Items);
  int Count() const;
  int ItemIndex() const;
  void SetItemIndex(int Index);

 private:
  QButtonGroup* FGroup;
};

class TCheckListBox : public QListWidget {
  Q_OBJECT
 public:
  explicit TCheckListBox(QWidget* Parent = nullptr) : QListWidget(Parent) {}
  void AddItem(const std::string& Text, bool Checked = false);
  int Count() const { return count(); }
  std::string ItemText(int Index) const;
  bool Checked(int Index) const;
  void SetChecked(int Index, bool On);
};

class TFileListBox : public QListWidget {
  Q_OBJECT
 public:
  explicit TFileListBox(QWidget* Parent = nullptr) : QListWidget(Parent) {}
  const std::string& Directory() const { return FDirectory; }
  void SetDirectory(const std::string& Folder);
  std::string Mask = "*";

 private:
  std::string FDirectory;
};

class TPanel : public QFrame {
  Q_OBJECT
 public:
  explicit TPanel(QWidget* Parent = nullptr) : QFrame(Parent) {}
  int Alignment = 2;  // 0 left, 1 right, 2 centre
};

class TShape : public QWidget {
  Q_OBJECT
 public:
  explicit TShape(QWidget* Parent = nullptr) : QWidget(Parent) {}
  TColor BrushColor() const { return FBrushColor; }
  void SetBrushColor(TColor Color);

 protected:
  void paintEvent(QPaintEvent* Event) override;

 private:
  TColor FBrushColor = 0xFFFFFF;
};

// A Windows colour value as a QColor (theme colours resolved), and back.
QColor ToQColor(TColor Color);
TColor FromQColor(const QColor& Color);
