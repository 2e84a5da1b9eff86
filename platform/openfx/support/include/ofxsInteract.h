#pragma once

// Overlay interacts: objects the host creates per effect instance and view, and feeds with
// draw, pen, key and focus events.

#include <string>

#include "ofxInteract.h"
#include "ofxsCore.h"

namespace OFX {

class ImageEffect;

struct InteractArgs {
  OfxTime time = 0;
  OfxPointD renderScale{1, 1};
};

struct DrawArgs : InteractArgs {
  OfxPointD pixelScale{1, 1};
};

/// penPosition is in canonical coordinates.
struct PenArgs : InteractArgs {
  OfxPointD pixelScale{1, 1};
  OfxPointD penPosition{0, 0};
  OfxPointI penViewportPosition{0, 0};
  double penPressure = 0;
};

struct KeyArgs : InteractArgs {
  int keySymbol = 0;
  std::string keyString;
};

struct FocusArgs : InteractArgs {
  OfxPointD pixelScale{1, 1};
};

/// Base of an overlay. Event handlers return true when they used the event; the defaults
/// use nothing.
class OverlayInteract {
 public:
  /// Reads the effect instance from the interact's "OfxPropEffectInstance".
  explicit OverlayInteract(OfxInteractHandle handle);
  OverlayInteract(const OverlayInteract&) = delete;
  OverlayInteract& operator=(const OverlayInteract&) = delete;
  virtual ~OverlayInteract();

  virtual bool draw(const DrawArgs& args);
  virtual bool penMotion(const PenArgs& args);
  virtual bool penDown(const PenArgs& args);
  virtual bool penUp(const PenArgs& args);
  virtual bool keyDown(const KeyArgs& args);
  virtual bool keyUp(const KeyArgs& args);
  virtual bool keyRepeat(const KeyArgs& args);
  virtual void gainFocus(const FocusArgs& args);
  virtual void loseFocus(const FocusArgs& args);

  void requestRedraw() const;

  OfxInteractHandle getHandle() const { return handle_; }
  PropertySet& getPropertySet() { return props_; }
  /// The effect instance, or null once that instance is destroyed.
  ImageEffect* getEffect() const { return effect_; }

  // Called by the effect instance when it is destroyed before its interacts.
  void detachEffect() { effect_ = nullptr; }

 protected:
  OfxInteractHandle handle_;
  PropertySet props_;
  ImageEffect* effect_ = nullptr;
};

/// Describes an overlay and creates its instances.
class EffectOverlayDescriptor {
 public:
  virtual ~EffectOverlayDescriptor() = default;
  virtual void describe(PropertySet& /*interactProps*/) {}
  virtual OverlayInteract* createInstance(OfxInteractHandle handle, ImageEffect* effect) = 0;
  virtual OfxPluginEntryPoint* getMainEntry() const = 0;
};

namespace Private {
/// Dispatches one overlay action to the descriptor `get_descriptor` returns or to an interact;
/// exceptions, including those of the descriptor's first construction, become statuses as in
/// the effect's main entry.
OfxStatus interactMainEntry(const char* action, const void* handle, OfxPropertySetHandle inArgs,
                            OfxPropertySetHandle outArgs, EffectOverlayDescriptor& (*get_descriptor)());
}  // namespace Private

/// The usual overlay descriptor: INSTANCE(handle, effect) is created per interact, and the
/// main entry works on one process-wide DESC built on first use.
template <class DESC, class INSTANCE>
class DefaultEffectOverlayDescriptor : public EffectOverlayDescriptor {
 public:
  OverlayInteract* createInstance(OfxInteractHandle handle, ImageEffect* effect) override {
    return new INSTANCE(handle, effect);
  }
  OfxPluginEntryPoint* getMainEntry() const override { return &overlayMain; }

  static OfxStatus overlayMain(const char* action, const void* handle, OfxPropertySetHandle inArgs,
                               OfxPropertySetHandle outArgs) {
    return Private::interactMainEntry(action, handle, inArgs, outArgs, &descriptor);
  }

 private:
  static EffectOverlayDescriptor& descriptor() {
    static DESC instance;
    return instance;
  }
};

}  // namespace OFX
