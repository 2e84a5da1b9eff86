#pragma once

/// The result value of operations that can fail without throwing, its codes and category,
/// and the printf-style helpers that build error texts.

#include <string>
#include <system_error>

namespace korvanta {

/// The system's error codes.
enum class ErrorCode : int {
    ok = 0,                      ///< success
    not_supported_format = 300,  ///< an image, texture or operation in a format the system does not handle
    runtime_failure = 400,       ///< an exception or system failure caught at an operation's boundary
    process_error = 500,         ///< a companion application did not start
    not_found = 602,             ///< a repository, preset, gate, profile, file or application is missing
    buffer_error = 603,          ///< a memory object or buffer is missing or too small
    storage_error = 604,         ///< a store is read-only, or metadata cannot be parsed
    access_error = 605,          ///< a file is not accessible in the mode asked, or a folder cannot be made
};

/// The category of every `ErrorCode`, named "Korvanta".
class ErrorCategory : public std::error_category {
public:
    const char* name() const noexcept override;
    /// "OK" for 0, "Not supported format" for 300, "Unknown error" for any other value.
    std::string message(int value) const override;
    /// True when the code's value equals `condition`; the code's category is not compared.
    bool equivalent(const std::error_code& code, int condition) const noexcept override;
    using std::error_category::equivalent;
};

/// The process-wide category, built on first use.
const ErrorCategory& get_error_category() noexcept;

/// The `std::error_code` of `code` in the Korvanta category (found by argument-dependent lookup).
std::error_code make_error_code(ErrorCode code) noexcept;

/// A code and an optional text. Code 0 is success; an empty text means the category's text.
struct Error {
    std::error_code code;
    std::string text;

    /// Callers write the code as an `ErrorCode`.
    Error(std::error_code code, std::string text);

    /// True when the value reports a failure (the code is not 0).
    explicit operator bool() const noexcept { return code.value() != 0; }

    /// `text` when it is not empty, else the code's own message.
    std::string message() const;
};

/// printf-style formatting into 1,024 bytes (longer texts are cut after 1,023 characters),
/// prefixed with "Korvanta error: ". The format must be a literal: never pass outside text as it.
[[gnu::format(printf, 1, 2)]] std::string format_error_message(const char* format, ...);

/// The same formatting without the prefix.
[[gnu::format(printf, 1, 2)]] std::string format_string(const char* format, ...);

}  // namespace korvanta

template <>
struct std::is_error_code_enum<korvanta::ErrorCode> : std::true_type {};
