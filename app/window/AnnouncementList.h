#pragma once
// The announcement list's lines: a list model, newest line first, that
// inserts at the top in constant time, so a list of 100,000 lines costs
// nothing to grow or to show. The list view shows only the rows in view.

#include <QAbstractListModel>
#include <QString>

#include <deque>
#include <string>

class TAnnouncementModel : public QAbstractListModel {
  Q_OBJECT
 public:
  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& Index, int Role = Qt::DisplayRole) const override;

  // Puts the line at index 0.
  void AddLine(const std::string& Line);
  // Puts the line after the last one.
  void AppendLine(const std::string& Line);
  void Clear();
  int Count() const { return static_cast<int>(FLines.size()); }
  std::string Line(int Index) const;
  // Every line, newest first, each ended by a line break; an empty list gives "".
  std::string Text() const;

 private:
  std::deque<QString> FLines;
};
