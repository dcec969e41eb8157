// CascadePoolsModule: the cascade's module of g_core (slot
// MODULE_SLOT_CASCADE_POOLS). From Init to Destroy it keeps the pool of
// recycled computed style records, the pool of cascade node blocks (a node
// with its layout part, all of one size) and the style item compiler's
// working buffer, the four content lists styles point at (a quotation
// element's open and close quotes, and the two that replace an image in the
// narrow render modes: a single space and the alternative text) and the
// scratch element the first-line style computation links into the tree.
#pragma once

#include "core/base/memory/object_pool.h"
#include "core/base/memory/own.h"
#include "core/base/module/core_module.h"
#include "core/modules/module_slots.h"
#include "core/style/computed/style_item.h"

class MarkupNode;
class StyleArrayDecl;

class CascadePoolsModule : public CoreModule {
 public:
  static constexpr int SLOT = MODULE_SLOT_CASCADE_POOLS;
  static constexpr uint32_t STYLE_POOL_CAPACITY = 20;
  static constexpr uint32_t NODE_POOL_CAPACITY = 100;

  CascadePoolsModule() noexcept = default;
  ~CascadePoolsModule() override;

  // Makes the pool's slots and the buffer, or raises with neither kept.
  void Init(const CoreStartupInfo& info) override;
  void Destroy() override;

  ObjectPool& StylePool() noexcept { return style_pool_; }
  ObjectPool& NodePool() noexcept { return node_pool_; }
  // STYLE_ITEM_BUFFER_SLOTS items; null before Init and after Destroy.
  StyleItem* ItemBuffer() const noexcept { return item_buffer_.get(); }

  // One entry each: open-quote and close-quote, for the generated content
  // of a quotation element.
  StyleArrayDecl* OpenQuoteContent() const noexcept { return quote_content_; }
  StyleArrayDecl* CloseQuoteContent() const noexcept { return close_quote_content_; }
  StyleArrayDecl* SingleSpaceContent() const noexcept { return single_space_; }
  StyleArrayDecl* AltTextContent() const noexcept { return alt_text_; }
  // An HTML element with no attributes, in no tree.
  MarkupNode* ScratchElement() const noexcept { return scratch_; }

  // The module between its Init and Destroy, or null.
  static CascadePoolsModule* Active() noexcept { return active_; }

 private:
  static CascadePoolsModule* active_;

  ObjectPool style_pool_{STYLE_POOL_CAPACITY};
  ObjectPool node_pool_{NODE_POOL_CAPACITY};
  Own<StyleItem[]> item_buffer_;
  StyleArrayDecl* quote_content_ = nullptr;
  StyleArrayDecl* close_quote_content_ = nullptr;
  StyleArrayDecl* single_space_ = nullptr;
  StyleArrayDecl* alt_text_ = nullptr;
  MarkupNode* scratch_ = nullptr;

  void FreeShared() noexcept;
};
