// The C suites the host hands to plug-ins. Every entry checks its handles and turns
// failures into status codes: nothing thrown here may cross into the plug-in.

#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "handles.h"
#include "host_internal.h"

namespace korvanta::ofxhost {

// Expands a printf-style format in two passes, the first to measure and the second to write. A
// null format, a formatting error and an empty result all give an empty string.
std::string format_message(const char* format, va_list args) {
    if (format == nullptr) {
        return {};
    }
    va_list copy;
    // vsnprintf uses up the va_list it is given, so the measuring pass works on a copy and leaves
    // args intact for the second pass.
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0) {
        return {};
    }
    // vsnprintf counts without the terminating zero but writes one, hence the extra byte that the
    // resize below drops. For "%d%%" with 42, n is 3, the buffer holds 4 bytes and the result is
    // "42%".
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<size_t>(n));
    return out;
}

namespace {

using handles::Kind;

// These lookups turn an opaque handle into a typed pointer by address and kind. The entries below
// treat a null result as a handle to refuse and answer kOfxStatErrBadHandle before using the
// object.
PropertySet* props(OfxPropertySetHandle h) { return handles::get<PropertySet>(h, Kind::PropertySet); }
Param* param(OfxParamHandle h) { return handles::get<Param>(h, Kind::Param); }
ParamSet* param_set(OfxParamSetHandle h) { return handles::get<ParamSet>(h, Kind::ParamSet); }
Effect* effect(OfxImageEffectHandle h) { return handles::get<Effect>(h, Kind::Effect); }
Clip* clip(OfxImageClipHandle h) { return handles::get<Clip>(h, Kind::Clip); }

// Runs `body`, turning an escaping exception into a status.
template <typename F>
OfxStatus guarded(F&& body) {
    try {
        // The body has to return a status itself; the handlers cover just what escapes from it.
        // bad_alloc comes first because handlers are tried in order and the catch-all would
        // otherwise swallow it.
        return body();
    } catch (const std::bad_alloc&) {
        return kOfxStatErrMemory;
    } catch (...) {
        return kOfxStatFailed;
    }
}

// The property set of a live object, or the bad-handle status.
template <typename T>
OfxStatus properties_of(T* object, OfxPropertySetHandle* out) {
    // Callers pass the lookup result straight in, so a null object here means the handle was
    // refused. A missing out pointer gets the same answer.
    if (object == nullptr || out == nullptr) {
        return kOfxStatErrBadHandle;
    }
    *out = handle_of(object->properties());
    return kOfxStatOK;
}

// Hands out a looked-up (or newly defined) object and its property set; `missing` is
// the status when there is none.
template <typename Handle, typename T>
OfxStatus hand_out(T* object, OfxStatus missing, Handle* out, OfxPropertySetHandle* props_out) {
    // Null is an expected outcome here: find calls return it for an unknown name and add calls for
    // a name already taken, so the caller chooses which status that means.
    if (object == nullptr) {
        return missing;
    }
    // Both outputs are optional, and a null one is skipped without an error, so a plug-in can ask
    // for the handle, the property set or both.
    if (out != nullptr) {
        *out = reinterpret_cast<Handle>(object);
    }
    if (props_out != nullptr) {
        *props_out = handle_of(object->properties());
    }
    return kOfxStatOK;
}

// ---- property suite ----

OfxStatus set_value(OfxPropertySetHandle h, const char* name, int index, PropValue v) {
    // The shared path of the four single-value setters. The handle is checked before the name, so
    // a call with both wrong reports the bad handle.
    auto* p = props(h);
    if (p == nullptr) {
        return kOfxStatErrBadHandle;
    }
    if (name == nullptr) {
        return kOfxStatErrUnknown;
    }
    // Storing can allocate, when a property is created or its list grows, so the call runs under
    // guarded.
    return guarded([&] { return p->suite_set(name, index, std::move(v)); });
}

// T is the type kept in the set and In the type of the caller's array elements. They differ for
// strings, where const char* elements are stored as std::string.
template <typename T, typename In>
OfxStatus set_n(OfxPropertySetHandle h, const char* name, int count, const In* values) {
    auto* p = props(h);
    if (p == nullptr) {
        return kOfxStatErrBadHandle;
    }
    if (name == nullptr) {
        return kOfxStatErrUnknown;
    }
    // An empty list is refused here as a bad index, which is also the answer suite_set_n gives for
    // one.
    if (count <= 0 || values == nullptr) {
        return kOfxStatErrBadIndex;
    }
    return guarded([&] {
        // All elements are built from the same T, which is what suite_set_n relies on when it
        // takes the type from the first one. The caller's array is fully copied before the set is
        // touched, so a failure while copying changes nothing.
        std::vector<PropValue> v;
        for (int i = 0; i < count; ++i) {
            if constexpr (std::is_same_v<T, std::string>) {
                // Building a std::string from a null pointer is undefined, so a null element is
                // stored as an empty string.
                v.emplace_back(std::string(values[i] != nullptr ? values[i] : ""));
            } else {
                v.emplace_back(T(values[i]));
            }
        }
        return p->suite_set_n(name, std::move(v));
    });
}

// T and type have to name the same alternative: suite_get succeeds just when the property has that
// type, and then std::get<T> can't miss. Strings don't come this way, as a plug-in expects a
// pointer that outlasts the call.
template <typename T>
OfxStatus get_value(OfxPropertySetHandle h, const char* name, int index, T* out, PropType type) {
    auto* p = props(h);
    if (p == nullptr) {
        return kOfxStatErrBadHandle;
    }
    if (name == nullptr) {
        return kOfxStatErrUnknown;
    }
    if (out == nullptr) {
        return kOfxStatErrValue;
    }
    // The value goes through a local first, so the caller's variable is left untouched on failure.
    PropValue v;
    const auto status = p->suite_get(name, type, index, &v);
    if (status == kOfxStatOK) {
        *out = std::get<T>(v);
    }
    return status;
}

// Returns a pointer into the property's own storage, not a copy, so the plug-in must not free it
// and has to copy the text if the property may change. The const_cast merely fits the suite's
// char** signature; the text is not meant to be written through it.
OfxStatus get_string(OfxPropertySetHandle h, const char* name, int index, char** out) {
    auto* p = props(h);
    if (p == nullptr) {
        return kOfxStatErrBadHandle;
    }
    if (name == nullptr) {
        return kOfxStatErrUnknown;
    }
    if (out == nullptr) {
        return kOfxStatErrValue;
    }
    const char* s = nullptr;
    const auto status = p->suite_get_string(name, index, &s);
    if (status == kOfxStatOK) {
        *out = const_cast<char*>(s);
    }
    return status;
}

// Reads elements one at a time and stops at the first failure, leaving earlier ones written. With
// two stored values and a count of 3, out[0] and out[1] are filled and the call returns
// kOfxStatErrBadIndex.
template <typename T>
OfxStatus get_n(OfxPropertySetHandle h, const char* name, int count, T* out, PropType type) {
    if (count <= 0 || out == nullptr) {
        return kOfxStatErrBadIndex;
    }
    for (int i = 0; i < count; ++i) {
        const auto status = get_value(h, name, i, out + i, type);
        if (status != kOfxStatOK) {
            return status;
        }
    }
    return kOfxStatOK;
}

// The initialisers are positional, so their order has to follow the members of OfxPropertySuiteV1.
// The lambdas capture nothing, which is what lets them convert to plain C function pointers.
const OfxPropertySuiteV1 kPropertySuite = {
    [](OfxPropertySetHandle h, const char* n, int i, void* v) { return set_value(h, n, i, PropValue(v)); },
    [](OfxPropertySetHandle h, const char* n, int i, const char* v) {
        // A null text is stored as an empty string, the same rule set_n applies to array elements.
        return set_value(h, n, i, PropValue(std::string(v != nullptr ? v : "")));
    },
    [](OfxPropertySetHandle h, const char* n, int i, double v) { return set_value(h, n, i, PropValue(v)); },
    [](OfxPropertySetHandle h, const char* n, int i, int v) { return set_value(h, n, i, PropValue(v)); },
    [](OfxPropertySetHandle h, const char* n, int c, void* const* v) { return set_n<void*>(h, n, c, v); },
    [](OfxPropertySetHandle h, const char* n, int c, const char* const* v) { return set_n<std::string>(h, n, c, v); },
    [](OfxPropertySetHandle h, const char* n, int c, const double* v) { return set_n<double>(h, n, c, v); },
    [](OfxPropertySetHandle h, const char* n, int c, const int* v) { return set_n<int>(h, n, c, v); },
    [](OfxPropertySetHandle h, const char* n, int i, void** v) { return get_value(h, n, i, v, PropType::Pointer); },
    [](OfxPropertySetHandle h, const char* n, int i, char** v) { return get_string(h, n, i, v); },
    [](OfxPropertySetHandle h, const char* n, int i, double* v) { return get_value(h, n, i, v, PropType::Double); },
    [](OfxPropertySetHandle h, const char* n, int i, int* v) { return get_value(h, n, i, v, PropType::Int); },
    [](OfxPropertySetHandle h, const char* n, int c, void** v) { return get_n(h, n, c, v, PropType::Pointer); },
    [](OfxPropertySetHandle h, const char* n, int c, char** v) -> OfxStatus {
        // Spelled out because get_n reads through get_value, while strings have to go through
        // get_string to yield pointers into the set. The behaviour matches get_n: earlier elements
        // stay written when a later one fails.
        if (c <= 0 || v == nullptr) {
            return kOfxStatErrBadIndex;
        }
        for (int i = 0; i < c; ++i) {
            if (const auto s = get_string(h, n, i, v + i); s != kOfxStatOK) {
                return s;
            }
        }
        return kOfxStatOK;
    },
    [](OfxPropertySetHandle h, const char* n, int c, double* v) { return get_n(h, n, c, v, PropType::Double); },
    [](OfxPropertySetHandle h, const char* n, int c, int* v) { return get_n(h, n, c, v, PropType::Int); },
    [](OfxPropertySetHandle h, const char* n) -> OfxStatus {
        auto* p = props(h);
        if (p == nullptr) {
            return kOfxStatErrBadHandle;
        }
        return n == nullptr ? kOfxStatErrUnknown : p->suite_reset(n);
    },
    [](OfxPropertySetHandle h, const char* n, int* count) -> OfxStatus {
        auto* p = props(h);
        if (p == nullptr) {
            return kOfxStatErrBadHandle;
        }
        // A null count pointer is reported like a null name, as an unknown property.
        if (n == nullptr || count == nullptr) {
            return kOfxStatErrUnknown;
        }
        return p->suite_get_dimension(n, count);
    },
};

// ---- parameter suite ----

// Reads a parameter's value into the caller's variadic out-pointers.
OfxStatus write_out(const Param& p, const Value& v, const char* text, va_list args) {
    // The parameter's kind alone decides how many pointers are pulled from args and of which type,
    // as a variadic call carries no type information. A plug-in has to pass one const char** for
    // text, or one int* or double* per dimension.
    const auto& kind = p.kind();
    if (!kind.valued) {
        return kOfxStatErrUnsupported;
    }
    if (kind.text) {
        // The caller's pointer is set to the text passed in; the characters themselves are not
        // copied.
        auto** out = va_arg(args, const char**);
        if (out == nullptr) {
            return kOfxStatErrValue;
        }
        *out = text;
        return kOfxStatOK;
    }
    for (int i = 0; i < kind.dimensions; ++i) {
        // The value may arrive as a vector, a double or an int. A scalar is repeated for each
        // dimension, and a vector that is too short is padded: {1.0, 2.0} read as three dimensions
        // gives 1, 2 and 0.
        double x = 0.0;
        if (const auto* vec = std::get_if<std::vector<double>>(&v)) {
            x = static_cast<size_t>(i) < vec->size() ? (*vec)[static_cast<size_t>(i)] : 0.0;
        } else if (const auto* d = std::get_if<double>(&v)) {
            x = *d;
        } else if (const auto* n = std::get_if<int>(&v)) {
            x = *n;
        }
        if (kind.integral) {
            // The pointer type must match what the caller passed, so integral kinds take int*. The
            // cast cuts off the fraction: 2.9 is written as 2.
            auto* out = va_arg(args, int*);
            if (out == nullptr) {
                return kOfxStatErrValue;
            }
            *out = static_cast<int>(x);
        } else {
            auto* out = va_arg(args, double*);
            if (out == nullptr) {
                // A null pointer ends the call at that dimension; the ones before it have already
                // been written.
                return kOfxStatErrValue;
            }
            *out = x;
        }
    }
    return kOfxStatOK;
}

// Reads a value for a parameter from the caller's variadic arguments.
Value read_in(const Param& p, va_list args) {
    // Counterpart of write_out, taking values instead of pointers. The caller must have checked
    // that the kind is valued, because the single-value returns at the end read values[0] and need
    // at least one dimension.
    const auto& kind = p.kind();
    if (kind.text) {
        const char* s = va_arg(args, const char*);
        return std::string(s != nullptr ? s : "");
    }
    std::vector<double> values;
    for (int i = 0; i < kind.dimensions; ++i) {
        // Just the chosen branch runs, so one argument is taken per dimension. A float passed
        // through "..." arrives as a double, so va_arg for double covers both.
        values.push_back(kind.integral ? va_arg(args, int) : va_arg(args, double));
    }
    // Several dimensions stay a vector of doubles even for integral kinds; a single integral one
    // becomes an int. A 2D integer parameter set to 3, 4 is therefore passed on as {3.0, 4.0}.
    if (kind.dimensions > 1) {
        return values;
    }
    if (kind.integral) {
        return static_cast<int>(values[0]);
    }
    return values[0];
}

// A parameter without an owner has no time of its own to ask for, so it is read and changed at
// time 0.
double current_time(const Param& p) { return p.owner() != nullptr ? p.owner()->time() : 0.0; }

// Whether the host these parameters belong to has keyframes (a host without answers every
// keyframe call with kOfxStatErrMissingHostFeature).
bool has_keyframes(const Param& p) {
    // A parameter without an owner has no host options to consult and counts as having keyframes.
    return p.owner() == nullptr || p.owner()->plugin().host().options().keyframes;
}

OfxStatus get_value_at(OfxParamHandle h, double time, va_list args) {
    auto* p = param(h);
    if (p == nullptr) {
        return kOfxStatErrBadHandle;
    }
    return guarded([&] {
        if (!p->kind().valued) {
            return kOfxStatErrUnsupported;
        }
        // Text doesn't travel in v: an empty string stands in for it and write_out gets the
        // pointer from text_at instead. Numeric kinds are evaluated at the given time.
        auto v = p->kind().text ? Value(std::string()) : p->value_at(time);
        // Parameters that have a normalisation are converted on the way out, and set_value_common
        // applies the inverse on the way in, so a plug-in that sets a value and reads it back
        // stays in one unit.
        if (const auto n = normalisation(*p, false)) {
            v = n->to_normalised(v);
        }
        return write_out(*p, v, p->kind().text ? p->text_at(time) : nullptr, args);
    });
}

// Serves both setters: an empty time means a plain set, and a given time a set at that time.
// Keyframe support is demanded just for the second form, so plain sets also work on a host without
// keyframes.
OfxStatus set_value_common(OfxParamHandle h, std::optional<double> time, va_list args) {
    auto* p = param(h);
    if (p == nullptr) {
        return kOfxStatErrBadHandle;
    }
    // This has to come before read_in, which would otherwise take arguments for a parameter that
    // holds no value.
    if (!p->kind().valued) {
        return kOfxStatErrUnsupported;
    }
    if (time && !has_keyframes(*p)) {
        return kOfxStatErrMissingHostFeature;
    }
    return guarded([&] {
        auto v = read_in(*p, args);
        if (const auto n = normalisation(*p, false)) {
            v = n->to_canonical(v);
        }
        // A plain set happens at the owner's current time. The same time is used for the store and
        // for the change report below.
        const double at = time.value_or(current_time(*p));
        if (time) {
            p->set_value_at(*time, v);
        } else {
            p->set_value(v, at);
        }
        // Reported after the value is stored, so whatever reacts to the change finds the new
        // value. If storing throws, no change is reported.
        Suites::plugin_changed(*p, at);
        return kOfxStatOK;
    });
}

// Writes a curve measure (derivative, integral) of a numeric parameter, per dimension.
template <typename Measure>
OfxStatus write_measure(OfxParamHandle h, va_list args, Measure measure) {
    auto* p = param(h);
    if (p == nullptr) {
        return kOfxStatErrBadHandle;
    }
    // Text has no rate or area, so it is refused here along with kinds that hold no value.
    if (p->kind().text || !p->kind().valued) {
        return kOfxStatErrUnsupported;
    }
    // The measure yields one double per dimension, and write_out spreads them over the caller's
    // pointers just as it does for ordinary values.
    return guarded([&] { return write_out(*p, Value(measure(*p)), nullptr, args); });
}

OfxStatus param_get_value(OfxParamHandle h, ...) {
    auto* p = param(h);
    va_list args;
    // va_start needs the last named parameter, here h; the siblings below that take a time name
    // that instead. Each wrapper ends its own list, while the shared helpers just read from it.
    va_start(args, h);
    // The lookup above serves just to find the time. A refused handle passes 0.0 along and
    // get_value_at, which looks the handle up again, reports the error.
    const auto status = get_value_at(h, p != nullptr ? current_time(*p) : 0.0, args);
    va_end(args);
    return status;
}

OfxStatus param_get_value_at_time(OfxParamHandle h, OfxTime time, ...) {
    va_list args;
    va_start(args, time);
    const auto status = get_value_at(h, time, args);
    va_end(args);
    return status;
}

// A rate or an integral of a normalised parameter, in normalised units.
std::vector<double> normalised_measure(const Param& p, std::vector<double> measure, double duration) {
    // Undoes value = normalised * scale + offset for a measure taken over duration. With scale
    // 100, offset 10 and a constant 60 over 2 time units, the integral is 120 and the result (120
    // - 20) / 100 = 1.0, which is 0.5 held for 2 units. Without a normalisation the measure is
    // returned unchanged.
    if (const auto n = normalisation(p, false)) {
        for (size_t i = 0; i < measure.size() && i < n->scale.size(); ++i) {
            // A dimension with scale 0 can't be divided, so its measure is left as it is. The loop
            // bound also leaves alone any dimension beyond the scales.
            if (n->scale[i] != 0.0) {
                measure[i] = (measure[i] - n->offset[i] * duration) / n->scale[i];
            }
        }
    }
    return measure;
}

OfxStatus param_get_derivative(OfxParamHandle h, OfxTime time, ...) {
    va_list args;
    va_start(args, time);
    // A constant offset has no effect on a rate, so the duration is 0 and just the scale is
    // divided out: 50 per time unit at scale 100 becomes 0.5.
    const auto status =
        write_measure(h, args, [&](const Param& p) { return normalised_measure(p, p.derivative(time), 0.0); });
    va_end(args);
    return status;
}

OfxStatus param_get_integral(OfxParamHandle h, OfxTime time1, OfxTime time2, ...) {
    va_list args;
    va_start(args, time2);
    // The offset adds to the area for the whole interval, so the length time2 - time1 is passed on
    // to have it taken out again.
    const auto status = write_measure(
        h, args, [&](const Param& p) { return normalised_measure(p, p.integral(time1, time2), time2 - time1); });
    va_end(args);
    return status;
}

OfxStatus param_set_value(OfxParamHandle h, ...) {
    va_list args;
    va_start(args, h);
    // The empty time selects the plain set, which asks for no keyframe support.
    const auto status = set_value_common(h, std::nullopt, args);
    va_end(args);
    return status;
}

OfxStatus param_set_value_at_time(OfxParamHandle h, OfxTime time, ...) {
    va_list args;
    va_start(args, time);
    const auto status = set_value_common(h, time, args);
    va_end(args);
    return status;
}

// Several members share one signature, such as get-value-at-time and get-derivative. Swapping two
// of those would still compile and send plug-ins to the wrong entry, so the order has to be kept
// by hand.
const OfxParameterSuiteV1 kParameterSuite = {
    // paramDefine
    [](OfxParamSetHandle s, const char* type, const char* name, OfxPropertySetHandle* out) -> OfxStatus {
        auto* set = param_set(s);
        if (set == nullptr) {
            return kOfxStatErrBadHandle;
        }
        if (set->owner() != nullptr) {
            return kOfxStatErrUnsupported;  // instances take no new parameters
        }
        // param_kind is asked first, so a type name it doesn't know is refused before any Param is
        // built.
        if (type == nullptr || name == nullptr || !param_kind(type)) {
            return kOfxStatErrUnknown;
        }
        // Stands in when the set carries no host options. It has to live in this scope because
        // options may refer to it until the lambda below has run.
        const HostOptions defaults;
        const HostOptions& options = set->host_options != nullptr ? *set->host_options : defaults;
        // A host without string choices knows no such type.
        if (!options.str_choice && std::strcmp(type, kOfxParamTypeStrChoice) == 0) {
            return kOfxStatErrUnknown;
        }
        return guarded([&] {
            // This local hides the lookup function param for the rest of the lambda.
            auto param = std::make_unique<Param>(name, type);
            // type() is compared with == and not strcmp, unlike the raw type pointer above. The
            // overlay properties exist just for 2D double parameters, and just when the host
            // offers optional properties.
            if (param->type() == kOfxParamTypeDouble2D && options.optional_properties) {
                // Properties are defined before add, so they are in place when the plug-in
                // receives the property set.
                param->properties().define(kOfxParamPropHasHostOverlayHandle, set->host_overlay_handles ? 1 : 0);
                param->properties().define(kOfxParamPropUseHostOverlayHandle, 0);
            }
            // add takes ownership, and a null result from it is reported as kOfxStatErrExists. The
            // handle type is spelled out because it can't be deduced from nullptr; the plug-in
            // gets the property set alone.
            return hand_out<void*>(set->add(std::move(param)), kOfxStatErrExists, nullptr, out);
        });
    },
    // paramGetHandle
    [](OfxParamSetHandle s, const char* name, OfxParamHandle* out, OfxPropertySetHandle* props_out) -> OfxStatus {
        auto* set = param_set(s);
        if (set == nullptr) {
            return kOfxStatErrBadHandle;
        }
        // A null name is treated like an unknown one, so find isn't called with it.
        return hand_out(name != nullptr ? set->find(name) : nullptr, kOfxStatErrUnknown, out, props_out);
    },
    // paramSetGetPropertySet
    [](OfxParamSetHandle s, OfxPropertySetHandle* out) { return properties_of(param_set(s), out); },
    // paramGetPropertySet
    [](OfxParamHandle h, OfxPropertySetHandle* out) { return properties_of(param(h), out); },
    param_get_value,
    param_get_value_at_time,
    param_get_derivative,
    param_get_integral,
    param_set_value,
    param_set_value_at_time,
    // paramGetNumKeys
    [](OfxParamHandle h, unsigned int* out) -> OfxStatus {
        auto* p = param(h);
        if (p == nullptr || out == nullptr) {
            return kOfxStatErrBadHandle;
        }
        // The handle is checked first, because has_keyframes reads through the parameter.
        if (!has_keyframes(*p)) {
            return kOfxStatErrMissingHostFeature;
        }
        *out = static_cast<unsigned>(p->num_keys());
        return kOfxStatOK;
    },
    // paramGetKeyTime
    [](OfxParamHandle h, unsigned int nth, OfxTime* out) -> OfxStatus {
        auto* p = param(h);
        if (p == nullptr || out == nullptr) {
            return kOfxStatErrBadHandle;
        }
        if (!has_keyframes(*p)) {
            return kOfxStatErrMissingHostFeature;
        }
        const auto times = p->key_times();
        // nth is unsigned, so the upper bound is the one test needed; a parameter without keys
        // refuses index 0 too.
        if (nth >= times.size()) {
            return kOfxStatErrBadIndex;
        }
        *out = times[nth];
        return kOfxStatOK;
    },
    // paramGetKeyIndex
    [](OfxParamHandle h, OfxTime time, int direction, int* out) -> OfxStatus {
        auto* p = param(h);
        if (p == nullptr || out == nullptr) {
            return kOfxStatErrBadHandle;
        }
        if (!has_keyframes(*p)) {
            return kOfxStatErrMissingHostFeature;
        }
        const auto index = p->key_index(time, direction);
        // No key matching the time and direction is an ordinary outcome, reported as
        // kOfxStatFailed with the output left untouched.
        if (!index) {
            return kOfxStatFailed;
        }
        *out = *index;
        return kOfxStatOK;
    },
    // paramDeleteKey
    [](OfxParamHandle h, OfxTime time) -> OfxStatus {
        auto* p = param(h);
        if (p == nullptr) {
            return kOfxStatErrBadHandle;
        }
        if (!has_keyframes(*p)) {
            return kOfxStatErrMissingHostFeature;
        }
        // A time at which no key could be deleted is reported as a bad index.
        return p->delete_key(time) ? kOfxStatOK : kOfxStatErrBadIndex;
    },
    // paramDeleteAllKeys
    [](OfxParamHandle h) -> OfxStatus {
        auto* p = param(h);
        if (p == nullptr) {
            return kOfxStatErrBadHandle;
        }
        if (!has_keyframes(*p)) {
            return kOfxStatErrMissingHostFeature;
        }
        p->delete_all_keys();
        return kOfxStatOK;
    },
    // paramCopy: the whole curve; offsets and ranges are not supported
    [](OfxParamHandle to, OfxParamHandle from, OfxTime offset, const OfxRangeD* range) -> OfxStatus {
        auto* dst = param(to);
        auto* src = param(from);
        if (dst == nullptr || src == nullptr) {
            return kOfxStatErrBadHandle;
        }
        if (offset != 0.0 || range != nullptr) {
            return kOfxStatErrUnsupported;
        }
        // Both parameters must have the same type name, so a curve isn't copied into a parameter
        // with another kind of value.
        if (dst->type() != src->type()) {
            return kOfxStatErrValue;
        }
        return guarded([&] {
            dst->copy_from(*src);
            // Just the destination has changed, so it alone is reported, after the copy and at its
            // own current time.
            Suites::plugin_changed(*dst, current_time(*dst));
            return kOfxStatOK;
        });
    },
    // paramEditBegin
    [](OfxParamSetHandle s, const char* name) -> OfxStatus {
        auto* set = param_set(s);
        return set == nullptr ? kOfxStatErrBadHandle : Suites::edit_begin(*set, name);
    },
    // paramEditEnd
    [](OfxParamSetHandle s) -> OfxStatus {
        auto* set = param_set(s);
        return set == nullptr ? kOfxStatErrBadHandle : Suites::edit_end(*set);
    },
};

// ---- image effect suite ----

const OfxImageEffectSuiteV1 kImageEffectSuite = {
    // getPropertySet
    [](OfxImageEffectHandle h, OfxPropertySetHandle* out) { return properties_of(effect(h), out); },
    // getParamSet
    [](OfxImageEffectHandle h, OfxParamSetHandle* out) -> OfxStatus {
        // The handle given out is the address of the effect's own parameter set. The plug-in
        // doesn't own it and must not use it once the effect is gone.
        auto* e = effect(h);
        if (e == nullptr || out == nullptr) {
            return kOfxStatErrBadHandle;
        }
        *out = reinterpret_cast<OfxParamSetHandle>(&e->params());
        return kOfxStatOK;
    },
    // clipDefine
    [](OfxImageEffectHandle h, const char* name, OfxPropertySetHandle* out) -> OfxStatus {
        auto* e = effect(h);
        if (e == nullptr) {
            return kOfxStatErrBadHandle;
        }
        // An effect that belongs to an instance takes no new clips, the same rule paramDefine
        // applies to parameters.
        if (e->instance() != nullptr) {
            return kOfxStatErrUnsupported;
        }
        if (name == nullptr) {
            return kOfxStatErrUnknown;
        }
        return guarded([&] {
            // Works like paramDefine: a null result from add_clip becomes kOfxStatErrExists, and
            // the plug-in receives the clip's properties but not its handle.
            return hand_out<void*>(e->add_clip(std::make_unique<Clip>(name)), kOfxStatErrExists, nullptr, out);
        });
    },
    // clipGetHandle
    [](OfxImageEffectHandle h, const char* name, OfxImageClipHandle* out, OfxPropertySetHandle* props_out) -> OfxStatus {
        auto* e = effect(h);
        if (e == nullptr) {
            return kOfxStatErrBadHandle;
        }
        return hand_out(name != nullptr ? e->clip(name) : nullptr, kOfxStatErrUnknown, out, props_out);
    },
    // clipGetPropertySet
    [](OfxImageClipHandle h, OfxPropertySetHandle* out) { return properties_of(clip(h), out); },
    // clipGetImage
    [](OfxImageClipHandle h, OfxTime time, const OfxRectD*, OfxPropertySetHandle* out) -> OfxStatus {
        auto* c = clip(h);
        if (c == nullptr || out == nullptr) {
            return kOfxStatErrBadHandle;
        }
        // Just the clip and the time are passed on; the region argument is unnamed and plays no
        // part in the result.
        return guarded([&] { return Suites::get_image(*c, time, out); });
    },
    // clipReleaseImage
    [](OfxPropertySetHandle image) -> OfxStatus { return Suites::release_image(image); },
    // clipGetRegionOfDefinition
    [](OfxImageClipHandle h, OfxTime, OfxRectD* out) -> OfxStatus {
        auto* c = clip(h);
        if (c == nullptr || out == nullptr) {
            return kOfxStatErrBadHandle;
        }
        return Suites::region_of_definition(*c, out);
    },
    // abort
    [](OfxImageEffectHandle) -> int { return 0; },
    // imageMemoryAlloc
    [](OfxImageEffectHandle, size_t bytes, OfxImageMemoryHandle* out) -> OfxStatus {
        if (out == nullptr) {
            return kOfxStatErrBadHandle;
        }
        // The handle is the address of this vector, not of its bytes; a plug-in gets the bytes
        // through imageMemoryLock. The nothrow form reports failure as null, while resize throws
        // and needs the handler below.
        auto* block = new (std::nothrow) std::vector<unsigned char>();
        if (block == nullptr) {
            return kOfxStatErrMemory;
        }
        try {
            // resize also sets the new bytes to zero.
            block->resize(bytes);
        } catch (...) {
            // Nothing else refers to the block yet, so it has to be freed here or it would leak.
            delete block;
            return kOfxStatErrMemory;
        }
        handles::add(block, Kind::Memory);
        *out = reinterpret_cast<OfxImageMemoryHandle>(block);
        return kOfxStatOK;
    },
    // imageMemoryFree
    [](OfxImageMemoryHandle h) -> OfxStatus {
        auto* block = handles::get<std::vector<unsigned char>>(h, Kind::Memory);
        if (block == nullptr) {
            return kOfxStatErrBadHandle;
        }
        // Unregistered before it is deleted, so the handle can't be looked up while its memory is
        // already gone, and a new block that reuses the address can't lose its registration.
        handles::remove(block, Kind::Memory);
        delete block;
        return kOfxStatOK;
    },
    // imageMemoryLock
    [](OfxImageMemoryHandle h, void** out) -> OfxStatus {
        auto* block = handles::get<std::vector<unsigned char>>(h, Kind::Memory);
        // The pointer given out stays the same until the block is freed, because nothing resizes
        // the vector after allocation. Locks are not counted.
        if (block == nullptr || out == nullptr) {
            return kOfxStatErrBadHandle;
        }
        *out = block->data();
        return kOfxStatOK;
    },
    // imageMemoryUnlock
    [](OfxImageMemoryHandle h) -> OfxStatus {
        // Locking changes no state, so there is nothing to undo and just the handle is checked.
        return handles::valid(h, Kind::Memory) ? kOfxStatOK : kOfxStatErrBadHandle;
    },
};

// ---- message suite ----

OfxStatus post(void* handle, const char* type, const char* id, const char* format, va_list args) {
    return guarded([&] {
        // Null type and id become empty strings, since std::string can't be built from null. The
        // text is formatted here, while args is still valid.
        Message m{type != nullptr ? type : "", id != nullptr ? id : "", format_message(format, args)};
        // Worked out before the message is moved away on the next line, after which m.type can't
        // be relied on.
        const bool question = m.type == kOfxMessageQuestion;
        Suites::post(handle, std::move(m));
        // A question is answered with yes straight away, without waiting for a person; other
        // message types get kOfxStatOK.
        return question ? kOfxStatReplyYes : kOfxStatOK;
    });
}

// Turns the variadic call into a va_list for post. The same function serves both versions of the
// message suite.
OfxStatus message(void* handle, const char* type, const char* id, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const auto status = post(handle, type, id, format, args);
    va_end(args);
    return status;
}

const OfxMessageSuiteV1 kMessageSuiteV1 = {message};

// The last entry clears a persistent message. As none is kept apart from the others, it succeeds
// without doing anything.
const OfxMessageSuiteV2 kMessageSuiteV2 = {
    message,
    // setPersistentMessage: kept with the other messages, as the host shows no panel
    message,
    [](void*) -> OfxStatus { return kOfxStatOK; },
};

// ---- memory suite ----

const OfxMemorySuiteV1 kMemorySuite = {
    [](void*, size_t bytes, void** out) -> OfxStatus {
        if (out == nullptr) {
            return kOfxStatErrBadHandle;
        }
        // calloc may return null for a size of 0, which would look like lack of memory, so one
        // byte is requested instead. The block is zero-filled.
        void* block = std::calloc(1, bytes == 0 ? 1 : bytes);
        if (block == nullptr) {
            return kOfxStatErrMemory;
        }
        // Registering can throw, and the block is a raw pointer without an owner, so the failure
        // is caught as a status and the block freed below.
        const auto status = guarded([&] {
            handles::add(block, Kind::Allocation);
            return kOfxStatOK;
        });
        if (status != kOfxStatOK) {
            std::free(block);
            return status;
        }
        *out = block;
        return kOfxStatOK;
    },
    // A pointer this suite did not hand out is refused rather than freed.
    [](void* data) -> OfxStatus {
        if (!handles::valid(data, Kind::Allocation)) {
            return kOfxStatErrBadHandle;
        }
        // Has to come before free: once the address is released, another thread may be given it
        // and register it, and a late remove would drop that new entry.
        handles::remove(data, Kind::Allocation);
        std::free(data);
        return kOfxStatOK;
    },
};

// ---- multi-thread suite ----

thread_local unsigned t_thread_index = 0;
// Set on worker threads started by multiThread and not cleared, as each such thread ends with its
// share. The calling thread keeps its own value, so running share 0 doesn't make it a spawned
// thread.
thread_local bool t_spawned = false;

struct OfxMutexImpl {
    // Recursive, so the thread that holds it can lock it again, as mutexCreate does for a lock
    // count above 1. Each lock needs its own unlock.
    std::recursive_mutex mutex;
};

// Runs `action` on the live mutex behind `h`; a handle this suite did not make is refused.
template <typename F>
OfxStatus on_mutex(OfxMutexHandle h, F&& action) {
    auto* m = handles::get<OfxMutexImpl>(h, Kind::Mutex);
    // The action runs just for a handle that was found, so the lambdas below can use the reference
    // without a check.
    return m == nullptr ? kOfxStatErrBadHandle : action(*m);
}

// Runs one share of a multiThread call; what it throws must not end the process.
bool run_share(OfxThreadFunctionV1* func, unsigned index, unsigned count, void* arg) {
    // An exception that leaves a thread's function calls std::terminate. Turning it into false
    // lets the other shares finish, and the caller's own share is covered in the same way.
    try {
        func(index, count, arg);
        return true;
    } catch (...) {
        return false;
    }
}

const OfxMultiThreadSuiteV1 kMultiThreadSuite = {
    // multiThread: runs func on nThreads threads, index 0 on the caller
    [](OfxThreadFunctionV1 func, unsigned int n, void* arg) -> OfxStatus {
        if (func == nullptr) {
            return kOfxStatErrBadHandle;
        }
        return guarded([&] {
            // A request for 0 threads still runs func once. With n = 4, three threads take indices
            // 1 to 3 and the caller takes 0, and each share is told the count is 4.
            const unsigned count = n == 0 ? 1 : n;
            // Declared outside the inner scope because the workers refer to it; it must outlive
            // them. It is atomic since several shares may set it at once.
            std::atomic<bool> failed = false;
            {
                // jthread joins in its destructor, so leaving this scope waits for the workers.
                // That also holds when starting a thread throws: those already running are joined
                // before guarded reports the failure.
                std::vector<std::jthread> threads;
                for (unsigned i = 1; i < count; ++i) {
                    // i is copied because the loop goes on changing it while the thread starts;
                    // just failed is shared by reference.
                    threads.emplace_back([=, &failed] {
                        t_thread_index = i;
                        t_spawned = true;
                        if (!run_share(func, i, count, arg)) {
                            failed = true;
                        }
                    });
                }
                // Saved for nested calls: worker 2 that calls multiThread itself runs share 0 of
                // the inner call with index 0 and must be index 2 again afterwards.
                const unsigned saved = t_thread_index;
                t_thread_index = 0;
                if (!run_share(func, 0, count, arg)) {
                    failed = true;
                }
                t_thread_index = saved;
            }
            // Read after the inner scope has joined the threads, so a failure in any share is
            // seen.
            return failed ? kOfxStatFailed : kOfxStatOK;
        });
    },
    [](unsigned int* out) -> OfxStatus {
        // hardware_concurrency may return 0 when the number isn't known, so at least 1 is
        // reported.
        if (out == nullptr) {
            return kOfxStatErrBadHandle;
        }
        *out = std::max(1u, std::thread::hardware_concurrency());
        return kOfxStatOK;
    },
    [](unsigned int* out) -> OfxStatus {
        // Outside a multiThread call this is 0, the same index the calling thread has inside one.
        if (out == nullptr) {
            return kOfxStatErrBadHandle;
        }
        *out = t_thread_index;
        return kOfxStatOK;
    },
    []() -> int { return t_spawned ? 1 : 0; },
    [](OfxMutexHandle* out, int lock_count) -> OfxStatus {
        if (out == nullptr) {
            return kOfxStatErrBadHandle;
        }
        return guarded([&] {
            auto m = std::make_unique<OfxMutexImpl>();
            // Leaves the mutex held by the creating thread. With a lock count of 2 that thread
            // must unlock twice before another can take it; 0 or less leaves it free.
            for (int i = 0; i < lock_count; ++i) {
                m->mutex.lock();
            }
            // Registered while the unique_ptr still owns the mutex; ownership passes to the
            // plug-in with release() once nothing more can fail.
            handles::add(m.get(), Kind::Mutex);
            *out = reinterpret_cast<OfxMutexHandle>(m.release());
            return kOfxStatOK;
        });
    },
    [](const OfxMutexHandle h) {
        return on_mutex(h, [](OfxMutexImpl& m) {
            // The handle is withdrawn before the object goes away, so a later call with it is
            // refused instead of reaching deleted memory.
            handles::remove(&m, Kind::Mutex);
            delete &m;
            return kOfxStatOK;
        });
    },
    [](const OfxMutexHandle h) {
        return on_mutex(h, [](OfxMutexImpl& m) {
            // Blocks until the mutex is free, but returns at once when the calling thread already
            // holds it.
            m.mutex.lock();
            return kOfxStatOK;
        });
    },
    [](const OfxMutexHandle h) {
        return on_mutex(h, [](OfxMutexImpl& m) {
            // Must be called by the thread that holds the mutex, as the standard demands. It
            // releases one level of locking.
            m.mutex.unlock();
            return kOfxStatOK;
        });
    },
    [](const OfxMutexHandle h) {
        // Doesn't wait: a mutex held by another thread gives kOfxStatFailed. A success counts as a
        // lock and needs its own unlock.
        return on_mutex(h, [](OfxMutexImpl& m) { return m.mutex.try_lock() ? kOfxStatOK : kOfxStatFailed; });
    },
};

// ---- progress and time-line suites ----

Instance* instance_of(void* handle) {
    // Null covers both a refused handle and an effect that has no instance, so the progress and
    // time-line entries answer kOfxStatErrBadHandle in either case.
    auto* e = handles::get<Effect>(handle, Kind::Effect);
    return e != nullptr ? e->instance() : nullptr;
}

OfxStatus progress_start(void* handle, const char* label) {
    auto* i = instance_of(handle);
    if (i == nullptr) {
        return kOfxStatErrBadHandle;
    }
    return guarded([&] {
        // Progress begins at fraction 0.0; the result of the call is of no interest here, unlike
        // in progress_update.
        Suites::progress(*i, {ProgressEvent::Kind::Start, label != nullptr ? label : "", 0.0});
        return kOfxStatOK;
    });
}

OfxStatus progress_update(void* handle, double fraction) {
    auto* i = instance_of(handle);
    if (i == nullptr) {
        return kOfxStatErrBadHandle;
    }
    return guarded([&] {
        // A false result becomes kOfxStatReplyNo, which tells the plug-in to stop its work. It
        // isn't an error status.
        return Suites::progress(*i, {ProgressEvent::Kind::Update, "", fraction}) ? kOfxStatOK : kOfxStatReplyNo;
    });
}

OfxStatus progress_end(void* handle) {
    auto* i = instance_of(handle);
    if (i == nullptr) {
        return kOfxStatErrBadHandle;
    }
    return guarded([&] {
        // The end event carries the full fraction 1.0, whatever the last update said.
        Suites::progress(*i, {ProgressEvent::Kind::End, "", 1.0});
        return kOfxStatOK;
    });
}

// The two versions differ in the start entry alone; the second takes one more argument, which its
// lambda drops.
const OfxProgressSuiteV1 kProgressSuiteV1 = {progress_start, progress_update, progress_end};

const OfxProgressSuiteV2 kProgressSuiteV2 = {
    // The message id names the message for a host that translates it; this host shows the text.
    [](void* handle, const char* message, const char*) { return progress_start(handle, message); },
    progress_update,
    progress_end,
};

const OfxTimeLineSuiteV1 kTimeLineSuite = {
    [](void* handle, double* time) -> OfxStatus {
        auto* i = instance_of(handle);
        // A missing output pointer is answered like a bad handle, here and in the entry for the
        // time bounds.
        if (i == nullptr || time == nullptr) {
            return kOfxStatErrBadHandle;
        }
        *time = i->time();
        return kOfxStatOK;
    },
    [](void* handle, double time) -> OfxStatus {
        auto* i = instance_of(handle);
        if (i == nullptr) {
            return kOfxStatErrBadHandle;
        }
        // The time is stored as given; this entry doesn't hold it to the first and last frame
        // reported below.
        i->set_time(time);
        return kOfxStatOK;
    },
    [](void* handle, double* first, double* last) -> OfxStatus {
        auto* i = instance_of(handle);
        if (i == nullptr || first == nullptr || last == nullptr) {
            return kOfxStatErrBadHandle;
        }
        *first = Suites::options(*i).first_frame;
        *last = Suites::options(*i).last_frame;
        return kOfxStatOK;
    },
};

// ---- parametric-parameter suite ----

// The parametric parameter behind `h`, or null (the caller answers kOfxStatErrBadHandle).
Param* parametric(OfxParamHandle h) {
    auto* p = param(h);
    // A live parameter of another type is refused as well, so the curve calls below aren't made on
    // it.
    return p != nullptr && p->type() == kOfxParamTypeParametric ? p : nullptr;
}

// An edit of an instance's curve is a change the plug-in made.
OfxStatus curve_edited(Param& p, bool done) {
    // done is the result of an edit that has already been tried. A refused edit changed nothing,
    // so it is not reported as a change.
    if (!done) {
        return kOfxStatErrBadIndex;
    }
    Suites::plugin_changed(p, current_time(p));
    return kOfxStatOK;
}

const OfxParametricParameterSuiteV1 kParametricSuite = {
    // parametricParamGetValue
    [](OfxParamHandle h, int curve, OfxTime, double position, double* out) -> OfxStatus {
        auto* p = parametric(h);
        if (p == nullptr || out == nullptr) {
            return kOfxStatErrBadHandle;
        }
        return guarded([&] {
            // An empty result means the curve index was not accepted. It is kept apart from a
            // value of 0.0, which is a valid answer.
            const auto value = p->curve_value(curve, position);
            if (!value) {
                return kOfxStatErrBadIndex;
            }
            *out = *value;
            return kOfxStatOK;
        });
    },
    // parametricParamGetNControlPoints
    [](OfxParamHandle h, int curve, double, int* out) -> OfxStatus {
        auto* p = parametric(h);
        if (p == nullptr || out == nullptr) {
            return kOfxStatErrBadHandle;
        }
        return guarded([&] {
            const auto points = p->control_points(curve);
            if (!points) {
                return kOfxStatErrBadIndex;
            }
            *out = static_cast<int>(points->size());
            return kOfxStatOK;
        });
    },
    // parametricParamGetNthControlPoint
    [](OfxParamHandle h, int curve, double, int nth, double* key, double* value) -> OfxStatus {
        auto* p = parametric(h);
        if (p == nullptr || key == nullptr || value == nullptr) {
            return kOfxStatErrBadHandle;
        }
        return guarded([&] {
            const auto points = p->control_points(curve);
            // nth is signed here, so both ends are checked. The points test comes first because
            // the size can't be read without them; with 3 points, indices 0 to 2 are accepted.
            if (!points || nth < 0 || nth >= static_cast<int>(points->size())) {
                return kOfxStatErrBadIndex;
            }
            *key = (*points)[static_cast<size_t>(nth)].first;
            *value = (*points)[static_cast<size_t>(nth)].second;
            return kOfxStatOK;
        });
    },
    // parametricParamSetNthControlPoint: curves do not animate here, so no key is added
    [](OfxParamHandle h, int curve, double, int nth, double key, double value, bool) -> OfxStatus {
        auto* p = parametric(h);
        if (p == nullptr) {
            return kOfxStatErrBadHandle;
        }
        // The edit runs first, as the argument, and its result decides in curve_edited whether a
        // change is reported. The add and delete entries follow the same pattern.
        return guarded([&] { return curve_edited(*p, p->set_control_point(curve, nth, key, value)); });
    },
    // parametricParamAddControlPoint
    [](OfxParamHandle h, int curve, double, double key, double value, bool) -> OfxStatus {
        auto* p = parametric(h);
        if (p == nullptr) {
            return kOfxStatErrBadHandle;
        }
        return guarded([&] { return curve_edited(*p, p->add_control_point(curve, key, value)); });
    },
    // parametricParamDeleteControlPoint
    [](OfxParamHandle h, int curve, int nth) -> OfxStatus {
        auto* p = parametric(h);
        if (p == nullptr) {
            return kOfxStatErrBadHandle;
        }
        return guarded([&] { return curve_edited(*p, p->delete_control_point(curve, nth)); });
    },
    // parametricParamDeleteAllControlPoints
    [](OfxParamHandle h, int curve) -> OfxStatus {
        auto* p = parametric(h);
        if (p == nullptr) {
            return kOfxStatErrBadHandle;
        }
        return guarded([&] { return curve_edited(*p, p->delete_all_control_points(curve)); });
    },
};

// ---- interact suite ----

Overlay::Handle* interact(OfxInteractHandle h) { return handles::get<Overlay::Handle>(h, Kind::Interact); }

// The first entry has no buffers to swap and just confirms the handle; the second counts redraw
// requests, and drawing is left to whoever reads the count.
const OfxInteractSuiteV1 kInteractSuite = {
    [](OfxInteractHandle h) -> OfxStatus { return interact(h) != nullptr ? kOfxStatOK : kOfxStatErrBadHandle; },
    [](OfxInteractHandle h) -> OfxStatus {
        auto* i = interact(h);
        if (i == nullptr) {
            return kOfxStatErrBadHandle;
        }
        ++i->redraws;
        return kOfxStatOK;
    },
    [](OfxInteractHandle h, OfxPropertySetHandle* out) -> OfxStatus {
        auto* i = interact(h);
        if (i == nullptr || out == nullptr) {
            return kOfxStatErrBadHandle;
        }
        *out = handle_of(i->properties);
        return kOfxStatOK;
    },
};

}  // namespace

