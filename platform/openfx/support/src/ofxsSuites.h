#pragma once

// Private helpers of the support layer: the suites, checked before use, and status checks.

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
}

namespace OFX::Private {

/// The instance stored in an effect's "OfxPropInstanceData"; throws kOfxStatErrBadHandle
/// when there is none.
ImageEffect* retrieveImageEffect(OfxImageEffectHandle handle);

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
