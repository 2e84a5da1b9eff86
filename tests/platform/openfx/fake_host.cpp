/*
 * Implements the C suites that the support layer calls, on top of plain maps. Property handles are
 * FakeProps pointers in disguise, so each property call casts the handle back and works on that
 * object's values. Calls that carry no host pointer, such as messages, redraws and image releases,
 * record what happened in the one live FakeHost through gFake. The constructor installs the host
 * and its suite pointers in the support layer's globals, and the destructor clears them again.
 */
#include "fake_host.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "ofxsCore.h"

namespace korvanta::openfx_test {
namespace {

// The suite functions are plain C callbacks and find their host here. Only one FakeHost may be
// alive at a time: destroying a second one would null this pointer for the first as well.
FakeHost* gFake = nullptr;

// Reverses FakeProps::handle(). It does not check for null, so callers do that first.
FakeProps& props(OfxPropertySetHandle handle) { return *reinterpret_cast<FakeProps*>(handle); }

// The first value stored fixes a property's type; setting another type later fails with
// kOfxStatErrValue. Unknown names and negative indexes are refused before operator[] can create an
// entry. A gap is filled with default values: setting int index 2 of a new property to 5 stores 0,
// 0, 5.
template <class T>
OfxStatus set(OfxPropertySetHandle handle, const char* name, int index, T value) {
  if (handle == nullptr) return kOfxStatErrBadHandle;
  if (props(handle).unknown.contains(name)) return kOfxStatErrUnknown;
  if (index < 0) return kOfxStatErrBadIndex;
  auto& values = props(handle).values[name];
  if (!values.empty() && !std::holds_alternative<T>(values.front())) return kOfxStatErrValue;
  if (static_cast<std::size_t>(index) >= values.size()) values.resize(static_cast<std::size_t>(index) + 1, T{});
  values[static_cast<std::size_t>(index)] = value;
  return kOfxStatOK;
}

// Looks the name up with find, so reading never creates a property. A name that was never set
// gives kOfxStatErrUnknown, and on any failure the caller's variable is left untouched.
template <class T>
OfxStatus get(OfxPropertySetHandle handle, const char* name, int index, T* value) {
  if (handle == nullptr) return kOfxStatErrBadHandle;
  auto found = props(handle).values.find(name);
  if (found == props(handle).values.end()) return kOfxStatErrUnknown;
  if (index < 0 || static_cast<std::size_t>(index) >= found->second.size()) return kOfxStatErrBadIndex;
  const PropValue& stored = found->second[static_cast<std::size_t>(index)];
  if (!std::holds_alternative<T>(stored)) return kOfxStatErrValue;
  *value = std::get<T>(stored);
  return kOfxStatOK;
}

// In differs from T for strings: T(values[i]) turns each C string into an owned std::string. The
// first failure stops the loop, and elements already written stay.
template <class T, class In>
OfxStatus setN(OfxPropertySetHandle handle, const char* name, int count, const In* values) {
  for (int i = 0; i < count; ++i) {
    const OfxStatus status = set<T>(handle, name, i, T(values[i]));
    if (status != kOfxStatOK) return status;
  }
  return kOfxStatOK;
}

template <class T>
OfxStatus getN(OfxPropertySetHandle handle, const char* name, int count, T* values) {
  for (int i = 0; i < count; ++i) {
    const OfxStatus status = get<T>(handle, name, i, &values[i]);
    if (status != kOfxStatOK) return status;
  }
  return kOfxStatOK;
}

// Hands out a pointer into the stored string, not a copy. It stays valid only until that property
// is set again or reset, or its set is destroyed.
OfxStatus getString(OfxPropertySetHandle handle, const char* name, int index, char** value) {
  if (handle == nullptr) return kOfxStatErrBadHandle;
  auto found = props(handle).values.find(name);
  if (found == props(handle).values.end()) return kOfxStatErrUnknown;
  if (index < 0 || static_cast<std::size_t>(index) >= found->second.size()) return kOfxStatErrBadIndex;
  auto* text = std::get_if<std::string>(&found->second[static_cast<std::size_t>(index)]);
  if (text == nullptr) return kOfxStatErrValue;
  *value = text->data();
  return kOfxStatOK;
}

// Filled by position, so the entries must keep the order of the struct's members. The lambdas
// capture nothing, which lets them convert to C function pointers.
const OfxPropertySuiteV1 kPropertySuite = {
    [](OfxPropertySetHandle h, const char* n, int i, void* v) { return set<void*>(h, n, i, v); },
    [](OfxPropertySetHandle h, const char* n, int i, const char* v) { return set<std::string>(h, n, i, v); },
    [](OfxPropertySetHandle h, const char* n, int i, double v) { return set<double>(h, n, i, v); },
    [](OfxPropertySetHandle h, const char* n, int i, int v) { return set<int>(h, n, i, v); },
    [](OfxPropertySetHandle h, const char* n, int c, void* const* v) { return setN<void*>(h, n, c, v); },
    [](OfxPropertySetHandle h, const char* n, int c, const char* const* v) { return setN<std::string>(h, n, c, v); },
    [](OfxPropertySetHandle h, const char* n, int c, const double* v) { return setN<double>(h, n, c, v); },
    [](OfxPropertySetHandle h, const char* n, int c, const int* v) { return setN<int>(h, n, c, v); },
    [](OfxPropertySetHandle h, const char* n, int i, void** v) { return get<void*>(h, n, i, v); },
    getString,
    [](OfxPropertySetHandle h, const char* n, int i, double* v) { return get<double>(h, n, i, v); },
    [](OfxPropertySetHandle h, const char* n, int i, int* v) { return get<int>(h, n, i, v); },
    [](OfxPropertySetHandle h, const char* n, int c, void** v) { return getN<void*>(h, n, c, v); },
    [](OfxPropertySetHandle h, const char* n, int c, char** v) {
      for (int i = 0; i < c; ++i)
        if (OfxStatus s = getString(h, n, i, &v[i]); s != kOfxStatOK) return s;
      return kOfxStatOK;
    },
    [](OfxPropertySetHandle h, const char* n, int c, double* v) { return getN<double>(h, n, c, v); },
    [](OfxPropertySetHandle h, const char* n, int c, int* v) { return getN<int>(h, n, c, v); },
    [](OfxPropertySetHandle h, const char* n) {
      if (h == nullptr) return kOfxStatErrBadHandle;
      // Removes the whole entry, its type included, so the next set may store a different type
      // under the same name.
      if (props(h).values.erase(n) == 0) return kOfxStatErrUnknown;
      return kOfxStatOK;
    },
    [](OfxPropertySetHandle h, const char* n, int* count) {
      if (h == nullptr) return kOfxStatErrBadHandle;
      auto found = props(h).values.find(n);
      if (found == props(h).values.end()) return kOfxStatErrUnknown;
      *count = static_cast<int>(found->second.size());
      return kOfxStatOK;
    },
};

// Keeps the raw format beside the formatted text, so a test can tell user text passed as an
// argument from user text used as the format. Text is cut at 1023 characters, and a null id is
// recorded as empty.
OfxStatus postMessage(void* /*handle*/, const char* type, const char* id, const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  gFake->messages.push_back({type, id != nullptr ? id : "", format, text});
  return kOfxStatOK;
}

const OfxMessageSuiteV1 kMessageSuite = {postMessage};

// An effect handle is a FakeProps of its own properties; only what the tests reach is filled.
OfxImageEffectSuiteV1 makeEffectSuite() {
  // Value-initialised, so entries not assigned below are null and must not be called by the code
  // under test.
  OfxImageEffectSuiteV1 suite{};
  suite.getPropertySet = [](OfxImageEffectHandle effect, OfxPropertySetHandle* props) {
    *props = reinterpret_cast<OfxPropertySetHandle>(effect);
    return kOfxStatOK;
  };
  suite.getParamSet = [](OfxImageEffectHandle, OfxParamSetHandle* params) {
    *params = nullptr;
    return kOfxStatOK;
  };
  suite.clipReleaseImage = [](OfxPropertySetHandle) {
    // Nothing is freed; the count alone shows whether each image was released exactly once.
    ++gFake->releasedImages;
    return kOfxStatOK;
  };
  return suite;
}
const OfxImageEffectSuiteV1 kEffectSuite = makeEffectSuite();
// Every entry is null. The table lets a fetch succeed, but none of its functions can be called.
const OfxParameterSuiteV1 kParamSuite{};

// An interact handle is a FakeProps of its own properties.
const OfxInteractSuiteV1 kInteractSuite = {
    [](OfxInteractHandle) { return kOfxStatOK; },
    [](OfxInteractHandle) {
      ++gFake->redraws;
      return kOfxStatOK;
    },
    [](OfxInteractHandle interact, OfxPropertySetHandle* props) {
      *props = reinterpret_cast<OfxPropertySetHandle>(interact);
      return kOfxStatOK;
    },
};

// Answers version 1 only, so a request for a later message suite gets null. The two flags are read
// at each fetch, so a test can change them after construction, as long as it does so before the
// load action.
const void* fetchSuite(OfxPropertySetHandle /*host*/, const char* name, int version) {
  if (version != 1) return nullptr;
  if (std::strcmp(name, kOfxPropertySuite) == 0) return &kPropertySuite;
  if (std::strcmp(name, kOfxImageEffectSuite) == 0) return &kEffectSuite;
  if (std::strcmp(name, kOfxParameterSuite) == 0) return gFake->withParamSuite ? &kParamSuite : nullptr;
  if (std::strcmp(name, kOfxInteractSuite) == 0) return &kInteractSuite;
  if (std::strcmp(name, kOfxMessageSuite) == 0) return gFake->withMessageSuite ? &kMessageSuite : nullptr;
  return nullptr;
}

}  // namespace

// gFake is set and the record filled before the support layer receives its address. The record is
// a member, so that address holds for as long as this object lives.
FakeHost::FakeHost() {
  gFake = this;
  record.host = hostProps.handle();
  record.fetchSuite = fetchSuite;
  OFX::Private::setHost(&record);
  // Suites are fetched by the load action; tests that do not run it get them here.
  OFX::Private::gPropSuite = &kPropertySuite;
  OFX::Private::gEffectSuite = &kEffectSuite;
  OFX::Private::gMessageSuite = &kMessageSuite;
  OFX::Private::gInteractSuite = &kInteractSuite;
}

FakeHost::~FakeHost() {
  OFX::Private::setHost(nullptr);
  OFX::Private::gPropSuite = nullptr;
  OFX::Private::gEffectSuite = nullptr;
  // The constructor does not set this one, but a load action run by the test may have fetched it.
  OFX::Private::gParamSuite = nullptr;
  OFX::Private::gMessageSuite = nullptr;
  OFX::Private::gInteractSuite = nullptr;
  gFake = nullptr;
}

}  // namespace korvanta::openfx_test
