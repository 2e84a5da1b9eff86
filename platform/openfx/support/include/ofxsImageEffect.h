#pragma once

// The image effect: its descriptor, clips, images, the instance class plug-ins derive from,
// and the factories that the binary's entry points list.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ofxImageEffect.h"
#include "ofxsCore.h"
#include "ofxsParam.h"

namespace OFX {

class EffectOverlayDescriptor;
class OverlayInteract;

class ClipDescriptor {
 public:
  ClipDescriptor(std::string name, OfxPropertySetHandle props);
  const std::string& getName() const { return name_; }
  PropertySet& getPropertySet() { return props_; }

  void addSupportedComponent(PixelComponentEnum components);
  void setTemporalClipAccess(bool access);
  void setSupportsTiles(bool tiles);
  void setIsMask(bool mask);

 private:
  std::string name_;
  PropertySet props_;
};

/// The effect as described in the describe and describe-in-context actions. It owns the
/// clip and parameter descriptors it hands out; they live as long as it does.
class ImageEffectDescriptor {
 public:
  explicit ImageEffectDescriptor(OfxImageEffectHandle handle);
  ImageEffectDescriptor(const ImageEffectDescriptor&) = delete;
  ImageEffectDescriptor& operator=(const ImageEffectDescriptor&) = delete;
  ~ImageEffectDescriptor();

  PropertySet& getPropertySet() { return props_; }

  void setLabels(const std::string& label, const std::string& shortLabel, const std::string& longLabel);
  void setPluginGrouping(const std::string& grouping);
  void setPluginDescription(const std::string& description);
  /// "OfxPropVersion" = major, minor, micro, build; "OfxPropVersionLabel" = label.
  void setVersion(int major, int minor, int micro, int build, const std::string& label);
  void addSupportedContext(ContextEnum context);
  void addSupportedBitDepth(BitDepthEnum depth);
  void setSingleInstance(bool single);
  void setHostFrameThreading(bool hostThreading);
  void setTemporalClipAccess(bool access);
  void setRenderTwiceAlways(bool twice);
  void setSupportsMultipleClipPARs(bool multiple);
  void setSupportsMultiResolution(bool multiResolution);
  void setSupportsTiles(bool tiles);
  void setRenderThreadSafety(RenderSafetyEnum safety);
  /// The GPU and spatial-awareness capabilities are string properties ("true"/"false"). A
  /// host that does not know one of them leaves it out; describe goes on.
  void setSupportsCudaRender(bool supported);
  void setSupportsCudaStream(bool supported);
  void setSupportsOpenCLRender(bool supported);
  void setSupportsMetalRender(bool supported);
  void setNoSpatialAwareness(bool noSpatialAwareness);
  /// Takes ownership; the host reaches the overlay through the descriptor's main entry.
  void setOverlayInteractDescriptor(EffectOverlayDescriptor* descriptor);

  ClipDescriptor* defineClip(const std::string& name);

  PageParamDescriptor* definePageParam(const std::string& name);
  GroupParamDescriptor* defineGroupParam(const std::string& name);
  StrChoiceParamDescriptor* defineStrChoiceParam(const std::string& name);
  ChoiceParamDescriptor* defineChoiceParam(const std::string& name);
  DoubleParamDescriptor* defineDoubleParam(const std::string& name);
  Double2DParamDescriptor* defineDouble2DParam(const std::string& name);
  IntParamDescriptor* defineIntParam(const std::string& name);
  BooleanParamDescriptor* defineBooleanParam(const std::string& name);
  StringParamDescriptor* defineStringParam(const std::string& name);
  PushButtonParamDescriptor* definePushButtonParam(const std::string& name);

 private:
  template <class T>
  T* defineParam(const std::string& name, ParamTypeEnum type);

  OfxImageEffectHandle handle_;
  ContextEnum context_;  // of describe-in-context; none in describe
  PropertySet props_;
  OfxParamSetHandle paramSet_ = nullptr;
  std::map<std::string, std::unique_ptr<ClipDescriptor>> clips_;
  std::map<std::string, std::unique_ptr<ParamDescriptor>> params_;
  std::unique_ptr<EffectOverlayDescriptor> overlay_;
};

/// One image fetched from a clip; the destructor hands it back to the host.
class Image {
 public:
  explicit Image(OfxPropertySetHandle props);
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  ~Image();

