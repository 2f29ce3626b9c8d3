#pragma once
// A map from a 24-bit colour to a small value, looked up once a pixel by the
// optimiser: open addressing over a flat array, where a node-based map would
// cost an allocation and a cache miss a pixel on large pictures.
#include <cstdint>
#include <utility>
#include <vector>

namespace gif {

template <class V>
class ColourMap {
 public:
  ColourMap() : slots_(kFirstSlots) {}

  V* find(std::uint32_t colour) {
    Slot& s = slotFor(colour);
    return s.key == colour ? &s.value : nullptr;
  }
  const V* find(std::uint32_t colour) const { return const_cast<ColourMap*>(this)->find(colour); }
  bool contains(std::uint32_t colour) const { return find(colour) != nullptr; }

  // The value held for colour, or `value` newly held; true where it is new.
  std::pair<V*, bool> emplace(std::uint32_t colour, V value) {
    Slot* s = &slotFor(colour);
    if (s->key == colour) return {&s->value, false};
    if (2 * (size_ + 1) > slots_.size()) {
      grow();
      s = &slotFor(colour);
    }
    *s = {colour, value};
    ++size_;
    return {&s->value, true};
  }

  template <class F>
  void forEach(F f) const {
    for (const Slot& s : slots_)
      if (s.key != kEmpty) f(s.key, s.value);
  }
  std::size_t size() const { return size_; }

 private:
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFF;  // no 24-bit colour
  static constexpr std::size_t kFirstSlots = 64;
  struct Slot {
    std::uint32_t key = kEmpty;
    V value{};
  };

  // The slot that holds colour, or the empty one where it would go.
  Slot& slotFor(std::uint32_t colour) {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t h = (colour * 0x9E3779B1u) >> 8 & mask;; h = (h + 1) & mask)
      if (slots_[h].key == colour || slots_[h].key == kEmpty) return slots_[h];
  }
  void grow() {
    std::vector<Slot> old(slots_.size() * 2);
    std::swap(old, slots_);
    for (const Slot& s : old)
      if (s.key != kEmpty) slotFor(s.key) = s;
  }

  std::vector<Slot> slots_;
  std::size_t size_ = 0;
};

}  // namespace gif
