#pragma once
// The alert popup as the main window reaches it: the start-up notice, the
// progress of a stored session's load, the update notice's line, "About"
// and "Close All Popups". Provided by the live windows' family; the shell
// finds it at use and shows nothing while none provides it.
//
//   if (IAlertWindow* A = Host.Services().Find<IAlertWindow>()) {
//     A->SetText("Korvane 2.1.0.0");
//     A->SetTimer(10000);
//     A->SetFontSize(12);
//     A->Show();
//   }

#include <cstdint>
#include <string>

#include "common/Colors.h"

class IAlertWindow {
 public:
  virtual ~IAlertWindow() = default;
  // AlertText: the label takes it at the next showing.
  virtual void SetText(const std::string& Text) = 0;
  virtual std::string Text() const = 0;
  virtual void SetColor(TColor Color) = 0;
  // The timer's interval in ms (0: the popup stays until clicked); a
  // showing starts it.
  virtual void SetTimer(int32_t Milliseconds) = 0;
  virtual int32_t TimerInterval() const = 0;
  virtual bool TimerActive() const = 0;
  virtual void SetFontSize(int32_t Points) = 0;
  virtual int32_t FontSize() const = 0;
  virtual void SetPictureVisible(bool Visible) = 0;
  virtual bool PictureVisible() const = 0;
  // The label as a progress label: its text now (not waiting for a
  // showing), and whether a click on it hides the popup (default yes).
  virtual void SetLabelText(const std::string& Text) = 0;
  virtual std::string LabelText() const = 0;
  virtual void SetClickHides(bool Hides) = 0;
  // Centred on the main window, the label taking AlertText, painted at once.
  virtual void Show() = 0;
  // HideAlert: the timer stopped, the popup hidden with its plain look back.
  virtual void Hide() = 0;
  virtual bool Visible() const = 0;
};
