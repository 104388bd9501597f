#pragma once
// The track of a stored session: the SessionInfo row (track name, length,
// venue, number of sections) and the SectionInfo rows (one per section, its
// length in inches), with each section's alias in the track definition file.

class DbTable;

// Writes the current session's SessionInfo row, replaces the SectionInfo
// rows and writes the aliases. Works on SessionInfoTable and
// SectionInfoTable. The old section rows are deleted in the transaction
// that writes the new ones: when a row is refused (the DbError thrown) the
// rows stay as they were. Call with FeedBufferLock held.
void SaveSessionInfo();

// Reads the SessionInfo row at the table's position (the first row when the
// table is closed or holds another table) into LiveSession and TrackData,
// then switches the same table object to SectionInfo and rebuilds the
// track's section lists from its rows.
void LoadSessionInfo(DbTable& Table);

// The same on a table object of its own: the stored session's SessionInfo
// row into LiveSession and its sections into TrackData.
void LoadSessionInfo();
