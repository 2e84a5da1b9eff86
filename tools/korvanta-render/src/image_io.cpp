/*
 * Moves frames between image files, float RGBA in memory and the pixel layouts a plug-in asks for,
 * with OpenImageIO doing the changes of pixel type. A frame goes through read_image, then
 * to_layout for the plug-in, then to_float_rgba for the plug-in's result, and ends in write_image.
 * The vertical flip happens just in read_image and write_image, so the two layout conversions keep
 * the row order. No state is kept between calls, and failures found here are thrown as
 * ImageFileError.
 */
#include "image_io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <OpenImageIO/imageio.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace korvanta::render {

namespace OIIO = OIIO_NAMESPACE;

LoadedImage read_image(const std::string& path) {
    auto in = OIIO::ImageInput::open(path);
    if (!in) {
        throw ImageFileError("cannot read " + path + ": " + OIIO::geterror());
    }
    const auto spec = in->spec();
    if (spec.deep || spec.depth > 1) {
        throw ImageFileError("cannot render " + path + ": deep and volume images are not supported");
    }
    if (spec.nchannels < 1 || spec.width < 1 || spec.height < 1) {
        throw ImageFileError("cannot render " + path + ": the image is empty");
    }
    const int w = spec.width;
    const int h = spec.height;
    const int n = spec.nchannels;
    // The sizes are multiplied as size_t because the product can pass the int limit: 40000 x 20000
    // x 4 is 3.2 billion floats.
    std::vector<float> file(static_cast<size_t>(w) * static_cast<size_t>(h) * static_cast<size_t>(n));
    if (!in->read_image(0, 0, 0, n, OIIO::TypeDesc::FLOAT, file.data())) {
        throw ImageFileError("cannot read " + path + ": " + in->geterror());
    }
    in->close();

    LoadedImage out;
    out.pixels = ofxhost::FloatImage(w, h);
    out.file_channels = n;
    out.format = spec.format.c_str();
    int alpha = spec.alpha_channel;
    // When the file marks no alpha channel, the count decides: of two channels the second is
    // alpha, of four or more the fourth. One or three leave alpha at -1, so had_alpha is false and
    // the pixels become opaque.
    if (alpha < 0 && (n == 2 || n >= 4)) {
        alpha = n == 2 ? 1 : 3;
    }
    out.had_alpha = alpha >= 0 && alpha < n;
    const bool grey = n < 3;
    for (int row = 0; row < h; ++row) {
        const float* src = file.data() + static_cast<size_t>(row) * static_cast<size_t>(w) * static_cast<size_t>(n);
        // With h = 3, file row 0 lands in memory row 2 and file row 2 in memory row 0.
        float* dst = out.pixels.pixel(0, h - 1 - row);  // files run top-down, OpenFX bottom-up
        for (int x = 0; x < w; ++x, src += n, dst += 4) {
            dst[0] = src[0];
            dst[1] = grey ? src[0] : src[1];
            dst[2] = grey ? src[0] : src[2];
            dst[3] = out.had_alpha ? src[alpha] : 1.0f;
        }
    }
    return out;
}

namespace {

OIIO::TypeDesc type_of_depth(const std::string& depth) {
    if (depth == "OfxBitDepthByte") {
        return OIIO::TypeDesc::UINT8;
    }
    if (depth == "OfxBitDepthShort") {
        return OIIO::TypeDesc::UINT16;
    }
    if (depth == "OfxBitDepthHalf") {
        return OIIO::TypeDesc::HALF;
    }
    return OIIO::TypeDesc::FLOAT;
}

// Which channels of float RGBA an image of `components` holds: the first and how many.
std::pair<int, int> channels_of(const std::string& components) {
    if (components == "OfxImageComponentAlpha") {
        // Alpha is the fourth float of a pixel, hence first = 3, which the callers add to their
        // pixel pointer.
        return {3, 1};
    }
    if (components == "OfxImageComponentRGB") {
        return {0, 3};
    }
    return {0, 4};
}

}  // namespace

std::string ofx_depth_of(const std::string& format) {
    const OIIO::TypeDesc type(format);
    if (type == OIIO::TypeDesc::UINT8) {
        return "OfxBitDepthByte";
    }
    if (type == OIIO::TypeDesc::UINT16) {
        return "OfxBitDepthShort";
    }
    if (type == OIIO::TypeDesc::HALF) {
        return "OfxBitDepthHalf";
    }
    return "OfxBitDepthFloat";
}

ofxhost::HostImage to_layout(const ofxhost::FloatImage& pixels, const ofxhost::ClipLayout& layout) {
    ofxhost::HostImage out(pixels.width(), pixels.height(), layout.depth, layout.components);
    // An empty image has no pixel (0, 0) to point at, so it is returned before the conversion.
    if (pixels.width() == 0 || pixels.height() == 0) {
        return out;
    }
    const auto [first, count] = channels_of(layout.components);
    const auto type = type_of_depth(layout.depth);
    // The source step stays a whole RGBA pixel, 16 bytes, however many channels are copied. For
    // Alpha, first = 3 and count = 1, so floats 3, 7, 11 and so on of a row are read.
    const bool ok = OIIO::convert_image(count, pixels.width(), pixels.height(), 1, pixels.pixel(0, 0) + first,
                                        OIIO::TypeDesc::FLOAT, 4 * sizeof(float), pixels.row_bytes(), OIIO::AutoStride,
                                        out.row(0), type, out.pixel_bytes(), out.row_bytes(), OIIO::AutoStride);
    if (!ok) {
        throw ImageFileError("cannot convert the input to " + layout.depth + ": " + OIIO::geterror());
    }
    return out;
}

