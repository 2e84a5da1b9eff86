/*
 * Exposes film compression as four sliders and a switch, and copies them into
 * state.film_compression for a render. The slider table holds the name, texts, step and target
 * field of a row; describe declares from it, the constructor fetches by it and update_state hands
 * it to write_rows together with the fetched parameters.
 */
#include "korvanta/ofx/film_compression_context.h"

#include "korvanta/ofx/tools.h"

#include "double_rows.h"

namespace korvanta::ofx {
namespace {

constexpr const char* group_name = "filmCompressionGroup";
constexpr const char* enabled_name = "filmCompressionGroupEnabled";
// Widened from a float, so the step is about 0.1000000015 rather than the double 0.1.
constexpr double increment = static_cast<double>(0.1f);

// The label is also the hint.
constexpr std::array<detail::DoubleRow, 4> sliders = {{
    {"compressionLevel", "Impact", "Impact", increment,
     [](State& s) { return detail::field_of(s.film_compression.impact); }},
    {"compressionWhitePoint", "White Point", "White Point", increment,
     [](State& s) { return detail::field_of(s.film_compression.white_point); }},
    {"compressionToneRange", "Tonal Range", "Tonal Range", increment,
     [](State& s) { return detail::field_of(s.film_compression.range); }},
    {"compressionPreserveSaturation", "Color Density", "Color Density", increment,
     [](State& s) { return detail::field_of(s.film_compression.color_density); }},
}};

}  // namespace

FilmCompressionContext::FilmCompressionContext(std::uint32_t tool_mask, std::uint32_t default_on_mask,
                                               std::shared_ptr<platform::User> user, OFX::ImageEffect* effect)
    : EffectContext(tool_mask, default_on_mask, std::move(user), effect) {
    if (effect_ == nullptr) return;
    enabled_ = fetch<OFX::BooleanParam>(enabled_name);
    // Parameter i belongs to table row i; update_state passes both arrays to write_rows and relies
    // on that pairing.
    for (std::size_t i = 0; i < sliders.size(); ++i) sliders_[i] = fetch<OFX::DoubleParam>(sliders[i].name);
}

void FilmCompressionContext::describe(OFX::PageParamDescriptor* page, OFX::ImageEffectDescriptor& desc,
                                      OFX::ContextEnum) {
    const State& defaults = get_default_state();
    auto* group = desc.defineGroupParam(group_name);
    group->setHint("Film Compression");
    group->setLabels("Film Compression", "Film Compression", "Processing Film Compression");
    group->setOpen(false);
    // Without the tool in the mask, the closed group is declared with no sliders or switch in it.
    if ((tool_mask_ & mask::film_compression) == 0) return;

    for (const detail::DoubleRow& row : sliders) detail::define_row(desc, row, defaults, page, group);
    // Film compression starts off whatever the product switches on by default.
    auto* enabled = detail::define_switch(desc, enabled_name, "Enabled", "Enabled", "Enabled",
                                          defaults.film_compression.enabled, group);
    enabled->setAnimates(false);
    // define_switch is not given the page, so the switch is added here; page may be null.
    if (page) page->addChild(*enabled);
}

State FilmCompressionContext::disable(State state, const OFX::InstanceChangedArgs&, const std::string&) {
    // The parameter keeps later update_state calls from switching the tool back on, while the
    // state field makes the returned state off at once.
    if (enabled_) enabled_->setValue(false);
    state.film_compression.enabled = false;
    return state;
}

State FilmCompressionContext::update_state(State state, const OFX::RenderArguments& args) {
    // An absent switch counts as off, whatever the incoming state says.
    state.film_compression.enabled = enabled_ ? enabled_->getValueAtTime(args.time) : false;
    detail::write_rows(state, sliders, sliders_, args.time);
    return state;
}

}  // namespace korvanta::ofx
