#pragma once

/// The film profile tool's control: the film stock from the user's film profile library, its
/// push/pull correction and, where the product offers it, the film developer; it writes `film`
/// and `input.developer` of the `State`.

#include "korvanta/ofx/effect_context.h"
#include "korvanta/ofx/id_choice.h"

#include <array>
#include <string>

namespace korvanta::ofx {

class FilmProfileContext : public EffectContext {
public:
    /// With a host effect, fills the profile selector from the film library.
    FilmProfileContext(std::uint32_t tool_mask, std::uint32_t default_on_mask, std::shared_ptr<platform::User> user,
                       OFX::ImageEffect* effect);
    ~FilmProfileContext() override;

    void describe(OFX::PageParamDescriptor* page, OFX::ImageEffectDescriptor& desc,
                  OFX::ContextEnum context) override;
    State disable(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State refresh_profiles(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State update_state(State state, const OFX::RenderArguments& args) override;

    /// Rebuilds the selector's options from the film library: a disabled "Update Profiles"
    /// placeholder and the download button while the library is empty.
    void update_profiles_selector(double time);

private:
    /// Tells the user once per selection that the chosen film profile cannot be rendered.
    void report_unavailable(const State& state);

    OFX::PushButtonParam* download_ = nullptr;
    IdChoice selector_;
    OFX::DoubleParam* push_pull_ = nullptr;
    OFX::BooleanParam* enabled_ = nullptr;
    std::array<OFX::DoubleParam*, 4> developer_{};
    OFX::BooleanParam* developer_enabled_ = nullptr;
    std::string default_profile_id_;
    std::string reported_id_;
};

}  // namespace korvanta::ofx
