// result.h: errors as values for the window's parts.
//
// A Status is empty when all went well and holds a message a user can act on otherwise
// ("could not write snapshot-0001.png: No space left on device"). A Result<T> holds either a
// T or such a message.
#pragma once

#include <string>
#include <utility>
#include <variant>

struct [[nodiscard]] Status {
  std::string error;  // empty: done

  bool ok() const { return error.empty(); }
  static Status failed(std::string message) { return {std::move(message)}; }
};

struct Failure {
  std::string message;
};

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::move(value)) {}
  Result(Failure f) : v_(std::move(f)) {}

  bool ok() const { return std::holds_alternative<T>(v_); }
  T& value() { return std::get<T>(v_); }
  const T& value() const { return std::get<T>(v_); }
  const std::string& error() const { return std::get<Failure>(v_).message; }

 private:
  std::variant<T, Failure> v_;
};
