#pragma once

// Image files in and out, through OpenImageIO. In memory every frame is float RGBA,
// bottom row first, as OpenFX images are.

#include <stdexcept>
#include <string>

#include "korvanta/ofxhost/host.h"

namespace korvanta::render {

class ImageFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct LoadedImage {
    ofxhost::FloatImage pixels{0, 0};
    int file_channels = 0;   // channels in the file
    bool had_alpha = false;  // an alpha channel was in the file (else alpha is 1)
    std::string format;      // the file's pixel type, e.g. "half", "uint8"
};

/// Reads `path`; one channel is grey, two grey and alpha; alpha is added when missing.
LoadedImage read_image(const std::string& path);

/// The OpenFX depth of a file's pixel type ("uint8" gives "OfxBitDepthByte", "uint16"
/// "OfxBitDepthShort", "half" "OfxBitDepthHalf"); float for any other.
std::string ofx_depth_of(const std::string& format);

/// `pixels` converted to `layout`'s depth and components (RGB drops alpha, Alpha keeps it
/// alone); integer depths clamp to 0..1.
ofxhost::HostImage to_layout(const ofxhost::FloatImage& pixels, const ofxhost::ClipLayout& layout);

/// An image of any depth and components as float RGBA: RGB gets alpha 1, alpha alone
/// fills every channel.
ofxhost::FloatImage to_float_rgba(const ofxhost::HostImage& image);

/// Writes `pixels` to `path` as RGB or RGBA in the pixel type `format` (or the nearest the
/// file format takes). The file appears only when complete: it is written beside the
/// target under a temporary name and renamed.
void write_image(const std::string& path, const ofxhost::FloatImage& pixels, bool alpha, const std::string& format);

}  // namespace korvanta::render
