/*
 * Carries failures as a number plus optional text: `make_error_code` ties the number to the one
 * category object, and `Error` falls back on that category's message when its text is empty. The
 * two variadic formatters share one bounded buffer routine.
 */
#include "korvanta/common/error.h"

#include <cstdarg>
#include <cstdio>
#include <utility>

namespace korvanta {

namespace {

constexpr std::size_t format_buffer_size = 1024;

std::string format_into_buffer(const char* format, std::va_list args) {
    char buffer[format_buffer_size] = {};
    // The size passed includes the terminating NUL, which is why 1,023 characters survive.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    return std::string(buffer);
}

}  // namespace

const char* ErrorCategory::name() const noexcept { return "Korvanta"; }

std::string ErrorCategory::message(int value) const {
    switch (static_cast<ErrorCode>(value)) {
        case ErrorCode::ok: return "OK";
        case ErrorCode::not_supported_format: return "Not supported format";
        default: return "Unknown error";
    }
}

bool ErrorCategory::equivalent(const std::error_code& code, int condition) const noexcept {
    // Consulted when a code is compared with an `std::error_condition` of this category; comparing
    // two `std::error_code` values still checks their categories.
    return code.value() == condition;
}

const ErrorCategory& get_error_category() noexcept {
    // Categories compare by address, so every code must refer to this single object.
    static const ErrorCategory category;
    return category;
}

std::error_code make_error_code(ErrorCode code) noexcept {
    return {static_cast<int>(code), get_error_category()};
}

Error::Error(std::error_code code, std::string text) : code(code), text(std::move(text)) {}

std::string Error::message() const { return text.empty() ? code.message() : text; }

std::string format_error_message(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::string text = format_into_buffer(format, args);
    va_end(args);
    // The prefix is added after the cut, so the result can reach 16 + 1,023 characters.
    return "Korvanta error: " + text;
}

std::string format_string(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::string text = format_into_buffer(format, args);
    va_end(args);
    return text;
}

}  // namespace korvanta
