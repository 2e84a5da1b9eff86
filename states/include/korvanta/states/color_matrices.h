#pragma once

/// The affine RGBA matrices between the ACES AP1 primaries and Rec.709, row after row.
/// Each source file that includes this header holds its own copy.

#include <vector>

namespace korvanta {

// clang-format off
const std::vector<float> ap1_to_rec709_matrix{
    1.705051f,     -0.62179214f, -0.083258875f, 0,
    -0.13025641f,  1.1408048f,   -0.010548319f, 0,
    -0.024003357f, -0.12896897f, 1.1529723f,    0,
    0,             0,            0,             1,
};

const std::vector<float> rec709_to_ap1_matrix{
    0.6130974f,   0.33952314f, 0.047379453f, 0,
    0.07019372f,  0.9163539f,  0.013452398f, 0,
    0.020615593f, 0.10956977f, 0.86981463f,  0,
    0,            0,           0,            1,
};
// clang-format on

}  // namespace korvanta
