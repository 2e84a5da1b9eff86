#pragma once

/// The film controls' sliders as tables: one row per double parameter names it, says how it is
/// shown and which `State` value it writes. Describe takes the default, range and display range
/// from the default `State`; update writes each present parameter's value at the render time.

#include "korvanta/ofx/effect_context.h"

#include <array>
#include <cstddef>

namespace korvanta::ofx::detail {

/// A `State` value with the bounds its parameter offers.
struct DoubleField {
    float* value;
    float min;
    float max;
};

/// The value and bounds of a range value or record.
template <class R>
DoubleField field_of(R& record) {
    return {&record.value, record.min, record.max};
}

struct DoubleRow {
    const char* name;
    const char* label;
    const char* hint;
    double increment;
    DoubleField (*field)(State&);
};

/// Declares the row's parameter with the default `State`'s value and bounds.
inline OFX::DoubleParamDescriptor* define_row(OFX::ImageEffectDescriptor& desc, const DoubleRow& row,
                                              const State& defaults, OFX::PageParamDescriptor* page,
                                              OFX::GroupParamDescriptor* group) {
    State copy = defaults;
    const DoubleField f = row.field(copy);
    return define_double_param(desc, row.name, row.label, row.hint, page, group, *f.value, f.min, f.max,
                               row.increment);
}

/// Writes each present parameter of the rows at `time` into the state.
template <std::size_t N>
void write_rows(State& state, const std::array<DoubleRow, N>& rows, const std::array<OFX::DoubleParam*, N>& params,
                double time) {
    for (std::size_t i = 0; i < N; ++i)
        if (params[i]) *rows[i].field(state).value = static_cast<float>(params[i]->getValueAtTime(time));
}

/// Declares an on/off switch of the group.
inline OFX::BooleanParamDescriptor* define_switch(OFX::ImageEffectDescriptor& desc, const char* name,
                                                  const char* label, const char* short_label, const char* long_label,
                                                  bool default_value, OFX::GroupParamDescriptor* group) {
    auto* param = desc.defineBooleanParam(name);
    param->setDefault(default_value);
    param->setLabels(label, short_label, long_label);
    param->setEvaluateOnChange(true);
    if (group) param->setParent(*group);
    return param;
}

}  // namespace korvanta::ofx::detail
