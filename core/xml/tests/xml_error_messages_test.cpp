/*
 * Checks the texts and specification references that XmlGetErrorText and XmlErrorMessage give for
 * an error code. One test compares chosen codes in full, and the other walks the codes from 0 to
 * XML_ERROR_TOO_LONG to see which fall back to the default message.
 */
#include "core/xml/xml_error_messages.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Turns a null pointer into a visible string, so that a missing anchor can stand in the table and
// results compare by content, not by address.
std::u16string Text(const uni_char* text) { return text ? text : u"(none)"; }

TEST(XmlErrorMessagesTest, ReferencesOfCodes) {
  struct Case {
    int32_t code;
    const uni_char* message;
    const uni_char* base;
    const uni_char* anchor;
  };
  const uni_char* xml = u"http://www.w3.org/TR/xml/";
  const uni_char* names = u"http://www.w3.org/TR/xml-names11/";
  // Codes 18 and 21 share a message and differ only in their anchor. Codes outside the table, here
  // 99 and -1, get the same default as 48 and 49.
  const Case cases[] = {
      {0, u"invalid syntax", xml, u"(none)"},
      {18, u"invalid content model in element type declaration", xml, u"NT-contentspec"},
      {21, u"invalid content model in element type declaration", xml, u"NT-seq"},
      {47, u"mismatched end-tag", xml, u"(none)"},
      {48, u"validity error", xml, u"(none)"},
      {49, u"validity error", xml, u"(none)"},
      {56, u"external general parsed entity is not well-formed", xml, u"NT-extParsedEnt"},
      {60, u"invalid xml-stylesheet processing instruction: duplicate PseudoAtt name",
       u"http://www.w3.org/TR/xml-stylesheet/", u"NT-PseudoAtt"},
      {61, u"well-formedness constraint: no < in attribute values", xml, u"CleanAttrVals"},
      {74, u"incorrect use of reserved namespace prefix", names, u"xmlReserved"},
      {75, u"external entity has text declaration specifying later XML version than document entity's XML "
           u"declaration",
       u"http://www.w3.org/TR/xml11/", u"sec-version-info"},
      {99, u"validity error", xml, u"(none)"},
      {-1, u"validity error", xml, u"(none)"},
  };
  for (const Case& test : cases) {
    const uni_char* message = nullptr;
    const uni_char* base = nullptr;
    // Starts as a real string so that a code without an anchor passes only if the call writes
    // null.
    const uni_char* anchor = u"unset";
    int32_t length = XmlGetErrorText(test.code, &message, &base, &anchor);
    EXPECT_EQ(Text(message), test.message) << test.code;
    EXPECT_EQ(length, static_cast<int32_t>(std::u16string(test.message).size())) << test.code;
    EXPECT_EQ(Text(base), test.base) << test.code;
    EXPECT_EQ(Text(anchor), test.anchor) << test.code;
    EXPECT_EQ(Text(XmlErrorMessage(test.code)), test.message) << test.code;
  }
}

TEST(XmlErrorMessagesTest, EveryCodeUpToTheLimitsHasAMessageOfItsOwnBut48And49) {
  // Gathers the codes that yield the default message. Two codes may still share another message,
  // as 18 and 21 do.
  std::set<int32_t> defaults;
  for (int32_t code = 0; code <= XML_ERROR_TOO_LONG; ++code) {
    if (std::u16string(XmlErrorMessage(code)) == u"validity error") defaults.insert(code);
  }
  EXPECT_EQ(defaults, (std::set<int32_t>{48, 49}));
}

}  // namespace
