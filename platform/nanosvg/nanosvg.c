/*
 * Frees a parsed image by walking its linked shapes and each shape's linked paths, reading next
 * before freeing each node.
 */
#include "platform/nanosvg/nanosvg.h"

#include <stdlib.h>

static void nsvgDeletePaths(NSVGpath* path)
{
  while (path) {
    NSVGpath* next = path->next;
    free(path->pts);
    free(path);
    path = next;
  }
}

void nsvgDelete(NSVGimage* image)
{
  if (!image) return;
  NSVGshape* shape = image->shapes;
  while (shape) {
    NSVGshape* next = shape->next;
    nsvgDeletePaths(shape->paths);
    free(shape);
    shape = next;
  }
  free(image);
}
