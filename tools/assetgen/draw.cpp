/*
 * Draws gate edges, perforations, damage marks and the false colour legend as 8-bit OpenCV
 * pictures. Gates and holes are outlines from rounded_rect(), displaced by Wobble, filled into a
 * mask, blurred and turned into the alpha plane by with_alpha(). Damage tiles make all their
 * random choices first and then let fit_bright_fraction() redraw the same mark at different sizes
 * until it covers the wanted share of the tile. The shapes depend on the order of draws from the
 * caller's Random, so adding or moving one changes what comes after it. The legend uses no
 * randomness.
 */
#include "draw.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

namespace korvanta::assetgen {
namespace {

using asset_plan::DamageKind;
using asset_plan::GateFormat;
using asset_plan::HoleLayout;

// Four bits give steps of 1/16 pixel. Points made by fixed_point() must be passed on with this
// shift, or OpenCV reads them as coordinates 16 times too large.
constexpr int fixed_shift = 4;  // sub-pixel bits of the polygon vertices
constexpr double fixed_scale = 1 << fixed_shift;

// For example, 10.25 becomes 164, which is 10.25 * 16.
cv::Point fixed_point(double x, double y) {
    return {static_cast<int>(std::lround(x * fixed_scale)), static_cast<int>(std::lround(y * fixed_scale))};
}

// A smooth random displacement along a contour: a few sines of random period.
class Wobble {
public:
    // Makes all random draws here, so that calling the object later is repeatable. Periods are in
    // the unit of the argument, pixels along the contour.
    Wobble(Random& random, double amplitude, double min_period, double max_period) {
        for (auto& w : waves_) {
            w.frequency = 2 * std::numbers::pi / random.uniform(min_period, max_period);
            w.phase = random.uniform(0, 2 * std::numbers::pi);
            // Each of the four waves gets between 0.15 and 0.5 of the amplitude, so their sum
            // stays within twice the amplitude: 1.2 gives at most 2.4 pixels.
            w.amplitude = amplitude * random.uniform(0.3, 1.0) / static_cast<double>(waves_.size()) * 2;
        }
    }
    double operator()(double s) const {
        double d = 0;
        for (const auto& w : waves_) d += w.amplitude * std::sin(w.frequency * s + w.phase);
        return d;
    }

private:
    struct Wave {
        double frequency = 0, phase = 0, amplitude = 0;
    };
    std::array<Wave, 4> waves_{};
};

// Outline of a rounded rectangle, sampled about every `step` pixels, each point
// pushed outward along its normal by offset(arc length).
std::vector<cv::Point> rounded_rect(double x0, double y0, double x1, double y1, double radius, double step,
                                    const std::function<double(double)>& offset) {
    // At half the shorter side the corners meet, so a larger radius is cut to that. The corners
    // must come in order, x0 <= x1 and y0 <= y1, or the bounds of the clamp are reversed.
    const double r = std::clamp(radius, 0.0, std::min(x1 - x0, y1 - y0) / 2);
    std::vector<cv::Point> points;
    // Runs on through all sides and corners, so the offset does not jump where one piece meets the
    // next.
    double s = 0;
    auto emit = [&](double x, double y, double nx, double ny) {
        const double d = offset(s);
        points.push_back(fixed_point(x + nx * d, y + ny * d));
    };
    auto side = [&](double ax, double ay, double bx, double by, double nx, double ny) {
        const double length = std::hypot(bx - ax, by - ay);
        // A side of 10 pixels with step 3 gets three parts of 3.33; one shorter than the step
        // still gives its starting point.
        const int n = std::max(1, static_cast<int>(length / step));
        // The end point is left out, because the next piece begins there.
        for (int i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / n;
            emit(ax + (bx - ax) * t, ay + (by - ay) * t, nx, ny);
            s += length / n;
        }
    };
    // A quarter turn around (cx, cy) starting at angle `from`. With y pointing down, growing
    // angles run clockwise on the picture. With radius 0 it gives a single point, the corner
    // itself.
    auto corner = [&](double cx, double cy, double from) {
        const int n = std::max(1, static_cast<int>(r * std::numbers::pi / 2 / step));
        for (int i = 0; i < n; ++i) {
            const double a = from + std::numbers::pi / 2 * i / n;
            emit(cx + r * std::cos(a), cy + r * std::sin(a), std::cos(a), std::sin(a));
            s += r * std::numbers::pi / 2 / n;
        }
    };
    // Clockwise from the top left. Each corner starts at the angle of the previous side's normal,
    // so the outward direction turns without a break.
    side(x0 + r, y0, x1 - r, y0, 0, -1);
    corner(x1 - r, y0 + r, -std::numbers::pi / 2);
    side(x1, y0 + r, x1, y1 - r, 1, 0);
    corner(x1 - r, y1 - r, 0);
    side(x1 - r, y1, x0 + r, y1, 0, 1);
    corner(x0 + r, y1 - r, std::numbers::pi / 2);
    side(x0, y1 - r, x0, y0 + r, -1, 0);
    corner(x0 + r, y0 + r, std::numbers::pi);
    return points;
}

void fill(cv::Mat& mask, const std::vector<cv::Point>& polygon, double value) {
    // fillPoly() takes a list of polygons, here a list of one. The anti-aliased line type needs an
    // 8-bit mask.
    const cv::Point* pts = polygon.data();
    const int n = static_cast<int>(polygon.size());
    cv::fillPoly(mask, &pts, &n, 1, cv::Scalar(value), cv::LINE_AA, fixed_shift);
}

// Blurs only the given band of a mask whose other pixels are flat.
void blur_band(cv::Mat& mask, cv::Rect band, double sigma) {
    // The caller may compute a negative width when the opening is too small for a straight strip;
    // that simply means there is nothing to blur.
    if (band.width <= 0 || band.height <= 0 || sigma <= 0) return;
    // Cut to the mask, since taking a region beyond its edge is an error in OpenCV.
    band &= cv::Rect(0, 0, mask.cols, mask.rows);
    if (band.empty()) return;
    // The region shares the mask's pixels, so blurring it changes the mask in place.
    cv::Mat roi = mask(band);
    cv::GaussianBlur(roi, roi, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);
}

// Colour planes of `colour` where the alpha mask is set, zero elsewhere.
cv::Mat with_alpha(const cv::Mat& alpha, int colour) {
    cv::Mat grey = cv::Mat::zeros(alpha.size(), CV_8U);
    // Any alpha above zero gets the full colour. Soft edges thus fade through alpha alone and do
    // not mix in the black of the empty pixels.
    grey.setTo(colour, alpha);
    cv::Mat out;
    cv::merge(std::vector<cv::Mat>{grey, grey, grey, alpha}, out);
    return out;
}

double bright_fraction(const cv::Mat& grey) {
    // Strictly above 128: a half-bright pixel does not count. 82 such pixels in a 64 x 64 tile
    // give 0.02.
    return static_cast<double>(cv::countNonZero(grey > 128)) / static_cast<double>(grey.total());
}

// Zeroes the outermost ring so a tile never touches its edge.
void clear_border(cv::Mat& grey, int ring) {
    const cv::Rect inner(ring, ring, grey.cols - 2 * ring, grey.rows - 2 * ring);
    cv::Mat kept = cv::Mat::zeros(grey.size(), grey.type());
    grey(inner).copyTo(kept(inner));
    // Replaces the caller's matrix by the new buffer; another header on the old pixels would not
    // see the change.
    grey = kept;
}

// Scales the tile so its brightest pixel has the mark's intended level: blurring and
// anti-aliasing would otherwise dim small and thin marks.
void normalise_peak(cv::Mat& grey, double peak) {
    double highest = 0;
    cv::minMaxLoc(grey, nullptr, &highest);
    // A black tile is left alone, which also avoids dividing by zero. With a highest value of 170
    // and a peak of 220, a pixel of 85 becomes 110.
    if (highest > 0) grey.convertTo(grey, CV_8U, peak / highest);
}

// Draws a polyline whose brightness follows `level` (0..1 along its length).
void stroke(cv::Mat& grey, const std::vector<cv::Point2d>& path, std::size_t count, int thickness,
            const std::function<double(double)>& level) {
    // Segments per piece of equal brightness. Each piece ends on the point where the next begins:
    // with 14 points they cover 0 to 6, 6 to 12 and 12 to 13.
    constexpr std::size_t chunk = 6;
    // `count` may be smaller than the path, which draws only its beginning, but must not exceed
    // it. A single point draws nothing.
    for (std::size_t i = 0; i + 1 < count; i += chunk) {
        const std::size_t end = std::min(count, i + chunk + 1);
        std::vector<cv::Point> part;
        for (std::size_t j = i; j < end; ++j) part.push_back(fixed_point(path[j].x, path[j].y));
        // The brightness is taken at the first point of the piece, so t starts at 0 and stays
        // below 1.
        const double t = static_cast<double>(i) / static_cast<double>(std::max<std::size_t>(1, count - 1));
        cv::polylines(grey, part, false, cv::Scalar(255 * level(t)), thickness, cv::LINE_AA, fixed_shift);
    }
}

// Repeats draw(k) with a growing or shrinking size factor k until the share of
// bright pixels lands near `target`; keeps the closest attempt.
cv::Mat fit_bright_fraction(double target, const std::function<cv::Mat(double)>& draw) {
    // `draw` must depend on k alone. If it took new random numbers, an attempt would be a
    // different mark and the correction of k would not lead anywhere. `target` must be above zero,
    // as it is divided by.
    double k = 1.0;
    cv::Mat best;
    double best_error = 1e9;
    for (int attempt = 0; attempt < 8; ++attempt) {
        cv::Mat tile = draw(k);
        const double fraction = bright_fraction(tile);
        // Relative to the target, so the same tolerance serves large and small shares: with 0.08
        // below, a target of 0.05 accepts 0.046 to 0.054.
        const double error = std::abs(fraction - target) / target;
        if (error < best_error) {
            best_error = error;
            best = tile;
        }
        if (error < 0.08) break;
        // A tile with half the wanted share doubles k. The change per attempt is held between half
        // and double, so one odd measurement cannot throw the size far off, and a tile without
        // bright pixels just grows.
        k *= fraction > 0 ? std::clamp(target / fraction, 0.5, 2.0) : 2.0;
    }
    return best;
}

cv::Mat dust_tile(int size, Random& random) {
    const double s = size;
    const double target = random.uniform(0.055, 0.095);
    // Radius of the circle that covers the target share, from pi * r^2 = target * s^2. With s = 64
    // and target 0.08 it is about 10.2 pixels.
    const double r0 = std::sqrt(target * s * s / std::numbers::pi);
    // Form 0 is one lump, 1 a short bent stroke, 2 a smaller lump that can have more specks around
    // it. With uniform() between 0 and 1 the odds are 70, 18 and 12 percent.
    const int form = random.uniform() < 0.7 ? 0 : (random.uniform() < 0.6 ? 1 : 2);
    const double cx = s / 2 + random.uniform(-0.04, 0.04) * s;
    const double cy = s / 2 + random.uniform(-0.04, 0.04) * s;
    const double rotation = random.uniform(0, std::numbers::pi);
    const double elongation = random.uniform(0.55, 1.0);
    std::array<double, 5> lobe_amplitude{}, lobe_phase{};
    for (std::size_t j = 0; j < lobe_amplitude.size(); ++j) {
        // Later lobes are weaker: the bound falls from 0.28 through 0.14 to 0.056 for the fifth.
        lobe_amplitude[j] = random.uniform(0, 0.28) / static_cast<double>(j + 1);
        lobe_phase[j] = random.uniform(0, 2 * std::numbers::pi);
    }
    struct Speck {
        double angle, distance, radius;
    };
    std::vector<Speck> specks(static_cast<std::size_t>(random.integer(0, form == 2 ? 5 : 2)));
    // Distance and radius are multiples of the main radius, so the specks grow and shrink with k.
    for (auto& sp : specks)
        sp = {random.uniform(0, 2 * std::numbers::pi), random.uniform(1.1, 1.8), random.uniform(0.15, 0.4)};
    const double bend = random.uniform(-0.8, 0.8);
    const double peak = random.uniform(205, 255);
    // Slight unevenness of the surface, in floating point because it is multiplied in. It is made
    // once here, so each attempt wears the same pattern.
    cv::Mat texture(size, size, CV_32F);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) texture.at<float>(y, x) = static_cast<float>(random.uniform(0.82, 1.0));
    cv::GaussianBlur(texture, texture, cv::Size(0, 0), std::max(0.6, s / 48));
    // The centre lies up to 0.04 * s off the middle, so a lump held to 0.42 * s reaches at most
    // 0.46 * s from the middle, short of the edge at 0.5 * s.
    const double limit = 0.42 * s;  // keeps the mark off the tile's edge

