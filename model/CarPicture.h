#pragma once
// A car-number picture as the model keeps it (TCompetitorInfo::CarImage):
// the file it comes from and its format, checked when the car's settings are
// read. The model never decodes pictures; the windows load the file when they
// first draw the car.

#include <memory>
#include <string>

#include "model/CompetitorRecords.h"
#include "model/RecordBasics.h"

class TCarPicture : public TOwnedObject {
 public:
  std::string FileName;
  std::string Format;  // "bmp", "png" or "jpg"
};

// Reads the start of the file and says whether it is a picture of the format
// its extension names. Fills picture on success.
bool ReadCarPictureFile(const std::string& fileName, TCarPicture& picture);

// The car's picture, or nullptr when it has none.
inline const TCarPicture* CarPictureOf(const TCompetitorInfo& c) {
  return dynamic_cast<const TCarPicture*>(c.CarImage.get());
}

// Drops the car's picture (a picture whose release fails is dropped too).
void ReleaseCarPicture(TCompetitorInfo& c);
