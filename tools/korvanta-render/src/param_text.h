#pragma once

// Parameter values written as text on the command line, typed by the parameter.

#include <stdexcept>
#include <string>

#include "korvanta/ofxhost/param.h"

namespace korvanta::render {

class ParamTextError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The value `text` means for `param`: numbers within the parameter's range, booleans
/// as true/false/on/off/yes/no/1/0, choices by option (or index), vectors as "x,y".
/// Throws ParamTextError naming what the parameter takes.
ofxhost::Value parse_param_value(const ofxhost::Param& param, const std::string& text);

/// One line describing a parameter for --list-params.
std::string describe_param(const ofxhost::Param& param);

/// Whether the command line may set `param` (it holds a value).
bool settable(const ofxhost::Param& param);

}  // namespace korvanta::render
