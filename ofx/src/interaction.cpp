/*
 * Connects an OFX effect instance to its tool controls and guards two copies of the state with one
 * lock. `param_state_` holds what the controls read from the parameters; `render_state_` is a copy
 * of it with the time curves applied. Renders and parameter changes both pass the parameter state
 * through the controls in `update_list_` order, each control receiving what the earlier ones
 * wrote, and then rebuild the render state. Buttons that open companion applications are handled
 * first in `changedParam`.
 */
#include "korvanta/ofx/interaction.h"

#include "korvanta/ofx/common_params.h"
#include "korvanta/ofx/launches.h"
#include "korvanta/user/user.h"

namespace korvanta::ofx {
namespace {

constexpr const char* export_button_name = "exportButton";

bool is_download_button(const std::string& name) {
    return name == "filmDownloadButton" || name == "printDownloadButton" || name == "cameraDownloadButton" ||
           name == "updateButton";
}

}  // namespace

// A filled control slot makes a tool available, while mask bits settle the parts inside the input
// and print tools. `bit` is true when at least one of the given bits is set, so `mask::print |
// mask::film_breath` matches with just one of them.
void write_availability(State& s, const ControlSlots& controls, std::uint32_t tool_mask) {
    auto present = [&](Tool tool) { return slot(controls, tool) != nullptr; };
    auto bit = [&](std::uint32_t bits) { return (tool_mask & bits) != 0; };

    if (present(Tool::Input)) {
        s.input.enabled = true;
        s.input.camera.available = bit(mask::camera);
        s.input.ca_reduction.available = bit(mask::ca_reduction);
    } else {
        s.input.available = false;
    }
    s.input.developer.include = bit(mask::developer);
    s.film.available = present(Tool::FilmProfile);
    s.film_compression.available = present(Tool::FilmCompression);
    s.expand.available = present(Tool::FilmExpand);
    if (present(Tool::FilmPrint)) {
        s.print_options.available = bit(mask::print | mask::film_breath);
        s.print_options.color_head.available = bit(mask::color_head | mask::film_breath);
        s.print_options.print_media.available = bit(mask::print_media);
    } else {
        s.print_options.available = false;
        s.print_options.color_head.available = false;
        s.print_options.print_media.available = false;
    }
    s.output.false_colors.available = present(Tool::MonitorColors);
    s.grain_options.available = present(Tool::Grain);
    s.halation_options.available = present(Tool::Halation);
    s.bloom_options.available = present(Tool::Bloom);
    s.vignette_options.available = present(Tool::Vignette);
    s.film_breath.available = present(Tool::FilmBreath);
    // With a FilmBreath control but no FilmPrint control, print was marked unavailable above, so
    // it ends with `enabled` false and `available` true, and print media stays unavailable. The
    // tests must come before `available` is overwritten, or `enabled` would never be cleared.
    if (present(Tool::FilmBreath)) {
        // Film breath runs through the print stage: open it, switched off unless print offers it.
        if (!s.print_options.available) s.print_options.enabled = false;
        s.print_options.available = true;
        if (!s.print_options.color_head.available) s.print_options.color_head.enabled = false;
        s.print_options.color_head.available = true;
    }
    s.gate_weave.available = present(Tool::GateWeave);
    s.film_damage.available = present(Tool::FilmDamage);
    s.overscan.available = present(Tool::Overscan);
    s.output.available = present(Tool::Output);
    s.blur.available = present(Tool::Blur);
    s.color_checker.available = present(Tool::ColorChecker);
}

Interaction::Interaction(OfxImageEffectHandle handle, std::shared_ptr<platform::User> user, std::string label,
                         std::uint32_t tool_mask, std::uint32_t default_on_mask, std::string prefix)
    : OFX::ImageEffect(handle),
      tool_mask_(tool_mask),
      default_on_mask_(default_on_mask),
      label_(std::move(label)),
      user_(std::move(user)),
      prefix_(std::move(prefix)) {
    // The controls come first because availability is worked out from their slots. They receive
    // `this` so that they can fetch their parameters.
    controls_ = make_controls(tool_mask_, default_on_mask_, user_, this);
    write_availability(render_state_, controls_, tool_mask_);
    // Slots of absent tools are copied as null, which is why the loops over this list test each
    // entry.
    for (std::size_t i = 0; i < tool_count; ++i) update_list_[i] = slot(controls_, update_order[i]);

    if (paramExists(common::precision_name)) precision_param_ = fetchStrChoiceParam(common::precision_name);
    if (paramExists(common::all_disable_name)) all_disable_button_ = fetchPushButtonParam(common::all_disable_name);

    output_clip_ = fetchClip(kOfxImageEffectOutputClipName);
    source_clip_ = fetchClip(kOfxImageEffectSimpleSourceClipName);

    // Set before the copy so that both states start with it: `update_state` rebuilds the render
    // state from `param_state_` and would lose a value held in `render_state_` alone.
    render_state_.input.precision_half = is_precision_half();
    param_state_ = render_state_;
    update_state(OFX::RenderArguments{});
}

Interaction::~Interaction() = default;

// An effect without the precision parameter counts as not using half precision.
bool Interaction::is_precision_half() const {
    return precision_param_ != nullptr && precision_param_->getValue() == common::precision_half;
}

// Changes `render_state_` in place. Both callers hold `lock_` and have just refreshed it from
// `param_state_`, so offsets do not pile up.
void Interaction::apply_time_curves() { curves_.apply(render_state_); }

void Interaction::update_state(const OFX::RenderArguments& args) {
    std::lock_guard lock(lock_);
    for (const auto& control : update_list_)
        if (control) param_state_ = control->update_state(std::move(param_state_), args);
    render_state_ = param_state_;
    apply_time_curves();
}

// The controls work on the parameter state: the render state carries the time curves' offsets of
// the last frame, which must never become parameter values (they would add up frame after frame).
// A companion application runs without the instance lock: renders go on while it is open.
void Interaction::changedParam(const OFX::InstanceChangedArgs& args, const std::string& name) {
    // Called before `lock_` is taken, since the LUT generator reads the state through
    // `get_render_state`, which takes the lock itself.
    if (name == export_button_name) {
        open_lut_generator(*this);
    } else if (is_download_button(name)) {
        open_profile_fetcher(*this);
        std::lock_guard lock(lock_);
        for (const auto& control : update_list_)
            if (control) param_state_ = control->refresh_profiles(std::move(param_state_), args, name);
    }
    std::lock_guard lock(lock_);
    // Answers the user's press alone, not a change with another reason. The name still goes on to
    // `changed_param` below.
    if (name == common::all_disable_name && args.reason == OFX::eChangeUserEdit) {
        for (const auto& control : update_list_)
            if (control) param_state_ = control->disable(std::move(param_state_), args, name);
    }
    param_state_.input.precision_half = is_precision_half();
    for (const auto& control : update_list_)
        if (control) param_state_ = control->changed_param(std::move(param_state_), args, name);
    render_state_ = param_state_;
    apply_time_curves();
}

// Hands out a copy made under the lock, so the caller can work on it at leisure while renders go
// on changing the original.
State Interaction::get_render_state() const {
    std::lock_guard lock(lock_);
    return render_state_;
}

State Interaction::get_param_state() const {
    std::lock_guard lock(lock_);
    return param_state_;
}

}  // namespace korvanta::ofx
