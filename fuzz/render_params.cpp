// korvanta-render's parameter text: the first byte picks a parameter of each kind the plug-in
// may declare, the rest is the text given for it on the command line.

#include "param_text.h"

#include <ofxParam.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using korvanta::ofxhost::Param;

// The ranges and options go into the descriptor first, because the returned parameter is
// constructed from it.
std::unique_ptr<Param> make(const char* name, const char* type) {
    Param descriptor(name, type);
    auto& p = descriptor.properties();
    // The type names are C strings, so they are compared as std::string, by content and not by
    // address.
    if (std::string(type) == kOfxParamTypeDouble) {
        p.define(kOfxParamPropMin, -1.0);
        p.define(kOfxParamPropMax, 100.0);
    } else if (std::string(type) == kOfxParamTypeInteger) {
        p.define(kOfxParamPropMin, -5);
        p.define(kOfxParamPropMax, 5);
    } else if (std::string(type) == kOfxParamTypeChoice) {
        p.define_strings(kOfxParamPropChoiceOption, {"Off", "Soft", "Hard"});
    } else if (std::string(type) == kOfxParamTypeStrChoice) {
        p.define_strings(kOfxParamPropChoiceOption, {"Kodak-like", "Custom"});
        // Runs parallel to the option labels above: the second label, "Custom", has the enum value
        // "custom".
        p.define_strings(kOfxParamPropChoiceEnum, {"k1", "custom"});
    }
    return std::make_unique<Param>(descriptor);
}

// Built once and shared by all inputs of the process, so a value set by one input is still there
// for the next.
const std::vector<std::unique_ptr<Param>>& params() {
    static const auto made = [] {
        std::vector<std::unique_ptr<Param>> list;
        for (const char* type : {kOfxParamTypeDouble, kOfxParamTypeInteger, kOfxParamTypeBoolean, kOfxParamTypeChoice,
                                 kOfxParamTypeStrChoice, kOfxParamTypeDouble2D, kOfxParamTypeInteger2D,
                                 kOfxParamTypeDouble3D, kOfxParamTypeInteger3D, kOfxParamTypeRGBA, kOfxParamTypeString,
                                 kOfxParamTypeGroup, kOfxParamTypePushButton})
            list.push_back(make(type, type));
        return list;
    }();
    return made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // With 13 types in the list, a first byte of 15 picks index 2, the boolean. Reordering or
    // extending the list changes which parameter a stored input reaches.
    Param& param = *params()[data[0] % params().size()];
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    (void)korvanta::render::describe_param(param);
    // Only a refusal of the text is expected here; any other exception escapes and stops the
    // fuzzer.
    try {
        const auto value = korvanta::render::parse_param_value(param, text);
        param.set_value(value, 0.0);
    } catch (const korvanta::render::ParamTextError&) {
    }
    return 0;
}
