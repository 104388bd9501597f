#pragma once
// Whether FeedBufferLock is held: asked from another thread, so a hold by
// the calling thread counts too.

#include <future>
#include <mutex>

#include "model/FeedBuffer.h"

// Whether another thread finds FeedBufferLock taken.
inline bool FeedLockHeldElsewhere() {
  return std::async(std::launch::async, [] {
           if (!FeedBufferLock.try_lock()) return true;
           FeedBufferLock.unlock();
           return false;
         }).get();
}
