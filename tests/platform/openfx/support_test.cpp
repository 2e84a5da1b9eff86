// The support layer over a minimal fake host: property mapping, statuses turned into
// exceptions and back, messages through "%s", descriptor helpers and the action dispatch.
#include <cstdarg>
#include <functional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "fake_host.h"
#include "ofxGPURender.h"
#include "ofxsImageEffect.h"
#include "ofxsInteract.h"
#include "ofxsProcessing.h"

namespace korvanta::openfx_test {
namespace {

// ---------------------------------------------------------------------------------------------
// Statuses and exceptions

TEST(OfxSupportStatus, SuiteStatusesBecomeTheirExceptions) {
  // One row per status. The reply statuses count as success here just as kOfxStatOK does, and a
  // number outside the known names is written into the text, so 999 gives "kOfxStatUnknown(999)".
  struct Case {
    OfxStatus status;
    const char* expected;  // null: no exception
  };
  const Case cases[] = {
      {kOfxStatOK, nullptr},
      {kOfxStatReplyYes, nullptr},
      {kOfxStatReplyNo, nullptr},
      {kOfxStatReplyDefault, nullptr},
      {kOfxStatFailed, "kOfxStatFailed"},
      {kOfxStatErrUnsupported, "kOfxStatErrUnsupported"},
      {kOfxStatErrValue, "kOfxStatErrValue"},
      {kOfxStatErrBadIndex, "kOfxStatErrBadIndex"},
      {kOfxStatErrImageFormat, "kOfxStatErrImageFormat"},
      {999, "kOfxStatUnknown(999)"},
  };
  for (const Case& c : cases) {
    // Puts the status number into the failure output, as the expectations below are shared by all
    // rows.
    SCOPED_TRACE(c.status);
    if (c.expected == nullptr) {
      EXPECT_NO_THROW(OFX::throwSuiteStatusException(c.status));
      continue;
    }
    try {
      OFX::throwSuiteStatusException(c.status);
      // Reached only if the call returned normally. ADD_FAILURE records the failure without
      // throwing, so it can't be mistaken for the exception under test.
      ADD_FAILURE() << "no exception";
    } catch (const OFX::Exception::Suite& e) {
      EXPECT_EQ(e.status(), c.status);
      EXPECT_STREQ(e.what(), c.expected);
    }
  }
}

TEST(OfxSupportStatus, MemoryStatusIsABadAllocWithAPortableText) {
  try {
    // Memory is the one failure status checked apart from the table above, because it arrives as
    // an allocation exception and would slip past a handler for Exception::Suite.
    OFX::throwSuiteStatusException(kOfxStatErrMemory);
    ADD_FAILURE() << "no exception";
  } catch (const korvanta::BadAllocation& e) {  // the system's own type, caught as std::bad_alloc too
    EXPECT_STREQ(e.what(), "bad allocation");
  }
}

// ---------------------------------------------------------------------------------------------
// Property mapping

class OfxSupportProperties : public ::testing::Test {
 protected:
  FakeHost host;
  FakeProps props;
  // Built from the handle of props, so props has to stay declared above it: members are
  // initialised in declaration order.
  OFX::PropertySet set{props.handle()};
};

TEST_F(OfxSupportProperties, TypedValuesRoundTrip) {
  int anchor = 0;
  // Without an index the value goes to index 0. Setting index 1 afterwards makes the dimension 2.
  set.propSetString("s", "first");
  set.propSetString("s", "second", 1);
  set.propSetIntN("i", {7, 3, 1, 614});
  set.propSetDoubleN("d", {0.5, 2.0});
  // The address of a local serves as a unique pointer value. It is compared and never read
  // through.
  set.propSetPointer("p", &anchor);

  EXPECT_EQ(set.propGetString("s", 1), "second");
  EXPECT_EQ(set.propGetDimension("s"), 2);
  EXPECT_EQ(set.propGetIntN("i", 4), (std::vector<int>{7, 3, 1, 614}));
  EXPECT_EQ(set.propGetDoubleN("d", 2), (std::vector<double>{0.5, 2.0}));
  EXPECT_EQ(set.propGetPointer("p"), &anchor);
}

// The append position is the current dimension: "a" goes to index 0 of the absent property, then
// "b" to index 1.
TEST_F(OfxSupportProperties, AppendGoesToTheNextIndex) {
  set.propAppendString("list", "a");
  set.propAppendString("list", "b");
  EXPECT_EQ(set.propGetDimension("list"), 2);
  EXPECT_EQ(set.propGetString("list", 1), "b");
}

// The rows cover an absent name, an index past the end (3 where one value exists) and a wrong
// type, both when reading and when writing. The status has to be the one belonging to that cause,
// not a general failure.
TEST_F(OfxSupportProperties, FailedCallsThrowTheHostStatusOrFallBackWhenTolerated) {
  set.propSetInt("i", 1);
  struct Case {
    std::function<void()> call;
    const char* expected;
  };
  const Case cases[] = {
      {[&] { set.propGetInt("missing"); }, "kOfxStatErrUnknown"},
      {[&] { set.propGetInt("i", 3); }, "kOfxStatErrBadIndex"},
      {[&] { set.propGetString("i"); }, "kOfxStatErrValue"},
      {[&] { set.propSetString("i", "text"); }, "kOfxStatErrValue"},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << "no exception for " << c.expected;
    } catch (const OFX::Exception::Suite& e) {
      EXPECT_STREQ(e.what(), c.expected);
    }
  }
  // The trailing false asks for tolerance. The caller then gets the empty value of the type, so a
  // tolerated result of 0 or "" doesn't tell an absent property from one that holds that value.
  EXPECT_EQ(set.propGetString("missing", 0, false), "");
  EXPECT_EQ(set.propGetInt("missing", 0, false), 0);
  EXPECT_EQ(set.propGetPointer("missing", 0, false), nullptr);
  EXPECT_EQ(set.propGetDimension("missing", false), 0);
}

// ---------------------------------------------------------------------------------------------
// Messages

TEST(OfxSupportMessage, TextTravelsAsTheArgumentOfPercentS) {
  FakeHost host;
  // Used as a format, this text would make the host fetch arguments that were not passed, and "%n"
  // would even write through one. The conversions must therefore arrive unchanged as data.
  const std::string text = "100% done, %s %d %n";
  EXPECT_EQ(OFX::sendMessage(nullptr, OFX::Message::eMessageWarning, text, text), kOfxStatOK);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].type, "OfxMessageWarning");
  EXPECT_EQ(host.messages[0].format, "%s");
  EXPECT_EQ(host.messages[0].id, text);
  // The fake host's formatted result equals the input, so the percent signs were neither expanded
  // nor doubled on the way.
  EXPECT_EQ(host.messages[0].text, text);
}