    return fit_bright_fraction(target, [&](double k) {
        cv::Mat grey = cv::Mat::zeros(size, size, CV_8U);
        const double r = r0 * k;
        auto blob = [&](double bx, double by, double radius, double stretch) {
            std::vector<cv::Point> polygon;
            constexpr int n = 40;
            for (int i = 0; i < n; ++i) {
                const double a = 2 * std::numbers::pi * i / n;
                double rr = radius;
                // The lobes multiply the radius with 2 to 6 waves per turn, whole numbers, so the
                // outline closes on itself.
                for (std::size_t j = 0; j < lobe_amplitude.size(); ++j)
                    rr *= 1 + lobe_amplitude[j] * std::sin(static_cast<double>(j + 2) * a + lobe_phase[j]);
                rr = std::min(rr, limit);
                // The stretch narrows one axis before the rotation, so it lies along the mark's
                // own axis and not the tile's.
                const double ux = rr * std::cos(a), uy = rr * std::sin(a) * stretch;
                polygon.push_back(fixed_point(bx + ux * std::cos(rotation) - uy * std::sin(rotation),
                                              by + ux * std::sin(rotation) + uy * std::cos(rotation)));
            }
            fill(grey, polygon, peak);
        };
        if (form == 1) {
            // A fibre-like speck: a short thick bent stroke.
            const double length = std::min(2.2 * r / std::sqrt(elongation), 2 * limit);
            const int thickness = std::max(1, static_cast<int>(std::lround(r * 0.55)));
            std::vector<cv::Point2d> path;
            for (int i = 0; i <= 24; ++i) {
                const double t = i / 24.0 - 0.5;
                // t * t - 0.25 is 0 at both ends and -0.25 in the middle: the ends stay on the
                // straight line and the middle moves aside by an eighth of bend * length.
                const double along = t * length, across = bend * length * (t * t - 0.25) * 0.5;
                path.emplace_back(cx + along * std::cos(rotation) - across * std::sin(rotation),
                                  cy + along * std::sin(rotation) + across * std::cos(rotation));
            }
            stroke(grey, path, path.size(), thickness, [&](double t) { return peak / 255 * (0.8 + 0.2 * std::sin(t * 3)); });
        } else {
            // The main lump of form 2 is smaller, which leaves room in the covered share for its
            // specks.
            blob(cx, cy, r * (form == 2 ? 0.7 : 1.0), elongation);
        }
        for (const auto& sp : specks) {
            // The distance is cut so that the speck's far side stays at the limit even when k has
            // grown.
            const double d = std::min(r * sp.distance, limit - r * sp.radius);
            blob(cx + d * std::cos(sp.angle), cy + d * std::sin(sp.angle), r * sp.radius, 1.0);
        }
        cv::Mat soft;
        grey.convertTo(soft, CV_32F);
        // Blurring dims the mark and spreads light outwards, so the peak is restored and the
        // border cleared only after it.
        cv::GaussianBlur(soft, soft, cv::Size(0, 0), std::max(0.45, s / 96));
        soft = soft.mul(texture);
        soft.convertTo(grey, CV_8U);
        normalise_peak(grey, peak);
        clear_border(grey, 1);
        return grey;
    });
}

cv::Mat hair_tile(int size, Random& random) {
    const double s = size;
    const double target = random.uniform(0.013, 0.032);
    const int thickness = size >= 256 ? 2 : 1;
    const double margin = 0.08 * s;
    // The hair's path: a walk with slowly drifting curvature, turned back
    // towards the middle when it nears the edge; sometimes it curls.
    std::vector<cv::Point2d> path;
    cv::Point2d p(s / 2 + random.uniform(-0.2, 0.2) * s, s / 2 + random.uniform(-0.2, 0.2) * s);
    double heading = random.uniform(0, 2 * std::numbers::pi);
    // The hair starts with a bend of at most 4 / s per step.
    double curvature = random.uniform(-1, 1) / (0.25 * s);
    const double curl = random.chance(0.35) ? random.uniform(2.0, 4.0) : 1.0;
    // Ceiling for the length. The largest target asks for about 0.036 * s * s / thickness points,
    // so k can grow to about 1.7 before the path runs out. The extra 16 keeps the path longer than
    // the minimum of 8 points used below.
    const std::size_t max_steps = static_cast<std::size_t>(s * s * 0.06 / thickness) + 16;
    for (std::size_t i = 0; i < max_steps; ++i) {
        path.push_back(p);
        curvature += random.uniform(-1, 1) * 0.08 / s;
        curvature = std::clamp(curvature, -curl * 6 / s, curl * 6 / s);
        const bool near_edge = p.x < margin || p.y < margin || p.x > s - margin || p.y > s - margin;
        if (near_edge) {
            const double towards = std::atan2(s / 2 - p.y, s / 2 - p.x);
            // remainder() gives the shorter way round: from heading 6.0 to direction 0.2 the
            // difference of -5.8 becomes +0.48. The turn is then spread over several steps of at
            // most 0.25.
            double turn = std::remainder(towards - heading, 2 * std::numbers::pi);
            heading += std::clamp(turn, -0.25, 0.25);
        } else {
            heading += curvature;
        }
        p += cv::Point2d(std::cos(heading), std::sin(heading)) * 0.75;
    }
    const double peak = random.uniform(200, 255) / 255;
    const double shimmer = random.uniform(2, 8);
    // Estimate of the points needed to cover the target: its area divided by the thickness, with a
    // tenth added because not all of the stroke counts as bright.
    const double base_steps = target * s * s / thickness / 0.9;

    return fit_bright_fraction(target, [&](double k) {
        cv::Mat grey = cv::Mat::zeros(size, size, CV_8U);
        // k changes only how much of the path is used, so a longer attempt continues the same
        // hair.
        const std::size_t steps = std::clamp<std::size_t>(static_cast<std::size_t>(base_steps * k), 8, path.size());
        stroke(grey, path, steps, thickness, [&](double t) {
            // Both ends start at 0.35 of the brightness and reach full strength after about 5
            // percent of the length.
            const double taper = std::min(1.0, std::min(t, 1 - t) * 12 + 0.35);
            return peak * taper * (0.85 + 0.15 * std::sin(t * shimmer * std::numbers::pi));
        });
        normalise_peak(grey, peak * 255);
        clear_border(grey, 1);
        return grey;
    });
}

cv::Mat scratch_tile(int width, int height, Random& random) {
    const double w = width, h = height;
    const double target = random.uniform(0.0075, 0.0125);
    const int thickness = width >= 256 ? 3 : (width >= 128 ? 2 : 1);
    const double x0 = w / 2 + random.uniform(-0.15, 0.15) * w;
    const double slope = random.uniform(-0.02, 0.02);
    // Evaluated by row and not by piece, so all pieces lie on one common line.
    Wobble wobble(random, random.uniform(0.3, 1.5), 40, 0.6 * h);
    const double centre = random.uniform(0.35, 0.65) * h;
    // Up to three pieces with gaps between them, as a scratch breaks up.
    const int pieces = random.integer(1, 3);
    std::vector<double> weights(static_cast<std::size_t>(pieces));
    for (auto& wt : weights) wt = random.uniform(0.5, 1.0);
    const double gap = random.uniform(0.01, 0.04) * h;
    const double peak = random.uniform(190, 255) / 255;
    const double flicker = random.uniform(3, 12);
    const bool companion = random.chance(0.3);
    const double companion_dx = random.uniform(2.5, 6.0) * (random.chance(0.5) ? 1 : -1);
    const double base_length = target * w * h / thickness / 0.9;

    return fit_bright_fraction(target, [&](double k) {
        cv::Mat grey = cv::Mat::zeros(height, width, CV_8U);
        // The pieces, their gaps and six spare rows must fit in the height, however large k
        // becomes.
        const double total = std::min(base_length * k, h - 6 - gap * (pieces - 1));
        double weight_sum = 0;
        for (double wt : weights) weight_sum += wt;
        // Centred where possible, with two rows free above and three below. The cap on `total`
        // keeps the upper bound at 3 or more, so it cannot fall below the lower bound of 2.
        double y = std::clamp(centre - (total + gap * (pieces - 1)) / 2, 2.0, h - 3 - total - gap * (pieces - 1));
        for (double wt : weights) {
            // Weights of 0.5 and 1.0 split a total of 90 rows into 30 and 60.
            const double length = total * wt / weight_sum;
            std::vector<cv::Point2d> path;
            for (double t = 0; t <= length; t += 1.0) {
                const double yy = y + t;
                // The slope turns about `centre`, so x0 is the position there. The clamp keeps the
                // line inside the tile.
                path.emplace_back(std::clamp(x0 + slope * (yy - centre) + wobble(yy), 3.0, w - 4), yy);
            }
            stroke(grey, path, path.size(), thickness, [&](double t) {
                // y is the start of the current piece, so the flicker differs between pieces and
                // does not begin anew in each.
                return peak * (0.8 + 0.2 * std::sin((t + y / h) * flicker));
            });
            if (companion) {
                // Moves the points of the piece just drawn, so it has to come after the main
                // stroke.
                for (auto& q : path) q.x = std::clamp(q.x + companion_dx, 3.0, w - 4);
                stroke(grey, path, path.size(), 1, [&](double) { return 0.4 * peak; });
            }
            y += length + gap;
        }
        normalise_peak(grey, peak * 255);
        clear_border(grey, 1);
        return grey;
    });
}

}  // namespace

