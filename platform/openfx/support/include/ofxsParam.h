#pragma once

// Parameter descriptors (describe time) and parameter instances (run time).

#include <string>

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

class StrChoiceParamDescriptor : public ValueParamDescriptor {
 public:
  StrChoiceParamDescriptor(std::string name, OfxPropertySetHandle props);
  void setDefault(const std::string& value);
  /// Appends an option: the value stored in the parameter and the label shown for it.
  void appendOption(const std::string& value, const std::string& label);
  int getNOptions() const;
  void resetOptions();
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

class ValueParam : public Param {
 public:
  using Param::Param;
  void deleteAllKeys();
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

class StrChoiceParam : public ScalarParam<std::string> {
 public:
  StrChoiceParam(std::string name, OfxParamHandle handle, OfxPropertySetHandle props);
  int getNOptions() const;
  void appendOption(const std::string& value, const std::string& label);
  void resetOptions();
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
