#pragma once
// Memory a child process never gets: pages kept out of fork's copy, so that
// starting a program neither copies their page tables nor makes every later
// write to them fault. For the cast's screen-sized buffers, which no child
// touches between fork and exec.
#include <sys/mman.h>

#include <cstddef>
#include <new>

namespace pix {

template <class T>
struct UnforkedAllocator {
  using value_type = T;
  UnforkedAllocator() = default;
  template <class U>
  UnforkedAllocator(const UnforkedAllocator<U>&) {}

  T* allocate(std::size_t n) {
    if (n == 0) n = 1;
    // Populated at once: one call maps every page instead of a fault each.
    void* p =
        ::mmap(nullptr, n * sizeof(T), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    // Without it the memory is still right, only dearer around a fork.
    (void)::madvise(p, n * sizeof(T), MADV_DONTFORK);
    return static_cast<T*>(p);
  }
  void deallocate(T* p, std::size_t n) { ::munmap(p, (n == 0 ? 1 : n) * sizeof(T)); }
  // The mapping's pages come zeroed: a vector grown from nothing holds zeros
  // without writing them.
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... A>
  void construct(U* p, A&&... a) {
    ::new (static_cast<void*>(p)) U(static_cast<A&&>(a)...);
  }

  template <class U>
  bool operator==(const UnforkedAllocator<U>&) const {
    return true;
  }
};

}  // namespace pix
