#pragma once

// Numbered file names: a printf-style frame field (%d or %0Nd) in a path, filled in
// here without ever handing the user's path to printf.

#include <optional>
#include <string>

namespace korvanta::render {

struct FramePattern {
    std::string before, after;
    int width = 0;  // zero-padded width; 0 = no padding
};

/// The pattern of `path`, or nullopt when it has no frame field. "%%" stands for "%".
/// Throws std::invalid_argument for any other "%" sequence or a second frame field.
std::optional<FramePattern> parse_pattern(const std::string& path);

/// `path` with "%%" unescaped, for a path without a frame field.
std::string unescape(const std::string& path);

std::string frame_path(const FramePattern& pattern, int frame);

struct FrameRange {
    int first = 0, last = 0;
};

/// "A-B" or "A" (negative frames as in "-5--1"); throws std::invalid_argument.
FrameRange parse_range(const std::string& text);

}  // namespace korvanta::render
