/*
 * Describes the input controls and turns their values into the source colour space, exposure
 * compensation, white balance and defringe settings of `State`. The tool mask decides which groups
 * of controls are defined, and the pointers of those not fetched are tested before use.
 * `update_state` resolves the chosen source id to a stream, and the stream's type then decides how
 * the camera profile and the film compression flag are handled. `changed_param` leaves the state
 * alone and just keeps the source's saved id current.
 */
#include "korvanta/ofx/input_context.h"

#include "korvanta/ofx/tools.h"
#include "korvanta/user/user.h"

namespace korvanta::ofx {
namespace {

constexpr const char* group_name = "inputGroup";
constexpr const char* source_name = "inputSource";
constexpr const char* exposure_name = "cameraExposureComp";
constexpr const char* temperature_name = "inputTemperature";
constexpr const char* tint_name = "inputTint";
constexpr const char* ca_amount_name = "cameraCAReductionAmount";
constexpr const char* ca_details_name = "cameraCAReductionDetails";
constexpr const char* enabled_name = "inputEnabled";
constexpr const char* vendor_name = "inputVendorId";
constexpr const char* model_name = "inputModelId";
constexpr const char* format_name = "inputFormatId";
// The largest `std::size_t`, passed to `get` in place of a real index to ask for the list's
// default entry.
constexpr std::size_t default_entry = static_cast<std::size_t>(-1);

// An id that is not in the list gives a negative index. Any such value, be it -1 or -2, is mapped
// to `default_entry` before the cast, since -2 cast directly would be a different huge number.
const StreamSpace& stream_of(const processor::StreamInput& streams, const std::string& id) {
    const std::int64_t index = streams.index_of_id(id);
    return streams.get(index < 0 ? default_entry : static_cast<std::size_t>(index));
}

}  // namespace

InputContext::InputContext(std::uint32_t tool_mask, std::uint32_t default_on_mask,
                           std::shared_ptr<platform::User> user, OFX::ImageEffect* effect)
    : EffectContext(tool_mask, default_on_mask, std::move(user), effect),
      streams(std::make_shared<processor::video::StreamInputPlugin>()) {
    if (effect_ == nullptr) return;
    enabled_param = fetch<OFX::BooleanParam>(enabled_name);
    ca_amount_param = fetch<OFX::DoubleParam>(ca_amount_name);
    ca_details_param = fetch<OFX::DoubleParam>(ca_details_name);
    source_ = IdChoice(effect_, source_name);
    // A source this list lacks (another product's flags) shows the default; its id stays saved.
    source_.show(streams->get(default_entry).id);
    vendor_param = fetch<OFX::StringParam>(vendor_name);
    model_param = fetch<OFX::StringParam>(model_name);
    format_param = fetch<OFX::StringParam>(format_name);
    exposure_param = fetch<OFX::DoubleParam>(exposure_name);
    temperature_param = fetch<OFX::DoubleParam>(temperature_name);
    tint_param = fetch<OFX::DoubleParam>(tint_name);
    if (exposure_param) exposure_param->setIsSecret(false);
}

void InputContext::describe(OFX::PageParamDescriptor* page, OFX::ImageEffectDescriptor& desc, OFX::ContextEnum) {
    const states::Input& defaults = get_default_state().input;

    auto* group = desc.defineGroupParam(group_name);
    group->setHint("Input");
    group->setLabels("Input", "Input", "Processing Input Timeline");
    if (page) page->addChild(*group);

    // The camera bit gates the source list together with exposure, temperature and tint. Without
    // it there is no source parameter, and `update_state` falls back to the default stream.
    if (tool_mask_ & mask::camera) {
        // The options follow the process-wide flags as they stand when the host describes.
        const processor::video::StreamInputPlugin list;
        auto* source = define_str_choice_param(desc, source_name, "Source", "Choose Source Stream", page, group);
        for (std::size_t i = 0; i < list.size(); ++i) {
            const StreamSpace& entry = list.get(i);
            source->appendOption(entry.id, entry.name);
        }
        source->setDefault(list.get(default_entry).id);
        // The saved id gets the same default as the list, so a new instance starts with the two in
        // agreement.
        IdChoice::describe_saved_id(desc, *source, source_name, "Source", list.get(default_entry).id, group);

        const auto& exposure = defaults.camera.exposure;
        define_double_param(desc, exposure_name, "Exposure Comp.", "Camera Exposure Compensation", page, group,
                            exposure.compensation, exposure.min, exposure.max, 1.0 / exposure.delim);
        define_double_param(desc, temperature_name, "Temperature Comp.", "Source Temperature Compensation", page,
                            group, defaults.wb.temperature.value, defaults.wb.temperature.min,
                            defaults.wb.temperature.max, 1.0);
        define_double_param(desc, tint_name, "Tint Comp.", "Source Tint Compensation", page, group,
                            defaults.wb.tint.value, defaults.wb.tint.min, defaults.wb.tint.max, 1.0);
    }
    if (tool_mask_ & mask::ca_reduction) {
        const auto& ca = defaults.ca_reduction;
        define_double_param(desc, ca_amount_name, "Defringe",
                            "Apply Purple Defringe (Chromatic Aberrations Reduction)", page, group, ca.amount.value,
                            ca.amount.min, ca.amount.max, 1.0);
        define_double_param(desc, ca_details_name, "Defringe Radius",
                            "Apply Purple Defringe (Chromatic Aberrations Details)", page, group, ca.details.value,
                            ca.details.min, ca.details.max, 1.0);
        auto* enabled = desc.defineBooleanParam(enabled_name);
        enabled->setLabels("Defringe Enabled", "Defringe Enabled", "Defringe Enabled");
        // The switch starts on if either the state's default or the product's default-on mask asks
        // for it.
        enabled->setDefault(ca.enabled || (default_on_mask_ & mask::ca_reduction) != 0);
        enabled->setEvaluateOnChange(true);
        enabled->setAnimates(false);
        enabled->setParent(*group);
        if (page) page->addChild(*enabled);
    }
    // Defined outside the mask tests, so these ids exist whatever tools are present. They are
    // persistent but secret: stored with the project without being shown. An empty format id means
    // that no camera profile has been chosen.
    for (const char* name : {vendor_name, model_name, format_name}) {
        auto* id = desc.defineStringParam(name);
        id->setDefault("");
        id->setAnimates(false);
        id->setIsPersistant(true);
        id->setIsSecret(true);
        id->setParent(*group);
        if (page) page->addChild(*id);
    }
}

// Switches off defringe alone; the source and the compensation values keep their settings.
State InputContext::disable(State state, const OFX::InstanceChangedArgs&, const std::string&) {
    if (enabled_param) enabled_param->setValue(false);
    state.input.ca_reduction.enabled = false;
    return state;
}

// The result of `note_change`, which tells whether the user made the edit, is not needed here
// because `update_state` reads the source afresh.
State InputContext::changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) {
    source_.note_change(args, name);
    return state;
}

