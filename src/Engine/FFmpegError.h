/*
 * Carries engine failures as values instead of exceptions. An operation returns a Result holding
 * either its value or an FFmpegError, and the caller tests ok() before it reads one or the other.
 */
#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <variant>

// The error of every engine operation.
class FFmpegError {
public:
    // The kind decides what detail() holds: the tool's name, the probe's complaint, the whole
    // message, or nothing when cancelled.
    enum class Kind { missingBinary, probeFailed, conversionFailed, cancelled };

    static FFmpegError missingBinary(const QString& toolName) { return {Kind::missingBinary, toolName}; }
    static FFmpegError probeFailed(const QString& detail) { return {Kind::probeFailed, detail}; }
    static FFmpegError conversionFailed(const QString& message) { return {Kind::conversionFailed, message}; }
    static FFmpegError cancelled() { return {Kind::cancelled, {}}; }

    Kind kind() const { return kind_; }
    const QString& detail() const { return detail_; }
    bool isCancelled() const { return kind_ == Kind::cancelled; }

    // The text the user reads.
    QString message() const;

    bool operator==(const FFmpegError&) const = default;

private:
    FFmpegError(Kind kind, QString detail)
        : kind_(kind)
        , detail_(std::move(detail)) {}

    Kind kind_;
    QString detail_;
};

// A value or the engine error that prevented it.
template <typename T> class [[nodiscard]] Result {
public:
    // Implicit, like the one for errors, so a function can return a plain value or an error
    // directly.
    Result(T value)
        : state_(std::move(value)) {}
    Result(FFmpegError error)
        : state_(std::move(error)) {}

    bool ok() const { return std::holds_alternative<T>(state_); }
    explicit operator bool() const { return ok(); }
    const T& value() const& { return std::get<T>(state_); }
    // Moves the value out of a temporary or moved Result. Reading the side that is not held throws
    // std::bad_variant_access.
    T&& value() && { return std::get<T>(std::move(state_)); }
    const FFmpegError& error() const { return std::get<FFmpegError>(state_); }

private:
    std::variant<T, FFmpegError> state_;
};

// A variant cannot hold void, so success is the absence of an error.
template <> class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(FFmpegError error)
        : error_(std::move(error)) {}

    bool ok() const { return !error_.has_value(); }
    explicit operator bool() const { return ok(); }
    // Call only when ok() is false: dereferencing an empty optional is undefined and does not
    // throw.
    const FFmpegError& error() const { return *error_; }

private:
    std::optional<FFmpegError> error_;
};
