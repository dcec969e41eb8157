// Random result event streams into the xml, html and text writers and the
// document sink. The xml writer's output always parses, and where the
// document sink takes the same events, its tree is the tree of parsing
// that output. The first byte picks the sheet's settings.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/xml/output/xslt_document_sink.h"
#include "core/xml/output/xslt_html_writer.h"
#include "core/xml/output/xslt_output_buffer.h"
#include "core/xml/output/xslt_result_tree.h"
#include "core/xml/output/xslt_text_writer.h"
#include "core/xml/output/xslt_xml_writer.h"
#include "core/xml/testing/xslt_output_testing.h"
#include "fuzz/fuzz_support.h"

namespace {

Own<XsltResultTree> ParseIntoTree(const std::u16string& text, bool* parsed) {
  Own<XsltResultTree> tree = XsltResultTree::Make();
  fuzz::Check(tree != nullptr);
  Own<XmlReader> reader;
  fuzz::Check(XmlReader::Make(&reader, nullptr, nullptr, tree.get(), XmlUrl(), XmlReaderServices()) == STATUS_OK);
  int32_t consumed = 0;
  fuzz::Check(reader->Feed(text.data(), static_cast<int32_t>(text.size()), false, &consumed) == STATUS_OK);
  *parsed = reader->IsFinished() && !reader->IsFailed();
  return tree;
}

std::u16string LineEndsRead(const std::u16string& text) {
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == 0x85 || text[i] == 0x2028) {
      out += u'\n';
    } else if (text[i] != u'\r') {
      out += text[i];
    } else if (i + 1 >= text.size() || text[i + 1] != u'\n') {
      out += u'\n';
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  XsltTestSheet sheet;
  sheet.settings.omit_xml_declaration = data[0] & 1;
  if (data[0] & 2) sheet.cdata.insert(u"c");
  if (data[0] & 4) sheet.settings.doctype_system = u"d.dtd";
  if (data[0] & 8) sheet.settings.doctype_public = u"-//P";
  if (data[0] & 16) sheet.settings.version = u"1.1";
  const bool unescaped = data[0] & 32;
  const std::vector<XsltTestEvent> events = XsltTestEventsFromBytes(data + 1, size - 1, unescaped);

  XsltStringTarget xml_target;
  XsltOutputBuffer xml_buffer(&xml_target);
  XsltXmlWriter xml(&sheet, &xml_buffer, data[0] & 64);
  const Status written = XsltPlay(&xml, events);
  fuzz::Check(written == STATUS_OK || written == STATUS_ERROR);

  XsltTestHtmlNames names;
  XsltStringTarget html_target;
  XsltOutputBuffer html_buffer(&html_target);
  XsltHtmlWriter html(&sheet, &names, &html_buffer);
  fuzz::Check(XsltPlay(&html, events) == STATUS_OK);

  XsltStringTarget text_target;
  XsltOutputBuffer text_buffer(&text_target);
  XsltTextWriter text(&text_buffer);
  fuzz::Check(XsltPlay(&text, events) == STATUS_OK);

  Own<XsltResultTree> built = XsltResultTree::Make();
  fuzz::Check(built != nullptr);
  XsltDocumentSink sink(&sheet, nullptr, nullptr, nullptr);
  fuzz::Check(sink.Start(XmlUrl(), built.get(), XmlReaderServices()) == STATUS_OK);
  const Status made = XsltPlay(&sink, events);
  fuzz::Check(made == STATUS_OK || made == STATUS_ERROR);

  if (written != STATUS_OK || unescaped) return 0;
  bool parsed = false;
  Own<XsltResultTree> reparsed = ParseIntoTree(xml_target.Text(), &parsed);
  fuzz::Check(parsed);
  // Line ends compared as a parse reads them; our scanner reads line ends
  // in processing instructions its own way (a carriage return or an XML
  // 1.1 line end is kept), so results with one there are not compared.
  bool pi_line_end = false;
  for (const XsltTestEvent& event : events)
    if (event.kind == 'P' && event.text.find_first_of(u"\r\u0085\u2028") != std::u16string::npos) pi_line_end = true;
  if (made == STATUS_OK && !pi_line_end) {
    fuzz::Check(LineEndsRead(XsltTestDump(built.get(), built->GetRoot(0), true)) ==
                LineEndsRead(XsltTestDump(reparsed.get(), reparsed->GetRoot(0), true)));
  }
  return 0;
}
