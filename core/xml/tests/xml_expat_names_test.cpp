// Name characters of XML 1.0 against expat's, for every BMP code point:
// "<X/>" parses when X starts a name, "<aXb/>" when X goes on one (the "b"
// keeps white space, which ends the name, from passing as a name character).
#include <gtest/gtest.h>
#include <expat.h>

#include <cstdint>
#include <string>

#include "core/xml/xml_char_classes.h"

namespace {

std::string Utf8(uint32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

bool ExpatAccepts(const std::string& document) {
  XML_Parser parser = XML_ParserCreate("UTF-8");
  bool ok = XML_Parse(parser, document.data(), static_cast<int>(document.size()), 1) == XML_STATUS_OK;
  XML_ParserFree(parser);
  return ok;
}

TEST(XmlExpatNamesTest, NameCharactersAgreeWithExpatForEveryBmpCodePoint) {
  int32_t starts = 0;
  int32_t names = 0;
  for (uint32_t c = 1; c <= 0xFFFF; ++c) {
    // A surrogate is no character and has no UTF-8 form.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    std::string x = Utf8(c);
    bool start = XmlIsNameStartChar(XML_VERSION_10, c);
    bool name = XmlIsNameChar(XML_VERSION_10, c);
    EXPECT_EQ(start, ExpatAccepts("<" + x + "/>")) << std::hex << c;
    EXPECT_EQ(name, ExpatAccepts("<a" + x + "b/>")) << std::hex << c;
    starts += start;
    names += name;
  }
  // Letters, "_" and ":" start names; digits, combining marks and extenders
  // only go on them.
  EXPECT_GT(starts, 30000);
  EXPECT_GT(names, starts);
}

}  // namespace
