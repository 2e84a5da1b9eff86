/*
 * Groups the source settings into one tree that a single `Input` call reads or writes through
 * cereal, each nested settings type handling its own keys. Members added later are gated by the
 * document's version and keep their old value when an older document is read. The document
 * identifies the colour space but does not carry its matrices or tables, so those have to be
 * fetched again after a load.
 */
#pragma once

/// The input side of the state: the source's colour space, camera profile and exposure, white
/// balance, chromatic-aberration reduction and developer.

#include <cereal/cereal.hpp>

#include "korvanta/states/clut_file.h"
#include "korvanta/states/records.h"
#include "korvanta/states/stream_space.h"

#include <cstdint>

namespace korvanta::states {

struct Camera {
    struct Exposure {
        bool enabled = true;
        float compensation = 0;
        float min = -3;
        float max = 3;
        float delim = 4;

        // `Exposure` has no registered class version, so cereal passes 0 when saving; the number
        // is ignored here.
        template <class Archive>
        void serialize(Archive& archive, std::uint32_t /*version*/) {
            archive(cereal::make_nvp("enabled", enabled), cereal::make_nvp("compensation", compensation),
                    cereal::make_nvp("min", min), cereal::make_nvp("max", max), cereal::make_nvp("delim", delim));
        }
    };

    bool available = true;
    bool enabled = true;
    // `State::set_camera_profile` replaces the id in every case, but with a stream list and a
    // space type other than 30 it stops there and leaves the rest of the record as it was.
    CLutFile profile;
    Exposure exposure;

    template <class Archive>
    void serialize(Archive& archive, std::uint32_t /*version*/) {
        archive(cereal::make_nvp("enabled", enabled), cereal::make_nvp("profile", profile),
                cereal::make_nvp("exposure", exposure));
    }
};

struct WhiteBalance {
    Range temperature{0, -100, 100, -0.8f, 0.8f};
    Range tint{0, -100, 100, -0.8f, 0.8f};

    template <class Archive>
    void serialize(Archive& archive, std::uint32_t /*version*/) {
        archive(cereal::make_nvp("temperature", temperature), cereal::make_nvp("tint", tint));
    }
};

/// Chromatic-aberration reduction.
struct CAReduction {
    bool available = true;
    bool enabled = false;
    float basic_size = 720;
    Range amount{50, 0, 100, 0, 1};
    Range details{50, 0, 100, 0, 6};

    template <class Archive>
    void serialize(Archive& archive, std::uint32_t /*version*/) {
        archive(cereal::make_nvp("enabled", enabled), cereal::make_nvp("basic_size", basic_size),
                cereal::make_nvp("amount", amount), cereal::make_nvp("details", details));
    }
};

struct Developer {
    bool include = true;  ///< set from the tool mask, like the presence flags of the tools
    bool enabled = false;
    Range contrast{0, -100, 100, -1, 1};
    Range midtone_point{0, -50, 50, -0.5f, 0.5f};
    Range color_contrast{100, 0, 100, 0, 1};
    Range color_boost{0, -100, 100, -1, 1};

    template <class Archive>
    void serialize(Archive& archive, std::uint32_t version) {
        // Saving passes version 2, so "include" is no longer written. Reading a version 1 document
        // still takes it and overwrites what the member held.
        if (version <= 1) archive(cereal::make_nvp("include", include));
        archive(cereal::make_nvp("enabled", enabled), cereal::make_nvp("contrast", contrast),
                cereal::make_nvp("midtone_point", midtone_point), cereal::make_nvp("color_contrast", color_contrast),
                cereal::make_nvp("color_boost", color_boost));
    }
};

struct Input {
    bool available = true;
    bool enabled = false;
    bool precision_half = true;  ///< half-float textures ("Normal - fast") rather than float
    bool space_active = true;
    StreamSpace space;
    StreamSpace second_space;  ///< kept for the input control; never in the document
    Camera camera;
    WhiteBalance wb;
    CAReduction ca_reduction;
    Developer developer;

    /// The stream space is written flat, under dotted keys.
    template <class Archive>
    void serialize(Archive& archive, std::uint32_t version) {
        // Only the two identity flags of the transform are stored, not its matrices, parameters or
        // tables. After a load these still belong to the previous space until
        // `State::resolve_profiles`, given a stream list, fetches the space by `id`, which it does
        // for types other than 30.
        archive(cereal::make_nvp("enabled", enabled), cereal::make_nvp("space.type", space.type),
                cereal::make_nvp("space.id", space.id), cereal::make_nvp("space.name", space.name),
                cereal::make_nvp("space.expandable", space.expandable),
                cereal::make_nvp("space.transform_func.is_identity", space.transform_func.is_identity),
                cereal::make_nvp("space.transform_lut.is_identity", space.transform_lut.is_identity),
                cereal::make_nvp("camera", camera), cereal::make_nvp("ca_reduction", ca_reduction));
        // For example, a version 3 document supplies `wb` and `precision_half` but leaves
        // `space_active` and `developer` untouched; versions 5 to 7 read the same keys as version
        // 4.
        if (version >= 2) archive(cereal::make_nvp("wb", wb));
        if (version >= 3) archive(cereal::make_nvp("precision_half", precision_half));
        if (version >= 4) archive(cereal::make_nvp("space_active", space_active));
        if (version >= 8) archive(cereal::make_nvp("developer", developer));
    }
};

}  // namespace korvanta::states

// Saving uses these numbers, loading the ones stored in the document. A new key needs a higher
// number here and a matching gate, or older JSON documents fail on the missing key.
CEREAL_CLASS_VERSION(korvanta::states::Input, 8)
CEREAL_CLASS_VERSION(korvanta::states::Camera, 2)
CEREAL_CLASS_VERSION(korvanta::states::WhiteBalance, 1)
CEREAL_CLASS_VERSION(korvanta::states::CAReduction, 1)
CEREAL_CLASS_VERSION(korvanta::states::Developer, 2)
