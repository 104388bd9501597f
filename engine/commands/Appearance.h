#pragma once
// The appearance commands without their window: the dark theme switch's
// colours and settings, the picture of the colour list, and the file
// dialogs' requests of the settings archive.

#include <QImage>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/prompts/UserPrompts.h"

// The visual styles: the window colour, shaded rows and the titles' colour.
struct TTheme {
  std::string Style;
  uint32_t WindowColor = 0;
  uint32_t ShadedColor = 0;
  uint32_t TitleColor = 0;
};
TTheme ThemeOf(bool Dark);

// The theme that "Dark Theme" switches to (its shaded colour differs from
// the start-up's dark one). ColorList is rebuilt with 99 colours and, when
// dark, every entry is lightened by 50 %: switching on, off, on lightens
// once. The caller holds FeedBufferLock.
TTheme ToggledTheme(bool Dark);

// "Colors" "Application" and "Colors" "Shaded" of the main settings file,
// and with a menu sender "frmMain" "mnuDarkTheme"; the file is written.
bool SaveThemeSettings(const std::string& SettingsFile, const TTheme& Theme, bool FromMenu, bool Checked,
                       std::string* Error = nullptr);

// 5 pixels wide a colour, 150 high: entry i fills x = 5i .. 5i+4 with the
// default outline (black) around it.
QImage ColorListImage(const std::vector<uint32_t>& Colors);
// The picture as a Windows bitmap ("ColorList.bmp" in the current folder
// for the command).
bool RenderColorList(const std::vector<uint32_t>& Colors, const std::string& File);

TFileRequest ExportSettingsRequest(const std::string& SettingsBase);
TFileRequest ImportSettingsRequest(const std::string& SettingsBase);