ofxhost::FloatImage to_float_rgba(const ofxhost::HostImage& image) {
    ofxhost::FloatImage out(image.width(), image.height());
    if (image.width() == 0 || image.height() == 0) {
        return out;
    }
    const auto [first, count] = channels_of(image.components());
    // The reverse of to_layout: values land at offset first of each RGBA pixel, and the channels
    // the source lacks are left for the loop below to fill.
    const bool ok = OIIO::convert_image(count, image.width(), image.height(), 1, image.row(0),
                                        type_of_depth(image.depth()), image.pixel_bytes(), image.row_bytes(),
                                        OIIO::AutoStride, out.pixel(0, 0) + first, OIIO::TypeDesc::FLOAT,
                                        4 * sizeof(float), out.row_bytes(), OIIO::AutoStride);
    if (!ok) {
        throw ImageFileError("cannot convert the output from " + image.depth() + ": " + OIIO::geterror());
    }
    for (int y = 0; y < out.height(); ++y) {
        for (int x = 0; x < out.width(); ++x) {
            float* p = out.pixel(x, y);
            if (count == 1) {
                p[0] = p[1] = p[2] = p[3];
            } else if (count == 3) {
                p[3] = 1.0f;
            }
        }
    }
    return out;
}

void write_image(const std::string& path, const ofxhost::FloatImage& pixels, bool alpha, const std::string& format) {
    auto out = OIIO::ImageOutput::create(path);
    if (!out) {
        throw ImageFileError("cannot write " + path + ": " + OIIO::geterror());
    }
    const int channels = alpha ? 4 : 3;
    OIIO::ImageSpec spec(pixels.width(), pixels.height(), channels, OIIO::TypeDesc(format));
    if (spec.format == OIIO::TypeDesc::UNKNOWN) {
        spec.set_format(OIIO::TypeDesc::FLOAT);
    }
    spec.channelnames = alpha ? std::vector<std::string>{"R", "G", "B", "A"} : std::vector<std::string>{"R", "G", "B"};
    spec.alpha_channel = alpha ? 3 : -1;

    // The temporary file is made new and ours (mkstemps) before anything writes to it, so a
    // name planted in a shared folder cannot redirect the write.
    const std::filesystem::path target(path);
    // For out/shot.0001.exr the template is out/.shot.0001.partial-XXXXXX.exr, and mkstemps gets
    // the suffix length 4 so that it fills in just the X's. Staying in the target's folder lets
    // the final rename replace the target directly.
    const auto extension = target.extension().string();
    auto name = (target.parent_path() / ("." + target.stem().string() + ".partial-XXXXXX" + extension)).string();
    const int fd = mkstemps(name.data(), static_cast<int>(extension.size()));
    if (fd < 0) {
        throw ImageFileError("cannot write " + path + ": " + std::strerror(errno));
    }
    // mkstemps makes the file private; the output gets the mode any new file would.
    const mode_t mask = umask(0);
    umask(mask);
    // With a umask of 022 the mode becomes 0644. errno is saved at once because close could change
    // it, and the error is raised later, when fail exists to remove the file.
    const int mode_error = fchmod(fd, 0666 & ~mask) != 0 ? errno : 0;
    close(fd);
    const std::filesystem::path temp(name);
    // Errors from here on go through this helper, so the partial file is removed first; an error
    // of the removal itself is dropped in favour of why.
    auto fail = [&](const std::string& why) {
        std::error_code ec;
        std::filesystem::remove(temp, ec);
        throw ImageFileError("cannot write " + path + ": " + why);
    };
    if (mode_error != 0) {
        fail(std::strerror(mode_error));
    }
    if (!out->open(temp.string(), spec)) {
        fail(out->geterror());
    }
    // The last row in memory is the top row of the file: write upwards with a negative stride.
    const auto* top = reinterpret_cast<const char*>(pixels.pixel(0, pixels.height() - 1));
    const bool wrote = out->write_image(OIIO::TypeDesc::FLOAT, top, 4 * sizeof(float), -pixels.row_bytes());
    // The write error is fetched before close, which may set one of its own. close runs even after
    // a failed write, as the first operand below, and a failed close also stops the rename.
    const auto write_error = wrote ? std::string() : out->geterror();
    if (!out->close() || !wrote) {
        fail(wrote ? out->geterror() : write_error);
    }
    std::error_code ec;
    std::filesystem::rename(temp, target, ec);
    if (ec) {
        fail(ec.message());
    }
}

}  // namespace korvanta::render
