/*
 * Presents the halation effect to an OpenFX host and renders its frames. The factory builds one
 * user object and one set of controls when it is constructed; the describe calls turn those
 * controls into clips and parameters, and each instance created later shares the same user object.
 * Rendering refreshes the instance's state, hands it to a Processor and turns failures into host
 * status codes. Factory calls run one at a time under a single lock, which render itself does not
 * take.
 */
#include "plugin.h"

#include "identity.h"
#include "korvanta/common/globals.h"
#include "korvanta/ofx/common_params.h"
#include "korvanta/ofx/position_overlay.h"
#include "korvanta/ofx/processor.h"
#include "korvanta/user/user.h"

#include <algorithm>
#include <cctype>

namespace korvanta::ofx::KorvantaHalationCuda_x86_64::v7 {
namespace {

// Hosts that read camera raw themselves get no camera entry in the input list.
constexpr std::string_view camera_host_prefix = "davinciresolve";

// Only the size counts, not the position: x2 and y2 are exclusive, so a window from (10, 20) to
// (210, 200) is 200 x 180 and matches, while 201 x 180 does not.
bool is_shortcut_window(const OfxRectI& window) {
    const int width = window.x2 - window.x1;
    const int height = window.y2 - window.y1;
    return (width == 200 && height == 180) || (width == 550 && height == 500);
}

}  // namespace

// The function-local static is built on first use, so the lock is ready even for a factory
// constructed during static initialisation. The mutex is not recursive: code running under it must
// not call another factory method that locks.
std::mutex& factory_lock() {
    static std::mutex lock;
    return lock;
}

Plugin::Plugin(OfxImageEffectHandle handle, std::shared_ptr<platform::User> user, std::uint32_t tools,
               std::uint32_t default_on)
    : Interaction(handle, std::move(user), plugin_label, tools, default_on, identifier_prefix) {}

void Plugin::render(const OFX::RenderArguments& args) {
    try {
        OFX::Clip* output = get_output_clip();
        if (output == nullptr || output->getPixelDepth() != OFX::eBitDepthFloat ||
            output->getPixelComponents() != OFX::ePixelComponentRGBA)
            throw OFX::Exception::Suite(kOfxStatErrUnsupported);
        // The windows of some hosts' interface previews: copied through, never processed.
        const bool shortcut = is_shortcut_window(args.renderWindow);
        // Has to precede the Processor, whose constructor is given get_render_state().
        if (!shortcut) update_state(args);
        Processor processor(*this, get_render_state());
        setup_processor(processor, get_source_clip(), output, args);
        // The copy-only choice must be set before process(), which does the work.
        processor.set_copy_only(shortcut);
        processor.process();
    } catch (const ReportedFailure&) {
        // Fails the render without sending a message from here, unlike the two handlers below.
        throw OFX::Exception::Suite(kOfxStatFailed);
    } catch (const std::exception& e) {
        sendMessage(OFX::Message::eMessageError, e.what(), e.what());
        throw OFX::Exception::Suite(kOfxStatFailed);
    } catch (...) {
        sendMessage(OFX::Message::eMessageError, "", "");
        throw OFX::Exception::Suite(kOfxStatFailed);
    }
}

// The base is initialised first, while `identifier` still holds its text; the moves come after it,
// so the body must read the members and not the parameters.
Factory::Factory(std::string identifier, std::string prefix, std::string label, std::string description,
                 std::string version_label, std::uint32_t tool_mask, std::uint32_t default_on_mask)
    : OFX::PluginFactoryHelper<Factory>(identifier, version_major, version_minor),
      identifier_(std::move(identifier)),
      prefix_(std::move(prefix)),
      label_(std::move(label)),
      description_(std::move(description)),
      version_label_(std::move(version_label)),
      tool_mask_(tool_mask),
      default_on_mask_(default_on_mask) {
    std::lock_guard lock(factory_lock());
    user_ = std::make_shared<platform::User>(identifier_, user_flags);
    // Needs user_ from the line above. In this product's tool mask, 1541 = 1024 + 512 + 4 + 1, so
    // the default-on mask 512 picks one of the four tools present.
    controls_ = make_controls(tool_mask_, default_on_mask_, user_, nullptr);
}

void Factory::load() {
    std::lock_guard lock(factory_lock());
    std::string host;
    if (const auto* description = OFX::getImageEffectHostDescription()) host = description->hostName;
    // Lower case makes the prefix test ignore case: "DaVinciResolveLite" matches. The unsigned
    // char parameter matters because tolower is undefined for negative values. Without a host
    // description the name stays empty and matches nothing.
    std::transform(host.begin(), host.end(), host.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    set_stream_transform_mode(0);
    set_overlay_option_a(1000);
    set_overlay_option_b(1000);
    if (host.starts_with(camera_host_prefix)) set_camera_input_enabled(false);
    set_extended_input_spaces(false);
}

// Releases nothing; it only waits for a factory call in progress on another thread to leave the
// lock.
void Factory::unload() { std::lock_guard lock(factory_lock()); }

void Factory::describe(OFX::ImageEffectDescriptor& desc) {
    std::lock_guard lock(factory_lock());
    desc.setVersion(version_major, version_minor, version_micro, version_build, identifier_);
    // The suffix brings its own leading space, giving "Korvanta Halation 7.3.1".
    const std::string shown = label_ + version_suffix;
    desc.setLabels(shown, shown, description_);
    desc.setPluginGrouping(plugin_grouping);
    desc.setPluginDescription(description_);
    desc.addSupportedContext(OFX::eContextFilter);
    desc.addSupportedContext(OFX::eContextGeneral);
    desc.addSupportedBitDepth(OFX::eBitDepthFloat);
    desc.setOverlayInteractDescriptor(new PositionOverlayDescriptor<VignetteCenterInteractParam>);
    desc.setSingleInstance(false);
    desc.setHostFrameThreading(true);
    desc.setTemporalClipAccess(false);
    desc.setRenderTwiceAlways(false);
    desc.setSupportsMultipleClipPARs(false);
    desc.setSupportsMultiResolution(false);
    desc.setSupportsTiles(false);
    // One instance renders one frame at a time, though different instances may overlap; render
    // relies on this between updating its state and reading it.
    desc.setRenderThreadSafety(OFX::eRenderInstanceSafe);
    desc.setSupportsCudaRender(true);
    desc.setSupportsCudaStream(true);
    desc.setNoSpatialAwareness(false);
}

void Factory::describeInContext(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum context) {
    std::lock_guard lock(factory_lock());
    for (const char* name : {kOfxImageEffectSimpleSourceClipName, kOfxImageEffectOutputClipName}) {
        OFX::ClipDescriptor* clip = desc.defineClip(name);
        clip->addSupportedComponent(OFX::ePixelComponentRGBA);
        clip->setTemporalClipAccess(false);
        clip->setSupportsTiles(false);
        clip->setIsMask(false);
    }
    OFX::PageParamDescriptor* page = desc.definePageParam(common::page_name);
    // The order of this list is the order in which the tools define their parameters; a tool with
    // an empty slot is skipped.
    for (const Tool tool : describe_order)
        if (const auto& control = slot(controls_, tool)) control->describe(page, desc, context);

    OFX::GroupParamDescriptor* group = desc.defineGroupParam(common::group_name);
    group->setHint(common::group_hint);
    group->setLabels(common::group_label, common::group_label, common::group_long_label);
    page->addChild(*group);

    auto* precision = define_str_choice_param(desc, common::precision_name, common::precision_label,
                                              common::precision_hint, page, group);
    // Both options are added before setDefault, which selects one of them by name.
    precision->appendOption(common::precision_half, common::precision_half_label);
    precision->appendOption(common::precision_normal, common::precision_normal_label);
    const auto& input = slot(controls_, Tool::Input);
    // The default follows the input tool's own default state, and is normal precision when there
    // is no input control.
    const bool half = input && input->get_default_state().input.precision_half;
    precision->setDefault(half ? common::precision_half : common::precision_normal);

    auto* disable = desc.definePushButtonParam(common::all_disable_name);
    disable->setLabels(common::all_disable_label, common::all_disable_label, common::all_disable_label);
    disable->setParent(*group);
    page->addChild(*disable);
}

OFX::ImageEffect* Factory::createInstance(OfxImageEffectHandle handle, OFX::ContextEnum) {
    std::lock_guard lock(factory_lock());
    return new Plugin(handle, user_, tool_mask_, default_on_mask_);
}

}  // namespace korvanta::ofx::KorvantaHalationCuda_x86_64::v7
