// A small OpenFX plug-in for the host tests: a gain over float RGBA, with a parameter of
// every type the product uses, a preset selector whose defaults are set per instance, an
// overlay that drags a centre, a message button, and failures injected through the
// environment ("KORVANTA_TEST_PLUGIN_FAIL=<action>:<kind>", see failIfAsked). On a CUDA host
// it renders from device memory on the host's stream.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "korvanta/cuda_host/cuda_api.h"
#include "ofxsImageEffect.h"
#include "ofxsInteract.h"
#include "ofxsProcessing.h"

namespace korvanta::test_plugin {
namespace {

// Everything starts at getPluginIDs, which registers one GainFactory. The factory's describe calls
// declare the clips and parameters, and createInstance builds a GainEffect that fetches them by
// the same name constants. A render samples the parameters at the frame's time and hands them to a
// GainProcessor, whose apply does the arithmetic for host and device memory alike. CenterInteract
// writes to the effect's parameters from pen events, under the mutex that changedParam also takes.
// Most entry points first call failIfAsked, so a test can make a chosen one throw.
constexpr const char* kPluginId = "com.korvanta.test.gain";
constexpr unsigned kVersionMajor = 1;
constexpr unsigned kVersionMinor = 0;

constexpr const char* kPage = "main_page";
constexpr const char* kGroup = "gainGroup";
constexpr const char* kGain = "gain";
constexpr const char* kEnabled = "enabled";
constexpr const char* kChannel = "channel";
constexpr const char* kSteps = "steps";
constexpr const char* kCenter = "center";
constexpr const char* kDragging = "dragging";
constexpr const char* kNote = "note";
constexpr const char* kSendMessage = "sendMessage";
constexpr const char* kResetGain = "resetGain";
constexpr const char* kPreset = "preset";
constexpr const char* kStrength = "strength";
constexpr const char* kLook = "look";

// The edit blocks the plug-in opens, named after what they change.
constexpr const char* kDragBlock = "centerDrag";
// Same text as the parameter name kCenter, but passed only to beginEditBlock.
constexpr const char* kCenterBlock = "center";
constexpr const char* kResetBlock = "resetGain";

// "channel" options, in order: the gain applies to all colour channels or to one.
struct ChannelOption {
  const char* option;
  const char* label;
};
// The position is the meaning: index 0 selects all colours, and index n selects component n - 1.
// "Green" is index 2 and matches c == 1 in GainProcessor::apply, so reordering the entries would
// change what gets multiplied.
constexpr ChannelOption kChannels[] = {
    {"All", "Gain on red, green and blue"},
    {"Red", "Gain on red only"},
    {"Green", "Gain on green only"},
    {"Blue", "Gain on blue only"},
};

// "preset" options, set per instance: each preset gives "strength" its value.
struct Preset {
  // The id is the option's value, which changedParam compares with the current choice; the label
  // is only for display.
  const char* id;
  const char* label;
  double strength;
};
constexpr Preset kPresets[] = {{"soft", "Soft", 0.25}, {"strong", "Strong", 0.75}};
// Has no entry in kPresets, so choosing it leaves "strength" as it is.
constexpr const char* kCustomPreset = "custom";
constexpr const char* kDefaultPreset = "soft";

// Throws when KORVANTA_TEST_PLUGIN_FAIL names this action, with the kind it names:
// runtimeError, outOfMemory, suiteValue or unknownException.
void failIfAsked(const std::string& action) {
  // Read anew on each call, so a test can change the failing action between two calls into the
  // plug-in.
  const char* setting = std::getenv("KORVANTA_TEST_PLUGIN_FAIL");
  if (setting == nullptr) return;
  const std::string value(setting);
  const std::size_t colon = value.find(':');
  // "render:outOfMemory" splits into action "render" and kind "outOfMemory". With no colon, substr
  // takes the whole text as the action and the kind is empty, which ends in the runtime_error
  // below, as does any kind not listed.
  if (value.substr(0, colon) != action) return;
  const std::string kind = colon == std::string::npos ? "" : value.substr(colon + 1);
  if (kind == "outOfMemory") OFX::throwSuiteStatusException(kOfxStatErrMemory);
  if (kind == "suiteValue") OFX::throwSuiteStatusException(kOfxStatErrValue);
  // An int does not derive from std::exception, so only a catch-all handler stops it.
  if (kind == "unknownException") throw 42;
  throw std::runtime_error("test plug-in failure in " + action);
}

void checkCuda(cudaError_t status, const char* call) {
  if (status != cudaSuccess) throw std::runtime_error(std::string(call) + " failed: " + cudaGetErrorName(status));
}

// Waits for the work queued on a stream so far.
void waitFor(cudaStream_t stream) {
  // A failed record skips the wait and passes its status on. The event is destroyed before the
  // status is checked, because checkCuda may throw and the event would leak.
  cudaEvent_t event = nullptr;
  checkCuda(cudaEventCreate(&event), "cudaEventCreate");
  const cudaError_t recorded = cudaEventRecord(event, stream);
  const cudaError_t waited = recorded == cudaSuccess ? cudaEventSynchronize(event) : recorded;
  cudaEventDestroy(event);
  checkCuda(waited, "cudaEventSynchronize");
}

// Processes one frame. It holds the images by reference, so they must outlive process(), and takes
// parameter values already sampled, so no parameter is read per pixel.
class GainProcessor : public OFX::ImageProcessor {
 public:
  GainProcessor(OFX::ImageEffect& effect, OFX::Image& source, OFX::Image& output, float gain, int channel, int steps)
      : ImageProcessor(effect), source_(source), output_(output), gain_(gain), channel_(channel), steps_(steps) {}

