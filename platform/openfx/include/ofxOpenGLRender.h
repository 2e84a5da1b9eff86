#ifndef OFX_OPENGL_RENDER_H
#define OFX_OPENGL_RENDER_H

/* OpenGL rendering is declared with the other GPU render extensions. */

#include "ofxGPURender.h"

#endif
