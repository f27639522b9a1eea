/*
 * Tests StateMarkupAcceptable, a check run over markup text before it is parsed. It accepts or
 * refuses the text and, through an optional pointer, reports the deepest element nesting it
 * counted. FormAndLimits runs a table of texts against the depth, attribute and size limits in
 * StateMarkupLimits, and checks that each accepted text also parses with TinyXML into a tree of
 * the same depth. ParserNestsExactlyAsTheGateCounted repeats that depth comparison on many
 * generated documents with tokens dropped in at random. TreeDepth gives the parsed depth used in
 * both comparisons.
 */
#include <gtest/gtest.h>

#include <tinyxml.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "plug/StateMarkup.h"

namespace {
using Limits = StateMarkupLimits;

std::string Repeat(const std::string& text, int count)
{
  std::string result;
  for (int i = 0; i < count; ++i) result += text;
  return result;
}

std::string Nested(int depth)
{
  // Depth n is n opening tags followed by n closing ones, so Nested(2) is "<a><a></a></a>".
  return Repeat("<a>", depth) + Repeat("</a>", depth);
}

std::string Attributes(int count)
{
  std::string tag = "<a";
  // Each attribute gets a distinct name n0, n1 and so on, each with an empty value.
  for (int i = 0; i < count; ++i) tag += " n" + std::to_string(i) + "=\"\"";
  return tag + "/>";
}

// Deepest element level of a parsed tree.
int TreeDepth(const TiXmlNode* node)
{
  int deepest = 0;
  for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling())
    deepest = std::max(deepest, TreeDepth(child));
  // Only elements add a level. The document node, text and comments add nothing, so "<a><b/></a>"
  // gives 2.
  return deepest + (node->ToElement() ? 1 : 0);
}
}  // namespace

TEST(StateMarkup, FormAndLimits)
{
  // A saved state document with a byte order mark, a declaration and a single-quoted preset name
  // holding both escaped and raw special characters. It is four levels deep: tree, Preset,
  // Parameter, Param.
  const std::string state = "\xEF\xBB\xBF<?xml version=\"1.0\" ?>\n<PresetXMLTree version=\"1\">\n"
                            "    <PluginVendor>Ostrane</PluginVendor>\n    <Preset name='A&amp;B \"x\" > <y'>\n"
                            "        <Parameter>\n            <Param name=\"Gain\" val=\"-18.000000\" />\n"
                            "        </Parameter>\n    </Preset>\n</PresetXMLTree>\n";
  // The comment padding makes the whole text exactly kMaxBytes, because "<a><!--" and "--></a>"
  // take 7 bytes each. Adding one more byte then crosses the limit.
  const std::string padding = "<a><!--" + std::string(Limits::kMaxBytes - 14, 'x') + "--></a>";
  const struct
  {
    const char* what;
    std::string text;
    bool accepted;
    // The expected depth. Refused texts must report 0.
    int deepest;
  } cases[] = {
      {"state document", state, true, 4},
      {"comment, CDATA and instruction", "<!-- <b> --><a><![CDATA[</a><b>]]><?pi x='1' ?></a>", true, 1},
      {"UTF-8 text and names", "<\xC3\xA9 n=\"\xE2\x82\xAC\xF0\x9F\x8E\xB5\">\xC3\xA9</\xC3\xA9>", true, 1},
      {"end tag with space", "<a></a >", true, 1},
      {"depth limit", Nested(Limits::kMaxDepth), true, Limits::kMaxDepth},
      {"depth limit with an empty element", Nested(Limits::kMaxDepth - 1).insert(3 * (Limits::kMaxDepth - 1), "<b/>"),
       true, Limits::kMaxDepth},
      {"empty element past the depth limit", Nested(Limits::kMaxDepth).insert(3 * Limits::kMaxDepth, "<b/>"), false, 0},
      {"attribute limit", Attributes(Limits::kMaxAttributes), true, 1},
      {"size limit", padding, true, 1},
      {"past the depth limit", Nested(Limits::kMaxDepth + 1), false, 0},
      {"past the attribute limit", Attributes(Limits::kMaxAttributes + 1), false, 0},
      {"past the size limit", padding + " ", false, 0},
      {"empty", "", false, 0},
      {"white space only", " \n", false, 0},
      {"stray end tag", "</a><a></a>", false, 0},
      {"stray end tags before nesting", Repeat("</a>", 300) + Nested(400), false, 0},
      {"mismatched end tag", "<a><b></a></b>", false, 0},
      {"end tag named by a prefix", "<ab></a>", false, 0},
      {"left open", "<a><b></b>", false, 0},
      {"text outside the root", "<a/>x", false, 0},
      {"CDATA outside the root", "<![CDATA[x]]>", false, 0},
      {"unquoted attribute", "<a b=c/>", false, 0},
      {"attributes without space", "<a b=\"1\"c=\"2\"/>", false, 0},
      {"DOCTYPE", "<!DOCTYPE a><a/>", false, 0},
      {"tag without name", "<a>< \"><!--\"/></a>--></a>", false, 0},
      {"instruction value with a bracket", "<?xml version=\">  <!--\" ?><a>--></a>", false, 0},
      {"instruction value with space", "<?xml a=\"x version=\" ?><a/>", false, 0},
      {"instruction without ?>", "<?xml version=\"1.0\"><a/>", false, 0},
      {"cut character before a quote", "<a b=\"\xC3\"/><!--\"><a>--></a>", false, 0},
      {"cut character at the end", "<a>\xE2\x82</a>", false, 0},
      {"stray continuation byte", "<a>\x80</a>", false, 0},
      {"byte never in UTF-8", "<a>\xF8\x80\x80\x80\x80</a>", false, 0},
      {"open comment", "<a><!-- </a>", false, 0},
  };
  for (const auto& c : cases) {
    // Starts at -1 so the check has to write a depth even when it refuses.
    int deepest = -1;
    EXPECT_EQ(StateMarkupAcceptable(c.text.c_str(), &deepest), c.accepted) << c.what;
    EXPECT_EQ(deepest, c.deepest) << c.what;
    // Only accepted texts go to the parser, and the parser's tree must be exactly as deep as the
    // count.
    if (!c.accepted) continue;
    TiXmlDocument doc;
    doc.Parse(c.text.c_str());
    EXPECT_FALSE(doc.Error()) << c.what;
    EXPECT_EQ(TreeDepth(&doc), c.deepest) << c.what;
  }
  // Null text is refused when called without a depth pointer.
  EXPECT_FALSE(StateMarkupAcceptable(nullptr));
}

