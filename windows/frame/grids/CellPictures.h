#pragma once
// Pictures the results grid shows in cells ("Engine", "Make"): PNG files
// loaded through Qt's image classes, kept per file name and modification
// time, so a file that changes shows at the next refresh and an unchanged
// one is not read again at every refresh. A file that cannot be loaded is
// remembered too, until it changes.
//
// Main thread only.

#include <string>

#include <QImage>

enum class TCellPictureState {
  Missing,     // no such file
  Unreadable,  // the file exists but is no picture that can be loaded
  Loaded,
};

struct TCellPicture {
  TCellPictureState State = TCellPictureState::Missing;
  QImage Image;  // 32-bit, when loaded
};

// The picture of a PNG file as it is now.
TCellPicture LoadCellPicture(const std::string& Path);

// Forgets every loaded picture.
void ClearCellPictureCache();
