/*
 * Joins names onto the data folder and checks for regular files.
 */
#include "model/DataFiles.h"

#include <filesystem>
#include <system_error>

std::string DataFilePath(std::string_view name) {
  std::string path = DataFolder;
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  return path;
}

bool DataFileExists(const std::string& path) {
  std::error_code ec;
  // With ec, a failed lookup gives false, not an exception.
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}
