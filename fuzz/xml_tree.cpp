// Documents through the XML reader and the tree builder, in the document
// (as a page's parser, fed in chunks cut at seams) and in target mode (the
// whole document, or the element of an id the input picks, fed whole and
// cut): the trees keep their links and depth bounds, a cut feed builds the
// tree the whole feed builds, and freeing them gives every namespace count
// and the budget back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/doctree/document/markup_document.h"
#include "core/doctree/document/markup_document_xml.h"
#include "core/doctree/xml/xml_tree_builder.h"
#include "core/url/resource/content_codes.h"
#include "core/xml/xml_reader.h"
#include "fuzz/markup_fuzz.h"

namespace {

using fuzz::Check;

// Every node: its depth, type, namespace, name, attribute count and text.
std::string Dump(const MarkupNode* top) {
  std::string out;
  const TreeNode* end = top->NextAfterSubtree();
  const int32_t base = top->Depth();
  for (const TreeNode* walk = top; walk && walk != end; walk = walk->Next()) {
    const auto* node = static_cast<const MarkupNode*>(walk);
    out += std::to_string(node->Depth() - base) + " " + std::to_string(node->Type()) + " " +
           std::to_string(node->NamespaceIndex());
    if (const uni_char* name = node->IsElement() ? node->GetTagName() : nullptr)
      for (; *name; ++name) out.push_back(static_cast<char>(*name & 0x7F));
    out += " " + std::to_string(node->CountElementAttributes());
    if (node->IsText()) {
      const uni_char* text = node->GetTextData();
      for (int32_t i = 0; text && i < node->GetOwnTextLength(); ++i) out.push_back(static_cast<char>(text[i] & 0x7F));
    }
    out += "\n";
  }
  return out;
}

class KeptTarget : public XmlBuildTarget {
 public:
  ~KeptTarget() override {
    if (tree) MarkupNode::DeleteSubtree(tree);
  }
  Status Deliver(MarkupNode* node) override {
    Check(!tree && delivered == 0 && not_found == 0);
    Check(!node || !node->ParentNode());
    tree = node;
    ++delivered;
    return STATUS_OK;
  }
  Status NotFound() override {
    Check(delivered == 0 && not_found == 0);
    ++not_found;
    return STATUS_OK;
  }
  MarkupNode* tree = nullptr;
  int32_t delivered = 0;
  int32_t not_found = 0;
};

// The parse of the segments into a target-mode builder; the dump of what
// it delivered, "not found", or "failed".
std::string TargetParse(MarkupDocument* document, const std::vector<fuzz::TextSegment>& segments,
                        const uni_char* id) {
  KeptTarget target;
  Own<XmlTreeBuilder> builder;
  Own<XmlReader> reader;
  Check(XmlTreeBuilder::Make(&builder, document, &target, id) == STATUS_OK);
  Check(XmlReader::Make(&reader, nullptr, nullptr, builder.get(), XmlUrl(), XmlReaderServices()) == STATUS_OK);
  std::u16string pending;
  for (size_t i = 0; i < segments.size(); ++i) {
    pending.append(segments[i].start, segments[i].length);
    const bool more = i + 1 < segments.size();
    int32_t consumed = 0;
    Check(reader->Feed(pending.data(), static_cast<int32_t>(pending.size()), more, &consumed) == STATUS_OK);
    while (reader->NeedsContinue()) {
      pending.erase(0, static_cast<size_t>(consumed));
      Check(reader->Feed(pending.data(), static_cast<int32_t>(pending.size()), more, &consumed) == STATUS_OK);
    }
    pending.erase(0, static_cast<size_t>(consumed));
  }
  if (reader->IsFailed()) return "failed";
  Check(reader->IsFinished());
  if (target.not_found) return "not found";
  Check(target.delivered == 1);
  if (!target.tree) return "none";
  fuzz::CheckMarkupTree(target.tree);
  return Dump(target.tree);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::RunMarkupInput(data, size, [&](const std::u16string& text) {
    const auto segments = fuzz::CutAtSeams<fuzz::TextSegment>(text, data);
    const std::vector<fuzz::TextSegment> whole = {{text.data(), static_cast<uint32_t>(text.size())}};
    {
      // As a page's parser.
      XmlReaderParserMaker maker;
      MarkupDocument document(nullptr, nullptr, nullptr, nullptr);
      DocumentLoadInfo info;
      info.content_kind = (data[0] & 6) == 2 ? CONTENT_SVG : (data[0] & 6) == 4 ? CONTENT_WML : CONTENT_XML;
      document.SetLoadInfo(info);
      document.SetXmlParserMaker(&maker);
      std::u16string pending;
      for (size_t i = 0; i < segments.size(); ++i) {
        pending.append(segments[i].start, segments[i].length);
        bool needs_more = false;
        const int32_t left = document.LoadData(UrlHandle(), pending.data(), static_cast<int32_t>(pending.size()),
                                               &needs_more, i + 1 < segments.size(), 0);
        Check(left >= 0 && static_cast<size_t>(left) <= pending.size());
        pending.erase(0, pending.size() - static_cast<size_t>(left));
      }
      if (document.Root()) fuzz::CheckMarkupTree(document.Root());
    }
    {
      // For a target: the whole document, or the element of an id the
      // input names ("a" to "d").
      MarkupDocument owner(nullptr, nullptr, nullptr, nullptr);
      const char16_t ids[][2] = {u"a", u"b", u"c", u"d"};
      const uni_char* id = (data[0] & 8) ? ids[(data[0] >> 4) & 3] : nullptr;
      const std::string fed_whole = TargetParse(&owner, whole, id);
      const std::string fed_cut = TargetParse(&owner, segments, id);
      Check(fed_whole == fed_cut);
    }
  });
}
