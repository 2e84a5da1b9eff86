/*
 * Turns command-line text into parameter values and describes parameters in one line each.
 * parse_param_value picks its rules from the parameter's type and kind, and checks choices and
 * numbers against the options or bounds in its properties. The helper takes puts those rules into
 * words for both describe_param and the refusal message, so a rule changed in parsing must be
 * changed there too. Nothing is kept between calls.
 */
#include "param_text.h"

#include <ofxParam.h>

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cstdio>
#include <vector>

namespace korvanta::render {

using ofxhost::Param;
using ofxhost::Value;

namespace {

// A bound at the end of its type's scale reads as infinite.
std::string number_text(double x, bool integral = false) {
    // Integers count as unbounded at INT_MIN and INT_MAX, so an integer maximum of INT_MAX prints
    // as inf. Finite values get six significant digits from %g: 1234567 becomes 1.23457e+06.
    if (x >= DBL_MAX || x <= -DBL_MAX || (integral && (x >= INT_MAX || x <= INT_MIN))) {
        return x > 0 ? "inf" : "-inf";
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", x);
    return buffer;
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string trim(const std::string& s) {
    const auto a = s.find_first_not_of(" \t");
    if (a == std::string::npos) {
        return {};
    }
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

// Empty parts are kept and left for the caller to refuse: 1,,2 gives three parts, the middle one
// empty, and an empty string gives one.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        const auto at = s.find(sep, start);
        // For the last part at is npos, so at - start is a very large count, which substr cuts to
        // the end of the string.
        out.push_back(trim(s.substr(start, at - start)));
        if (at == std::string::npos) {
            return out;
        }
        start = at + 1;
    }
}

// The whole text must be used up, and integers are read as int: 1.5 stops at the point and
// 99999999999 is out of range, so both fail when integral is set.
bool parse_number(const std::string& s, bool integral, double& out) {
    const char* end = s.data() + s.size();
    if (integral) {
        int v = 0;
        const auto [p, ec] = std::from_chars(s.data(), end, v);
        out = v;
        return !s.empty() && ec == std::errc() && p == end;
    }
    const auto [p, ec] = std::from_chars(s.data(), end, out);
    return !s.empty() && ec == std::errc() && p == end;
}

// Range of dimension `i` as "MIN to MAX", empty when unbounded.
std::string range_text(const Param& p, int i) {
    const auto& props = p.properties();
    const bool integral = p.kind().integral;
    const double lo = integral ? props.get_int(kOfxParamPropMin, i, INT_MIN) : props.get_double(kOfxParamPropMin, i, -DBL_MAX);
    const double hi = integral ? props.get_int(kOfxParamPropMax, i, INT_MAX) : props.get_double(kOfxParamPropMax, i, DBL_MAX);
    if (lo <= -DBL_MAX && hi >= DBL_MAX) {
        return {};
    }
    if (integral && lo <= INT_MIN && hi >= INT_MAX) {
        return {};
    }
    // A one-sided range keeps its open end: a minimum of 0 with no maximum reads 0 to inf.
    return number_text(lo, integral) + " to " + number_text(hi, integral);
}

bool in_range(const Param& p, int i, double x) {
    const auto& props = p.properties();
    if (p.kind().integral) {
        return x >= props.get_int(kOfxParamPropMin, i, INT_MIN) && x <= props.get_int(kOfxParamPropMax, i, INT_MAX);
    }
    // Both comparisons must hold, so NaN fails, and an infinity fails against the default bounds.
    return x >= props.get_double(kOfxParamPropMin, i, -DBL_MAX) && x <= props.get_double(kOfxParamPropMax, i, DBL_MAX);
}

std::string options_text(const Param& p) {
    const auto labels = p.properties().get_strings(kOfxParamPropChoiceOption);
    const auto enums = p.properties().get_strings(kOfxParamPropChoiceEnum);
    std::string out;
    // Runs to the end of the longer list, as the two may differ in length. A string choice prints
    // its enum and then the label if that differs, as in box ("Box"); a plain choice prints index
    // and label, as in 0 "Box".
    for (size_t i = 0; i < labels.size() || i < enums.size(); ++i) {
        out += out.empty() ? "" : ", ";
        if (p.type() == kOfxParamTypeStrChoice) {
            out += i < enums.size() ? enums[i] : "";
            if (i < labels.size() && (i >= enums.size() || labels[i] != enums[i])) {
                out += " (\"" + labels[i] + "\")";
            }
        } else {
            out += std::to_string(i) + " \"" + (i < labels.size() ? labels[i] : "") + "\"";
        }
    }
    return out;
}

std::string takes(const Param& p) {
    const auto& type = p.type();
    if (type == kOfxParamTypeBoolean) {
        return "true or false";
    }
    if (type == kOfxParamTypeChoice || type == kOfxParamTypeStrChoice) {
        const bool none = p.properties().dimension(kOfxParamPropChoiceOption) == 0 &&
                          p.properties().dimension(kOfxParamPropChoiceEnum) == 0;
        return none ? "nothing: it has no options" : "one of: " + options_text(p);
    }
    if (p.kind().text) {
        return "any text";
    }
    std::string what = p.kind().dimensions > 1 ? std::to_string(p.kind().dimensions) + " comma-separated " : "a ";
    what += p.kind().integral ? (p.kind().dimensions > 1 ? "whole numbers" : "whole number")
                              : (p.kind().dimensions > 1 ? "numbers" : "number");
    const auto range = range_text(p, 0);
    return range.empty() ? what : what + " from " + range;
}

// Never returns, so the branches of parse_param_value that end in it cannot run on into the next
// type's rules.
[[noreturn]] void refuse(const Param& p, const std::string& text) {
    throw ParamTextError("bad value \"" + text + "\" for " + p.name() + " (" + p.type() + "): it takes " + takes(p));
}

}  // namespace

bool settable(const Param& param) { return param.kind().valued; }

Value parse_param_value(const Param& p, const std::string& raw) {
    const auto& type = p.type();
    if (!settable(p)) {
        throw ParamTextError("parameter " + p.name() + " is a " + type + " and takes no value");
    }
    // Blanks around the value belong to a text parameter but are dropped for the other types.
    const auto text = p.kind().text ? raw : trim(raw);
    if (type == kOfxParamTypeBoolean) {
        const auto t = lower(text);
        if (t == "1" || t == "true" || t == "on" || t == "yes") {
            return 1;
        }
        if (t == "0" || t == "false" || t == "off" || t == "no") {
            return 0;
        }
        refuse(p, raw);
    }
    if (type == kOfxParamTypeChoice) {
        const auto labels = p.properties().get_strings(kOfxParamPropChoiceOption);
        // Labels are tried before indexes: with options labelled 2, 4 and 8, the text 2 picks
        // index 0, not the third option. Text that matches no label may be an index from 0 to one
        // less than the label count.
        for (size_t i = 0; i < labels.size(); ++i) {
            if (labels[i] == text) {
                return static_cast<int>(i);
            }
        }
        double index = 0;
        if (parse_number(text, true, index) && index >= 0 && index < static_cast<double>(labels.size())) {
            return static_cast<int>(index);
        }
        refuse(p, raw);
    }
    if (type == kOfxParamTypeStrChoice) {
        const auto enums = p.properties().get_strings(kOfxParamPropChoiceEnum);
        const auto labels = p.properties().get_strings(kOfxParamPropChoiceOption);
        for (size_t i = 0; i < enums.size(); ++i) {
            if (enums[i] == text || (i < labels.size() && labels[i] == text)) {
                return enums[i];
            }
        }
        refuse(p, raw);
    }
    if (p.kind().text) {
        return text;
    }
    const auto parts = split(text, ',');
    if (static_cast<int>(parts.size()) != p.kind().dimensions) {
        refuse(p, raw);
    }
    std::vector<double> values;
    for (size_t i = 0; i < parts.size(); ++i) {
        double x = 0;
        // in_range runs only once the number has parsed, and tests it against the bounds of its
        // own dimension.
        if (!parse_number(parts[i], p.kind().integral, x) || !in_range(p, static_cast<int>(i), x)) {
            refuse(p, raw);
        }
        values.push_back(x);
    }
    // Several dimensions are returned as doubles even for whole numbers; a single one gives an int
    // or a double, by kind.
    if (values.size() > 1) {
        return values;
    }
    if (p.kind().integral) {
        return static_cast<int>(values[0]);
    }
    return values[0];
}

// Builds a line such as: gain  OfxParamTypeDouble  default 1  takes a number from 0 to 4  "Gain".
// A parameter that holds no value goes from its type straight to the label.
std::string describe_param(const Param& p) {
    const auto& props = p.properties();
    std::string line = p.name() + "  " + p.type();
    if (settable(p)) {
        line += "  default ";
        const auto v = p.default_value();
        if (const auto* s = std::get_if<std::string>(&v)) {
            line += "\"" + *s + "\"";
        } else if (const auto* vec = std::get_if<std::vector<double>>(&v)) {
            for (size_t i = 0; i < vec->size(); ++i) {
                line += (i == 0 ? "" : ",") + number_text((*vec)[i]);
            }
        } else if (const auto* d = std::get_if<double>(&v)) {
            line += number_text(*d);
        } else {
            line += std::to_string(std::get<int>(v));
        }
        line += "  takes " + takes(p);
    }
    line += "  \"" + props.get_string(kOfxPropLabel) + "\"";
    if (props.get_int(kOfxParamPropSecret) != 0) {
        line += "  (hidden)";
    }
    return line;
}

}  // namespace korvanta::render
