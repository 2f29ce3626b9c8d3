// Trial encodings shared by the plans of one run: matched by their whole
// input, bytes compared, so a result is handed on only where it is the same.
#include "gif/shared_trials.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace gif {

namespace {

// Arrays whose digests a thread keeps at once: a few frames' worth, past
// which those no longer held go.
constexpr std::size_t kArrayDigestsKept = 64;

void mix(std::uint64_t& h, std::uint64_t v) {
  h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  h *= 0xFF51AFD7ED558CCDull;
}

// Eight bytes at a time.
std::uint64_t digestOf(const std::uint8_t* p, std::size_t n) {
  std::uint64_t h = 0x9E3779B97F4A7C15ull;
  mix(h, n);
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t v;
    std::memcpy(&v, p + i, 8);
    mix(h, v);
  }
  std::uint64_t tail = 0;
  std::memcpy(&tail, p + i, n - i);
  mix(h, tail);
  return h;
}

// A frame's arrays are looked up with every trial of the frame, each time
// with other options: each array is hashed once, its digest kept while it
// lives. The weak owner tells the array apart from one made later at the
// same address (it also keeps that address from being reused while held).
struct ArrayDigest {
  std::weak_ptr<const void> owner;
  std::size_t bytes = 0;
  std::uint64_t digest = 0;
};

std::uint64_t digestOf(const SharedTrials::Input::Array& a) {
  thread_local std::unordered_map<const std::uint8_t*, ArrayDigest> known;
  auto it = known.find(a.data);
  if (it != known.end() && it->second.bytes == a.bytes && !it->second.owner.owner_before(a.owner) &&
      !a.owner.owner_before(it->second.owner))
    return it->second.digest;
  if (known.size() >= kArrayDigestsKept) {
    std::erase_if(known, [](const auto& k) { return k.second.owner.expired(); });
    if (known.size() >= kArrayDigestsKept) known.clear();
  }
  const std::uint64_t d = digestOf(a.data, a.bytes);
  known[a.data] = {a.owner, a.bytes, d};
  return d;
}

}  // namespace

std::uint64_t SharedTrials::digest(const Input& in) {
  if (in.digest) return *in.digest;
  std::uint64_t h = 0x9E3779B97F4A7C15ull;
  for (const Input::Array& a : in.arrays) {
    mix(h, a.data != nullptr);
    if (a.data) mix(h, a.owner ? digestOf(a) : digestOf(a.data, a.bytes));
  }
  mix(h, digestOf(in.rest.data(), in.rest.size()));
  in.digest = h;
  return h;
}

bool SharedTrials::same(const Input& a, const Input& b) {
  if (a.arrays.size() != b.arrays.size() || a.rest != b.rest) return false;
  for (std::size_t i = 0; i < a.arrays.size(); ++i) {
    const Input::Array &x = a.arrays[i], &y = b.arrays[i];
    if ((x.data == nullptr) != (y.data == nullptr) || x.bytes != y.bytes) return false;
    if (x.data != y.data && x.bytes && std::memcmp(x.data, y.data, x.bytes) != 0) return false;
  }
  return true;
}

std::optional<SharedTrials::Result> SharedTrials::find(const Input& in, std::size_t maxBits) const {
  const std::uint64_t h = digest(in);
  std::lock_guard lock(mutex_);
  auto [from, to] = entries_.equal_range(h);
  for (auto it = from; it != to; ++it) {
    if (!same(it->second.in, in)) continue;
    const Result& r = it->second.result;
    if (r.codes.empty() && r.points.empty()) {
      // It stopped: it stops under any lower bound as well.
      if (maxBits <= r.maxBits) return r;
      continue;
    }
    Result out = r;
    if (r.bits > maxBits) out.codes.clear();
    out.maxBits = maxBits;
    return out;
  }
  return std::nullopt;
}

std::size_t SharedTrials::ownCost(const Input& in, const Result& r) {
  return in.rest.size() + r.codes.size() + r.points.size() * sizeof(std::size_t);
}

void SharedTrials::keep(Input in, Result r) {
  if (!in.keep) return;
  const std::uint64_t h = digest(in);
  std::lock_guard lock(mutex_);
  std::size_t cost = ownCost(in, r);
  for (const Input::Array& a : in.arrays)
    if (a.data && !owners_.count(a.owner.get())) cost += a.bytes;
  if (held_ + cost > capacity_) return;
  held_ += cost;
  for (const Input::Array& a : in.arrays)
    if (a.data) owners_.insert(a.owner.get());
  entries_.emplace(h, Entry{std::move(in), std::move(r)});
}

void SharedTrials::forgetClose() {
  std::lock_guard lock(mutex_);
  std::erase_if(entries_, [](const auto& e) { return e.second.in.close; });
  // What is held is counted again from the entries left, each array once,
  // as keep() counted it.
  owners_.clear();
  held_ = 0;
  for (const auto& [h, e] : entries_) {
    held_ += ownCost(e.in, e.result);
    for (const Input::Array& a : e.in.arrays)
      if (a.data && owners_.insert(a.owner.get()).second) held_ += a.bytes;
  }
}

}  // namespace gif
