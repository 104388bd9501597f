/*
 * Holds the announcement lines in one deque and serves them to views by row. Each change to the
 * deque is made between the matching begin and end calls of Qt's model, which keep attached views
 * in step with it.
 */
#include "app/window/AnnouncementList.h"

int TAnnouncementModel::rowCount(const QModelIndex& Parent) const {
  return Parent.isValid() ? 0 : static_cast<int>(FLines.size());
}

QVariant TAnnouncementModel::data(const QModelIndex& Index, int Role) const {
  // An index left from before a Clear may point past the end, so the row is checked against the
  // present count.
  if (!Index.isValid() || Index.row() < 0 || Index.row() >= Count()) return {};
  if (Role == Qt::DisplayRole) return FLines[static_cast<size_t>(Index.row())];
  return {};
}

void TAnnouncementModel::AddLine(const std::string& Line) {
  beginInsertRows(QModelIndex(), 0, 0);
  FLines.push_front(QString::fromStdString(Line));
  endInsertRows();
}

void TAnnouncementModel::AppendLine(const std::string& Line) {
  const int At = Count();
  beginInsertRows(QModelIndex(), At, At);
  FLines.push_back(QString::fromStdString(Line));
  endInsertRows();
}

void TAnnouncementModel::Clear() {
  beginResetModel();
  FLines.clear();
  endResetModel();
}

std::string TAnnouncementModel::Line(int Index) const {
  if (Index < 0 || Index >= Count()) return {};
  return FLines[static_cast<size_t>(Index)].toStdString();
}

std::string TAnnouncementModel::Text() const {
  std::string Out;
  for (const QString& L : FLines) Out += L.toStdString() + "\n";
  return Out;
}