// Well-formed documents with a few tokens the parser treats specially dropped in at random
// places: whatever the gate accepts, the parser reads into a tree exactly as deep as it counted.
TEST(StateMarkup, ParserNestsExactlyAsTheGateCounted)
{
  // Each token opens or closes a tag, quote, comment, CDATA section, instruction or reference, or
  // is multi-byte text. Any of them can shift where the parser thinks a tag begins.
  const char* tokens[] = {"<a>", "</a>", "\"", "'",     ">",  "/>",       "<",    "<!--", "-->", "<![CDATA[",
                          "]]>", "<?",   "?>", " x=\"", "&#", "\xC3\xA9", "\xC3", "</",   "<!",  "<?x v=\">\" ?>"};
  const char* pieces[] = {"<a>",  "</a>",         "<b x=\"1\" y='>'>", "</b>",           "<c/>",
                          "text", "<!-- <a> -->", "<![CDATA[</a>]]>",  "<?p v=\"1\" ?>", "\xE2\x82\xAC"};
  // The fixed seed builds the same 100000 documents on every run, so a failure can be reproduced.
  std::mt19937 random(19);
  int accepted = 0, parsed = 0;
  for (int round = 0; round < 100000; ++round) {
    // Nested pieces of a well-formed document, closed in order.
    std::string text = "<r>";
    std::vector<std::string> open;
    for (int i = (int)(random() % 30); i > 0; --i) {
      const std::string piece = pieces[random() % (sizeof(pieces) / sizeof(pieces[0]))];
      // An opening piece pushes its end tag. Any end-tag piece writes the innermost open end tag,
      // or is dropped when nothing is open, so the nesting stays balanced before tokens are
      // inserted.
      if (piece == "<a>" || piece.compare(0, 2, "<b") == 0) open.push_back(piece == "<a>" ? "</a>" : "</b>");
      if (piece[1] == '/') {
        if (open.empty()) continue;
        text += open.back();
        open.pop_back();
        continue;
      }
      text += piece;
    }
    while (!open.empty()) {
      text += open.back();
      open.pop_back();
    }
    text += "</r>";
    // Zero to two tokens go in at random byte offsets, which may break the document or split a
    // character.
    for (int i = (int)(random() % 3); i > 0; --i)
      text.insert(random() % (text.size() + 1), tokens[random() % (sizeof(tokens) / sizeof(tokens[0]))]);
    int deepest = 0;
    if (!StateMarkupAcceptable(text.c_str(), &deepest)) continue;
    ++accepted;
    TiXmlDocument doc;
    doc.Parse(text.c_str());
    // Text the check accepts but the parser rejects is skipped. Only text both of them accept must
    // agree on depth.
    if (doc.Error()) continue;
    ++parsed;
    ASSERT_EQ(TreeDepth(&doc), deepest) << text;
  }
  // These bounds keep the test meaningful: over 30000 documents must pass the check, and over 90%
  // of those must parse.
  EXPECT_GT(accepted, 30000);
  EXPECT_GT(parsed, accepted * 9 / 10);
}
