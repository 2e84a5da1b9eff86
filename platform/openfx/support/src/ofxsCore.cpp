/*
 * Connects an OpenFX plug-in to its host and wraps the host's C property calls in C++. setHost
 * stores the host pointer; loadAction then fetches the suites into shared globals and turns the
 * host's properties into one description, which effects read through
 * getImageEffectHostDescription. The order matters, since without a host no suite is found and
 * without the property suite nothing can be described. PropertySet sends reads and writes through
 * that suite, and a failed call throws or gives an empty value, as the caller asks. The rest
 * translates statuses, messages, contexts, depths and components into the host's strings, and some
 * of them back.
 */
#include "ofxsCore.h"

#include <algorithm>
#include <mutex>

#include "ofxGPURender.h"
#include "ofxParametricParam.h"
#include "ofxProgress.h"
#include "ofxTimeLine.h"
#include "ofxStatusNames.h"
#include "ofxsSuites.h"

namespace OFX {

namespace Private {

// No lock guards these pointers, so a load must finish before other threads use them. After a
// successful load the message and interact suites may still be null; the other three may not.
OfxHost* gHost = nullptr;
const OfxPropertySuiteV1* gPropSuite = nullptr;
const OfxImageEffectSuiteV1* gEffectSuite = nullptr;
const OfxParameterSuiteV1* gParamSuite = nullptr;
const OfxMessageSuiteV1* gMessageSuite = nullptr;
const OfxInteractSuiteV1* gInteractSuite = nullptr;

namespace {

// One object for the life of the process, so that pointers handed out stay valid; each load
// action rewrites it, as a host may be asked again with other properties.
std::mutex gDescriptionMutex;
ImageEffectHostDescription gDescription;
// Turns true at the end of the first successful load. A later load that fails leaves it true, and
// the earlier description stays in place.
bool gDescribed = false;

// Null means either that no host is set or that the host lacks this suite version, so callers need
// a single test. The cast is unchecked: Suite has to be the struct that belongs to this name and
// version.
template <class Suite>
const Suite* fetchSuite(const char* name, int version) {
  if (gHost == nullptr || gHost->fetchSuite == nullptr) return nullptr;
  return static_cast<const Suite*>(gHost->fetchSuite(gHost->host, name, version));
}

// Only presence counts here, so the suite is fetched as void and no struct has to match the name.
bool hasSuite(const char* name, int version) { return fetchSuite<void>(name, version) != nullptr; }

// A missing property has dimension 0, as the tolerant read turns a failure into 0, so the list is
// empty. An entry that cannot be read is kept as an empty string, and the list keeps the length
// the host reported.
std::vector<std::string> stringsOf(const PropertySet& props, const char* name) {
  std::vector<std::string> out;
  const int count = props.propGetDimension(name, false);
  for (int i = 0; i < count; ++i) out.push_back(props.propGetString(name, i, false));
  return out;
}

// Every property is read tolerantly: hosts differ in what they report, and a missing one
// keeps the description's default.
ImageEffectHostDescription describeHost(const PropertySet& host) {
  ImageEffectHostDescription d;
  auto flag = [&](const char* name, bool& out) {
    // propGetInt gives 0 for a missing property, which looks the same as a host that reports 0.
    // Testing the dimension first keeps a default of true from being overwritten.
    if (host.propGetDimension(name, false) > 0) out = host.propGetInt(name, 0, false) != 0;
  };
  auto number = [&](const char* name, int index, int& out) {
    // With a version of two numbers, indexes 0 and 1 are read (2 > 0, 2 > 1) and index 2 is not (2
    // > 2 is false), so versionMicro keeps its default.
    if (host.propGetDimension(name, false) > index) out = host.propGetInt(name, index, false);
  };
  // The GPU render extension reports its capabilities as strings.
  auto capability = [&](const char* name, bool& out) {
    const std::string value = host.propGetString(name, 0, false);
    // There is no dimension test here: a missing property reads as an empty string and gives
    // false, whatever the default was.
    out = value == "true" || value == "needed";
  };
  d.hostName = host.propGetString(kOfxPropName, 0, false);
  d.hostLabel = host.propGetString(kOfxPropLabel, 0, false);
  number(kOfxPropVersion, 0, d.versionMajor);
  number(kOfxPropVersion, 1, d.versionMinor);
  number(kOfxPropVersion, 2, d.versionMicro);
  d.versionLabel = host.propGetString(kOfxPropVersionLabel, 0, false);
  number(kOfxPropAPIVersion, 0, d.APIVersionMajor);
  number(kOfxPropAPIVersion, 1, d.APIVersionMinor);
  flag(kOfxImageEffectHostPropIsBackground, d.hostIsBackground);
  flag(kOfxImageEffectPropSupportsOverlays, d.supportsOverlays);
  flag(kOfxImageEffectPropSupportsMultiResolution, d.supportsMultiResolution);
  flag(kOfxImageEffectPropSupportsTiles, d.supportsTiles);
  flag(kOfxImageEffectPropTemporalClipAccess, d.temporalClipAccess);
  flag(kOfxImageEffectPropSupportsMultipleClipDepths, d.supportsMultipleClipDepths);
  flag(kOfxImageEffectPropSupportsMultipleClipPARs, d.supportsMultipleClipPARs);
  flag(kOfxImageEffectPropSetableFrameRate, d.supportsSetableFrameRate);
  flag(kOfxImageEffectPropSetableFielding, d.supportsSetableFielding);
  flag(kOfxParamHostPropSupportsStringAnimation, d.supportsStringAnimation);
  flag(kOfxParamHostPropSupportsCustomInteract, d.supportsCustomInteract);
  flag(kOfxParamHostPropSupportsChoiceAnimation, d.supportsChoiceAnimation);
  flag(kOfxParamHostPropSupportsStrChoice, d.supportsStrChoice);
  flag(kOfxParamHostPropSupportsStrChoiceAnimation, d.supportsStrChoiceAnimation);
  flag(kOfxParamHostPropSupportsBooleanAnimation, d.supportsBooleanAnimation);
  flag(kOfxParamHostPropSupportsCustomAnimation, d.supportsCustomAnimation);
  flag(kOfxParamHostPropSupportsParametricAnimation, d.supportsParametricAnimation);
  flag(kOfxImageEffectPropRenderQualityDraft, d.supportsRenderQualityDraft);
  number(kOfxImageEffectInstancePropSequentialRender, 0, d.sequentialRender);
  // Stays null when the host reports no handle, so users of this field have to test it.
  d.osHandle = host.propGetPointer(kOfxPropHostOSHandle, 0, false);
  number(kOfxParamHostPropMaxParameters, 0, d.maxParameters);
  number(kOfxParamHostPropMaxPages, 0, d.maxPages);
  number(kOfxParamHostPropPageRowColumnCount, 0, d.pageRowCount);
  number(kOfxParamHostPropPageRowColumnCount, 1, d.pageColumnCount);
  d.nativeOrigin = host.propGetString(kOfxImageEffectHostPropNativeOrigin, 0, false);
  capability(kOfxImageEffectPropCudaRenderSupported, d.supportsCudaRender);
  capability(kOfxImageEffectPropCudaStreamSupported, d.supportsCudaStream);
  capability(kOfxImageEffectPropOpenCLRenderSupported, d.supportsOpenCLRender);
  capability(kOfxImageEffectPropMetalRenderSupported, d.supportsMetalRender);
  capability(kOfxImageEffectPropOpenGLRenderSupported, d.supportsOpenGLRender);
  // Version 2 is only probed for the description; sendMessage below goes through the version 1
  // suite.
  d.supportsMessageSuiteV2 = hasSuite(kOfxMessageSuite, 2);
  // Either version sets the flag, so code that goes on to use the suite still has to find out
  // which one it gets.
  d.supportsProgressSuite = hasSuite(kOfxProgressSuite, 1) || hasSuite(kOfxProgressSuite, 2);
  d.supportsTimeLineSuite = hasSuite(kOfxTimeLineSuite, 1);
  d.supportsParametricParameterSuite = hasSuite(kOfxParametricParameterSuite, 1);
  d.supportsMultiThreadSuite = hasSuite(kOfxMultiThreadSuite, 1);
  d.supportsMemorySuite = hasSuite(kOfxMemorySuite, 1);
  // Reads the global instead of asking the host again, which works because loadAction fetches the
  // suites before it calls this function.
  d.supportsInteractSuite = gInteractSuite != nullptr;
  d.supportedComponents = stringsOf(host, kOfxImageEffectPropSupportedComponents);
  d.supportedContexts = stringsOf(host, kOfxImageEffectPropSupportedContexts);
  d.supportedPixelDepths = stringsOf(host, kOfxImageEffectPropSupportedPixelDepths);
  return d;
}

}  // namespace

void setHost(OfxHost* host) { gHost = host; }

// Runs on each load and overwrites the suite pointers even when it then throws. The description is
// replaced only after every required suite was found and the host's properties were read.
void loadAction() {
  gPropSuite = fetchSuite<OfxPropertySuiteV1>(kOfxPropertySuite, 1);
  gEffectSuite = fetchSuite<OfxImageEffectSuiteV1>(kOfxImageEffectSuite, 1);
  gParamSuite = fetchSuite<OfxParameterSuiteV1>(kOfxParameterSuite, 1);
  gMessageSuite = fetchSuite<OfxMessageSuiteV1>(kOfxMessageSuite, 1);
  gInteractSuite = fetchSuite<OfxInteractSuiteV1>(kOfxInteractSuite, 1);
  // Also catches a missing host: fetchSuite gives null in that case, so the throw comes before
  // gHost is dereferenced below.
  if (gPropSuite == nullptr) throw Exception::HostInadequate("the host has no OfxPropertySuite 1");
  if (gEffectSuite == nullptr) throw Exception::HostInadequate("the host has no OfxImageEffectSuite 1");
  if (gParamSuite == nullptr) throw Exception::HostInadequate("the host has no OfxParameterSuite 1");

  // Built before the lock is taken, so no host call runs while the mutex is held and readers wait
  // only for the move.
  ImageEffectHostDescription description = describeHost(PropertySet(gHost->host));
  std::lock_guard lock(gDescriptionMutex);
  gDescription = std::move(description);
  gDescribed = true;
}

}  // namespace Private

// Gives null until a load has succeeded, so callers test the result, as defineParam does. The
// address stays the same across loads.
const ImageEffectHostDescription* getImageEffectHostDescription() {
  std::lock_guard lock(Private::gDescriptionMutex);
  return Private::gDescribed ? &Private::gDescription : nullptr;
}

namespace {
// The comparison is between a std::string and a C string, so it compares the text and not the
// addresses.
bool listed(const std::vector<std::string>& names, const char* name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}
}  // namespace

// The enum becomes the host's string before the search. A depth without a row in the name table is
// looked up under the table's first name, so eBitDepthCustom asks for the same string as
// eBitDepthNone.
bool ImageEffectHostDescription::supportsPixelDepth(BitDepthEnum depth) const {
  return listed(supportedPixelDepths, mapBitDepthEnumToString(depth));
}
bool ImageEffectHostDescription::supportsContext(ContextEnum context) const {
  return listed(supportedContexts, mapContextEnumToString(context));
}
bool ImageEffectHostDescription::supportsPixelComponent(PixelComponentEnum components) const {
  return listed(supportedComponents, mapPixelComponentEnumToString(components));
}

// A status without a name keeps its number in the text: if ofxStatusName knows nothing of 900, the
// result is "kOfxStatUnknown(900)".
std::string mapStatusToString(OfxStatus status) {
  const char* name = ofxStatusName(status);
  return name ? name : "kOfxStatUnknown(" + std::to_string(status) + ")";
}

Exception::Suite::Suite(OfxStatus status) : status_(status), text_(mapStatusToString(status)) {}

// Statuses that isFailure does not count as failures pass silently. Running out of memory gets its
// own exception type, so it can be caught apart from other suite errors, which carry their status
// along.
void throwSuiteStatusException(OfxStatus status) {
  if (!Private::isFailure(status)) return;
  if (status == kOfxStatErrMemory) throw Exception::BadAllocation();
  throw Exception::Suite(status);
}

// ---------------------------------------------------------------------------------------------
// PropertySet

namespace {

using Private::propSuite;

// A failed call throws when asked to; otherwise the caller falls back to an empty value.
bool check(OfxStatus status, bool throwOnFailure) {
  if (status == kOfxStatOK) return true;
  // If checkStatus returns without throwing, the result is still false, so a getter uses its
  // fallback for any status other than kOfxStatOK.
  if (throwOnFailure) Private::checkStatus(status);
  return false;
}

}  // namespace

// The suite takes the index before the value, while these setters take it after. They drop the
// result of check, so with throwOnFailure false a refused write leaves no trace for the caller.
void PropertySet::propSetPointer(const char* property, void* value, int index, bool throwOnFailure) {
  check(propSuite().propSetPointer(handle_, property, index, value), throwOnFailure);
}

void PropertySet::propSetString(const char* property, const std::string& value, int index, bool throwOnFailure) {
  check(propSuite().propSetString(handle_, property, index, value.c_str()), throwOnFailure);
}

void PropertySet::propSetDouble(const char* property, double value, int index, bool throwOnFailure) {
  check(propSuite().propSetDouble(handle_, property, index, value), throwOnFailure);
}

void PropertySet::propSetInt(const char* property, int value, int index, bool throwOnFailure) {
  check(propSuite().propSetInt(handle_, property, index, value), throwOnFailure);
}

// The vector's size is passed as the count, so the values land at indexes 0 to size - 1.
void PropertySet::propSetIntN(const char* property, const std::vector<int>& values, bool throwOnFailure) {
  check(propSuite().propSetIntN(handle_, property, static_cast<int>(values.size()), values.data()), throwOnFailure);
}

void PropertySet::propSetDoubleN(const char* property, const std::vector<double>& values, bool throwOnFailure) {
  check(propSuite().propSetDoubleN(handle_, property, static_cast<int>(values.size()), values.data()),
        throwOnFailure);
}

void* PropertySet::propGetPointer(const char* property, int index, bool throwOnFailure) const {
  void* value = nullptr;
  if (!check(propSuite().propGetPointer(handle_, property, index, &value), throwOnFailure)) return nullptr;
  return value;
}

// The text is copied out at once, so the result does not depend on how long the host keeps its
// buffer. A null pointer from a successful call becomes an empty string.
std::string PropertySet::propGetString(const char* property, int index, bool throwOnFailure) const {
  char* value = nullptr;
  if (!check(propSuite().propGetString(handle_, property, index, &value), throwOnFailure)) return {};
  return value != nullptr ? std::string(value) : std::string();
}

double PropertySet::propGetDouble(const char* property, int index, bool throwOnFailure) const {
  double value = 0;
  if (!check(propSuite().propGetDouble(handle_, property, index, &value), throwOnFailure)) return 0;
  return value;
}

int PropertySet::propGetInt(const char* property, int index, bool throwOnFailure) const {
  int value = 0;
  if (!check(propSuite().propGetInt(handle_, property, index, &value), throwOnFailure)) return 0;
  return value;
}

// The result has exactly count entries whether or not the call succeeds, so callers may index it
// without a size test. On failure a fresh vector of zeros is returned, because the host may have
// written part of the first one. count must not be negative, as the cast would make it huge.
std::vector<double> PropertySet::propGetDoubleN(const char* property, int count, bool throwOnFailure) const {
  std::vector<double> values(static_cast<std::size_t>(count), 0.0);
  if (!check(propSuite().propGetDoubleN(handle_, property, count, values.data()), throwOnFailure))
    return std::vector<double>(static_cast<std::size_t>(count), 0.0);
  return values;
}

std::vector<int> PropertySet::propGetIntN(const char* property, int count, bool throwOnFailure) const {
  std::vector<int> values(static_cast<std::size_t>(count), 0);
  if (!check(propSuite().propGetIntN(handle_, property, count, values.data()), throwOnFailure))
    return std::vector<int>(static_cast<std::size_t>(count), 0);
  return values;
}

// A failure that does not throw counts as 0 values. describeHost, stringsOf and propAppendString
// rely on this to treat a missing property as an empty one.
int PropertySet::propGetDimension(const char* property, bool throwOnFailure) const {
  int count = 0;
  if (!check(propSuite().propGetDimension(handle_, property, &count), throwOnFailure)) return 0;
  return count;
}

void PropertySet::propReset(const char* property, bool throwOnFailure) {
  check(propSuite().propReset(handle_, property), throwOnFailure);
}

// The current dimension is the first free index: with two strings stored, the new one goes to
// index 2. Nothing looks for duplicates, so adding the same string twice lists it twice.
void PropertySet::propAppendString(const char* property, const std::string& value) {
  // A property the host has not filled yet has no dimension to read; it starts at index 0.
  propSetString(property, value, propGetDimension(property, false));
}

// ---------------------------------------------------------------------------------------------
// Messages and name mappings

const char* mapMessageTypeEnumToString(Message::MessageTypeEnum type) {
  switch (type) {
    case Message::eMessageFatal: return kOfxMessageFatal;
    case Message::eMessageError: return kOfxMessageError;
    case Message::eMessageWarning: return kOfxMessageWarning;
    case Message::eMessageMessage: return kOfxMessageMessage;
    case Message::eMessageLog: return kOfxMessageLog;
    case Message::eMessageQuestion: return kOfxMessageQuestion;
  }
  // Reached only by a value outside the cases above, which is then sent as a plain message.
  return kOfxMessageMessage;
}

// The message suite is optional at load, so its absence is reported as a status and not thrown.
// The text is passed as an argument to "%s", because the suite expects a printf format and a
// percent sign in the text would otherwise be read as one.
OfxStatus sendMessage(void* handle, Message::MessageTypeEnum type, const std::string& id, const std::string& text) {
  if (Private::gMessageSuite == nullptr || Private::gMessageSuite->message == nullptr)
    return kOfxStatErrMissingHostFeature;
  return Private::gMessageSuite->message(handle, mapMessageTypeEnumToString(type), id.c_str(), "%s", text.c_str());
}

namespace {

// The value is a plain int, so that one pair of lookup functions can serve tables of different
// enums; the callers cast back to their own enum.
struct NameOf {
  int value;
  const char* name;
};

constexpr NameOf kContexts[] = {
    {eContextGenerator, kOfxImageEffectContextGenerator}, {eContextFilter, kOfxImageEffectContextFilter},
    {eContextTransition, kOfxImageEffectContextTransition}, {eContextPaint, kOfxImageEffectContextPaint},
    {eContextGeneral, kOfxImageEffectContextGeneral},     {eContextRetimer, kOfxImageEffectContextRetimer},
};

// The first row is also what nameOf gives for a value it cannot find, so the none entry has to
// stay first here and in kComponents.
constexpr NameOf kDepths[] = {
    {eBitDepthNone, kOfxBitDepthNone},   {eBitDepthUByte, kOfxBitDepthByte},   {eBitDepthUShort, kOfxBitDepthShort},
    {eBitDepthHalf, kOfxBitDepthHalf},   {eBitDepthFloat, kOfxBitDepthFloat},
};

constexpr NameOf kComponents[] = {
    {ePixelComponentNone, kOfxImageComponentNone},
    {ePixelComponentRGBA, kOfxImageComponentRGBA},
    {ePixelComponentRGB, kOfxImageComponentRGB},
    {ePixelComponentAlpha, kOfxImageComponentAlpha},
};

// Searches by text and returns the caller's own marker when no row matches, which lets contexts
// and depths treat an unknown name differently.
template <std::size_t N>
int valueOf(const NameOf (&table)[N], const std::string& name, int unknown) {
  for (const NameOf& entry : table)
    if (name == entry.name) return entry.value;
  return unknown;
}

// An unlisted value gives the first row's name and never null, so the result can go straight into
// a std::string.
template <std::size_t N>
const char* nameOf(const NameOf (&table)[N], int value) {
  for (const NameOf& entry : table)
    if (value == entry.value) return entry.name;
  return table[0].name;
}

}  // namespace

ContextEnum mapContextStringToEnum(const std::string& context) {
  return static_cast<ContextEnum>(valueOf(kContexts, context, eContextNone));
}

// eContextNone has no row in kContexts and would come out as the first one, the generator context,
// so it is handled before the lookup.
const char* mapContextEnumToString(ContextEnum context) {
  if (context == eContextNone) return "";
  return nameOf(kContexts, context);
}

// An empty name means no depth at all, while a name that is set but not listed becomes
// eBitDepthCustom. Callers can thus tell an absent format from one this code does not know, and
// Image::getPixelBytes gives 0 for both.
BitDepthEnum mapBitDepthStringToEnum(const std::string& depth) {
  if (depth.empty()) return eBitDepthNone;
  return static_cast<BitDepthEnum>(valueOf(kDepths, depth, eBitDepthCustom));
}

const char* mapBitDepthEnumToString(BitDepthEnum depth) { return nameOf(kDepths, depth); }

PixelComponentEnum mapPixelComponentStringToEnum(const std::string& components) {
  if (components.empty()) return ePixelComponentNone;
  return static_cast<PixelComponentEnum>(valueOf(kComponents, components, ePixelComponentCustom));
}

const char* mapPixelComponentEnumToString(PixelComponentEnum components) { return nameOf(kComponents, components); }

}  // namespace OFX