  // Host memory: pixels outside the source's bounds read as 0.
  void multiThreadProcessImages(const OfxRectI& window) override {
    static constexpr float kNone[4] = {0, 0, 0, 0};
    for (int y = window.y1; y < window.y2; ++y) {
      for (int x = window.x1; x < window.x2; ++x) {
        auto* out = static_cast<float*>(output_.getPixelAddress(x, y));
        const auto* in = static_cast<const float*>(source_.getPixelAddress(x, y));
        // An output address of null is skipped, while a missing source pixel still writes zeros,
        // so output pixels beyond the source do not keep stale content.
        if (out != nullptr) apply(in != nullptr ? in : kNone, out);
      }
    }
  }

  // Device memory on the host's stream: the window's rows go through host memory, where the
  // gain is applied, and back. The source must cover the window.
  void processImagesCUDA() override {
    const OfxRectI window = inside(getRenderWindow(), output_.getBounds());
    // Must come before the width is computed. For windows that do not overlap, say 0 to 10 against
    // 20 to 30, inside() gives x1 = 20 and x2 = 10, and the negative width would wrap to a huge
    // size_t.
    if (window.x1 >= window.x2 || window.y1 >= window.y2) return;
    // Rows are copied whole from the window's left edge, so there is no per-pixel fallback to 0 as
    // in host memory.
    if (!contains(source_.getBounds(), window)) OFX::throwSuiteStatusException(kOfxStatErrImageFormat);
    auto stream = static_cast<cudaStream_t>(getCudaStream());
    const auto width = static_cast<std::size_t>(window.x2 - window.x1);
    // Four float channels per pixel: a window 1920 wide copies 30720 bytes per row. Each row's
    // address is asked for separately, so padding between rows does not matter.
    const std::size_t rowBytes = width * 4 * sizeof(float);
    std::vector<float> in(width * 4), out(width * 4);
    for (int y = window.y1; y < window.y2; ++y) {
      checkCuda(cudaMemcpyAsync(in.data(), source_.getPixelAddress(window.x1, y), rowBytes, cudaMemcpyDeviceToHost, stream),
                "cudaMemcpyAsync");
      // The copy is asynchronous, so apply may read the input row only after this wait.
      waitFor(stream);
      for (std::size_t x = 0; x < width; ++x) apply(&in[4 * x], &out[4 * x]);
      checkCuda(cudaMemcpyAsync(output_.getPixelAddress(window.x1, y), out.data(), rowBytes, cudaMemcpyHostToDevice, stream),
                "cudaMemcpyAsync");
      waitFor(stream);  // the row buffers are reused
    }
  }

