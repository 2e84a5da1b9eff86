/*
 * Implements both halves of an effect's life with the host: descriptors that declare its
 * properties, clips and parameters, and the instance that later fetches them. While an action
 * runs, ActionScope tells the current thread which plug-in and context it serves; descriptors and
 * instances copy what they need from it when they are built. When a host lacks string choices, the
 * descriptor defines an integer choice and leaves its options in a shared registry, where the
 * instance finds them by plug-in, context and name. Clips and parameters are created on first
 * request, then owned and handed out again by the descriptor or effect.
 */
#include "ofxsImageEffect.h"

#include <algorithm>
#include <type_traits>

#include "ofxGPURender.h"
#include "ofxsInteract.h"
#include "ofxsSuites.h"

namespace OFX {

using Private::checkStatus;
using Private::effectSuite;
using Private::paramSuite;
using Private::setOptional;

namespace {

const char* boolString(bool value) { return value ? "true" : "false"; }

// A value outside the enum falls back to the unsafe setting, the one that promises the host least.
const char* renderSafetyString(RenderSafetyEnum safety) {
  switch (safety) {
    case eRenderUnsafe: return kOfxImageEffectRenderUnsafe;
    case eRenderInstanceSafe: return kOfxImageEffectRenderInstanceSafe;
    case eRenderFullySafe: return kOfxImageEffectRenderFullySafe;
  }
  return kOfxImageEffectRenderUnsafe;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Action scope and the integer-choice options of string choices

namespace Private {

namespace {

const std::string kNoPlugin;
// Both variables are per thread, so actions running at once on different threads do not see each
// other's plug-in or context. The pointer starts at kNoPlugin, so pluginId() can dereference it
// outside a scope too.
thread_local const std::string* tPluginId = &kNoPlugin;
thread_local ContextEnum tContext = eContextNone;

// The mutex guards the map only. The options are held by shared_ptr, so an entry replaced in the
// map lives on for whoever still holds it.
struct FallbackRegistry {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<StrChoiceFallback>> options;
};

FallbackRegistry& fallbackRegistry() {
  static auto* registry = new FallbackRegistry;  // instances may outlive static destruction order
  return *registry;
}

}  // namespace

// Keeps the address of pluginId and not a copy, so the string has to outlive the scope. The
// earlier values are saved, which lets scopes nest: when an inner one ends, the outer plug-in and
// context apply again.
ActionScope::ActionScope(const std::string& pluginId, ContextEnum context)
    : savedId_(tPluginId), savedContext_(tContext) {
  tPluginId = &pluginId;
  tContext = context;
}
ActionScope::~ActionScope() {
  tPluginId = savedId_;
  tContext = savedContext_;
}
const std::string& ActionScope::pluginId() { return *tPluginId; }
ContextEnum ActionScope::context() { return tContext; }
// Changes the context of the running scope for when it becomes known only after the scope was
// opened. The destructor still puts back the value from before the scope.
void ActionScope::setContext(ContextEnum context) { tContext = context; }

// With fresh set, a new empty entry replaces the old one, so describing a plug-in again does not
// add to the options of the previous round. Otherwise this is a plain lookup that gives null when
// nothing was described under the key.
std::shared_ptr<StrChoiceFallback> strChoiceFallback(const std::string& pluginId, ContextEnum context,
                                                     const std::string& name, bool fresh) {
  // The line breaks keep the parts apart: without them plug-in "ab" with parameter "c" could share
  // a key with another split of the same letters. The context belongs in the key because each
  // context is described separately and may offer other options.
  const std::string key = pluginId + '\n' + mapContextEnumToString(context) + '\n' + name;
  FallbackRegistry& registry = fallbackRegistry();
  std::lock_guard lock(registry.mutex);
  if (fresh) return registry.options[key] = std::make_shared<StrChoiceFallback>();
  const auto found = registry.options.find(key);
  return found != registry.options.end() ? found->second : nullptr;
}

}  // namespace Private

// ---------------------------------------------------------------------------------------------
// Descriptors

ClipDescriptor::ClipDescriptor(std::string name, OfxPropertySetHandle props)
    : name_(std::move(name)), props_(props) {}

// Adds to the list the host holds, so it is called once for each component type; a second call
// with the same type would list it twice.
void ClipDescriptor::addSupportedComponent(PixelComponentEnum components) {
  props_.propAppendString(kOfxImageEffectPropSupportedComponents, mapPixelComponentEnumToString(components));
}
void ClipDescriptor::setTemporalClipAccess(bool access) {
  props_.propSetInt(kOfxImageEffectPropTemporalClipAccess, access ? 1 : 0);
}
void ClipDescriptor::setSupportsTiles(bool tiles) { props_.propSetInt(kOfxImageEffectPropSupportsTiles, tiles ? 1 : 0); }
void ClipDescriptor::setIsMask(bool mask) { props_.propSetInt(kOfxImageClipPropIsMask, mask ? 1 : 0); }

// The context is copied from the running ActionScope, so a descriptor has to be built inside one.
// It later becomes part of the key under which string choice options are stored.
ImageEffectDescriptor::ImageEffectDescriptor(OfxImageEffectHandle handle)
    : handle_(handle), context_(Private::ActionScope::context()) {
  OfxPropertySetHandle props = nullptr;
  checkStatus(effectSuite().getPropertySet(handle, &props));
  props_ = PropertySet(props);
  // The describe action needs no parameters; a host without a parameter set there fails
  // only a later define, with its own status.
  if (effectSuite().getParamSet(handle, &paramSet_) != kOfxStatOK) paramSet_ = nullptr;
}

ImageEffectDescriptor::~ImageEffectDescriptor() = default;

void ImageEffectDescriptor::setLabels(const std::string& label, const std::string& shortLabel,
                                      const std::string& longLabel) {
  props_.propSetString(kOfxPropLabel, label);
  props_.propSetString(kOfxPropShortLabel, shortLabel);
  props_.propSetString(kOfxPropLongLabel, longLabel);
}
void ImageEffectDescriptor::setPluginGrouping(const std::string& grouping) {
  props_.propSetString(kOfxImageEffectPluginPropGrouping, grouping);
}
void ImageEffectDescriptor::setPluginDescription(const std::string& description) {
  props_.propSetString(kOfxPropPluginDescription, description);
}
// The four numbers go out in one call as a property with four values; describeHost reads the first
// three of the host's property of the same name.
void ImageEffectDescriptor::setVersion(int major, int minor, int micro, int build, const std::string& label) {
  props_.propSetIntN(kOfxPropVersion, {major, minor, micro, build});
  props_.propSetString(kOfxPropVersionLabel, label);
}
void ImageEffectDescriptor::addSupportedContext(ContextEnum context) {
  props_.propAppendString(kOfxImageEffectPropSupportedContexts, mapContextEnumToString(context));
}
void ImageEffectDescriptor::addSupportedBitDepth(BitDepthEnum depth) {
  props_.propAppendString(kOfxImageEffectPropSupportedPixelDepths, mapBitDepthEnumToString(depth));
}
void ImageEffectDescriptor::setSingleInstance(bool single) {
  props_.propSetInt(kOfxImageEffectPluginPropSingleInstance, single ? 1 : 0);
}
void ImageEffectDescriptor::setHostFrameThreading(bool hostThreading) {
  props_.propSetInt(kOfxImageEffectPluginPropHostFrameThreading, hostThreading ? 1 : 0);
}
void ImageEffectDescriptor::setTemporalClipAccess(bool access) {
  props_.propSetInt(kOfxImageEffectPropTemporalClipAccess, access ? 1 : 0);
}
void ImageEffectDescriptor::setRenderTwiceAlways(bool twice) {
  props_.propSetInt(kOfxImageEffectPluginPropFieldRenderTwiceAlways, twice ? 1 : 0);
}
void ImageEffectDescriptor::setSupportsMultipleClipPARs(bool multiple) {
  props_.propSetInt(kOfxImageEffectPropSupportsMultipleClipPARs, multiple ? 1 : 0);
}
void ImageEffectDescriptor::setSupportsMultiResolution(bool multiResolution) {
  props_.propSetInt(kOfxImageEffectPropSupportsMultiResolution, multiResolution ? 1 : 0);
}
void ImageEffectDescriptor::setSupportsTiles(bool tiles) {
  props_.propSetInt(kOfxImageEffectPropSupportsTiles, tiles ? 1 : 0);
}
void ImageEffectDescriptor::setRenderThreadSafety(RenderSafetyEnum safety) {
  props_.propSetString(kOfxImageEffectPluginRenderThreadSafety, renderSafetyString(safety));
}
// The GPU render extension holds these settings as the strings "true" and "false", unlike the
// integer flags above. They go through setOptional because a host may not know the extension.
void ImageEffectDescriptor::setSupportsCudaRender(bool supported) {
  setOptional([&] { props_.propSetString(kOfxImageEffectPropCudaRenderSupported, boolString(supported)); });
}
void ImageEffectDescriptor::setSupportsCudaStream(bool supported) {
  setOptional([&] { props_.propSetString(kOfxImageEffectPropCudaStreamSupported, boolString(supported)); });
}
void ImageEffectDescriptor::setSupportsOpenCLRender(bool supported) {
  setOptional([&] { props_.propSetString(kOfxImageEffectPropOpenCLRenderSupported, boolString(supported)); });
}
void ImageEffectDescriptor::setSupportsMetalRender(bool supported) {
  setOptional([&] { props_.propSetString(kOfxImageEffectPropMetalRenderSupported, boolString(supported)); });
}
void ImageEffectDescriptor::setNoSpatialAwareness(bool noSpatialAwareness) {
  setOptional([&] { props_.propSetString(kOfxImageEffectPropNoSpatialAwareness, boolString(noSpatialAwareness)); });
}
// Takes ownership of the descriptor and drops the one set before. Null removes the overlay, and
// the host is then given a null entry point. The cast is needed because the property suite stores
// void pointers, not function pointers.
void ImageEffectDescriptor::setOverlayInteractDescriptor(EffectOverlayDescriptor* descriptor) {
  overlay_.reset(descriptor);
  OfxPluginEntryPoint* entry = descriptor != nullptr ? descriptor->getMainEntry() : nullptr;
  props_.propSetPointer(kOfxImageEffectPluginPropOverlayInteractV1, reinterpret_cast<void*>(entry));
}

// Asking for the same name again gives the same object without a second call to the host. The map
// holds pointers to the clips, so a returned address stays valid while the descriptor lives, even
// as more clips are added. If clipDefine fails, nothing is stored.
ClipDescriptor* ImageEffectDescriptor::defineClip(const std::string& name) {
  auto found = clips_.find(name);
  if (found != clips_.end()) return found->second.get();
  OfxPropertySetHandle props = nullptr;
  checkStatus(effectSuite().clipDefine(handle_, name.c_str(), &props));
  return clips_.emplace(name, std::make_unique<ClipDescriptor>(name, props)).first->second.get();
}

// Each name is defined with the host once. A repeated request returns the first descriptor if the
// type agrees and throws if it does not, so a name cannot stand for two kinds of parameter. The
// host's call comes before the entry is stored, so a failed define leaves no entry behind.
template <class T>
T* ImageEffectDescriptor::defineParam(const std::string& name, ParamTypeEnum type) {
  auto found = params_.find(name);
  if (found != params_.end()) {
    if (auto* same = dynamic_cast<T*>(found->second.get())) return same;
    throw Exception::TypeRequest("parameter \"" + name + "\" is already defined with another type");
  }
  std::unique_ptr<T> param;
  OfxPropertySetHandle props = nullptr;
  // The branch exists only when T is the string choice descriptor, as the constructor with a
  // fourth argument is used for no other type.
  if constexpr (std::is_same_v<T, StrChoiceParamDescriptor>) {
    // Before the first load no host has been described; a host is taken to support string
    // choices unless it says otherwise.
    const ImageEffectHostDescription* host = getImageEffectHostDescription();
    if (host != nullptr && !host->supportsStrChoice) {
      // The host sees an ordinary integer choice. The descriptor shares the registry entry made
      // here, and ImageEffect::fetchParam looks up that same entry to know which strings the
      // indexes stand for.
      checkStatus(paramSuite().paramDefine(paramSet_, kOfxParamTypeChoice, name.c_str(), &props));
      param = std::make_unique<T>(
          name, props, Private::strChoiceFallback(Private::ActionScope::pluginId(), context_, name, true));
    }
  }
  // Still empty for every other type, and for string choices on a host that supports them or has
  // not been described.
  if (!param) {
    checkStatus(paramSuite().paramDefine(paramSet_, mapParamTypeEnumToString(type), name.c_str(), &props));
    param = std::make_unique<T>(name, props);
  }
  // Taken before the move, which leaves param empty.
  T* result = param.get();
  params_.emplace(name, std::move(param));
  return result;
}

// The define methods from here on pair a descriptor class with its enum value. The class decides
// what is built and the enum which type the host is asked for, so the two have to match.
PageParamDescriptor* ImageEffectDescriptor::definePageParam(const std::string& name) {
  return defineParam<PageParamDescriptor>(name, ePageParam);
}
GroupParamDescriptor* ImageEffectDescriptor::defineGroupParam(const std::string& name) {
  return defineParam<GroupParamDescriptor>(name, eGroupParam);
}
StrChoiceParamDescriptor* ImageEffectDescriptor::defineStrChoiceParam(const std::string& name) {
  return defineParam<StrChoiceParamDescriptor>(name, eStrChoiceParam);
}
ChoiceParamDescriptor* ImageEffectDescriptor::defineChoiceParam(const std::string& name) {
  return defineParam<ChoiceParamDescriptor>(name, eChoiceParam);
}
DoubleParamDescriptor* ImageEffectDescriptor::defineDoubleParam(const std::string& name) {
  return defineParam<DoubleParamDescriptor>(name, eDoubleParam);
}
Double2DParamDescriptor* ImageEffectDescriptor::defineDouble2DParam(const std::string& name) {
  return defineParam<Double2DParamDescriptor>(name, eDouble2DParam);
}
IntParamDescriptor* ImageEffectDescriptor::defineIntParam(const std::string& name) {
  return defineParam<IntParamDescriptor>(name, eIntParam);
}
BooleanParamDescriptor* ImageEffectDescriptor::defineBooleanParam(const std::string& name) {
  return defineParam<BooleanParamDescriptor>(name, eBooleanParam);
}
StringParamDescriptor* ImageEffectDescriptor::defineStringParam(const std::string& name) {
  return defineParam<StringParamDescriptor>(name, eStringParam);
}
PushButtonParamDescriptor* ImageEffectDescriptor::definePushButtonParam(const std::string& name) {
  return defineParam<PushButtonParamDescriptor>(name, ePushButtonParam);
}

// ---------------------------------------------------------------------------------------------
// Images and clips

Image::Image(OfxPropertySetHandle props) : props_(props) {
  // The constructor takes over the image handle. A destructor does not run for an object whose
  // constructor threw, so the catch block has to release the handle itself, or the host would keep
  // the image for good.
  try {
    data_ = props_.propGetPointer(kOfxImagePropData);
    // The four values are x1, y1, x2 and y2 in that order. propGetIntN returns four entries in any
    // case, so the indexes below exist.
    const std::vector<int> bounds = props_.propGetIntN(kOfxImagePropBounds, 4);
    bounds_ = OfxRectI{bounds[0], bounds[1], bounds[2], bounds[3]};
    rowBytes_ = props_.propGetInt(kOfxImagePropRowBytes);
    depth_ = mapBitDepthStringToEnum(props_.propGetString(kOfxImageEffectPropPixelDepth));
    components_ = mapPixelComponentStringToEnum(props_.propGetString(kOfxImageEffectPropComponents));
  } catch (...) {
    effectSuite().clipReleaseImage(props);
    throw;
  }
}

// The global is tested here instead of calling effectSuite(), so an image destroyed while no suite
// is loaded does nothing.
Image::~Image() {
  // Nothing useful can be done with a failed release here.
  if (Private::gEffectSuite != nullptr) Private::gEffectSuite->clipReleaseImage(props_.getHandle());
}

// Channels times bytes per channel: RGBA float gives 4 * 4 = 16, RGB with half depth 3 * 2 = 6,
// alpha with byte depth 1. A result of 0 means the layout is absent or not known, so callers test
// for it before using it as a step.
int Image::getPixelBytes() const {
  int channelBytes = 0;
  switch (depth_) {
    case eBitDepthUByte: channelBytes = 1; break;
    case eBitDepthUShort:
    case eBitDepthHalf: channelBytes = 2; break;
    case eBitDepthFloat: channelBytes = 4; break;
    default: return 0;
  }
  switch (components_) {
    case ePixelComponentRGBA: return 4 * channelBytes;
    case ePixelComponentRGB: return 3 * channelBytes;
    case ePixelComponentAlpha: return channelBytes;
    default: return 0;
  }
}

// Bounds include x1 and y1 but not x2 and y2; a point outside, or an image without data, gives
// null. With bounds from (10, 20) to (110, 70), 1600 bytes a row and RGBA float, pixel (12, 21)
// lies at 1 * 1600 + 2 * 16 = 1632 bytes.
void* Image::getPixelAddress(int x, int y) const {
  if (data_ == nullptr || x < bounds_.x1 || x >= bounds_.x2 || y < bounds_.y1 || y >= bounds_.y2) return nullptr;
  const int pixelBytes = getPixelBytes();
  if (pixelBytes == 0) return nullptr;  // no address can be right for a layout not known here
  // Each difference is widened before it is multiplied: 40000 rows of 64000 bytes make 2560000000,
  // more than a 32-bit int can hold. Rows are stepped by rowBytes_ and not by width times pixel
  // size, as a host may pad them.
  const std::ptrdiff_t offset = static_cast<std::ptrdiff_t>(y - bounds_.y1) * rowBytes_ +
                                static_cast<std::ptrdiff_t>(x - bounds_.x1) * pixelBytes;
  return static_cast<char*>(data_) + offset;
}

Clip::Clip(std::string name, OfxImageClipHandle handle, OfxPropertySetHandle props)
    : name_(std::move(name)), handle_(handle), props_(props) {}

// Read from the host on each call and not stored in the clip, so a change of format shows up at
// once.
BitDepthEnum Clip::getPixelDepth() const {
  return mapBitDepthStringToEnum(props_.propGetString(kOfxImageEffectPropPixelDepth));
}
PixelComponentEnum Clip::getPixelComponents() const {
  return mapPixelComponentStringToEnum(props_.propGetString(kOfxImageEffectPropComponents));
}
// A host that does not report the property counts as not connected, since the tolerant read gives
// 0.
bool Clip::isConnected() const { return props_.propGetInt(kOfxImageClipPropConnected, 0, false) != 0; }

// The caller owns the returned image and has to delete it, which also releases it to the host.
// Null means there is no image at this time, which is a normal outcome to test for; other errors
// go to checkStatus.
Image* Clip::fetchImage(OfxTime time) {
  OfxPropertySetHandle image = nullptr;
  // The null argument is the region, which leaves the choice of area to the host.
  const OfxStatus status = effectSuite().clipGetImage(handle_, time, nullptr, &image);
  if (status == kOfxStatFailed || (status == kOfxStatOK && image == nullptr)) return nullptr;
  checkStatus(status);
  return new Image(image);
}

// ---------------------------------------------------------------------------------------------
// The effect instance

ImageEffect::ImageEffect(OfxImageEffectHandle handle) : handle_(handle), pluginId_(Private::ActionScope::pluginId()) {
  // pluginId_ was copied from the running ActionScope, so an instance has to be built inside one;
  // fetchParam can then use it after the scope has ended.
  OfxPropertySetHandle props = nullptr;
  checkStatus(effectSuite().getPropertySet(handle, &props));
  props_ = PropertySet(props);
  checkStatus(effectSuite().getParamSet(handle, &paramSet_));
  // Read tolerantly: without the property the context becomes eContextNone. For string choice
  // options to be found it has to equal the context the effect was described in.
  context_ = mapContextStringToEnum(props_.propGetString(kOfxImageEffectPropContext, 0, false));
  // Done last, so the host gets no pointer to an effect whose constructor here has thrown.
  props_.propSetPointer(kOfxPropInstanceData, this);
}

// Overlays hold on to the effect and may live longer, so each is told to let go first. Clearing
// the instance pointer must not throw, as an exception leaving a destructor ends the program;
// hence the false.
ImageEffect::~ImageEffect() {
  std::lock_guard lock(mutex_);
  for (OverlayInteract* overlay : overlays_) overlay->detachEffect();
  props_.propSetPointer(kOfxPropInstanceData, nullptr, 0, false);
}

OfxPointD ImageEffect::getProjectSize() const {
  const std::vector<double> size = props_.propGetDoubleN(kOfxImageEffectPropProjectSize, 2);
  return OfxPointD{size[0], size[1]};
}

// The lock covers the search and the insert together, so two threads asking for the same clip get
// one object. The effect owns it, and the pointer is good as long as the effect lives.
Clip* ImageEffect::fetchClip(const std::string& name) {
  std::lock_guard lock(mutex_);
  auto found = clips_.find(name);
  if (found != clips_.end()) return found->second.get();
  OfxImageClipHandle clip = nullptr;
  OfxPropertySetHandle props = nullptr;
  checkStatus(effectSuite().clipGetHandle(handle_, name.c_str(), &clip, &props));
  return clips_.emplace(name, std::make_unique<Clip>(name, clip, props)).first->second.get();
}

// Asks the host directly and stores nothing, so it can probe for a parameter without the exception
// that a fetch would raise.
bool ImageEffect::paramExists(const std::string& name) const {
  OfxParamHandle param = nullptr;
  OfxPropertySetHandle props = nullptr;
  return paramSuite().paramGetHandle(paramSet_, name.c_str(), &param, &props) == kOfxStatOK;
}

// A cached parameter is returned only if it has the requested class. On first use the host is
// asked for its type as well, so a wrong request throws here and not at some later read or write.
// Nothing is stored when it throws.
template <class T>
T* ImageEffect::fetchParam(const std::string& name, ParamTypeEnum type) {
  std::lock_guard lock(mutex_);
  auto found = params_.find(name);
  if (found != params_.end()) {
    if (auto* same = dynamic_cast<T*>(found->second.get())) return same;
    throw Exception::TypeRequest("parameter \"" + name + "\" is not of type " + mapParamTypeEnumToString(type));
  }
  OfxParamHandle param = nullptr;
  OfxPropertySetHandle props = nullptr;
  checkStatus(paramSuite().paramGetHandle(paramSet_, name.c_str(), &param, &props));
  const std::string hostType = PropertySet(props).propGetString(kOfxParamPropType);
  std::unique_ptr<T> instance;
  if constexpr (std::is_same_v<T, StrChoiceParam>) {
    // A host without string choices holds it as the integer choice it was described as.
    if (hostType == kOfxParamTypeChoice) {
      // Looks up what defineParam stored, using the same three key parts. If nothing was described
      // under them, the parameter gets an empty set of options.
      const auto described = Private::strChoiceFallback(pluginId_, context_, name, false);
      instance = std::make_unique<T>(name, param, props, described ? *described : StrChoiceFallback{});
    }
  }
  // Reached by string choices too when the host supports them, in which case its type string has
  // to match like any other.
  if (!instance) {
    if (hostType != mapParamTypeEnumToString(type))
      throw Exception::TypeRequest("parameter \"" + name + "\" is of type " + hostType + ", not " +
                                   mapParamTypeEnumToString(type));
    instance = std::make_unique<T>(name, param, props);
  }
  T* result = instance.get();
  params_.emplace(name, std::move(instance));
  return result;
}

// As with the define methods, the class and the enum value have to name the same kind: the enum is
// compared with the host's type string, and the class is what the caller gets.
DoubleParam* ImageEffect::fetchDoubleParam(const std::string& name) {
  return fetchParam<DoubleParam>(name, eDoubleParam);
}
Double2DParam* ImageEffect::fetchDouble2DParam(const std::string& name) {
  return fetchParam<Double2DParam>(name, eDouble2DParam);
}
IntParam* ImageEffect::fetchIntParam(const std::string& name) { return fetchParam<IntParam>(name, eIntParam); }
BooleanParam* ImageEffect::fetchBooleanParam(const std::string& name) {
  return fetchParam<BooleanParam>(name, eBooleanParam);
}
ChoiceParam* ImageEffect::fetchChoiceParam(const std::string& name) {
  return fetchParam<ChoiceParam>(name, eChoiceParam);
}
StrChoiceParam* ImageEffect::fetchStrChoiceParam(const std::string& name) {
  return fetchParam<StrChoiceParam>(name, eStrChoiceParam);
}
StringParam* ImageEffect::fetchStringParam(const std::string& name) {
  return fetchParam<StringParam>(name, eStringParam);
}
PushButtonParam* ImageEffect::fetchPushButtonParam(const std::string& name) {
  return fetchParam<PushButtonParam>(name, ePushButtonParam);
}

// The OFX:: prefix is needed, because inside the class the plain name would find this method and
// not the free function.
OfxStatus ImageEffect::sendMessage(Message::MessageTypeEnum type, const std::string& id, const std::string& text) {
  return OFX::sendMessage(handle_, type, id, text);
}

// Parameter changes up to endEditBlock form one block for the host, which can undo them together
// under this name. Each begin needs its own end.
void ImageEffect::beginEditBlock(const std::string& name) {
  checkStatus(paramSuite().paramEditBegin(paramSet_, name.c_str()));
}

void ImageEffect::endEditBlock() { checkStatus(paramSuite().paramEditEnd(paramSet_)); }

// The lock is held through the whole loop, so the overlays called here must not add or remove
// themselves from within requestRedraw.
void ImageEffect::redrawOverlays() {
  std::lock_guard lock(mutex_);
  for (OverlayInteract* overlay : overlays_) overlay->requestRedraw();
}

void ImageEffect::changedParam(const InstanceChangedArgs& /*args*/, const std::string& /*paramName*/) {}

// Only the address is kept, without ownership. An overlay has to remove itself before it is
// destroyed, or redrawOverlays and the destructor would call through a dead pointer.
void ImageEffect::addOverlayInteract(OverlayInteract* interact) {
  std::lock_guard lock(mutex_);
  overlays_.push_back(interact);
}

// Removes each entry equal to this pointer and does nothing when there is none, so a second
// removal does no harm.
void ImageEffect::removeOverlayInteract(OverlayInteract* interact) {
  std::lock_guard lock(mutex_);
  overlays_.erase(std::remove(overlays_.begin(), overlays_.end(), interact), overlays_.end());
}

}  // namespace OFX
