#pragma once

// A minimal host for the support layer's own tests: property sets held in maps, a message
// suite that formats like a real host, and image release counting. The full headless host
// lives in platform/ofxhost; these tests stay independent of it.

#include <map>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "ofxImageEffect.h"

namespace korvanta::openfx_test {

using PropValue = std::variant<int, double, std::string, void*>;

struct FakeProps {
  std::map<std::string, std::vector<PropValue>> values;
  /// Names this set does not know: setting one fails with kOfxStatErrUnknown.
  std::set<std::string> unknown;
  OfxPropertySetHandle handle() { return reinterpret_cast<OfxPropertySetHandle>(this); }
  OfxImageEffectHandle effect() { return reinterpret_cast<OfxImageEffectHandle>(this); }
  OfxInteractHandle interact() { return reinterpret_cast<OfxInteractHandle>(this); }
};

struct PostedMessage {
  std::string type, id, format, text;
};

/// Installs itself as the support layer's host on construction and removes itself after.
class FakeHost {
 public:
  FakeHost();
  ~FakeHost();

  FakeProps hostProps;
  std::vector<PostedMessage> messages;
  int releasedImages = 0;
  int redraws = 0;
  bool withMessageSuite = true;
  bool withParamSuite = true;

  OfxHost record{};
};

}  // namespace korvanta::openfx_test
