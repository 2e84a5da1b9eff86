/*
 * Stores the typed value of an OpenFX parameter, its animation keys and its parametric curves, and
 * works out a value, slope or area over time from them. The type string selects a ParamKind from
 * one table, and that kind steers which properties are defined, how incoming values are normalised
 * and how keys are interpolated. set_value and set_value_at normalise before storing, so readers
 * meet one variant form per kind. A read looks at the keys first, then the static value, then the
 * default property. One mutex per parameter guards value, keys and curves, while ParamSet owns
 * parameters and finds them by name.
 */
#include "korvanta/ofxhost/param.h"

#include <cfloat>
#include <climits>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "handles.h"
#include "ofx_api.h"

namespace korvanta::ofxhost {

namespace {

// Ties an OpenFX type string to the traits that the rest of the code branches on, so most methods
// test the kind instead of comparing type names.
struct KindRow {
    const char* type;
    ParamKind kind;
};

// {valued, dimensions, integral, text, stepped}
const KindRow kKinds[] = {
    {kOfxParamTypeInteger, {true, 1, true, false, false}},
    {kOfxParamTypeDouble, {true, 1, false, false, false}},
    {kOfxParamTypeBoolean, {true, 1, true, false, true}},
    {kOfxParamTypeChoice, {true, 1, true, false, true}},
    {kOfxParamTypeStrChoice, {true, 1, false, true, true}},
    {kOfxParamTypeRGBA, {true, 4, false, false, false}},
    {kOfxParamTypeRGB, {true, 3, false, false, false}},
    {kOfxParamTypeDouble2D, {true, 2, false, false, false}},
    {kOfxParamTypeInteger2D, {true, 2, true, false, false}},
    {kOfxParamTypeDouble3D, {true, 3, false, false, false}},
    {kOfxParamTypeInteger3D, {true, 3, true, false, false}},
    {kOfxParamTypeString, {true, 1, false, true, true}},
    {kOfxParamTypeCustom, {true, 1, false, true, true}},
    {kOfxParamTypeGroup, {false, 0, false, false, false}},
    {kOfxParamTypePage, {false, 0, false, false, false}},
    {kOfxParamTypePushButton, {false, 0, false, false, false}},
    // Read and written through the parametric-parameter suite, not paramGetValue.
    {kOfxParamTypeParametric, {false, 0, false, false, false}},
};

// RGB and RGBA count as double types here, so they share the range properties below but get colour
// limits.
bool is_double_type(const std::string& type) {
    return type == kOfxParamTypeDouble || type == kOfxParamTypeDouble2D || type == kOfxParamTypeDouble3D ||
           type == kOfxParamTypeRGB || type == kOfxParamTypeRGBA;
}

// The properties of every parameter that holds a value.
void define_value_properties(PropertySet& p) {
    p.define(kOfxParamPropAnimates, 1);
    p.define(kOfxParamPropIsAnimating, 0);
    p.define(kOfxParamPropIsAutoKeying, 0);
    p.define(kOfxParamPropPersistant, 1);
    p.define(kOfxParamPropEvaluateOnChange, 1);
    p.define(kOfxParamPropPluginMayWrite, 0);
    p.define(kOfxParamPropCacheInvalidation, kOfxParamInvalidateValueChange);
}

// The properties the standard defines on a parameter of `type`, at their standard defaults.
// A descriptor holds exactly these (plus the host overlay handle pair of 2-D doubles, which
// paramDefine adds when the host has them).
void define_standard_properties(PropertySet& p, const std::string& name, const std::string& type,
                                const ParamKind& kind) {
    p.define(kOfxPropType, kOfxTypeParameter);
    p.define(kOfxPropName, name);
    p.define(kOfxParamPropType, type);
    p.define(kOfxPropLabel, name);
    p.define(kOfxPropShortLabel, name);
    p.define(kOfxPropLongLabel, name);
    p.define_strings(kOfxPropIcon, {"", ""});
    p.define(kOfxParamPropScriptName, name);
    p.define(kOfxParamPropHint, "");
    p.define(kOfxParamPropParent, "");
    p.define(kOfxParamPropSecret, 0);
    p.define(kOfxParamPropEnabled, 1);
    p.define(kOfxParamPropCanUndo, 1);
    p.define(kOfxParamPropInteractV1, static_cast<void*>(nullptr));
    p.define_doubles(kOfxParamPropInteractSize, {0.0, 0.0});
    p.define(kOfxParamPropInteractSizeAspect, 1.0);
    p.define_ints(kOfxParamPropInteractMinimumSize, {10, 10});
    p.define_ints(kOfxParamPropInteractPreferedSize, {10, 10});
    if (type == kOfxParamTypeGroup) {
        p.define(kOfxParamPropGroupOpen, 1);
    }
    if (type == kOfxParamTypePage) {
        p.define(kOfxParamPropPageChild, PropType::String);
    }
    if (type == kOfxParamTypeParametric) {
        // A parametric parameter animates and persists, but its value lives in its curves.
        define_value_properties(p);
        p.define(kOfxParamPropParametricDimension, 1);
        p.define(kOfxParamPropParametricUIColour, PropType::Double);
        p.define(kOfxParamPropParametricInteractBackground, static_cast<void*>(nullptr));
        p.define_doubles(kOfxParamPropParametricRange, {0.0, 1.0});
        // Returning here keeps a parametric parameter from getting a default property, which the
        // valued types get further down.
        return;
    }
    if (!kind.valued) {
        return;
    }
    define_value_properties(p);
    if (kind.text) {
        p.define(kOfxParamPropDefault, "");
    } else if (kind.integral) {
        // The default has one element per dimension, so Integer3D starts as three zeros.
        p.define(kOfxParamPropDefault, PropType::Int, std::vector<PropValue>(static_cast<size_t>(kind.dimensions), 0));
    } else {
        p.define(kOfxParamPropDefault, PropType::Double,
                 std::vector<PropValue>(static_cast<size_t>(kind.dimensions), 0.0));
    }
    if (type == kOfxParamTypeChoice || type == kOfxParamTypeStrChoice) {
        p.define(kOfxParamPropChoiceOption, PropType::String);
    }
    if (type == kOfxParamTypeChoice) {
        p.define(kOfxParamPropChoiceOrder, PropType::Int);
    }
    if (type == kOfxParamTypeStrChoice) {
        p.define(kOfxParamPropChoiceEnum, PropType::String);
    }
    if (type == kOfxParamTypeString) {
        p.define(kOfxParamPropStringMode, kOfxParamStringIsSingleLine);
        p.define(kOfxParamPropStringFilePathExists, 1);
    }
    if (type == kOfxParamTypeCustom) {
        p.define(kOfxParamPropCustomInterpCallbackV1, static_cast<void*>(nullptr));
    }
    if (kind.dimensions > 1) {
        static const std::vector<std::string> xyz{"x", "y", "z"};
        static const std::vector<std::string> rgba{"r", "g", "b", "a"};
        const bool colour = type == kOfxParamTypeRGB || type == kOfxParamTypeRGBA;
        // The label list is cut to the number of dimensions: Double2D gets x and y, while RGB gets
        // r, g and b without a.
        const auto& labels = colour ? rgba : xyz;
        p.define_strings(kOfxParamPropDimensionLabel,
                         {labels.begin(), labels.begin() + std::min<long>(kind.dimensions, long(labels.size()))});
    }
    if (type == kOfxParamTypeInteger || type == kOfxParamTypeInteger2D || type == kOfxParamTypeInteger3D) {
        const auto n = static_cast<size_t>(kind.dimensions);
        p.define(kOfxParamPropMin, PropType::Int, std::vector<PropValue>(n, INT_MIN));
        p.define(kOfxParamPropMax, PropType::Int, std::vector<PropValue>(n, INT_MAX));
        p.define(kOfxParamPropDisplayMin, PropType::Int, std::vector<PropValue>(n, INT_MIN));
        p.define(kOfxParamPropDisplayMax, PropType::Int, std::vector<PropValue>(n, INT_MAX));
    }
    if (is_double_type(type)) {
        const auto n = static_cast<size_t>(kind.dimensions);
        const bool colour = type == kOfxParamTypeRGB || type == kOfxParamTypeRGBA;
        // Colours are limited to 0..1 and other doubles are left unbounded. The lower bound is
        // -DBL_MAX because DBL_MIN is the smallest positive normal double, not the most negative
        // one.
        p.define(kOfxParamPropMin, PropType::Double, std::vector<PropValue>(n, colour ? 0.0 : -DBL_MAX));
        p.define(kOfxParamPropMax, PropType::Double, std::vector<PropValue>(n, colour ? 1.0 : DBL_MAX));
        p.define(kOfxParamPropDisplayMin, PropType::Double, std::vector<PropValue>(n, colour ? 0.0 : -DBL_MAX));
        p.define(kOfxParamPropDisplayMax, PropType::Double, std::vector<PropValue>(n, colour ? 1.0 : DBL_MAX));
        if (!colour) {
            p.define(kOfxParamPropIncrement, 1.0);
            p.define(kOfxParamPropDigits, 2);
            p.define(kOfxParamPropDoubleType, kOfxParamDoubleTypePlain);
            p.define(kOfxParamPropDefaultCoordinateSystem, kOfxParamCoordinatesCanonical);
        }
        if (type == kOfxParamTypeDouble) {
            p.define(kOfxParamPropShowTimeMarker, 0);
        }
    }
}

// Reads component i of a numeric value as a double. A scalar ignores i, and a string or an index
// past the end of a vector gives 0.0, so callers can loop over the dimensions without checking the
// variant form first.
double number(const Value& v, size_t i) {
    if (const auto* d = std::get_if<double>(&v)) {
        return *d;
    }
    if (const auto* n = std::get_if<int>(&v)) {
        return *n;
    }
    if (const auto* vec = std::get_if<std::vector<double>>(&v); vec != nullptr && i < vec->size()) {
        return (*vec)[i];
    }
    return 0.0;
}

}  // namespace

// Searches the table in order and compares string contents, not pointers. An unlisted type gives
// nullopt, which the Param constructor turns into an exception.
std::optional<ParamKind> param_kind(const std::string& type) {
    for (const auto& row : kKinds) {
        if (type == row.type) {
            return row.kind;
        }
    }
    return std::nullopt;
}

// Builds a parameter with the standard properties of its type and no value of its own, so reads
// fall back to the default until something is set.
Param::Param(std::string name, std::string type)
    : name_(std::move(name)), type_(std::move(type)), properties_(false) {
    const auto kind = param_kind(type_);
    if (!kind) {
        // Throwing before the handle is registered matters: the destructor does not run for an
        // object whose constructor throws, so a registered handle would never be removed.
        throw std::invalid_argument("unknown parameter type " + type_);
    }
    kind_ = *kind;
    define_standard_properties(properties_, name_, type_, kind_);
    properties_.set_read_only({kOfxPropType, kOfxPropName, kOfxParamPropType, kOfxParamPropHasHostOverlayHandle});
    handles::add(this, handles::Kind::Param);
}

// Makes an instance from a descriptor. Type, properties and curves are carried over, but the
// static value and keys are not, so the copy starts unset and reads its default. The new object
// registers its own address as a handle.
Param::Param(const Param& descriptor)
    : name_(descriptor.name_), type_(descriptor.type_), kind_(descriptor.kind_),
      properties_(descriptor.properties_) {
    std::lock_guard lock(descriptor.mutex_);
    curves_ = descriptor.curves_;
    handles::add(this, handles::Kind::Param);
}

Param::~Param() { handles::remove(this, handles::Kind::Param); }

// Turns the default property into the same variant form that normalise produces: a string for
// text, a vector of doubles for several dimensions, otherwise an int or a double.
Value Param::default_value() const {
    if (kind_.text) {
        // A string choice with no enum entries has nothing to choose from, so its default is the
        // empty string whatever the property holds.
        if (type_ == kOfxParamTypeStrChoice && properties_.dimension(kOfxParamPropChoiceEnum) == 0) {
            return std::string();
        }
        return properties_.get_string(kOfxParamPropDefault);
    }
    const auto p = properties_.property(kOfxParamPropDefault);
    std::vector<double> numbers;
    for (const auto& v : p.values) {
        numbers.push_back(std::holds_alternative<int>(v) ? std::get<int>(v) : std::get<double>(v));
    }
    // Pads with zeros or cuts to the kind's dimension count, so a valued kind has at least one
    // element and numbers[0] below exists. A Double3D default of {1, 2} is read as {1, 2, 0}.
    numbers.resize(static_cast<size_t>(kind_.dimensions), 0.0);
    if (kind_.dimensions > 1) {
        return numbers;
    }
    if (kind_.integral) {
        return static_cast<int>(numbers[0]);
    }
    return numbers[0];
}

// A value that comes only from the default property does not count as set.
bool Param::is_set() const {
    std::lock_guard lock(mutex_);
    return value_.has_value() || !keys_.empty();
}

// Freezes the current default as the static value if the parameter has neither value nor keys.
// After that, a later change to the default property no longer shows in reads.
void Param::fix_to_default() {
    if (!kind_.valued) {
        return;
    }
    const Value value = default_value();
    std::lock_guard lock(mutex_);
    // The test is made under the lock, so a value stored by another thread while the default was
    // being computed is kept.
    if (!value_ && keys_.empty()) {
        value_ = value;
    }
}

// Checks a value against the kind and converts it to the stored form, throwing invalid_argument
// when the form does not fit. Integral kinds with several dimensions stay vectors of doubles
// holding whole numbers, and only a single integral value becomes an int.
Value Param::normalise(const Value& value) const {
    if (!kind_.valued) {
        throw std::invalid_argument("parameter " + name_ + " of type " + type_ + " holds no value");
    }
    if (kind_.text) {
        if (const auto* s = std::get_if<std::string>(&value)) {
            return *s;
        }
        throw std::invalid_argument("parameter " + name_ + " takes a string");
    }
    if (std::holds_alternative<std::string>(value)) {
        throw std::invalid_argument("parameter " + name_ + " takes a number, not a string");
    }
    if (kind_.dimensions > 1) {
        const auto* vec = std::get_if<std::vector<double>>(&value);
        if (vec == nullptr || vec->size() != static_cast<size_t>(kind_.dimensions)) {
            throw std::invalid_argument("parameter " + name_ + " takes " + std::to_string(kind_.dimensions) +
                                        " numbers");
        }
        std::vector<double> out = *vec;
        if (kind_.integral) {
            for (auto& x : out) {
                x = std::round(x);
            }
        }
        return out;
    }
    if (std::holds_alternative<std::vector<double>>(value)) {
        throw std::invalid_argument("parameter " + name_ + " takes one number");
    }
    const double x = number(value, 0);
    // lround rounds halves away from zero, so 2.5 is stored as 3 and -2.5 as -3.
    if (kind_.integral) {
        return static_cast<int>(std::lround(x));
    }
    return x;
}

// Computes the value at a time. The caller must already hold the mutex, because this reads the
// keys and the static value without locking. Before the first key and after the last one, the
// nearest key's value is held.
Value Param::interpolate(double time) const {
    if (keys_.empty()) {
        return value_ ? *value_ : default_value();
    }
    const auto after = keys_.lower_bound(time);
    if (after == keys_.end()) {
        return std::prev(after)->second;
    }
    // An exact hit returns the stored value without arithmetic. The begin test also guarantees
    // that std::prev below has a key to step back to.
    if (after->first == time || after == keys_.begin()) {
        return after->second;
    }
    const auto before = std::prev(after);
    // Stepped kinds such as booleans and choices hold the earlier key until the next one, since a
    // blend of two options has no meaning.
    if (kind_.stepped) {
        return before->second;
    }
    // Linear blend between the neighbouring keys. With keys 0 -> 0 and 10 -> 5, time 3 gives f =
    // 0.3 and 1.5, which an integral kind rounds to 2.
    const double f = (time - before->first) / (after->first - before->first);
    std::vector<double> out(static_cast<size_t>(kind_.dimensions));
    for (size_t i = 0; i < out.size(); ++i) {
        const double a = number(before->second, i);
        const double b = number(after->second, i);
        out[i] = kind_.integral ? std::round(a + (b - a) * f) : a + (b - a) * f;
    }
    if (kind_.dimensions > 1) {
        return out;
    }
    if (kind_.integral) {
        return static_cast<int>(out[0]);
    }
    return out[0];
}

// Returns a copy of the value, and throws for kinds that hold none, such as groups and push
// buttons.
Value Param::value_at(double time) const {
    if (!kind_.valued) {
        throw std::invalid_argument("parameter " + name_ + " of type " + type_ + " holds no value");
    }
    if (type_ == kOfxParamTypeStrChoice && properties_.dimension(kOfxParamPropChoiceEnum) == 0) {
        return std::string();
    }
    std::lock_guard lock(mutex_);
    return interpolate(time);
}

// Gives the same answer as value_at for text kinds, but as a pointer to the stored characters
// instead of a copy. The pointer lasts only until that stored string is changed or removed.
const char* Param::text_at(double time) const {
    static const char empty[] = "";
    std::lock_guard lock(mutex_);
    if (!kind_.text) {
        return empty;
    }
    if (type_ == kOfxParamTypeStrChoice && properties_.dimension(kOfxParamPropChoiceEnum) == 0) {
        return empty;
    }
    if (!keys_.empty()) {
        // upper_bound followed by one step back finds the last key at or before the time. With
        // keys at 2 and 6, time 6 picks the key at 6, and time 1 stays on the key at 2.
        auto it = keys_.upper_bound(time);
        if (it != keys_.begin()) {
            --it;
        }
        return std::get<std::string>(it->second).c_str();
    }
    if (value_) {
        return std::get<std::string>(*value_).c_str();
    }
    // Starts at the empty string, so the result is still usable if the property call writes
    // nothing to it.
    const char* out = empty;
    properties_.suite_get_string(kOfxParamPropDefault, 0, &out);
    return out;
}

void Param::set_value(const Value& value, double current_time) {
    // Normalising comes before the lock and before any change, so a rejected value throws and
    // leaves the parameter as it was.
    auto v = normalise(value);
    std::lock_guard lock(mutex_);
    // On an animated parameter the value becomes a key at the current time, replacing one already
    // there. Otherwise it becomes the static value, which reads ignore while keys exist.
    if (!keys_.empty()) {
        keys_[current_time] = std::move(v);
    } else {
        value_ = std::move(v);
    }
}

void Param::set_value_at(double time, const Value& value) {
    auto v = normalise(value);
    std::lock_guard lock(mutex_);
    // A parameter whose animates property is 0 takes the value as static, and the time is dropped.
    if (properties_.get_int(kOfxParamPropAnimates, 0, 1) == 0) {
        value_ = std::move(v);
        return;
    }
    keys_[time] = std::move(v);
    properties_.define(kOfxParamPropIsAnimating, 1);
}

int Param::num_keys() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(keys_.size());
}

