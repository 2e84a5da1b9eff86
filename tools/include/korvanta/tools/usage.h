#pragma once

// The command-line conventions every tool of tools/ shares.

#include <cstdio>
#include <string_view>

namespace korvanta::tools {

/// Whether the command line is "--help" or "-h" alone; then the usage is printed on stdout.
inline bool answered_help(int argc, char** argv, const char* usage) {
    if (argc != 2) return false;
    const std::string_view arg = argv[1];
    if (arg != "--help" && arg != "-h") return false;
    std::fputs(usage, stdout);
    return true;
}

/// Whether an operand is a path and not an option (a path that starts with "-" is written ./-name).
inline bool is_operand(const char* arg) { return arg[0] != '\0' && arg[0] != '-'; }

}  // namespace korvanta::tools
