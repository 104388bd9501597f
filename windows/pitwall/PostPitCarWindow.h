#pragma once
// The post-pit car window, "Post Pit Car": the team car's post-pit marker
// time and range, a second marker's car, time, range and colour, the marker
// width, the team car, and one car's custom fuel figures with "Apply". A thin
// view over TPostPitCar: each box left copies the boxes in, runs the rule and
// copies the texts back.
//
//   TfrmPostPitCar::THooks H;  H.Prompts = &Prompts; ...
//   auto* W = new TfrmPostPitCar(std::move(H));
//   W->show();

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QWidget>

#include <array>
#include <functional>
#include <string>

#include "common/Colors.h"
#include "windows/pitwall/core/PostPitCar.h"

class IUserPrompts;
class TShape;

class TfrmPostPitCar : public QWidget {
 public:
  struct THooks {
    IUserPrompts* Prompts = nullptr;
    // The track map's post-pit colour and marker width.
    std::function<TColor()> PostPitCarColor;
    std::function<void(TColor)> SetPostPitCarColor;
    std::function<int32_t()> PostPitSize;
    std::function<void(int32_t)> SetPostPitSize;
    // The main window's team car command with the new list (asks nothing).
    std::function<void(const std::string& List)> setTeamCar;
    // The fuel economy page's refill (which saves the page).
    std::function<void()> tabPitStopsShow;
  };

  explicit TfrmPostPitCar(THooks Hooks, QWidget* Parent = nullptr);
  ~TfrmPostPitCar() override;

  QLineEdit* Edit(TPostPitField Field) const { return FEdits[size_t(Field)]; }
  QComboBox* cbxCarNumber = nullptr;
  QPushButton* btnApply = nullptr;
  TShape* shpPPS = nullptr;
  TShape* shpPPS2 = nullptr;
  TShape* ActiveShape = nullptr;
  QMenu ppmPPS;
  QAction* Item(const std::string& Name) const;

  // The handlers, by the names of the form.
  void FormShow();
  void UpdateSettings(TPostPitField Sender);
  void cbxCarNumberDropDown();
  void SelectCar();
  void SetCustomFuelAvailable(TPostPitField Sender);
  void setCustomGreenEconomy(TPostPitField Sender);
  void btnApplyClick();
  void SetPPSWidth();
  void mnuSetColorClick();
  // The status timer's team car number, while its box has no focus.
  void ShowTeamCar(const std::string& Number);

 protected:
  void showEvent(QShowEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;

 private:
  void ToState();
  void FromState();
  void SizeSwatches();

  THooks FHooks;
  TPostPitCar FState;
  std::array<QLineEdit*, size_t(TPostPitField::Count)> FEdits{};
  bool FWriting = false;
  int FBusy = 0;
};
