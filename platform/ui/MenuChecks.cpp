/*
 * Copies the check marks of a menu tree, and the titles and widths of a grid, into an IniFile
 * object and back. Saving and loading marks share Walk and differ in the visitor they pass; the
 * key is the action's object name, so an action renamed in between counts as a missing key. Only
 * SaveMenuChecksFile asks the IniFile to update its file; after the other savers that is left to
 * the caller.
 */
#include "platform/ui/MenuChecks.h"

#include "platform/ini/IniFile.h"
#include "platform/ui/StringGrid.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <functional>
#include <stdexcept>

namespace {

// Visits every action of a menu tree: an action, then its submenu's
// actions, depth first.
void Walk(QObject* Component, const std::function<void(QAction&)>& Visit) {
  // A std::function rather than a plain lambda, because the body calls itself by name for
  // submenus.
  std::function<void(QAction*)> Item = [&](QAction* A) {
    Visit(*A);
    if (QMenu* Sub = A->menu())
      for (QAction* Child : Sub->actions()) Item(Child);
  };
  if (QAction* A = qobject_cast<QAction*>(Component)) {
    Item(A);
  } else if (auto* Menu = qobject_cast<QMenu*>(Component)) {
    for (QAction* A : Menu->actions()) Item(A);
  } else if (auto* Bar = qobject_cast<QMenuBar*>(Component)) {
    for (QAction* A : Bar->actions()) Item(A);
  }
}

}  // namespace

void SaveMenuChecks(QObject* Component, IniFile& Ini, const std::string& Section) {
  if (!Component) return;
  Walk(Component, [&](QAction& A) {
    if (A.isSeparator() || A.objectName().isEmpty()) return;
    // Named items that cannot be checked get a key here too; LoadMenuChecks passes over them.
    Ini.WriteBool(Section, A.objectName().toStdString(), A.isChecked());
  });
}

void SaveMenuChecksFile(QObject* Component, IniFile& Ini, const std::string& Section) {
  SaveMenuChecks(Component, Ini, Section);
  std::string Error;
  if (!Ini.UpdateFile(&Error)) throw std::runtime_error(Error.empty() ? "Cannot write " + Ini.FileName() : Error);
}

void LoadMenuChecks(QObject* Component, const IniFile& Ini, const std::string& Section) {
  if (!Component) return;
  Walk(Component, [&](QAction& A) {
    if (A.isSeparator() || A.objectName().isEmpty() || !A.isCheckable()) return;
    // setChecked emits toggled when the mark changes, so handlers connected before loading run
    // here.
    A.setChecked(Ini.ReadBool(Section, A.objectName().toStdString(), A.isChecked()));
  });
}

void SaveGridColumns(const TStringGrid& Grid, IniFile& Ini) {
  const std::string Section = Grid.objectName().toStdString();
  for (int C = 0; C < Grid.ColCount(); ++C) {
    const std::string Key = "Col_" + std::to_string(C);
    Ini.WriteString(Section, Key + "_Name", Grid.Cell(C, 0));
    Ini.WriteInteger(Section, Key + "_Width", Grid.ColWidth(C));
  }
}

void LoadGridColumns(TStringGrid& Grid, const IniFile& Ini) {
  const std::string Section = Grid.objectName().toStdString();
  for (int C = 0; C < Grid.ColCount(); ++C) {
    const std::string Key = "Col_" + std::to_string(C);
    // The present title and width serve as defaults, so a column without keys stays as it is. Keys
    // past ColCount are not read: with five columns, Col_5_Name is ignored.
    Grid.SetCell(C, 0, Ini.ReadString(Section, Key + "_Name", Grid.Cell(C, 0)));
    Grid.SetColWidth(C, Ini.ReadInteger(Section, Key + "_Width", Grid.ColWidth(C)));
  }
}
