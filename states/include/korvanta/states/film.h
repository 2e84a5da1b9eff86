/*
 * Groups the settings of the film and print stages with the code that stores them. Print is the
 * largest: it nests a second FilmProfile for its print film, plus the colour head and the split
 * toning. One `serialize` per type serves both directions, and members that came with a later
 * layout are archived only from a given class version on. Members left out of `serialize`, such as
 * `available`, keep their current value when a document is read.
 */
#pragma once

/// The film stock and the print: film profile, black and white point expansion, and the print
/// stage with its print film, colour head and split toning.

#include <cereal/cereal.hpp>

#include "korvanta/states/clut_file.h"
#include "korvanta/states/records.h"

#include <cstdint>

namespace korvanta::states {

/// A film profile selection; also the print film (`Print::print_media`).
struct FilmProfile {
    bool available = true;
    bool enabled = true;
    bool compensate_paper = false;
    float iso_index = 0;
    Range aux_range{100, 0, 100, 0, 1};
    bool compression_enabled = true;
    Range compression_impact{100, 0, 100, 0, 1};
    float aux_value = 0;
    CLutFile profile;

    // `aux_range` and `aux_value` are not archived. cereal stores a class version once per type
    // and document, so the film's profile and `Print::print_media` are read with the same number.
    template <class Archive>
    void serialize(Archive& archive, std::uint32_t version) {
        archive(cereal::make_nvp("enabled", enabled), cereal::make_nvp("iso_index", iso_index),
                cereal::make_nvp("compression_impact", compression_impact),
                cereal::make_nvp("compression_enabled", compression_enabled), cereal::make_nvp("profile", profile));
        // A version 1 document has no such name and asking for it would throw, so
        // `compensate_paper` then keeps the value the object already had.
        if (version >= 2) archive(cereal::make_nvp("compensate_paper", compensate_paper));
    }
};

/// A low and a high clipping level.
struct Clipping {
    float low = 0.001f;
    float high = 0.001f;

    template <class Archive>
    void serialize(Archive& archive) {
        archive(cereal::make_nvp("low", low), cereal::make_nvp("high", high));
    }
};

/// Black and white point expansion.
struct Expand {
    // Has no `serialize` of its own: Expand writes both members into its own object under the keys
    // "value.mode" and "value.impact", where the dot is simply part of the name. Giving this
    // struct a node of its own would change the document layout.
    struct Value {
        std::int32_t mode = 0;
        float impact = 1;
    };

    bool available = true;
    bool enabled = true;
    bool auto_enabled = false;
    Cut blacks{0, -20, 30};
    Cut whites{100, 30, 120};
    Value value;
    Clipping clipping;

    template <class Archive>
    void serialize(Archive& archive, std::uint32_t /*version*/) {
        archive(cereal::make_nvp("enabled", enabled), cereal::make_nvp("auto_enabled", auto_enabled),
                cereal::make_nvp("blacks", blacks), cereal::make_nvp("whites", whites),
                cereal::make_nvp("value.mode", value.mode), cereal::make_nvp("value.impact", value.impact),
                cereal::make_nvp("clipping", clipping));
    }
};

/// The print stage's colour head.
struct ColorHead {
    // Its `serialize` takes a version but no registration for it stands below, so cereal's
    // default, 0, applies.
    struct Blending {
        std::int32_t mode = 0;
        Range opacity{100, 0, 100, 0, 1};

        template <class Archive>
        void serialize(Archive& archive, std::uint32_t /*version*/) {
            archive(cereal::make_nvp("mode", mode), cereal::make_nvp("opacity", opacity));
        }
    };

    bool available = true;
    bool enabled = false;
    Range yellow{0, -50, 50, -1, 1};
    Range magenta{0, -50, 50, -1, 1};
    Range cyan{0, -50, 50, -1, 1};
    Range preserve_exposure{100, 0, 100, 0, 1};
    Blending blending;
    bool preserve_density = false;
    bool colors_gang = false;

    template <class Archive>
    void serialize(Archive& archive, std::uint32_t /*version*/) {
        archive(cereal::make_nvp("enabled", enabled), cereal::make_nvp("yellow", yellow),
                cereal::make_nvp("magenta", magenta), cereal::make_nvp("cyan", cyan),
                cereal::make_nvp("preserve_exposure", preserve_exposure), cereal::make_nvp("blending", blending),
                cereal::make_nvp("preserve_density", preserve_density), cereal::make_nvp("colors_gang", colors_gang));
    }
};

struct SplitToning {
    bool enabled = false;
    Range shadows{0, -100, 100, -0.8f, 0.8f};
    Range midtones{0, -100, 100, -0.65f, 0.65f};
    Range highlights{0, -100, 100, -0.8f, 0.8f};

    template <class Archive>
    void serialize(Archive& archive, std::uint32_t /*version*/) {
        archive(cereal::make_nvp("enabled", enabled), cereal::make_nvp("shadows", shadows),
                cereal::make_nvp("midtones", midtones), cereal::make_nvp("highlights", highlights));
    }
};

struct Print {
    bool available = true;
    bool enabled = true;
    bool cineon_print_space = false;
    // FilmProfile starts with compression on, the print film with it off. Documents below version
    // 3 carry no `print_media`, so a fresh Print read from one keeps this default. Building the
    // value in the initialiser also keeps the profile's all-ones `id_hash`, because only
    // constructors of CLutFile are involved, not its assignment.
    FilmProfile print_media = [] {
        FilmProfile media;
        media.compression_enabled = false;
        return media;
    }();
    float print_density = 4;
    float exposure = 0;
    Range tonal_contrast{0, -50, 50, -0.5f, 0.5f};
    Range color_density{0, -100, 100, -1, 1};
    Range saturation{100, 0, 100, 0, 1};
    bool print_film_emulation = false;
    std::int32_t print_model = 200;
    ColorHead color_head;
    SplitToning toning;

    template <class Archive>
    void serialize(Archive& archive, std::uint32_t version) {
        archive(cereal::make_nvp("enabled", enabled), cereal::make_nvp("print_density", print_density),
                cereal::make_nvp("exposure", exposure), cereal::make_nvp("tonal_contrast", tonal_contrast),
                cereal::make_nvp("color_density", color_density), cereal::make_nvp("saturation", saturation),
                cereal::make_nvp("print_film_emulation", print_film_emulation),
                cereal::make_nvp("print_model", print_model), cereal::make_nvp("color_head", color_head));
        // Each step adds what its version introduced. A version 2 document supplies
        // `cineon_print_space` but leaves `print_media` and `toning` untouched, so read into a
        // fresh Print if those should hold defaults. When writing, the version is the registered
        // 5, so all three are stored.
        if (version >= 2) archive(cereal::make_nvp("cineon_print_space", cineon_print_space));
        if (version >= 3) archive(cereal::make_nvp("print_media", print_media));
        if (version >= 4) archive(cereal::make_nvp("toning", toning));
    }
};

}  // namespace korvanta::states

// These numbers are what `serialize` receives when writing, so none may be lower than a version
// its type tests for, or that member would never be stored. A new member needs a number not yet
// used: for Print, raise 5 to 6 and test `version >= 6`, because existing version 5 documents lack
// the name.
CEREAL_CLASS_VERSION(korvanta::states::FilmProfile, 3)
CEREAL_CLASS_VERSION(korvanta::states::Expand, 2)
CEREAL_CLASS_VERSION(korvanta::states::Print, 5)
CEREAL_CLASS_VERSION(korvanta::states::ColorHead, 2)
CEREAL_CLASS_VERSION(korvanta::states::SplitToning, 2)