// The times come out in ascending order, which integral needs to build its pieces.
std::vector<double> Param::key_times() const {
    std::lock_guard lock(mutex_);
    std::vector<double> out;
    for (const auto& [t, v] : keys_) {
        out.push_back(t);
    }
    return out;
}

// Finds a key's position in time order: direction 0 wants an exact match, a positive one the first
// key after the time, and a negative one the last key before it. With keys at 1, 5 and 9 and time
// 5, the results are 1, 2 and 0. No match gives nullopt.
std::optional<int> Param::key_index(double time, int direction) const {
    std::lock_guard lock(mutex_);
    int index = 0;
    std::optional<int> before;
    for (const auto& [t, v] : keys_) {
        if (direction == 0 && t == time) {
            return index;
        }
        if (direction > 0 && t > time) {
            return index;
        }
        if (direction < 0 && t < time) {
            before = index;
        }
        ++index;
    }
    return direction < 0 ? before : std::nullopt;
}

bool Param::delete_key(double time) {
    std::lock_guard lock(mutex_);
    const auto it = keys_.find(time);
    if (it == keys_.end()) {
        return false;
    }
    // The last key's value stays as the static value, as hosts keep it when animation ends.
    if (keys_.size() == 1) {
        // The value is copied out before the erase below, which invalidates the iterator.
        value_ = it->second;
        properties_.define(kOfxParamPropIsAnimating, 0);
    }
    keys_.erase(it);
    return true;
}

