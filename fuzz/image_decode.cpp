// Encoded images as the texture inputs decode them (the input's size picks the pixel format),
// and as a camera profile's LUT image made into a 3-D table on a stand-in device.

#include "korvanta/user/camera_profile.h"

#include <korvanta/gpu/texture_input.h>

#include "device.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvanta;
    const std::vector<std::uint8_t> image(data, data + size);
    std::vector<std::uint8_t> pixels;
    std::size_t width = 0, height = 0, channels = 0;
    (void)TextureInput::load_image_bits(image, static_cast<TextureDesc::PixelFormat>(size % 5), pixels, width, height,
                                        channels);
    CameraProfile profile(fuzz::queue(), fuzz::camera_space(), 2, false);
    ClutData clut;
    clut.payload = image;
    (void)profile.load(clut);
    return 0;
}
