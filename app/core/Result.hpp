// How the app reports a failure by value: Result<T> holds either the value or an Error, the
// kind of failure a caller can act on and a message for the log. It reads like C++23's
// std::expected (ok(), value(), error(), value_or), so it can give way to it later.
//
// Nothing here throws. value() of a failed result, or error() of a successful one, is a
// programming fault caught by an assertion.
#pragma once

#include <cassert>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace cpr {

enum class Fault {
    NotFound,     // no such file, module or entry
    Invalid,      // it is there but holds nothing usable (bad JSON, wrong key, wrong shape)
    Refused,      // the request itself cannot be served (no table to store, a resource path)
    WriteFailed,  // the system would not write or remove it
    NoAnswer,     // the peer could not be reached or gave no answer in time
};

struct Error {
    Fault fault = Fault::Invalid;
    std::string message;
};

template <class T>
class Result {
  public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}
    static Result failure(Fault fault, std::string message = {}) {
        return Result(Error{fault, std::move(message)});
    }

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    const T& value() const& {
        assert(ok());
        return std::get<0>(state_);
    }
    T& value() & {
        assert(ok());
        return std::get<0>(state_);
    }
    T&& value() && {
        assert(ok());
        return std::get<0>(std::move(state_));
    }
    const T& operator*() const& { return value(); }
    T& operator*() & { return value(); }
    const T* operator->() const { return &value(); }
    T* operator->() { return &value(); }
    T value_or(T fallback) const& { return ok() ? value() : std::move(fallback); }

    const Error& error() const {
        assert(!ok());
        return std::get<1>(state_);
    }
    // The failure's kind; nothing when it succeeded.
    std::optional<Fault> fault() const {
        return ok() ? std::nullopt : std::optional<Fault>(error().fault);
    }

  private:
    std::variant<T, Error> state_;
};

// A result that carries no value: success, or what went wrong.
template <>
class Result<void> {
  public:
    Result() = default;
    Result(Error error) : error_(std::move(error)) {}
    static Result success() { return {}; }
    static Result failure(Fault fault, std::string message = {}) {
        return Result(Error{fault, std::move(message)});
    }

    bool ok() const { return !error_; }
    explicit operator bool() const { return ok(); }
    const Error& error() const {
        assert(!ok());
        return *error_;
    }
    std::optional<Fault> fault() const {
        return error_ ? std::optional<Fault>(error_->fault) : std::nullopt;
    }

  private:
    std::optional<Error> error_;
};

}  // namespace cpr
