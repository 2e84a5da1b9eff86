/* Every C API header must compile as C, since hosts written in C include them. */
#include "ofxColour.h"
#include "ofxDialog.h"
#include "ofxDrawSuite.h"
#include "ofxGPURender.h"
#include "ofxHostExtensions.h"
#include "ofxImageEffect.h"
#include "ofxKeySyms.h"
#include "ofxOpenGLRender.h"
#include "ofxParametricParam.h"
#include "ofxPixels.h"
#include "ofxProgress.h"
#include "ofxTimeLine.h"

int korvanta_ofx_headers_compile_as_c(void) {
  OfxPlugin plugin = {kOfxImageEffectPluginApi, kOfxImageEffectPluginApiVersion, "id", 1, 0, 0, 0};
  return plugin.apiVersion == 1;
}