State InputContext::update_state(State state, const OFX::RenderArguments& args) {
    states::Input& in = state.input;
    const double t = args.time;
    // A missing amount slider means an amount of 0, while a missing radius slider leaves the
    // state's value in place.
    in.ca_reduction.amount.value = ca_amount_param ? static_cast<float>(ca_amount_param->getValueAtTime(t)) : 0.0f;
    if (ca_details_param) in.ca_reduction.details.value = static_cast<float>(ca_details_param->getValueAtTime(t));
    in.ca_reduction.enabled = enabled_param ? enabled_param->getValueAtTime(t) : false;
    if (exposure_param)
        in.camera.exposure.compensation =
            static_cast<float>(exposure_param->getValueAtTime(t)) / in.camera.exposure.delim;
    if (temperature_param) in.wb.temperature.value = static_cast<float>(temperature_param->getValueAtTime(t));
    if (tint_param) in.wb.tint.value = static_cast<float>(tint_param->getValueAtTime(t));
    // `chosen` may return a saved id that this list lacks. `stream_of` then yields the default
    // stream, the same entry the constructor made the list display, so the picture agrees with the
    // control.
    in.space = source_.exists() ? stream_of(*streams, source_.chosen()) : streams->get(default_entry);
    in.second_space = streams->get(default_entry);

    // Depends on `in.space` having been assigned above. A source that is not a camera needs no
    // profile lookup and simply turns film compression on.
    if (in.space.type != StreamSpace::camera_type) {
        state.film.compression_enabled = true;
    } else if (user_) {
        // An empty format marks the camera profile as missing and turns compression on. With a
        // format given, this function does not write the compression flag itself and passes the
        // whole state to `set_camera_profile`. Without a user this branch is not reached, and both
        // the profile and the flag keep their previous values.
        const std::string format = format_param ? format_param->getValue() : std::string();
        if (format.empty()) {
            in.camera.profile.is_exist = false;
            state.film.compression_enabled = true;
        } else {
            // A profile that cannot be resolved leaves the camera profile marked as missing.
            (void)state.set_camera_profile(format, *user_);
        }
    }
    return state;
}

}  // namespace korvanta::ofx