// Ends the animation and keeps the earliest key's value as the static value. Without keys, the
// static value is left untouched.
void Param::delete_all_keys() {
    std::lock_guard lock(mutex_);
    if (!keys_.empty()) {
        value_ = keys_.begin()->second;
        keys_.clear();
        properties_.define(kOfxParamPropIsAnimating, 0);
    }
}

void Param::copy_from(const Param& other) {
    if (other.type_ != type_) {
        throw std::invalid_argument("cannot copy parameter " + other.name_ + " into " + name_ + " of another type");
    }
    // Copying onto itself must stop here, because the lock below would otherwise be asked to take
    // the same mutex twice.
    if (&other == this) {
        return;
    }
    // Locks both parameters with deadlock avoidance, so two threads copying in opposite directions
    // do not block each other.
    std::scoped_lock lock(mutex_, other.mutex_);
    value_ = other.value_;
    keys_ = other.keys_;
    curves_ = other.curves_;
}

// Other types report 0 curves, so the range checks in the curve methods reject every index for
// them.
int Param::curve_count() const {
    return type_ == kOfxParamTypeParametric ? properties_.get_int(kOfxParamPropParametricDimension, 0, 1) : 0;
}

// Returns a copy of a curve's points. nullopt means the index is out of range, while an empty list
// means a valid curve with no points yet.
std::optional<std::vector<std::pair<double, double>>> Param::control_points(int curve) const {
    if (curve < 0 || curve >= curve_count()) {
        return std::nullopt;
    }
    std::lock_guard lock(mutex_);
    const auto it = curves_.find(curve);
    return it == curves_.end() ? std::vector<std::pair<double, double>>{} : it->second;
}

