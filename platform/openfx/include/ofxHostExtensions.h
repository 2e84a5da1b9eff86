#ifndef OFX_HOST_EXTENSIONS_H
#define OFX_HOST_EXTENSIONS_H

/* Properties that some hosts add beyond the standard. Plug-ins must treat them as optional. */

/* Clip property (int): set when the host renders a thumbnail rather than a viewer frame.
   The name carries the leading "k" in its value. */
#define kOfxImageClipPropThumbnail "kOfxImageClipPropThumbnail"

#endif
