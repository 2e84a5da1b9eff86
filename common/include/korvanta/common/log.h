#pragma once

/// Diagnostic logging. `KORVANTA_LOG(format, ...)` appends one printf-style line (cut to 1,023
/// characters) to `log_file_path()` in builds with KORVANTA_DEBUG_LOG; in every other build it
/// expands to nothing: its arguments are not evaluated and no file is opened.

#if defined(KORVANTA_DEBUG_LOG)

#include "korvanta/common/error.h"

#include <string>

namespace korvanta {
/// Appends the line and a line break to the log file; failures to write are ignored.
void write_debug_log(const std::string& line);
}  // namespace korvanta

#define KORVANTA_LOG(...) ::korvanta::write_debug_log(::korvanta::format_string(__VA_ARGS__))

#else

#define KORVANTA_LOG(...) static_cast<void>(0)

#endif
