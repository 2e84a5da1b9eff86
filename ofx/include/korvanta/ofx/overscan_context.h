#pragma once

/// The overscan tool's control: the gate type and shape selectors filled from the gate repository,
/// the perforation and orientation choices, the gate's placement sliders and switches; it writes
/// `overscan` of the `State` with the frame time, and empties the gates cache when the tool is
/// switched off.

#include "korvanta/ofx/effect_context.h"
#include "korvanta/ofx/id_choice.h"

#include <array>
#include <string>

namespace korvanta::ofx {

class OverscanContext : public EffectContext {
public:
    OverscanContext(std::uint32_t tool_mask, std::uint32_t default_on_mask, std::shared_ptr<platform::User> user,
                    OFX::ImageEffect* effect);
    ~OverscanContext() override;

    void describe(OFX::PageParamDescriptor* page, OFX::ImageEffectDescriptor& desc,
                  OFX::ContextEnum context) override;
    State disable(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State update_state(State state, const OFX::RenderArguments& args) override;

    /// Lists every gate of the repository, in its order, the default gate as default.
    void fill_gate_options();
    /// Lists the shapes of the gate `gate_id` (none for an unknown gate). With `select_first` the
    /// first shape becomes the default and the chosen one; otherwise a chosen id that names one of
    /// the gate's shapes is kept.
    void fill_shape_options(const std::string& gate_id, bool select_first = true);

    static constexpr std::size_t slider_count = 6;
    static constexpr std::size_t switch_count = 2;

private:
    /// Posts one warning when the chosen gate or its picture is missing, once per problem.
    void check_gate(const states::Overscan& overscan);

    std::array<OFX::DoubleParam*, slider_count> sliders_{};  // null where not offered
    std::array<OFX::BooleanParam*, switch_count> switches_{};
    OFX::BooleanParam* enabled_ = nullptr;
    OFX::ChoiceParam* perforation_ = nullptr;
    OFX::ChoiceParam* orientation_ = nullptr;
    IdChoice gate_;
    IdChoice shape_;
    std::string warned_;
};

}  // namespace korvanta::ofx
