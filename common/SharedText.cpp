#include "common/SharedText.h"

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

void TSharedText::Assign(std::string_view text) {
  FBits = 0;
  if (text.empty()) return;
  if (text.size() <= kPooledLength) {
    TTextPool& pool = Pool();
    std::lock_guard<std::mutex> hold(pool.Lock);
    auto it = pool.Texts.find(text);
    if (it == pool.Texts.end() && pool.Texts.size() < kPoolLimit) it = pool.Texts.emplace(text).first;
    if (it != pool.Texts.end()) {
      FBits = reinterpret_cast<uintptr_t>(&*it);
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
