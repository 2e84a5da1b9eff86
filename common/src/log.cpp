#include "korvanta/common/log.h"

#if defined(KORVANTA_DEBUG_LOG)

#include "korvanta/common/platform.h"

#include <cstdio>
#include <mutex>

namespace korvanta {

void write_debug_log(const std::string& line) {
    static std::mutex mutex;
    const std::lock_guard lock(mutex);
    // Diagnostics must never disturb the host: a log that cannot be opened is skipped.
    if (std::FILE* file = std::fopen(log_file_path().c_str(), "a")) {
        std::fprintf(file, "%s\n", line.c_str());
        std::fclose(file);
    }
}

}  // namespace korvanta

#endif
