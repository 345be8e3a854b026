#include "engine/random.h"

#include <utility>

namespace kinwell::engine {

int32_t Random::Range(int32_t lo, int32_t hi) {
  if (lo > hi) std::swap(lo, hi);
  // Drawn by hand so that runs repeat across standard library versions.
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo) + 1;
  const uint64_t limit = UINT64_MAX - UINT64_MAX % span;
  uint64_t v;
  do {
    v = gen_();
  } while (v >= limit);
  return static_cast<int32_t>(lo + static_cast<int64_t>(v % span));
}

double Random::Unit() { return static_cast<double>(gen_() >> 11) * 0x1.0p-53; }

}  // namespace kinwell::engine