 private:
  // Intersection of two rectangles. Disjoint inputs give an inverted rectangle, not an empty one
  // at zero, so the caller has to compare the edges.
  static OfxRectI inside(const OfxRectI& a, const OfxRectI& b) {
    return OfxRectI{std::max(a.x1, b.x1), std::max(a.y1, b.y1), std::min(a.x2, b.x2), std::min(a.y2, b.y2)};
  }
  // The upper edges are exclusive in both rectangles, so equal edges count as contained.
  static bool contains(const OfxRectI& outer, const OfxRectI& inner) {
    return inner.x1 >= outer.x1 && inner.y1 >= outer.y1 && inner.x2 <= outer.x2 && inner.y2 <= outer.y2;
  }

  void apply(const float* in, float* out) const {
    for (int c = 0; c < 4; ++c) {
      float value = in[c];
      // Component 3, alpha, passes through both steps unchanged.
      if (c < 3 && (channel_ == 0 || channel_ == c + 1)) value *= gain_;
      // Rounding covers all three colours even when the gain is limited to one. With gain 2 and 4
      // steps, 0.3 becomes 0.6, then 2.4, rounds to 2 and ends as 0.5. The test for steps_ > 0
      // also keeps the division away from zero.
      if (c < 3 && steps_ > 0) value = std::round(value * static_cast<float>(steps_)) / static_cast<float>(steps_);
      out[c] = value;
    }
  }

  OFX::Image& source_;
  OFX::Image& output_;
  float gain_;
  int channel_;
  int steps_;
};

// One plug-in instance. It looks up its clips and parameters once, in the constructor, so each
// name must already have been defined by describeInContext with the matching type.
class GainEffect : public OFX::ImageEffect {
 public:
  explicit GainEffect(OfxImageEffectHandle handle)
      : ImageEffect(handle),
        source_(fetchClip(kOfxImageEffectSimpleSourceClipName)),
        output_(fetchClip(kOfxImageEffectOutputClipName)),
        gain_(fetchDoubleParam(kGain)),
        enabled_(fetchBooleanParam(kEnabled)),
        channel_(fetchChoiceParam(kChannel)),
        steps_(fetchIntParam(kSteps)),
        note_(fetchStringParam(kNote)),
        preset_(fetchStrChoiceParam(kPreset)),
        strength_(fetchDoubleParam(kStrength)) {
    failIfAsked("createInstance");
    // The presets are known only to the instance, as with presets read from files.
    preset_->deleteAllKeys();
    // Clearing first makes the list exactly "custom", "soft", "strong", whatever it held before.
    preset_->resetOptions();
    preset_->appendOption(kCustomPreset, "Custom");
    for (const Preset& preset : kPresets) {
      preset_->appendOption(preset.id, preset.label);
      if (std::string(preset.id) == kDefaultPreset) {
        // Both defaults are set together so that they agree: a fresh instance shows "soft" with
        // strength 0.25, not the 0.0 given in describeInContext.
        preset_->setDefault(preset.id);
        strength_->setDefault(preset.strength);
      }
    }
  }

  // Shared with the overlay, which holds it while setting parameters. It is recursive because
  // penDown calls penMotion with the lock held, and because a host may answer a set with
  // changedParam on the same thread; a plain mutex would deadlock.
  std::recursive_mutex& lock() { return mutex_; }

  void render(const OFX::RenderArguments& args) override {
    failIfAsked("render");
    // The processor casts pixel addresses to float and steps four channels at a time, so any other
    // format is refused before an image is fetched.
    if (output_->getPixelDepth() != OFX::eBitDepthFloat || output_->getPixelComponents() != OFX::ePixelComponentRGBA)
      OFX::throwSuiteStatusException(kOfxStatErrUnsupported);
    // Owned here, so the images are released on every way out, including the throws below.
    std::unique_ptr<OFX::Image> source(source_->fetchImage(args.time));
    std::unique_ptr<OFX::Image> output(output_->fetchImage(args.time));
    if (!source || !output) OFX::throwSuiteStatusException(kOfxStatFailed);
    if (source->getPixelDepth() != output->getPixelDepth() ||
        source->getPixelComponents() != output->getPixelComponents())
      OFX::throwSuiteStatusException(kOfxStatErrImageFormat);

    // Disabled is expressed as gain 1, channel 0 and 0 steps, with which apply copies each pixel
    // unchanged; the same processing path still runs.
    const bool enabled = enabled_->getValueAtTime(args.time);
    GainProcessor processor(*this, *source, *output, enabled ? static_cast<float>(gain_->getValueAtTime(args.time)) : 1.0f,
                            enabled ? channel_->getValueAtTime(args.time) : 0, enabled ? steps_->getValueAtTime(args.time) : 0);
    // The GPU arguments and the render window have to be set before process(), which works from
    // them.
    processor.setGPURenderArgs(args);
    processor.setRenderWindow(args.renderWindow);
    processor.process();
  }

