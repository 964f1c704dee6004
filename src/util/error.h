// Errors as values. An Error carries a message and, optionally, the error it
// wraps (its cause). Wrapping builds the message as a lower-case phrase followed
// by the cause's message, and keeps the cause attached, so callers can both
// print the full message and inspect what went wrong underneath.
//
// Result<T> holds either a T or an Error, never both. Nothing here throws.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace scan_report {

class Error {
 public:
  explicit Error(std::string message) : message_(std::move(message)) {}

  // Returns an error whose message is `prefix` followed by `cause`'s message,
  // with `cause` kept as the cause. `prefix` usually ends in ": ".
  static Error wrap(std::string_view prefix, Error cause) {
    Error e(std::string(prefix) + cause.message_);
    e.cause_ = std::make_shared<const Error>(std::move(cause));
    return e;
  }

  const std::string& message() const { return message_; }
  // The wrapped error, or nullptr for an error that wraps nothing.
  const Error* cause() const { return cause_.get(); }

 private:
  std::string message_;
  std::shared_ptr<const Error> cause_;
};

template <typename T>
class Result {
 public:
  Result(T value) : v_(std::move(value)) {}      // NOLINT: implicit by design
  Result(Error error) : v_(std::move(error)) {}  // NOLINT: implicit by design

  bool ok() const { return v_.index() == 0; }
  T& value() { return std::get<0>(v_); }
  const T& value() const { return std::get<0>(v_); }
  const Error& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, Error> v_;
};

}  // namespace scan_report
