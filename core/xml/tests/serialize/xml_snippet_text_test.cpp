// A snippet written as text and as bytes, and read back.
#include <gtest/gtest.h>

#include <string>

#include "core/base/records/chunked_buffer.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/xml/testing/xml_test_url.h"
#include "core/xml/xml_snippet.h"

namespace {

// The local name comes first and the other two default to null, so that a plain element is
// Name(u"a"); SetShallow takes them in the order uri, prefix, local.
struct Name : XmlPrefixedName {
  explicit Name(const uni_char* local, const uni_char* uri = nullptr, const uni_char* prefix = nullptr) {
    SetShallow(uri, prefix, local);
  }
};

std::u16string Text(XmlSnippet* snippet, bool declaration, const char* encoding, bool pretty) {
  TextBuffer text;
  EXPECT_EQ(snippet->ToXmlText(&text, declaration, encoding, pretty), STATUS_OK);
  return std::u16string(text.CStr(), static_cast<size_t>(text.Length()));
}

class XmlSnippetTextTest : public ::testing::Test {
 protected:
  XmlTestCharsets charsets_;
};

TEST_F(XmlSnippetTextTest, ABuiltSnippetIsWrittenWithItsDeclarationAndKeptWhiteSpace) {
  XmlSnippet snippet;
  ASSERT_EQ(snippet.OpenElement(Name(u"a")), STATUS_OK);
  ASSERT_EQ(snippet.OpenElement(Name(u"b")), STATUS_OK);
  snippet.CloseElement();
  ASSERT_EQ(snippet.AddText(u"x", -1, XmlSnippet::MODE_COLLAPSE), STATUS_OK);
  ASSERT_EQ(snippet.OpenElement(Name(u"pre")), STATUS_OK);
  ASSERT_EQ(snippet.AddText(u"  two  spaces ", -1, XmlSnippet::MODE_PRESERVE), STATUS_OK);
  snippet.CloseElement();
  // Set after "pre" was closed, so the attribute lands on "a", the element still open, although
  // "a" already has content.
  ASSERT_EQ(snippet.SetAttribute(Name(u"v"), u"\u00e9\"", XmlSnippet::MODE_PRESERVE), STATUS_OK);
  snippet.CloseElement();
  EXPECT_EQ(Text(&snippet, true, nullptr, false),
            u"<?xml version=\"1.0\"?><a v=\"\u00e9&quot;\"><b/>x<pre xml:space=\"preserve\">  two  spaces </pre></a>");
  EXPECT_EQ(Text(&snippet, true, "us-ascii", false),
            u"<?xml version=\"1.0\" encoding=\"us-ascii\"?><a v=\"&#xe9;&quot;\"><b/>x<pre xml:space=\"preserve\">"
            u"  two  spaces </pre></a>");
  // Pretty printing puts "x" on a line of its own but adds nothing inside "pre", where white space
  // is content.
  EXPECT_EQ(Text(&snippet, false, nullptr, true),
            u"<a v=\"\u00e9&quot;\">\n  <b/>\n  x\n  <pre xml:space=\"preserve\">  two  spaces </pre>\n</a>\n");
}

TEST_F(XmlSnippetTextTest, BytesComeInTheNamedCharsetAndReadBackAsTheSameSnippet) {
  XmlSnippet snippet;
  ASSERT_EQ(snippet.Parse(u"<m xmlns='urn:d'><t>caf\u00e9 \u20ac</t></m>", -1), STATUS_OK);
  ChunkedBuffer bytes;
  ASSERT_EQ(snippet.ToEncodedBytes(&bytes, true, "iso-8859-1", false), STATUS_OK);
  uint8_t* flat = bytes.Flatten(false);
  ASSERT_NE(flat, nullptr);
  // Copied by length before CoreFree releases the flat block, which is the caller's to free.
  const std::string written(reinterpret_cast<char*>(flat), bytes.Length());
  CoreFree(flat);
  EXPECT_EQ(written, "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><m xmlns=\"urn:d\"><t>caf\xE9 &#x20ac;</t></m>");
  XmlSnippet read;
  // With no charset given in the call, the declaration in the bytes has to name it: the lone byte
  // E9 would not be valid UTF-8.
  ASSERT_EQ(read.ParseBytes(bytes, nullptr), STATUS_OK);
  EXPECT_EQ(Text(&read, false, nullptr, false), Text(&snippet, false, nullptr, false));

  ChunkedBuffer none;
  // Bytes need a charset to be written in: a null name and an unknown one both fail and leave the
  // buffer empty, so one buffer serves both checks.
  EXPECT_EQ(snippet.ToEncodedBytes(&none, false, nullptr, false), STATUS_ERROR);
  EXPECT_EQ(snippet.ToEncodedBytes(&none, false, "no-such-charset", false), STATUS_ERROR);
  EXPECT_EQ(none.Length(), 0u);
}

TEST_F(XmlSnippetTextTest, ALongTextCrossesChunksWhole) {
  XmlSnippet snippet;
  std::u16string text;
  // 3000 rounds of a two-byte and a four-byte UTF-8 character make 18000 bytes. A chunk may end
  // inside a character, and its parts must still join when read back.
  for (int i = 0; i < 3000; ++i) text += u"\u00e9\U0001F600";
  ASSERT_EQ(snippet.OpenElement(Name(u"t")), STATUS_OK);
  ASSERT_EQ(snippet.AddText(text.c_str(), static_cast<int32_t>(text.size()), XmlSnippet::MODE_PRESERVE), STATUS_OK);
  snippet.CloseElement();
  ChunkedBuffer bytes;
  ASSERT_EQ(snippet.ToEncodedBytes(&bytes, false, "utf-8", false), STATUS_OK);
  XmlSnippet read;
  ASSERT_EQ(read.ParseBytes(bytes, "utf-8"), STATUS_OK);
  EXPECT_EQ(Text(&read, false, nullptr, false), Text(&snippet, false, nullptr, false));
}

TEST_F(XmlSnippetTextTest, OutOfMemoryLeavesNoBytes) {
  XmlSnippet snippet;
  ASSERT_EQ(snippet.Parse(u"<m a='1'><t>caf\u00e9</t><t/></m>", -1), STATUS_OK);
  const uint64_t runs = SweepAllocationFailures([&] {
    // Made anew in each run, so that a length of 0 after a failure speaks of that run alone. The
    // parse above stays outside the sweep, which leaves the writing as the part under test.
    ChunkedBuffer bytes;
    const Status status = snippet.ToEncodedBytes(&bytes, true, "us-ascii", true);
    if (status != STATUS_OK) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      EXPECT_EQ(bytes.Length(), 0u);
    }
  });
  EXPECT_GT(runs, 3u);
}

}  // namespace
