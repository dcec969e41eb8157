// Doubles for the document tests: a document whose geometry and selection
// the test sets, and a scroller that clamps as a view would.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/pages/document/base_document.h"
#include "core/pages/document/document_owners.h"

// A document whose answers come from public fields: the test sets some beforehand, such as
// selection and can_drop, and reads others afterwards, such as dropped and undisplay_calls.
class DocumentDouble : public BaseDocument {
 public:
  DocumentDouble(NavigationManager* manager, const UrlHandle& url, int type = DOCUMENT_TYPE_PAGE)
      : BaseDocument(manager, url, 240, 320), type_(type) {}

  void HandleMessage(MessageId, MessageParam, MessageParam) override {}
  int GetType() const override { return type_; }
  int32_t GetDocumentWidth() override { return 240; }
  int32_t GetLayoutWidth() override { return 240; }
  int32_t GetNegativeOverflow() override { return negative_overflow; }
  int32_t GetDocumentHeight() override { return 1000; }
  int32_t GetLayoutHeight() override { return 1000; }
  // Each call is recorded first, refused ones included. Nothing is dropped when the data is to be
  // kept or can_drop is false, and the answer is then 0. Otherwise on_drop runs while dropped is
  // still false, and the answer is 1.
  int Undisplay(bool keep_data) override {
    undisplay_calls.push_back(keep_data);
    if (keep_data || !can_drop) return 0;
    if (on_drop) on_drop(this);
    dropped = true;
    return 1;
  }
  int32_t CopySelectedText(uni_char* buffer, int32_t size) override {
    // One unit of size is kept for the terminator, so size must be at least 1. With size 4 and the
    // selection "hello", three units are copied, the terminator goes to index 3 and 3 is returned.
    int32_t n = std::min<int32_t>(size - 1, static_cast<int32_t>(selection.size()));
    std::copy_n(selection.data(), n, buffer);
    buffer[n] = 0;
    return n;
  }
  int32_t GetSelectedTextLength() override { return static_cast<int32_t>(selection.size()); }
  bool HasSelection() override { return !selection.empty(); }
  void ClearSelection(bool, bool) override { selection.clear(); }
  void UpdateSecurityState() override {}
  BaseDocument* GetInteractiveDocument() override { return interactive; }
  bool HasHighlightOrHover() override { return highlighted; }
  BaseDocument* GetOwnerPage() override { return owner_page; }

  int type_;
  int32_t negative_overflow = 0;
  std::u16string selection;
  BaseDocument* interactive = nullptr;
  BaseDocument* owner_page = nullptr;
  bool highlighted = false;
  bool can_drop = true;
  bool dropped = false;
  // A plain function pointer, so a lambda given here cannot capture; it gets the document as its
  // argument instead.
  void (*on_drop)(DocumentDouble*) = nullptr;
  std::vector<bool> undisplay_calls;
};

// Takes positions between 0 and a maximum, and the overflow to the left.
class ScrollerDouble : public DocumentScroller {
 public:
  void ScrollX(int32_t x, int32_t) override {
    // Counts requests, not movements: a call that leaves the position unchanged is counted too.
    // With the default limits, x of -1500 ends at -1000.
    ++calls;
    x_ = std::clamp(x, min_x, max_x);
  }
  void ScrollY(int32_t y, int32_t) override {
    ++calls;
    y_ = std::clamp(y, 0, max_y);
  }
  int32_t GetViewX() const override { return x_; }
  int32_t GetViewY() const override { return y_; }

  int calls = 0;
  int32_t min_x = -1000;
  int32_t max_x = 1000;
  int32_t max_y = 800;
  int32_t x_ = 0;
  int32_t y_ = 0;
};