// Inserts a point so that the curve stays sorted by key, with each key present once. curve_value
// depends on both for its search and its division.
bool Param::add_control_point(int curve, double key, double value) {
    if (curve < 0 || curve >= curve_count()) {
        return false;
    }
    std::lock_guard lock(mutex_);
    auto& points = curves_[curve];
    const auto at = std::lower_bound(points.begin(), points.end(), std::pair{key, value},
                                     [](const auto& a, const auto& b) { return a.first < b.first; });
    if (at != points.end() && at->first == key) {
        at->second = value;  // one point per key
    } else {
        points.insert(at, {key, value});
    }
    return true;
}

// Moves a point by deleting it and adding it again, so its index can change with the new key. If
// another point already has that key, that point takes the new value and the curve ends up with
// one point fewer.
bool Param::set_control_point(int curve, int nth, double key, double value) {
    if (!delete_control_point(curve, nth)) {
        return false;
    }
    return add_control_point(curve, key, value);
}

bool Param::delete_control_point(int curve, int nth) {
    if (curve < 0 || curve >= curve_count()) {
        return false;
    }
    std::lock_guard lock(mutex_);
    auto& points = curves_[curve];
    if (nth < 0 || nth >= static_cast<int>(points.size())) {
        return false;
    }
    points.erase(points.begin() + nth);
    return true;
}

