#pragma once

// Core of the C++ support layer over the OpenFX C API: enumerations, the exceptions that
// suite failures become, typed property access and the host's description.

#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "korvanta/common/bad_alloc.h"
#include "ofxCore.h"
#include "ofxImageEffect.h"

namespace OFX {

enum ContextEnum {
  eContextNone,
  eContextGenerator,
  eContextFilter,
  eContextTransition,
  eContextPaint,
  eContextGeneral,
  eContextRetimer,
};

enum BitDepthEnum {
  eBitDepthNone,
  eBitDepthUByte,
  eBitDepthUShort,
  eBitDepthHalf,
  eBitDepthFloat,
  eBitDepthCustom,  // a depth string this layer does not know
};

enum PixelComponentEnum {
  ePixelComponentNone,
  ePixelComponentRGBA,
  ePixelComponentRGB,
  ePixelComponentAlpha,
  ePixelComponentCustom,  // a components string this layer does not know
};

enum RenderSafetyEnum {
  eRenderUnsafe,
  eRenderInstanceSafe,
  eRenderFullySafe,
};

enum InstanceChangeReason {
  eChangeUserEdit,
  eChangePluginEdit,
  eChangeTime,
};

namespace Message {
enum MessageTypeEnum {
  eMessageFatal,
  eMessageError,
  eMessageWarning,
  eMessageMessage,
  eMessageLog,
  eMessageQuestion,
};
}  // namespace Message

/// The status macro's name ("kOfxStatErrValue", ...), or "kOfxStatUnknown(<n>)" for other codes.
std::string mapStatusToString(OfxStatus status);

namespace Exception {

/// A suite call that failed; what() is the status macro's name.
class Suite : public std::exception {
 public:
  explicit Suite(OfxStatus status);
  OfxStatus status() const noexcept { return status_; }
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  OfxStatus status_;
  std::string text_;
};

/// A parameter or property fetched as the wrong type.
class TypeRequest : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// The host lacks a suite this layer cannot work without.
class HostInadequate : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Out of memory, with the same text on every platform ("bad allocation"): the system's
/// own type, so that a GPU allocation failure and a host's memory status read alike.
using BadAllocation = korvanta::BadAllocation;

}  // namespace Exception

/// Turns a suite status into an exception: OK and the replies return, kOfxStatErrMemory
/// throws Exception::BadAllocation, every other code throws Exception::Suite.
void throwSuiteStatusException(OfxStatus status);

/// Typed access to one property set of the host. Getters and setters throw on a failed call
/// unless throwOnFailure is false, in which case a getter returns the type's empty value.
class PropertySet {
 public:
  PropertySet() = default;
  explicit PropertySet(OfxPropertySetHandle handle) : handle_(handle) {}

  OfxPropertySetHandle getHandle() const { return handle_; }
  bool isValid() const { return handle_ != nullptr; }

  void propSetPointer(const char* property, void* value, int index = 0, bool throwOnFailure = true);
  void propSetString(const char* property, const std::string& value, int index = 0, bool throwOnFailure = true);
  void propSetDouble(const char* property, double value, int index = 0, bool throwOnFailure = true);
  void propSetInt(const char* property, int value, int index = 0, bool throwOnFailure = true);
  void propSetIntN(const char* property, const std::vector<int>& values, bool throwOnFailure = true);
  void propSetDoubleN(const char* property, const std::vector<double>& values, bool throwOnFailure = true);

  void* propGetPointer(const char* property, int index = 0, bool throwOnFailure = true) const;
  std::string propGetString(const char* property, int index = 0, bool throwOnFailure = true) const;
  double propGetDouble(const char* property, int index = 0, bool throwOnFailure = true) const;
  int propGetInt(const char* property, int index = 0, bool throwOnFailure = true) const;
  std::vector<double> propGetDoubleN(const char* property, int count, bool throwOnFailure = true) const;
  std::vector<int> propGetIntN(const char* property, int count, bool throwOnFailure = true) const;

  int propGetDimension(const char* property, bool throwOnFailure = true) const;
  void propReset(const char* property, bool throwOnFailure = true);

  /// Appends a string at the next index of a multi-valued string property.
  void propAppendString(const char* property, const std::string& value);

