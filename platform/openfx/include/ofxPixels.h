/*
 * Gives image memory a typed view, so that a pixel address can be cast to the struct matching the
 * image's depth and components. Members share one type within each struct, which leaves no padding
 * between them, and their order is the channel order in memory.
 */
#ifndef OFX_PIXELS_H
#define OFX_PIXELS_H

/* Pixel types of the image depths and components, one struct per combination. */

#ifdef __cplusplus
extern "C" {
#endif

typedef struct OfxRGBAColourB {
  unsigned char r, g, b, a;
} OfxRGBAColourB;

typedef struct OfxRGBAColourS {
  unsigned short r, g, b, a;
} OfxRGBAColourS;

typedef struct OfxRGBAColourF {
  float r, g, b, a;
} OfxRGBAColourF;

typedef struct OfxRGBAColourD {
  double r, g, b, a;
} OfxRGBAColourD;

/* Three bytes per pixel, so pixel 10 of a row starts at byte 30, against byte 40 for the RGBA
   struct. */
typedef struct OfxRGBColourB {
  unsigned char r, g, b;
} OfxRGBColourB;

typedef struct OfxRGBColourS {
  unsigned short r, g, b;
} OfxRGBColourS;

typedef struct OfxRGBColourF {
  float r, g, b;
} OfxRGBColourF;

typedef struct OfxRGBColourD {
  double r, g, b;
} OfxRGBColourD;

typedef struct OfxYUVAColourB {
  unsigned char y, u, v, a;
} OfxYUVAColourB;

typedef struct OfxYUVAColourS {
  unsigned short y, u, v, a;
} OfxYUVAColourS;

typedef struct OfxYUVAColourF {
  float y, u, v, a;
} OfxYUVAColourF;

#ifdef __cplusplus
}
#endif

#endif
