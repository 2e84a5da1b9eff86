#pragma once

/// The film damage tool's control: the global parameters, the bundle's film damage presets in a
/// selector whose first option is "custom", five parameters per damage kind of the damage-patch
/// repository (dust, hairs, scratches), and `film_damage` of the `State`, with the frame time
/// the damage is drawn for.

#include "korvanta/ofx/effect_context.h"
#include "korvanta/ofx/preset_selector.h"

#include <array>
#include <string>
#include <vector>

namespace korvanta::ofx {

class FilmDamageContext : public EffectContext {
public:
    using Selector = PresetSelector<states::detail::FilmDamageProfileList>;

    FilmDamageContext(std::uint32_t tool_mask, std::uint32_t default_on_mask, std::shared_ptr<platform::User> user,
                      OFX::ImageEffect* effect);
    ~FilmDamageContext() override;

    void describe(OFX::PageParamDescriptor* page, OFX::ImageEffectDescriptor& desc,
                  OFX::ContextEnum context) override;
    State disable(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State update_state(State state, const OFX::RenderArguments& args) override;

    /// Hides the period, opacity, chromaticity and every kind's parameters while a preset applies.
    void update_visibility();

    /// A kind's parameter name: "filmDamageGroup" + the kind's caption + "_" + the field.
    static std::string kind_param_name(const std::string& kind, const char* field);

    /// The global sliders: total amount, opacity, chromaticity.
    static constexpr std::size_t global_count = 3;
    /// Per kind beside its amount and switch: scale, size balance, negative balance.
    static constexpr std::size_t kind_slider_count = 3;

private:
    struct KindParams {
        std::string name;  ///< the kind's caption
        OFX::IntParam* amount = nullptr;
        std::array<OFX::DoubleParam*, kind_slider_count> sliders{};
        OFX::BooleanParam* enabled = nullptr;
    };

    /// Writes a chosen preset into the parameters.
    void show_preset(const states::FilmDamage& preset);

    std::array<OFX::DoubleParam*, global_count> globals_{};  // null where not offered
    OFX::IntParam* period_ = nullptr;
    OFX::BooleanParam* amount_jitter_ = nullptr;
    OFX::BooleanParam* enabled_ = nullptr;
    std::vector<KindParams> kinds_;
    Selector selector_;
};

}  // namespace korvanta::ofx
