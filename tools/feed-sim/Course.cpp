/*
 * Computes two outlines point by point, a closed stadium lap and a straight pit lane, and saves
 * each as a text file. CourseMapText builds the whole text in memory; WriteCourseMap makes the
 * folder first, then passes each text to WriteFile. The first failure stops the work and fills
 * Error.
 */
#include "tools/feed-sim/Course.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>

namespace {

constexpr int kLapMetres = 4828;
constexpr double kRadius = 400;
constexpr int kPitMetres = 700;

std::string Point(int Distance, double X, double Y) {
  char B[64];
  std::snprintf(B, sizeof B, "p,%d,%.2f,%.2f\n", Distance, X, Y);
  return B;
}

bool WriteFile(const std::filesystem::path& Path, const std::string& Text, std::string& Error) {
  std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
  Out << Text;
  // A failed open also ends up here: the stream stays in its failed state, so flush reports it.
  if (Out.flush()) return true;
  Error = "cannot write " + Path.string();
  return false;
}

}  // namespace

std::string CourseMapText(bool Pit) {
  std::string Text;
  if (Pit) {
    for (int D = 0; D <= kPitMetres; ++D) Text += Point(D, 200 + D, 60);
  } else {
    const double Pi = std::numbers::pi;
    // About 1157.36 m, so the first bend ends at 2414 m, the back straight at 3571.36 m, and point
    // 4828 closes the loop at the origin.
    const double Straight = (kLapMetres - 2 * Pi * kRadius) / 2;
    for (int D = 0; D <= kLapMetres; ++D) {
      double X, Y;
      if (D < Straight) {
        X = D;
        Y = 0;
      } else if (D < Straight + Pi * kRadius) {
        const double A = (D - Straight) / kRadius;
        X = Straight + kRadius * std::sin(A);
        Y = kRadius - kRadius * std::cos(A);
      } else if (D < 2 * Straight + Pi * kRadius) {
        X = Straight - (D - Straight - Pi * kRadius);
        Y = 2 * kRadius;
      } else {
        const double A = (D - 2 * Straight - Pi * kRadius) / kRadius;
        X = -kRadius * std::sin(A);
        Y = kRadius + kRadius * std::cos(A);
      }
      Text += Point(D, X, Y);
    }
  }
  return Text + "\n";
}

bool WriteCourseMap(const std::string& Folder, std::string& Error) {
  std::error_code Ec;
  std::filesystem::create_directories(Folder, Ec);
  // Ec decides, not the return value, which is false for an existing folder.
  if (Ec) {
    Error = "cannot make " + Folder + ": " + Ec.message();
    return false;
  }
  const std::filesystem::path Base(Folder);
  return WriteFile(Base / "course.csv", CourseMapText(false), Error) &&
         WriteFile(Base / "course_Pit.csv", CourseMapText(true), Error);
}
