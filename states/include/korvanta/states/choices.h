#pragma once

/// The options of the effect controls' choice parameters. A control declares the labels as the
/// choice's options in list order and stores the value at the chosen index into the state.
/// Each source file that includes this header holds its own copy.

#include <string>
#include <vector>

namespace korvanta {

/// Film expand, "colorMode".
const std::vector<int> expand_color_mode_values{0, 1};
const std::vector<std::string> expand_color_mode_labels{"Normal", "Luma"};

/// Overscan, "overscanPerforationType".
const std::vector<int> perforation_mode_values{0, 1, 2};
const std::vector<std::string> perforation_mode_labels{"Negative", "Positive", "OFF"};

/// Overscan, "overscanOrientation".
const std::vector<int> film_orientation_values{0, 1};
const std::vector<std::string> film_orientation_labels{"Vertical", "Horizontal"};

/// Export, "sizeSelector".
const std::vector<int> lut_size_values{0, 1};
const std::vector<std::string> lut_size_labels{"Small (17x17x17)", "Normal (33x33x33)"};

/// Colour checker, "cc_Selector": the chosen index is the chart number itself.
const std::vector<std::string> color_checker_labels{"SG140, R0 (Ulvek Lab)", "SG96, R0 (Ulvek Lab)", "CC24 Passport"};

}  // namespace korvanta
