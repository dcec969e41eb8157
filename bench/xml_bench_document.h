// The 50 MB generated document the XML benchmarks share (fixed seed: nested
// elements with 0 to 6 attributes, text, references, comments, CDATA
// sections), how it is cut into pieces and fed to a reader, and the build
// target that keeps the tree the XML tree builder makes of it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/base/strings/utf_convert.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/xml/xml_tree_builder.h"
#include "core/xml/xml_reader.h"

namespace xml_bench {

constexpr size_t kDocumentBytes = 50u << 20;
constexpr size_t kPiece = 64u << 10;
constexpr size_t kNetworkPiece = 1460;

inline void AppendName(std::mt19937& random, std::string* out) {
  static const char* const kNames[] = {"item", "title", "p", "section", "a", "span", "entry", "data", "x", "link"};
  *out += kNames[random() % 10];
}

inline std::string Generate(size_t bytes, uint32_t seed) {
  std::mt19937 random(seed);
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root xmlns:q=\"urn:q\">\n";
  std::vector<std::string> open;
  while (out.size() < bytes) {
    uint32_t pick = random() % 100;
    if (pick < 30 && open.size() < 40) {
      std::string name;
      AppendName(random, &name);
      out += "<" + name;
      int attributes = static_cast<int>(random() % 7);
      for (int i = 0; i < attributes; ++i) {
        out += i == 3 ? " q:k" : " k";
        out += static_cast<char>('0' + i);
        out += "=\"value ";
        out += std::to_string(random() % 100000);
        if (random() % 4 == 0) out += " &amp; more";
        out += "\"";
      }
      if (random() % 5 == 0) {
        out += "/>";
      } else {
        out += ">";
        open.push_back(name);
      }
    } else if (pick < 55 && !open.empty()) {
      out += "</" + open.back() + ">\n";
      open.pop_back();
    } else if (pick < 85) {
      out += "Some text of a page, with words \xC3\xA9t\xC3\xA9 and \xE4\xB8\xAD\xE6\x96\x87 ";
      if (random() % 3 == 0) out += "&lt;tag&gt; &#x41;&#66; ";
    } else if (pick < 92) {
      out += "<!-- a comment -->";
    } else {
      out += "<![CDATA[raw <text> & more]]>";
    }
  }
  while (!open.empty()) {
    out += "</" + open.back() + ">";
    open.pop_back();
  }
  out += "</root>\n";
  return out;
}

inline const std::string& Document() {
  static const std::string document = Generate(kDocumentBytes, 20);
  return document;
}

// Where a piece of UTF-8 may end: before a lead byte, never inside one.
inline size_t PieceEnd(const std::string& bytes, size_t at, size_t piece) {
  size_t end = std::min(bytes.size(), at + piece);
  while (end < bytes.size() && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80) --end;
  return end;
}

// Keeps the delivered tree for the caller to count and free.
class KeptTree : public XmlBuildTarget {
 public:
  Status Deliver(MarkupNode* node) override {
    tree = node;
    return STATUS_OK;
  }
  Status NotFound() override { return STATUS_OK; }
  MarkupNode* tree = nullptr;
};

// The document decoded piece by piece into pending (room for two pieces)
// and fed to the reader; what the reader did not take is offered again, in
// front of the next piece.
inline void FeedInPieces(XmlReader* reader, const std::string& document, size_t piece, uni_char* pending) {
  int32_t held = 0;
  for (size_t at = 0; at < document.size() && !reader->IsFailed();) {
    const size_t end = PieceEnd(document, at, piece);
    held += DecodeUtf8(document.data() + at, static_cast<int>(end - at), pending + held);
    at = end;
    int32_t consumed = 0;
    do {
      (void)reader->Feed(pending, held, at < document.size(), &consumed);
      std::memmove(pending, pending + consumed, static_cast<size_t>(held - consumed) * sizeof(uni_char));
      held -= consumed;
    } while (reader->NeedsContinue());
  }
}

}  // namespace xml_bench
