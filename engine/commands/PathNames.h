// Parts of the "/" paths the commands build: folder, file name, extension.
#pragma once

#include <string>

// The folder with its trailing "/" ("" when the path has none).
inline std::string FolderOf(const std::string& Path) {
  const size_t Slash = Path.find_last_of('/');
  return Slash == std::string::npos ? std::string() : Path.substr(0, Slash + 1);
}

// The file name without its folder.
inline std::string NameOf(const std::string& Path) {
  const size_t Slash = Path.find_last_of('/');
  return Slash == std::string::npos ? Path : Path.substr(Slash + 1);
}

// The path with the extension of its file name (from its last ".") replaced
// by Extension, or Extension appended when the name has none.
inline std::string WithExtension(const std::string& Path, const std::string& Extension) {
  const size_t Slash = Path.find_last_of('/');
  const size_t Dot = Path.find_last_of('.');
  if (Dot == std::string::npos || (Slash != std::string::npos && Dot < Slash)) return Path + Extension;
  return Path.substr(0, Dot) + Extension;
}