  void changedParam(const OFX::InstanceChangedArgs& args, const std::string& name) override {
    std::lock_guard guard(mutex_);
    failIfAsked("changedParam");
    if (name == kSendMessage) {
      // The note is user text: it must reach the host verbatim, '%' included.
      sendMessage(OFX::Message::eMessageWarning, "testMessage", note_->getValue());
    } else if (name == kResetGain) {
      beginEditBlock(kResetBlock);
      gain_->setValue(1.0);
      endEditBlock();
    } else if (name == kPreset && args.reason == OFX::eChangeUserEdit) {
      // Only a user's choice gets here, so a preset changed for another reason does not overwrite
      // "strength". Choosing "strong" sets 0.75.
      const std::string chosen = preset_->getValue();
      for (const Preset& preset : kPresets)
        if (chosen == preset.id) strength_->setValue(preset.strength);
    }
  }

 private:
  std::recursive_mutex mutex_;
  OFX::Clip* source_;
  OFX::Clip* output_;
  OFX::DoubleParam* gain_;
  OFX::BooleanParam* enabled_;
  OFX::ChoiceParam* channel_;
  OFX::IntParam* steps_;
  OFX::StringParam* note_;
  OFX::StrChoiceParam* preset_;
  OFX::DoubleParam* strength_;
};

// Drags "center" over the frame: (-1, -1) at the project's origin, (1, 1) at its far corner.
class CenterInteract : public OFX::OverlayInteract {
 public:
  CenterInteract(OfxInteractHandle handle, OFX::ImageEffect* effect)
      : OverlayInteract(handle), effect_(dynamic_cast<GainEffect*>(effect)) {
    // Null when the effect is not a GainEffect. The parameter pointers then stay null, and
    // attached() keeps every handler from using them.
    if (effect_ == nullptr) return;
    center_ = effect_->fetchDouble2DParam(kCenter);
    dragging_ = effect_->fetchBooleanParam(kDragging);
    // Read once. When the host shows a handle of its own for "center", usable() is false and this
    // overlay declines the pen.
    hostHandle_ = center_->getHasHostOverlayHandle();
  }

  // Sets the flag in its own edit block, then reuses penMotion so that the centre jumps to the
  // pressed point at once, without waiting for the first move.
  bool penDown(const OFX::PenArgs& args) override {
    if (!usable()) return false;
    std::lock_guard guard(effect_->lock());
    state_ = State::dragging;
    effect_->beginEditBlock(kDragBlock);
    dragging_->setValue(true);
    effect_->endEditBlock();
    return penMotion(args);
  }

  bool penMotion(const OFX::PenArgs& args) override {
    if (!usable()) return false;
    std::lock_guard guard(effect_->lock());
    if (state_ == State::dragging) {
      const OfxPointD size = effect_->getProjectSize();
      // Maps 0..size to -1..1 on each axis: in a project 1920 wide, x = 480 gives 2 * (0.25 - 0.5)
      // = -0.5. There is no clamping, so a pen outside the frame gives values beyond that range.
      last_ = OfxPointD{2 * (args.penPosition.x / size.x - 0.5), 2 * (args.penPosition.y / size.y - 0.5)};
      effect_->beginEditBlock(kCenterBlock);
      center_->setValue(last_.x, last_.y);
      effect_->endEditBlock();
    }
    // Motion without a drag is also reported as handled, though it changes nothing.
    return true;
  }

  bool penUp(const OFX::PenArgs& /*args*/) override {
    if (!attached()) return false;
    std::lock_guard guard(effect_->lock());
    // Saved before the state is overwritten. The state leaves dragging even if the parameter
    // became secret or disabled during the drag, so later motion cannot go on moving the centre.
    const bool wasDragging = state_ == State::dragging;
    state_ = State::released;
    if (!usable() || !wasDragging) return false;
    effect_->beginEditBlock(kCenterBlock);
    dragging_->setValue(false);
    // Writes the last dragged position again, in the same block that clears the flag, so the end
    // of the drag is one edit holding both.
    center_->setValue(last_.x, last_.y);
    effect_->endEditBlock();
    return true;
  }

