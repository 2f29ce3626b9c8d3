#pragma once
// Trial encodings that the plans of one run (or two frames of one plan) ask
// for with the same pixels and options: each is run once and its result
// handed to every plan that asks, so a lossy run pays little for the
// stricter plans it also runs where their frames come out the same.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace gif {

class SharedTrials {
 public:
  // What a trial reads: a few arrays of the frame's pixels (absent ones
  // empty), and the bytes of everything else it depends on, its options
  // among them. Arrays are held, not copied.
  struct Input {
    struct Array {
      std::shared_ptr<const void> owner;
      const std::uint8_t* data = nullptr;
      std::size_t bytes = 0;
    };
    std::vector<Array> arrays;
    std::vector<std::uint8_t> rest;
    mutable std::optional<std::uint64_t> digest;  // of all of the above, once worked out
    bool keep = true;                             // false: looked up, but its result is not worth holding
    bool close = false;                           // it reads a lossy frame's close entries (see forgetClose)
    // Any contiguous array: a vector, an std::array.
    template <class Array>
    void add(const std::shared_ptr<const Array>& v) {
      digest.reset();
      if (!v)
        arrays.push_back({});
      else
        arrays.push_back({v, reinterpret_cast<const std::uint8_t*>(v->data()), v->size() * sizeof(*v->data())});
    }
    template <class T>
    void addValue(const T& value) {
      digest.reset();
      const auto* p = reinterpret_cast<const std::uint8_t*>(&value);
      rest.insert(rest.end(), p, p + sizeof(T));
    }
  };

  // What a trial gave: the codes of an encoding (none where it grew past
  // `maxBits`, its bits before the end code then past it), or clear points.
  struct Result {
    std::vector<std::uint8_t> codes;
    int minCodeSize = 2;
    std::size_t bits = 0;
    std::size_t maxBits = SIZE_MAX;
    std::vector<std::size_t> points;
  };

  explicit SharedTrials(std::size_t capacityBytes) : capacity_(capacityBytes) {}

  // A trial that runs to its end gives the same codes whatever its bound,
  // which only decides whether it stops early and gives none: a result
  // found under one bound answers for another, unless it stopped under a
  // lower one.
  std::optional<Result> find(const Input& in, std::size_t maxBits) const;
  // Kept while the results held stay under the capacity.
  void keep(Input in, Result r);
  // Lets go of every result that read close entries, and of the pixels
  // only those held: once the plans of the loosest bound are done, no plan
  // left asks for them again, and on a large frame they held a megabyte
  // while the stricter plans ran.
  void forgetClose();

 private:
  static std::uint64_t digest(const Input& in);
  static bool same(const Input& a, const Input& b);
  static std::size_t ownCost(const Input& in, const Result& r);
  struct Entry {
    Input in;
    Result result;
  };
  mutable std::mutex mutex_;
  std::unordered_multimap<std::uint64_t, Entry> entries_;
  std::unordered_set<const void*> owners_;  // the arrays held, each counted once
  std::size_t capacity_, held_ = 0;
};

}  // namespace gif
