/*
 * Gives Qt widgets an interface of zero-based indexes, standard strings and TColor values. Bad
 * input is met in two ways: a radio index out of range or a missing folder throws, while the check
 * list reads an unknown index as empty or unchecked and ignores a write to it.
 */
#include "platform/ui/Controls.h"

#include <QButtonGroup>
#include <QDir>
#include <QPainter>
#include <QRadioButton>
#include <QVBoxLayout>

#include <stdexcept>

QColor ToQColor(TColor Color) {
  // Symbolic theme colours must be resolved first, as their red, green and blue cannot be read
  // from the value itself.
  const TColor C = ColorToRGB(Color);
  return QColor(RedOf(C), GreenOf(C), BlueOf(C));
}

TColor FromQColor(const QColor& Color) {
  return RGBColor(static_cast<uint8_t>(Color.red()), static_cast<uint8_t>(Color.green()),
                  static_cast<uint8_t>(Color.blue()));
}

TRadioGroup::TRadioGroup(QWidget* Parent) : QGroupBox(Parent), FGroup(new QButtonGroup(this)) { new QVBoxLayout(this); }

void TRadioGroup::SetItems(const std::vector<std::string>& Items) {
  for (QAbstractButton* B : FGroup->buttons()) {
    FGroup->removeButton(B);
    delete B;
  }
  int Id = 0;
  for (const std::string& Text : Items) {
    auto* B = new QRadioButton(QString::fromStdString(Text), this);
    // The ids run from 0 in item order, which lets ItemIndex return checkedId directly, -1 meaning
    // that none is checked.
    FGroup->addButton(B, Id++);
    layout()->addWidget(B);
  }
}

int TRadioGroup::Count() const { return static_cast<int>(FGroup->buttons().size()); }

int TRadioGroup::ItemIndex() const { return FGroup->checkedId(); }

void TRadioGroup::SetItemIndex(int Index) {
  if (Index < -1 || Index >= Count()) throw std::out_of_range("radio group index out of range");
  if (Index == -1) {
    if (QAbstractButton* B = FGroup->checkedButton()) {
      // An exclusive group does not let its checked button be unchecked, so the rule is lifted for
      // that moment.
      FGroup->setExclusive(false);
      B->setChecked(false);
      FGroup->setExclusive(true);
    }
    return;
  }
  FGroup->button(Index)->setChecked(true);
}

void TCheckListBox::AddItem(const std::string& Text, bool Checked) {
  auto* Item = new QListWidgetItem(QString::fromStdString(Text), this);
  Item->setFlags(Item->flags() | Qt::ItemIsUserCheckable);
  Item->setCheckState(Checked ? Qt::Checked : Qt::Unchecked);
}

std::string TCheckListBox::ItemText(int Index) const {
  const QListWidgetItem* I = item(Index);
  return I ? I->text().toStdString() : std::string();
}

bool TCheckListBox::Checked(int Index) const {
  const QListWidgetItem* I = item(Index);
  return I && I->checkState() == Qt::Checked;
}

void TCheckListBox::SetChecked(int Index, bool On) {
  if (QListWidgetItem* I = item(Index)) I->setCheckState(On ? Qt::Checked : Qt::Unchecked);
}

void TFileListBox::SetDirectory(const std::string& Folder) {
  QDir Dir(QString::fromStdString(Folder));
  // An empty path is tested separately because QDir takes it as the current folder. Throwing
  // before clear leaves the old list and FDirectory in place.
  if (Folder.empty() || !Dir.exists()) throw std::runtime_error("folder not found: " + Folder);
  clear();
  const QStringList Names =
      Dir.entryList(QStringList{QString::fromStdString(Mask)}, QDir::Files | QDir::Hidden, QDir::Name);
  addItems(Names);
  FDirectory = Folder;
}

void TShape::SetBrushColor(TColor Color) {
  FBrushColor = Color;
  update();
}

void TShape::paintEvent(QPaintEvent*) {
  QPainter P(this);
  P.fillRect(rect(), ToQColor(FBrushColor));
}
