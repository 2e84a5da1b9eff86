#include "scene.h"

#include <algorithm>
#include <cmath>

namespace korvanta::demo {
namespace {

struct Colour {
    float r, g, b;
};

Colour mix(Colour a, Colour b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

void put(Picture& p, int x, int y, Colour c) {
    if (x < 0 || y < 0 || x >= p.width || y >= p.height) return;
    float* px = p.at(x, y);
    px[0] = c.r;
    px[1] = c.g;
    px[2] = c.b;
    px[3] = 1.0f;
}

// y is measured from the top of the picture in the drawing code, as a scene is laid out.
void rect(Picture& p, int x0, int y0, int x1, int y1, Colour c) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) put(p, x, p.height - 1 - y, c);
}

void disc(Picture& p, float cx, float cy, float radius, Colour c) {
    for (int y = static_cast<int>(cy - radius) - 1; y <= static_cast<int>(cy + radius) + 1; ++y)
        for (int x = static_cast<int>(cx - radius) - 1; x <= static_cast<int>(cx + radius) + 1; ++x)
            if (std::hypot(x + 0.5f - cx, y + 0.5f - cy) <= radius) put(p, x, p.height - 1 - y, c);
}

void stroke(Picture& p, float x0, float y0, float x1, float y1, float width, Colour c) {
    const int steps = static_cast<int>(std::hypot(x1 - x0, y1 - y0)) + 1;
    for (int i = 0; i <= steps; ++i) {
        const float t = static_cast<float>(i) / steps;
        disc(p, x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, width / 2, c);
    }
}

float encode(float v) { return std::copysign(std::pow(std::fabs(v), 1.0f / 2.2f), v); }
float decode(float v) { return std::copysign(std::pow(std::fabs(v), 2.2f), v); }

}  // namespace