cv::Mat draw_gate_edge(const GateFormat& format, EdgeStyle style, float corner_radius, Random& random) {
    double amplitude = 0, sigma = 0;
    switch (style) {
        case EdgeStyle::normal: amplitude = 1.2, sigma = 1.1; break;
        case EdgeStyle::sharp: amplitude = 0.4, sigma = 0.45; break;
        case EdgeStyle::rounded: amplitude = 1.6, sigma = 1.6; break;
    }
    amplitude *= random.uniform(0.8, 1.25);
    sigma *= random.uniform(0.8, 1.25);
    // Two layers: a slow drift of the whole edge, and a finer roughness of less than a third of
    // its size.
    const Wobble wobble(random, amplitude, 120, 2400);
    const Wobble grain(random, amplitude * 0.3, 6, 30);

    // 255 where the gate is open.
    cv::Mat open = cv::Mat::zeros(format.height, format.width, CV_8U);
    // Pixel centres lie on whole numbers, so the opening's border runs half a pixel before them:
    // left 10 and right 20 give 9.5 to 19.5, which covers the columns 10 to 19.
    const double x0 = format.left - 0.5, x1 = format.right - 0.5;
    const double y0 = format.top - 0.5, y1 = format.bottom - 0.5;
    fill(open, rounded_rect(x0, y0, x1, y1, corner_radius, 3.0, [&](double s) { return wobble(s) + grain(s); }), 255);

    // Dirt caught on the gate edge: small dark specks reaching into the opening.
    const int specks = random.integer(0, 6);
    for (int i = 0; i < specks; ++i) {
        const int edge = random.integer(0, 3);
        const double t = random.uniform(0.1, 0.9);
        // The speck is centred on the edge itself. Its outer half falls on pixels that are already
        // dark, so only the inner half shows.
        cv::Point2d at = edge == 0   ? cv::Point2d(x0 + (x1 - x0) * t, y0)
                         : edge == 1 ? cv::Point2d(x1, y0 + (y1 - y0) * t)
                         : edge == 2 ? cv::Point2d(x0 + (x1 - x0) * t, y1)
                                     : cv::Point2d(x0, y0 + (y1 - y0) * t);
        // Half axes; they are doubled below because RotatedRect takes full lengths.
        const cv::Size2d axes(random.uniform(1.5, 7), random.uniform(1.5, 5));
        cv::ellipse(open, cv::RotatedRect(at, cv::Size2f(static_cast<float>(axes.width * 2), static_cast<float>(axes.height * 2)), static_cast<float>(random.uniform(0, 180))), cv::Scalar(0), -1,
                    cv::LINE_AA);
    }

    // Only the border band holds anything but flat values, so blur just that:
    // four corner squares (the rounded corners lie inside them) and the four
    // straight strips between them.
    const int reach = static_cast<int>(std::ceil(sigma * 4 + amplitude * 3 + 10));
    // How far a corner square extends into the opening: the rounding plus the reach.
    const int rr = static_cast<int>(std::ceil(corner_radius)) + reach;
    const int l = format.left, r = format.right, t = format.top, b = format.bottom;
    for (const cv::Point corner : {cv::Point(l - reach, t - reach), cv::Point(r - rr, t - reach),
                                   cv::Point(l - reach, b - rr), cv::Point(r - rr, b - rr)})
        blur_band(open, cv::Rect(corner.x, corner.y, rr + reach, rr + reach), sigma);
    // The strips begin where the corner squares end, so in an opening large enough to have them no
    // pixel is blurred twice.
    blur_band(open, cv::Rect(l + rr, t - reach, r - l - 2 * rr, 2 * reach), sigma);
    blur_band(open, cv::Rect(l + rr, b - reach, r - l - 2 * rr, 2 * reach), sigma);
    blur_band(open, cv::Rect(l - reach, t + rr, 2 * reach, b - t - 2 * rr), sigma);
    blur_band(open, cv::Rect(r - reach, t + rr, 2 * reach, b - t - 2 * rr), sigma);

    cv::Mat alpha;
    // Inverted, because the picture shows the gate and not the opening: opaque outside,
    // transparent where light passes.
    cv::subtract(cv::Scalar(255), open, alpha);
    return with_alpha(alpha, 0);
}

