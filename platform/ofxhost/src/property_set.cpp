/*
 * Stores named, typed property values for the host and answers a plug-in's reads and writes on
 * them with status codes. Host code fills a set through the define calls, which throw on a wrong
 * type, while the suite_ methods apply the read-only and creation rules and report failure as a
 * status. The name map holds the values and a separate list keeps the names in the order they were
 * added, so the two have to change together. Public methods take the mutex and then use find,
 * create, locate and read_only_locked, which take no lock themselves and expect it to be held.
 */
#include "korvanta/ofxhost/property_set.h"

#include <stdexcept>

#include "handles.h"
#include "ofx_api.h"

namespace korvanta::ofxhost {

PropType type_of(const PropValue& value) {
    // The case numbers are the positions of the alternatives in PropValue, so reordering that
    // variant without changing this switch would mislabel stored values.
    switch (value.index()) {
    case 0: return PropType::String;
    case 1: return PropType::Int;
    case 2: return PropType::Double;
    default: return PropType::Pointer;
    }
}

PropertySet::PropertySet(bool plugin_may_create) : plugin_may_create_(plugin_may_create) {
    // Registering the address is what lets a plug-in's raw handle be resolved back to this object;
    // the destructor undoes it.
    handles::add(this, handles::Kind::PropertySet);
}

PropertySet::PropertySet(const PropertySet& other) : plugin_may_create_(other.plugin_may_create_) {
    // The source stays locked while its map and name list are copied, so the copy can't pair a map
    // from before a change with a list from after it.
    std::lock_guard lock(other.mutex_);
    all_read_only_ = other.all_read_only_;
    read_only_ = other.read_only_;
    properties_ = other.properties_;
    order_ = other.order_;
    // The copy is an object at its own address, so it needs its own registration.
    handles::add(this, handles::Kind::PropertySet);
}

PropertySet& PropertySet::operator=(const PropertySet& other) {
    if (this != &other) {
        // scoped_lock takes both mutexes with deadlock avoidance, so a = b and b = a on two
        // threads can't block each other. The self-assignment test above is needed because the
        // same mutex would otherwise be locked twice. No handle is registered here, as the address
        // stays the same.
        std::scoped_lock lock(mutex_, other.mutex_);
        plugin_may_create_ = other.plugin_may_create_;
        all_read_only_ = other.all_read_only_;
        read_only_ = other.read_only_;
        properties_ = other.properties_;
        order_ = other.order_;
    }
    return *this;
}

PropertySet::~PropertySet() { handles::remove(this, handles::Kind::PropertySet); }

Property* PropertySet::find(std::string_view name) {
    const auto it = properties_.find(name);
    return it == properties_.end() ? nullptr : &it->second;
}

const Property* PropertySet::find(std::string_view name) const {
    const auto it = properties_.find(name);
    return it == properties_.end() ? nullptr : &it->second;
}

// Expects the lock to be held and the name to be absent: the name is appended to order_ without a
// check, so a second call for it would list it twice. The new property has no values and no
// defaults, so a later suite_reset empties it.
Property* PropertySet::create(std::string_view name, PropType type) {
    auto& p = properties_.try_emplace(std::string(name)).first->second;
    order_.emplace_back(name);
    p.type = type;
    return &p;
}

void PropertySet::define(const std::string& name, PropType type, std::vector<PropValue> values) {
    // Types are checked before anything is touched, so a throw leaves an existing property as it
    // was.
    for (const auto& v : values) {
        if (type_of(v) != type) {
            throw std::invalid_argument("property " + name + ": value of the wrong type");
        }
    }
    std::lock_guard lock(mutex_);
    auto [it, inserted] = properties_.try_emplace(name);
    // Redefining a property replaces its type, defaults and values but keeps its place in the name
    // order.
    if (inserted) {
        order_.push_back(name);
    }
    it->second.type = type;
    // The defaults are copied first because the next line moves the vector away. They are what
    // suite_reset restores.
    it->second.defaults = values;
    it->second.values = std::move(values);
}

void PropertySet::define(const std::string& name, std::string value) {
    define(name, PropType::String, {PropValue(std::move(value))});
}
void PropertySet::define(const std::string& name, const char* value) { define(name, std::string(value)); }
void PropertySet::define(const std::string& name, int value) { define(name, PropType::Int, {PropValue(value)}); }
void PropertySet::define(const std::string& name, double value) {
    define(name, PropType::Double, {PropValue(value)});
}
void PropertySet::define(const std::string& name, void* value) {
    define(name, PropType::Pointer, {PropValue(value)});
}

void PropertySet::define_strings(const std::string& name, const std::vector<std::string>& values) {
    define(name, PropType::String, {values.begin(), values.end()});
}
void PropertySet::define_ints(const std::string& name, const std::vector<int>& values) {
    define(name, PropType::Int, {values.begin(), values.end()});
}
void PropertySet::define_doubles(const std::string& name, const std::vector<double>& values) {
    define(name, PropType::Double, {values.begin(), values.end()});
}

void PropertySet::erase(const std::string& name) {
    std::lock_guard lock(mutex_);
    if (properties_.erase(name) > 0) {
        // The name list has to lose the name too, or names() would report a property that find
        // can't locate. An entry in read_only_ stays, so the same name defined again is still
        // read-only.
        std::erase(order_, name);
    }
}

bool PropertySet::has(std::string_view name) const {
    std::lock_guard lock(mutex_);
    return find(name) != nullptr;
}

// Returns a copy, so the caller can use it after the lock is released while others change the set.
Property PropertySet::property(std::string_view name) const {
    std::lock_guard lock(mutex_);
    const auto* p = find(name);
    if (p == nullptr) {
        throw std::out_of_range("no property " + std::string(name));
    }
    return *p;
}

std::vector<std::string> PropertySet::names() const {
    std::lock_guard lock(mutex_);
    return order_;
}

namespace {

// Gives the fallback for a missing property, an index outside the values or a value of another
// type. Nothing is converted: asking for an int where a double 2.0 is stored yields the fallback,
// not 2.
template <typename T>
T read(const Property* p, int index, T fallback) {
    if (p == nullptr || index < 0 || index >= static_cast<int>(p->values.size())) {
        return fallback;
    }
    const auto* v = std::get_if<T>(&p->values[static_cast<size_t>(index)]);
    return v != nullptr ? *v : fallback;
}

}  // namespace

std::string PropertySet::get_string(std::string_view name, int index, std::string fallback) const {
    std::lock_guard lock(mutex_);
    return read<std::string>(find(name), index, std::move(fallback));
}

int PropertySet::get_int(std::string_view name, int index, int fallback) const {
    std::lock_guard lock(mutex_);
    return read<int>(find(name), index, fallback);
}

double PropertySet::get_double(std::string_view name, int index, double fallback) const {
    std::lock_guard lock(mutex_);
    return read<double>(find(name), index, fallback);
}

void* PropertySet::get_pointer(std::string_view name, int index, void* fallback) const {
    std::lock_guard lock(mutex_);
    return read<void*>(find(name), index, fallback);
}

std::vector<std::string> PropertySet::get_strings(std::string_view name) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    // A missing property and one of another type both give an empty list. Checking the type first
    // keeps std::get below from throwing.
    if (const auto* p = find(name); p != nullptr && p->type == PropType::String) {
        for (const auto& v : p->values) {
            out.push_back(std::get<std::string>(v));
        }
    }
    return out;
}

