// korvanta-demo scene OUT [WIDTH HEIGHT]: writes the night scene, encoded "rec_709_g22", as OUT
//                                         (EXR keeps the highlights above 1.0).
// korvanta-demo compare BEFORE AFTER OUT: writes BEFORE and AFTER side by side, tone-mapped for
//                                         viewing, as OUT (PNG).

#include <OpenImageIO/imageio.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "korvanta/tools/usage.h"
#include "scene.h"

namespace {

using korvanta::demo::Picture;
namespace oiio = OIIO;

// Pixels are handed over as floats whatever type is; type only sets how the file stores them, and
// OpenImageIO converts. With UINT8, 0..1 maps to 0..255.
bool write(const std::string& path, const Picture& picture, oiio::TypeDesc type) {
    auto out = oiio::ImageOutput::create(path);
    if (!out) {
        std::fprintf(stderr, "korvanta-demo: cannot write %s: %s\n", path.c_str(), oiio::geterror().c_str());
        return false;
    }
    oiio::ImageSpec spec(picture.width, picture.height, 4, type);
    // Files hold the top row first; pictures the bottom row first.
    const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(picture.width) * 4 * sizeof(float);
    // The write starts at the last row in memory and steps back by a negative stride: at height
    // 720 it begins at row 719 and ends at row 0, so no flipped copy is needed.
    const float* top = picture.at(0, picture.height - 1);
    // The calls short-circuit in this order. Closing counts as part of the write, since a format
    // may put out its remaining data only then.
    if (!out->open(path, spec) || !out->write_image(oiio::TypeDesc::FLOAT, top, oiio::AutoStride, -row) ||
        !out->close()) {
        std::fprintf(stderr, "korvanta-demo: cannot write %s: %s\n", path.c_str(), out->geterror().c_str());
        return false;
    }
    return true;
}

bool read(const std::string& path, Picture& picture) {
    auto in = oiio::ImageInput::open(path);
    if (!in) {
        std::fprintf(stderr, "korvanta-demo: cannot read %s: %s\n", path.c_str(), oiio::geterror().c_str());
        return false;
    }
    const oiio::ImageSpec& spec = in->spec();
    if (spec.nchannels < 3) {
        std::fprintf(stderr, "korvanta-demo: %s has %d channels, not RGB or RGBA\n", path.c_str(), spec.nchannels);
        return false;
    }
    // The fill of 1.0 supplies the alpha of a three-channel file, because the read below leaves
    // every fourth float untouched.
    picture = Picture{spec.width, spec.height, std::vector<float>(static_cast<std::size_t>(spec.width) * spec.height * 4, 1.0f)};
    const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(spec.width) * 4 * sizeof(float);
    // Channels past the fourth are dropped. The pixel stride stays at four floats even when three
    // are read, which keeps the RGBA layout.
    if (!in->read_image(0, 0, 0, std::min(spec.nchannels, 4), oiio::TypeDesc::FLOAT,
                        picture.at(0, spec.height - 1), 4 * sizeof(float), -row)) {
        std::fprintf(stderr, "korvanta-demo: cannot read %s: %s\n", path.c_str(), in->geterror().c_str());
        return false;
    }
    return true;
}

constexpr const char* usage_text =
    "usage: korvanta-demo scene OUT [WIDTH HEIGHT]\n"
    "       korvanta-demo compare BEFORE AFTER OUT\n"
    "scene writes the night scene (default 1280 x 720) as OUT; compare writes BEFORE and AFTER side by\n"
    "side, tone-mapped for viewing, as OUT.\n";

// Status 2 marks a bad command line; failures on files return 1.
int usage() {
    std::fputs(usage_text, stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (korvanta::tools::answered_help(argc, argv, usage_text)) return 0;
    if (argc < 3) return usage();
    const std::string command = argv[1];
    // The size is given whole or not at all: WIDTH without HEIGHT makes argc 4 and ends in the
    // usage text.
    if (command == "scene" && (argc == 3 || argc == 5)) {
        // atoi gives 0 for text that doesn't start with a number, and the lower bound below
        // rejects it.
        const int width = argc == 5 ? std::atoi(argv[3]) : 1280;
        const int height = argc == 5 ? std::atoi(argv[4]) : 720;
        if (width < 16 || height < 16 || width > 16384 || height > 16384) {
            std::fprintf(stderr, "korvanta-demo: the size must lie between 16 and 16384 pixels a side\n");
            return 2;
        }
        Picture scene = korvanta::demo::draw_night_scene(width, height);
        // Encodes in place, so it must run exactly once, after drawing. A lamp core of 90.0
        // becomes about 7.73, which the FLOAT output can hold.
        korvanta::demo::encode_g22(scene);
        return write(argv[2], scene, oiio::TypeDesc::FLOAT) ? 0 : 1;
    }
    if (command == "compare" && argc == 5) {
        Picture before, after;
        if (!read(argv[2], before) || !read(argv[3], after)) return 1;
        // side_by_side walks the size of before and uses the same coordinates in after, so unequal
        // sizes would index outside the smaller picture.
        if (before.width != after.width || before.height != after.height) {
            std::fprintf(stderr, "korvanta-demo: %s and %s differ in size\n", argv[2], argv[3]);
            return 1;
        }
        return write(argv[4], korvanta::demo::side_by_side(before, after), oiio::TypeDesc::UINT8) ? 0 : 1;
    }
    return usage();
}
