// Byte-coded trees with hostile texts written as XML with and without a
// charset, pretty printing, CDATA splitting and XML 1.1, then parsed again:
// either a failure with one of the reasons 1 to 4, or text that parses to
// as many elements and attributes as the tree has and, unless pretty
// printed, to the tree's character data exactly.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/xml/serialize/xml_tree_serializer.h"
#include "core/xml/xml_content_sink.h"
#include "core/xml/xml_reader.h"
#include "core/xml/testing/xml_test_url.h"
#include "core/xml/xml_snippet.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/xml_tree_bytes.h"

namespace {

using xml_tree_double::Node;

void CountTree(const Node* node, int64_t* elements, int64_t* attributes) {
  std::vector<const Node*> stack = {node};
  while (!stack.empty()) {
    const Node* at = stack.back();
    stack.pop_back();
    if (at->kind == XmlTreeCursor::KIND_ELEMENT) {
      ++*elements;
      *attributes += static_cast<int64_t>(at->attributes.size());
    }
    for (const auto& child : at->children) stack.push_back(child.get());
  }
}

// Declarations are attributes to the snippet; they are not counted.
void CountSnippet(const XmlSnippetNode* root, int64_t* elements, int64_t* attributes) {
  std::vector<const XmlSnippetNode*> stack = {root};
  while (!stack.empty()) {
    const XmlSnippetNode* at = stack.back();
    stack.pop_back();
    if (at->kind != XmlSnippetNode::KIND_ELEMENT) continue;
    if (at != root) ++*elements;
    for (int32_t i = 0; const XmlSnippetAttribute* attribute = at->AttributeAt(i); ++i)
      if (!attribute->name.IsXmlnsNamespace()) ++*attributes;
    for (int32_t i = 0; const XmlSnippetNode* child = at->Child(i); ++i) stack.push_back(child);
  }
}

// The tree's texts and CDATA sections end to end, in document order.
std::u16string TreeText(const Node* node) {
  std::u16string out;
  std::vector<const Node*> stack = {node};
  while (!stack.empty()) {
    const Node* at = stack.back();
    stack.pop_back();
    if (at->kind == XmlTreeCursor::KIND_TEXT || at->kind == XmlTreeCursor::KIND_CDATA) out += at->text;
    for (auto child = at->children.rbegin(); child != at->children.rend(); ++child) stack.push_back(child->get());
  }
  return out;
}

class TextSink : public XmlContentSink {
 public:
  TextSink() : XmlContentSink(nullptr) {}
  Status Characters(CharactersKind, const uni_char* data, int32_t length) override {
    text.append(data, static_cast<size_t>(length));
    return STATUS_OK;
  }
  std::u16string text;
};

// The character data a reader finds in the text; false when it refuses it.
bool ReadText(const TextBuffer& written, std::u16string* out) {
  TextSink sink;
  Own<XmlContentSinkAdapter> adapter;
  fuzz::Check(XmlContentSinkAdapter::Make(&adapter, &sink, nullptr) == STATUS_OK);
  Own<XmlReader> reader;
  fuzz::Check(XmlReader::Make(&reader, nullptr, nullptr, adapter.get(), XmlUrl(), XmlReaderServices()) == STATUS_OK);
  const uni_char* rest = written.CStr();
  int32_t length = written.Length();
  for (int rounds = 0; rounds < 100000; ++rounds) {
    int32_t consumed = 0;
    fuzz::Check(reader->Feed(rest, length, false, &consumed) == STATUS_OK);
    if (consumed > 0 && consumed <= length) {
      rest += consumed;
      length -= consumed;
    }
    if (reader->IsFinished() || reader->IsFailed() || reader->IsOutOfMemory()) break;
  }
  *out = sink.text;
  return reader->IsFinished() && !reader->IsFailed();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static XmlTestCharsets* charsets = new XmlTestCharsets;
  (void)charsets;
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  Node document;
  fuzz::XmlTreeBytes(data + 1, size - 1).Build(&document);
  const int32_t version = flags & 1;
  XmlDeclInfo info;
  fuzz::Check(info.SetXmlDeclaration(version ? XmlDeclInfo::VERSION_1_1 : XmlDeclInfo::VERSION_1_0,
                                     XmlDeclInfo::STANDALONE_NOT_GIVEN, nullptr) == STATUS_OK);
  XmlSerializerOptions options;
  options.declaration = &info;
  options.pretty_print = flags & 2;
  options.split_cdata_sections = !(flags & 4);
  options.encoding_name = flags & 8 ? "us-ascii" : flags & 16 ? "iso-8859-1" : nullptr;
  options.decimal_character_references = flags & 32;
  options.write_xml_space = flags & 64;
  options.line_width = flags & 128 ? 10 : 80;

  TextBuffer text;
  Own<XmlTreeSerializer> serializer;
  fuzz::Check(XmlTreeSerializer::Create(&serializer, &text) == STATUS_OK);
  fuzz::Check(serializer->Configure(options) == STATUS_OK);
  const Status status =
      serializer->SerializeNode(nullptr, nullptr, MakeOwn<xml_tree_double::Cursor>(&document, version), nullptr);
  if (status != STATUS_OK) {
    fuzz::Check(status == STATUS_ERROR);
    const int32_t reason = serializer->GetErrorCode();
    fuzz::Check(reason >= 1 && reason <= 4);
    return 0;
  }
  fuzz::Check(serializer->GetErrorCode() == 0);
  // Our own output always reads back.
  XmlSnippet snippet;
  fuzz::Check(snippet.Parse(text.CStr(), text.Length()) == STATUS_OK);
  int64_t elements = 0, attributes = 0, read_elements = 0, read_attributes = 0;
  CountTree(&document, &elements, &attributes);
  CountSnippet(&snippet.Content()->root, &read_elements, &read_attributes);
  fuzz::Check(read_elements == elements);
  // xml:space may be added where the tree's state asks for it.
  fuzz::Check(read_attributes >= attributes && read_attributes <= attributes + elements);
  if (options.pretty_print) return 0;
  std::u16string read;
  fuzz::Check(ReadText(text, &read));
  fuzz::Check(read == TreeText(&document));
  return 0;
}

