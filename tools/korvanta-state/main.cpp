// korvanta-state OUTPUT: writes the default effect state document to OUTPUT.
//
// The document goes to a temporary file beside OUTPUT that replaces OUTPUT only once it is
// complete, so a failure never leaves a partial document behind.

#include "korvanta/states/state.h"
#include "korvanta/tools/usage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

int fail(const std::string& output, const std::string& reason) {
    std::fprintf(stderr, "korvanta-state: cannot write %s: %s\n", output.c_str(), reason.c_str());
    return 1;
}

}  // namespace

constexpr const char* usage_text =
    "usage: korvanta-state OUTPUT\nWrites the default effect state document to OUTPUT.\n";

int main(int argc, char** argv) {
    if (korvanta::tools::answered_help(argc, argv, usage_text)) return 0;
    if (argc != 2 || !korvanta::tools::is_operand(argv[1])) {
        std::fputs(usage_text, stderr);
        return 2;
    }
    const std::string output = argv[1];

    std::string temporary = output + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return fail(output, std::strerror(errno));
    // mkstemp creates the file for its owner only; give it the mode a new file would get.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    ::close(fd);

    std::string reason;
    {
        std::ofstream stream(temporary, std::ios::binary | std::ios::trunc);
        if (!stream) {
            reason = std::strerror(errno);
        } else {
            const korvanta::Error error = korvanta::State{}.write_json(stream);
            stream.close();
            if (error) {
                reason = error.message();
            } else if (!stream) {
                reason = "the file could not be closed";
            }
        }
    }
    if (reason.empty() && std::rename(temporary.c_str(), output.c_str()) != 0) reason = std::strerror(errno);
    if (!reason.empty()) {
        std::remove(temporary.c_str());
        return fail(output, reason);
    }
    return 0;
}
