// Trees for the serializer's and the replayer's fuzz targets, built from the
// input's bytes: one root element holding elements (some namespaced),
// attributes, texts, CDATA sections, comments and processing instructions,
// their texts made of what escaping must get right ("]]>", "--", "?>",
// quotes, carriage returns, controls, lone surrogates, characters a
// charset lacks).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/xml/testing/xml_tree_double.h"

namespace fuzz {

class XmlTreeBytes {
 public:
  XmlTreeBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool More() const { return at_ < size_; }
  uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }

  std::u16string Piece() {
    static const char16_t* const PIECES[] = {
        u"x", u" ", u"]]>", u"]]", u">", u"--", u"-", u"?>", u"<", u"&", u"\"", u"'", u"\r", u"\n", u"\t",
        u"\u0001", u"\u00e9", u"\U0001F600", u"\u0085", u"\u2028", u"\uFFFE", u"\u20ac",
    };
    const uint8_t code = Next();
    if (code == 0xFF) return std::u16string(1, static_cast<char16_t>(0xD800));
    if (code == 0xFE) return std::u16string(1, static_cast<char16_t>(0xDC00));
    return PIECES[code % (sizeof PIECES / sizeof *PIECES)];
  }

  std::u16string Text() {
    std::u16string text;
    for (int count = Next() % 8; count > 0; --count) text += Piece();
    return text;
  }

  // Builds the root and below it until the bytes run out.
  void Build(xml_tree_double::Node* document) {
    static const std::u16string URIS[] = {u"urn:a", u"urn:b", u"http://www.w3.org/XML/1998/namespace"};
    std::vector<xml_tree_double::Node*> open = {document->Element(u"r")};
    while (More()) {
      xml_tree_double::Node* parent = open.back();
      const uint8_t op = Next();
      switch (op % 8) {
        case 0: {
          static const char16_t* const NAMES[] = {u"a", u"p:b", u"c", u"q:d"};
          const int name = Next() % 4;
          const std::u16string* uri = name == 1 || name == 3 ? &URIS[Next() % 2] : nullptr;
          open.push_back(parent->Element(NAMES[name], uri));
          break;
        }
        case 1:
          if (open.size() > 1) open.pop_back();
          break;
        case 2:
          parent->Text(Text());
          break;
        case 3:
          parent->Text(Text(), XmlTreeCursor::KIND_CDATA);
          break;
        case 4:
          parent->Add(XmlTreeCursor::KIND_COMMENT)->text = Text();
          break;
        case 5: {
          static const char16_t* const TARGETS[] = {u"t", u"pi-x", u"a:b", u"1x", u"\u00e9"};
          parent->Pi(TARGETS[Next() % 5], Text());
          break;
        }
        case 6: {
          static const char16_t* const NAMES[] = {u"k", u"p:k", u"q:v", u"xml:space", u"id"};
          static const char16_t* const LOCALS[] = {u"k", u"k", u"v", u"space", u"id"};
          const int name = Next() % 5;
          const std::u16string* uri = name == 1 || name == 2 ? &URIS[Next() % 2] : name == 3 ? &URIS[2] : nullptr;
          // One attribute of a local name only.
          bool taken = false;
          for (const auto& attribute : parent->attributes) taken |= attribute.local == LOCALS[name];
          if (!taken) parent->Attr(NAMES[name], name == 3 ? (Next() % 2 ? u"preserve" : u"default") : Text(), uri);
          break;
        }
        default:
          parent->preserve = Next() % 2;
          break;
      }
    }
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

}  // namespace fuzz