TEST(OfxSupportMessage, WithoutAMessageSuiteNothingIsPosted) {
  FakeHost host;
  // A null suite pointer stands for a host without messages. The sender reports this by its return
  // value and doesn't throw.
  OFX::Private::gMessageSuite = nullptr;
  EXPECT_EQ(OFX::sendMessage(nullptr, OFX::Message::eMessageError, "id", "text"), kOfxStatErrMissingHostFeature);
  EXPECT_TRUE(host.messages.empty());
}

// ---------------------------------------------------------------------------------------------
// Descriptors and images

class OfxSupportDescriptors : public ::testing::Test {
 protected:
  FakeHost host;
  FakeProps props;
};

// An option with a label adds a "name: label" line below the hint that was set first. "Plain" has
// no label and adds no line, yet it still takes index 1 in the option list.
TEST_F(OfxSupportDescriptors, ChoiceOptionLabelsBecomeHintLines) {
  OFX::ChoiceParamDescriptor choice("mode", props.handle());
  choice.setHint("Pick a mode");
  choice.appendOption("Normal", "Keeps colours");
  choice.appendOption("Plain");
  choice.appendOption("Luma", "Luminance only");
  EXPECT_EQ(choice.getNOptions(), 3);
  EXPECT_EQ(std::get<std::string>(props.values[kOfxParamPropChoiceOption][1]), "Plain");
  EXPECT_EQ(std::get<std::string>(props.values[kOfxParamPropHint][0]),
            "Pick a mode\nNormal: Keeps colours\nLuma: Luminance only");
}

// The value goes into the enum property and the label into the option property, both at the same
// index. A reset has to clear both, or later appends would pair values with the wrong labels.
TEST_F(OfxSupportDescriptors, StringChoiceKeepsValuesAndLabelsInStep) {
  OFX::StrChoiceParamDescriptor choice("precision", props.handle());
  choice.appendOption("half", "Normal - fast");
  choice.appendOption("normal", "High - slow");
  EXPECT_EQ(choice.getNOptions(), 2);
  EXPECT_EQ(std::get<std::string>(props.values[kOfxParamPropChoiceEnum][1]), "normal");
  EXPECT_EQ(std::get<std::string>(props.values[kOfxParamPropChoiceOption][1]), "High - slow");
  choice.resetOptions();
  EXPECT_FALSE(props.values.contains(kOfxParamPropChoiceEnum));
  EXPECT_FALSE(props.values.contains(kOfxParamPropChoiceOption));
}

TEST_F(OfxSupportDescriptors, OptionalPropertiesAHostDoesNotKnowAreLeftOut) {
  // Names listed here are refused by the fake property set. The list mixes optional render
  // properties with kOfxPropLabel, so one descriptor shows both the tolerated and the fatal case.
  props.unknown = {kOfxImageEffectPropCudaRenderSupported, kOfxImageEffectPropCudaStreamSupported,
                   kOfxImageEffectPropOpenCLRenderSupported, kOfxImageEffectPropMetalRenderSupported,
                   kOfxImageEffectPropNoSpatialAwareness, kOfxPropLabel};
  OFX::ImageEffectDescriptor desc(props.effect());
  EXPECT_NO_THROW(desc.setSupportsCudaRender(true));
  EXPECT_NO_THROW(desc.setSupportsCudaStream(true));
  EXPECT_NO_THROW(desc.setSupportsOpenCLRender(false));
  EXPECT_NO_THROW(desc.setSupportsMetalRender(false));
  EXPECT_NO_THROW(desc.setNoSpatialAwareness(false));
  // A property every host must know still fails the describe.
  EXPECT_THROW(desc.setLabels("a", "b", "c"), OFX::Exception::Suite);

  // With the names known again the same setter must really write, which shows that its tolerance
  // doesn't drop the value. The flag is stored as the string "true" and not as an int.
  props.unknown.clear();
  desc.setSupportsCudaRender(true);
  EXPECT_EQ(std::get<std::string>(props.values[kOfxImageEffectPropCudaRenderSupported][0]), "true");

  FakeProps param;
  // The host claims to have an overlay handle, so the setter gets past that check and goes on to
  // make the request. It is the refusal of the request itself that must be tolerated here.
  param.values[kOfxParamPropHasHostOverlayHandle] = {1};
  param.unknown = {kOfxParamPropUseHostOverlayHandle};
  OFX::Double2DParamDescriptor position("position", param.handle());
  EXPECT_NO_THROW(position.setUseHostNativeOverlayHandle(true));
}

