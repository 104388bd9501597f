#pragma once
// What the split analysis and trap speed windows show of each car besides
// its section times (which raise SplitsChanged where they are processed):
// its completed laps (which give it a row, and the rows of its drivers) and
// the section times of the last two, its positions, class, drivers, engine,
// colours and fastest laps, and the track's sections. A record can change these without
// a section time (a passing, a best lap, a driver change), and a split
// refresh run in the middle of a drain can lower the flag before the
// drain's later records change them; the decoders call this once at the end
// of every drain, so SplitsChanged stands whenever such a value moved since
// the last call.

// Raises SplitsChanged when a watched value of any live car, the number of
// cars or the track's sections changed since the last call. Takes the
// caller's FeedBufferLock; its work follows the number of cars.
void NoteSplitValues();
