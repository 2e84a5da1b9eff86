/* Every C API header must compile as C, since hosts written in C include them. */
#include "ofxGPURender.h"
#include "ofxHostExtensions.h"
#include "ofxImageEffect.h"

int korvanta_ofx_headers_compile_as_c(void) {
  OfxPlugin plugin = {kOfxImageEffectPluginApi, kOfxImageEffectPluginApiVersion, "id", 1, 0, 0, 0};
  return plugin.apiVersion == 1;
}
