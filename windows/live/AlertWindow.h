#pragma once
// The alert popup, "Alert": a borderless, semi-transparent, always-on-top
// square of 640 x 640 pixels centred on the main window, its picture
// (imgAlert) under a large word-wrapped text (txtAlert) that a click or the
// timer takes away. The main window fills in text, colour, timer and font
// size through IAlertWindow; a showing paints at once, a hiding gives the
// next showing its plain look (no picture, 36 points) unless a caller sets
// another.
//
//   TfrmAlert Alert(MainWindow);
//   Alert.SetText("Loading Session \nSebring");
//   Alert.Show();

#include <QLabel>
#include <QTimer>
#include <QWidget>

#include "windows/frame/host/services/AlertWindow.h"

class TfrmAlert : public QWidget, public IAlertWindow {
 public:
  explicit TfrmAlert(QWidget* MainWindow);

  QLabel* imgAlert = nullptr;
  QLabel* txtAlert = nullptr;
  QTimer Timer;
  std::string AlertText;

  // IAlertWindow
  void SetText(const std::string& Text) override { AlertText = Text; }
  std::string Text() const override { return AlertText; }
  void SetColor(TColor Color) override;
  void SetTimer(int32_t Milliseconds) override;
  int32_t TimerInterval() const override { return Timer.interval(); }
  bool TimerActive() const override { return Timer.isActive(); }
  void SetFontSize(int32_t Points) override;
  int32_t FontSize() const override;
  void SetPictureVisible(bool Visible) override;
  bool PictureVisible() const override;
  void SetLabelText(const std::string& Text) override;
  std::string LabelText() const override;
  void SetClickHides(bool Hides) override { FClickHides = Hides; }
  void Show() override;
  void Hide() override { HideAlert(); }
  bool Visible() const override { return isVisible(); }

  // The timer's tick and the label's click.
  void HideAlert();

 protected:
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void FormShow();
  void FormHide();
  QWidget* FMain;
  bool FClickHides = true;
};
