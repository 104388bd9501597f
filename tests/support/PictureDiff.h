// The share of pixels that differ between two pictures (1 for pictures of
// other sizes or none).
#pragma once

#include <QImage>

#include <cstdint>

inline double DifferingShare(const QImage& A, const QImage& B) {
  if (A.size() != B.size() || A.isNull()) return 1.0;
  int64_t Count = 0;
  for (int Y = 0; Y < A.height(); ++Y)
    for (int X = 0; X < A.width(); ++X) Count += A.pixel(X, Y) != B.pixel(X, Y);
  return static_cast<double>(Count) / (static_cast<double>(A.width()) * A.height());
}
