#pragma once
// Error type and result<T> shared by the shell and the program.

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace shell {

enum class error_code {
    invalid_input,      // a value from outside did not parse or was out of range
    not_found,          // a command, window or resource that does not exist
    not_allowed,        // refused by the permission check
    platform,           // a native call failed (GError, HRESULT, ...)
    unavailable,        // the event loop or a reply channel is gone
};

struct error {
    error_code code = error_code::invalid_input;
    std::string message;

    // Text for logs and fatal messages: "<code>: <message>".
    std::string debug() const;
};

inline error make_error(error_code code, std::string message) { return error{code, std::move(message)}; }

template <typename T>
class [[nodiscard]] result {
public:
    result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    result(error err) : state_(std::in_place_index<1>, std::move(err)) {}

    bool has_value() const { return state_.index() == 0; }
    explicit operator bool() const { return has_value(); }

    T& value() & { assert(has_value()); return std::get<0>(state_); }
    const T& value() const& { assert(has_value()); return std::get<0>(state_); }
    T&& value() && { assert(has_value()); return std::get<0>(std::move(state_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const error& error_value() const& { assert(!has_value()); return std::get<1>(state_); }
    error&& error_value() && { assert(!has_value()); return std::get<1>(std::move(state_)); }

private:
    std::variant<T, error> state_;
};

template <>
class [[nodiscard]] result<void> {
public:
    result() = default;
    result(error err) : error_(std::move(err)), failed_(true) {}

    bool has_value() const { return !failed_; }
    explicit operator bool() const { return has_value(); }
    const error& error_value() const& { assert(failed_); return error_; }
    error&& error_value() && { assert(failed_); return std::move(error_); }

private:
    error error_;
    bool failed_ = false;
};

} // namespace shell
