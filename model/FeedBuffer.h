#pragma once
// The record feed's shared buffer, the lock that guards it and the whole
// session model, and the feed's two switches.

#include <cstdint>
#include <mutex>
#include <string>

// The record-feed text as it arrived (8-bit Windows-1252 bytes, not UTF-8).
// The input thread and the replay append to it; the feed pump drains it.
extern std::string FeedBuffer;

// Guards FeedBuffer and the whole session model: every write of the model,
// on any thread, holds it, and so does every read that can race a writer.
// Recursive, because the decoder calls model operations that take it again.
// Lock order: DisplayLock, then FeedBufferLock, then LogWriteLock.
extern std::recursive_mutex FeedBufferLock;

// 1 at start; while 0 the feed decoders leave the session tables alone.
extern uint8_t WriteToDatabase;

// Set only while a replay jumps to a chosen point; then only "$F" and "$C"
// records take effect.
extern uint8_t JumpingFlag;
