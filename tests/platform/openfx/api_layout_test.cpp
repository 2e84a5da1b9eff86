// The C API's records and suites must match the standard's layout, or a real host's tables
// would be read at the wrong offsets.
#include <cstddef>

#include <gtest/gtest.h>

#include "ofxDialog.h"
#include "ofxDrawSuite.h"
#include "ofxGPURender.h"
#include "ofxHostExtensions.h"
#include "ofxImageEffect.h"
#include "ofxKeySyms.h"
#include "ofxParametricParam.h"
#include "ofxPixels.h"
#include "ofxProgress.h"
#include "ofxTimeLine.h"

// Pins the binary contract between plug-in and host: member offsets and table sizes in pointer
// units, pixel sizes in bytes, and the values of status codes and property names. Offsets catch
// reordered members, while sizes also catch one added at the end, which no offset would show. The
// function declared here is defined in a C source, so calling it proves that the headers compile
// and link as C.
extern "C" int korvanta_ofx_headers_compile_as_c(void);

namespace {

// Unit of the suite checks: a table entry at index n must lie at n * kPtr, so the expectations
// read as indexes.
constexpr std::size_t kPtr = sizeof(void*);

TEST(OfxApiLayout, RecordsKeepTheStandardMemberOrder) {
  EXPECT_EQ(offsetof(OfxHost, host), 0u);
  EXPECT_EQ(offsetof(OfxHost, fetchSuite), kPtr);
  EXPECT_EQ(sizeof(OfxHost), 2 * kPtr);

  EXPECT_EQ(offsetof(OfxPlugin, pluginApi), 0u);
  EXPECT_EQ(offsetof(OfxPlugin, apiVersion), kPtr);
  EXPECT_EQ(offsetof(OfxPlugin, pluginIdentifier), 2 * kPtr);
  EXPECT_EQ(offsetof(OfxPlugin, pluginVersionMajor), 3 * kPtr);
  // Both version numbers fit in one pointer-sized slot. With 8-byte pointers the major is at 24,
  // the minor at 28 and setHost at 32.
  EXPECT_EQ(offsetof(OfxPlugin, pluginVersionMinor), 3 * kPtr + sizeof(unsigned int));
  EXPECT_EQ(offsetof(OfxPlugin, setHost), 4 * kPtr);
  EXPECT_EQ(offsetof(OfxPlugin, mainEntry), 5 * kPtr);
  EXPECT_EQ(sizeof(OfxRectI), 4 * sizeof(int));
  EXPECT_EQ(sizeof(OfxRectD), 4 * sizeof(double));
}

// Each suite is a table of function pointers; the index of a few landmark members pins the order.
TEST(OfxApiLayout, SuitesKeepTheStandardMemberOrder) {
  EXPECT_EQ(sizeof(OfxPropertySuiteV1), 18 * kPtr);
  // Setters take indexes 0 to 3 and their N forms 4 to 7; getters follow at 8 to 11 and theirs at
  // 12 to 15. Reset and dimension close the table at 16 and 17.
  EXPECT_EQ(offsetof(OfxPropertySuiteV1, propSetPointerN), 4 * kPtr);
  EXPECT_EQ(offsetof(OfxPropertySuiteV1, propGetPointer), 8 * kPtr);
  EXPECT_EQ(offsetof(OfxPropertySuiteV1, propGetIntN), 15 * kPtr);
  EXPECT_EQ(offsetof(OfxPropertySuiteV1, propGetDimension), 17 * kPtr);

  EXPECT_EQ(sizeof(OfxParameterSuiteV1), 18 * kPtr);
  EXPECT_EQ(offsetof(OfxParameterSuiteV1, paramGetValue), 4 * kPtr);
  EXPECT_EQ(offsetof(OfxParameterSuiteV1, paramSetValue), 8 * kPtr);
  EXPECT_EQ(offsetof(OfxParameterSuiteV1, paramDeleteAllKeys), 14 * kPtr);
  EXPECT_EQ(offsetof(OfxParameterSuiteV1, paramEditEnd), 17 * kPtr);

  EXPECT_EQ(sizeof(OfxImageEffectSuiteV1), 13 * kPtr);
  EXPECT_EQ(offsetof(OfxImageEffectSuiteV1, clipGetImage), 5 * kPtr);
  EXPECT_EQ(offsetof(OfxImageEffectSuiteV1, abort), 8 * kPtr);
  EXPECT_EQ(offsetof(OfxImageEffectSuiteV1, imageMemoryUnlock), 12 * kPtr);

  EXPECT_EQ(sizeof(OfxMessageSuiteV1), kPtr);
  EXPECT_EQ(sizeof(OfxMessageSuiteV2), 3 * kPtr);
  EXPECT_EQ(sizeof(OfxMemorySuiteV1), 2 * kPtr);
  EXPECT_EQ(sizeof(OfxMultiThreadSuiteV1), 9 * kPtr);
  // Four threading calls come first, then the five mutex calls, which gives the 9 entries above.
  EXPECT_EQ(offsetof(OfxMultiThreadSuiteV1, mutexCreate), 4 * kPtr);
  EXPECT_EQ(sizeof(OfxInteractSuiteV1), 3 * kPtr);
  EXPECT_EQ(offsetof(OfxInteractSuiteV1, interactGetPropertySet), 2 * kPtr);

  EXPECT_EQ(sizeof(OfxProgressSuiteV1), 3 * kPtr);
  EXPECT_EQ(offsetof(OfxProgressSuiteV2, progressEnd), 2 * kPtr);
  EXPECT_EQ(sizeof(OfxTimeLineSuiteV1), 3 * kPtr);
  EXPECT_EQ(offsetof(OfxTimeLineSuiteV1, getTimeBounds), 2 * kPtr);
  EXPECT_EQ(sizeof(OfxParametricParameterSuiteV1), 7 * kPtr);
  EXPECT_EQ(offsetof(OfxParametricParameterSuiteV1, parametricParamAddControlPoint), 4 * kPtr);
  EXPECT_EQ(offsetof(OfxParametricParameterSuiteV1, parametricParamDeleteAllControlPoints), 6 * kPtr);
  EXPECT_EQ(sizeof(OfxDrawSuiteV1), 6 * kPtr);
  EXPECT_EQ(offsetof(OfxDrawSuiteV1, draw), 4 * kPtr);
  EXPECT_EQ(sizeof(OfxDialogSuiteV1), 2 * kPtr);
  EXPECT_EQ(sizeof(OfxImageEffectOpenGLRenderSuiteV1), 3 * kPtr);
  EXPECT_EQ(offsetof(OfxImageEffectOpenGLRenderSuiteV1, flushResources), 2 * kPtr);
}

TEST(OfxApiLayout, PixelTypesArePackedChannels) {
  EXPECT_EQ(sizeof(OfxRGBAColourB), 4u);
  EXPECT_EQ(sizeof(OfxRGBAColourS), 8u);
  EXPECT_EQ(sizeof(OfxRGBAColourF), 16u);
  EXPECT_EQ(sizeof(OfxRGBColourD), 24u);
  // Third of four float channels, so byte 8; swapping u and v would move it to 4.
  EXPECT_EQ(offsetof(OfxYUVAColourF, v), 2 * sizeof(float));
}

TEST(OfxApiLayout, HeadersAreValidC) { EXPECT_EQ(korvanta_ofx_headers_compile_as_c(), 1); }

TEST(OfxApiNames, StatusCodesAndNamesMatchTheStandard) {
  // Compiled plug-ins and hosts exchange these as bare integers, so a changed value would be
  // misread without any build error.
  EXPECT_EQ(kOfxStatReplyDefault, 14);
  EXPECT_EQ(kOfxStatErrValue, 11);
  EXPECT_EQ(kOfxStatErrImageFormat, 1000);
  EXPECT_STREQ(kOfxImageEffectPluginApi, "OfxImageEffectPluginAPI");
  EXPECT_STREQ(kOfxImageEffectPropCudaRenderSupported, "OfxImageEffectPropCudaRenderSupported");
  EXPECT_STREQ(kOfxParamTypeStrChoice, "OfxParamTypeStrChoice");
  // Names whose values keep the macro's leading "k", as the standard and hosts spell them.
  EXPECT_STREQ(kOfxParamPropUseHostOverlayHandle, "kOfxParamPropUseHostOverlayHandle");
  // Unlike the name before it, this one has no leading "k" in its value, so neither spelling can
  // be derived from the macro.
  EXPECT_STREQ(kOfxParamPropHasHostOverlayHandle, "OfxParamPropHasHostOverlayHandle");
  EXPECT_STREQ(kOfxImageClipPropThumbnail, "kOfxImageClipPropThumbnail");
  EXPECT_STREQ(kOfxPropKeySym, "kOfxPropKeySym");
  // The value leaves out the "Supports" that the macro has. Property lookup goes by the string, so
  // the value must stay as it is even though the two differ.
  EXPECT_STREQ(kOfxImageEffectPropSupportsMultipleClipDepths, "OfxImageEffectPropMultipleClipDepths");
  EXPECT_STREQ(kOfxActionOpenGLContextDetached, "kOfxActionOpenGLContextDetached");
  EXPECT_STREQ(kOfxHostNativeOriginBottomLeft, "kOfxImageEffectHostPropNativeOriginBottomLeft");
  EXPECT_STREQ(kOfxParamPropCustomInterpCallbackV1, "OfxParamPropCustomCallbackV1");
  EXPECT_STREQ(kOfxOpenGLRenderSuite, "OfxImageEffectOpenGLRenderSuite");
}

}  // namespace
