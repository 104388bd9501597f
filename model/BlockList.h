#pragma once
// A list indexed like std::vector whose entries are held in blocks of N that
// are made only when one of their entries is first reached for writing. A
// list sized up to a large index (a car first seen late in a race) costs a
// pointer per block, not an entry per index: reading an entry of a block not
// made gives the shared empty entry, and the block is made the first time
// the entry is reached through a non-const reference (operator[], at, back,
// front, a non-const iterator).
//
// Readers that only look should reach the list through a const reference, so
// that they make nothing; writers that only change entries that hold data can
// walk the made entries with ForEachHeld.
//
// Entries never move: a reference stays valid until its entry is dropped
// (resize below it, clear, the list destroyed), whatever else grows.
//
// Change marks: every reach of an entry for writing stamps it (and its
// block, and the list) with the current value of the mark clock
// (BlockListClock). A reader that wants what changed since it last read
// takes a read point (BlockListReadPoint) at each read and keeps it; an
// entry whose stamp is at or past the reader's previous point was reached
// for writing since. Each list also has an id of its own, taken anew when the list is
// replaced, cleared or assigned, so that a reader keyed by a list's place
// (a car's index) sees another list there as a change of everything.
// Stamping costs three stores a write; readers never stamp. The blocks'
// stamps are held in a row of their own, so that finding what changed
// reads a word per block, not each block.

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

// The mark clock: a write stamps with its current value; each read point
// moves it on. Model lists are written and read under the model's lock.
inline std::atomic<uint64_t> BlockListClock{1};
inline std::atomic<uint64_t> BlockListIds{1};

// A read point: the stamps from the returned value on are writes after it.
inline uint64_t BlockListReadPoint() { return BlockListClock.fetch_add(1, std::memory_order_relaxed) + 1; }

template <class T, size_t N>
class TBlockList {
  static_assert(N > 0);
  struct TBlock {
    std::array<T, N> Items{};
    std::array<uint64_t, N> Stamps{};  // each entry's stamp
    T& operator[](size_t i) { return Items[i]; }
    const T& operator[](size_t i) const { return Items[i]; }
  };

 public:
  using value_type = T;
  using size_type = size_t;
  using difference_type = std::ptrdiff_t;
  using reference = T&;
  using const_reference = const T&;
  static constexpr size_t kBlockSize = N;

  template <bool Const>
  class TIterator {
    using TList = std::conditional_t<Const, const TBlockList, TBlockList>;

   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using reference = std::conditional_t<Const, const T&, T&>;
    using pointer = std::conditional_t<Const, const T*, T*>;

    TIterator() = default;
    TIterator(TList* list, size_t index) : FList(list), FIndex(index) {}
    // A list's iterator converts to its const iterator.
    template <bool C = Const, class = std::enable_if_t<C>>
    TIterator(const TIterator<false>& other) : FList(other.FList), FIndex(other.FIndex) {}

    reference operator*() const { return (*FList)[FIndex]; }
    pointer operator->() const { return &(*FList)[FIndex]; }
    reference operator[](difference_type d) const { return (*FList)[FIndex + d]; }
    TIterator& operator++() { return ++FIndex, *this; }
    TIterator operator++(int) { return TIterator(FList, FIndex++); }
    TIterator& operator--() { return --FIndex, *this; }
    TIterator operator--(int) { return TIterator(FList, FIndex--); }
    TIterator& operator+=(difference_type d) { return FIndex += d, *this; }
    TIterator& operator-=(difference_type d) { return FIndex -= d, *this; }
    friend TIterator operator+(TIterator i, difference_type d) { return i += d; }
    friend TIterator operator+(difference_type d, TIterator i) { return i += d; }
    friend TIterator operator-(TIterator i, difference_type d) { return i -= d; }
    friend difference_type operator-(const TIterator& a, const TIterator& b) {
      return static_cast<difference_type>(a.FIndex) - static_cast<difference_type>(b.FIndex);
    }
    friend bool operator==(const TIterator& a, const TIterator& b) { return a.FIndex == b.FIndex; }
    friend auto operator<=>(const TIterator& a, const TIterator& b) { return a.FIndex <=> b.FIndex; }

   private:
    friend class TIterator<true>;
    TList* FList = nullptr;
    size_t FIndex = 0;
  };
  using iterator = TIterator<false>;
  using const_iterator = TIterator<true>;

