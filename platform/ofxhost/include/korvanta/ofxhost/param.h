#pragma once

/// Parameter values as the headless host keeps them.
///
/// A parameter holds either one static value or a curve of keyframes. Until anything
/// sets it, it follows its "OfxParamPropDefault", so a default that the plug-in changes
/// later still shows, unless the host fixes it to its default (fix_to_default). Doubles interpolate linearly between keys, integers linearly with
/// rounding; booleans, choices and strings hold the value of the last key at or before
/// the time. Outside the keys the nearest key holds.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "korvanta/ofxhost/property_set.h"

namespace korvanta::ofxhost {

class Instance;
struct HostOptions;

/// int: Integer, Boolean, Choice; double: Double; string: String, StrChoice, Custom;
/// vector: the multi-dimensional kinds (2D, 3D, RGB, RGBA), integer ones as whole numbers.
using Value = std::variant<int, double, std::string, std::vector<double>>;

/// How a parameter type's value looks.
struct ParamKind {
    bool valued = false;    ///< false for Group, Page, PushButton
    int dimensions = 0;     ///< 1 for scalars and strings
    bool integral = false;  ///< values are whole numbers
    bool text = false;      ///< values are strings
    bool stepped = false;   ///< no interpolation between keys
};

/// The kind of an OpenFX parameter type name; nullopt for an unknown type.
std::optional<ParamKind> param_kind(const std::string& type);

class Param {
public:
    /// A descriptor: the standard properties for `type` with the host's defaults.
    Param(std::string name, std::string type);
    /// An instance made from a descriptor: its properties, no value of its own yet.
    Param(const Param& descriptor);
    Param& operator=(const Param&) = delete;
    ~Param();

    const std::string& name() const { return name_; }
    const std::string& type() const { return type_; }
    const ParamKind& kind() const { return kind_; }
    PropertySet& properties() { return properties_; }
    const PropertySet& properties() const { return properties_; }

    /// The current default: "OfxParamPropDefault", or "" for a string choice without options.
    Value default_value() const;
    /// Whether a value or a key has been set (otherwise the default is followed).
    bool is_set() const;
    /// Sets the value to the current default when nothing has set it; no change is sent.
    void fix_to_default();

    Value value_at(double time) const;
    /// The value at `time` as a string that stays valid until this parameter changes
    /// (the suite's string reads). Only for text parameters.
    const char* text_at(double time) const;

    /// Sets the value; when the parameter has keys, sets the key at `current_time`.
    void set_value(const Value& value, double current_time);
    /// Sets a key at `time`; a parameter that does not animate takes it as its value.
    void set_value_at(double time, const Value& value);

    int num_keys() const;
    std::vector<double> key_times() const;
    /// Index of the key at `time` (direction 0), the first key after it (1) or the last
    /// before it (-1); nullopt when there is none.
    std::optional<int> key_index(double time, int direction) const;
    bool delete_key(double time);
    void delete_all_keys();
    /// Copies the value and keys of another parameter of the same type.
    void copy_from(const Param& other);

    /// Parametric parameters: each curve ("OfxParamPropParametricDimension" of them) is a
    /// list of control points (key, value) kept in key order. A curve's value is linear
    /// between its points and holds the end points' values beyond them; a curve without
    /// points is 0. Calls with a curve or point index that does not exist return false
    /// (nullopt).
    int curve_count() const;
    std::optional<std::vector<std::pair<double, double>>> control_points(int curve) const;
    bool add_control_point(int curve, double key, double value);
    bool set_control_point(int curve, int nth, double key, double value);
    bool delete_control_point(int curve, int nth);
    bool delete_all_control_points(int curve);
    std::optional<double> curve_value(int curve, double position) const;

    /// Derivative and integral of a double parameter's curve, per dimension.
    std::vector<double> derivative(double time) const;
    std::vector<double> integral(double time1, double time2) const;

    /// The value `value` converted to this parameter's type; throws std::invalid_argument.
    Value normalise(const Value& value) const;

    /// The instance this parameter belongs to; null for a descriptor.
    Instance* owner() const { return owner_; }
    void set_owner(Instance* owner) { owner_ = owner; }

private:
    Value interpolate(double time) const;  // caller holds the lock

    std::string name_;
    std::string type_;
    ParamKind kind_;
    PropertySet properties_;
    mutable std::mutex mutex_;
    std::optional<Value> value_;
    std::map<double, Value> keys_;
    std::map<int, std::vector<std::pair<double, double>>> curves_;
    Instance* owner_ = nullptr;
};

/// The parameters of one descriptor or instance, in definition order.
class ParamSet {
public:
    ParamSet();
    ParamSet(const ParamSet&) = delete;
    ParamSet& operator=(const ParamSet&) = delete;
    ~ParamSet();

    /// Adds a parameter; null when the name exists.
    Param* add(std::unique_ptr<Param> param);
    Param* find(const std::string& name) const;
    const std::vector<std::unique_ptr<Param>>& params() const { return params_; }
    PropertySet& properties() { return properties_; }
    /// The instance these parameters belong to; null for a descriptor.
    Instance* owner() const { return owner_; }
    void set_owner(Instance* owner) { owner_ = owner; }
    /// Whether the host draws its own handle for 2-D positions defined here.
    bool host_overlay_handles = false;
    /// The options of the host whose parameters these are; null for a set made alone.
    const HostOptions* host_options = nullptr;

private:
    Instance* owner_ = nullptr;
    std::vector<std::unique_ptr<Param>> params_;
    std::map<std::string, Param*> by_name_;
    PropertySet properties_;
};

}  // namespace korvanta::ofxhost
