#pragma once
// Pixel operations on a 32-bit ARGB cairo image surface (one native word per pixel, alpha in
// the top byte). Each works in place, tells cairo the pixels changed, and leaves a surface in
// an error state, of another format or without a scratch surface untouched.

#include <cairo.h>

// Premultiplied to straight alpha; a fully transparent pixel becomes 0.
void UnpremultiplySurface(cairo_surface_t* surface);

// The native words A<<24|R<<16|G<<8|B become the bitmap kit's byte order A, R, G, B in memory,
// with straight alpha as UnpremultiplySurface makes it unless keepPremultiplied. The pixels are
// no longer in cairo's format afterwards. False (nothing changed) for a surface it cannot read.
bool ConvertSurfaceToKitOrder(cairo_surface_t* surface, bool keepPremultiplied);

// Separable blur with max(size, 3) integer taps, k[i] = (int)(80 exp(-d^2 / 30)); taps outside
// the surface count as transparent black. Each pass touches only the columns (rows) within band
// of the surface's edges.
void BlurSurface(cairo_surface_t* surface, int band, int size);

// Adds (int)(E x strength / 10) to the colour channels, E from the emboss kernel over the
// pixels' luminance; the one-pixel border becomes transparent black.
void EmbossSurface(cairo_surface_t* surface, double strength);

// As EmbossSurface with E the Sobel gradient magnitude.
void EdgeSurface(cairo_surface_t* surface, double strength);
