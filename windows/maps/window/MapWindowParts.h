#pragma once
// Pieces the map window's source files and the legend window share: the
// Qt font of a label font, the menu rows of the map's tables, and the
// model taken for one redraw only when the feed does not hold it.

#include <QFont>

#include <algorithm>
#include <mutex>
#include <string>

#include "model/FeedBuffer.h"
#include "platform/ui/core/MenuRow.h"
#include "windows/maps/core/TrackMapData.h"

// Style bits as the font dialog gives them: 1 bold, 2 italic, 4 underline, 8 strike-out.
inline QFont QtFont(const TLabelFont& F) {
  QFont Font(QString::fromStdString(F.Name));
  Font.setPointSize(std::max(1, F.Size));
  Font.setBold(F.Style & 1);
  Font.setItalic(F.Style & 2);
  Font.setUnderline(F.Style & 4);
  Font.setStrikeOut(F.Style & 8);
  return Font;
}

// A command row with its shortcut and hint.
inline TMenuRow MapCommandRow(const std::string& Parent, const std::string& Name, const std::string& Caption,
                              const std::string& ShortCut = "", const std::string& Hint = "") {
  TMenuRow R;
  R.Parent = Parent;
  R.Name = Name;
  R.Caption = Caption;
  R.ShortCut = ShortCut;
  R.Hint = Hint;
  return R;
}
// A checkable row; a radio group other than 0 makes its siblings of the group exclusive.
inline TMenuRow MapCheckRow(const std::string& Parent, const std::string& Name, const std::string& Caption,
                            bool On = false, int Group = 0) {
  TMenuRow R = MapCommandRow(Parent, Name, Caption);
  R.Checkable = true;
  R.Checked = On;
  R.RadioGroup = Group;
  return R;
}
// A row of the top level that holds rows under it.
inline TMenuRow MapSubRow(const std::string& Name, const std::string& Caption) { return MapCommandRow("", Name, Caption); }
inline TMenuRow MapHiddenRow(TMenuRow R) {
  R.Visible = false;
  return R;
}
inline TMenuRow MapDisabledRow(TMenuRow R) {
  R.Enabled = false;
  return R;
}

// FeedBufferLock for one redraw, or not owned when the feed holds it: the
// main thread never waits for the feed.
inline std::unique_lock<std::recursive_mutex> TryModel() {
  return std::unique_lock<std::recursive_mutex>(FeedBufferLock, std::try_to_lock);
}
