// Version gates: the keys a structure writes at each class version, what reading a document of
// an older version leaves alone, and reading back what was written.

#include "document_support.h"
#include "korvanta/states/state.h"

#include <cereal/archives/json.hpp>
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvanta {
namespace {

using testing::keys_of;
using testing::write_document_at;
using Keys = std::vector<std::string>;

const Keys input_base{"cereal_class_version",
                      "enabled",
                      "space.type",
                      "space.id",
                      "space.name",
                      "space.expandable",
                      "space.transform_func.is_identity",
                      "space.transform_lut.is_identity",
                      "camera",
                      "ca_reduction"};
const Keys state_base{"cereal_class_version", "enabled",          "input",         "film",
                      "expand",               "print_options",    "grain_options", "bloom_options",
                      "halation_options",     "vignette_options", "film_breath",   "gate_weave",
                      "output",               "export_options"};
const Keys print_base{"cereal_class_version", "enabled",
                      "print_density",        "exposure",
                      "tonal_contrast",       "color_density",
                      "saturation",           "print_film_emulation",
                      "print_model",          "color_head"};
const Keys grain_base{"cereal_class_version", "scale",        "enabled",  "canvas_size", "amount",
                      "shadows",              "midtones",     "highlights", "color",     "cluster_size",
                      "rotation",             "is_colored",   "is_clustered"};
const Keys halation_base{"cereal_class_version", "enabled",  "basic_size",        "mask_view",
                         "exposure",             "local_diffusion", "hue",        "power",
                         "blue_compensation",    "global_diffusion", "opacity"};
const Keys export_base{"cereal_class_version", "options.resolution", "enabled.grain",
                       "enabled.bloom",        "enabled.halation",   "enabled.vignette",
                       "enabled.auto_expand",  "enabled.film_breath", "enabled.gate_weave",
                       "enabled.camera_profile"};

Keys operator+(Keys keys, const Keys& more) {
    keys.insert(keys.end(), more.begin(), more.end());
    return keys;
}

TEST(VersionsTest, KeysWrittenAtEachClassVersion) {
    struct Case {
        const char* name;
        std::string document;
        Keys expected;
    };
    const State d;
    const Case cases[] = {
        {"state v1", write_document_at(d, "x", 1), state_base},
        {"state v2", write_document_at(d, "x", 2), state_base + Keys{"film_compression"}},
        {"state v6", write_document_at(d, "x", 6), state_base + Keys{"film_compression", "film_damage"}},
        {"state v7", write_document_at(d, "x", 7), state_base + Keys{"film_compression", "film_damage", "overscan"}},
        {"input v1", write_document_at(d.input, "x", 1), input_base},
        {"input v2", write_document_at(d.input, "x", 2), input_base + Keys{"wb"}},
        {"input v3", write_document_at(d.input, "x", 3), input_base + Keys{"wb", "precision_half"}},
        {"input v4", write_document_at(d.input, "x", 4), input_base + Keys{"wb", "precision_half", "space_active"}},
        {"input v7", write_document_at(d.input, "x", 7), input_base + Keys{"wb", "precision_half", "space_active"}},
        {"input v8", write_document_at(d.input, "x", 8),
         input_base + Keys{"wb", "precision_half", "space_active", "developer"}},
        {"developer v1", write_document_at(d.input.developer, "x", 1),
         {"cereal_class_version", "include", "enabled", "contrast", "midtone_point", "color_contrast", "color_boost"}},
        {"developer v2", write_document_at(d.input.developer, "x", 2),
         {"cereal_class_version", "enabled", "contrast", "midtone_point", "color_contrast", "color_boost"}},
        {"film v1", write_document_at(d.film, "x", 1),
         {"cereal_class_version", "enabled", "iso_index", "compression_impact", "compression_enabled", "profile"}},
        {"film v3", write_document_at(d.film, "x", 3),
         {"cereal_class_version", "enabled", "iso_index", "compression_impact", "compression_enabled", "profile",
          "compensate_paper"}},
        {"print v1", write_document_at(d.print_options, "x", 1), print_base},
        {"print v2", write_document_at(d.print_options, "x", 2), print_base + Keys{"cineon_print_space"}},
        {"print v3", write_document_at(d.print_options, "x", 3),
         print_base + Keys{"cineon_print_space", "print_media"}},
        {"print v5", write_document_at(d.print_options, "x", 5),
         print_base + Keys{"cineon_print_space", "print_media", "toning"}},
        {"grain v1", write_document_at(d.grain_options, "x", 1), grain_base},
        {"grain v2", write_document_at(d.grain_options, "x", 2),
         grain_base + Keys{"resolution_factor", "resolution_type"}},
        {"grain v5", write_document_at(d.grain_options, "x", 5),
         grain_base + Keys{"resolution_factor", "resolution_type", "type"}},
        {"halation v1", write_document_at(d.halation_options, "x", 1), halation_base},
        {"halation v3", write_document_at(d.halation_options, "x", 3), halation_base + Keys{"smoothness"}},
        {"output v1", write_document_at(d.output, "x", 1), {"cereal_class_version", "false_colors", "opacity"}},
        {"output v2", write_document_at(d.output, "x", 2),
         {"cereal_class_version", "false_colors", "opacity", "space_active"}},
        {"output v4", write_document_at(d.output, "x", 4),
         {"cereal_class_version", "false_colors", "opacity", "space_active", "clipping_colors"}},
        {"false colours v1", write_document_at(d.output.false_colors, "x", 1), {"cereal_class_version", "enabled"}},
        {"false colours v3", write_document_at(d.output.false_colors, "x", 3),
         {"cereal_class_version", "enabled", "scale_enabled"}},
        {"export v2", write_document_at(d.export_options, "x", 2), export_base},
        {"export v3", write_document_at(d.export_options, "x", 3),
         export_base + Keys{"enabled.film_damage", "enabled.film_compression", "enabled.developer"}},
        {"export v4", write_document_at(d.export_options, "x", 4),
         export_base + Keys{"enabled.film_damage", "enabled.film_compression", "enabled.developer",
                            "enabled.overscan"}},
    };
    for (const Case& c : cases) EXPECT_EQ(keys_of(c.document, "x"), c.expected) << c.name;
}

// A state whose every gated member differs from its default, so that a read that skips a
// gated member shows.
State changed_state() {
    State s;
    s.enabled = false;
    s.input.enabled = true;
    s.input.precision_half = false;
    s.input.space_active = false;
    s.input.space.type = StreamSpace::camera_type;
    s.input.space.id = "camera";
    s.input.space.name = "Choose Camera";
    s.input.space.expandable = true;
    s.input.space.transform_func.is_identity = false;
    s.input.camera.enabled = false;
    s.input.camera.profile.set_id("sony-a7", "/camera/sony.clut");
    s.input.camera.profile.storage_dir_path = "/data";
    s.input.camera.exposure.compensation = 1.5f;
    s.input.wb.temperature.value = 33;
    s.input.ca_reduction.details.value = 7;
    s.input.developer.include = false;
    s.input.developer.enabled = true;
    s.input.developer.contrast.value = -20;
    s.film.compensate_paper = true;
    s.film.iso_index = 2;
    s.film.profile.set_id("kodak-vision3-250d", "/film/k.clut");
    s.film.profile.is_exist = true;
    s.expand.value.mode = 1;
    s.expand.clipping.high = 0.25f;
    s.expand.whites.value = 110;
    s.print_options.cineon_print_space = true;
    s.print_options.print_media.enabled = false;
    s.print_options.print_media.profile.set_id("cineon:film-log", "");
    s.print_options.print_model = 201;
    s.print_options.color_head.blending.mode = 2;
    s.print_options.toning.enabled = true;
    s.print_options.toning.midtones.value = 10;
    s.grain_options.scale.value = 12;
    s.grain_options.resolution_factor.value = 50;
    s.grain_options.resolution_type = 1;
    s.grain_options.type = 1;
    s.grain_options.amount.value = 70;
    s.halation_options.enabled = true;
    s.halation_options.smoothness.value = 30;
    s.halation_options.exposure.low.value = 5;
    s.bloom_options.bloom.thresholds.upper_value = 90;
    s.bloom_options.mask_view.mode = true;
    s.vignette_options.position.coord = {0.25f, -0.5f};
    s.vignette_options.exposure.value = 1;
    s.film_breath.period = 5;
    s.film_breath.contrast.impact.value = 40;
    s.gate_weave.translate_x = 0.125f;
    s.gate_weave.rotate.impact.value = 60;
    s.output.space_active = false;
    s.output.false_colors.scale_enabled = false;
    s.output.clipping_colors.enabled = true;
    s.export_options.options.resolution = 0;
    s.export_options.enabled.film_damage = true;
    s.export_options.enabled.overscan = true;
    s.export_options.enabled.developer = false;
    s.film_compression.enabled = true;
    s.film_compression.white_point.value = 90;
    return s;
}

std::string document_of(const State& state) {
    std::ostringstream stream;
    EXPECT_FALSE(state.write_json(stream));
    return stream.str();
}

TEST(VersionsTest, ReadingBackWhatWasWrittenGivesTheSameDocument) {
    const State written = changed_state();
    const std::string document = document_of(written);
    State read;
    testing::read_document(document, "state", read);
    EXPECT_EQ(document_of(read), document);
    EXPECT_EQ(read.input.camera.profile.id_hash, written.input.camera.profile.id_hash);
    EXPECT_EQ(read.input.space.type, StreamSpace::camera_type);
    EXPECT_EQ(read.vignette_options.position.coord.y, -0.5f);
    EXPECT_EQ(read.export_options.enabled.overscan, true);
}

TEST(VersionsTest, ReadingAnOlderVersionLeavesGatedMembersAsTheyWere) {
    const State source = changed_state();
    State target = changed_state();
    testing::read_document(write_document_at(State{}, "x", 1), "x", target);
    EXPECT_EQ(target.film_compression.white_point.value, 90);  // gated at 2: kept
    EXPECT_TRUE(target.enabled);                                 // read from the document

    State input_target = changed_state();
    input_target.input.wb.temperature.value = -1;
    input_target.input.precision_half = true;
    input_target.input.developer.contrast.value = -2;
    testing::read_document(write_document_at(source.input, "x", 2), "x", input_target.input);
    EXPECT_EQ(input_target.input.wb.temperature.value, 33);        // read from version 2
    EXPECT_TRUE(input_target.input.precision_half);                // gated at 3: kept
    EXPECT_EQ(input_target.input.developer.contrast.value, -2);    // gated at 8: kept

    states::Halation halation = source.halation_options;
    halation.smoothness.value = -3;
    testing::read_document(write_document_at(source.halation_options, "x", 1), "x", halation);
    EXPECT_EQ(halation.smoothness.value, -3);
    EXPECT_EQ(halation.exposure.low.value, 5);

    states::Print print;
    testing::read_document(write_document_at(source.print_options, "x", 2), "x", print);
    EXPECT_TRUE(print.cineon_print_space);
    EXPECT_TRUE(print.print_media.enabled);  // gated at 3: kept
    EXPECT_FALSE(print.toning.enabled);      // gated at 4: kept

    states::Developer developer;
    developer.include = true;
    testing::read_document(write_document_at(source.input.developer, "x", 1), "x", developer);
    EXPECT_FALSE(developer.include);  // only version 1 documents carry it
    developer.include = true;
    testing::read_document(write_document_at(source.input.developer, "x", 2), "x", developer);
    EXPECT_TRUE(developer.include);

    states::Export exported;
    testing::read_document(write_document_at(source.export_options, "x", 3), "x", exported);
    EXPECT_TRUE(exported.enabled.film_damage);
    EXPECT_FALSE(exported.enabled.overscan);
}

TEST(VersionsTest, GrainReadsFromItsDefaultsAndKeepsItsBounds) {
    states::Grain document_grain;
    document_grain.scale = {10, 0, 200, 0, 1};
    document_grain.resolution_factor = {40, 0, 200, 0, 1};
    document_grain.amount = {30, 0, 60};  // bounds of a Bounded are read as written
    document_grain.resolution_type = 2;
    document_grain.type = 1;
    document_grain.available = false;

    states::Grain grain;
    testing::read_document(testing::write_document(document_grain, "x"), "x", grain);
    EXPECT_EQ(grain.scale.value, 10);
    EXPECT_EQ(grain.scale.min, 1);
    EXPECT_EQ(grain.scale.max, 48);
    EXPECT_EQ(grain.scale.out_min, 1);
    EXPECT_EQ(grain.scale.out_max, 2.5f);
    EXPECT_EQ(grain.resolution_factor.value, 40);
    EXPECT_EQ(grain.resolution_factor.min, 100);
    EXPECT_EQ(grain.resolution_factor.max, 0);
    EXPECT_EQ(grain.resolution_factor.out_min, 0.1f);
    EXPECT_EQ(grain.resolution_factor.out_max, 16);
    EXPECT_EQ(grain.amount.max, 60);
    EXPECT_EQ(grain.type, 1);
    EXPECT_TRUE(grain.available);  // not in the document: the default

    // A version 1 document lacks the later members: they are the defaults, whatever was there.
    states::Grain old = grain;
    testing::read_document(write_document_at(document_grain, "x", 1), "x", old);
    EXPECT_EQ(old.resolution_factor.value, 75);
    EXPECT_EQ(old.resolution_type, 0);
    EXPECT_EQ(old.type, 0);
    EXPECT_EQ(old.scale.value, 10);
}

// A copy of `document` with the key `from` renamed to `to`.
std::string with_key_renamed(std::string document, const std::string& from, const std::string& to) {
    const auto at = document.find("\"" + from + "\"");
    if (at == std::string::npos) throw std::runtime_error("no key " + from);
    return document.replace(at, from.size() + 2, "\"" + to + "\"");
}

TEST(VersionsTest, MissingKeyFailsTheRead) {
    const std::string halation_document =
        with_key_renamed(testing::write_document(states::Halation{}, "x"), "hue", "hux");
    states::Halation halation;
    EXPECT_THROW(testing::read_document(halation_document, "x", halation), cereal::Exception);

    // A Grain is reset to its defaults before anything is read, so a failed read leaves no
    // member of what it held before behind the failing key.
    states::Grain written;
    written.rotation = 2;
    const std::string grain_document = with_key_renamed(testing::write_document(written, "x"), "rotation", "spin");
    states::Grain grain;
    grain.type = 1;
    grain.resolution_type = 3;
    grain.available = false;
    EXPECT_THROW(testing::read_document(grain_document, "x", grain), cereal::Exception);
    EXPECT_EQ(grain.type, 0);
    EXPECT_EQ(grain.resolution_type, 0);
    EXPECT_EQ(grain.rotation, 1.0f);
    EXPECT_TRUE(grain.available);
}

}  // namespace
}  // namespace korvanta