  PropertySet& getPropertySet() { return props_; }
  void* getPixelData() const { return data_; }
  /// Pixel bounds: x1, y1 inclusive, x2, y2 exclusive.
  const OfxRectI& getBounds() const { return bounds_; }
  /// Bytes from one row to the next; negative for images stored bottom row last.
  int getRowBytes() const { return rowBytes_; }
  BitDepthEnum getPixelDepth() const { return depth_; }
  PixelComponentEnum getPixelComponents() const { return components_; }
  /// Bytes of one pixel, or 0 for a depth or components this layer does not know.
  int getPixelBytes() const;
  /// Address of pixel (x, y), or null when it lies outside the bounds or the layout is unknown.
  void* getPixelAddress(int x, int y) const;

 private:
  PropertySet props_;
  void* data_ = nullptr;
  OfxRectI bounds_{};
  int rowBytes_ = 0;
  BitDepthEnum depth_ = eBitDepthNone;
  PixelComponentEnum components_ = ePixelComponentNone;
};

class Clip {
 public:
  Clip(std::string name, OfxImageClipHandle handle, OfxPropertySetHandle props);
  Clip(const Clip&) = delete;
  Clip& operator=(const Clip&) = delete;

  const std::string& getName() const { return name_; }
  OfxImageClipHandle getHandle() const { return handle_; }
  PropertySet& getPropertySet() { return props_; }

  BitDepthEnum getPixelDepth() const;
  PixelComponentEnum getPixelComponents() const;
  bool isConnected() const;
  /// The image at a time, owned by the caller; null when the host has no image there.
  Image* fetchImage(OfxTime time);

 private:
  std::string name_;
  OfxImageClipHandle handle_;
  PropertySet props_;
};

struct RenderArguments {
  OfxTime time = 0;
  OfxPointD renderScale{1, 1};
  OfxRectI renderWindow{};
  /// "OfxImageEffectPropInteractiveRenderStatus": the frame is for the host's viewer.
  bool interactiveRenderStatus = false;
  bool isEnabledOpenCLRender = false;
  bool isEnabledCudaRender = false;
  bool isEnabledMetalRender = false;
  void* pOpenCLCmdQ = nullptr;
  void* pCudaStream = nullptr;
  void* pMetalCmdQ = nullptr;
};

struct InstanceChangedArgs {
  InstanceChangeReason reason = eChangeUserEdit;
  OfxTime time = 0;
  OfxPointD renderScale{1, 1};
};

/// Base of a plug-in's effect instance. Parameters and clips fetched from it are owned by it
/// and stay valid for its life.
class ImageEffect {
 public:
  explicit ImageEffect(OfxImageEffectHandle handle);
  ImageEffect(const ImageEffect&) = delete;
  ImageEffect& operator=(const ImageEffect&) = delete;
  virtual ~ImageEffect();

  OfxImageEffectHandle getHandle() const { return handle_; }
  PropertySet& getPropertySet() { return props_; }
  ContextEnum getContext() const { return context_; }
  OfxPointD getProjectSize() const;

  Clip* fetchClip(const std::string& name);

  bool paramExists(const std::string& name) const;
  DoubleParam* fetchDoubleParam(const std::string& name);
  Double2DParam* fetchDouble2DParam(const std::string& name);
  IntParam* fetchIntParam(const std::string& name);
  BooleanParam* fetchBooleanParam(const std::string& name);
  ChoiceParam* fetchChoiceParam(const std::string& name);
  StrChoiceParam* fetchStrChoiceParam(const std::string& name);
  StringParam* fetchStringParam(const std::string& name);
  PushButtonParam* fetchPushButtonParam(const std::string& name);

  /// Posts a message; the text reaches the host verbatim (see OFX::sendMessage).
  OfxStatus sendMessage(Message::MessageTypeEnum type, const std::string& id, const std::string& text);

  void beginEditBlock(const std::string& name);
  void endEditBlock();

  /// Asks every overlay interact of this instance to redraw.
  void redrawOverlays();

  virtual void render(const RenderArguments& args) = 0;
  virtual void changedParam(const InstanceChangedArgs& args, const std::string& paramName);

