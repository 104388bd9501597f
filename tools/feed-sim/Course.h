#pragma once
// The simulator's course as the track map draws it: a stadium of 3 miles
// (4828 m) around, straights joined by half circles of radius 400 m, the
// start/finish line at the start of the first straight, one point a metre,
// and a pit lane of 700 m inside the first straight. The race generator's
// track definition is the same 3 miles; feed-sim writes these files for the
// run command's data folder and the map screenshot test.
#include <string>

// The map's point files: "course.csv" (the track) and "course_Pit.csv" (the
// pit lane), "p,distance,x,y" a line, each ending with the empty line the map
// reader needs after the last point. Folder is made when missing. False, with
// Error set, when a file could not be written.
bool WriteCourseMap(const std::string& Folder, std::string& Error);

// The course's text: the track file's, or with Pit the pit lane's.
std::string CourseMapText(bool Pit);
