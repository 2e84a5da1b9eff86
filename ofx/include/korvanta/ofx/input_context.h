#pragma once

/// The input tool's control: the source colour space and camera compensations (camera bit), the
/// purple defringe (chromatic-aberration bit), and three hidden identifiers of a camera profile
/// saved with the project; it writes `input` of the `State`.

#include "korvanta/ofx/effect_context.h"
#include "korvanta/ofx/id_choice.h"
#include "korvanta/processor/stream_input.h"

#include <memory>

namespace korvanta::ofx {

class InputContext : public EffectContext {
public:
    /// The stream list is built here, from the process-wide flags as they stand now.
    InputContext(std::uint32_t tool_mask, std::uint32_t default_on_mask, std::shared_ptr<platform::User> user,
                 OFX::ImageEffect* effect);

    void describe(OFX::PageParamDescriptor* page, OFX::ImageEffectDescriptor& desc,
                  OFX::ContextEnum context) override;
    State disable(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State update_state(State state, const OFX::RenderArguments& args) override;

private:
    OFX::BooleanParam* enabled_param = nullptr;
    OFX::DoubleParam* ca_amount_param = nullptr;
    OFX::DoubleParam* ca_details_param = nullptr;
    OFX::DoubleParam* temperature_param = nullptr;
    OFX::DoubleParam* tint_param = nullptr;
    IdChoice source_;
    OFX::DoubleParam* exposure_param = nullptr;
    OFX::StringParam* vendor_param = nullptr;
    OFX::StringParam* model_param = nullptr;
    OFX::StringParam* format_param = nullptr;
    std::shared_ptr<processor::video::StreamInputPlugin> streams;
};

}  // namespace korvanta::ofx
