#include "ofxsParam.h"

#include <utility>

#include "ofxsSuites.h"

namespace OFX {

namespace {

using Private::paramSuite;
constexpr auto check = Private::checkStatus;

std::string orEmpty(const char* text) { return text != nullptr ? std::string(text) : std::string(); }

// "<option>: <label>" as a new line of the hint.
void appendOptionToHint(PropertySet& props, const std::string& option, const std::string& label) {
  if (label.empty()) return;
  std::string hint = props.propGetString(kOfxParamPropHint, 0, false);
  if (!hint.empty()) hint += '\n';
  hint += option + ": " + label;
  props.propSetString(kOfxParamPropHint, hint);
}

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
  return kOfxParamDoubleTypePlain;
}

const char* mapCoordinatesEnumToString(CoordinatesEnum coordinates) {
  return coordinates == eCoordinatesNormalised ? kOfxParamCoordinatesNormalised : kOfxParamCoordinatesCanonical;
}

// ---------------------------------------------------------------------------------------------
// Descriptors

ParamDescriptor::ParamDescriptor(std::string name, ParamTypeEnum type, OfxPropertySetHandle props)
    : name_(std::move(name)), type_(type), props_(props) {}

void ParamDescriptor::setLabel(const std::string& label) { props_.propSetString(kOfxPropLabel, label); }

void ParamDescriptor::setLabels(const std::string& label, const std::string& shortLabel,
                                const std::string& longLabel) {
  props_.propSetString(kOfxPropLabel, label);
  props_.propSetString(kOfxPropShortLabel, shortLabel);
  props_.propSetString(kOfxPropLongLabel, longLabel);
}

void ParamDescriptor::setHint(const std::string& hint) { props_.propSetString(kOfxParamPropHint, hint); }
void ParamDescriptor::setScriptName(const std::string& name) { props_.propSetString(kOfxParamPropScriptName, name); }
void ParamDescriptor::setIsSecret(bool secret) { props_.propSetInt(kOfxParamPropSecret, secret ? 1 : 0); }
void ParamDescriptor::setEnabled(bool enabled) { props_.propSetInt(kOfxParamPropEnabled, enabled ? 1 : 0); }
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
void Double2DParamDescriptor::setDefault(double x, double y) {
  props_.propSetDoubleN(kOfxParamPropDefault, {x, y});
}
void Double2DParamDescriptor::setDoubleType(DoubleTypeEnum type) {
  props_.propSetString(kOfxParamPropDoubleType, mapDoubleTypeEnumToString(type));
}
void Double2DParamDescriptor::setDefaultCoordinateSystem(CoordinatesEnum coordinates) {
  props_.propSetString(kOfxParamPropDefaultCoordinateSystem, mapCoordinatesEnumToString(coordinates));
}
void Double2DParamDescriptor::setUseHostNativeOverlayHandle(bool use) {
  if (props_.propGetInt(kOfxParamPropHasHostOverlayHandle, 0, false) != 0)
    props_.propSetInt(kOfxParamPropUseHostOverlayHandle, use ? 1 : 0);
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
void ChoiceParamDescriptor::setDefault(int index) { props_.propSetInt(kOfxParamPropDefault, index); }
void ChoiceParamDescriptor::appendOption(const std::string& option, const std::string& label) {
  props_.propAppendString(kOfxParamPropChoiceOption, option);
  appendOptionToHint(props_, option, label);
}
int ChoiceParamDescriptor::getNOptions() const { return props_.propGetDimension(kOfxParamPropChoiceOption, false); }
void ChoiceParamDescriptor::resetOptions() { props_.propReset(kOfxParamPropChoiceOption); }

StrChoiceParamDescriptor::StrChoiceParamDescriptor(std::string name, OfxPropertySetHandle props)
    : ValueParamDescriptor(std::move(name), eStrChoiceParam, props) {}
void StrChoiceParamDescriptor::setDefault(const std::string& value) {
  props_.propSetString(kOfxParamPropDefault, value);
}
void StrChoiceParamDescriptor::appendOption(const std::string& value, const std::string& label) {
  const int index = props_.propGetDimension(kOfxParamPropChoiceEnum, false);
  props_.propSetString(kOfxParamPropChoiceEnum, value, index);
  props_.propSetString(kOfxParamPropChoiceOption, label, index);
}
int StrChoiceParamDescriptor::getNOptions() const { return props_.propGetDimension(kOfxParamPropChoiceEnum, false); }
void StrChoiceParamDescriptor::resetOptions() {
  props_.propReset(kOfxParamPropChoiceEnum);
  props_.propReset(kOfxParamPropChoiceOption);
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

void ValueParam::deleteAllKeys() { check(paramSuite().paramDeleteAllKeys(handle_)); }

DoubleParam::DoubleParam(std::string name, OfxParamHandle handle, OfxPropertySetHandle props)
    : ValueParam(std::move(name), eDoubleParam, handle, props) {}
double DoubleParam::getValue() const {
  double value = 0;
  check(paramSuite().paramGetValue(handle_, &value));
  return value;
}
double DoubleParam::getValueAtTime(OfxTime time) const {
  double value = 0;
  check(paramSuite().paramGetValueAtTime(handle_, time, &value));
  return value;
}
void DoubleParam::setValue(double value) { check(paramSuite().paramSetValue(handle_, value)); }
void DoubleParam::setValueAtTime(OfxTime time, double value) {
  check(paramSuite().paramSetValueAtTime(handle_, time, value));
}
void DoubleParam::setDefault(double value) { props_.propSetDouble(kOfxParamPropDefault, value); }
double DoubleParam::getDefault() const { return props_.propGetDouble(kOfxParamPropDefault); }

Double2DParam::Double2DParam(std::string name, OfxParamHandle handle, OfxPropertySetHandle props)
    : ValueParam(std::move(name), eDouble2DParam, handle, props) {}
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
  check(paramSuite().paramSetValueAtTime(handle_, time, x, y));
}
void Double2DParam::setDefault(double x, double y) { props_.propSetDoubleN(kOfxParamPropDefault, {x, y}); }
bool Double2DParam::getHasHostOverlayHandle() const {
  return props_.propGetInt(kOfxParamPropHasHostOverlayHandle, 0, false) != 0;
}

IntParam::IntParam(std::string name, OfxParamHandle handle, OfxPropertySetHandle props)
    : ValueParam(std::move(name), eIntParam, handle, props) {}
int IntParam::getValue() const {
  int value = 0;
  check(paramSuite().paramGetValue(handle_, &value));
  return value;
}
int IntParam::getValueAtTime(OfxTime time) const {
  int value = 0;
  check(paramSuite().paramGetValueAtTime(handle_, time, &value));
  return value;
}
void IntParam::setValue(int value) { check(paramSuite().paramSetValue(handle_, value)); }
void IntParam::setValueAtTime(OfxTime time, int value) { check(paramSuite().paramSetValueAtTime(handle_, time, value)); }
void IntParam::setDefault(int value) { props_.propSetInt(kOfxParamPropDefault, value); }
int IntParam::getDefault() const { return props_.propGetInt(kOfxParamPropDefault); }

BooleanParam::BooleanParam(std::string name, OfxParamHandle handle, OfxPropertySetHandle props)
    : ValueParam(std::move(name), eBooleanParam, handle, props) {}
bool BooleanParam::getValue() const {
  int value = 0;
  check(paramSuite().paramGetValue(handle_, &value));
  return value != 0;
}
bool BooleanParam::getValueAtTime(OfxTime time) const {
  int value = 0;
  check(paramSuite().paramGetValueAtTime(handle_, time, &value));
  return value != 0;
}
void BooleanParam::setValue(bool value) { check(paramSuite().paramSetValue(handle_, value ? 1 : 0)); }
void BooleanParam::setValueAtTime(OfxTime time, bool value) {
  check(paramSuite().paramSetValueAtTime(handle_, time, value ? 1 : 0));
}
void BooleanParam::setDefault(bool value) { props_.propSetInt(kOfxParamPropDefault, value ? 1 : 0); }
bool BooleanParam::getDefault() const { return props_.propGetInt(kOfxParamPropDefault) != 0; }

ChoiceParam::ChoiceParam(std::string name, OfxParamHandle handle, OfxPropertySetHandle props)
    : ValueParam(std::move(name), eChoiceParam, handle, props) {}
int ChoiceParam::getValue() const {
  int value = 0;
  check(paramSuite().paramGetValue(handle_, &value));
  return value;
}
int ChoiceParam::getValueAtTime(OfxTime time) const {
  int value = 0;
  check(paramSuite().paramGetValueAtTime(handle_, time, &value));
  return value;
}
void ChoiceParam::setValue(int value) { check(paramSuite().paramSetValue(handle_, value)); }
void ChoiceParam::setValueAtTime(OfxTime time, int value) {
  check(paramSuite().paramSetValueAtTime(handle_, time, value));
}
void ChoiceParam::setDefault(int value) { props_.propSetInt(kOfxParamPropDefault, value); }
int ChoiceParam::getNOptions() const { return props_.propGetDimension(kOfxParamPropChoiceOption, false); }
void ChoiceParam::appendOption(const std::string& option, const std::string& label) {
  props_.propAppendString(kOfxParamPropChoiceOption, option);
  appendOptionToHint(props_, option, label);
}
void ChoiceParam::resetOptions() { props_.propReset(kOfxParamPropChoiceOption); }

StrChoiceParam::StrChoiceParam(std::string name, OfxParamHandle handle, OfxPropertySetHandle props)
    : ValueParam(std::move(name), eStrChoiceParam, handle, props) {}
std::string StrChoiceParam::getValue() const {
  char* value = nullptr;
  check(paramSuite().paramGetValue(handle_, &value));
  return orEmpty(value);
}
std::string StrChoiceParam::getValueAtTime(OfxTime time) const {
  char* value = nullptr;
  check(paramSuite().paramGetValueAtTime(handle_, time, &value));
  return orEmpty(value);
}
void StrChoiceParam::setValue(const std::string& value) { check(paramSuite().paramSetValue(handle_, value.c_str())); }
void StrChoiceParam::setValueAtTime(OfxTime time, const std::string& value) {
  check(paramSuite().paramSetValueAtTime(handle_, time, value.c_str()));
}
void StrChoiceParam::setDefault(const std::string& value) { props_.propSetString(kOfxParamPropDefault, value); }
std::string StrChoiceParam::getDefault() const { return props_.propGetString(kOfxParamPropDefault); }
int StrChoiceParam::getNOptions() const { return props_.propGetDimension(kOfxParamPropChoiceEnum, false); }
void StrChoiceParam::appendOption(const std::string& value, const std::string& label) {
  const int index = props_.propGetDimension(kOfxParamPropChoiceEnum, false);
  props_.propSetString(kOfxParamPropChoiceEnum, value, index);
  props_.propSetString(kOfxParamPropChoiceOption, label, index);
}
void StrChoiceParam::resetOptions() {
  props_.propReset(kOfxParamPropChoiceEnum);
  props_.propReset(kOfxParamPropChoiceOption);
}

StringParam::StringParam(std::string name, OfxParamHandle handle, OfxPropertySetHandle props)
    : ValueParam(std::move(name), eStringParam, handle, props) {}
std::string StringParam::getValue() const {
  char* value = nullptr;
  check(paramSuite().paramGetValue(handle_, &value));
  return orEmpty(value);
}
std::string StringParam::getValueAtTime(OfxTime time) const {
  char* value = nullptr;
  check(paramSuite().paramGetValueAtTime(handle_, time, &value));
  return orEmpty(value);
}
void StringParam::setValue(const std::string& value) { check(paramSuite().paramSetValue(handle_, value.c_str())); }
void StringParam::setValueAtTime(OfxTime time, const std::string& value) {
  check(paramSuite().paramSetValueAtTime(handle_, time, value.c_str()));
}
void StringParam::setDefault(const std::string& value) { props_.propSetString(kOfxParamPropDefault, value); }

PushButtonParam::PushButtonParam(std::string name, OfxParamHandle handle, OfxPropertySetHandle props)
    : Param(std::move(name), ePushButtonParam, handle, props) {}

}  // namespace OFX