cv::Mat draw_gate_off(const GateFormat& format) {
    // All zeros is fully transparent, in the same size as the drawn edge.
    return cv::Mat::zeros(format.height, format.width, CV_8UC4);
}

cv::Mat draw_perforations(const GateFormat& format, bool positive, Random& random) {
    const int w = format.perforation_width, h = format.height;
    cv::Mat hole = cv::Mat::zeros(h, w, CV_8U);
    std::vector<double> centres;
    switch (format.hole_layout) {
        case HoleLayout::middle: centres = {h / 2.0}; break;
        // The holes are centred on the top and bottom borders, so only half of each lies in the
        // picture.
        case HoleLayout::split: centres = {0.0, static_cast<double>(h)}; break;
        case HoleLayout::even:
            // The centres sit in the middle of equal parts: four holes in a height of 2000 lie at
            // 250, 750, 1250 and 1750.
            for (int i = 0; i < format.holes; ++i) centres.push_back((i + 0.5) * h / format.holes);
            break;
    }
    // One sideways shift and one size for all holes; only the height and the outline vary from
    // hole to hole below.
    const double dx = random.uniform(-1.5, 1.5);
    const double hw = format.hole_width * random.uniform(0.99, 1.01);
    const double hh = format.hole_height * random.uniform(0.99, 1.01);
    const double radius = std::min(hw, hh) * random.uniform(0.12, 0.18);
    for (double cy : centres) {
        const double x = w / 2.0 + dx, y = cy + random.uniform(-1.5, 1.5);
        const Wobble wobble(random, 0.35, 20, 400);
        fill(hole, rounded_rect(x - hw / 2, y - hh / 2, x + hw / 2, y + hh / 2, radius, 2.0, wobble), 255);
    }
    cv::GaussianBlur(hole, hole, cv::Size(0, 0), 0.7 * random.uniform(0.8, 1.2));
    // Here the hole itself is opaque, white for a positive and black otherwise.
    return with_alpha(hole, positive ? 255 : 0);
}