bool Param::delete_all_control_points(int curve) {
    if (curve < 0 || curve >= curve_count()) {
        return false;
    }
    std::lock_guard lock(mutex_);
    curves_[curve].clear();
    return true;
}

// Evaluates a curve by straight lines between its points and holds the end values outside them. An
// empty curve gives 0.0, and an invalid index gives nullopt.
std::optional<double> Param::curve_value(int curve, double position) const {
    const auto points = control_points(curve);
    if (!points) {
        return std::nullopt;
    }
    if (points->empty()) {
        return 0.0;
    }
    if (position <= points->front().first) {
        return points->front().second;
    }
    if (position >= points->back().first) {
        return points->back().second;
    }
    // The end checks above leave a position strictly inside the curve, so a point exists on either
    // side. With points (0, 0) and (0.5, 1), position 0.25 gives f = 0.5 and the value 0.5.
    const auto after = std::upper_bound(points->begin(), points->end(), position,
                                        [](double p, const auto& point) { return p < point.first; });
    const auto before = std::prev(after);
    const double f = (position - before->first) / (after->first - before->first);
    return before->second + (after->second - before->second) * f;
}

// Returns the slope of each dimension at a time, which is constant between two keys. Stepped kinds
// and parameters with fewer than two keys give zeros.
std::vector<double> Param::derivative(double time) const {
    std::lock_guard lock(mutex_);
    std::vector<double> out(static_cast<size_t>(kind_.dimensions), 0.0);
    if (kind_.stepped || kind_.text || keys_.size() < 2) {
        return out;
    }
    // On a key the slope of the segment to its right is used. At or after the last key there is no
    // such segment, so the slope is 0, as it is before the first key.
    auto after = keys_.upper_bound(time);
    if (after == keys_.begin() || after == keys_.end()) {
        return out;
    }
    const auto before = std::prev(after);
    for (size_t i = 0; i < out.size(); ++i) {
        out[i] = (number(after->second, i) - number(before->second, i)) / (after->first - before->first);
    }
    return out;
}