  TBlockList() = default;
  explicit TBlockList(size_t count) { resize(count); }
  TBlockList(std::initializer_list<T> items) {
    for (const T& item : items) push_back(item);
  }
  TBlockList(const TBlockList& other)
      : FBlockStamps(other.FBlockStamps), FSize(other.FSize), FMade(other.FMade), FStamp(other.FStamp) {
    FBlocks.reserve(other.FBlocks.size());
    for (const auto& b : other.FBlocks) FBlocks.push_back(b ? std::make_unique<TBlock>(*b) : nullptr);
  }
  // A move keeps the list's id and stamps: the same entries, held elsewhere.
  TBlockList(TBlockList&& other) noexcept
      : FBlocks(std::move(other.FBlocks)),
        FBlockStamps(std::move(other.FBlockStamps)),
        FSize(std::exchange(other.FSize, 0)),
        FMade(std::exchange(other.FMade, 0)),
        FId(std::exchange(other.FId, NewId())),
        FStamp(other.FStamp) {
    other.FBlocks.clear();
    other.FBlockStamps.clear();
    other.Renew();
  }
  TBlockList& operator=(const TBlockList& other) {
    if (this != &other) *this = TBlockList(other);
    return *this;
  }
  TBlockList& operator=(TBlockList&& other) noexcept {
    if (this != &other) {
      FBlocks = std::move(other.FBlocks);
      other.FBlocks.clear();
      FBlockStamps = std::move(other.FBlockStamps);
      other.FBlockStamps.clear();
      FSize = std::exchange(other.FSize, 0);
      FMade = std::exchange(other.FMade, 0);
      FId = std::exchange(other.FId, NewId());
      FStamp = other.FStamp;
      other.Renew();
    }
    return *this;
  }
  ~TBlockList() = default;

  size_t size() const { return FSize; }
  bool empty() const { return FSize == 0; }
  size_t capacity() const { return FBlocks.capacity() * N; }
  void reserve(size_t count) {
    FBlocks.reserve(BlocksFor(count));
    FBlockStamps.reserve(BlocksFor(count));
  }
  void shrink_to_fit() {
    FBlocks.shrink_to_fit();
    FBlockStamps.shrink_to_fit();
  }

  // The entry at index (index < size()); a non-const reach makes its block.
  T& operator[](size_t index) {
    std::unique_ptr<TBlock>& b = FBlocks[index / N];
    if (!b) {
      b = std::make_unique<TBlock>();
      ++FMade;
    }
    Stamp(index / N, index % N);
    return (*b)[index % N];
  }
  const T& operator[](size_t index) const {
    const std::unique_ptr<TBlock>& b = FBlocks[index / N];
    return b ? (*b)[index % N] : Empty();
  }
  T& at(size_t index) { return (*this)[Checked(index)]; }
  const T& at(size_t index) const { return (*this)[Checked(index)]; }
  T& front() { return (*this)[0]; }
  const T& front() const { return (*this)[0]; }
  T& back() { return (*this)[FSize - 1]; }
  const T& back() const { return (*this)[FSize - 1]; }

  // The entry at index when its block is made, else nullptr: nothing is made.
  T* Held(size_t index) {
    const std::unique_ptr<TBlock>& b = FBlocks[index / N];
    if (b) Stamp(index / N, index % N);
    return b ? &(*b)[index % N] : nullptr;
  }
  const T* Held(size_t index) const {
    const std::unique_ptr<TBlock>& b = FBlocks[index / N];
    return b ? &(*b)[index % N] : nullptr;
  }
  // Calls fn(index, entry) for each entry of a made block, in index order.
  template <class Fn>
  void ForEachHeld(Fn&& fn) {
    for (size_t k = 0; k < FBlocks.size(); ++k)
      if (FBlocks[k]) {
        for (size_t i = k * N, end = std::min(FSize, (k + 1) * N); i < end; ++i) {
          Stamp(k, i % N);
          fn(i, (*FBlocks[k])[i % N]);
        }
      }
  }
  template <class Fn>
  void ForEachHeld(Fn&& fn) const {
    for (size_t k = 0; k < FBlocks.size(); ++k)
      if (FBlocks[k])
        for (size_t i = k * N, end = std::min(FSize, (k + 1) * N); i < end; ++i)
          fn(i, std::as_const(*FBlocks[k])[i % N]);
  }
  // Entries held in made blocks (what the list costs beyond a pointer per
  // block).
  size_t HeldEntries() const { return FMade * N; }
  // Marks the list's block table: it changes when the table grows into new
  // storage or the list is replaced by another one.
  const void* Storage() const { return FBlocks.data(); }

