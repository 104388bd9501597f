#pragma once
// The setup dialog's "Track Editor" page (tabTrackEditor): the timeline and
// sections grids, the line and name boxes, the units, the buttons and the
// sections grid's popup menu, by their component names, captions and hints.
// A thin view over TTrackEditor (windows/maps/core/TrackEditor.h): before
// each handler the controls' texts go into the editor's page texts, after
// it the page texts come back into the controls.

#include <QWidget>

#include <functional>
#include <string>

#include "platform/ui/Menus.h"
#include "windows/maps/core/TrackEditor.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class TRadioGroup;
class TStringGrid;

// The rows of the sections grid's popup menu "ppmTrackEditor".
const std::vector<TMenuRow>& TrackEditorMenuRows();

class TTrackEditorTab : public QWidget {
  Q_OBJECT
 public:
  struct THooks {
    TTrackEditorHooks Editor;
    // "Ignore $T" clicked: the "$T - Track Definition" box gets the opposite.
    std::function<void(bool TrackRecordsOn)> SetTrackRecords;
    // A record fed through the feed decoder at once (UTF-8).
    std::function<void(const std::string& Record)> InjectRecord;
    // "Max Track Time" written to the program's settings (time units).
    std::function<void(int32_t Units)> SetMaxTrackTime;
  };
  explicit TTrackEditorTab(THooks Hooks, QWidget* Parent = nullptr);
  ~TTrackEditorTab() override;

  TTrackEditor& Editor() { return FEditor; }

  // The page refresh: with a sender (the page shown, "Units" clicked, a
  // section command) or without (the feed changed the track).
  void tabTrackEditorShow(bool WithSender);
  // "Custom $T" (a click, or a right press, which leaves the box): checked,
  // the record is asked for in two parts, kept and fed through the decoder;
  // unchecked, the feed's own records apply again. Then the page reloads.
  void setCustomT();
  // "Max Track Time" left: the seconds into the setting, cut toward zero.
  void setMaxTrackTime();
  // "Tow Timelines" double-clicked: the default lines.
  void edtTowTimeLinesDblClick();

  TStringGrid* sgdTimeLines = nullptr;
  TStringGrid* sgdSections = nullptr;
  QPushButton* btnTrackLoad = nullptr;
  QPushButton* btnTrackSave = nullptr;
  QPushButton* btnAddSection = nullptr;
  QPushButton* btnRegenerateSectionTImes = nullptr;
  QGroupBox* grpControlLines = nullptr;
  QGroupBox* grpSpecialSections = nullptr;
  QLineEdit* edtControlLine = nullptr;
  QLineEdit* edtPitControlLine = nullptr;
  QLineEdit* edtStartLine = nullptr;
  QLineEdit* edtBlendLine = nullptr;
  QLineEdit* edtBlendTrack = nullptr;
  QLineEdit* edtStintStart = nullptr;
  QLineEdit* edtStintEnd = nullptr;
  QLineEdit* edtPitInCommit = nullptr;
  QLineEdit* edtPitLane = nullptr;
  QLineEdit* edtInLap = nullptr;
  QLineEdit* edtOutLap = nullptr;
  QLineEdit* edtTrackLength = nullptr;
  QLabel* lblTrackLength = nullptr;
  QLineEdit* edtTrackName = nullptr;
  QLineEdit* edtTrackVenue = nullptr;
  QLineEdit* edtTowTimeLines = nullptr;
  QLineEdit* edtMaxTrackTime = nullptr;
  TRadioGroup* rdoUnits = nullptr;
  QCheckBox* ckIgnoreT = nullptr;
  QCheckBox* ckCustomT = nullptr;
  QMenu* ppmTrackEditor = nullptr;
  TBuiltMenu TrackEditorMenu;

 protected:
  void mousePressEvent(QMouseEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  // Pull, the handler, Push; a failure is shown, never raised into Qt.
  void Run(const std::function<void()>& Handler);
  void Pull();
  void Push();
  void Layout();
  QLineEdit* Edit(QWidget* Parent, const char* Name, const char* Caption, const char* Hint, QLabel** Label = nullptr);

  THooks H;
  TTrackEditor FEditor;
  QWidget* FGrids = nullptr;
  bool FPushing = false;
};
