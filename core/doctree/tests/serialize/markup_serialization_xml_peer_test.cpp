// XML documents written back by SerializeMarkup in XML mode: python3
// lxml's canonical form of our text equals its canonical form of the
// source, for the corpus files and small documents of namespaces,
// prefixes, CDATA, comments, processing instructions and escapes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/strings/text_buffer.h"
#include "core/doctree/document/markup_document_xml.h"
#include "core/doctree/tests/doctree_fixture.h"
#include "core/doctree/tests/document_page_doubles.h"
#include "core/url/resource/content_codes.h"
#include "testing/one_shot_oracle.h"

namespace {

// The lead byte gives the number of bytes that follow, and the mask 0x3F >> extra clears its
// length bits. For C3 A9 extra is 1, the mask 0x1F leaves 3, and 3 << 6 with 0x29 gives 0xE9. The
// input is expected to be well-formed UTF-8; a sequence cut off by the end of the text just stops
// there.
std::u16string FromUtf8(const std::string& text) {
  std::u16string out;
  for (size_t i = 0; i < text.size();) {
    uint32_t c = static_cast<uint8_t>(text[i]);
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (extra) c &= 0x3F >> extra;
    ++i;
    for (; extra > 0 && i < text.size(); --extra, ++i) c = (c << 6) | (text[i] & 0x3F);
    // A code point above 0xFFFF takes two UTF-16 units. For 0x1F600 the rest is 0xF600, which
    // splits into D83D and DE00.
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

// The way back from FromUtf8, taking the length instead of looking for a terminator.
std::string ToUtf8(const uni_char* text, int length) {
  std::string out;
  for (int i = 0; i < length; ++i) {
    uint32_t c = text[i];
    // A high surrogate is joined with the unit after it, which the inner ++i consumes: D83D and
    // DE00 give 0x1F600 again. One at the very end has no partner and is encoded as a single unit.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < length)
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    // The limits are the largest values that fit one, two and three bytes. 0xE9 falls in the
    // second case and becomes C3 A9.
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Prints "same" or "differs" for each pair of files srcN.xml / oursN.xml,
// with both canonical forms when they differ.
constexpr const char* C14N_SCRIPT = R"PY(
import sys, os
from lxml import etree
folder = sys.argv[1]
def c14n(data):
    parser = etree.XMLParser(resolve_entities=True, no_network=True, strip_cdata=True)
    return etree.tostring(etree.fromstring(data, parser).getroottree(), method='c14n')
index = 0
while os.path.exists(os.path.join(folder, 'src%d.xml' % index)):
    src = open(os.path.join(folder, 'src%d.xml' % index), 'rb').read()
    ours = open(os.path.join(folder, 'ours%d.xml' % index), 'rb').read()
    index += 1
    try:
        a = c14n(src)
        b = c14n(ours)
    except Exception as error:
        print('differs %s' % str(error).replace('\n', ' '))
        continue
    print('same' if a == b else 'differs %r | %r' % (a, b))
)PY";

// Canonical XML evens out quote style, attribute order, empty-element tags and CDATA wrappers.
// What has to survive for these documents is the content: names with their namespaces, values,
// texts, comments and instructions.
const char* const INLINE_DOCUMENTS[] = {
    "<r xmlns='urn:a' xmlns:b='urn:b'><b:x b:at='1' plain='2'>t</b:x><y/></r>",
    "<r><![CDATA[a < b && c]]><!-- note --><?pi data?>tail &amp; &lt;x&gt; &quot;q&quot;</r>",
    "<r a='x &amp; y' b='&lt;z&gt;' c=\"it's\" d='say \"hi\"'><e/><f>  spaced  </f></r>",
    "<doc xml:lang='en'><p:q xmlns:p='urn:p'><p:r/></p:q><s xmlns=''/></doc>",
};

class MarkupSerializationXmlPeerTest : public doctree_test::DoctreeUrlFixture {};

TEST_F(MarkupSerializationXmlPeerTest, CanonicalFormsOfOurXmlEqualTheSources) {
  // The inline documents take the first indexes, 0 to 3. The corpus files follow in whatever order
  // the directory iterator yields them.
  std::vector<std::string> sources(std::begin(INLINE_DOCUMENTS), std::end(INLINE_DOCUMENTS));
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(NIMBO_TEST_DATA) / "xml_corpus")) {
    // Binary mode and the copy through rdbuf keep the file's bytes as they are, line ends
    // included.
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    sources.push_back(bytes.str());
  }
  std::map<std::string, std::string> files;
  // The maker is shared by the pages and declared outside the loop, so it outlives each of them.
  XmlReaderParserMaker maker;
  for (size_t i = 0; i < sources.size(); ++i) {
    document_test::KindPage page(CONTENT_XML, &maker);
    page.Load(FromUtf8(sources[i]), {});
    // Checked before the root is used; the printed index tells which document failed to load.
    ASSERT_NE(page.document.Root(), nullptr) << i;
    TextBuffer buffer;
    // The root node itself is not written, only what lies under it, in XML mode.
    page.document.Root()->SerializeMarkup(&buffer, false, false, nullptr, true);
    // The names count up from 0 without a gap, because the script stops at the first index for
    // which it finds no source file.
    files["src" + std::to_string(i) + ".xml"] = sources[i];
    files["ours" + std::to_string(i) + ".xml"] = ToUtf8(buffer.CStr(), buffer.Length());
  }
  nimbo_testing::OneShotOracle oracle;
  // All pairs go to Python in a single run once every document has been written back.
  ASSERT_TRUE(oracle.RunPython(C14N_SCRIPT, files)) << oracle.Error();
  std::istringstream lines(oracle.Output());
  std::string line;
  size_t index = 0;
  // The script prints one line for each pair and takes line feeds out of error messages, so the
  // number of the line is the number of the document.
  for (; std::getline(lines, line); ++index) {
    EXPECT_EQ(line, "same") << "document " << index << ": "
                            << files["ours" + std::to_string(index) + ".xml"];
  }
  // Without this check a script that printed nothing, or stopped early, would pass, as the loop
  // compares only the lines that are there.
  EXPECT_EQ(index, sources.size());
}

}  // namespace
