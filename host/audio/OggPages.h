// Ogg's pages, read from their own bytes: whether a stream's last bytes end its last page. The
// audio library decodes what whole pages hold and stops without a word where a download stopped,
// within a page or before the page that ends the stream.
#pragma once

#include <cstddef>
#include <cstdint>

struct OggPages
{
  enum class End {
    kWhole,       // the last page ends a logical stream, or it is not known
    kWithinPage,  // bytes of a page that does not come whole follow the last whole page
    kBeforeLast,  // the last page is whole but ends no logical stream
    kChained,     // a link follows the first: the library reads the first alone
  };
  // How the count bytes (the last of a stream whose first page has the serial number firstSerial,
  // nullptr where it is not known) end. A page is whole where its check sum, over its bytes, holds.
  // Where they hold no whole page, it is not known. They hold a link after the first, as streams
  // joined end to end do, where their last whole page is of another logical stream, or a page that
  // begins a logical stream follows one that ends one. Of streams interleaved, a last page that
  // ends any of them is taken as the end.
  static End EndOf(const unsigned char* bytes, size_t count, const uint32_t* firstSerial);
  // The serial number of the page whose first bytes are the count bytes; false where they are not.
  static bool Serial(const unsigned char* bytes, size_t count, uint32_t* serial);
};
