#pragma once

/// Writes profile LUT files for tests: an XMP packet from a text template, with the payloads
/// enciphered in document order by one cipher and base64-encoded, and square LUT images.

#include "korvanta/user/blowfish_cipher.h"

#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace korvanta::testing {

/// The test key; the product reads its own from the bundle's key file.
inline std::vector<std::uint8_t> test_key() {
    std::vector<std::uint8_t> key(32);
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i);
    return key;
}

inline std::string base64_encode(const std::vector<std::uint8_t>& bytes) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::uint32_t group = (bytes[i] << 16) | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0) | (i + 2 < bytes.size() ? bytes[i + 2] : 0);
        text += alphabet[(group >> 18) & 63];
        text += alphabet[(group >> 12) & 63];
        text += i + 1 < bytes.size() ? alphabet[(group >> 6) & 63] : '=';
        text += i + 2 < bytes.size() ? alphabet[group & 63] : '=';
        if (i % 57 == 54) text += '\n';  // line breaks, which readers skip
    }
    return text;
}

inline std::string xml_escape(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '&') out += "&amp;";
        else out += c;
    }
    return out;
}

/// The XMP packet of a LUT file: `attributes` (name, value) under the kind's attributes
/// property, then the payload texts as the items of the LUT list.
inline std::string make_lut_packet(bool clut, const std::vector<std::pair<std::string, std::string>>& attributes,
                                   const std::vector<std::string>& payload_texts) {
    const std::string property = clut ? "clutAttributes" : "mlutAttributes";
    std::string packet =
        "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
        "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
        "<rdf:Description rdf:about='' xmlns:Korvanta='http://ns.korvanta.com/lut/1.0/'>";
    packet += "<Korvanta:" + property + ".undo><rdf:Seq><rdf:li rdf:parseType='Resource'>";
    for (const auto& [name, value] : attributes) packet += "<rdf:" + name + ">" + xml_escape(value) + "</rdf:" + name + ">";
    packet += "</rdf:li></rdf:Seq></Korvanta:" + property + ".undo>";
    if (!payload_texts.empty()) {
        packet += "<Korvanta:mlutClutList.undo><rdf:Seq><rdf:li rdf:parseType='Resource'><rdf:clutList><rdf:Seq>";
        // A qualified first item keeps the list an array of items (the toolkit folds a list of
        // plain texts into one value).
        for (std::size_t i = 0; i < payload_texts.size(); ++i) {
            if (i == 0)
                packet += "<rdf:li rdf:parseType='Resource'><rdf:value>" + payload_texts[i] + "</rdf:value><Korvanta:n>1</Korvanta:n></rdf:li>";
            else
                packet += "<rdf:li>" + payload_texts[i] + "</rdf:li>";
        }
        packet += "</rdf:Seq></rdf:clutList></rdf:li></rdf:Seq></Korvanta:mlutClutList.undo>";
    }
    packet += "</rdf:Description></rdf:RDF></x:xmpmeta>\n<?xpacket end='w'?>";
    return packet;
}

/// Writes a LUT file whose payloads are enciphered with one cipher under `key`, in order.
inline void write_lut_file(const std::string& path, bool clut, const std::vector<std::pair<std::string, std::string>>& attributes,
                           const std::vector<std::vector<std::uint8_t>>& payloads, const std::vector<std::uint8_t>& key = test_key()) {
    BlowfishCipher cipher(key);
    std::vector<std::string> texts;
    for (const auto& payload : payloads) {
        std::vector<std::uint8_t> enciphered;
        cipher.encrypt(payload, enciphered);
        texts.push_back(base64_encode(enciphered));
    }
    std::ofstream(path, std::ios::binary) << make_lut_packet(clut, attributes, texts);
}

/// A square 2-D LUT image of `width` x `width` pixels (PNG, 16-bit RGB) whose pixels hold a
/// gradient seeded by `seed`, so that different images differ.
inline std::vector<std::uint8_t> make_lut_png(int width, int seed = 0) {
    cv::Mat image(width, width, CV_16UC3);
    for (int y = 0; y < width; ++y)
        for (int x = 0; x < width; ++x)
            image.at<cv::Vec3w>(y, x) = cv::Vec3w(static_cast<std::uint16_t>((x * 1000 + seed) & 0xFFFF),
                                                  static_cast<std::uint16_t>((y * 1000 + seed) & 0xFFFF),
                                                  static_cast<std::uint16_t>(((x + y) * 500 + seed) & 0xFFFF));
    std::vector<std::uint8_t> png;
    cv::imencode(".png", image, png);
    return png;
}

/// A square 2-D LUT image (16-bit PNG) of `tiles` x `tiles` slices: n = tiles^2 points per
/// axis on a side of tiles^3 pixels, slice k (blue) at tile (k mod tiles, k / tiles), red across
/// and green down in each. Point (i, j, k) holds `colour` of (i, j, k) / (n - 1).
template <class Colour>
std::vector<std::uint8_t> make_square_lut_png(int tiles, Colour&& colour) {
    const int n = tiles * tiles, side = tiles * n;
    cv::Mat image(side, side, CV_16UC3);
    const auto unorm = [](float v) { return static_cast<std::uint16_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 65535.0f)); };
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int k = (y / n) * tiles + x / n;
            const auto [r, g, b] = colour(float(x % n) / float(n - 1), float(y % n) / float(n - 1), float(k) / float(n - 1));
            image.at<cv::Vec3w>(y, x) = cv::Vec3w(unorm(b), unorm(g), unorm(r));  // the codec's order is BGR
        }
    std::vector<std::uint8_t> png;
    cv::imencode(".png", image, png);
    return png;
}

}  // namespace korvanta::testing
