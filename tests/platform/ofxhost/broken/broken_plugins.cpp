// Deliberately broken OpenFX plug-ins, written on the bare C API so that they can do
// what the support layer would stop: let exceptions out of the main entry, describe no
// context, or claim an API the host does not speak.

#include <ofxCore.h>
#include <ofxImageEffect.h>

#include <cstring>
#include <stdexcept>

namespace {

OfxHost* g_host = nullptr;

void set_host(OfxHost* host) { g_host = host; }

bool is(const char* action, const char* name) { return std::strcmp(action, name) == 0; }

OfxStatus throws_in_describe(const char* action, const void*, OfxPropertySetHandle, OfxPropertySetHandle) {
    if (is(action, kOfxActionDescribe)) {
        throw std::runtime_error("describe exploded");
    }
    return kOfxStatReplyDefault;
}

OfxStatus throws_in_load(const char* action, const void*, OfxPropertySetHandle, OfxPropertySetHandle) {
    if (is(action, kOfxActionLoad)) {
        throw 7;  // not even a std::exception
    }
    return kOfxStatReplyDefault;
}

OfxStatus fails_in_load(const char* action, const void*, OfxPropertySetHandle, OfxPropertySetHandle) {
    return is(action, kOfxActionLoad) ? kOfxStatErrFatal : kOfxStatReplyDefault;
}

// Describes nothing, so it supports no context.
OfxStatus no_context(const char*, const void*, OfxPropertySetHandle, OfxPropertySetHandle) { return kOfxStatOK; }

// Describes itself with a Latin-1 label, which is no valid UTF-8.
OfxStatus latin1_label(const char* action, const void* handle, OfxPropertySetHandle, OfxPropertySetHandle) {
    if (!is(action, kOfxActionDescribe)) {
        return kOfxStatOK;
    }
    const auto* props = static_cast<const OfxPropertySuiteV1*>(g_host->fetchSuite(g_host->host, kOfxPropertySuite, 1));
    const auto* effects =
        static_cast<const OfxImageEffectSuiteV1*>(g_host->fetchSuite(g_host->host, kOfxImageEffectSuite, 1));
    OfxPropertySetHandle desc = nullptr;
    effects->getPropertySet(static_cast<OfxImageEffectHandle>(const_cast<void*>(handle)), &desc);
    props->propSetString(desc, kOfxPropLabel, 0, "Gr\xfcn");
    props->propSetString(desc, kOfxImageEffectPropSupportedContexts, 0, kOfxImageEffectContextFilter);
    return kOfxStatOK;
}

OfxPlugin plugins[] = {
    {kOfxImageEffectPluginApi, 1, "com.korvanta.broken.throws", 1, 0, set_host, throws_in_describe},
    {kOfxImageEffectPluginApi, 1, "com.korvanta.broken.loadthrows", 1, 0, set_host, throws_in_load},
    {kOfxImageEffectPluginApi, 1, "com.korvanta.broken.loadfails", 1, 0, set_host, fails_in_load},
    {kOfxImageEffectPluginApi, 1, "com.korvanta.broken.nocontext", 1, 0, set_host, no_context},
    {kOfxImageEffectPluginApi, 1, "com.korvanta.broken.latin1", 1, 0, set_host, latin1_label},
    {"SomeOtherPluginAPI", 1, "com.korvanta.broken.otherapi", 1, 0, set_host, no_context},
};

constexpr int kCount = sizeof plugins / sizeof plugins[0];

}  // namespace

OfxExport int OfxGetNumberOfPlugins(void) { return kCount + 1; }  // one more than there are

OfxExport OfxPlugin* OfxGetPlugin(int nth) { return nth >= 0 && nth < kCount ? &plugins[nth] : nullptr; }
