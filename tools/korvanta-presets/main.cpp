// korvanta-presets PROFILES_FOLDER: writes the bundle's preset index files into the folder
// (the bundle's Contents/Resources/profiles), one subfolder per preset kind.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "korvanta/tools/usage.h"
#include "presets.h"

namespace {
constexpr const char* usage_text =
    "usage: korvanta-presets PROFILES_FOLDER\n"
    "Writes the bundle's preset index files into PROFILES_FOLDER, one subfolder per preset kind.\n";
}

int main(int argc, char** argv) {
    if (korvanta::tools::answered_help(argc, argv, usage_text)) return 0;
    // An empty argument or one that starts with "-" gets the usage text, so a mistyped option
    // never becomes a folder name.
    if (argc != 2 || !korvanta::tools::is_operand(argv[1])) {
        std::fputs(usage_text, stderr);
        return 2;
    }
    const std::filesystem::path root = argv[1];
    for (const auto& file : korvanta::tools::make_preset_files()) {
        const std::filesystem::path path = root / file.relative_path;
        std::error_code ec;
        // A folder that already exists is no error, so the tool can run again over its own output.
        // The first failure ends the run and leaves the files written before it in place.
        std::filesystem::create_directories(path.parent_path(), ec);
        if (ec) {
            std::fprintf(stderr, "korvanta-presets: cannot create %s: %s\n", path.parent_path().c_str(),
                         ec.message().c_str());
            return 1;
        }
        // Binary mode keeps the line ends as generated on every platform.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << file.text;
        // Closing flushes the buffer before the stream is tested, so the one check covers a failed
        // open, write or flush.
        out.close();
        if (!out) {
            std::fprintf(stderr, "korvanta-presets: cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s\n", path.c_str());
    }
    return 0;
}