TEST_F(OfxSupportDescriptors, StringChoiceOnAHostWithoutThemIsAnIntegerChoiceOfTheLabels) {
  // The descriptor fills this object with the option values, which an integer choice has no
  // property for. It is shared so that the values can still be read from outside the descriptor.
  auto fallback = std::make_shared<OFX::StrChoiceFallback>();
  OFX::StrChoiceParamDescriptor choice("precision", props.handle(), fallback);
  choice.setHint("Quality");
  // No index can be given for the name yet, so it has to be remembered. When "normal" is appended
  // as the second option, the integer default becomes 1.
  choice.setDefault("normal");  // before its option exists
  choice.appendOption("half", "Normal - fast");
  choice.appendOption("normal", "High - slow");
  EXPECT_TRUE(choice.isIntegerFallback());
  EXPECT_EQ(choice.getNOptions(), 2);
  // The enum property belongs to string choices and must stay unwritten on such a host. The labels
  // alone go to the option property, where the user sees them.
  EXPECT_FALSE(props.values.contains(kOfxParamPropChoiceEnum));
  EXPECT_EQ(std::get<std::string>(props.values[kOfxParamPropChoiceOption][0]), "Normal - fast");
  EXPECT_EQ(std::get<std::string>(props.values[kOfxParamPropChoiceOption][1]), "High - slow");
  EXPECT_EQ(std::get<int>(props.values[kOfxParamPropDefault][0]), 1);
  EXPECT_EQ(std::get<std::string>(props.values[kOfxParamPropHint][0]), "Quality");  // no option lines
  EXPECT_EQ(fallback->values, (std::vector<std::string>{"half", "normal"}));
  // Now the option exists, so the name turns into its index at once: "half" is the first value and
  // gives 0.
  choice.setDefault("half");
  EXPECT_EQ(std::get<int>(props.values[kOfxParamPropDefault][0]), 0);
  choice.resetOptions();
  EXPECT_EQ(choice.getNOptions(), 0);
  EXPECT_FALSE(props.values.contains(kOfxParamPropChoiceOption));
}

TEST_F(OfxSupportDescriptors, HostOverlayHandleIsRequestedOnlyWhenTheHostHasOne) {
  OFX::Double2DParamDescriptor position("position", props.handle());
  // The host property is absent at this point, which counts as having no handle, so no request is
  // written.
  position.setUseHostNativeOverlayHandle(true);
  EXPECT_FALSE(props.values.contains(kOfxParamPropUseHostOverlayHandle));

  props.values[kOfxParamPropHasHostOverlayHandle] = {1};
  position.setUseHostNativeOverlayHandle(true);
  EXPECT_EQ(std::get<int>(props.values[kOfxParamPropUseHostOverlayHandle][0]), 1);
}

