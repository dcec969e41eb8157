// Pages laid out by the geometry harness for the selection and find
// walks: points in the text of an element by id, and the text between two
// points as the walk collects it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/doctree/nodes/markup_node.h"
#include "core/layout/tests/harness_fixture.h"
#include "core/layout/tests/layout_doubles.h"
#include "core/layout/tests/paint/paint_doubles.h"
#include "core/layout/traversal/selection_range.h"

namespace layout_test {

// The caller's rules come last in the sheet, so at equal specificity they win over the fixed ones.
inline std::string TextPage(const std::string& style, const std::string& body) {
  return "<!DOCTYPE html><html><head><style>html,body,div,p{display:block;margin:0;padding:0;"
         "border:0}body{font-family:\"DejaVu Sans\";font-size:16px;line-height:20px;"
         "font-kerning:none}span,a{display:inline}" +
         style + "</style></head><body>" + body + "</body></html>";
}

// Cuts each UTF-16 unit to one char, so only ASCII text compares as written: U+00E9 becomes the
// single byte 0xE9, not UTF-8.
inline std::string Narrow(const std::u16string& text) {
  return std::string(text.begin(), text.end());
}

class TextPageFixture : public HarnessFixture {
 protected:
  void SetUp() override {
    HarnessFixture::SetUp();
    if (harness_) document_.view = harness_->View();
  }

  // A failed ASSERT returns from this helper only; the calling test runs on.
  void LayOut(const std::string& page, int32_t width = 600) {
    ASSERT_TRUE(harness_->Load(page, width)) << harness_->Error();
    ASSERT_TRUE(harness_->LayOut()) << harness_->Error();
  }
  MarkupNode* Root() { return harness_->Document()->Root(); }
  MarkupNode* ById(const char* id) {
    MarkupNode* element = harness_->ElementById(id);
    EXPECT_NE(element, nullptr) << id;
    return element;
  }
  // The nth text child of the element.
  MarkupNode* TextOf(const char* id, int32_t nth = 0) {
    MarkupNode* element = ById(id);
    for (MarkupNode* at = element ? element->FirstChildNode() : nullptr; at;
         at = at->NextSiblingNode()) {
      // The short circuit counts nth down at text children alone: in "one<br>two" nth 1 passes
      // over the br and gives "two".
      if (at->IsText() && nth-- == 0) return at;
    }
    ADD_FAILURE() << "no text in " << id;
    return nullptr;
  }
  // The offset counts from the start of that one text node and is not checked against its length.
  SelectionPoint At(const char* id, int32_t offset, int32_t nth = 0) {
    SelectionPoint point;
    point.element = TextOf(id, nth);
    point.offset = offset;
    return point;
  }
  std::string Text(const SelectionPoint& from, const SelectionPoint& to, bool plain = false) {
    SelectionRange range;
    range.start = from;
    range.end = to;
    uni_char buffer[512];
    const int32_t length = range.GetText(&document_, Root(), plain, buffer, 512);
    // A null buffer asks for the full length. The buffer above holds 511 characters and a
    // terminator, so a longer text, cut short there, fails this comparison.
    EXPECT_EQ(range.GetText(&document_, Root(), plain, nullptr, 0), length);
    return length < 0 ? "failed" : Narrow(std::u16string(buffer, length));
  }

  PageDocumentDouble document_;
  RecordingPaintView view_;
};

}  // namespace layout_test