// Returns 0 for a missing property as well as for one without values; suite_get_dimension tells
// the two apart.
int PropertySet::dimension(std::string_view name) const {
    std::lock_guard lock(mutex_);
    const auto* p = find(name);
    return p == nullptr ? 0 : static_cast<int>(p->values.size());
}

void PropertySet::set_read_only(std::initializer_list<const char*> names) {
    std::lock_guard lock(mutex_);
    // Names are recorded whether or not the property exists yet, so protection can be set up
    // before the define call.
    read_only_.insert(names.begin(), names.end());
}

void PropertySet::set_all_read_only() {
    std::lock_guard lock(mutex_);
    all_read_only_ = true;
}

bool PropertySet::is_read_only(std::string_view name) const {
    std::lock_guard lock(mutex_);
    return read_only_locked(name);
}

bool PropertySet::read_only_locked(std::string_view name) const {
    return all_read_only_ || read_only_.contains(name);
}

// Writes one value for a plug-in. Index may be at most the current size: with two values, index 1
// replaces the second, index 2 appends a third and index 3 is refused.
int PropertySet::suite_set(std::string_view name, int index, PropValue value) {
    std::lock_guard lock(mutex_);
    auto* p = find(name);
    if (p != nullptr && read_only_locked(name)) {
        return kOfxStatErrValue;
    }
    if (p == nullptr) {
        if (!plugin_may_create_) {
            return kOfxStatErrUnknown;
        }
        // A property that is about to be created has no values, so 0 is its one usable index.
        // Testing this before create keeps a refused call from leaving an empty property behind.
        if (index != 0) {
            return kOfxStatErrBadIndex;
        }
        p = create(name, type_of(value));
    }
    if (p->type != type_of(value)) {
        return kOfxStatErrValue;
    }
    if (index < 0 || index > static_cast<int>(p->values.size())) {
        return kOfxStatErrBadIndex;
    }
    if (index == static_cast<int>(p->values.size())) {
        p->values.push_back(std::move(value));
    } else {
        p->values[static_cast<size_t>(index)] = std::move(value);
    }
    return kOfxStatOK;
}

