/*
 * Loads PNG files for grid cells through one cache shared by all callers, keyed by the path text.
 * LoadCellPicture checks the file on disk at each call and decodes it again only when its time or
 * size differs from the cached entry. A path that is no regular file is dropped from the cache and
 * comes back as Missing, while a failed decode is cached as Unreadable.
 */
#include "windows/frame/grids/CellPictures.h"

#include <filesystem>
#include <unordered_map>

namespace {

struct TCachedPicture {
  std::filesystem::file_time_type Modified;
  uintmax_t Size = 0;
  TCellPicture Picture;
};

// Room for the pictures of a full field; past it the cache starts over.
constexpr size_t kMostPictures = 256;

std::unordered_map<std::string, TCachedPicture>& Cache() {
  static std::unordered_map<std::string, TCachedPicture> cache;
  return cache;
}

}  // namespace

TCellPicture LoadCellPicture(const std::string& Path) {
  namespace fs = std::filesystem;
  auto& cache = Cache();
  std::error_code ec;
  const fs::path file(Path);
  const bool regular = fs::is_regular_file(file, ec);
  const auto modified = regular ? fs::last_write_time(file, ec) : fs::file_time_type();
  const uintmax_t size = regular && !ec ? fs::file_size(file, ec) : 0;
  // The error_code overloads report failure here instead of throwing, so a file that vanishes
  // between these calls also ends as Missing.
  if (!regular || ec) {
    cache.erase(Path);
    return {};
  }
  if (const auto found = cache.find(Path);
      found != cache.end() && found->second.Modified == modified && found->second.Size == size)
    return found->second.Picture;

  TCellPicture picture;
  QImage image;
  if (image.load(QString::fromStdString(Path), "PNG") && !image.isNull()) {
    picture.State = TCellPictureState::Loaded;
    picture.Image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  } else {
    picture.State = TCellPictureState::Unreadable;
  }
  if (cache.size() >= kMostPictures) cache.clear();
  cache[Path] = TCachedPicture{modified, size, picture};
  return picture;
}

void ClearCellPictureCache() { Cache().clear(); }
