#pragma once
// The one shape of a refusal or failure that crosses a layer: a value, or why there is none.
//
// Chosen over exceptions because nearly every refusal here is an ordinary answer that the
// caller branches on and passes on to a person as text (a script line that does not parse, a
// copy that cannot be restored, a store another program holds, a setting a stand-in does not
// know); over out-parameters and "" for success because the outcome and its message cannot
// drift apart and a failure cannot be dropped unread ([[nodiscard]]). Exceptions stay only
// where unwinding is the point: inside a user action, where one ends the action and rolls it
// back (Session::Act turns it into an Outcome at its edge), and at start-up.
#include <string>
#include <utility>
#include <variant>

namespace kinwell::engine {

struct Failure {
  std::string message;
  // For the callers that tell kinds apart (the store's SaveError); 0 when there is one kind.
  int kind = 0;
};

inline Failure Fail(std::string message, int kind = 0) { return Failure{std::move(message), kind}; }

template <class T = void>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}            // NOLINT: implicit
  Result(Failure failure) : v_(std::in_place_index<1>, std::move(failure)) {}  // NOLINT

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& operator*() { return std::get<0>(v_); }
  const T& operator*() const { return std::get<0>(v_); }
  T* operator->() { return &std::get<0>(v_); }
  const T* operator->() const { return &std::get<0>(v_); }
  // Only on a failure.
  const Failure& failure() const { return std::get<1>(v_); }
  // The failure's message; empty on success.
  const std::string& error() const { return ok() ? kNoFailure.message : failure().message; }

 private:
  std::variant<T, Failure> v_;
  static inline const Failure kNoFailure{};
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure failure) : failure_(std::move(failure)), ok_(false) {}  // NOLINT: implicit

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  // Only on a failure.
  const Failure& failure() const { return failure_; }
  // The failure's message; empty on success.
  const std::string& error() const { return failure_.message; }

 private:
  Failure failure_;
  bool ok_ = true;
};

}  // namespace kinwell::engine
