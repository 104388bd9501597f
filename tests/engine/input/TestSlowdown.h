// The sanitizer build runs the real threads and processes several times
// slower: the tests' waits and pauses that stand for "long enough" scale with
// it, so they keep meaning the same there.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
inline constexpr int kTestSlowdown = 5;
#else
inline constexpr int kTestSlowdown = 1;
#endif
