// Ogg's pages, read from their own bytes: whether a stream's last bytes end its last page. The
// audio library decodes what whole pages hold and stops without a word where a download stopped,
// within a page or before the page that ends the stream.
#pragma once

#include <cstddef>

struct OggPages
{
  enum class End {
    kWhole,       // the last page ends a logical stream, or it is not known
    kWithinPage,  // bytes of a page that does not come whole follow the last whole page
    kBeforeLast,  // the last page is whole but ends no logical stream
  };
  // How the count bytes (the last of a stream) end. A page is whole where its check sum, over its
  // bytes, holds. Where they hold no whole page, it is not known. Of streams chained or interleaved,
  // a last page that ends any of them is taken as the end.
  static End EndOf(const unsigned char* bytes, size_t count);
};
