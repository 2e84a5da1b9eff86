/*
 * Provides transfer curves and primaries matrices in double precision. Each curve comes as an
 * encode and decode pair whose two branches meet at matching cuts, so that one undoes the other.
 * The matrices are derived from chromaticities by way of XYZ with Armadillo and leave as row-major
 * Matrix3 values meant for column vectors, so in a product the rightmost factor acts first.
 */
#include <korvanta/processor/colour_spaces.h>

#include <algorithm>
#include <cmath>

#include <armadillo>

namespace korvanta::processor::colour {

namespace {

// Mirrors a curve defined for non-negative values onto negative ones.
template <class F>
double mirrored(double x, F f) {
  return x < 0 ? -f(-x) : f(x);
}

constexpr double working_gamma = 2.2;

// ACEScct: below the cut the curve is linear, above it log2-based.
constexpr double acescct_a = 10.5402377416545;
constexpr double acescct_b = 0.0729055341958355;
constexpr double acescct_linear_cut = 0.0078125;
constexpr double acescct_encoded_cut = 0.155251141552511;
constexpr double acescct_half_max = 65504.0;

// DaVinci Intermediate.
constexpr double di_a = 0.0075;
constexpr double di_b = 7.0;
constexpr double di_c = 0.07329248;
constexpr double di_m = 10.44426855;
constexpr double di_linear_cut = 0.00262409;
constexpr double di_encoded_cut = 0.02740668;

// Cineon printing density: code values per decade of light are gamma / density per code value.
constexpr double cineon_white = 685.0;
constexpr double cineon_black = 95.0;
constexpr double cineon_density_per_code = 0.002;
constexpr double cineon_gamma = 0.6;
constexpr double cineon_codes = 1023.0;
constexpr double cineon_codes_per_decade = cineon_gamma / cineon_density_per_code;
const double cineon_black_light = std::pow(10.0, (cineon_black - cineon_white) / cineon_codes_per_decade);

struct Chromaticity {
  double x, y;
};
struct Primaries {
  Chromaticity red, green, blue, white;
};
constexpr Primaries rec709{{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}, {0.3127, 0.3290}};
constexpr Primaries ap1{{0.713, 0.293}, {0.165, 0.830}, {0.128, 0.044}, {0.32168, 0.33767}};
constexpr Primaries davinci_wide_gamut{{0.8000, 0.3130}, {0.1682, 0.9877}, {0.0790, -0.1155}, {0.3127, 0.3290}};

// Scales the colour to Y = 1, so y must not be zero. The white (0.3127, 0.3290) gives about
// (0.9505, 1, 1.0891).
arma::vec3 xyz(Chromaticity c) { return {c.x / c.y, 1.0, (1.0 - c.x - c.y) / c.y}; }

// RGB to XYZ: the primaries' XYZ columns scaled so that RGB (1, 1, 1) gives the white.
arma::mat33 rgb_to_xyz(const Primaries& p) {
  arma::mat33 m;
  m.col(0) = xyz(p.red);
  m.col(1) = xyz(p.green);
  m.col(2) = xyz(p.blue);
  // Solves for the amount of each primary whose sum is the white. The primaries must not lie on
  // one line, or the system has no unique solution.
  const arma::vec3 scale = arma::solve(m, xyz(p.white));
  return m * arma::diagmat(scale);
}

// Chromatic adaptation: goes to cone responses, scales each by the ratio of the target white to
// the source white, and comes back. Equal whites give gains of 1 and so the identity.
arma::mat33 bradford(Chromaticity from, Chromaticity to) {
  const arma::mat33 cone{{0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}};
  const arma::vec3 gain = (cone * xyz(to)) / (cone * xyz(from));
  return arma::inv(cone) * arma::diagmat(gain) * cone;
}

// Armadillo stores by column and Matrix3 by row, so elements are copied by index; a plain memory
// copy would transpose the matrix. Element (1, 2) lands at 1 * 3 + 2 = 5.
Matrix3 rows(const arma::mat33& m) {
  Matrix3 out{};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) out[static_cast<std::size_t>(r * 3 + c)] = m(r, c);
  return out;
}

arma::mat33 matrix(const Matrix3& m) {
  arma::mat33 out;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) out(r, c) = m[static_cast<std::size_t>(r * 3 + c)];
  return out;
}

}  // namespace

double working_encode(double linear) {
  return mirrored(linear, [](double l) { return std::pow(l, 1.0 / working_gamma); });
}

double working_decode(double encoded) {
  return mirrored(encoded, [](double v) { return std::pow(v, working_gamma); });
}

// Not mirrored: the linear part simply runs on below zero, so small negative light survives a
// round trip. Both branches give 0.15525 at the cut, the log one as (-7 + 9.72) / 17.52, and
// acescct_decode switches at that value.
double acescct_encode(double linear) {
  if (linear <= acescct_linear_cut) return acescct_a * linear + acescct_b;
  return (std::log2(linear) + 9.72) / 17.52;
}

double acescct_decode(double encoded) {
  if (encoded <= acescct_encoded_cut) return (encoded - acescct_b) / acescct_a;
  // The exponential grows fast, so the result is capped at the largest finite half float; the cap
  // takes effect from an encoded value of about 1.468.
  return std::min(std::exp2(encoded * 17.52 - 9.72), acescct_half_max);
}

double davinci_intermediate_encode(double linear) {
  if (linear <= di_linear_cut) return linear * di_m;
  return (std::log2(linear + di_a) + di_b) * di_c;
}

double davinci_intermediate_decode(double encoded) {
  if (encoded <= di_encoded_cut) return encoded / di_m;
  return std::exp2(encoded / di_c - di_b) - di_a;
}

// The linear part ends at 4.5 * 0.018 = 0.081, which is the threshold the inverse tests. Light of
// 0.18 encodes to about 0.409.
double rec709_oetf(double linear) {
  return mirrored(linear, [](double l) { return l < 0.018 ? 4.5 * l : 1.099 * std::pow(l, 0.45) - 0.099; });
}

double rec709_oetf_inverse(double encoded) {
  return mirrored(encoded,
                  [](double v) { return v < 0.081 ? v / 4.5 : std::pow((v + 0.099) / 1.099, 1.0 / 0.45); });
}

double cineon_encode(double linear) {
  // Light at or below what the film base gives has no density; it takes the lowest density the
  // curve reaches in double precision instead of a logarithm of zero.
  const double light = std::max(linear * (1.0 - cineon_black_light) + cineon_black_light, 1e-12);
  // With 0.6 / 0.002 = 300 codes per decade, light 1 gives 685 / 1023, about 0.670. Linear 0 was
  // lifted to cineon_black_light and gives 95 / 1023, about 0.093.
  return (cineon_white + cineon_codes_per_decade * std::log10(light)) / cineon_codes;
}

double cineon_decode(double encoded) {
  const double light = std::pow(10.0, (encoded * cineon_codes - cineon_white) / cineon_codes_per_decade);
  return (light - cineon_black_light) / (1.0 - cineon_black_light);
}

Matrix3 rec709_to_ap1() {
  return rows(arma::inv(rgb_to_xyz(ap1)) * bradford(rec709.white, ap1.white) * rgb_to_xyz(rec709));
}

// Both spaces share one white point, so no bradford step is needed here, unlike in rec709_to_ap1.
Matrix3 rec709_to_davinci_wide_gamut() { return rows(arma::inv(rgb_to_xyz(davinci_wide_gamut)) * rgb_to_xyz(rec709)); }

Matrix3 inverse(const Matrix3& m) { return rows(arma::inv(matrix(m))); }

}  // namespace korvanta::processor::colour
