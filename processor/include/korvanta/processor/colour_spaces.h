#pragma once
// The colour encodings behind the compiled-in stream tables, and the pipeline's working space.
//
// Working space: Rec.709 primaries, D65 white, each channel encoded with a pure 2.2 power
// (V = L^(1/2.2), mirrored for negative light). It is what "rec_709_g22" is the identity of: every
// kernel that spreads or mixes light decodes it first and encodes after.
//
// The stream encodings, from their published definitions:
// - ACEScct: AP1 primaries, ACES white; linear toe below 2^-7, log2 above.
// - DaVinci Wide Gamut with the DaVinci Intermediate log curve.
// - DaVinci Wide Gamut with the Rec.709 camera curve (BT.709 OETF).
// - Cineon: 10-bit printing-density log of Rec.709 light, reference white at code 685, black at 95,
//   0.002 density per code value, negative gamma 0.6; values are code / 1023.

#include <array>

namespace korvanta::processor::colour {

/// A 3 x 3 matrix, row after row, applied to column vectors of linear RGB.
using Matrix3 = std::array<double, 9>;

double working_encode(double linear);
double working_decode(double encoded);

double acescct_encode(double linear);
double acescct_decode(double encoded);

double davinci_intermediate_encode(double linear);
double davinci_intermediate_decode(double encoded);

double rec709_oetf(double linear);
double rec709_oetf_inverse(double encoded);

/// Normalised Cineon code value (code / 1023) of linear light; 0 at black, 685 / 1023 at white.
double cineon_encode(double linear);
double cineon_decode(double encoded);

/// Linear Rec.709 (D65) into linear AP1 (ACES white), with Bradford adaptation between the whites.
Matrix3 rec709_to_ap1();
/// Linear Rec.709 into linear DaVinci Wide Gamut (both D65).
Matrix3 rec709_to_davinci_wide_gamut();
Matrix3 inverse(const Matrix3& m);

}  // namespace korvanta::processor::colour
