#pragma once
// Pooled temporary lists: event building takes a list, fills it and gives it back, so the
// steady state makes no new lists.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace Tessaro::QuillPool::Runtime {

// Lists created by every TmpList pool since start; lets tests see that pooling holds.
inline std::atomic<uint64_t>& TmpListCreated() {
  static std::atomic<uint64_t> n{0};
  return n;
}

template <typename T>
class TmpList {
 public:
  using List = std::vector<T>;

  // A list from the pool (emptied), or a new one when the pool is empty.
  static List* Get() {
    {
      std::lock_guard lock(Mu());
      auto& pool = Pool();
      if (!pool.empty()) {
        List* l = pool.back();
        pool.pop_back();
        l->clear();
        return l;
      }
    }
    TmpListCreated().fetch_add(1, std::memory_order_relaxed);
    return new List();
  }

  // Back to the pool; its contents stay until its next Get.
  static void Release(List* list) {
    if (!list) return;
    std::lock_guard lock(Mu());
    Pool().push_back(list);
  }

  static void Release(List*& list, bool /*clearRef*/) = delete;

  // Releases and clears the caller's reference.
  static void ReleaseRef(List*& list) {
    Release(list);
    list = nullptr;
  }

  // Copies the elements out, releases the list and clears the reference.
  static std::vector<T> ReleaseAndToArray(List*& list) {
    std::vector<T> out;
    if (!list) return out;
    out.assign(std::make_move_iterator(list->begin()), std::make_move_iterator(list->end()));
    ReleaseRef(list);
    return out;
  }

  static size_t PoolSize() {
    std::lock_guard lock(Mu());
    return Pool().size();
  }

 private:
  // Unbounded: the app builds a handful of events at a time, so the pool stays small. It
  // owns the lists it holds and frees them at exit.
  struct Owned : std::vector<List*> {
    Owned() = default;
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned() {
      for (List* l : *this) delete l;
    }
  };
  static Owned& Pool() {
    static Owned pool;
    return pool;
  }
  static std::mutex& Mu() {
    static std::mutex mu;
    return mu;
  }
};

}  // namespace Tessaro::QuillPool::Runtime
