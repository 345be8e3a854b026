#include "engine/prefs/pref_cache.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

using kinwell::engine::PrefCache;
using kinwell::engine::PrefValue;

namespace {

std::string KeyOf(int n) { return std::to_string(n) + "-taskName"; }

}  // namespace

// Writes, rewrites and reads in write order, in random order and of absent keys, across many
// index growths, against a plain hash map.
TEST(PrefCache, AgreesWithAPlainMapWhateverTheReadOrder) {
  PrefCache cache;
  std::unordered_map<std::string, PrefValue> want;
  std::mt19937 rng(7);
  for (int n = 0; n < 5000; ++n) {
    PrefValue v = n % 3 == 0 ? PrefValue(n) : n % 3 == 1 ? PrefValue(n * 0.5f) : KeyOf(n);
    cache.Put(KeyOf(n), v);
    want[KeyOf(n)] = v;
    if (n % 7 == 0) {  // rewrite an earlier key, sometimes with another type
      const std::string old = KeyOf(static_cast<int>(rng() % (n + 1)));
      cache.Put(old, PrefValue(std::string("again")));
      want[old] = std::string("again");
    }
  }
  ASSERT_EQ(cache.size(), want.size());

  auto check = [&](const std::string& key) {
    const PrefValue* got = cache.Find(key);
    auto it = want.find(key);
    if (it == want.end()) {
      EXPECT_EQ(got, nullptr) << key;
    } else {
      ASSERT_NE(got, nullptr) << key;
      EXPECT_EQ(*got, it->second) << key;
    }
  };
  for (int n = 0; n < 5000; ++n) check(KeyOf(n));
  for (int i = 0; i < 20000; ++i) check(KeyOf(static_cast<int>(rng() % 6000)));
  check("");
  check("0-taskNam");

  // Entries keep the order their keys were first written in.
  int n = 0;
  for (const auto& e : cache) EXPECT_EQ(e.key, KeyOf(n++));
}

TEST(PrefCache, ReadBackwardsFindsEveryKeyAndOnlyThose) {
  PrefCache cache;
  EXPECT_EQ(cache.Find("a"), nullptr);
  for (int n = 0; n < 1000; ++n) cache.Put(KeyOf(n), n);
  for (int n = 999; n >= 0; --n) {
    ASSERT_NE(cache.Find(KeyOf(n)), nullptr);
    EXPECT_EQ(std::get<int32_t>(*cache.Find(KeyOf(n))), n);
  }
  EXPECT_FALSE(cache.Contains(KeyOf(1000)));
}

// Readers on several threads at once share the read cursor; each must still get its own key.
TEST(PrefCache, ConcurrentReadersEachGetTheirOwnValue) {
  PrefCache cache;
  for (int n = 0; n < 2000; ++n) cache.Put(KeyOf(n), n);
  std::vector<std::thread> readers;
  std::vector<int> wrong(4, 0);
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round)
        for (int n = t; n < 2000; n += 3) {
          const PrefValue* v = cache.Find(KeyOf(n));
          if (!v || std::get<int32_t>(*v) != n) ++wrong[t];
        }
    });
  }
  for (auto& r : readers) r.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
}
