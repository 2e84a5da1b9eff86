// A profile LUT file (an XMP packet with enciphered payloads), read as a CLUT and as an MLUT
// with the test key, for its attributes alone, and its images made into tables on a stand-in
// device as the profile caches make them.

#include "korvanta/user/camera_profile.h"
#include "korvanta/user/film_profile.h"
#include "korvanta/user/lut_files.h"

#include "device.h"
#include "lut_fixture.h"
#include "support.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvanta;
    static const std::vector<std::uint8_t> key = testing::test_key();
    const std::string path = (fuzz::scratch() / "input.mlut").string();
    fuzz::write_file(path, fuzz::bytes(data, size));
    if (const auto clut = read_clut(path, key, "")) {
        CameraProfile profile(fuzz::queue(), fuzz::camera_space(), 2, false);
        (void)profile.load(*clut);
    }
    if (const auto mlut = read_mlut(path, key, "")) {
        (void)mlut->get_id();
        (void)mlut->get_expand_blending_mode();
        (void)mlut->get_expand_impact();
        FilmProfile profile(fuzz::queue(), CLut::type_3d, fuzz::film_space(), 2, false);
        (void)profile.load(*mlut);
    }
    (void)read_mlut_metadata(path);
    return 0;
}
