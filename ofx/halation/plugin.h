#pragma once

/// The product's factory and effect instance.

#include "ofxsImageEffect.h"

#include "identity.h"
#include "korvanta/ofx/controls.h"
#include "korvanta/ofx/interaction.h"
#include "korvanta/ofx/vignette_context.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace korvanta::ofx::KorvantaHalationCuda_x86_64::v7 {

/// The parameter pair the overlay drags: the vignette's centre and its drag flag.
struct VignetteCenterInteractParam : VignetteContext::CentreParams {};

/// The product's instance: the render action over `Interaction`.
class Plugin : public Interaction {
public:
    /// The masks are the product's; a factory of another build of the shell passes its own.
    Plugin(OfxImageEffectHandle handle, std::shared_ptr<platform::User> user, std::uint32_t tools = tool_mask,
           std::uint32_t default_on = default_on_mask);

    /// Renders through a processor. A failure posts its message and fails the action with
    /// kOfxStatFailed; nothing reports success over an output it did not write.
    void render(const OFX::RenderArguments& args) override;
};

class Factory : public OFX::PluginFactoryHelper<Factory> {
public:
    Factory(std::string identifier, std::string prefix, std::string label, std::string description,
            std::string version_label, std::uint32_t tool_mask, std::uint32_t default_on_mask);

    void load() override;
    void unload() override;
    void describe(OFX::ImageEffectDescriptor& desc) override;
    void describeInContext(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum context) override;
    OFX::ImageEffect* createInstance(OfxImageEffectHandle handle, OFX::ContextEnum context) override;

private:
    std::string identifier_;
    std::string prefix_;
    std::string label_;
    std::string description_;
    std::string version_label_;
    std::uint32_t tool_mask_;
    std::uint32_t default_on_mask_;
    std::shared_ptr<platform::User> user_;
    ControlSlots controls_;
};

/// Serialises load, unload, describe, describe-in-context and instance creation.
std::mutex& factory_lock();

}  // namespace korvanta::ofx::KorvantaHalationCuda_x86_64::v7