  // Asks for attached(), not usable(), so "dragging" is cleared even when the centre has since
  // been hidden or disabled. An overlay that was never pressed is idle and writes nothing.
  void loseFocus(const OFX::FocusArgs& /*args*/) override {
    if (!attached()) return;
    std::lock_guard guard(effect_->lock());
    if (state_ == State::idle) return;
    state_ = State::idle;
    dragging_->setValue(false);
    requestRedraw();
  }

 private:
  // Released differs from idle in that a press has happened since focus was last lost, so
  // loseFocus still has a flag to clear.
  enum class State { idle, released, dragging };

  // The effect is a GainEffect and has not been destroyed before this overlay.
  bool attached() const { return effect_ != nullptr && getEffect() != nullptr; }

  // attached() must come first, since center_ is null without a GainEffect. Secret and enabled are
  // asked on each event because they can change during the overlay's life.
  bool usable() const {
    return attached() && !hostHandle_ && !center_->getIsSecret() && center_->getIsEnabled();
  }

  GainEffect* effect_;
  OFX::Double2DParam* center_ = nullptr;
  OFX::BooleanParam* dragging_ = nullptr;
  bool hostHandle_ = false;
  State state_ = State::idle;
  // Set by penMotion, which penDown runs straight away, so penUp has a position even after a click
  // without movement.
  OfxPointD last_{0, 0};
};

class CenterOverlayDescriptor : public OFX::DefaultEffectOverlayDescriptor<CenterOverlayDescriptor, CenterInteract> {};

class GainFactory : public OFX::PluginFactoryHelper<GainFactory> {
 public:
  GainFactory() : PluginFactoryHelper(kPluginId, kVersionMajor, kVersionMinor) {}

  void load() override { failIfAsked("load"); }

  void describe(OFX::ImageEffectDescriptor& desc) override {
    failIfAsked("describe");
    desc.setVersion(1, 0, 0, 1, kPluginId);
    desc.setLabels("Korvanta Test Gain", "Test Gain", "Korvanta Test Gain: multiplies the colour channels");
    desc.setPluginGrouping("Korvanta/Test");
    desc.setPluginDescription("Multiplies the colour channels of a float RGBA image; for host tests.");
    desc.addSupportedContext(OFX::eContextFilter);
    desc.addSupportedContext(OFX::eContextGeneral);
    desc.addSupportedBitDepth(OFX::eBitDepthFloat);
    desc.setOverlayInteractDescriptor(new CenterOverlayDescriptor);
    desc.setSingleInstance(false);
    desc.setHostFrameThreading(true);
    desc.setTemporalClipAccess(false);
    desc.setRenderTwiceAlways(false);
    desc.setSupportsMultipleClipPARs(false);
    desc.setSupportsMultiResolution(false);
    desc.setSupportsTiles(false);
    // One instance is not rendered by two threads at once, though different instances may be;
    // render itself takes no lock.
    desc.setRenderThreadSafety(OFX::eRenderInstanceSafe);
    desc.setSupportsCudaRender(true);
    desc.setSupportsCudaStream(true);
    desc.setNoSpatialAwareness(false);
  }

