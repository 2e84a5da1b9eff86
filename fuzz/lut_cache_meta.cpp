// The metadata file of a LUT cache copy, beside the payload copies of a valid CLUT and MLUT
// file: a damaged copy must read as a missing one, so the source files always read.

#include "korvanta/user/lut_files.h"

#include "lut_sources.h"
#include "support.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Sources {
    std::string clut, mlut, cache;
    std::vector<Bytes> payloads;  // each enciphered with a chain of its own, as the cache keeps them
};

const Sources& sources() {
    static const Sources made = [] {
        using namespace korvanta;
        Sources s;
        fuzz::write_lut_sources(fuzz::scratch(), s.clut, s.mlut);
        s.cache = (fuzz::scratch() / "cache").string();
        for (const Bytes& image : {fuzz::source_lut_image(), testing::make_lut_png(8, 3)})
            BlowfishCipher(testing::test_key()).encrypt(image, s.payloads.emplace_back());
        return s;
    }();
    return made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvanta;
    static const Bytes key = testing::test_key();
    const Sources& s = sources();
    std::filesystem::remove_all(s.cache);
    std::filesystem::create_directories(s.cache);
    const std::string clut_base = lut_cache_base_name(s.cache, "clut", s.clut);
    const std::string mlut_base = lut_cache_base_name(s.cache, "mlut", s.mlut);
    fuzz::write_file(clut_base + ".meta", fuzz::bytes(data, size));
    fuzz::write_file(clut_base + ".clut", s.payloads[0]);
    fuzz::write_file(mlut_base + ".meta", fuzz::bytes(data, size));
    fuzz::write_file(mlut_base + ".clut0", s.payloads[0]);
    fuzz::write_file(mlut_base + ".clut1", s.payloads[1]);
    const auto clut = read_clut(s.clut, key, s.cache);
    const auto mlut = read_mlut(s.mlut, key, s.cache);
    if (!clut || clut->payload.empty() || !mlut || mlut->payloads.size() != 2) {
        std::fprintf(stderr, "a valid LUT file did not read beside a damaged cache copy: %s\n",
                     !clut ? clut.error().message().c_str() : !mlut ? mlut.error().message().c_str() : "payloads lost");
        std::abort();
    }
    return 0;
}
