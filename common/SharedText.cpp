#include "common/SharedText.h"

#include <cstdint>
#include <mutex>
#include <ostream>
#include <unordered_set>

namespace {

struct TTextHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
};

// The pool's values never change nor go: readers on any thread follow an
// entry's pointer without a lock; only adding a value takes it.
struct TTextPool {
  std::mutex Lock;
  std::unordered_set<std::string, TTextHash, std::equal_to<>> Texts;
};

TTextPool& Pool() {
  static TTextPool* pool = new TTextPool;  // left to the end of the process: entries in statics point into it
  return *pool;
}

}  // namespace

const std::string& TSharedText::EmptyText() {
  static const std::string empty;
  return empty;
}

namespace {

// The pool's values a thread took last, by a hash of the text: a pooled
// value never goes, so a slot that names one stays good for the process.
// Looking up the few values records repeat takes neither the pool's lock
// nor its table.
struct TRecentTexts {
  static constexpr size_t kSlots = 4096;
  const std::string* Slots[kSlots] = {};
};

size_t RecentSlot(std::string_view text) {
  // FNV-1a over the text (at most kPooledLength bytes).
  uint32_t h = 2166136261u;
  for (const char c : text) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return (h ^ (h >> 16)) % TRecentTexts::kSlots;
}

}  // namespace

void TSharedText::Assign(std::string_view text) {
  FBits = 0;
  if (text.empty()) return;
  if (text.size() <= kPooledLength) {
    thread_local TRecentTexts recent;
    const std::string*& slot = recent.Slots[RecentSlot(text)];
    if (slot && *slot == text) {
      FBits = reinterpret_cast<uintptr_t>(slot);
      return;
    }
    TTextPool& pool = Pool();
    std::lock_guard<std::mutex> hold(pool.Lock);
    auto it = pool.Texts.find(text);
    if (it == pool.Texts.end() && pool.Texts.size() < kPoolLimit) it = pool.Texts.emplace(text).first;
    if (it != pool.Texts.end()) {
      slot = &*it;
      FBits = reinterpret_cast<uintptr_t>(slot);
      return;
    }
  }
  FBits = reinterpret_cast<uintptr_t>(new std::string(text)) | kOwned;
}

size_t TSharedText::PoolSize() {
  TTextPool& pool = Pool();
  std::lock_guard<std::mutex> hold(pool.Lock);
  return pool.Texts.size();
}

std::ostream& operator<<(std::ostream& out, const TSharedText& text) { return out << text.str(); }
