/*
 * Turns a product's tool mask into its set of controls. One function builds the control for a
 * single tool, or yields null when the mask does not offer it; the other runs through all tools in
 * creation order and files each result under its tool's slot. Creation order and slot order
 * differ, so code that uses the result has to index it by `Tool`.
 */
#include "korvanta/ofx/controls.h"

#include "korvanta/ofx/blur_context.h"
#include "korvanta/ofx/color_checker_context.h"
#include "korvanta/ofx/export_context.h"
#include "korvanta/ofx/bloom_context.h"
#include "korvanta/ofx/grain_context.h"
#include "korvanta/ofx/film_breath_context.h"
#include "korvanta/ofx/film_compression_context.h"
#include "korvanta/ofx/film_damage_context.h"
#include "korvanta/ofx/film_expand_context.h"
#include "korvanta/ofx/film_print_context.h"
#include "korvanta/ofx/film_profile_context.h"
#include "korvanta/ofx/gate_weave_context.h"
#include "korvanta/ofx/halation_context.h"
#include "korvanta/ofx/input_context.h"
#include "korvanta/ofx/monitor_colors_context.h"
#include "korvanta/ofx/output_context.h"
#include "korvanta/ofx/overscan_context.h"
#include "korvanta/ofx/vignette_context.h"

namespace korvanta::ofx {

// Each control gets both complete masks, not just its own bits, because some look further: blur,
// for one, compares the whole default-on mask.
std::shared_ptr<EffectContext> make_control(Tool tool, std::uint32_t tool_mask, std::uint32_t default_on_mask,
                                            const std::shared_ptr<platform::User>& user, OFX::ImageEffect* effect) {
    // Indexes `tool_bits` by the tool before the switch is reached, so the argument has to be one
    // of the enumerated slots.
    if (!offers(tool_mask, tool)) return nullptr;
    switch (tool) {
        case Tool::Input:
            return std::make_shared<InputContext>(tool_mask, default_on_mask, user, effect);
        case Tool::Grain:
            return std::make_shared<GrainContext>(tool_mask, default_on_mask, user, effect);
        case Tool::FilmProfile:
            return std::make_shared<FilmProfileContext>(tool_mask, default_on_mask, user, effect);
        // Offered by any one of three bits: a mask holding only `film_breath` (0x4000) creates
        // this control as well as the film breath one.
        case Tool::FilmPrint:
            return std::make_shared<FilmPrintContext>(tool_mask, default_on_mask, user, effect);
        case Tool::FilmExpand:
            return std::make_shared<FilmExpandContext>(tool_mask, default_on_mask, user, effect);
        case Tool::FilmCompression:
            return std::make_shared<FilmCompressionContext>(tool_mask, default_on_mask, user, effect);
        // The extra argument is true when the blue compensation bit is absent: mask 0x200 passes
        // true, 0x600 passes false.
        case Tool::Halation:
            return std::make_shared<HalationContext>(tool_mask, default_on_mask, user, effect,
                                                     (tool_mask & mask::halation_blue_compensation) == 0);
        case Tool::Bloom:
            return std::make_shared<BloomContext>(tool_mask, default_on_mask, user, effect);
        case Tool::FilmBreath:
            return std::make_shared<FilmBreathContext>(tool_mask, default_on_mask, user, effect);
        case Tool::GateWeave:
            return std::make_shared<GateWeaveContext>(tool_mask, default_on_mask, user, effect);
        case Tool::FilmDamage:
            return std::make_shared<FilmDamageContext>(tool_mask, default_on_mask, user, effect);
        case Tool::MonitorColors:
            return std::make_shared<MonitorColorsContext>(tool_mask, default_on_mask, user, effect);
        case Tool::Overscan:
            return std::make_shared<OverscanContext>(tool_mask, default_on_mask, user, effect);
        case Tool::Vignette:
            return std::make_shared<VignetteContext>(tool_mask, default_on_mask, user, effect);
        case Tool::Output:
            return std::make_shared<OutputContext>(tool_mask, default_on_mask, user, effect);
        case Tool::Export:
            return std::make_shared<ExportContext>(tool_mask, default_on_mask, user, effect);
        case Tool::Blur:
            return std::make_shared<BlurContext>(tool_mask, default_on_mask, user, effect);
        case Tool::ColorChecker:
            return std::make_shared<ColorCheckerContext>(tool_mask, default_on_mask, user, effect);
        // A tool added to the enum without a case here would end up as null, which looks the same
        // as a tool the product does not offer.
        default:
            return nullptr;
    }
}

ControlSlots make_controls(std::uint32_t tool_mask, std::uint32_t default_on_mask,
                           const std::shared_ptr<platform::User>& user, OFX::ImageEffect* effect) {
    ControlSlots slots;
    // `creation_order` names each tool once, so each slot is assigned. Film print, for example, is
    // created third but lands in slot 3, while film expand is created fifth and lands in slot 2.
    for (const Tool tool : creation_order)
        slots[static_cast<std::size_t>(tool)] = make_control(tool, tool_mask, default_on_mask, user, effect);
    // Slots of tools that are not offered hold null, so callers must test a slot before using it.
    return slots;
}

}  // namespace korvanta::ofx