// Replaces the whole value list, so the dimension may grow or shrink. The type is taken from the
// first value alone; the caller has to pass values of one type, as set_n in the property suite
// does.
int PropertySet::suite_set_n(std::string_view name, std::vector<PropValue> values) {
    if (values.empty()) {
        return kOfxStatErrBadIndex;
    }
    const auto type = type_of(values.front());
    std::lock_guard lock(mutex_);
    auto* p = find(name);
    if (p != nullptr && read_only_locked(name)) {
        return kOfxStatErrValue;
    }
    if (p == nullptr) {
        if (!plugin_may_create_) {
            return kOfxStatErrUnknown;
        }
        p = create(name, type);
    }
    if (p->type != type) {
        return kOfxStatErrValue;
    }
    p->values = std::move(values);
    return kOfxStatOK;
}

// Expects the lock to be held, and the pointer it gives is good for as long as nothing changes the
// property. Checks run in the order name, type, index, so a wrong type with a bad index reports
// kOfxStatErrValue.
int PropertySet::locate(std::string_view name, PropType type, int index, const PropValue** out) const {
    const auto* p = find(name);
    if (p == nullptr) {
        return kOfxStatErrUnknown;
    }
    if (p->type != type) {
        return kOfxStatErrValue;
    }
    if (index < 0 || index >= static_cast<int>(p->values.size())) {
        return kOfxStatErrBadIndex;
    }
    *out = &p->values[static_cast<size_t>(index)];
    return kOfxStatOK;
}

// Hands out a pointer into the stored string instead of a copy. It outlives the lock but not the
// value: overwriting, resetting or erasing the property ends its life.
int PropertySet::suite_get_string(std::string_view name, int index, const char** out) const {
    std::lock_guard lock(mutex_);
    const PropValue* v = nullptr;
    const int status = locate(name, PropType::String, index, &v);
    if (status == kOfxStatOK) {
        *out = std::get<std::string>(*v).c_str();
    }
    return status;
}

int PropertySet::suite_get(std::string_view name, PropType type, int index, PropValue* out) const {
    std::lock_guard lock(mutex_);
    const PropValue* v = nullptr;
    const int status = locate(name, type, index, &v);
    if (status == kOfxStatOK) {
        *out = *v;
    }
    return status;
}

int PropertySet::suite_get_dimension(std::string_view name, int* out) const {
    std::lock_guard lock(mutex_);
    const auto* p = find(name);
    if (p == nullptr) {
        return kOfxStatErrUnknown;
    }
    *out = static_cast<int>(p->values.size());
    return kOfxStatOK;
}

int PropertySet::suite_reset(std::string_view name) {
    std::lock_guard lock(mutex_);
    auto* p = find(name);
    if (p == nullptr) {
        return kOfxStatErrUnknown;
    }
    if (read_only_locked(name)) {
        return kOfxStatErrValue;
    }
    // Copies the defaults so they remain available for the next reset. A property created by a
    // plug-in has none and ends up with dimension 0.
    p->values = p->defaults;
    return kOfxStatOK;
}

}  // namespace korvanta::ofxhost