 private:
  OfxPropertySetHandle handle_ = nullptr;
};

/// What the plug-in learned of the host at load. A property the host does not report keeps
/// the value below: a host that does not say it supports a feature is taken not to.
struct ImageEffectHostDescription {
  std::string hostName;   ///< "OfxPropName", empty when the host gives none
  std::string hostLabel;  ///< "OfxPropLabel"
  int versionMajor = 0, versionMinor = 0, versionMicro = 0;  ///< "OfxPropVersion"
  std::string versionLabel;
  int APIVersionMajor = 1, APIVersionMinor = 0;  ///< "OfxPropAPIVersion"
  bool hostIsBackground = false;
  bool supportsOverlays = false;
  bool supportsMultiResolution = false;
  bool supportsTiles = false;
  bool temporalClipAccess = false;
  bool supportsMultipleClipDepths = false;
  bool supportsMultipleClipPARs = false;
  bool supportsSetableFrameRate = false;
  bool supportsSetableFielding = false;
  bool supportsStringAnimation = false;
  bool supportsCustomInteract = false;
  bool supportsChoiceAnimation = false;
  bool supportsStrChoice = false;
  bool supportsStrChoiceAnimation = false;
  bool supportsBooleanAnimation = false;
  bool supportsCustomAnimation = false;
  bool supportsParametricAnimation = false;
  bool supportsRenderQualityDraft = false;
  int sequentialRender = 0;  ///< "OfxImageEffectInstancePropSequentialRender": 0 never, 1 always, 2 either
  void* osHandle = nullptr;
  int maxParameters = -1;  ///< -1: no limit
  int maxPages = 0;
  int pageRowCount = 0, pageColumnCount = 0;
  /// "OfxImageEffectHostPropNativeOrigin"; empty when the host does not say.
  std::string nativeOrigin;
  /// The GPU render extension: "true" or "false" as the host reports it; false when absent.
  bool supportsCudaRender = false;
  bool supportsCudaStream = false;
  bool supportsOpenCLRender = false;
  bool supportsMetalRender = false;
  bool supportsOpenGLRender = false;
  // Suites beyond the ones this layer requires.
  bool supportsMessageSuiteV2 = false;
  bool supportsProgressSuite = false;
  bool supportsTimeLineSuite = false;
  bool supportsParametricParameterSuite = false;
  bool supportsMultiThreadSuite = false;
  bool supportsMemorySuite = false;
  bool supportsInteractSuite = false;
  std::vector<std::string> supportedComponents;
  std::vector<std::string> supportedContexts;
  std::vector<std::string> supportedPixelDepths;

  bool supportsPixelDepth(BitDepthEnum depth) const;
  bool supportsContext(ContextEnum context) const;
  bool supportsPixelComponent(PixelComponentEnum components) const;
};

/// The description read by the latest load action, or null before the first one. The object
/// stays the same for the life of the process.
const ImageEffectHostDescription* getImageEffectHostDescription();

/// Posts a message through the host's message suite. The text always travels as the argument
/// of a "%s" format, so a text with '%' reaches the host verbatim. Without a message suite
/// it returns kOfxStatErrMissingHostFeature and posts nothing.
OfxStatus sendMessage(void* handle, Message::MessageTypeEnum type, const std::string& id, const std::string& text);

const char* mapMessageTypeEnumToString(Message::MessageTypeEnum type);
ContextEnum mapContextStringToEnum(const std::string& context);
const char* mapContextEnumToString(ContextEnum context);
BitDepthEnum mapBitDepthStringToEnum(const std::string& depth);
const char* mapBitDepthEnumToString(BitDepthEnum depth);
PixelComponentEnum mapPixelComponentStringToEnum(const std::string& components);
const char* mapPixelComponentEnumToString(PixelComponentEnum components);

namespace Private {

// The host and its suites, fixed by setHost and the load action; read-only afterwards.
extern OfxHost* gHost;
extern const OfxPropertySuiteV1* gPropSuite;
extern const OfxImageEffectSuiteV1* gEffectSuite;
extern const OfxParameterSuiteV1* gParamSuite;
extern const OfxMessageSuiteV1* gMessageSuite;
extern const OfxInteractSuiteV1* gInteractSuite;

void setHost(OfxHost* host);

/// Fetches the suites and reads the host description. Throws Exception::HostInadequate
/// when the property, image-effect or parameter suite is missing.
void loadAction();

}  // namespace Private

}  // namespace OFX
