#pragma once

// Parameter descriptors (describe time) and parameter instances (run time).

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ofxParam.h"
#include "ofxsCore.h"

namespace OFX {

enum ParamTypeEnum {
  eStringParam,
  eIntParam,
  eDoubleParam,
  eBooleanParam,
  eChoiceParam,
  eStrChoiceParam,
  eDouble2DParam,
  eGroupParam,
  ePageParam,
  ePushButtonParam,
};

enum DoubleTypeEnum {
  eDoubleTypePlain,
  eDoubleTypeScale,
  eDoubleTypeAngle,
  eDoubleTypeTime,
  eDoubleTypeAbsoluteTime,
  eDoubleTypeX,
  eDoubleTypeXAbsolute,
  eDoubleTypeY,
  eDoubleTypeYAbsolute,
  eDoubleTypeXY,
  eDoubleTypeXYAbsolute,
};

enum CoordinatesEnum {
  eCoordinatesCanonical,
  eCoordinatesNormalised,
};

/// Where getKeyIndex looks from a time: the last key before it, a key at it, the first after it.
enum KeySearchEnum {
  eKeySearchBackwards,
  eKeySearchNear,
  eKeySearchForwards,
};

/// The values of a string choice that a host without string choices holds as an integer
/// choice with the same options in the same order. Descriptors fill it; each instance made
/// from them starts from a copy.
struct StrChoiceFallback {
  std::vector<std::string> values;
  std::optional<std::string> pendingDefault;  ///< a default named before its option was appended
};

const char* mapParamTypeEnumToString(ParamTypeEnum type);
const char* mapDoubleTypeEnumToString(DoubleTypeEnum type);
const char* mapCoordinatesEnumToString(CoordinatesEnum coordinates);

class GroupParamDescriptor;

// ---------------------------------------------------------------------------------------------
// Descriptors

class ParamDescriptor {
 public:
  ParamDescriptor(std::string name, ParamTypeEnum type, OfxPropertySetHandle props);
  ParamDescriptor(const ParamDescriptor&) = delete;
  ParamDescriptor& operator=(const ParamDescriptor&) = delete;
  virtual ~ParamDescriptor() = default;

  const std::string& getName() const { return name_; }
  ParamTypeEnum getType() const { return type_; }
  PropertySet& getPropertySet() { return props_; }

  /// Sets the label only; setLabels sets label, short label and long label.
  void setLabel(const std::string& label);
  void setLabels(const std::string& label, const std::string& shortLabel, const std::string& longLabel);
  void setHint(const std::string& hint);
  void setScriptName(const std::string& name);
  void setIsSecret(bool secret);
  void setEnabled(bool enabled);
  void setParent(const GroupParamDescriptor& group);