// The false stops a plug-in from adding properties to the interact: setting a name the host didn't
// define gives kOfxStatErrUnknown.
Overlay::Handle::Handle() : properties(false) { handles::add(this, Kind::Interact); }
// Runs before the members are destroyed, so the handle is withdrawn while its property set still
// exists.
Overlay::Handle::~Handle() { handles::remove(this, Kind::Interact); }

// Finds the table for a suite name and version, or null when there is none. The version must match
// exactly: the message suite has versions 1 and 2, so asking for 3 gives null and not the newest
// one.
const void* Suites::fetch(OfxPropertySetHandle, const char* name, int version) {
    struct Row {
        const char* name;
        int version;
        const void* suite;
    };
    // The rows point at constants that live as long as the program, so a plug-in can keep the
    // pointer it gets. A new suite or version needs a row here to be found.
    static const Row rows[] = {
        {kOfxPropertySuite, 1, &kPropertySuite},   {kOfxParameterSuite, 1, &kParameterSuite},
        {kOfxImageEffectSuite, 1, &kImageEffectSuite}, {kOfxMessageSuite, 1, &kMessageSuiteV1},
        {kOfxMessageSuite, 2, &kMessageSuiteV2},   {kOfxMemorySuite, 1, &kMemorySuite},
        {kOfxMultiThreadSuite, 1, &kMultiThreadSuite}, {kOfxInteractSuite, 1, &kInteractSuite},
        {kOfxProgressSuite, 1, &kProgressSuiteV1}, {kOfxProgressSuite, 2, &kProgressSuiteV2},
        {kOfxTimeLineSuite, 1, &kTimeLineSuite},   {kOfxParametricParameterSuite, 1, &kParametricSuite},
    };
    if (name == nullptr) {
        return nullptr;
    }
    for (const auto& row : rows) {
        // Names are compared by content, since the plug-in's string sits at another address than
        // the host's constant.
        if (version == row.version && std::strcmp(name, row.name) == 0) {
            return row.suite;
        }
    }
    return nullptr;
}

}  // namespace korvanta::ofxhost
