// The binary's entry points and the dispatch of effect actions.

#include <cstring>
#include <mutex>

#include "ofxGPURender.h"
#include "ofxsImageEffect.h"
#include "ofxsSuites.h"

namespace OFX {

namespace Private {

// Finds the plug-in's object behind a host handle; overlays use it too, to reach their effect. The
// pointer comes back from void* unchecked, so whoever stores it must store an ImageEffect*. Null,
// as before an instance is attached, becomes kOfxStatErrBadHandle.
ImageEffect* retrieveImageEffect(OfxImageEffectHandle handle) {
  OfxPropertySetHandle props = nullptr;
  checkStatus(effectSuite().getPropertySet(handle, &props));
  auto* effect = static_cast<ImageEffect*>(PropertySet(props).propGetPointer(kOfxPropInstanceData, 0, false));
  if (effect == nullptr) throw Exception::Suite(kOfxStatErrBadHandle);
  return effect;
}

namespace {

// Multi-valued properties that a host may omit keep the given fallback.
std::vector<double> doublesOr(const PropertySet& props, const char* name, std::vector<double> fallback) {
  // The fallback's length sets how many values are needed. With {1, 1}, a property holding one
  // value yields {1, 1}, and one holding three yields its first two.
  const int count = static_cast<int>(fallback.size());
  if (props.propGetDimension(name, false) < count) return fallback;
  return props.propGetDoubleN(name, count);
}

RenderArguments renderArguments(const PropertySet& in) {
  RenderArguments args;
  args.time = in.propGetDouble(kOfxPropTime, 0, false);
  const std::vector<double> scale = doublesOr(in, kOfxImageEffectPropRenderScale, {1, 1});
  args.renderScale = OfxPointD{scale[0], scale[1]};
  // The window has no fallback, unlike the scale: no default could say which pixels the host
  // wants. The order is x1, y1, x2, y2.
  const std::vector<int> window = in.propGetIntN(kOfxImageEffectPropRenderWindow, 4);
  args.renderWindow = OfxRectI{window[0], window[1], window[2], window[3]};
  // Hosts that leave the property out render for no viewer as far as the plug-in can tell.
  args.interactiveRenderStatus = in.propGetInt(kOfxImageEffectPropInteractiveRenderStatus, 0, false) != 0;
  args.isEnabledCudaRender = in.propGetInt(kOfxImageEffectPropCudaEnabled, 0, false) != 0;
  args.isEnabledOpenCLRender = in.propGetInt(kOfxImageEffectPropOpenCLEnabled, 0, false) != 0;
  args.isEnabledMetalRender = in.propGetInt(kOfxImageEffectPropMetalEnabled, 0, false) != 0;
  // A stream or queue is read only when its own flag is on; otherwise the pointer keeps the value
  // RenderArguments starts with.
  if (args.isEnabledCudaRender) args.pCudaStream = in.propGetPointer(kOfxImageEffectPropCudaStream, 0, false);
  if (args.isEnabledOpenCLRender)
    args.pOpenCLCmdQ = in.propGetPointer(kOfxImageEffectPropOpenCLCommandQueue, 0, false);
  if (args.isEnabledMetalRender) args.pMetalCmdQ = in.propGetPointer(kOfxImageEffectPropMetalCommandQueue, 0, false);
  return args;
}

InstanceChangeReason changeReason(const std::string& reason) {
  if (reason == kOfxChangeUserEdited) return eChangeUserEdit;
  if (reason == kOfxChangeTime) return eChangeTime;
  // An unknown reason is not taken for a user's edit, which may trigger user-only reactions.
  return eChangePluginEdit;
}

OfxStatus instanceChanged(ImageEffect& effect, const PropertySet& in) {
  // Only parameter changes go on to the effect. A change of another type, such as a clip, is
  // answered with kOfxStatOK and no call.
  if (in.propGetString(kOfxPropType, 0, false) != kOfxTypeParameter) return kOfxStatOK;
  InstanceChangedArgs args;
  args.reason = changeReason(in.propGetString(kOfxPropChangeReason, 0, false));
  args.time = in.propGetDouble(kOfxPropTime, 0, false);
  const std::vector<double> scale = doublesOr(in, kOfxImageEffectPropRenderScale, {1, 1});
  args.renderScale = OfxPointD{scale[0], scale[1]};
  effect.changedParam(args, in.propGetString(kOfxPropName));
  return kOfxStatOK;
}

bool is(const char* action, const char* name) { return std::strcmp(action, name) == 0; }

// Compares the action with each known name in turn. What the handle stands for depends on the
// action: a descriptor while describing, an instance from creation on, so retrieveImageEffect is
// used only in instance actions that follow creation.
OfxStatus dispatch(const char* action, const void* handle, OfxPropertySetHandle inArgs, PluginFactory& factory) {
  auto effectHandle = static_cast<OfxImageEffectHandle>(const_cast<void*>(handle));
  const PropertySet in(inArgs);

  if (is(action, kOfxActionLoad)) {
    // Runs before the factory's own load, which is skipped if this throws.
    loadAction();
    factory.load();
    return kOfxStatOK;
  }
  if (is(action, kOfxActionUnload)) {
    factory.unload();
    return kOfxStatOK;
  }
  if (is(action, kOfxActionDescribe)) {
    // The descriptor object lives only for this call, so the factory must not keep a reference to
    // it.
    ImageEffectDescriptor desc(effectHandle);
    factory.describe(desc);
    return kOfxStatOK;
  }
  if (is(action, kOfxImageEffectActionDescribeInContext)) {
    const ContextEnum context = mapContextStringToEnum(in.propGetString(kOfxImageEffectPropContext));
    // mainEntry opened the scope with eContextNone; the real context is set before any of the
    // factory's describing code runs.
    ActionScope::setContext(context);
    ImageEffectDescriptor desc(effectHandle);
    factory.describeInContext(desc, context);
    return kOfxStatOK;
  }
  if (is(action, kOfxActionCreateInstance)) {
    OfxPropertySetHandle props = nullptr;
    // Here the context is read from the instance's own properties, whereas describing in context
    // takes it from the action's arguments.
    checkStatus(effectSuite().getPropertySet(effectHandle, &props));
    const ContextEnum context =
        mapContextStringToEnum(PropertySet(props).propGetString(kOfxImageEffectPropContext, 0, false));
    // Only null is checked. The object is not kept here; later actions reach it through
    // kOfxPropInstanceData.
    return factory.createInstance(effectHandle, context) != nullptr ? kOfxStatOK : kOfxStatFailed;
  }
  if (is(action, kOfxActionDestroyInstance)) {
    delete retrieveImageEffect(effectHandle);
    return kOfxStatOK;
  }
  if (is(action, kOfxImageEffectActionRender)) {
    retrieveImageEffect(effectHandle)->render(renderArguments(in));
    return kOfxStatOK;
  }
  if (is(action, kOfxActionInstanceChanged)) return instanceChanged(*retrieveImageEffect(effectHandle), in);

  // The actions this layer answers with the standard's defaults: never an identity, the
  // host's regions, clip preferences, frames and time domain; nothing to do on the others.
  if (is(action, kOfxImageEffectActionIsIdentity) || is(action, kOfxImageEffectActionGetRegionOfDefinition) ||
      is(action, kOfxImageEffectActionGetRegionsOfInterest) || is(action, kOfxImageEffectActionGetClipPreferences) ||
      is(action, kOfxImageEffectActionGetFramesNeeded) || is(action, kOfxImageEffectActionGetTimeDomain))
    return kOfxStatReplyDefault;
  if (is(action, kOfxImageEffectActionBeginSequenceRender) || is(action, kOfxImageEffectActionEndSequenceRender) ||
      is(action, kOfxActionPurgeCaches) || is(action, kOfxActionSyncPrivateData) ||
      is(action, kOfxActionBeginInstanceChanged) || is(action, kOfxActionEndInstanceChanged) ||
      is(action, kOfxActionBeginInstanceEdit) || is(action, kOfxActionEndInstanceEdit))
    return kOfxStatOK;
  // An action this layer doesn't know gets the default reply, not an error, so a host may send
  // newer ones.
  return kOfxStatReplyDefault;
}

}  // namespace

OfxStatus mainEntry(const char* action, const void* handle, OfxPropertySetHandle inArgs,
                    OfxPropertySetHandle /*outArgs*/, PluginFactory& factory) {
  if (action == nullptr) return kOfxStatErrBadHandle;
  // Declared outside the guarded call, so the scope still stands while guardAction deals with an
  // exception.
  const ActionScope scope(factory.getID(), eContextNone);
  return guardAction([&] { return dispatch(action, handle, inArgs, factory); });
}

}  // namespace Private

namespace {

// The list is built once, on the first call from any thread, and not changed afterwards. An index
// the host derives from OfxGetNumberOfPlugins therefore stays valid for OfxGetPlugin.
const PluginFactoryArray& factories() {
  static PluginFactoryArray list;
  static std::once_flag once;
  std::call_once(once, [] {
    // A plug-in whose list fails keeps what it appended; the host sees no more than that.
    try {
      // An exception leaving call_once would let the next call run the block again and append the
      // same factories twice, so it is caught inside.
      Plugin::getPluginIDs(list);
    } catch (...) {
    }
    // OfxGetPlugin dereferences entries without a test, so nulls must go. A list of A, null, B
    // becomes A, B: the count is 2 and index 1 is B.
    std::erase(list, nullptr);
  });
  return list;
}

}  // namespace

}  // namespace OFX

OfxExport int OfxGetNumberOfPlugins(void) { return static_cast<int>(OFX::factories().size()); }

OfxExport OfxPlugin* OfxGetPlugin(int nth) {
  const OFX::PluginFactoryArray& list = OFX::factories();
  // Valid indices run from 0 to size - 1; with two plug-ins, 2 and -1 both give null.
  if (nth < 0 || static_cast<std::size_t>(nth) >= list.size()) return nullptr;
  return const_cast<OfxPlugin*>(&list[static_cast<std::size_t>(nth)]->getPlugin());
}
