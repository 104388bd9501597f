#pragma once
// Bulk writers that copy the live model into the session database. Call with
// FeedBufferLock held. A failure of a table is thrown to the caller with the
// rows written so far kept.

// Writes every live car into the Competitors and Session tables (a Session
// row only for a car with a number and a rank) and the session's row of the
// SessionInfo table. Nothing happens without live cars.
void SaveCompetitorsTable();

// Writes every timing-line crossing of every live car into the
// LineCrossingLog table, showing its progress per car in the caption.
void SaveLineCrossings();