Picture draw_night_scene(int width, int height) {
    Picture p{width, height, std::vector<float>(static_cast<std::size_t>(width) * height * 4, 0.0f)};
    const float s = height / 720.0f;  // the layout is drawn for 720 rows
    auto S = [s](float v) { return v * s; };
    const int horizon = static_cast<int>(S(430));

    // Sky: near black at the top to a faint city glow at the horizon; asphalt below.
    for (int y = 0; y < horizon; ++y)
        rect(p, 0, y, width, y + 1, mix({0.002f, 0.003f, 0.010f}, {0.030f, 0.022f, 0.035f}, float(y) / horizon));
    for (int y = horizon; y < height; ++y)
        rect(p, 0, y, width, y + 1, mix({0.020f, 0.020f, 0.022f}, {0.008f, 0.008f, 0.009f},
                                         float(y - horizon) / (height - horizon)));

    // A building with the neon sign, pink letters and a cyan frame.
    rect(p, static_cast<int>(S(90)), static_cast<int>(S(150)), static_cast<int>(S(520)), horizon,
         {0.012f, 0.010f, 0.012f});
    const Colour pink{8.0f, 0.5f, 2.5f}, cyan{0.4f, 3.5f, 6.0f};
    const float sx = S(140), sy = S(200), sw = S(330), sh = S(110), line = S(5);
    stroke(p, sx, sy, sx + sw, sy, line, cyan);
    stroke(p, sx + sw, sy, sx + sw, sy + sh, line, cyan);
    stroke(p, sx + sw, sy + sh, sx, sy + sh, line, cyan);
    stroke(p, sx, sy + sh, sx, sy, line, cyan);
    for (int letter = 0; letter < 4; ++letter) {  // four zig-zag glyphs
        const float lx = sx + S(30) + letter * S(75), top = sy + S(25), bottom = sy + sh - S(25);
        stroke(p, lx, bottom, lx + S(20), top, line, pink);
        stroke(p, lx + S(20), top, lx + S(40), bottom, line, pink);
        stroke(p, lx + S(40), bottom, lx + S(55), top, line, pink);
    }

    // Street lamps: dark poles, warm sodium heads far above white.
    for (const float lx : {S(640), S(900), S(1160)}) {
        rect(p, static_cast<int>(lx - S(3)), static_cast<int>(S(170)), static_cast<int>(lx + S(3)),
             static_cast<int>(S(560)), {0.015f, 0.015f, 0.016f});
        rect(p, static_cast<int>(lx), static_cast<int>(S(165)), static_cast<int>(lx + S(40)),
             static_cast<int>(S(172)), {0.015f, 0.015f, 0.016f});
        disc(p, lx + S(42), S(180), S(10), {40.0f, 20.0f, 5.0f});
        disc(p, lx + S(42), S(180), S(4), {90.0f, 60.0f, 25.0f});
    }

    // A car with glints on its chrome and two head lamps.
    const int cx0 = static_cast<int>(S(700)), cx1 = static_cast<int>(S(1120));
    rect(p, cx0, static_cast<int>(S(520)), cx1, static_cast<int>(S(600)), {0.04f, 0.045f, 0.05f});
    rect(p, cx0 + static_cast<int>(S(80)), static_cast<int>(S(470)), cx1 - static_cast<int>(S(90)),
         static_cast<int>(S(522)), {0.03f, 0.035f, 0.04f});
    for (const auto& [gx, gy] : {std::pair{S(760), S(528)}, std::pair{S(905), S(474)}, std::pair{S(1050), S(530)}})
        disc(p, gx, gy, S(2.5f), {60.0f, 58.0f, 55.0f});
    disc(p, cx1 - S(20), S(560), S(9), {30.0f, 28.0f, 24.0f});
    disc(p, cx0 + S(20), S(560), S(9), {30.0f, 28.0f, 24.0f});
    rect(p, cx0 + static_cast<int>(S(40)), static_cast<int>(S(600)), cx0 + static_cast<int>(S(90)),
         static_cast<int>(S(630)), {0.005f, 0.005f, 0.005f});  // wheels
    rect(p, cx1 - static_cast<int>(S(90)), static_cast<int>(S(600)), cx1 - static_cast<int>(S(40)),
         static_cast<int>(S(630)), {0.005f, 0.005f, 0.005f});

    // A skin-tone patch in lamp light, and fine high-contrast bars: neither is bright enough to glow.
    rect(p, static_cast<int>(S(560)), static_cast<int>(S(610)), static_cast<int>(S(640)),
         static_cast<int>(S(690)), {0.42f, 0.25f, 0.17f});
    for (int i = 0; i < 24; ++i)
        rect(p, static_cast<int>(S(80)) + i * 4, static_cast<int>(S(600)), static_cast<int>(S(80)) + i * 4 + 2,
             static_cast<int>(S(690)), {0.8f, 0.8f, 0.8f});
    return p;
}

void encode_g22(Picture& picture) {
    for (std::size_t i = 0; i < picture.pixels.size(); ++i)
        if (i % 4 != 3) picture.pixels[i] = encode(picture.pixels[i]);
}

Picture side_by_side(const Picture& before, const Picture& after) {
    Picture out{before.width * 2, before.height, std::vector<float>(before.pixels.size() * 2, 1.0f)};
    // Highlights roll off by their luminance, so that bright lights keep their hue as far as the
    // display's range allows.
    auto view = [](const float* encoded, float* shown) {
        float rgb[3];
        for (int c = 0; c < 3; ++c) rgb[c] = std::max(decode(encoded[c]), 0.0f);
        const float luminance = 0.2126f * rgb[0] + 0.7152f * rgb[1] + 0.0722f * rgb[2];
        const float scale = luminance > 0 ? (1.0f + luminance / 16.0f) / (1.0f + luminance) : 1.0f;
        for (int c = 0; c < 3; ++c) shown[c] = std::clamp(std::pow(rgb[c] * scale, 1.0f / 2.2f), 0.0f, 1.0f);
    };
    for (int y = 0; y < before.height; ++y)
        for (int x = 0; x < before.width; ++x) {
            view(before.at(x, y), out.at(x, y));
            view(after.at(x, y), out.at(x + before.width, y));
        }
    return out;
}

}  // namespace korvanta::demo