  void describeInContext(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum /*context*/) override {
    failIfAsked("describeInContext");
    // Both clips accept only RGBA, in line with the format check in GainEffect::render.
    for (const char* name : {kOfxImageEffectSimpleSourceClipName, kOfxImageEffectOutputClipName}) {
      OFX::ClipDescriptor* clip = desc.defineClip(name);
      clip->addSupportedComponent(OFX::ePixelComponentRGBA);
      clip->setTemporalClipAccess(false);
      clip->setSupportsTiles(false);
      clip->setIsMask(false);
    }

    OFX::PageParamDescriptor* page = desc.definePageParam(kPage);
    OFX::GroupParamDescriptor* group = desc.defineGroupParam(kGroup);
    group->setLabels("Gain", "Gain", "Gain Settings");
    group->setHint("Gain");
    group->setOpen(true);

    // Every parameter sits in the group; those the user sees are also children of the page.
    auto place = [&](OFX::ParamDescriptor* param, const std::string& label, const std::string& hint, bool shown) {
      param->setLabels(label, label, label);
      param->setHint(hint);
      param->setParent(*group);
      if (shown) page->addChild(*param);
    };

    OFX::DoubleParamDescriptor* gain = desc.defineDoubleParam(kGain);
    place(gain, "Gain", "Multiplier of the colour channels", true);
    gain->setDefault(1.0);
    gain->setRange(0.0, 100.0);
    gain->setDisplayRange(0.0, 4.0);
    gain->setIncrement(0.1);
    gain->setDigits(2);
    gain->setDoubleType(OFX::eDoubleTypeScale);

    OFX::BooleanParamDescriptor* enabled = desc.defineBooleanParam(kEnabled);
    place(enabled, "Enabled", "Off copies the source", true);
    enabled->setDefault(true);
    enabled->setAnimates(false);

    OFX::ChoiceParamDescriptor* channel = desc.defineChoiceParam(kChannel);
    place(channel, "Channel", "Channels the gain applies to", true);
    for (const ChannelOption& option : kChannels) channel->appendOption(option.option, option.label);
    channel->setDefault(0);

    OFX::IntParamDescriptor* steps = desc.defineIntParam(kSteps);
    place(steps, "Steps", "Rounds the colour channels to multiples of 1/steps; 0 leaves them", true);
    steps->setDefault(0);
    // The lower bound 0 means no rounding, which apply tests for before it divides.
    steps->setRange(0, 1024);
    steps->setDisplayRange(0, 64);

    OFX::Double2DParamDescriptor* center = desc.defineDouble2DParam(kCenter);
    place(center, "Center", "Centre dragged by the overlay, -1 to 1 over the frame", true);
    center->setDoubleType(OFX::eDoubleTypeXYAbsolute);
    center->setDefaultCoordinateSystem(OFX::eCoordinatesNormalised);
    center->setDefault(0.0, 0.0);
    // Asks the host for its native handle; whether there is one comes back through
    // getHasHostOverlayHandle in CenterInteract.
    center->setUseHostNativeOverlayHandle(true);

    OFX::BooleanParamDescriptor* dragging = desc.defineBooleanParam(kDragging);
    place(dragging, "Dragging", "Set while the overlay drags the centre", false);
    dragging->setDefault(false);
    dragging->setIsSecret(true);
    dragging->setAnimates(false);
    // The flag describes a gesture in progress, so it is neither animated nor saved with the
    // project.
    dragging->setIsPersistant(false);

    OFX::StringParamDescriptor* note = desc.defineStringParam(kNote);
    place(note, "Note", "Text that the message button posts", true);
    note->setDefault("");
    note->setAnimates(false);

    place(desc.definePushButtonParam(kSendMessage), "Send Message", "Posts the note as a warning", true);
    place(desc.definePushButtonParam(kResetGain), "Reset Gain", "Sets the gain back to 1", true);

    // Declared without options; the GainEffect constructor adds them, so the list is empty until
    // an instance exists.
    OFX::StrChoiceParamDescriptor* preset = desc.defineStrChoiceParam(kPreset);
    place(preset, "Preset", "Sets the strength; options are added per instance", true);
    preset->setAnimates(false);
    preset->setIsPersistant(false);
    preset->setScriptName(kPreset);

    OFX::DoubleParamDescriptor* strength = desc.defineDoubleParam(kStrength);
    place(strength, "Strength", "Set by the preset", true);
    strength->setDefault(0.0);
    strength->setRange(0.0, 1.0);
    strength->setDisplayRange(0.0, 1.0);

    // Not fetched by GainEffect and never given an option, so a host meets a string choice whose
    // list stays empty.
    OFX::StrChoiceParamDescriptor* look = desc.defineStrChoiceParam(kLook);
    place(look, "Look", "Never has options", true);
    look->setAnimates(false);
  }

  // The caller receives ownership. If the constructor throws, as failIfAsked can make it do, the
  // language frees the memory and no instance is returned.
  OFX::ImageEffect* createInstance(OfxImageEffectHandle handle, OFX::ContextEnum /*context*/) override {
    return new GainEffect(handle);
  }
};

}  // namespace
}  // namespace korvanta::test_plugin

// The array keeps only a pointer, so the factory is static: it is built on the first call and
// outlives the array, and later calls add the same object.
void OFX::Plugin::getPluginIDs(OFX::PluginFactoryArray& ids) {
  static korvanta::test_plugin::GainFactory factory;
  ids.push_back(&factory);
}
