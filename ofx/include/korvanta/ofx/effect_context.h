#pragma once

/// The base of the effect controls: one object per tool that declares the tool's parameters
/// (describe), writes their values into the `State` (update_state) and reacts to parameter
/// changes, "Disable All Tools" and profile downloads. The factory keeps one set for describing
/// (no host effect); each effect instance keeps its own, which fetches the parameters.
///
/// Every operation takes the `State` by value and returns the new one; a control keeps none.

#include "ofxsImageEffect.h"
#include "ofxsParam.h"

#include "korvanta/states/state.h"

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

namespace korvanta::platform {
class User;
}

namespace korvanta::ofx {

class Interaction;

class EffectContext {
public:
    EffectContext(std::uint32_t tool_mask, std::uint32_t default_on_mask, std::shared_ptr<platform::User> user,
                  OFX::ImageEffect* effect);
    EffectContext(const EffectContext&) = delete;
    EffectContext& operator=(const EffectContext&) = delete;
    virtual ~EffectContext();

    virtual void describe(OFX::PageParamDescriptor* page, OFX::ImageEffectDescriptor& desc, OFX::ContextEnum context);
    virtual State disable(State state, const OFX::InstanceChangedArgs& args, const std::string& name);
    virtual State changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name);
    virtual State refresh_profiles(State state, const OFX::InstanceChangedArgs& args, const std::string& name);
    virtual State update_state(State state, const OFX::RenderArguments& args);
    /// The one process-wide default `State`, source of every parameter default.
    virtual const State& get_default_state() const;

    /// The host effect as the instance class, or null (factory controls, other classes).
    Interaction* get_interaction() const;

protected:
    /// The parameter of type P named `name`, or null when there is no host effect or the host
    /// instance lacks it.
    template <class P>
    P* fetch(const std::string& name) const;

    OFX::ImageEffect* effect_;
    std::uint32_t tool_mask_;
    std::uint32_t default_on_mask_;
    std::shared_ptr<platform::User> user_;
};

// The parameter-definition functions every control's describe uses. Label, short label and long
// label all take `label`.

/// A string choice: not animated, evaluated on change, saved with the project, a child of the
/// page and the group. Options are the caller's.
OFX::StrChoiceParamDescriptor* define_str_choice_param(OFX::ImageEffectDescriptor& desc, const std::string& name,
                                                       const std::string& label, const std::string& hint,
                                                       OFX::PageParamDescriptor* page,
                                                       OFX::GroupParamDescriptor* group);

/// An integer choice: animated, evaluated on change, saved with the project, default 0.
OFX::ChoiceParamDescriptor* define_choice_param(OFX::ImageEffectDescriptor& desc, const std::string& name,
                                                const std::string& label, const std::string& hint,
                                                OFX::PageParamDescriptor* page, OFX::GroupParamDescriptor* group);

/// A double of scale type with equal range and display range. Page and group may be null.
OFX::DoubleParamDescriptor* define_double_param(OFX::ImageEffectDescriptor& desc, const std::string& name,
                                                const std::string& label, const std::string& hint,
                                                OFX::PageParamDescriptor* page, OFX::GroupParamDescriptor* group,
                                                double default_value, double min, double max, double increment,
                                                bool evaluate_on_change = true);

/// An integer with equal range and display range. Page and group may be null.
OFX::IntParamDescriptor* define_int_param(OFX::ImageEffectDescriptor& desc, const std::string& name,
                                          const std::string& label, const std::string& hint,
                                          OFX::PageParamDescriptor* page, OFX::GroupParamDescriptor* group,
                                          int default_value, int min, int max, bool evaluate_on_change = true);

/// A boolean: not animated, evaluated on change, a child of the page and the group; the short
/// label is `label`, the others `long_label`.
OFX::BooleanParamDescriptor* define_bool_param(OFX::ImageEffectDescriptor& desc, const std::string& name,
                                               const std::string& label, const std::string& long_label,
                                               OFX::PageParamDescriptor* page, OFX::GroupParamDescriptor* group,
                                               bool default_value);

template <class P>
P* EffectContext::fetch(const std::string& name) const {
    if (effect_ == nullptr || !effect_->paramExists(name)) return nullptr;
    if constexpr (std::is_same_v<P, OFX::DoubleParam>) return effect_->fetchDoubleParam(name);
    else if constexpr (std::is_same_v<P, OFX::IntParam>) return effect_->fetchIntParam(name);
    else if constexpr (std::is_same_v<P, OFX::BooleanParam>) return effect_->fetchBooleanParam(name);
    else if constexpr (std::is_same_v<P, OFX::ChoiceParam>) return effect_->fetchChoiceParam(name);
    else if constexpr (std::is_same_v<P, OFX::StrChoiceParam>) return effect_->fetchStrChoiceParam(name);
    else if constexpr (std::is_same_v<P, OFX::StringParam>) return effect_->fetchStringParam(name);
    else if constexpr (std::is_same_v<P, OFX::Double2DParam>) return effect_->fetchDouble2DParam(name);
    else if constexpr (std::is_same_v<P, OFX::PushButtonParam>) return effect_->fetchPushButtonParam(name);
    else static_assert(sizeof(P) == 0, "no fetch for this parameter type");
}

}  // namespace korvanta::ofx
