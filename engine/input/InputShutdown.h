// The shut-down's stop of the two threads that work on the live model, run
// on the main thread before the model, the feed buffer and the decoder are
// released: the feed pump's timer and its processing thread stop first (the
// thread ends after the record it decodes), then the feed input thread is
// told to end and waited for while this thread serves the calls it hands
// over, so neither waits on the other. The wait is bounded: an input thread
// that has not ended by then (stuck on a lock another thread holds) is left
// to end by itself, with one diagnostic line, and the shut-down goes on.
#pragma once

#include <string>

class TfrmMain;
class TInputThread;

// Stops Core's pump and processing thread, then Thread (may be null), waiting
// for it up to LimitMs. True when the input thread ended (or there is none);
// false when it still runs, after writing InputThreadNotEndedLine(LimitMs) to
// the diagnostic log.
bool StopInputThreads(TfrmMain& Core, TInputThread* Thread, int LimitMs);

// "*** Shut-down: the input thread did not end within 0.3 s; closing without
// waiting for it."
std::string InputThreadNotEndedLine(int LimitMs);
