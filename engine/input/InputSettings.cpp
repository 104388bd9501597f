/*
 * Finds, reads and writes the ini file behind the feed input's settings. Reading may fall back to
 * the executable's file, but writing goes to the SettingsBase file, which InputSettingsFile then
 * prefers once it exists.
 */
#include "engine/input/InputSettings.h"

#include "platform/ini/IniFile.h"

#include <QFileInfo>

namespace {
bool Exists(const std::string& Path) { return QFileInfo::exists(QString::fromStdString(Path)); }
}  // namespace

std::string InputSettingsFile(const std::string& SettingsBase, const std::string& ExecutableBase) {
  const std::string Own = SettingsBase + ".ini";
  if (Exists(Own)) return Own;
  const std::string Beside = ExecutableBase + ".ini";
  // An empty ExecutableBase is skipped, as it would otherwise probe a file named just ".ini".
  if (!ExecutableBase.empty() && Exists(Beside)) return Beside;
  IniFile Ini(Own);
  Ini.UpdateFile();
  return Own;
}

void ReadInputSettings(const std::string& File, TInputSettings& Settings) {
  const IniFile Ini(File);
  // Apart from the primary address, missing keys get these fixed defaults, replacing what Settings
  // held.
  Settings.Idletimeout = Ini.ReadInteger("Application", "Idletimeout", 10);
  Settings.PrimaryAddr = Ini.ReadString("Primary", "Addr", Settings.PrimaryAddr);
  Settings.PrimaryPort = Ini.ReadString("Primary", "Port", "10030");
  Settings.SecondaryAddr = Ini.ReadString("Secondary", "Addr", "");
  Settings.SecondaryPort = Ini.ReadString("Secondary", "Port", "");
}

bool WriteServerAddresses(const std::string& SettingsBase, const TServerAddresses& A, std::string* Error) {
  IniFile Ini(SettingsBase + ".ini");
  Ini.WriteString("Primary", "Addr", A.PrimaryAddr);
  Ini.WriteString("Primary", "Port", A.PrimaryPort);
  Ini.WriteString("Secondary", "Addr", A.SecondaryAddr);
  Ini.WriteString("Secondary", "Port", A.SecondaryPort);
  // The result is that of this one save, after all four values are set.
  return Ini.UpdateFile(Error);
}
