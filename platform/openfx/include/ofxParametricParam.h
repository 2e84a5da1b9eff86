/*
 * Extends the parameter suite with parameters whose value is a set of curves. Such a parameter is
 * still defined and looked up through the ordinary parameter suite, and its handle is then passed
 * to the calls here with a curve index. Control points are addressed by position within one curve.
 */
#ifndef OFX_PARAMETRIC_PARAM_H
#define OFX_PARAMETRIC_PARAM_H

/* Parametric parameters: one or more curves of control points, read and edited through the
   parametric-parameter suite. */

#include "ofxCore.h"
#include "ofxParam.h"

#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define kOfxParametricParameterSuite "OfxParametricParameterSuite"

#define kOfxParamTypeParametric "OfxParamTypeParametric"

/* The number of curves, so valid curve indices run from 0 to this value minus 1. */
#define kOfxParamPropParametricDimension "OfxParamPropParametricDimension"
/* Three doubles per curve, so curve 1 uses indices 3 to 5. */
#define kOfxParamPropParametricUIColour "OfxParamPropParametricUIColour"
#define kOfxParamPropParametricInteractBackground "OfxParamPropParametricInteractBackground"
#define kOfxParamPropParametricRange "OfxParamPropParametricRange"

#define kOfxParamHostPropSupportsParametricAnimation "OfxParamHostPropSupportsParametricAnimation"

typedef struct OfxParametricParameterSuiteV1 {
  /* There are two axes here: time selects the animated state of the curve, and parametricPosition
     is the point along it to evaluate. */
  OfxStatus (*parametricParamGetValue)(OfxParamHandle param, int curveIndex, OfxTime time,
                                       double parametricPosition, double *returnValue);
  OfxStatus (*parametricParamGetNControlPoints)(OfxParamHandle param, int curveIndex, double time,
                                                int *returnValue);
  OfxStatus (*parametricParamGetNthControlPoint)(OfxParamHandle param, int curveIndex, double time, int nthCtl,
                                                 double *key, double *value);
  OfxStatus (*parametricParamSetNthControlPoint)(OfxParamHandle param, int curveIndex, double time, int nthCtl,
                                                 double key, double value, bool addAnimationKey);
  OfxStatus (*parametricParamAddControlPoint)(OfxParamHandle param, int curveIndex, double time, double key,
                                              double value, bool addAnimationKey);
  /* Later points move down one index after a removal, so delete several from the highest index to
     the lowest. */
  OfxStatus (*parametricParamDeleteControlPoint)(OfxParamHandle param, int curveIndex, int nthCtl);
  OfxStatus (*parametricParamDeleteAllControlPoints)(OfxParamHandle param, int curveIndex);
} OfxParametricParameterSuiteV1;

#ifdef __cplusplus
}
#endif

#endif