// Dust and hair tiles are square with `width` as their side, so `height` matters for scratches
// alone.
cv::Mat draw_damage_tile(DamageKind kind, int width, int height, Random& random) {
    cv::Mat grey;
    switch (kind) {
        case DamageKind::dust: grey = dust_tile(width, random); break;
        case DamageKind::hairs: grey = hair_tile(width, random); break;
        case DamageKind::scratches: grey = scratch_tile(width, height, random); break;
    }
    cv::Mat bgr;
    cv::cvtColor(grey, bgr, cv::COLOR_GRAY2BGR);
    return bgr;
}

namespace {

// The legend's geometry in its 3840 x 2160 pictures, edges inclusive.
namespace legend {
constexpr int width = 3840, height = 2160;
// Inclusive edges, so a size is the difference plus one: 222 - 163 + 1 is 60 columns. The panel
// ends at column 162, right beside the strip.
constexpr int strip_left = 163, strip_right = 222, strip_top = 151, strip_bottom = 2008;
constexpr int panel_right = 162, panel_top = 105, panel_bottom = 2054;
constexpr int panel_grey = 127, panel_alpha = 129;
constexpr int tick_length = 26, tick_height = 6;
constexpr int label_right = panel_right - tick_length - 8;  // labels end short of the ticks
constexpr double label_scale = 1.8;
constexpr int label_thickness = 6;
}  // namespace legend

}  // namespace