  // ---- Change marks (see the top of this file) ----
  // The list's id: another one after a clear, an assign or a replacement.
  uint64_t Id() const { return FId; }
  // The latest stamp of any write, size change or replacement.
  uint64_t LastStamp() const { return FStamp; }
  bool ChangedSince(uint64_t point) const { return FStamp >= point; }
  // The first index of an entry written since the read point (size() when
  // none); entries past the end of a list that shrank count as changed by
  // the caller, who knows the size it read.
  size_t FirstChangedSince(uint64_t point) const {
    if (FStamp < point) return FSize;
    for (size_t k = 0; k < FBlocks.size(); ++k)
      if (FBlockStamps[k] >= point && FBlocks[k])
        for (size_t i = 0; i < N && k * N + i < FSize; ++i)
          if (FBlocks[k]->Stamps[i] >= point) return k * N + i;
    return FSize;
  }
  // Calls fn(first, end) for each run of entries written since the read
  // point.
  template <class Fn>
  void ForEachChangedSince(uint64_t point, Fn&& fn) const {
    if (FStamp < point) return;
    for (size_t k = 0; k < FBlocks.size(); ++k) {
      if (FBlockStamps[k] < point || !FBlocks[k]) continue;
      const TBlock& b = *FBlocks[k];
      for (size_t i = 0; i < N && k * N + i < FSize;) {
        if (b.Stamps[i] < point) {
          ++i;
          continue;
        }
        const size_t first = i;
        while (i < N && k * N + i < FSize && b.Stamps[i] >= point) ++i;
        fn(k * N + first, k * N + i);
      }
    }
  }

  // Sizes the list: new entries are empty and cost nothing until written;
  // dropped entries are destroyed.
  void resize(size_t count) {
    if (count != FSize) FStamp = Now();
    if (count < FSize) {
      const size_t keep = BlocksFor(count);
      for (size_t k = keep; k < FBlocks.size(); ++k)
        if (FBlocks[k]) --FMade;
      FBlocks.resize(keep);
      FBlockStamps.resize(keep);
      // Entries past the end of a made block stay empty, so that growing
      // again gives empty entries.
      if (keep > 0 && FBlocks[keep - 1])
        for (size_t i = count; i < std::min(FSize, keep * N); ++i) {
          Stamp(keep - 1, i % N);
          (*FBlocks[keep - 1])[i % N] = T{};
        }
    } else {
      FBlocks.resize(BlocksFor(count));
      FBlockStamps.resize(BlocksFor(count), 0);
    }
    FSize = count;
  }
  void resize(size_t count, const T& value) {
    const size_t old = FSize;
    resize(count);
    for (size_t i = old; i < count; ++i) (*this)[i] = value;
  }
  void assign(size_t count, const T& value) {
    clear();
    resize(count, value);
  }
  void clear() {
    FBlocks.clear();
    FBlockStamps.clear();
    FSize = 0;
    FMade = 0;
    Renew();
  }
  void push_back(const T& value) { emplace_back(value); }
  void push_back(T&& value) { emplace_back(std::move(value)); }
  template <class... A>
  T& emplace_back(A&&... args) {
    resize(FSize + 1);
    T& slot = (*this)[FSize - 1];
    slot = T(std::forward<A>(args)...);
    return slot;
  }
  void pop_back() { resize(FSize - 1); }

  iterator begin() { return iterator(this, 0); }
  iterator end() { return iterator(this, FSize); }
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, FSize); }
  const_iterator cbegin() const { return begin(); }
  const_iterator cend() const { return end(); }

 private:
  static size_t BlocksFor(size_t count) { return (count + N - 1) / N; }
  static uint64_t Now() { return BlockListClock.load(std::memory_order_relaxed); }
  static uint64_t NewId() { return BlockListIds.fetch_add(1, std::memory_order_relaxed); }
  void Stamp(size_t k, size_t i) { FBlocks[k]->Stamps[i] = FBlockStamps[k] = FStamp = Now(); }
  void Renew() {
    FId = NewId();
    FStamp = Now();
  }
  static const T& Empty() {
    static const T empty{};
    return empty;
  }
  size_t Checked(size_t index) const {
    if (index >= FSize) throw std::out_of_range("TBlockList::at");
    return index;
  }

  std::vector<std::unique_ptr<TBlock>> FBlocks;  // ceil(FSize / N) slots; nullptr: a block not made
  // Per block the latest stamp of any of its entries (0: none), beside the
  // blocks: a reader of what changed walks this row, not the blocks.
  std::vector<uint64_t> FBlockStamps;
  size_t FSize = 0;
  size_t FMade = 0;  // made blocks
  uint64_t FId = NewId();
  uint64_t FStamp = 0;  // the latest stamp (0: never written)
};