// Returns the area under each dimension between two times, negated when time2 is the earlier one.
// With keys 0 -> 0 and 10 -> 10, the range 0 to 20 gives 50 for the ramp plus 100 for the held
// end, so 150, and 20 to 0 gives -150. No lock is held here, because key_times and value_at each
// take it themselves.
std::vector<double> Param::integral(double time1, double time2) const {
    std::vector<double> out(static_cast<size_t>(kind_.dimensions), 0.0);
    if (kind_.text || time1 == time2) {
        return out;
    }
    const double sign = time2 < time1 ? -1.0 : 1.0;
    const double lo = std::min(time1, time2);
    const double hi = std::max(time1, time2);
    // The curve is piecewise linear (or stepped) between the keys: integrate exactly
    // over each piece between the breakpoints inside [lo, hi].
    std::vector<double> cuts{lo};
    for (const double t : key_times()) {
        if (t > lo && t < hi) {
            cuts.push_back(t);
        }
    }
    cuts.push_back(hi);
    for (size_t k = 0; k + 1 < cuts.size(); ++k) {
        const auto a = value_at(cuts[k]);
        // Using the left value at both ends turns the trapezoid into a rectangle, which matches
        // how a stepped parameter holds its value up to the next key.
        const auto b = kind_.stepped ? a : value_at(cuts[k + 1]);
        for (size_t i = 0; i < out.size(); ++i) {
            out[i] += sign * 0.5 * (number(a, i) + number(b, i)) * (cuts[k + 1] - cuts[k]);
        }
    }
    return out;
}

ParamSet::ParamSet() : properties_(false) {
    properties_.define(kOfxPluginPropParamPageOrder, PropType::String);
    handles::add(this, handles::Kind::ParamSet);
}

ParamSet::~ParamSet() { handles::remove(this, handles::Kind::ParamSet); }

// Takes ownership of the parameter and returns a plain pointer to it, or null if the name is
// taken. In that case the rejected parameter is destroyed when the call ends, which also removes
// its handle.
Param* ParamSet::add(std::unique_ptr<Param> param) {
    if (by_name_.contains(param->name())) {
        return nullptr;
    }
    auto* p = param.get();
    // The map's pointer stays valid as params_ grows, because only the owning pointers move and
    // not the parameters themselves.
    by_name_[p->name()] = p;
    params_.push_back(std::move(param));
    return p;
}

// The set keeps ownership of the result, and an unknown name gives null.
Param* ParamSet::find(const std::string& name) const {
    const auto it = by_name_.find(name);
    return it == by_name_.end() ? nullptr : it->second;
}

}  // namespace korvanta::ofxhost
