#pragma once
// The gate every state document and preset file passes before the XML parser sees it. The parser
// recurses once per element level and checks each new attribute against all earlier ones, so a
// hostile document could exhaust the stack or take seconds. The gate reads a strict, plain form of
// XML in one pass without recursion; what it accepts the parser reads into exactly the element
// structure the gate saw, so the limits below hold for the parsed tree.
//
// Accepted: an optional UTF-8 byte-order mark; elements with quoted attributes; end tags that
// close the element open at that point; text; comments; CDATA inside elements; processing
// instructions such as the XML declaration whose attribute values are plain words. Refused:
// anything else (DOCTYPE, stray or mismatched end tags, unquoted attributes, text outside the
// root), and text that is not UTF-8.

#include <cstddef>

struct StateMarkupLimits
{
  static constexpr std::size_t kMaxBytes = 65536;  // a state of 44 parameters is a few kB
  static constexpr int kMaxDepth = 256;            // element levels; a state document has four
  static constexpr int kMaxAttributes = 64;        // per element; a state element has at most two
};

// True when the NUL-terminated text keeps the form and the limits above. deepest, when given,
// receives the deepest element level of an accepted text.
bool StateMarkupAcceptable(const char* text, int* deepest = nullptr);
