// The program's registry: keys and values of the user's, kept in an ini file
// of the user's config folder ("registry.ini", mode 0600), one section per
// key, the section named by the key's path ("Software\Nuvelo\<title>\1.2.3.4").
//
// API note
// - UserConfigFolder(): the user's config folder for Korvane (created 0700).
// - TRegistry(FileName = RegistryFile()) reads the file; SubKeys(path) lists
//   the direct subkeys in registry order (sorted without regard to case),
//   Read*/Write* values, DeleteKey(path) erases a key and its subkeys, Save()
//   writes the file (temporary name, 0600, rename). Every Write and
//   DeleteKey saves at once, as a registry does.
// - VersionsKey(title): "Software\Nuvelo\" + title, the key of the installed
//   versions; "Application" below it is no version.
#pragma once

#include "platform/ini/IniFile.h"

#include <string>
#include <vector>

// The user's config folder for the program, ending with "/": the generic
// config location (XDG_CONFIG_HOME, else ~/.config) + "Korvane/"; created
// with mode 0700 when missing.
std::string UserConfigFolder();
// UserConfigFolder() + "registry.ini".
std::string RegistryFile();
// The key file of protected texts: UserConfigFolder() + "protect.key".
std::string ProtectedTextKeyFile();

std::string VersionsKey(const std::string& AppTitle);

class TRegistry {
 public:
  explicit TRegistry(std::string FileName = RegistryFile());

  const std::string& FileName() const { return FFileName; }
  bool KeyExists(const std::string& Key) const;
  bool ValueExists(const std::string& Key, const std::string& Name) const;
  // The names of Key's direct subkeys, sorted without regard to case.
  std::vector<std::string> SubKeys(const std::string& Key) const;

  std::string ReadString(const std::string& Key, const std::string& Name, const std::string& Def = {}) const;
  double ReadDateTime(const std::string& Key, const std::string& Name, double Def = 0) const;
  bool WriteString(const std::string& Key, const std::string& Name, const std::string& Value);
  bool WriteDateTime(const std::string& Key, const std::string& Name, double Value);
  // Erases the key with its values and all its subkeys.
  bool DeleteKey(const std::string& Key);

  // Writes the file; false with LastError set when it cannot be written.
  bool Save();
  const std::string& LastError() const { return FLastError; }

 private:
  std::string FFileName;
  IniFile FIni;
  std::string FLastError;
};
