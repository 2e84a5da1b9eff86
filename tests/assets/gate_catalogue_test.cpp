/*
 * Compares the built-in gate catalogue with a table of expected values, pairing the two by index.
 * Geometry and ids are checked directly, while the pictures are read through their PNG headers and
 * chunk lists. The helpers serve gate shapes and perforations alike, since both kinds of record
 * hold a state, side flags, a parameter and a set of pictures. The last two tests fix what is
 * shared, telling the identity of a picture set apart from the identity of the bytes it shows.
 */
#include "korvanta/assets/gate_catalogue.h"
#include "korvanta/assets/png_info.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace korvanta {
namespace {

// Expected data of one format. The four edges are pixel positions inside a picture of `width` by
// `height`, and each corner of the frame is built from two of them.
struct FormatRow {
    const char* id;
    const char* caption;
    float aspect;
    float width, height, left, right, top, bottom;
    float exposure_offset;
    // Follows the order of the shapes: normal, sharp, rounded, off.
    std::array<float, 4> shape_parameter;
    // Held per row because the third format spells this id with a capital S, and ids are compared
    // exactly.
    const char* sharp_id;
    const char* perforation_name;
    const char* perforation_id;
    // These flags describe the perforations only; the gate shapes are expected to have both sides
    // set in every format.
    bool left_side, right_side;
    std::uint32_t perforation_width;
};

// Rows must stay in catalogue order, as the tests match them by index. The first opening is 3640 -
// 780 = 2860 by 2204 - 50 = 2154 pixels. The aspect is a value of its own and not computed from
// the edges: the fifth row has 1.37 beside 2870 / 2154, about 1.33.
constexpr FormatRow formats[] = {
    {"film_gates_super_8mm_133", "Super 8mm 1.33:1", 1.33f, 4096, 2254, 780, 3640, 50, 2204, 0, {100, 25, 300, 0},
     "film_gate_neat_sharp", "Film Perforations Super 8mm", "film_perforations_super_8mm_133", true, false, 1077},
    {"film_gates_standard_16mm_137", "Standard 16mm 1.37:1", 1.37f, 4096, 2254, 620, 3490, 50, 2204, 0,
     {50, 25, 175, 0}, "film_gate_neat_sharp", "Film Perforation Standard 16mm",
     "film_perforations_standard_16mm_137", true, true, 663},
    {"film_gates_super_16mm_166", "Super 16mm 1.66:1", 1.66f, 4420, 2254, 580, 4260, 50, 2204, 0, {75, 25, 200, 0},
     "film_gate_neat_Sharp", "Film Perforation Ultra 16mm", "film_perforations_standard_16mm_166", true, false, 663},
    {"film_gates_ultra_16mm_185", "Ultra 16mm 1.85:1", 1.85f, 4096, 2254, 380, 3740, 200, 2050, 0, {50, 25, 200, 0},
     "film_gate_neat_sharp", "Film Perforation Ultra 16mm", "film_perforations_ultra_16mm_185", false, true, 663},
    {"film_gates_academy_super_35mm_137", "Super 35mm 1.37:1", 1.37f, 4096, 2254, 620, 3490, 50, 2204, 1,
     {50, 25, 175, 0}, "film_gate_neat_sharp", "Film Perforations Academy Super 35mm",
     "film_perforations_academy_super_35mm_137", true, true, 791},
    {"film_gates_widescreen_35mm_185", "Widescreen 35mm 1.85:1", 1.85f, 4096, 1654, 624, 3490, 36, 1616, 1,
     {50, 25, 175, 0}, "film_gate_neat_sharp", "Film Perforations Widescreen 35mm",
     "film_perforations_widescreen_35mm_185", true, true, 790},
    {"film_gates_ultra_panavision_65mm_276", "Ultra Panavision 65mm 2.76:1", 2.76f, 8400, 2808, 590, 7800, 50, 2750,
     1, {0, 25, 75, 250}, "film_gate_neat_sharp", "Film Perforations Ultra Panavision 65mm",
     "film_perforations_ultra_panavision_65mm_276", true, true, 790},
};

// The coordinates are whole pixel numbers that a float holds exactly, so no tolerance is needed.
void expect_point(const math::float2& p, float x, float y, const std::string& what) {
    EXPECT_EQ(p.x.get(), x) << what;
    EXPECT_EQ(p.y.get(), y) << what;
}

// Every picture: a complete PNG of the set's size, 8-bit RGBA, not interlaced, with a
// physical-size and a text chunk besides the image data.
void expect_pictures(const GateImageSet& set, std::size_t count, std::uint32_t width, std::uint32_t height,
                     const std::string& what) {
    // A failed ASSERT leaves this helper only; the calling test goes on to its next set.
    ASSERT_EQ(set.size(), count) << what;
    for (std::size_t i = 0; i < set.size(); ++i) {
        const auto info = read_png_info(set[i]);
        // Has to come before the reads below, which dereference the result. An unreadable picture
        // ends the check of this set.
        ASSERT_TRUE(info) << what << " " << i;
        EXPECT_EQ(info->width, width) << what << " " << i;
        EXPECT_EQ(info->height, height) << what << " " << i;
        EXPECT_EQ(info->bit_depth, 8) << what;
        EXPECT_EQ(info->colour_type, 6) << what;
        EXPECT_EQ(info->interlace, 0) << what;
        EXPECT_EQ(std::count(info->chunks.begin(), info->chunks.end(), "pHYs"), 1) << what;
        EXPECT_EQ(std::count(info->chunks.begin(), info->chunks.end(), "tEXt"), 1) << what;
    }
}

// Fields that the catalogue is expected to leave alone are compared with a default PatchState
// instead of literals, so a change of those defaults needs no edit here.
void expect_record_state(const states::PatchState& state, const char* name, const char* id) {
    const states::PatchState defaults;
    EXPECT_TRUE(state.enabled);
    EXPECT_EQ(state.name, name);
    EXPECT_EQ(state.id, id);
    EXPECT_EQ(state.reference_size, defaults.reference_size);
    EXPECT_EQ(state.amount_factor, defaults.amount_factor);
    EXPECT_EQ(state.switches, defaults.switches);
    EXPECT_EQ(state.scale.out_max, defaults.scale.out_max);
}

TEST(GateCatalogue, ListsTheSevenFormatsWithTheirGeometry) {
    const auto& catalogue = gate_catalogue();
    // The loop indexes both lists with one counter, so a difference in length must stop the test
    // first.
    ASSERT_EQ(catalogue.size(), std::size(formats));
    for (std::size_t f = 0; f < catalogue.size(); ++f) {
        const auto& row = formats[f];
        const auto& format = catalogue[f];
        SCOPED_TRACE(row.id);
        EXPECT_EQ(format.id, row.id);
        EXPECT_EQ(format.caption, row.caption);
        // All formats carry both tags, which is why asking the repository for both lists each
        // format twice.
        EXPECT_EQ(format.tags, (std::vector<int>{0, 1}));
        EXPECT_EQ(format.aspect_ratio, row.aspect);
        EXPECT_EQ(format.exposure_offset, row.exposure_offset);
        expect_point(format.frame.resolution, row.width, row.height, "resolution");
        // The vertical axis grows downwards: in the first format the top left corner is (780, 50)
        // and the bottom right one (3640, 2204).
        expect_point(format.frame.top_left, row.left, row.top, "top_left");
        expect_point(format.frame.bottom_left, row.left, row.bottom, "bottom_left");
        expect_point(format.frame.bottom_right, row.right, row.bottom, "bottom_right");
        expect_point(format.frame.top_right, row.right, row.top, "top_right");
    }
}

TEST(GateCatalogue, EveryFormatHasFourShapesWithTheirPictures) {
    const char* names[] = {"Neat Normal", "Neat Sharp", "Neat Rounded", "OFF"};
    // The three neat styles have ten variants each, while OFF has a single picture.
    const std::size_t counts[] = {10, 10, 10, 1};
    for (std::size_t f = 0; f < std::size(formats); ++f) {
        const auto& row = formats[f];
        const auto& format = gate_catalogue()[f];
        // Adds the format id to every failure in this pass, including those raised inside the
        // helpers.
        SCOPED_TRACE(row.id);
        // Built anew for each format because the sharp id is taken from the row.
        const char* ids[] = {"film_gate_neat_normal", row.sharp_id, "film_gate_neat_rounded", "film_gate_empty"};
        ASSERT_EQ(format.shapes.size(), 4u);
        for (std::size_t k = 0; k < 4; ++k) {
            const auto& shape = format.shapes[k];
            expect_record_state(shape.state, names[k], ids[k]);
            EXPECT_TRUE(shape.left_side && shape.right_side);
            EXPECT_EQ(shape.shape_parameter, row.shape_parameter[k]);
            // The set is held through a pointer and dereferenced in the next call, so null must
            // end the test here.
            ASSERT_NE(shape.images, nullptr);
            expect_pictures(*shape.images, counts[k], static_cast<std::uint32_t>(row.width),
                            static_cast<std::uint32_t>(row.height), ids[k]);
        }
    }
}

TEST(GateCatalogue, PerforationRecordsShareStateButNotPictures) {
    for (std::size_t f = 0; f < std::size(formats); ++f) {
        const auto& row = formats[f];
        const auto& format = gate_catalogue()[f];
        SCOPED_TRACE(row.id);
        // Walks over the addresses of the two records, so both meet the same expectations without
        // being copied.
        for (const auto* record : {&format.negative_perforation, &format.positive_perforation}) {
            expect_record_state(record->state, row.perforation_name, row.perforation_id);
            EXPECT_EQ(record->left_side, row.left_side);
            EXPECT_EQ(record->right_side, row.right_side);
            EXPECT_EQ(record->shape_parameter, 0.0f);
            ASSERT_NE(record->images, nullptr);
            // A strip has its own width but the full height of the gate picture, for instance 791
            // by 2254 beside 4096 by 2254 in the fifth format.
            expect_pictures(*record->images, 10, row.perforation_width, static_cast<std::uint32_t>(row.height),
                            row.perforation_id);
        }
        // The two records agree in state and sides, yet each must point to its own set; one set
        // used for both would pass the checks above.
        EXPECT_NE(format.negative_perforation.images, format.positive_perforation.images);
    }
}

TEST(GateCatalogue, SetsOfSharedPicturesAreStillSetsOfTheirOwn) {
    const auto& catalogue = gate_catalogue();
    // Format 5 shows format 2's edges; formats 3 and 4 show format 2's perforations.
    EXPECT_NE(catalogue[4].shapes[0].images, catalogue[1].shapes[0].images);
    // Indices count from 0 and the format numbers above from 1, so 4 and 1 are formats 5 and 2.
    // Equal data pointers mean that both sets show the same bytes in memory, not merely equal
    // ones.
    EXPECT_EQ(catalogue[4].shapes[0].images->front().data(), catalogue[1].shapes[0].images->front().data());
    EXPECT_NE(catalogue[2].negative_perforation.images, catalogue[1].negative_perforation.images);
    EXPECT_EQ(catalogue[3].positive_perforation.images->back().data(),
              catalogue[1].positive_perforation.images->back().data());
    // Variants of one style differ.
    EXPECT_FALSE(std::ranges::equal(catalogue[0].shapes[0].images->at(0), catalogue[0].shapes[0].images->at(1)));
}

TEST(GateCatalogue, CopiesShareThePictureSets) {
    // Taken by value on purpose, to see what copying a definition does.
    const OverscanBundleDefinition copy = gate_catalogue()[4];
    EXPECT_EQ(copy.id, gate_catalogue()[4].id);
    EXPECT_EQ(copy.shapes[2].state.id, "film_gate_neat_rounded");
    // Compares pointers: the copy refers to the same set, so copying a definition does not
    // duplicate its pictures.
    EXPECT_EQ(copy.shapes[2].images, gate_catalogue()[4].shapes[2].images);
    EXPECT_EQ(copy.negative_perforation.images, gate_catalogue()[4].negative_perforation.images);
}

}  // namespace
}  // namespace korvanta
