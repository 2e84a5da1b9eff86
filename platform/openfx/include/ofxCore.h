/*
 * Defines the plain C contract by which a host loads a plug-in binary and talks to it. The host
 * asks the binary for its OfxPlugin records, passes each one an OfxHost through setHost, then
 * sends named actions to mainEntry. Arguments and results travel in property sets looked up by
 * string, and answers come back as OfxStatus values. Both sides are compiled separately, so struct
 * layouts, string values and status numbers must stay exactly as they are.
 */
#ifndef OFX_CORE_H
#define OFX_CORE_H

/* OpenFX core: the host and plug-in records, the binary entry points, status codes,
   generic actions and properties. Plain C, so that any host can include it. */

#include <limits.h>
#include <stddef.h>

#ifdef __cplusplus
/* C linkage keeps the exported name unmangled, so the host can look it up by its plain name.
   Default visibility keeps it exported even when the binary is built with hidden symbols. */
#define OfxExport extern "C" __attribute__((visibility("default")))
extern "C" {
#else
#define OfxExport extern __attribute__((visibility("default")))
#endif

typedef struct OfxPropertySetStruct *OfxPropertySetHandle;

typedef int OfxStatus;

/* Handed to the plug-in through setHost; fetchSuite returns NULL for an unknown suite or version. */
typedef struct OfxHost {
  OfxPropertySetHandle host;
  /* The result is cast to the suite struct that matches the name and version asked for, such as
     OfxImageEffectSuiteV1 for kOfxImageEffectSuite and 1. Check it for NULL before the cast
     pointer is used. */
  const void *(*fetchSuite)(OfxPropertySetHandle host, const char *suiteName, int suiteVersion);
} OfxHost;

/* The one function through which a host sends every action to a plug-in (and to an interact). */
typedef OfxStatus(OfxPluginEntryPoint)(const char *action, const void *handle, OfxPropertySetHandle inArgs,
                                       OfxPropertySetHandle outArgs);

typedef struct OfxPlugin {
  const char *pluginApi;
  int apiVersion;
  const char *pluginIdentifier;
  unsigned int pluginVersionMajor;
  unsigned int pluginVersionMinor;
  void (*setHost)(OfxHost *host);
  /* OfxPluginEntryPoint names a function type, not a pointer, hence the asterisk here. */
  OfxPluginEntryPoint *mainEntry;
} OfxPlugin;

typedef double OfxTime;

typedef struct OfxRangeI {
  int min, max;
} OfxRangeI;

typedef struct OfxRangeD {
  double min, max;
} OfxRangeD;

typedef struct OfxPointI {
  int x, y;
} OfxPointI;

typedef struct OfxPointD {
  double x, y;
} OfxPointD;

/* Half-open: x2 and y2 lie just outside. A rectangle 0, 0, 1920, 1080 covers columns 0 to 1919 and
   is x2 - x1 = 1920 wide. */
typedef struct OfxRectI {
  int x1, y1, x2, y2;
} OfxRectI;

typedef struct OfxRectD {
  double x1, y1, x2, y2;
} OfxRectD;

/* Marks an unbounded edge. Test for it before computing a size, since INT_MAX - INT_MIN overflows
   an int. */
#define kOfxFlagInfiniteMax INT_MAX
#define kOfxFlagInfiniteMin INT_MIN

/* Status codes. */
#define kOfxStatOK 0
#define kOfxStatFailed ((int)1)
#define kOfxStatErrFatal ((int)2)
#define kOfxStatErrUnknown ((int)3)
#define kOfxStatErrMissingHostFeature ((int)4)
#define kOfxStatErrUnsupported ((int)5)
#define kOfxStatErrExists ((int)6)
#define kOfxStatErrFormat ((int)7)
#define kOfxStatErrMemory ((int)8)
#define kOfxStatErrBadHandle ((int)9)
#define kOfxStatErrBadIndex ((int)10)
#define kOfxStatErrValue ((int)11)
/* The three replies are answers, not errors, although they are non-zero. A plain test against zero
   would take them for failures. */
#define kOfxStatReplyYes ((int)12)
#define kOfxStatReplyNo ((int)13)
#define kOfxStatReplyDefault ((int)14)

/* Generic actions. */
#define kOfxActionLoad "OfxActionLoad"
#define kOfxActionDescribe "OfxActionDescribe"
#define kOfxActionUnload "OfxActionUnload"
#define kOfxActionPurgeCaches "OfxActionPurgeCaches"
#define kOfxActionSyncPrivateData "OfxActionSyncPrivateData"
#define kOfxActionCreateInstance "OfxActionCreateInstance"
#define kOfxActionDestroyInstance "OfxActionDestroyInstance"
#define kOfxActionInstanceChanged "OfxActionInstanceChanged"
#define kOfxActionBeginInstanceChanged "OfxActionBeginInstanceChanged"
#define kOfxActionEndInstanceChanged "OfxActionEndInstanceChanged"
#define kOfxActionBeginInstanceEdit "OfxActionBeginInstanceEdit"
#define kOfxActionEndInstanceEdit "OfxActionEndInstanceEdit"

/* Generic properties. */
#define kOfxPropAPIVersion "OfxPropAPIVersion"
#define kOfxPropTime "OfxPropTime"
#define kOfxPropIsInteractive "OfxPropIsInteractive"
#define kOfxPluginPropFilePath "OfxPluginPropFilePath"
#define kOfxPropInstanceData "OfxPropInstanceData"
#define kOfxPropType "OfxPropType"
#define kOfxPropName "OfxPropName"
#define kOfxPropVersion "OfxPropVersion"
#define kOfxPropVersionLabel "OfxPropVersionLabel"
#define kOfxPropPluginDescription "OfxPropPluginDescription"
#define kOfxPropLabel "OfxPropLabel"
#define kOfxPropIcon "OfxPropIcon"
#define kOfxPropShortLabel "OfxPropShortLabel"
#define kOfxPropLongLabel "OfxPropLongLabel"
#define kOfxPropChangeReason "OfxPropChangeReason"
#define kOfxPropEffectInstance "OfxPropEffectInstance"
#define kOfxPropHostOSHandle "OfxPropHostOSHandle"
#define kOfxPropParamSetNeedsSyncing "OfxPropParamSetNeedsSyncing"

/* Values of kOfxPropType. */
#define kOfxTypeImageEffectHost "OfxTypeImageEffectHost"
#define kOfxTypeImageEffect "OfxTypeImageEffect"
#define kOfxTypeImageEffectInstance "OfxTypeImageEffectInstance"
#define kOfxTypeParameter "OfxTypeParameter"
#define kOfxTypeParameterInstance "OfxTypeParameterInstance"
#define kOfxTypeClip "OfxTypeClip"
#define kOfxTypeImage "OfxTypeImage"

/* Values of kOfxPropChangeReason. */
#define kOfxChangeUserEdited "OfxChangeUserEdited"
#define kOfxChangePluginEdited "OfxChangePluginEdited"
#define kOfxChangeTime "OfxChangeTime"

/* The two functions every plug-in binary exports. */
OfxExport int OfxGetNumberOfPlugins(void);
/* nth counts from zero, up to OfxGetNumberOfPlugins() - 1. */
OfxExport OfxPlugin *OfxGetPlugin(int nth);

#ifdef __cplusplus
}
#endif

#endif
