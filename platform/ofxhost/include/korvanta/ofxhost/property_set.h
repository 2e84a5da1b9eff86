#pragma once

/// Typed, multi-valued property sets as the OpenFX property suite sees them.
///
/// Every property has one type (string, int, double or pointer) and zero or more
/// values. The suite-level operations return the standard's status codes: a missing
/// property is kOfxStatErrUnknown, an index past the end kOfxStatErrBadIndex, a type
/// that does not match kOfxStatErrValue, and so is a write to a property that the
/// standard makes read-only on this set.

#include <initializer_list>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace korvanta::ofxhost {

enum class PropType { String, Int, Double, Pointer };

using PropValue = std::variant<std::string, int, double, void*>;

/// The property type a value holds.
PropType type_of(const PropValue& value);

/// One property: its type, its values, and the values a reset restores.
struct Property {
    PropType type = PropType::Int;
    std::vector<PropValue> values;
    std::vector<PropValue> defaults;
};

class PropertySet {
public:
    /// `plugin_may_create`: whether a plug-in's set of an unknown name adds the
    /// property (descriptors and instances) or fails with kOfxStatErrUnknown.
    explicit PropertySet(bool plugin_may_create = true);
    PropertySet(const PropertySet& other);
    PropertySet& operator=(const PropertySet& other);
    ~PropertySet();

    // Host side: define or replace a property; its values also become its reset defaults.
    void define(const std::string& name, PropType type, std::vector<PropValue> values = {});
    void define(const std::string& name, std::string value);
    void define(const std::string& name, const char* value);
    void define(const std::string& name, int value);
    void define(const std::string& name, double value);
    void define(const std::string& name, void* value);
    void define_strings(const std::string& name, const std::vector<std::string>& values);
    void define_ints(const std::string& name, const std::vector<int>& values);
    void define_doubles(const std::string& name, const std::vector<double>& values);
    void erase(const std::string& name);
    /// The plug-in may read these properties but not set or reset them.
    void set_read_only(std::initializer_list<const char*> names);
    /// Every property, present and future, is read-only for the plug-in.
    void set_all_read_only();
    bool is_read_only(std::string_view name) const;

    bool has(std::string_view name) const;
    /// Copy of a property; throws std::out_of_range when it is missing.
    Property property(std::string_view name) const;
    /// Names in the order they were first defined.
    std::vector<std::string> names() const;

    // Host-side typed reads with a fallback for a missing property or index.
    std::string get_string(std::string_view name, int index = 0, std::string fallback = {}) const;
    int get_int(std::string_view name, int index = 0, int fallback = 0) const;
    double get_double(std::string_view name, int index = 0, double fallback = 0.0) const;
    void* get_pointer(std::string_view name, int index = 0, void* fallback = nullptr) const;
    std::vector<std::string> get_strings(std::string_view name) const;
    int dimension(std::string_view name) const;

    // Suite-level access with OpenFX status codes.
    /// Sets index `index`; index == dimension appends.
    int suite_set(std::string_view name, int index, PropValue value);
    /// Replaces all values with `values` (the N form).
    int suite_set_n(std::string_view name, std::vector<PropValue> values);
    /// String reads hand out a pointer that stays valid until the property changes.
    int suite_get_string(std::string_view name, int index, const char** out) const;
    int suite_get(std::string_view name, PropType type, int index, PropValue* out) const;
    int suite_get_dimension(std::string_view name, int* out) const;
    int suite_reset(std::string_view name);

private:
    // The callers hold the lock.
    Property* find(std::string_view name);
    const Property* find(std::string_view name) const;
    /// Adds a property a plug-in sets first.
    Property* create(std::string_view name, PropType type);
    /// The value at `index` of a property of `type`, or the status that says why there is none.
    int locate(std::string_view name, PropType type, int index, const PropValue** out) const;

    bool read_only_locked(std::string_view name) const;

    bool plugin_may_create_;
    bool all_read_only_ = false;
    std::set<std::string, std::less<>> read_only_;
    mutable std::mutex mutex_;
    std::map<std::string, Property, std::less<>> properties_;
    std::vector<std::string> order_;
};

}  // namespace korvanta::ofxhost
