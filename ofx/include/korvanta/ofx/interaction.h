#pragma once

/// One effect instance: its controls, its two states and its lock. Parameter values become the
/// parameter `State`; the render `State` is what the next render processes.

#include "ofxsImageEffect.h"

#include "korvanta/ofx/controls.h"
#include "korvanta/processor/random_time_curve.h"
#include "korvanta/states/state.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace korvanta::ofx {

class Interaction : public OFX::ImageEffect {
public:
    Interaction(OfxImageEffectHandle handle, std::shared_ptr<platform::User> user, std::string label,
                std::uint32_t tool_mask, std::uint32_t default_on_mask, std::string prefix);
    ~Interaction() override;

    /// Refreshes both states for the arguments' time, under the instance lock.
    void update_state(const OFX::RenderArguments& args);
    void changedParam(const OFX::InstanceChangedArgs& args, const std::string& name) override;

    /// Whether "precisionComputation" holds "half"; false without the parameter.
    bool is_precision_half() const;
    void apply_time_curves();

    /// Copies taken under the instance lock.
    State get_render_state() const;
    State get_param_state() const;

    std::recursive_mutex& get_lock() const { return lock_; }
    OFX::Clip* get_output_clip() const { return output_clip_; }
    OFX::Clip* get_source_clip() const { return source_clip_; }
    std::uint32_t get_tool_mask() const { return tool_mask_; }
    const std::string& get_label() const { return label_; }
    const std::string& get_prefix() const { return prefix_; }
    const std::shared_ptr<platform::User>& get_user() const { return user_; }
    const std::shared_ptr<EffectContext>& get_control(Tool tool) const { return slot(controls_, tool); }

private:
    mutable std::recursive_mutex lock_;
    OFX::Clip* output_clip_ = nullptr;
    OFX::Clip* source_clip_ = nullptr;
    std::uint32_t tool_mask_;
    std::uint32_t default_on_mask_;
    State render_state_;
    State param_state_;
    ControlSlots controls_;
    std::array<std::shared_ptr<EffectContext>, tool_count> update_list_;
    RandomTimeCurves curves_;
    std::string label_;
    std::shared_ptr<platform::User> user_;
    std::string prefix_;
    OFX::PushButtonParam* all_disable_button_ = nullptr;
    OFX::StrChoiceParam* precision_param_ = nullptr;
};

/// Writes into `state` which tools the present controls make available.
void write_availability(State& state, const ControlSlots& controls, std::uint32_t tool_mask);

}  // namespace korvanta::ofx
