/*
 * Wraps the host's parameters in typed C++ classes, first as descriptors used while describing and
 * then as instances with live values. Descriptors write host properties; instances also call the
 * parameter suite, whose value calls are variadic, so Carrier picks the C type for each value.
 * String choices have two modes: the host stores the strings itself, or an integer choice stands
 * in and StrChoiceFallback maps indices to values. In that second mode the value list and the
 * host's option labels must keep the same order.
 */
#include "ofxsParam.h"

#include <algorithm>
#include <type_traits>
#include <utility>

#include "ofxsSuites.h"

namespace OFX {

namespace {

using Private::paramSuite;
constexpr auto check = Private::checkStatus;

// Building a std::string from a null pointer is undefined, so null text is read as empty.
std::string orEmpty(const char* text) { return text != nullptr ? std::string(text) : std::string(); }

// Options of a choice, shared by its descriptor and its instance. A labelled option adds
// "<option>: <label>" as a new line of the hint.
void appendChoiceOption(PropertySet& props, const std::string& option, const std::string& label) {
  props.propAppendString(kOfxParamPropChoiceOption, option);
  if (label.empty()) return;
  // Builds on the hint already there: hint "Mode" with option "A" and label "Fast" becomes "Mode",
  // a new line, then "A: Fast". A later setHint replaces the added lines too, so the hint should
  // be set before the options.
  std::string hint = props.propGetString(kOfxParamPropHint, 0, false);
  if (!hint.empty()) hint += '\n';
  hint += option + ": " + label;
  props.propSetString(kOfxParamPropHint, hint);
}

// Options of a string choice: the stored values and their labels, index by index.
void appendStrChoiceOption(PropertySet& props, const std::string& value, const std::string& label) {
  // Read once, before either write, because the first write grows the property. With two options
  // present, the value and its label both go to index 2.
  const int index = props.propGetDimension(kOfxParamPropChoiceEnum, false);
  props.propSetString(kOfxParamPropChoiceEnum, value, index);
  props.propSetString(kOfxParamPropChoiceOption, label, index);
}

// Both lists are cleared together; clearing one alone would pair new values with old labels.
void resetStrChoiceOptions(PropertySet& props) {
  props.propReset(kOfxParamPropChoiceEnum);
  props.propReset(kOfxParamPropChoiceOption);
}

// Gives the position of the first match, so a duplicated value resolves to its earliest entry; -1
// means it isn't there. In {"a", "b"}, "b" gives 1 and "c" gives -1.
int fallbackIndex(const StrChoiceFallback& fallback, const std::string& value) {
  const auto found = std::find(fallback.values.begin(), fallback.values.end(), value);
  return found == fallback.values.end() ? -1 : static_cast<int>(found - fallback.values.begin());
}

// The integer choice shows the labels; the values stay with the plug-in, index by index.
void appendFallbackOption(PropertySet& props, StrChoiceFallback& fallback, const std::string& value,
                          const std::string& label) {
  props.propAppendString(kOfxParamPropChoiceOption, label);
  fallback.values.push_back(value);
  // The value is already in the list, so its index is size - 1. With {"a", "b"} and "c" pending,
  // appending "c" makes the size 3 and the default 2. The pending name is then dropped, so a later
  // duplicate can't move the default.
  if (fallback.pendingDefault == value) {
    props.propSetInt(kOfxParamPropDefault, static_cast<int>(fallback.values.size()) - 1);
    fallback.pendingDefault.reset();
  }
}

// A default named before its option exists takes effect when the option is appended.
void setFallbackDefault(PropertySet& props, StrChoiceFallback& fallback, const std::string& value) {
  const int index = fallbackIndex(fallback, value);
  if (index < 0) {
    fallback.pendingDefault = value;
    return;
  }
  // A default found now replaces one still waiting; if the old name stayed, appending its option
  // later would overwrite this choice.
  fallback.pendingDefault.reset();
  props.propSetInt(kOfxParamPropDefault, index);
}

// Keyframe calls: a host without keyframes answers that it lacks the feature, or has no
// such call at all; both leave nothing to do.
template <class Call, class... Args>
bool keyframeCall(Call call, Args... args) {
  // False means the host has no keyframes to act on, and output arguments should not be used.
  // Other failures go to check, so true means the call went through.
  if (call == nullptr) return false;
  const OfxStatus status = call(args...);
  if (Private::isMissingFeature(status)) return false;
  check(status);
  return true;
}

// How a value of type T travels through the variadic part of the value calls.
template <class T>
struct Carrier {
  using type = T;
  // Types without a specialisation, here int and double, cross the call unchanged.
  static T out(type value) { return value; }
  static type in(const T& value) { return value; }
};

// The host writes a boolean as an int through the pointer it is given, so a bool's own storage
// could be overrun. Any non-zero int reads as true.
template <>
struct Carrier<bool> {
  using type = int;
  static bool out(int value) { return value != 0; }
  static int in(bool value) { return value ? 1 : 0; }
};

// A std::string can't be passed to a C variadic call, so plain character pointers travel instead.
// On reading, out copies the host's text at once; on writing, the pointer is valid only while the
// caller's string lives, which covers the call.
template <>
struct Carrier<std::string> {
  using type = char*;
  static std::string out(const char* value) { return orEmpty(value); }
  static const char* in(const std::string& value) { return value.c_str(); }
};

}  // namespace

const char* mapParamTypeEnumToString(ParamTypeEnum type) {
  switch (type) {
    case eStringParam: return kOfxParamTypeString;
    case eIntParam: return kOfxParamTypeInteger;
    case eDoubleParam: return kOfxParamTypeDouble;
    case eBooleanParam: return kOfxParamTypeBoolean;
    case eChoiceParam: return kOfxParamTypeChoice;
    case eStrChoiceParam: return kOfxParamTypeStrChoice;
    case eDouble2DParam: return kOfxParamTypeDouble2D;
    case eGroupParam: return kOfxParamTypeGroup;
    case ePageParam: return kOfxParamTypePage;
    case ePushButtonParam: return kOfxParamTypePushButton;
  }
  // Reached only by a value outside the enumerators. With no default case, compilers can warn when
  // a new enumerator has no string.
  return "";
}

const char* mapDoubleTypeEnumToString(DoubleTypeEnum type) {
  switch (type) {
    case eDoubleTypePlain: return kOfxParamDoubleTypePlain;
    case eDoubleTypeScale: return kOfxParamDoubleTypeScale;
    case eDoubleTypeAngle: return kOfxParamDoubleTypeAngle;
    case eDoubleTypeTime: return kOfxParamDoubleTypeTime;
    case eDoubleTypeAbsoluteTime: return kOfxParamDoubleTypeAbsoluteTime;
    case eDoubleTypeX: return kOfxParamDoubleTypeX;
    case eDoubleTypeXAbsolute: return kOfxParamDoubleTypeXAbsolute;
    case eDoubleTypeY: return kOfxParamDoubleTypeY;
    case eDoubleTypeYAbsolute: return kOfxParamDoubleTypeYAbsolute;
    case eDoubleTypeXY: return kOfxParamDoubleTypeXY;
    case eDoubleTypeXYAbsolute: return kOfxParamDoubleTypeXYAbsolute;
  }
  // A value outside the enumerators is treated as a plain number, with no unit or scaling implied.
  return kOfxParamDoubleTypePlain;
}

const char* mapCoordinatesEnumToString(CoordinatesEnum coordinates) {
  return coordinates == eCoordinatesNormalised ? kOfxParamCoordinatesNormalised : kOfxParamCoordinatesCanonical;
}

// ---------------------------------------------------------------------------------------------
// Descriptors

ParamDescriptor::ParamDescriptor(std::string name, ParamTypeEnum type, OfxPropertySetHandle props)
    : name_(std::move(name)), type_(type), props_(props) {}

// Sets the main label alone; the short and long ones stay as they are, unlike in setLabels.
void ParamDescriptor::setLabel(const std::string& label) { props_.propSetString(kOfxPropLabel, label); }

void ParamDescriptor::setLabels(const std::string& label, const std::string& shortLabel,
                                const std::string& longLabel) {
  props_.propSetString(kOfxPropLabel, label);
  props_.propSetString(kOfxPropShortLabel, shortLabel);
  props_.propSetString(kOfxPropLongLabel, longLabel);
}

void ParamDescriptor::setHint(const std::string& hint) { props_.propSetString(kOfxParamPropHint, hint); }
void ParamDescriptor::setScriptName(const std::string& name) { props_.propSetString(kOfxParamPropScriptName, name); }
// OFX properties have no boolean type, so flags are written as 1 or 0 here and in the setters
// below.
void ParamDescriptor::setIsSecret(bool secret) { props_.propSetInt(kOfxParamPropSecret, secret ? 1 : 0); }
void ParamDescriptor::setEnabled(bool enabled) { props_.propSetInt(kOfxParamPropEnabled, enabled ? 1 : 0); }
// The link is made by name, so the group's name must be the one it was defined under.
void ParamDescriptor::setParent(const GroupParamDescriptor& group) {
  props_.propSetString(kOfxParamPropParent, group.getName());
}

void ValueParamDescriptor::setAnimates(bool animates) { props_.propSetInt(kOfxParamPropAnimates, animates ? 1 : 0); }
void ValueParamDescriptor::setIsPersistant(bool persistent) {
  props_.propSetInt(kOfxParamPropPersistant, persistent ? 1 : 0);
}
void ValueParamDescriptor::setEvaluateOnChange(bool evaluate) {
  props_.propSetInt(kOfxParamPropEvaluateOnChange, evaluate ? 1 : 0);
}

DoubleParamDescriptor::DoubleParamDescriptor(std::string name, OfxPropertySetHandle props)
    : ValueParamDescriptor(std::move(name), eDoubleParam, props) {}
void DoubleParamDescriptor::setDefault(double value) { props_.propSetDouble(kOfxParamPropDefault, value); }
// The limits on the value itself; the display range below only bounds what the host's slider
// shows. Both pairs are written as given, so the caller must pass min no greater than max.
void DoubleParamDescriptor::setRange(double min, double max) {
  props_.propSetDouble(kOfxParamPropMin, min);
  props_.propSetDouble(kOfxParamPropMax, max);
}
void DoubleParamDescriptor::setDisplayRange(double min, double max) {
  props_.propSetDouble(kOfxParamPropDisplayMin, min);
  props_.propSetDouble(kOfxParamPropDisplayMax, max);
}
void DoubleParamDescriptor::setIncrement(double increment) { props_.propSetDouble(kOfxParamPropIncrement, increment); }
void DoubleParamDescriptor::setDigits(int digits) { props_.propSetInt(kOfxParamPropDigits, digits); }
void DoubleParamDescriptor::setDoubleType(DoubleTypeEnum type) {
  props_.propSetString(kOfxParamPropDoubleType, mapDoubleTypeEnumToString(type));
}

Double2DParamDescriptor::Double2DParamDescriptor(std::string name, OfxPropertySetHandle props)
    : ValueParamDescriptor(std::move(name), eDouble2DParam, props) {}
// Both components go in one call, x at index 0 and y at index 1.
void Double2DParamDescriptor::setDefault(double x, double y) {
  props_.propSetDoubleN(kOfxParamPropDefault, {x, y});
}
void Double2DParamDescriptor::setDoubleType(DoubleTypeEnum type) {
  props_.propSetString(kOfxParamPropDoubleType, mapDoubleTypeEnumToString(type));
}
// Says in which system the host is to read the default; no value is converted here, so setDefault
// must be given numbers in the same system.
void Double2DParamDescriptor::setDefaultCoordinateSystem(CoordinatesEnum coordinates) {
  props_.propSetString(kOfxParamPropDefaultCoordinateSystem, mapCoordinatesEnumToString(coordinates));
}
void Double2DParamDescriptor::setUseHostNativeOverlayHandle(bool use) {
  // Written only if the host reports a native handle for this parameter. A missing property reads
  // as 0, and the request is then dropped without an error.
  if (props_.propGetInt(kOfxParamPropHasHostOverlayHandle, 0, false) != 0)
    Private::setOptional([&] { props_.propSetInt(kOfxParamPropUseHostOverlayHandle, use ? 1 : 0); });
}

IntParamDescriptor::IntParamDescriptor(std::string name, OfxPropertySetHandle props)
    : ValueParamDescriptor(std::move(name), eIntParam, props) {}
void IntParamDescriptor::setDefault(int value) { props_.propSetInt(kOfxParamPropDefault, value); }
void IntParamDescriptor::setRange(int min, int max) {
  props_.propSetInt(kOfxParamPropMin, min);
  props_.propSetInt(kOfxParamPropMax, max);
}
void IntParamDescriptor::setDisplayRange(int min, int max) {
  props_.propSetInt(kOfxParamPropDisplayMin, min);
  props_.propSetInt(kOfxParamPropDisplayMax, max);
}

BooleanParamDescriptor::BooleanParamDescriptor(std::string name, OfxPropertySetHandle props)
    : ValueParamDescriptor(std::move(name), eBooleanParam, props) {}
void BooleanParamDescriptor::setDefault(bool value) { props_.propSetInt(kOfxParamPropDefault, value ? 1 : 0); }

ChoiceParamDescriptor::ChoiceParamDescriptor(std::string name, OfxPropertySetHandle props)
    : ValueParamDescriptor(std::move(name), eChoiceParam, props) {}
// The default is a zero-based position in the order the options were appended, not an option's
// text.
void ChoiceParamDescriptor::setDefault(int index) { props_.propSetInt(kOfxParamPropDefault, index); }
void ChoiceParamDescriptor::appendOption(const std::string& option, const std::string& label) {
  appendChoiceOption(props_, option, label);
}
// The host's property is the only record of the options, so the count is asked for each time.
int ChoiceParamDescriptor::getNOptions() const { return props_.propGetDimension(kOfxParamPropChoiceOption, false); }
void ChoiceParamDescriptor::resetOptions() { props_.propReset(kOfxParamPropChoiceOption); }

StrChoiceParamDescriptor::StrChoiceParamDescriptor(std::string name, OfxPropertySetHandle props)
    : ValueParamDescriptor(std::move(name), eStrChoiceParam, props) {}
// For a host without string choices: the properties belong to an integer choice, while the type
// still says eStrChoiceParam. The table is shared, so its other holders see options appended
// through this descriptor.
StrChoiceParamDescriptor::StrChoiceParamDescriptor(std::string name, OfxPropertySetHandle props,
                                                   std::shared_ptr<StrChoiceFallback> fallback)
    : ValueParamDescriptor(std::move(name), eStrChoiceParam, props), fallback_(std::move(fallback)) {}
void StrChoiceParamDescriptor::setDefault(const std::string& value) {
  // No table means that the host stores the strings itself. The other methods of this class choose
  // their branch by the same test.
  if (!fallback_) {
    props_.propSetString(kOfxParamPropDefault, value);
    return;
  }
  setFallbackDefault(props_, *fallback_, value);
}
void StrChoiceParamDescriptor::appendOption(const std::string& value, const std::string& label) {
  if (!fallback_) {
    appendStrChoiceOption(props_, value, label);
    return;
  }
  appendFallbackOption(props_, *fallback_, value, label);
}
int StrChoiceParamDescriptor::getNOptions() const {
  // Counts the values that indices are looked up in, not the labels on the host's side.
  if (fallback_) return static_cast<int>(fallback_->values.size());
  return props_.propGetDimension(kOfxParamPropChoiceEnum, false);
}
void StrChoiceParamDescriptor::resetOptions() {
  if (!fallback_) {
    resetStrChoiceOptions(props_);
    return;
  }
  props_.propReset(kOfxParamPropChoiceOption);
  // pendingDefault is left alone, so a default still waiting for its option takes effect when that
  // option is appended after the reset.
  fallback_->values.clear();
}

StringParamDescriptor::StringParamDescriptor(std::string name, OfxPropertySetHandle props)
    : ValueParamDescriptor(std::move(name), eStringParam, props) {}
void StringParamDescriptor::setDefault(const std::string& value) { props_.propSetString(kOfxParamPropDefault, value); }

PushButtonParamDescriptor::PushButtonParamDescriptor(std::string name, OfxPropertySetHandle props)
    : ParamDescriptor(std::move(name), ePushButtonParam, props) {}

GroupParamDescriptor::GroupParamDescriptor(std::string name, OfxPropertySetHandle props)
    : ParamDescriptor(std::move(name), eGroupParam, props) {}
void GroupParamDescriptor::setOpen(bool open) { props_.propSetInt(kOfxParamPropGroupOpen, open ? 1 : 0); }

PageParamDescriptor::PageParamDescriptor(std::string name, OfxPropertySetHandle props)
    : ParamDescriptor(std::move(name), ePageParam, props) {}
// Children are recorded by name and in call order, so the order of the calls is the order on the
// page.
void PageParamDescriptor::addChild(const ParamDescriptor& param) {
  props_.propAppendString(kOfxParamPropPageChild, param.getName());
}

// ---------------------------------------------------------------------------------------------
// Instances

Param::Param(std::string name, ParamTypeEnum type, OfxParamHandle handle, OfxPropertySetHandle props)
    : name_(std::move(name)), type_(type), handle_(handle), props_(props) {}

void Param::setHint(const std::string& hint) { props_.propSetString(kOfxParamPropHint, hint); }
void Param::setIsSecret(bool secret) { props_.propSetInt(kOfxParamPropSecret, secret ? 1 : 0); }
bool Param::getIsSecret() const { return props_.propGetInt(kOfxParamPropSecret) != 0; }
void Param::setEnabled(bool enabled) { props_.propSetInt(kOfxParamPropEnabled, enabled ? 1 : 0); }
bool Param::getIsEnabled() const { return props_.propGetInt(kOfxParamPropEnabled) != 0; }

// The result is ignored on purpose: a host without keyframes has none to delete.
void ValueParam::deleteAllKeys() { keyframeCall(paramSuite().paramDeleteAllKeys, handle_); }

// A host without keyframes reports 0, so loops over the keys simply don't run.
int ValueParam::getNumKeys() const {
  unsigned int count = 0;
  if (!keyframeCall(paramSuite().paramGetNumKeys, handle_, &count)) return 0;
  return static_cast<int>(count);
}

OfxTime ValueParam::getKeyTime(int nthKey) const {
  OfxTime time = 0;
  // The sign is tested before the cast, which would turn -1 into a huge unsigned index. A host
  // without keyframes gets the same bad-index error, in keeping with a key count of 0: no index is
  // valid there.
  if (nthKey < 0 || !keyframeCall(paramSuite().paramGetKeyTime, handle_, static_cast<unsigned int>(nthKey), &time))
    throw Exception::Suite(kOfxStatErrBadIndex);
  return time;
}

int ValueParam::getKeyIndex(OfxTime time, KeySearchEnum searchDirection) const {
  // The suite expects -1 for the nearest key before the time, 1 for the nearest after it and 0 for
  // a key exactly at it; a search value other than the two named directions is taken as exact.
  const int direction = searchDirection == eKeySearchBackwards ? -1 : searchDirection == eKeySearchForwards ? 1 : 0;
  const auto call = paramSuite().paramGetKeyIndex;
  // keyframeCall isn't used here because kOfxStatFailed has to be sorted out before check sees it.
  // "No keyframes" and "no such key" both give -1, so callers need one test.
  if (call == nullptr) return -1;
  int index = -1;
  const OfxStatus status = call(handle_, time, direction, &index);
  // kOfxStatFailed is the standard's answer for "no key there".
  if (status == kOfxStatFailed || Private::isMissingFeature(status)) return -1;
  check(status);
  return index;
}

void ValueParam::deleteKeyAtTime(OfxTime time) {
  const auto call = paramSuite().paramDeleteKey;
  if (call == nullptr) return;
  const OfxStatus status = call(handle_, time);
  // A bad index means there is no key at that time, so the wanted state already holds. Other
  // errors still go to check.
  if (status == kOfxStatErrBadIndex || Private::isMissingFeature(status)) return;
  check(status);
}

template <class T>
T ScalarParam<T>::getValue() const {
  // Initialised because the host fills it through a pointer: a call that succeeds without writing
  // yields 0, false or, by way of orEmpty, an empty string.
  typename Carrier<T>::type value{};
  check(paramSuite().paramGetValue(handle_, &value));
  return Carrier<T>::out(value);
}

template <class T>
T ScalarParam<T>::getValueAtTime(OfxTime time) const {
  typename Carrier<T>::type value{};
  check(paramSuite().paramGetValueAtTime(handle_, time, &value));
  return Carrier<T>::out(value);
}

template <class T>
void ScalarParam<T>::setValue(const T& value) {
  // For strings, in() points into `value` itself, which outlives the call as the caller's
  // argument.
  check(paramSuite().paramSetValue(handle_, Carrier<T>::in(value)));
}

template <class T>
void ScalarParam<T>::setValueAtTime(OfxTime time, const T& value) {
  const OfxStatus status = paramSuite().paramSetValueAtTime(handle_, time, Carrier<T>::in(value));
  // A host that can't animate gets the value for the whole parameter instead; the time is dropped.
  if (Private::isMissingFeature(status)) return setValue(value);
  check(status);
}

template <class T>
void ScalarParam<T>::setDefault(const T& value) {
  // The branch is picked at compile time, as each property setter takes one type. Bool and int
  // share the integer property, true being stored as 1.
  if constexpr (std::is_same_v<T, double>)
    props_.propSetDouble(kOfxParamPropDefault, value);
  else if constexpr (std::is_same_v<T, std::string>)
    props_.propSetString(kOfxParamPropDefault, value);
  else
    props_.propSetInt(kOfxParamPropDefault, static_cast<int>(value));
}

template <class T>
T ScalarParam<T>::getDefault() const {
  if constexpr (std::is_same_v<T, double>)
    return props_.propGetDouble(kOfxParamPropDefault);
  else if constexpr (std::is_same_v<T, std::string>)
    return props_.propGetString(kOfxParamPropDefault);
  else if constexpr (std::is_same_v<T, bool>)
    return props_.propGetInt(kOfxParamPropDefault) != 0;
  else
    return props_.propGetInt(kOfxParamPropDefault);
}

// The member templates are defined in this source file, so other sources can link only against the
// types instantiated here. A new value type needs its own line, and a Carrier if its C form
// differs.
template class ScalarParam<bool>;
template class ScalarParam<int>;
template class ScalarParam<double>;
template class ScalarParam<std::string>;

DoubleParam::DoubleParam(std::string name, OfxParamHandle handle, OfxPropertySetHandle props)
    : ScalarParam(std::move(name), eDoubleParam, handle, props) {}

Double2DParam::Double2DParam(std::string name, OfxParamHandle handle, OfxPropertySetHandle props)
    : ValueParam(std::move(name), eDouble2DParam, handle, props) {}
// A 2D value crosses the variadic call as two separate doubles, x first; the order and the double
// type must match what the host expects, since the compiler can't check them.
void Double2DParam::getValue(double& x, double& y) const { check(paramSuite().paramGetValue(handle_, &x, &y)); }
OfxPointD Double2DParam::getValue() const {
  OfxPointD value{0, 0};
  getValue(value.x, value.y);
  return value;
}
void Double2DParam::getValueAtTime(OfxTime time, double& x, double& y) const {
  check(paramSuite().paramGetValueAtTime(handle_, time, &x, &y));
}
OfxPointD Double2DParam::getValueAtTime(OfxTime time) const {
  OfxPointD value{0, 0};
  getValueAtTime(time, value.x, value.y);
  return value;
}
void Double2DParam::setValue(double x, double y) { check(paramSuite().paramSetValue(handle_, x, y)); }
void Double2DParam::setValueAtTime(OfxTime time, double x, double y) {
  const OfxStatus status = paramSuite().paramSetValueAtTime(handle_, time, x, y);
  // Without animation both components are set as a constant value.
  if (Private::isMissingFeature(status)) return setValue(x, y);
  check(status);
}
void Double2DParam::setDefault(double x, double y) { props_.propSetDoubleN(kOfxParamPropDefault, {x, y}); }
// A host that doesn't know the property counts as having no handle.
bool Double2DParam::getHasHostOverlayHandle() const {
  return props_.propGetInt(kOfxParamPropHasHostOverlayHandle, 0, false) != 0;
}

IntParam::IntParam(std::string name, OfxParamHandle handle, OfxPropertySetHandle props)
    : ScalarParam(std::move(name), eIntParam, handle, props) {}

BooleanParam::BooleanParam(std::string name, OfxParamHandle handle, OfxPropertySetHandle props)
    : ScalarParam(std::move(name), eBooleanParam, handle, props) {}

ChoiceParam::ChoiceParam(std::string name, OfxParamHandle handle, OfxPropertySetHandle props)
    : ScalarParam(std::move(name), eChoiceParam, handle, props) {}
int ChoiceParam::getNOptions() const { return props_.propGetDimension(kOfxParamPropChoiceOption, false); }
// Works on the live instance through the same helper as the descriptor, so a labelled option also
// extends this instance's hint.
void ChoiceParam::appendOption(const std::string& option, const std::string& label) {
  appendChoiceOption(props_, option, label);
}
void ChoiceParam::resetOptions() { props_.propReset(kOfxParamPropChoiceOption); }

StrChoiceParam::StrChoiceParam(std::string name, OfxParamHandle handle, OfxPropertySetHandle props)
    : ScalarParam(std::move(name), eStrChoiceParam, handle, props) {}
// The table is taken by value, so options changed on this instance don't reach the descriptor's
// table. Here fallback_ is a plain flag and options_ holds the data, whereas the descriptor's
// fallback_ is the pointer to the table.
StrChoiceParam::StrChoiceParam(std::string name, OfxParamHandle handle, OfxPropertySetHandle props,
                               StrChoiceFallback fallback)
    : ScalarParam(std::move(name), eStrChoiceParam, handle, props), fallback_(true), options_(std::move(fallback)) {}

int StrChoiceParam::getNOptions() const {
  if (!fallback_) return props_.propGetDimension(kOfxParamPropChoiceEnum, false);
  // mutex_ guards options_, so one thread can look up a value while another appends. The native
  // branch never touches options_ and takes no lock.
  std::lock_guard lock(mutex_);
  return static_cast<int>(options_.values.size());
}
void StrChoiceParam::appendOption(const std::string& value, const std::string& label) {
  if (!fallback_) return appendStrChoiceOption(props_, value, label);
  // Held over both the host's label and the stored value, so two appends can't interleave and
  // leave them at different positions.
  std::lock_guard lock(mutex_);
  appendFallbackOption(props_, options_, value, label);
}
void StrChoiceParam::resetOptions() {
  if (!fallback_) return resetStrChoiceOptions(props_);
  std::lock_guard lock(mutex_);
  props_.propReset(kOfxParamPropChoiceOption);
  options_.values.clear();
}

bool StrChoiceParam::hasOption(const std::string& value) const {
  // indexOf takes mutex_ itself, so it is called without holding the lock; the same goes for
  // valueAt.
  if (fallback_) return indexOf(value) >= 0;
  const int count = props_.propGetDimension(kOfxParamPropChoiceEnum, false);
  for (int i = 0; i < count; ++i)
    if (props_.propGetString(kOfxParamPropChoiceEnum, i) == value) return true;
  return false;
}

// Returns a copy, because a reference into the list could dangle once the lock is released. An
// index outside the list gives an empty string: with {"a", "b"}, 1 gives "b" and 2 gives "".
std::string StrChoiceParam::valueAt(int index) const {
  std::lock_guard lock(mutex_);
  if (index < 0 || static_cast<std::size_t>(index) >= options_.values.size()) return {};
  return options_.values[static_cast<std::size_t>(index)];
}

int StrChoiceParam::indexOf(const std::string& value) const {
  std::lock_guard lock(mutex_);
  return fallbackIndex(options_, value);
}

std::string StrChoiceParam::getValue() const {
  if (!fallback_) return ScalarParam::getValue();
  // The host's parameter is an integer choice here and writes an int, so the base class, which
  // passes the address of a char*, can't be used.
  int index = 0;
  check(paramSuite().paramGetValue(handle_, &index));
  return valueAt(index);
}

std::string StrChoiceParam::getValueAtTime(OfxTime time) const {
  if (!fallback_) return ScalarParam::getValueAtTime(time);
  int index = 0;
  check(paramSuite().paramGetValueAtTime(handle_, time, &index));
  return valueAt(index);
}

void StrChoiceParam::setValue(const std::string& value) {
  if (!fallback_) return ScalarParam::setValue(value);
  const int index = indexOf(value);
  // Thrown before the host is called, so a value that is not an option leaves the parameter as it
  // was.
  if (index < 0) throw Exception::Suite(kOfxStatErrValue);
  check(paramSuite().paramSetValue(handle_, index));
}

void StrChoiceParam::setValueAtTime(OfxTime time, const std::string& value) {
  if (!fallback_) return ScalarParam::setValueAtTime(time, value);
  const int index = indexOf(value);
  if (index < 0) throw Exception::Suite(kOfxStatErrValue);
  const OfxStatus status = paramSuite().paramSetValueAtTime(handle_, time, index);
  // Sets the index already found rather than calling setValue, which would search the list a
  // second time.
  if (Private::isMissingFeature(status)) return check(paramSuite().paramSetValue(handle_, index));
  check(status);
}

void StrChoiceParam::setDefault(const std::string& value) {
  if (!fallback_) return ScalarParam::setDefault(value);
  std::lock_guard lock(mutex_);
  // Unlike setValue, a value that is not yet an option is no error here: it waits in
  // pendingDefault until appendOption brings it.
  setFallbackDefault(props_, options_, value);
}

std::string StrChoiceParam::getDefault() const {
  if (!fallback_) return ScalarParam::getDefault();
  // Reads the host's index, so a default still pending doesn't show: with {"a", "b"}, index 0 and
  // "c" pending, the answer is "a" until "c" is appended.
  return valueAt(props_.propGetInt(kOfxParamPropDefault));
}

StringParam::StringParam(std::string name, OfxParamHandle handle, OfxPropertySetHandle props)
    : ScalarParam(std::move(name), eStringParam, handle, props) {}

// Derives from Param rather than ValueParam, as a button has no value and no keyframes.
PushButtonParam::PushButtonParam(std::string name, OfxParamHandle handle, OfxPropertySetHandle props)
    : Param(std::move(name), ePushButtonParam, handle, props) {}

}  // namespace OFX
