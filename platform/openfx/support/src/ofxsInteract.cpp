/*
 * Routes the host's overlay actions to a plug-in's OverlayInteract objects. interactMainEntry runs
 * dispatch under guardAction; dispatch compares the action's name, turns the host's property set
 * into an argument struct and calls the matching handler. The link between a host handle and its
 * object is the kOfxPropInstanceData pointer: the constructor stores it, retrieveInteract reads it
 * back for later actions, and the destructor clears it. An interact also registers itself with its
 * effect, so the effect instance has to exist first.
 */
#include "ofxsInteract.h"

#include <cstring>
#include <vector>

#include "ofxKeySyms.h"
#include "ofxsImageEffect.h"
#include "ofxsSuites.h"

namespace OFX {

using Private::checkStatus;

namespace {

// Callers get the suite through requireSuite; requestRedraw instead tests the pointer itself,
// because a missing suite is no error there.
const OfxInteractSuiteV1& interactSuite() {
  return Private::requireSuite(Private::gInteractSuite, kOfxInteractSuite);
}

PropertySet interactProperties(OfxInteractHandle handle) {
  OfxPropertySetHandle props = nullptr;
  checkStatus(interactSuite().interactGetPropertySet(handle, &props));
  return PropertySet(props);
}

// The two components fall back together: a property with one value yields the whole fallback,
// never a mix of host value and default.
OfxPointD pointOr(const PropertySet& props, const char* name, OfxPointD fallback) {
  if (props.propGetDimension(name, false) < 2) return fallback;
  const std::vector<double> values = props.propGetDoubleN(name, 2);
  return OfxPointD{values[0], values[1]};
}

void readCommon(const PropertySet& in, InteractArgs& args) {
  args.time = in.propGetDouble(kOfxPropTime, 0, false);
  args.renderScale = pointOr(in, kOfxImageEffectPropRenderScale, {1, 1});
}

PenArgs penArgs(const PropertySet& in) {
  PenArgs args;
  readCommon(in, args);
  args.pixelScale = pointOr(in, kOfxInteractPropPixelScale, {1, 1});
  args.penPosition = pointOr(in, kOfxInteractPropPenPosition, {0, 0});
  // Without two viewport values the field keeps what PenArgs starts with.
  if (in.propGetDimension(kOfxInteractPropPenViewportPosition, false) >= 2) {
    const std::vector<int> viewport = in.propGetIntN(kOfxInteractPropPenViewportPosition, 2);
    args.penViewportPosition = OfxPointI{viewport[0], viewport[1]};
  }
  args.penPressure = in.propGetDouble(kOfxInteractPropPenPressure, 0, false);
  return args;
}

KeyArgs keyArgs(const PropertySet& in) {
  KeyArgs args;
  readCommon(in, args);
  args.keySymbol = in.propGetInt(kOfxPropKeySym, 0, false);
  args.keyString = in.propGetString(kOfxPropKeyString, 0, false);
  return args;
}

// The cast from void* is unchecked, so the stored pointer must have been an OverlayInteract*, as
// the constructor writes it. Null means no interact is attached to the handle, and the action ends
// in kOfxStatErrBadHandle.
OverlayInteract* retrieveInteract(OfxInteractHandle handle) {
  auto* interact = static_cast<OverlayInteract*>(interactProperties(handle).propGetPointer(kOfxPropInstanceData, 0, false));
  if (interact == nullptr) throw Exception::Suite(kOfxStatErrBadHandle);
  return interact;
}

// True tells the host that the interact has used the event; false leaves the event to the host's
// default handling.
OfxStatus reply(bool used) { return used ? kOfxStatOK : kOfxStatReplyDefault; }

bool is(const char* action, const char* name) { return std::strcmp(action, name) == 0; }

OfxStatus dispatch(const char* action, OfxInteractHandle handle, const PropertySet& in,
                   EffectOverlayDescriptor& descriptor) {
  if (is(action, kOfxActionDescribeInteract)) {
    PropertySet props = interactProperties(handle);
    descriptor.describe(props);
    return kOfxStatOK;
  }
  if (is(action, kOfxActionCreateInstanceInteract)) {
    PropertySet props = interactProperties(handle);
    auto effectHandle = static_cast<OfxImageEffectHandle>(props.propGetPointer(kOfxPropEffectInstance));
    // The result is only tested for null and not kept: later actions find the object through the
    // instance data that its constructor wrote.
    OverlayInteract* interact = descriptor.createInstance(handle, Private::retrieveImageEffect(effectHandle));
    return interact != nullptr ? kOfxStatOK : kOfxStatFailed;
  }
  if (is(action, kOfxActionDestroyInstanceInteract)) {
    // The plug-in's object ends here; its destructor also detaches it from the effect and the
    // handle.
    delete retrieveInteract(handle);
    return kOfxStatOK;
  }
  if (is(action, kOfxInteractActionDraw)) {
    DrawArgs args;
    readCommon(in, args);
    args.pixelScale = pointOr(in, kOfxInteractPropPixelScale, {1, 1});
    return reply(retrieveInteract(handle)->draw(args));
  }
  if (is(action, kOfxInteractActionPenMotion)) return reply(retrieveInteract(handle)->penMotion(penArgs(in)));
  if (is(action, kOfxInteractActionPenDown)) return reply(retrieveInteract(handle)->penDown(penArgs(in)));
  if (is(action, kOfxInteractActionPenUp)) return reply(retrieveInteract(handle)->penUp(penArgs(in)));
  if (is(action, kOfxInteractActionKeyDown)) return reply(retrieveInteract(handle)->keyDown(keyArgs(in)));
  if (is(action, kOfxInteractActionKeyUp)) return reply(retrieveInteract(handle)->keyUp(keyArgs(in)));
  if (is(action, kOfxInteractActionKeyRepeat)) return reply(retrieveInteract(handle)->keyRepeat(keyArgs(in)));
  if (is(action, kOfxInteractActionGainFocus) || is(action, kOfxInteractActionLoseFocus)) {
    FocusArgs args;
    readCommon(in, args);
    args.pixelScale = pointOr(in, kOfxInteractPropPixelScale, {1, 1});
    // Focus handlers return nothing, so both focus actions answer kOfxStatOK whatever the interact
    // did.
    OverlayInteract* interact = retrieveInteract(handle);
    if (is(action, kOfxInteractActionGainFocus))
      interact->gainFocus(args);
    else
      interact->loseFocus(args);
    return kOfxStatOK;
  }
  return kOfxStatReplyDefault;
}

}  // namespace

// The effect is looked up before `this` is published, so an effect handle without an instance
// throws while the instance data is still untouched.
OverlayInteract::OverlayInteract(OfxInteractHandle handle) : handle_(handle), props_(interactProperties(handle)) {
  auto effectHandle = static_cast<OfxImageEffectHandle>(props_.propGetPointer(kOfxPropEffectInstance));
  effect_ = Private::retrieveImageEffect(effectHandle);
  props_.propSetPointer(kOfxPropInstanceData, this);
  effect_->addOverlayInteract(this);
}

OverlayInteract::~OverlayInteract() {
  if (effect_ != nullptr) effect_->removeOverlayInteract(this);
  // With the pointer cleared, a late action on this handle fails in retrieveInteract instead of
  // reaching a deleted object.
  props_.propSetPointer(kOfxPropInstanceData, nullptr, 0, false);
}

// The defaults report the event as unused, which reply turns into kOfxStatReplyDefault, so a
// subclass overrides just the events it handles.
bool OverlayInteract::draw(const DrawArgs& /*args*/) { return false; }
bool OverlayInteract::penMotion(const PenArgs& /*args*/) { return false; }
bool OverlayInteract::penDown(const PenArgs& /*args*/) { return false; }
bool OverlayInteract::penUp(const PenArgs& /*args*/) { return false; }
bool OverlayInteract::keyDown(const KeyArgs& /*args*/) { return false; }
bool OverlayInteract::keyUp(const KeyArgs& /*args*/) { return false; }
bool OverlayInteract::keyRepeat(const KeyArgs& /*args*/) { return false; }
void OverlayInteract::gainFocus(const FocusArgs& /*args*/) {}
void OverlayInteract::loseFocus(const FocusArgs& /*args*/) {}

void OverlayInteract::requestRedraw() const {
  // A host without the interact suite has nothing to redraw.
  if (Private::gInteractSuite != nullptr) Private::gInteractSuite->interactRedraw(handle_);
}

namespace Private {

OfxStatus interactMainEntry(const char* action, const void* handle, OfxPropertySetHandle inArgs,
                            OfxPropertySetHandle /*outArgs*/, EffectOverlayDescriptor& (*get_descriptor)()) {
  // Tested first because dispatch hands the name to strcmp, which must not get null.
  if (action == nullptr) return kOfxStatErrBadHandle;
  auto interact = static_cast<OfxInteractHandle>(const_cast<void*>(handle));
  // The property set and the descriptor are obtained inside the lambda, so an exception from
  // either also passes through guardAction.
  return guardAction([&] { return dispatch(action, interact, PropertySet(inArgs), get_descriptor()); });
}

}  // namespace Private

}  // namespace OFX
