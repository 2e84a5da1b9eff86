/*
 * Turns command-line text into numbered file names and frame ranges. A path goes through one
 * scanner, which unescapes percent signs and splits the text around the frame field; the resulting
 * pattern is then joined with a frame number to give each name. Ranges are parsed separately, and
 * malformed input of either sort throws std::invalid_argument.
 */
#include "frames.h"

#include <charconv>
#include <stdexcept>

namespace korvanta::render {

namespace {

// Unescapes "%%" and finds the one frame field.
struct Scan {
    std::string before, after;
    std::optional<int> width;
};

Scan scan(const std::string& path) {
    // Text collects in before until a field is found, then in after. The optional width tells
    // "%d", which stores 0, from a path with no field.
    Scan out;
    std::string* target = &out.before;
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i] != '%') {
            *target += path[i];
            continue;
        }
        if (i + 1 < path.size() && path[i + 1] == '%') {
            *target += '%';
            ++i;
            continue;
        }
        size_t j = i + 1;
        int width = 0;
        // The bound stops the loop before width can overflow: "%100d" leaves it at 100 and is
        // rejected below, so 99 is the widest field.
        while (j < path.size() && path[j] >= '0' && path[j] <= '9' && width < 100) {
            width = width * 10 + (path[j] - '0');
            ++j;
        }
        if (j >= path.size() || path[j] != 'd' || width >= 100) {
            throw std::invalid_argument("bad frame field in " + path + " (use %d or %04d, and %% for a percent sign)");
        }
        if (out.width) {
            throw std::invalid_argument("more than one frame field in " + path);
        }
        out.width = width;
        target = &out.after;
        // Leaves i on the "d"; the loop's increment then steps past it.
        i = j;
    }
    return out;
}

int parse_int(const std::string& text, const std::string& whole) {
    int value = 0;
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // The whole text must be a number: "3x" stops short of end, an empty part has no digits, and a
    // value too large for int sets ec.
    if (ec != std::errc() || ptr != end || text.empty()) {
        throw std::invalid_argument("bad frame range " + whole + " (use FIRST-LAST, e.g. 1-3)");
    }
    return value;
}

}  // namespace

std::optional<FramePattern> parse_pattern(const std::string& path) {
    auto s = scan(path);
    if (!s.width) {
        return std::nullopt;
    }
    return FramePattern{std::move(s.before), std::move(s.after), *s.width};
}

std::string unescape(const std::string& path) { return scan(path).before; }

std::string frame_path(const FramePattern& pattern, int frame) {
    std::string digits = std::to_string(frame < 0 ? -static_cast<long>(frame) : frame);
    // The sign takes one place of the width, as in printf: with width 4, frame 12 gives "0012" and
    // -5 gives "-005". Longer numbers are never cut.
    if (static_cast<int>(digits.size()) < pattern.width - (frame < 0 ? 1 : 0)) {
        digits.insert(0, static_cast<size_t>(pattern.width - (frame < 0 ? 1 : 0)) - digits.size(), '0');
    }
    return pattern.before + (frame < 0 ? "-" : "") + digits + pattern.after;
}

FrameRange parse_range(const std::string& text) {
    // The separator is the first '-' that follows a digit, so negative frames still parse.
    size_t dash = std::string::npos;
    // In "-5--1" the dash at index 2 is the first after a digit, which leaves "-5" and "-1".
    // Starting at 1 skips a leading sign.
    for (size_t i = 1; i < text.size(); ++i) {
        if (text[i] == '-' && text[i - 1] >= '0' && text[i - 1] <= '9') {
            dash = i;
            break;
        }
    }
    FrameRange r;
    if (dash == std::string::npos) {
        r.first = r.last = parse_int(text, text);
    } else {
        r.first = parse_int(text.substr(0, dash), text);
        r.last = parse_int(text.substr(dash + 1), text);
    }
    if (r.last < r.first) {
        throw std::invalid_argument("frame range " + text + " ends before it starts");
    }
    return r;
}

}  // namespace korvanta::render
