#ifndef OFX_KEY_SYMS_H
#define OFX_KEY_SYMS_H

/* Key-event properties of the interact key actions. Their values carry the leading "k". */

#define kOfxPropKeySym "kOfxPropKeySym"
#define kOfxPropKeyString "kOfxPropKeyString"

#endif
