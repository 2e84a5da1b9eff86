// Command-line parameter values, typed by the parameter's descriptor.

#include <gtest/gtest.h>
#include <ofxParam.h>

#include <cfloat>
#include <climits>
#include <functional>
#include <optional>

#include "param_text.h"

namespace korvanta::render {
namespace {

using ofxhost::Param;
using ofxhost::PropType;
using ofxhost::Value;

// Only labels are defined, so a value is a position in this list: "Red" is 1 and the last valid
// index is 2.
Param choice() {
    Param p("channel", kOfxParamTypeChoice);
    p.properties().define_strings(kOfxParamPropChoiceOption, {"All", "Red", "Green"});
    return p;
}

TEST(ParamText, ValuesAreTypedByTheParameterAndRefusalsSayWhatItTakes) {
    struct Case {
        const char* name;
        // A factory rather than a Param, so each row parses against a freshly built parameter.
        std::function<Param()> make;
        std::string text;
        std::optional<Value> value;  // nullopt: refused with `refusal` in the message
        std::string refusal;
    };
    // The parser takes its limits from these two properties and quotes them when it refuses, which
    // is why 500 fails with "from 0 to 100".
    const auto gain = [] {
        Param p("gain", kOfxParamTypeDouble);
        p.properties().define(kOfxParamPropMin, 0.0);
        p.properties().define(kOfxParamPropMax, 100.0);
        return p;
    };
    const auto preset = [] {
        Param p("preset", kOfxParamTypeStrChoice);
        // The two lists run in parallel: entry 0 is the value "soft" with the label "Soft". Text
        // may match either one, but the result is the value, so "Soft" parses to "soft".
        p.properties().define_strings(kOfxParamPropChoiceEnum, {"soft", "hard"});
        p.properties().define_strings(kOfxParamPropChoiceOption, {"Soft", "Hard"});
        return p;
    };
    // Returns a factory for a parameter with no properties set by the test. The lambda keeps only
    // the pointer, which is enough because the type names are string literals.
    const auto type = [](const char* t) { return [t] { return Param("p", t); }; };
    // Numbers lose the spaces around them, while a string keeps its own since they may be part of
    // the value. A choice yields an index whether it was given by label or by number.
    const Case cases[] = {
        {"double", gain, " 2.5 ", 2.5, ""},
        {"double not a number", gain, "abc", std::nullopt, "it takes a number from 0 to 100"},
        {"double out of range", gain, "500", std::nullopt, "from 0 to 100"},
        {"integer", type(kOfxParamTypeInteger), "-3", -3, ""},
        {"integer with a fraction", type(kOfxParamTypeInteger), "2.5", std::nullopt, "a whole number"},
        {"boolean word", type(kOfxParamTypeBoolean), "On", 1, ""},
        {"boolean other", type(kOfxParamTypeBoolean), "maybe", std::nullopt, "true or false"},
        {"choice by label", choice, "Red", 1, ""},
        {"choice by index", choice, "2", 2, ""},
        {"choice past the options", choice, "3", std::nullopt, "one of: 0 \"All\", 1 \"Red\", 2 \"Green\""},
        {"string choice by value", preset, "hard", std::string("hard"), ""},
        {"string choice by label", preset, "Soft", std::string("soft"), ""},
        {"string choice unknown", preset, "loud", std::nullopt, "one of: soft (\"Soft\"), hard (\"Hard\")"},
        {"string choice without options", type(kOfxParamTypeStrChoice), "", std::nullopt, "it has no options"},
        {"string keeps its spaces", type(kOfxParamTypeString), " a b ", std::string(" a b "), ""},
        {"2-D", type(kOfxParamTypeDouble2D), "0.25, 0.75", std::vector<double>{0.25, 0.75}, ""},
        {"2-D with one number", type(kOfxParamTypeDouble2D), "1", std::nullopt, "2 comma-separated numbers"},
        {"push button", type(kOfxParamTypePushButton), "1", std::nullopt, "takes no value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Param p = c.make();
        if (c.value) {
            EXPECT_EQ(parse_param_value(p, c.text), *c.value);
            continue;
        }
        try {
            parse_param_value(p, c.text);
            ADD_FAILURE() << "accepted";
        } catch (const ParamTextError& e) {
            // Matches a part of the message, so the wording around it may change. Only
            // ParamTextError counts as a refusal; another exception type escapes the loop and
            // fails the test.
            EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
        }
    }
}

TEST(ParamText, RangesShowTheirBoundsAndOnlyTheTypesEndsAsInfinite) {
    struct Case {
        const char* type;
        PropType prop;
        std::vector<ofxhost::PropValue> min, max;
        std::string shown;
    };
    // An end reads as inf only when it equals the limit of the parameter's own type. 5e9 is beyond
    // INT_MAX, yet for a double it is an ordinary bound and is printed. With both integer ends at
    // their limits no range appears, and the label's quote follows after two spaces.
    const Case cases[] = {
        {kOfxParamTypeDouble, PropType::Double, {0.0}, {5e9}, "takes a number from 0 to 5e+09"},
        {kOfxParamTypeDouble, PropType::Double, {-1.0}, {DBL_MAX}, "takes a number from -1 to inf"},
        {kOfxParamTypeInteger, PropType::Int, {0}, {INT_MAX}, "takes a whole number from 0 to inf"},
        {kOfxParamTypeInteger, PropType::Int, {INT_MIN}, {INT_MAX}, "takes a whole number  \""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        Param p("p", c.type);
        // The stored type is named explicitly because one loop serves both the double and the
        // integer rows.
        p.properties().define(kOfxParamPropMin, c.prop, c.min);
        p.properties().define(kOfxParamPropMax, c.prop, c.max);
        const auto line = describe_param(p);
        EXPECT_NE(line.find(c.shown), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace korvanta::render
