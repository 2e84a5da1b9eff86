/*
 * Pins the shared constants of the states library to literal values. The two color matrices are
 * checked for shape and then multiplied together, so an edit to one that is not matched in the
 * other fails. The choice lists go through a table that pairs each list of values with its labels,
 * where a changed string or order shows up as a mismatch.
 */
#include "korvanta/states/choices.h"
#include "korvanta/states/constants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace korvanta {
namespace {

using Labels = std::vector<std::string>;

TEST(ConstantsTest, ColorMatricesAreAffineAndInverseOfEachOther) {
    for (const std::vector<float>* matrix : {&ap1_to_rec709_matrix, &rec709_to_ap1_matrix}) {
        ASSERT_EQ(matrix->size(), 16u);
        // Indices 3, 7 and 11 are the last column and 12 to 14 the bottom row, so neither matrix
        // has a translation.
        for (const int zero : {3, 7, 11, 12, 13, 14}) EXPECT_EQ((*matrix)[zero], 0.0f) << zero;
        EXPECT_EQ((*matrix)[15], 1.0f);
    }
    EXPECT_EQ(ap1_to_rec709_matrix[0], 1.705051f);
    EXPECT_EQ(rec709_to_ap1_matrix[10], 0.86981463f);
    // Row-major: the product of the two upper 3 x 3 blocks is the identity.
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            double sum = 0;
            for (int k = 0; k < 3; ++k) sum += ap1_to_rec709_matrix[row * 4 + k] * rec709_to_ap1_matrix[k * 4 + col];
            // The coefficients are rounded floats, so the product only comes close to the
            // identity.
            EXPECT_NEAR(sum, row == col ? 1.0 : 0.0, 1e-5) << row << "," << col;
        }
    }
}

TEST(ConstantsTest, SharedTexts) {
    EXPECT_EQ(base64_alphabet, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
    EXPECT_EQ(preset_group_labels, (Labels{"Cinematic", "Photo"}));
}

TEST(ConstantsTest, ChoiceListsPairValuesWithLabels) {
    struct Case {
        const char* choice;
        const std::vector<int>* values;
        Labels labels;
        std::vector<int> expected_values;
        const Labels* actual_labels;
    };
    // Values count from 0 in label order: value 1 of colorMode belongs to "Luma".
    const Case cases[] = {
        {"colorMode", &expand_color_mode_values, {"Normal", "Luma"}, {0, 1}, &expand_color_mode_labels},
        {"overscanPerforationType", &perforation_mode_values, {"Negative", "Positive", "OFF"}, {0, 1, 2},
         &perforation_mode_labels},
        {"overscanOrientation", &film_orientation_values, {"Vertical", "Horizontal"}, {0, 1},
         &film_orientation_labels},
        {"sizeSelector", &lut_size_values, {"Small (17x17x17)", "Normal (33x33x33)"}, {0, 1}, &lut_size_labels},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(*c.values, c.expected_values) << c.choice;
        EXPECT_EQ(*c.actual_labels, c.labels) << c.choice;
    }
    EXPECT_EQ(color_checker_labels, (Labels{"SG140, R0 (Ulvek Lab)", "SG96, R0 (Ulvek Lab)", "CC24 Passport"}));
}

}  // namespace
}  // namespace korvanta
