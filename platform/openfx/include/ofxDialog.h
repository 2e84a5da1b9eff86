#ifndef OFX_DIALOG_H
#define OFX_DIALOG_H

/* The dialog suite: a plug-in asks the host for a moment on the user-interface thread, which
   the host grants by sending the dialog action. */

#include "ofxCore.h"

#ifdef __cplusplus
extern "C" {
#endif

#define kOfxDialogSuite "OfxDialogSuite"

#define kOfxActionDialog "OfxActionDialog"

typedef struct OfxDialogSuiteV1 {
  OfxStatus (*RequestDialog)(void *user_data);
  OfxStatus (*NotifyRedrawPending)(void);
} OfxDialogSuiteV1;

#ifdef __cplusplus
}
#endif

#endif