 protected:
  std::string name_;
  ParamTypeEnum type_;
  PropertySet props_;
};

class ValueParamDescriptor : public ParamDescriptor {
 public:
  using ParamDescriptor::ParamDescriptor;
  void setAnimates(bool animates);
  void setIsPersistant(bool persistent);
  void setEvaluateOnChange(bool evaluate);
};

class DoubleParamDescriptor : public ValueParamDescriptor {
 public:
  DoubleParamDescriptor(std::string name, OfxPropertySetHandle props);
  void setDefault(double value);
  void setRange(double min, double max);
  void setDisplayRange(double min, double max);
  void setIncrement(double increment);
  void setDigits(int digits);
  void setDoubleType(DoubleTypeEnum type);
};

class Double2DParamDescriptor : public ValueParamDescriptor {
 public:
  Double2DParamDescriptor(std::string name, OfxPropertySetHandle props);
  void setDefault(double x, double y);
  void setDoubleType(DoubleTypeEnum type);
  void setDefaultCoordinateSystem(CoordinatesEnum coordinates);
  /// Asks the host to draw its own handle, only when the host reports that it has one.
  void setUseHostNativeOverlayHandle(bool use);
};

class IntParamDescriptor : public ValueParamDescriptor {
 public:
  IntParamDescriptor(std::string name, OfxPropertySetHandle props);
  void setDefault(int value);
  void setRange(int min, int max);
  void setDisplayRange(int min, int max);
};

class BooleanParamDescriptor : public ValueParamDescriptor {
 public:
  BooleanParamDescriptor(std::string name, OfxPropertySetHandle props);
  void setDefault(bool value);
};

class ChoiceParamDescriptor : public ValueParamDescriptor {
 public:
  ChoiceParamDescriptor(std::string name, OfxPropertySetHandle props);
  void setDefault(int index);
  /// Appends an option; a non-empty label adds the line "<option>: <label>" to the hint.
  void appendOption(const std::string& option, const std::string& label = "");
  int getNOptions() const;
  void resetOptions();
};

/// On a host without string choices ("OfxParamHostPropSupportsStrChoice" not set) the
/// parameter is defined as an integer choice whose options are the labels; values and
/// defaults are still given by option value.
class StrChoiceParamDescriptor : public ValueParamDescriptor {
 public:
  StrChoiceParamDescriptor(std::string name, OfxPropertySetHandle props);
  /// The integer-choice form, with the values it keeps by index.
  StrChoiceParamDescriptor(std::string name, OfxPropertySetHandle props, std::shared_ptr<StrChoiceFallback> fallback);
  void setDefault(const std::string& value);
  /// Appends an option: the value stored in the parameter and the label shown for it.
  void appendOption(const std::string& value, const std::string& label);
  int getNOptions() const;
  void resetOptions();
  /// Whether the host holds this parameter as an integer choice.
  bool isIntegerFallback() const { return fallback_ != nullptr; }

 private:
  std::shared_ptr<StrChoiceFallback> fallback_;
};

class StringParamDescriptor : public ValueParamDescriptor {
 public:
  StringParamDescriptor(std::string name, OfxPropertySetHandle props);
  void setDefault(const std::string& value);
};

class PushButtonParamDescriptor : public ParamDescriptor {
 public:
  PushButtonParamDescriptor(std::string name, OfxPropertySetHandle props);
};

class GroupParamDescriptor : public ParamDescriptor {
 public:
  GroupParamDescriptor(std::string name, OfxPropertySetHandle props);
  void setOpen(bool open);
};

class PageParamDescriptor : public ParamDescriptor {
 public:
  PageParamDescriptor(std::string name, OfxPropertySetHandle props);
  /// Appends a parameter to the page's children.
  void addChild(const ParamDescriptor& param);
};

// ---------------------------------------------------------------------------------------------
// Instances. Value reads and writes go through the parameter suite and throw
// Exception::Suite (or Exception::BadAllocation) when the host refuses them.

class Param {
 public:
  Param(std::string name, ParamTypeEnum type, OfxParamHandle handle, OfxPropertySetHandle props);
  Param(const Param&) = delete;
  Param& operator=(const Param&) = delete;
  virtual ~Param() = default;

  const std::string& getName() const { return name_; }
  ParamTypeEnum getType() const { return type_; }
  OfxParamHandle getHandle() const { return handle_; }
  PropertySet& getPropertySet() { return props_; }

  void setHint(const std::string& hint);
  void setIsSecret(bool secret);
  bool getIsSecret() const;
  void setEnabled(bool enabled);
  bool getIsEnabled() const;

