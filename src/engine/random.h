#pragma once
#include <cstdint>
#include <random>

namespace kinwell::engine {

// Uniform integers with inclusive bounds; seeded for reproducible runs.
class Random {
 public:
  explicit Random(uint64_t seed = std::random_device{}()) : gen_(seed) {}
  void Seed(uint64_t seed) { gen_.seed(seed); }
  // A value in [minInclusive, maxInclusive]; the bounds are swapped when given reversed.
  int32_t Range(int32_t minInclusive, int32_t maxInclusive);
  // A value in [0, 1).
  double Unit();

 private:
  std::mt19937_64 gen_;
};

}  // namespace kinwell::engine
