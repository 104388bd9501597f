/*
 * Supplies the colours of the light and dark themes, stores them in the settings file, draws a
 * colour list as a strip of bars and fills in the file dialog requests for the settings archive.
 * Switching the theme also rewrites the shared ColorList, while saving only records the theme it
 * is handed.
 */
#include "engine/commands/Appearance.h"

#include <QPainter>

#include "engine/commands/SettingsArchive.h"
#include "common/Colors.h"
#include "generated/MenuNames.h"
#include "model/Housekeeping.h"
#include "platform/ini/IniFile.h"

TTheme ThemeOf(bool Dark) {
  if (Dark) return {"Windows10 Dark", 0x00000000, 0x00696969, 0x00000000};
  return {"Windows10", 0x00FFFFFF, 0x00C0C0C0, 0x00808080};
}

TTheme ToggledTheme(bool Dark) {
  // Rebuilding comes first for both themes: it discards an earlier lightening, which would
  // otherwise add up with each switch to dark.
  BuildCarColorList();
  if (!Dark) return ThemeOf(false);
  TTheme T = ThemeOf(true);
  T.ShadedColor = 0x00202020;
  for (uint32_t& C : ColorList) C = LightenColor(C, 50);
  return T;
}

bool SaveThemeSettings(const std::string& SettingsFile, const TTheme& Theme, bool FromMenu, bool Checked,
                       std::string* Error) {
  IniFile Ini(SettingsFile);
  Ini.WriteInteger("Colors", "Application", static_cast<int32_t>(Theme.WindowColor));
  Ini.WriteInteger("Colors", "Shaded", static_cast<int32_t>(Theme.ShadedColor));
  // Without a menu sender, Checked is ignored and no menu state is written.
  if (FromMenu) Ini.WriteBool("frmMain", mnu::DarkTheme, Checked);
  return Ini.UpdateFile(Error);
}

QImage ColorListImage(const std::vector<uint32_t>& Colors) {
  QImage Image(static_cast<int>(5 * Colors.size()), 150, QImage::Format_RGB32);
  Image.fill(Qt::white);
  QPainter P(&Image);
  P.setPen(QPen(Qt::black, 0));
  for (size_t I = 0; I < Colors.size(); ++I) {
    const uint32_t C = Colors[I];
    // The lowest byte is red, so 0x000000FF draws pure red.
    P.setBrush(QColor(C & 0xFF, (C >> 8) & 0xFF, (C >> 16) & 0xFF));
    // The outline adds one pixel to the width and height, so 4 by 149 covers 5 by 150.
    P.drawRect(static_cast<int>(5 * I), 0, 4, 149);
  }
  P.end();
  return Image;
}

bool RenderColorList(const std::vector<uint32_t>& Colors, const std::string& File) {
  if (Colors.empty()) return false;  // a bitmap has at least one column
  // The explicit format makes the file's extension irrelevant.
  return ColorListImage(Colors).save(QString::fromStdString(File), "BMP");
}

namespace {
// Export and import share filter and proposed name; only the caption differs.
TFileRequest ArchiveRequest(const char* Caption, const std::string& SettingsBase) {
  TFileRequest R;
  R.Caption = Caption;
  R.Filter = "Zip Files (*.zip);;All Files (*)";
  R.DefaultExt = "zip";
  R.FileName = DefaultSettingsArchiveName(SettingsBase);
  return R;
}
}  // namespace

TFileRequest ExportSettingsRequest(const std::string& SettingsBase) {
  return ArchiveRequest("Export program settings", SettingsBase);
}
TFileRequest ImportSettingsRequest(const std::string& SettingsBase) {
  return ArchiveRequest("Import program settings", SettingsBase);
}