  // Bookkeeping of the overlay interacts attached to this instance.
  void addOverlayInteract(OverlayInteract* interact);
  void removeOverlayInteract(OverlayInteract* interact);

 private:
  template <class T>
  T* fetchParam(const std::string& name, ParamTypeEnum type);

  OfxImageEffectHandle handle_;
  std::string pluginId_;  // of the factory that made it; empty outside an action
  PropertySet props_;
  OfxParamSetHandle paramSet_ = nullptr;
  ContextEnum context_ = eContextNone;
  // Fetches may come from a render thread and a parameter-change thread at once.
  mutable std::mutex mutex_;
  std::map<std::string, std::unique_ptr<Clip>> clips_;
  std::map<std::string, std::unique_ptr<Param>> params_;
  std::vector<OverlayInteract*> overlays_;
};

/// A plug-in factory: the host's actions on the plug-in before an instance exists.
class PluginFactory {
 public:
  virtual ~PluginFactory() = default;

  virtual void load() {}
  virtual void unload() {}
  virtual void describe(ImageEffectDescriptor& desc) = 0;
  virtual void describeInContext(ImageEffectDescriptor& desc, ContextEnum context) = 0;
  virtual ImageEffect* createInstance(OfxImageEffectHandle handle, ContextEnum context) = 0;

  virtual const OfxPlugin& getPlugin() const = 0;
  virtual const std::string& getID() const = 0;
  virtual const std::string& getUID() const = 0;
  virtual unsigned int getMajorVersion() const = 0;
  virtual unsigned int getMinorVersion() const = 0;
  virtual OfxPluginEntryPoint* getMainEntry() const = 0;
};

typedef std::vector<PluginFactory*> PluginFactoryArray;

namespace Private {
/// Dispatches one host action to a factory or its instances, and turns every exception
/// into a status: std::bad_alloc -> kOfxStatErrMemory, Exception::Suite -> its status,
/// anything else -> kOfxStatFailed.
OfxStatus mainEntry(const char* action, const void* handle, OfxPropertySetHandle inArgs,
                    OfxPropertySetHandle outArgs, PluginFactory& factory);
}  // namespace Private

/// Implements the record, the getters and the main entry for factory class FACTORY.
/// One factory object per FACTORY class, created once and never destroyed.
template <class FACTORY>
class PluginFactoryHelper : public PluginFactory {
 public:
  PluginFactoryHelper(const std::string& id, unsigned int major, unsigned int minor)
      : id_(id), uid_(id + std::to_string(major) + std::to_string(minor)), major_(major), minor_(minor) {
    plugin_.pluginApi = kOfxImageEffectPluginApi;
    plugin_.apiVersion = kOfxImageEffectPluginApiVersion;
    plugin_.pluginIdentifier = id_.c_str();
    plugin_.pluginVersionMajor = major;
    plugin_.pluginVersionMinor = minor;
    plugin_.setHost = &Private::setHost;
    plugin_.mainEntry = &PluginFactoryHelper::mainEntry;
    instance() = this;
  }

  const OfxPlugin& getPlugin() const override { return plugin_; }
  const std::string& getID() const override { return id_; }
  const std::string& getUID() const override { return uid_; }
  unsigned int getMajorVersion() const override { return major_; }
  unsigned int getMinorVersion() const override { return minor_; }
  OfxPluginEntryPoint* getMainEntry() const override { return &PluginFactoryHelper::mainEntry; }

 private:
  static PluginFactory*& instance() {
    static PluginFactory* factory = nullptr;
    return factory;
  }

  static OfxStatus mainEntry(const char* action, const void* handle, OfxPropertySetHandle inArgs,
                             OfxPropertySetHandle outArgs) {
    PluginFactory* factory = instance();
    if (factory == nullptr) return kOfxStatErrFatal;
    return Private::mainEntry(action, handle, inArgs, outArgs, *factory);
  }

  std::string id_;
  std::string uid_;
  unsigned int major_;
  unsigned int minor_;
  OfxPlugin plugin_{};
};

namespace Plugin {
/// Supplied by the plug-in: appends its factories. Called once, on the host's first
/// OfxGetNumberOfPlugins or OfxGetPlugin; an exception leaves the list as it was then.
void getPluginIDs(PluginFactoryArray& ids);
}  // namespace Plugin

}  // namespace OFX
