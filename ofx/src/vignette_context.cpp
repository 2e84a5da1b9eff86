/*
 * Connects the vignette controls of the host to the vignette part of the render state. describe
 * declares the sliders, the centre point and the switches, the constructor fetches them by the
 * same names, and update_state samples them for a frame. The centre also depends on the overscan
 * state, since a film turned sideways turns the centre with it, so the overscan fields must be up
 * to date before update_state runs here.
 */
#include "korvanta/ofx/vignette_context.h"

#include "korvanta/ofx/tools.h"

#include "double_rows.h"

namespace korvanta::ofx {
namespace {

constexpr const char* group_name = "vignetteGroup";
constexpr const char* mask_mode_name = "vignetteMaskMode";
constexpr const char* enabled_name = "vignetteEnabled";
constexpr double increment = 1.0;
// The film_orientation value at which update_state rotates the centre.
constexpr int turned_sideways = 1;

// In describe order; the drag flag stands between feather and ratio.
enum SliderRow : std::size_t { exposure, size, feather, ratio };

// The rows must follow the order of SliderRow, which describe uses to pick them, and row i also
// belongs to sliders_[i]. Each lambda leads to the state field that belongs to the slider.
constexpr std::array<detail::DoubleRow, VignetteContext::slider_count> sliders = {{
    {"vignetteExposure", "Exposure", "Apply Vignette Exposure", increment,
     [](State& s) { return detail::field_of(s.vignette_options.exposure); }},
    {"vignetteGradientSize", "Size", "Apply Vignette Size", increment,
     [](State& s) { return detail::field_of(s.vignette_options.gradient); }},
    {"vignetteGradientFeather", "Feather", "Apply Vignette Feather", increment,
     [](State& s) { return detail::field_of(s.vignette_options.gradient_feather); }},
    {"vignetteRatio", "Aspect Ratio", "Apply Vignette Aspect Ratio", increment,
     [](State& s) { return detail::field_of(s.vignette_options.ratio); }},
}};

}  // namespace

VignetteContext::VignetteContext(std::uint32_t tool_mask, std::uint32_t default_on_mask,
                                 std::shared_ptr<platform::User> user, OFX::ImageEffect* effect)
    : EffectContext(tool_mask, default_on_mask, std::move(user), effect) {
    // Without an effect no parameter is fetched; the other methods test each one before use.
    if (effect_ == nullptr) return;
    for (std::size_t i = 0; i < sliders.size(); ++i) sliders_[i] = fetch<OFX::DoubleParam>(sliders[i].name);
    interaction_ = fetch<OFX::BooleanParam>(CentreParams::interaction);
    position_ = fetch<OFX::Double2DParam>(CentreParams::position);
    mask_mode_ = fetch<OFX::BooleanParam>(mask_mode_name);
    enabled_ = fetch<OFX::BooleanParam>(enabled_name);
}

VignetteContext::~VignetteContext() = default;

void VignetteContext::describe(OFX::PageParamDescriptor* page, OFX::ImageEffectDescriptor& desc, OFX::ContextEnum) {
    const State& defaults = get_default_state();
    const states::Vignette& v = defaults.vignette_options;

    auto* group = desc.defineGroupParam(group_name);
    group->setHint("Vignette");
    group->setLabels("Vignette", "Vignette", "Vignette");
    if (page) page->addChild(*group);

    // Three sliders come before the interaction switch and the ratio after it, so the table is not
    // run through in one loop.
    for (const std::size_t row : {exposure, size, feather}) detail::define_row(desc, sliders[row], defaults, page, group);

    auto* interaction = detail::define_switch(desc, CentreParams::interaction, "Interaction", "Interaction",
                                              "Interaction", v.position.in_progress, group);
    // Hidden from the user but still a real parameter: the constructor fetches it and update_state
    // reads it as in_progress.
    interaction->setIsSecret(true);
    if (page) page->addChild(*interaction);

    detail::define_row(desc, sliders[ratio], defaults, page, group);

    auto* position = desc.defineDouble2DParam(CentreParams::position);
    position->setLabels("Center", "Center", "Center");
    position->setHint("Position of Vignette Center");
    position->setDoubleType(OFX::eDoubleTypeXYAbsolute);
    // The default is given as a fraction of the project size, so a coordinate of 0.5 would mean
    // the middle at any resolution.
    position->setDefaultCoordinateSystem(OFX::eCoordinatesNormalised);
    position->setDefault(v.position.coord.x, v.position.coord.y);
    // Asks the host to draw its own handle for the point, where it has one.
    position->setUseHostNativeOverlayHandle(true);
    position->setParent(*group);
    if (page) page->addChild(*position);

    auto* mask_mode = detail::define_switch(desc, mask_mode_name, "Mask Mode", "Mask Mode", "Mask Mode",
                                            v.mask_view.mode, group);
    if (page) page->addChild(*mask_mode);

    // The box starts ticked if either the default state or the vignette bit of default_on_mask_
    // says so.
    auto* enabled = detail::define_switch(desc, enabled_name, "Enabled", "Enabled", "Enabled",
                                          v.enabled || (default_on_mask_ & mask::vignette) != 0, group);
    // Without animation the switch has one value for the whole clip, which is why update_state
    // reads it without a time.
    enabled->setAnimates(false);
    if (page) page->addChild(*enabled);
}

// The parameter is cleared along with the state, otherwise the next update_state would read it as
// on and enable the vignette again.
State VignetteContext::disable(State state, const OFX::InstanceChangedArgs&, const std::string&) {
    if (enabled_) enabled_->setValue(false);
    state.vignette_options.enabled = false;
    return state;
}

// A missing switch counts as false, while a missing centre leaves the coordinates that came in
// with the state.
State VignetteContext::update_state(State state, const OFX::RenderArguments& args) {
    states::Vignette& v = state.vignette_options;
    v.enabled = enabled_ ? enabled_->getValue() : false;
    v.mask_view.mode = mask_mode_ ? mask_mode_->getValue() : false;
    v.position.in_progress = interaction_ ? interaction_->getValueAtTime(args.time) : false;
    detail::write_rows(state, sliders, sliders_, args.time);
    if (position_) {
        const OfxPointD centre = position_->getValueAtTime(args.time);
        const float x = static_cast<float>(centre.x), y = static_cast<float>(centre.y);
        const states::Overscan& overscan = state.overscan;
        // The orientation counts only while overscan is both available and enabled; a stored
        // sideways setting has no effect on the centre otherwise.
        const bool turned = overscan.available && overscan.enabled && overscan.film_orientation == turned_sideways;
        // A quarter turn about the origin: a centre of (0.25, 0.5) becomes (0.5, -0.25) on turned
        // film and stays (0.25, 0.5) otherwise. No offset is added, so a coordinate can become
        // negative.
        v.position.coord = turned ? states::VignettePosition::Coord{y, -x} : states::VignettePosition::Coord{x, y};
    }
    return state;
}

}  // namespace korvanta::ofx