cv::Mat draw_false_color_gradient() {
    using namespace legend;
    cv::Mat picture = cv::Mat::zeros(height, width, CV_8UC4);
    for (int y = strip_top; y <= strip_bottom; ++y) {
        // The bottom row gives 0 and the top row 255; row 1080 gives 255 * 928 / 1857, rounded to
        // 127. The factor 255.0 keeps the division out of integer arithmetic.
        const double v = std::round(255.0 * (strip_bottom - y) / (strip_bottom - strip_top));
        picture(cv::Rect(strip_left, y, strip_right - strip_left + 1, 1)).setTo(cv::Scalar(v, v, v, 255));
    }
    return picture;
}

cv::Mat draw_false_color_scale() {
    using namespace legend;
    cv::Mat picture = cv::Mat::zeros(height, width, CV_8UC4);
    // The panel starts at column 0, hence the width of panel_right + 1. Its alpha of 129 leaves it
    // half transparent.
    picture(cv::Rect(0, panel_top, panel_right + 1, panel_bottom - panel_top + 1))
        .setTo(cv::Scalar(panel_grey, panel_grey, panel_grey, panel_alpha));
    const cv::Scalar white(255, 255, 255, 255);
    const struct {
        const char* text;
        double y;  // the ramp's row the label stands for
    } labels[] = {{"109", strip_top}, {"50", (strip_top + strip_bottom) / 2.0}, {"0", strip_bottom}};
    for (const auto& label : labels) {
        // Centres the tick on the label's row: for "109" it covers rows 148 to 153. The middle
        // label stands at 1079.5, and its tick starts at 1077.
        const int tick_top = static_cast<int>(std::lround(label.y - tick_height / 2.0));
        picture(cv::Rect(panel_right + 1 - tick_length, tick_top, tick_length, tick_height)).setTo(white);
        int baseline = 0;
        const cv::Size size =
            cv::getTextSize(label.text, cv::FONT_HERSHEY_SIMPLEX, label_scale, label_thickness, &baseline);
        // putText() takes the left end of the baseline. Subtracting the width aligns the labels on
        // the right, and adding half the height centres them on their row.
        const cv::Point origin(label_right - size.width, static_cast<int>(std::lround(label.y + size.height / 2.0)));
        cv::putText(picture, label.text, origin, cv::FONT_HERSHEY_SIMPLEX, label_scale, white, label_thickness,
                    cv::LINE_AA);
    }
    return picture;
}

}  // namespace korvanta::assetgen