TEST_F(OfxSupportDescriptors, ImageAddressesFollowRowBytesAndAreReleasedOnce) {
  // The padding makes the row stride (6 pixels) differ from the visible width (5), so an address
  // computed from the width would be wrong from the second row on.
  float pixels[3 * 6 * 4] = {};  // 3 rows of 5 pixels, padded to 6
  FakeProps image;
  image.values[kOfxImagePropData] = {static_cast<void*>(pixels)};
  // The order is x1, y1, x2, y2 with the upper ends excluded: x runs from 10 to 14 and y from 20
  // to 22.
  image.values[kOfxImagePropBounds] = {10, 20, 15, 23};
  // The stride is in bytes: 6 pixels of four 4-byte floats, 96 in all.
  image.values[kOfxImagePropRowBytes] = {6 * 16};
  image.values[kOfxImageEffectPropPixelDepth] = {std::string(kOfxBitDepthFloat)};
  image.values[kOfxImageEffectPropComponents] = {std::string(kOfxImageComponentRGBA)};
  {
    OFX::Image wrapped(image.handle());
    EXPECT_EQ(wrapped.getPixelBytes(), 16);
    EXPECT_EQ(wrapped.getPixelAddress(10, 20), pixels);
    // Two rows down and two pixels in, counted from the origin (10, 20): (2 * 6 + 2) * 4 = 56
    // floats. A stride of 5 pixels would give 48.
    EXPECT_EQ(wrapped.getPixelAddress(12, 22), pixels + (2 * 6 + 2) * 4);
    // 15 equals x2 and is already outside, and 19 lies below y1. Either gives null and not an
    // address in the padding or before the buffer.
    EXPECT_EQ(wrapped.getPixelAddress(15, 20), nullptr);
    EXPECT_EQ(wrapped.getPixelAddress(10, 19), nullptr);
    EXPECT_EQ(host.releasedImages, 0);
  }
  // The image is released by the end of the scope. The count is 0 just before it and exactly 1
  // after it.
  EXPECT_EQ(host.releasedImages, 1);

  // A layout this layer does not know has no pixel size, so no pixel has an address.
  image.values[kOfxImageEffectPropComponents] = {std::string("OfxImageComponentYUVA")};
  // The bounds still contain (12, 22), so the null address below comes from the unknown pixel size
  // and not from the position.
  OFX::Image unknown(image.handle());
  EXPECT_EQ(unknown.getPixelBytes(), 0);
  EXPECT_EQ(unknown.getPixelAddress(12, 22), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Keyframe calls on a host that may lack them

struct KeyframeHost {
  // Static because the suite holds plain function pointers, which carry no state. A test sets it
  // before each call it wants answered that way.
  static inline OfxStatus answer = kOfxStatOK;
  // Counts plain value calls, so a test can see that a keyframe call was replaced by one.
  static inline int setValues = 0;
  static OfxStatus setValue(OfxParamHandle, ...) {
    ++setValues;
    return kOfxStatOK;
  }
  // Leaves the counter alone, so any rise in setValues comes from the plain call.
  static OfxStatus setValueAtTime(OfxParamHandle, OfxTime, ...) { return answer; }
};

TEST(OfxSupportKeyframes, AHostWithoutKeyframesFailsNoCallAndOtherFailuresStillThrow) {
  FakeHost fake;
  FakeProps props;
  // Value initialisation leaves every function pointer null. The keyframe calls below must notice
  // this instead of calling through null.
  OfxParameterSuiteV1 suite{};
  // Points the support layer at the local suite, whose entries can then be filled in step by step
  // while the same parameter is used.
  OFX::Private::gParamSuite = &suite;
  OFX::DoubleParam param("gain", nullptr, props.handle());

  // No keyframe calls at all.
  EXPECT_NO_THROW(param.deleteAllKeys());
  // No keys has a natural answer for a count (0) and for a search (-1). The time of key 0 has
  // none, so getKeyTime must throw.
  EXPECT_EQ(param.getNumKeys(), 0);
  EXPECT_EQ(param.getKeyIndex(1.0, OFX::eKeySearchNear), -1);
  EXPECT_NO_THROW(param.deleteKeyAtTime(1.0));
  EXPECT_THROW(param.getKeyTime(0), OFX::Exception::Suite);

  // Lambdas without captures convert to the plain function pointers of the suite, which is why the
  // answer is read from a static.
  suite.paramDeleteAllKeys = [](OfxParamHandle) { return KeyframeHost::answer; };
  // The count is written even when the status is a failure. A result of 0 in the loop below
  // therefore proves that the status is looked at before the count.
  suite.paramGetNumKeys = [](OfxParamHandle, unsigned int* n) {
    *n = 3;
    return KeyframeHost::answer;
  };
  suite.paramSetValue = KeyframeHost::setValue;
  suite.paramSetValueAtTime = KeyframeHost::setValueAtTime;
  // A host may provide the calls and still refuse them. Both statuses mean that it has no
  // keyframes and get the same treatment as a null pointer.
  for (const OfxStatus missing : {kOfxStatErrMissingHostFeature, kOfxStatErrUnsupported}) {
    KeyframeHost::answer = missing;
    KeyframeHost::setValues = 0;
    EXPECT_NO_THROW(param.deleteAllKeys());
    EXPECT_EQ(param.getNumKeys(), 0);
    // The refused key must turn into exactly one plain value call, so the value isn't lost on such
    // a host.
    param.setValueAtTime(2.0, 0.5);
    EXPECT_EQ(KeyframeHost::setValues, 1) << "a key on a host without keys sets the value";
  }
  KeyframeHost::answer = kOfxStatOK;
  EXPECT_EQ(param.getNumKeys(), 3);
  // A bad handle says nothing about keyframe support. Treating it as a missing feature would hide
  // a real error, so it has to throw.
  KeyframeHost::answer = kOfxStatErrBadHandle;
  EXPECT_THROW(param.deleteAllKeys(), OFX::Exception::Suite);
  EXPECT_THROW(param.setValueAtTime(2.0, 0.5), OFX::Exception::Suite);
}

// An integer-choice parameter of the host: one int, read and written through the variadic calls.
struct IntChoiceHost {
  // Shared by both functions, so a test can place an index the parameter then reads, or look at
  // the one it wrote.
  static inline int index = 0;
  // Reading passes the address of an int and writing passes the int itself. Each va_arg type must
  // match what the caller passes, since a variadic call has no type check.
  static OfxStatus get(OfxParamHandle handle, ...) {
    va_list args;
    va_start(args, handle);
    *va_arg(args, int*) = index;
    va_end(args);
    return kOfxStatOK;
  }
  static OfxStatus set(OfxParamHandle handle, ...) {
    va_list args;
    va_start(args, handle);
    index = va_arg(args, int);
    va_end(args);
    return kOfxStatOK;
  }
};

TEST(OfxSupportStrChoice, OnAnIntegerChoiceValuesAreStillReadAndSetByOptionName) {
  FakeHost fake;
  FakeProps props;
  // The host knows the labels alone. Their order matches the values in the fallback below, so
  // index 1 is "High - slow" here and "normal" there.
  props.values[kOfxParamPropChoiceOption] = {std::string("Normal - fast"), std::string("High - slow")};
  OfxParameterSuiteV1 suite{};
  suite.paramGetValue = IntChoiceHost::get;
  suite.paramSetValue = IntChoiceHost::set;
  OFX::Private::gParamSuite = &suite;
  OFX::StrChoiceParam choice("precision", nullptr, props.handle(), OFX::StrChoiceFallback{{"half", "normal"}, {}});
  ASSERT_TRUE(choice.isIntegerFallback());

  // The host's index is looked up in the fallback values: 1 gives "normal".
  IntChoiceHost::index = 1;
  EXPECT_EQ(choice.getValue(), "normal");
  EXPECT_TRUE(choice.hasOption("half"));
  EXPECT_FALSE(choice.hasOption("Normal - fast"));  // a label is no option value
  // The reverse way: the name is searched among the values and its position, 0, is what reaches
  // the host.
  choice.setValue("half");
  EXPECT_EQ(IntChoiceHost::index, 0);
  try {
    // Part of a label is no value either. It is refused with kOfxStatErrValue instead of choosing
    // some index.
    choice.setValue("fast");
    ADD_FAILURE() << "a value that is no option was set";
  } catch (const OFX::Exception::Suite& e) {
    EXPECT_EQ(e.status(), kOfxStatErrValue);
  }
  // With two options, 5 lies past the end. The result is an empty string, without an exception.
  IntChoiceHost::index = 5;
  EXPECT_EQ(choice.getValue(), "");  // an index without an option

  // Options the instance appends itself: a default named first takes effect with its option.
  choice.resetOptions();
  // The reset removed the earlier options, so "strong" has no index yet. It gets 1 when it is
  // appended as the second option, and the default is written then.
  choice.setDefault("strong");
  choice.appendOption("soft", "Soft");
  choice.appendOption("strong", "Strong");
  EXPECT_EQ(choice.getNOptions(), 2);
  EXPECT_EQ(std::get<int>(props.values[kOfxParamPropDefault][0]), 1);
  EXPECT_EQ(choice.getDefault(), "strong");
  EXPECT_EQ(std::get<std::string>(props.values[kOfxParamPropChoiceOption][1]), "Strong");
  EXPECT_TRUE(choice.hasOption("strong"));
  // The values given at construction must be gone after the reset, or old names would still be
  // accepted.
  EXPECT_FALSE(choice.hasOption("half"));
}

TEST(OfxSupportStrChoice, AStringChoiceHasTheOptionsOfItsEnum) {
  FakeHost fake;
  FakeProps props;
  props.values[kOfxParamPropChoiceEnum] = {std::string("half"), std::string("normal")};
  props.values[kOfxParamPropChoiceOption] = {std::string("Normal - fast"), std::string("High - slow")};
  // No fallback is passed, so the options come from the enum property that the host keeps. Labels
  // are in a separate property and don't count as values.
  OFX::StrChoiceParam choice("precision", nullptr, props.handle());
  EXPECT_TRUE(choice.hasOption("normal"));
  EXPECT_FALSE(choice.hasOption("High - slow"));
  choice.resetOptions();
  EXPECT_FALSE(choice.hasOption("normal"));
}

// ---------------------------------------------------------------------------------------------
// Processor

class RecordingProcessor : public OFX::ImageProcessor {
 public:
  using ImageProcessor::ImageProcessor;
  // Each override appends a word, so one string shows which hooks ran and in what order.
  std::string road;
  void preProcess() override { road += "pre "; }
  void processImagesCUDA() override { road += "cuda "; }
  void multiThreadProcessImages(const OfxRectI& window) override {
    // The width of the window is recorded, which tells a full window from a slice of it.
    road += "host(" + std::to_string(window.x2 - window.x1) + ") ";
  }
  void postProcess() override { road += "post"; }
};

class NullEffect : public OFX::ImageEffect {
 public:
  using ImageEffect::ImageEffect;
  void render(const OFX::RenderArguments&) override {}
};

// Records what the dispatch hands to an instance.
class RecordingEffect : public OFX::ImageEffect {
 public:
  using ImageEffect::ImageEffect;
  // Stores a copy, so the arguments can be examined after the action has returned.
  void render(const OFX::RenderArguments& args) override { renders.push_back(args); }
  void changedParam(const OFX::InstanceChangedArgs& args, const std::string& name) override {
    changes.emplace_back(args.reason, name);
  }
  std::vector<OFX::RenderArguments> renders;
  std::vector<std::pair<OFX::InstanceChangeReason, std::string>> changes;
};

TEST(OfxSupportEffect, InstanceDataPointsAtTheEffectForItsLifeAndContextIsRead) {
  FakeHost fake;
  FakeProps effectProps;
  effectProps.values[kOfxImageEffectPropContext] = {std::string(kOfxImageEffectContextGeneral)};
  {
    NullEffect effect(effectProps.effect());
    EXPECT_EQ(effect.getContext(), OFX::eContextGeneral);
    // The property is an untyped pointer. It has to hold the address as an ImageEffect pointer,
    // because that is the type readers of the property cast it back to.
    EXPECT_EQ(std::get<void*>(effectProps.values[kOfxPropInstanceData][0]), static_cast<OFX::ImageEffect*>(&effect));
  }
  // The property set outlives the effect, so the destructor must clear the entry. Otherwise a
  // later action would find a pointer to a destroyed object.
  EXPECT_EQ(std::get<void*>(effectProps.values[kOfxPropInstanceData][0]), nullptr);
}

TEST(OfxSupportProcessor, GpuQueuesAreCopiedOnlyWithTheirFlagAndChooseTheRoad) {
  FakeHost fake;
  FakeProps effectProps;
  NullEffect effect(effectProps.effect());
  int stream = 0;
  int queue = 0;
  OFX::RenderArguments args;
  // Both queues are set but just the OpenCL flag is on, so the processor must take the one and
  // leave the other null.
  args.pCudaStream = &stream;
  args.pOpenCLCmdQ = &queue;
  args.isEnabledOpenCLRender = true;

  RecordingProcessor host(effect);
  host.setGPURenderArgs(args);
  host.setRenderWindow({0, 0, 8, 4});
  EXPECT_EQ(host.getCudaStream(), nullptr);
  EXPECT_EQ(host.getOpenCLCmdQ(), &queue);
  host.process();
  // RecordingProcessor overrides no OpenCL hook, and the expected road is the host one. It gets
  // the window of 0 to 8 in one piece, between the pre and post steps.
  EXPECT_EQ(host.road, "pre host(8) post");

  args.isEnabledCudaRender = true;
  // A new processor starts with an empty road. Both flags are on now, and CUDA is expected to win
  // over OpenCL.
  RecordingProcessor cuda(effect);
  cuda.setGPURenderArgs(args);
  EXPECT_EQ(cuda.getCudaStream(), &stream);
  cuda.process();
  EXPECT_EQ(cuda.road, "pre cuda post");
}

// ---------------------------------------------------------------------------------------------
// Factory, entry points and dispatch

class TestFactory : public OFX::PluginFactoryHelper<TestFactory> {
 public:
  TestFactory() : PluginFactoryHelper("com.korvanta.test.dispatch", 7, 3) {}
  // The hooks start as empty lambdas and not as empty std::function objects, since calling an
  // empty one throws std::bad_function_call.
  std::function<void()> onLoad = [] {};
  std::function<void()> onUnload = [] {};
  void load() override { onLoad(); }
  void unload() override { onUnload(); }
  void describe(OFX::ImageEffectDescriptor&) override {}
  void describeInContext(OFX::ImageEffectDescriptor&, OFX::ContextEnum) override {}
  // Makes a RecordingEffect for each instance, which the tests later fetch from the instance data
  // property of the handle.
  OFX::ImageEffect* createInstance(OfxImageEffectHandle handle, OFX::ContextEnum) override {
    return new RecordingEffect(handle);
  }
};

// A function-local static gives one factory for the whole program, built at first use. Its hooks
// therefore outlast a single test and have to be restored.
TestFactory& testFactory() {
  static TestFactory factory;
  return factory;
}

class OfxSupportDispatch : public ::testing::Test {
 protected:
  // Without this a throwing onUnload left by one test would still be in place for the next.
  void TearDown() override {
    testFactory().onLoad = [] {};
    testFactory().onUnload = [] {};
  }
  // Hands the host over through the plug-in record, the way a real host does before it sends the
  // load action.
  void setHostThroughRecord() { testFactory().getPlugin().setHost(&host.record); }
  // Goes through the C entry point, so exceptions and argument conversion are tested as a host
  // sees them. Without a property set a null handle is passed, and the output set is null
  // throughout.
  OfxStatus send(const char* action, const void* handle = nullptr, FakeProps* in = nullptr) {
    return testFactory().getPlugin().mainEntry(action, handle, in != nullptr ? in->handle() : nullptr, nullptr);
  }
  RecordingEffect& createInstance() {
    // EXPECT and not ASSERT, because ASSERT needs a function that returns void. The reference
    // handed back is valid until the destroy action is sent.
    EXPECT_EQ(send(kOfxActionCreateInstance, effectProps.effect()), kOfxStatOK);
    return *static_cast<RecordingEffect*>(std::get<void*>(effectProps.values[kOfxPropInstanceData][0]));
  }
  FakeProps effectProps;
  FakeHost host;
};

TEST_F(OfxSupportDispatch, TheBinaryListsTheFactoryRecord) {
  ASSERT_EQ(OfxGetNumberOfPlugins(), 1);
  const OfxPlugin* plugin = OfxGetPlugin(0);
  // Compares addresses: the exported function must hand out the factory's own record and not a
  // copy of it.
  ASSERT_EQ(plugin, &testFactory().getPlugin());
  EXPECT_STREQ(plugin->pluginIdentifier, "com.korvanta.test.dispatch");
  EXPECT_EQ(plugin->pluginVersionMajor, 7u);
  EXPECT_EQ(plugin->pluginVersionMinor, 3u);
  // The UID is the identifier followed by both version numbers without a separator: 7 and 3 give
  // "73".
  EXPECT_EQ(testFactory().getUID(), "com.korvanta.test.dispatch73");
  EXPECT_EQ(OfxGetPlugin(1), nullptr);
}

TEST_F(OfxSupportDispatch, LoadReadsTheHostNameAndToleratesItsAbsence) {
  setHostThroughRecord();
  // The fake host has no name property yet. Loading must still succeed, with an empty name.
  ASSERT_EQ(send(kOfxActionLoad), kOfxStatOK);
  ASSERT_NE(OFX::getImageEffectHostDescription(), nullptr);
  EXPECT_EQ(OFX::getImageEffectHostDescription()->hostName, "");

  host.hostProps.values[kOfxPropName] = {std::string("DaVinciResolveStudio")};
  // Loading a second time must read the host again, so a name that appears later replaces the
  // empty one.
  ASSERT_EQ(send(kOfxActionLoad), kOfxStatOK);
  EXPECT_EQ(OFX::getImageEffectHostDescription()->hostName, "DaVinciResolveStudio");
}

TEST_F(OfxSupportDispatch, LoadDescribesTheHostAndTakesWhatItDoesNotSayAsUnsupported) {
  setHostThroughRecord();
  ASSERT_EQ(send(kOfxActionLoad), kOfxStatOK);
  // Taken once and read again after the second load, so a load must refill this same object rather
  // than put a new one in its place.
  const OFX::ImageEffectHostDescription* d = OFX::getImageEffectHostDescription();
  EXPECT_FALSE(d->supportsStrChoice);
  EXPECT_FALSE(d->supportsCudaRender);
  // -1 marks a number the host didn't give, so it can't be confused with a real limit of 0.
  EXPECT_EQ(d->maxParameters, -1);
  EXPECT_TRUE(d->nativeOrigin.empty());

  auto& p = host.hostProps.values;
  p[kOfxParamHostPropSupportsStrChoice] = {1};
  p[kOfxImageEffectPropSupportsMultipleClipDepths] = {1};
  p[kOfxImageEffectPropTemporalClipAccess] = {1};
  // The GPU properties are strings where the ones above are ints. "false" must count as no,
  // although the property exists.
  p[kOfxImageEffectPropCudaRenderSupported] = {std::string("true")};
  p[kOfxImageEffectPropCudaStreamSupported] = {std::string("false")};
  p[kOfxImageEffectHostPropNativeOrigin] = {std::string(kOfxHostNativeOriginTopLeft)};
  // Lists are read by position: the minor version is the second of 3, 2, 1. The column count below
  // likewise comes second, after the rows.
  p[kOfxPropVersion] = {3, 2, 1};
  p[kOfxParamHostPropPageRowColumnCount] = {4, 2};
  p[kOfxImageEffectPropSupportedPixelDepths] = {std::string(kOfxBitDepthFloat), std::string(kOfxBitDepthByte)};
  ASSERT_EQ(send(kOfxActionLoad), kOfxStatOK);
  EXPECT_TRUE(d->supportsStrChoice);
  EXPECT_TRUE(d->supportsMultipleClipDepths);
  EXPECT_TRUE(d->temporalClipAccess);
  EXPECT_TRUE(d->supportsCudaRender);
  EXPECT_FALSE(d->supportsCudaStream);
  EXPECT_EQ(d->nativeOrigin, kOfxHostNativeOriginTopLeft);
  EXPECT_EQ(d->versionMinor, 2);
  EXPECT_EQ(d->pageColumnCount, 2);
  EXPECT_TRUE(d->supportsPixelDepth(OFX::eBitDepthUByte));
  // Half is not among the two depths listed, and a depth the host doesn't list counts as
  // unsupported.
  EXPECT_FALSE(d->supportsPixelDepth(OFX::eBitDepthHalf));
}

TEST_F(OfxSupportDispatch, LoadWithoutAMandatorySuiteReportsAMissingHostFeature) {
  setHostThroughRecord();
  // Has to be set before the load action, as the missing suite is reported by that action.
  host.withParamSuite = false;
  EXPECT_EQ(send(kOfxActionLoad), kOfxStatErrMissingHostFeature);
}

// The actions are sent without a handle, so these answers can't depend on an instance. Queries get
// kOfxStatReplyDefault, which leaves the answer to the host, while the begin, end and housekeeping
// actions get kOfxStatOK.
TEST_F(OfxSupportDispatch, ActionsWithoutAnOverrideGetTheStandardDefaults) {
  struct Case {
    const char* action;
    OfxStatus expected;
  };
  const Case cases[] = {
      {kOfxImageEffectActionIsIdentity, kOfxStatReplyDefault},
      {kOfxImageEffectActionGetRegionOfDefinition, kOfxStatReplyDefault},
      {kOfxImageEffectActionGetRegionsOfInterest, kOfxStatReplyDefault},
      {kOfxImageEffectActionGetClipPreferences, kOfxStatReplyDefault},
      {kOfxImageEffectActionGetFramesNeeded, kOfxStatReplyDefault},
      {kOfxImageEffectActionGetTimeDomain, kOfxStatReplyDefault},
      {kOfxImageEffectActionBeginSequenceRender, kOfxStatOK},
      {kOfxImageEffectActionEndSequenceRender, kOfxStatOK},
      {kOfxActionPurgeCaches, kOfxStatOK},
      {kOfxActionSyncPrivateData, kOfxStatOK},
      {kOfxActionBeginInstanceChanged, kOfxStatOK},
      {kOfxActionEndInstanceChanged, kOfxStatOK},
      {kOfxActionBeginInstanceEdit, kOfxStatOK},
      {kOfxActionEndInstanceEdit, kOfxStatOK},
      {"OfxActionNobodyKnows", kOfxStatReplyDefault},
  };
  for (const Case& c : cases) EXPECT_EQ(send(c.action), c.expected) << c.action;
  // A null action name can't be compared with any known one and is refused, unlike an unknown
  // name, which gets the default reply.
  EXPECT_EQ(testFactory().getPlugin().mainEntry(nullptr, nullptr, nullptr, nullptr), kOfxStatErrBadHandle);
}

// The unload hook runs inside the entry point, which makes it a handy place to throw from. An
// exception must not cross this C interface, so even an int has to end as a status.
TEST_F(OfxSupportDispatch, ExceptionsStopAtTheEntryPointAsStatuses) {
  struct Case {
    std::function<void()> thrower;
    OfxStatus expected;
  };
  const Case cases[] = {
      {[] { throw std::bad_alloc(); }, kOfxStatErrMemory},
      {[] { OFX::throwSuiteStatusException(kOfxStatErrMemory); }, kOfxStatErrMemory},
      {[] { OFX::throwSuiteStatusException(kOfxStatErrValue); }, kOfxStatErrValue},
      // A suite call answered with a reply where a value was due is a failure of the action.
      {[] { throw OFX::Exception::Suite(kOfxStatReplyDefault); }, kOfxStatFailed},
      {[] { throw OFX::Exception::Suite(kOfxStatOK); }, kOfxStatFailed},
      {[] { throw std::runtime_error("broken"); }, kOfxStatFailed},
      {[] { throw 42; }, kOfxStatFailed},
  };
  for (const Case& c : cases) {
    testFactory().onUnload = c.thrower;
    // Real failure statuses pass through unchanged, but replies and kOfxStatOK don't: returning
    // them would tell the host that the action went well.
    EXPECT_EQ(send(kOfxActionUnload), c.expected);
  }
}

TEST_F(OfxSupportDispatch, InstanceChangesReachTheInstanceWithTheirReason) {
  RecordingEffect& effect = createInstance();
  struct Case {
    const char* type;
    const char* reason;
    // False for a clip change, which must not be reported as a parameter change. The expected
    // reason of such a row is not compared.
    bool delivered;
    OFX::InstanceChangeReason expected;
  };
  const Case cases[] = {
      {kOfxTypeParameter, kOfxChangeUserEdited, true, OFX::eChangeUserEdit},
      {kOfxTypeParameter, kOfxChangePluginEdited, true, OFX::eChangePluginEdit},
      {kOfxTypeParameter, kOfxChangeTime, true, OFX::eChangeTime},
      // An unknown reason must not pass for a user's edit.
      {kOfxTypeParameter, "OfxChangeSomethingElse", true, OFX::eChangePluginEdit},
      {kOfxTypeClip, kOfxChangeUserEdited, false, OFX::eChangeUserEdit},
  };
  for (const Case& c : cases) {
    // The same instance serves all rows, so the list is emptied to count just the change of this
    // row.
    effect.changes.clear();
    FakeProps in;
    in.values[kOfxPropType] = {std::string(c.type)};
    in.values[kOfxPropName] = {std::string("gain")};
    in.values[kOfxPropChangeReason] = {std::string(c.reason)};
    EXPECT_EQ(send(kOfxActionInstanceChanged, effectProps.effect(), &in), kOfxStatOK);
    // ASSERT stops the test on a wrong size, before the element access below could read past the
    // end of the list.
    ASSERT_EQ(effect.changes.size(), c.delivered ? 1u : 0u) << c.reason;
    if (c.delivered) {
      EXPECT_EQ(effect.changes[0], std::make_pair(c.expected, std::string("gain"))) << c.reason;
    }
  }
  // Deletes the instance, so the reference above must not be used after this line.
  EXPECT_EQ(send(kOfxActionDestroyInstance, effectProps.effect()), kOfxStatOK);
  EXPECT_EQ(std::get<void*>(effectProps.values[kOfxPropInstanceData][0]), nullptr);
  // The handle still exists but its instance data is null now. The render action must report a bad
  // handle instead of using a null instance.
  EXPECT_EQ(send(kOfxImageEffectActionRender, effectProps.effect()), kOfxStatErrBadHandle);
}

TEST_F(OfxSupportDispatch, RenderArgumentsCarryAStreamOnlyWhenCudaIsEnabled) {
  RecordingEffect& effect = createInstance();
  int stream = 0;
  FakeProps in;
  in.values[kOfxPropTime] = {12.0};
  in.values[kOfxImageEffectPropRenderWindow] = {0, 0, 64, 48};
  // The stream is present in both renders. The enabled property is added before the second one, so
  // the flag alone decides whether the pointer is passed on.
  in.values[kOfxImageEffectPropCudaStream] = {static_cast<void*>(&stream)};
  ASSERT_EQ(send(kOfxImageEffectActionRender, effectProps.effect(), &in), kOfxStatOK);
  in.values[kOfxImageEffectPropCudaEnabled] = {1};
  in.values[kOfxImageEffectPropRenderScale] = {0.5, 0.5};
  ASSERT_EQ(send(kOfxImageEffectActionRender, effectProps.effect(), &in), kOfxStatOK);

  // Both entries are checked before the destroy action, which ends the life of the effect and its
  // list.
  ASSERT_EQ(effect.renders.size(), 2u);
  EXPECT_EQ(effect.renders[0].time, 12.0);
  EXPECT_EQ(effect.renders[0].renderWindow.x2, 64);
  EXPECT_EQ(effect.renders[0].renderScale.x, 1.0);  // absent: full scale
  EXPECT_FALSE(effect.renders[0].isEnabledCudaRender);
  EXPECT_EQ(effect.renders[0].pCudaStream, nullptr);
  EXPECT_TRUE(effect.renders[1].isEnabledCudaRender);
  EXPECT_EQ(effect.renders[1].pCudaStream, &stream);
  EXPECT_EQ(effect.renders[1].renderScale.y, 0.5);
  EXPECT_EQ(send(kOfxActionDestroyInstance, effectProps.effect()), kOfxStatOK);
}

// ---------------------------------------------------------------------------------------------
// Overlay dispatch

class CountingInteract : public OFX::OverlayInteract {
 public:
  // The effect argument is part of the signature but isn't needed here: loseFocus gets its effect
  // from the base class.
  CountingInteract(OfxInteractHandle handle, OFX::ImageEffect* /*effect*/) : OverlayInteract(handle) {}
  // Returning true means the event was used, which the entry reports as kOfxStatOK. The events not
  // overridden here leave it to the host with kOfxStatReplyDefault.
  bool penDown(const OFX::PenArgs& args) override {
    lastPen = args.penPosition;
    return true;
  }
  // Asks for a redraw through the effect and not directly, so the test covers the effect's list of
  // open interacts as well.
  void loseFocus(const OFX::FocusArgs&) override { getEffect()->redrawOverlays(); }
  OfxPointD lastPen{0, 0};
};

class CountingOverlay : public OFX::DefaultEffectOverlayDescriptor<CountingOverlay, CountingInteract> {};

TEST(OfxSupportOverlay, EventRepliesMapToStatusesAndRedrawsReachTheHost) {
  FakeHost host;
  FakeProps effectProps;
  NullEffect effect(effectProps.effect());
  FakeProps interactProps;
  // Links the interact to its effect: the property holds the effect's handle, from which the
  // effect itself can be found.
  interactProps.values[kOfxPropEffectInstance] = {static_cast<void*>(effectProps.effect())};
  // The result is a plain function pointer, so it stays usable after the temporary descriptor is
  // gone.
  OfxPluginEntryPoint* entry = CountingOverlay().getMainEntry();
  const auto send = [&](const char* action, FakeProps* in = nullptr) {
    return entry(action, interactProps.interact(), in != nullptr ? in->handle() : nullptr, nullptr);
  };

  // Comes first, as the events below are passed to the object that this action creates and stores
  // in the instance data.
  ASSERT_EQ(send(kOfxActionCreateInstanceInteract), kOfxStatOK);
  auto* interact = static_cast<CountingInteract*>(std::get<void*>(interactProps.values[kOfxPropInstanceData][0]));
  ASSERT_NE(interact, nullptr);

  FakeProps pen;
  pen.values[kOfxInteractPropPenPosition] = {960.0, 540.0};
  EXPECT_EQ(send(kOfxInteractActionPenDown, &pen), kOfxStatOK);
  EXPECT_EQ(interact->lastPen.x, 960.0);
  EXPECT_EQ(send(kOfxInteractActionPenUp, &pen), kOfxStatReplyDefault);
  EXPECT_EQ(send(kOfxInteractActionDraw), kOfxStatReplyDefault);
  EXPECT_EQ(send(kOfxInteractActionKeyDown), kOfxStatReplyDefault);
  // This handler returns nothing, so the status is kOfxStatOK. One interact is open, hence exactly
  // one redraw at the host.
  EXPECT_EQ(send(kOfxInteractActionLoseFocus), kOfxStatOK);
  EXPECT_EQ(host.redraws, 1);
  EXPECT_EQ(send("OfxInteractActionNobodyKnows"), kOfxStatReplyDefault);

  EXPECT_EQ(send(kOfxActionDestroyInstanceInteract), kOfxStatOK);
  EXPECT_EQ(std::get<void*>(interactProps.values[kOfxPropInstanceData][0]), nullptr);
  // The count must stay at 1. A second redraw would mean that the effect still keeps the destroyed
  // interact in its list.
  effect.redrawOverlays();  // the destroyed interact is no longer listed
  EXPECT_EQ(host.redraws, 1);
}

class ThrowingOverlay : public OFX::DefaultEffectOverlayDescriptor<ThrowingOverlay, CountingInteract> {
 public:
  ThrowingOverlay() {
    if (constructing) throw std::runtime_error("overlay descriptor");
  }
  // Static because the entry builds its descriptor itself, so there is no object a test could set
  // a flag on beforehand.
  static inline bool constructing = false;
};

TEST(OfxSupportOverlay, ADescriptorThatThrowsWhileBuiltFailsTheActionInsteadOfLeavingTheEntry) {
  FakeHost host;
  FakeProps interactProps;
  // Fetched while the flag is still false, as the temporary descriptor made here would throw too.
  OfxPluginEntryPoint* entry = ThrowingOverlay().getMainEntry();
  ThrowingOverlay::constructing = true;
  // The entry builds a descriptor for this action, so the exception starts inside it and has to
  // come out as kOfxStatFailed.
  EXPECT_EQ(entry(kOfxActionDescribeInteract, interactProps.interact(), nullptr, nullptr), kOfxStatFailed);
  ThrowingOverlay::constructing = false;
  // The failed attempt must leave nothing behind that blocks a later one: with the flag off, the
  // same action succeeds.
  EXPECT_EQ(entry(kOfxActionDescribeInteract, interactProps.interact(), nullptr, nullptr), kOfxStatOK);
}

}  // namespace
}  // namespace korvanta::openfx_test

// Defines a member of the support layer's own class, so it has to stand outside the test
// namespaces. It adds the address of the one static factory, which is why OfxGetPlugin returns the
// same record the tests use.
void OFX::Plugin::getPluginIDs(OFX::PluginFactoryArray& ids) { ids.push_back(&korvanta::openfx_test::testFactory()); }
