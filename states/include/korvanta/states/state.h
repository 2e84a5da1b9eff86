#pragma once

/// The complete processing state of one effect instance: a plain value copied freely between
/// the effect controls, the instance, the render processor and the kernels. Its default value
/// supplies every parameter's default.

#include <cereal/cereal.hpp>

#include "korvanta/common/error.h"
#include "korvanta/states/animation.h"
#include "korvanta/states/bloom.h"
#include "korvanta/states/constants.h"
#include "korvanta/states/film.h"
#include "korvanta/states/film_compression.h"
#include "korvanta/states/film_damage.h"
#include "korvanta/states/geometry.h"
#include "korvanta/states/grain.h"
#include "korvanta/states/halation.h"
#include "korvanta/states/input.h"
#include "korvanta/states/output.h"
#include "korvanta/states/overscan.h"
#include "korvanta/states/vignette.h"

#include <cstdint>
#include <iosfwd>
#include <string>

namespace korvanta {

namespace platform {
class User;
}

/// Most tools' structures begin with two flags: `available`, set from the product's tool mask,
/// decides whether the tool's kernel is built at all; `enabled`, the user's switch, whether the
/// built kernel runs.
struct State {
    bool enabled = true;
    states::Input input;
    states::FilmProfile film;
    states::FilmCompression film_compression;
    states::Expand expand;
    states::Print print_options;
    states::Grain grain_options;
    states::Halation halation_options;
    states::Bloom bloom_options;
    states::Vignette vignette_options;
    states::FilmDamage film_damage;
    states::FilmBreath film_breath;
    states::Overscan overscan;
    states::GateWeave gate_weave;
    states::Blur blur;
    states::ColorChecker color_checker;
    states::Output output;
    states::Export export_options;

    /// Writes the state document: one JSON object whose only key, "state", holds a copy of this
    /// state. The text is complete before it reaches `stream`, so a failing stream leaves at
    /// most part of one document there.
    ///
    /// Returns code 400 with the exception's text when writing throws, and code 400 "State
    /// document could not be written" when `stream` is not good after the write and flush.
    Error write_json(std::ostream& stream) const;

    /// The document of a copy whose film, print and camera profiles are resolved for `user`
    /// first, so that it carries the storage folders, local paths and existence flags the LUT
    /// exporter needs. A failing resolution is not reported; the document is written anyway.
    /// An exception of the copy or the resolution (out of memory) gives code 400 with its text.
    Error write_json(std::ostream& stream, const platform::User& user) const;

    /// Resolves the film, print and camera profiles by their ids. Each is resolved even when
    /// an earlier one fails; the result is the first failure. With a `stream_list` (an input
    /// stream list with `index_of_id` and `get`), a non-camera input space is taken afresh
    /// from the list.
    Error resolve_profiles(const platform::User& user);
    template <class StreamList>
    Error resolve_profiles(const platform::User& user, const StreamList* stream_list);

    /// Sets the film profile id and the user's folders, then the record's local path and
    /// whether its LUT file can be read; the storage's error when it has no such profile.
    Error set_film_profile(std::string id, const platform::User& user);
    /// Chooses the print media from the print-LUT catalogue and copies its switches.
    Error set_print_profile(std::string id, const platform::User& user);
    /// Sets the camera profile id; with the camera input space, also the user's folders and the
    /// record from the camera storage (switching the camera on and film compression off).
    Error set_camera_profile(std::string id, const platform::User& user);
    template <class StreamList>
    Error set_camera_profile(std::string id, const platform::User& user, const StreamList* stream_list);

    /// Key order of the document; the members added in later versions come last. Blur and
    /// colour checker are never written.
    template <class Archive>
    void serialize(Archive& archive, std::uint32_t version) {
        archive(cereal::make_nvp("enabled", enabled), cereal::make_nvp("input", input),
                cereal::make_nvp("film", film), cereal::make_nvp("expand", expand),
                cereal::make_nvp("print_options", print_options), cereal::make_nvp("grain_options", grain_options),
                cereal::make_nvp("bloom_options", bloom_options),
                cereal::make_nvp("halation_options", halation_options),
                cereal::make_nvp("vignette_options", vignette_options), cereal::make_nvp("film_breath", film_breath),
                cereal::make_nvp("gate_weave", gate_weave), cereal::make_nvp("output", output),
                cereal::make_nvp("export_options", export_options));
        if (version >= 2) archive(cereal::make_nvp("film_compression", film_compression));
        if (version >= 6) archive(cereal::make_nvp("film_damage", film_damage));
        if (version >= 7) archive(cereal::make_nvp("overscan", overscan));
    }
};

template <class StreamList>
Error State::set_camera_profile(std::string id, const platform::User& user, const StreamList* stream_list) {
    if (input.space.type == StreamSpace::camera_type || stream_list == nullptr) return set_camera_profile(std::move(id), user);
    input.camera.profile.id = std::move(id);
    // An id the list does not hold gives -1, for which the list hands out its default space.
    input.space = stream_list->get(static_cast<std::size_t>(stream_list->index_of_id(input.space.id)));
    return Error(ErrorCode::ok, {});
}

template <class StreamList>
Error State::resolve_profiles(const platform::User& user, const StreamList* stream_list) {
    try {
        Error first = set_film_profile(film.profile.id, user);
        Error print = set_print_profile(print_options.print_media.profile.id, user);
        if (!first) first = std::move(print);
        Error camera = set_camera_profile(input.camera.profile.id, user, stream_list);
        if (!first) first = std::move(camera);
        return first;
    } catch (const std::exception& exception) {
        return Error(ErrorCode::runtime_failure, exception.what());
    }
}

}  // namespace korvanta

CEREAL_CLASS_VERSION(korvanta::State, 7)
