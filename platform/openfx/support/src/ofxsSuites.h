#pragma once

// Private helpers of the support layer: the suites, checked before use, and status checks.

#include <memory>
#include <string>

#include "ofxsCore.h"

namespace OFX::Private {

template <class Suite>
const Suite& requireSuite(const Suite* suite, const char* name) {
  if (suite == nullptr) throw Exception::HostInadequate(std::string("no ") + name + ": the plug-in was not loaded");
  return *suite;
}

inline const OfxParameterSuiteV1& paramSuite() { return requireSuite(gParamSuite, kOfxParameterSuite); }
inline const OfxImageEffectSuiteV1& effectSuite() { return requireSuite(gEffectSuite, kOfxImageEffectSuite); }
inline const OfxPropertySuiteV1& propSuite() { return requireSuite(gPropSuite, kOfxPropertySuite); }

/// Throws for any status but kOfxStatOK: a reply code is no answer to a suite call that
/// returns a value.
inline void checkStatus(OfxStatus status) {
  if (status == kOfxStatOK) return;
  throwSuiteStatusException(status);
  throw Exception::Suite(status);
}

}  // namespace OFX::Private

namespace OFX {
class ImageEffect;
struct StrChoiceFallback;
}

namespace OFX::Private {

/// The instance stored in an effect's "OfxPropInstanceData"; throws kOfxStatErrBadHandle
/// when there is none.
ImageEffect* retrieveImageEffect(OfxImageEffectHandle handle);

/// Runs a set of a property that a host need not know (GPU render capabilities, spatial
/// awareness, host overlay handles): a host that does not know it, or does not take it,
/// leaves it out and the action goes on, as with any conforming host.
template <class Set>
void setOptional(Set&& set) {
  try {
    set();
  } catch (const Exception::Suite& e) {
    if (e.status() != kOfxStatErrUnknown && e.status() != kOfxStatErrUnsupported) throw;
  }
}

/// Whether a status says the host lacks a call (animation, keyframes) rather than that the
/// call failed.
inline bool isMissingFeature(OfxStatus status) {
  return status == kOfxStatErrMissingHostFeature || status == kOfxStatErrUnsupported;
}

/// The plug-in and context an action on this thread is for, so that the objects it makes
/// can find what the same plug-in described in the same context.
class ActionScope {
 public:
  ActionScope(const std::string& pluginId, ContextEnum context);
  ~ActionScope();
  ActionScope(const ActionScope&) = delete;
  ActionScope& operator=(const ActionScope&) = delete;
  static const std::string& pluginId();
  static ContextEnum context();
  static void setContext(ContextEnum context);

 private:
  const std::string* savedId_;
  ContextEnum savedContext_;
};

/// The integer-choice options of a string choice, by plug-in, context and parameter name:
/// `fresh` starts them anew (a describe), otherwise the latest description is returned, or
/// null when there is none.
std::shared_ptr<StrChoiceFallback> strChoiceFallback(const std::string& pluginId, ContextEnum context,
                                                     const std::string& name, bool fresh);

inline bool isFailure(OfxStatus status) {
  return status != kOfxStatOK && status != kOfxStatReplyYes && status != kOfxStatReplyNo &&
         status != kOfxStatReplyDefault;
}

/// Runs one action and turns whatever escapes it into a status, so that no exception ever
/// crosses into the host.
template <class Action>
OfxStatus guardAction(Action&& action) noexcept {
  try {
    return action();
  } catch (const std::bad_alloc&) {
    return kOfxStatErrMemory;
  } catch (const Exception::Suite& e) {
    // A reply code out of a failed suite call must not pass for the action's own answer.
    return isFailure(e.status()) ? e.status() : kOfxStatFailed;
  } catch (const Exception::HostInadequate&) {
    return kOfxStatErrMissingHostFeature;
  } catch (...) {
    return kOfxStatFailed;
  }
}

}  // namespace OFX::Private