 protected:
  std::string name_;
  ParamTypeEnum type_;
  OfxParamHandle handle_;
  PropertySet props_;
};

/// The keyframe calls never fail on a host without keyframes: it has no keys to count,
/// find or delete.
class ValueParam : public Param {
 public:
  using Param::Param;
  void deleteAllKeys();
  int getNumKeys() const;
  /// Throws Exception::Suite (kOfxStatErrBadIndex) for a key that does not exist.
  OfxTime getKeyTime(int nthKey) const;
  /// The index of the key found, or -1 when there is none.
  int getKeyIndex(OfxTime time, KeySearchEnum searchDirection) const;
  /// Deletes the key at `time`; nothing when there is none.
  void deleteKeyAtTime(OfxTime time);
};

/// The value calls of a parameter with one value of type T: bool, int, double or
/// std::string. The host's "current value" is getValue; getValueAtTime reads the curve.
template <class T>
class ScalarParam : public ValueParam {
 public:
  using ValueParam::ValueParam;
  T getValue() const;
  void getValue(T& value) const { value = getValue(); }
  T getValueAtTime(OfxTime time) const;
  void getValueAtTime(OfxTime time, T& value) const { value = getValueAtTime(time); }
  void setValue(const T& value);
  /// Sets a key at `time`; on a host without keyframes, sets the value.
  void setValueAtTime(OfxTime time, const T& value);
  void setDefault(const T& value);
  T getDefault() const;
};

extern template class ScalarParam<bool>;
extern template class ScalarParam<int>;
extern template class ScalarParam<double>;
extern template class ScalarParam<std::string>;

class DoubleParam : public ScalarParam<double> {
 public:
  DoubleParam(std::string name, OfxParamHandle handle, OfxPropertySetHandle props);
};

class Double2DParam : public ValueParam {
 public:
  Double2DParam(std::string name, OfxParamHandle handle, OfxPropertySetHandle props);
  OfxPointD getValue() const;
  void getValue(double& x, double& y) const;
  OfxPointD getValueAtTime(OfxTime time) const;
  void getValueAtTime(OfxTime time, double& x, double& y) const;
  void setValue(double x, double y);
  void setValueAtTime(OfxTime time, double x, double y);
  void setDefault(double x, double y);
  bool getHasHostOverlayHandle() const;
};

class IntParam : public ScalarParam<int> {
 public:
  IntParam(std::string name, OfxParamHandle handle, OfxPropertySetHandle props);
};

class BooleanParam : public ScalarParam<bool> {
 public:
  BooleanParam(std::string name, OfxParamHandle handle, OfxPropertySetHandle props);
};

class ChoiceParam : public ScalarParam<int> {
 public:
  ChoiceParam(std::string name, OfxParamHandle handle, OfxPropertySetHandle props);
  int getNOptions() const;
  /// Appends an option; a non-empty label adds the line "<option>: <label>" to the hint.
  void appendOption(const std::string& option, const std::string& label = "");
  void resetOptions();
};

/// Values are option values on every host. On a host that holds the parameter as an integer
/// choice, an index without an option reads as "" and setting a value that is no option
/// throws Exception::Suite (kOfxStatErrValue).
class StrChoiceParam : public ScalarParam<std::string> {
 public:
  StrChoiceParam(std::string name, OfxParamHandle handle, OfxPropertySetHandle props);
  /// The integer-choice form, starting from the options its descriptor appended.
  StrChoiceParam(std::string name, OfxParamHandle handle, OfxPropertySetHandle props, StrChoiceFallback fallback);
  int getNOptions() const;
  void appendOption(const std::string& value, const std::string& label);
  void resetOptions();
  /// Whether an option has this value.
  bool hasOption(const std::string& value) const;
  bool isIntegerFallback() const { return fallback_; }

  std::string getValue() const;
  void getValue(std::string& value) const { value = getValue(); }
  std::string getValueAtTime(OfxTime time) const;
  void getValueAtTime(OfxTime time, std::string& value) const { value = getValueAtTime(time); }
  void setValue(const std::string& value);
  void setValueAtTime(OfxTime time, const std::string& value);
  void setDefault(const std::string& value);
  std::string getDefault() const;

 private:
  std::string valueAt(int index) const;
  int indexOf(const std::string& value) const;  // -1 when no option has it

  bool fallback_ = false;
  mutable std::mutex mutex_;
  StrChoiceFallback options_;
};

class StringParam : public ScalarParam<std::string> {
 public:
  StringParam(std::string name, OfxParamHandle handle, OfxPropertySetHandle props);
};

class PushButtonParam : public Param {
 public:
  PushButtonParam(std::string name, OfxParamHandle handle, OfxPropertySetHandle props);
};

}  // namespace OFX
