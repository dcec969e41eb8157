// The inline-level boxes: inline elements, inline blocks and tables, their
// relatively positioned and stacking variants, and run-in and compact boxes
// placed inline into the following block.
#pragma once

#include <cstdint>

#include "core/layout/boxes/box_records.h"
#include "core/layout/boxes/layout_box.h"

class InlineBox : public LayoutBox {
 public:
  using LayoutBox::LayoutBox;
  bool IsInline() const noexcept override { return true; }
  bool IsAtomicInline() const noexcept override { return GetContent() && GetContent()->IsAtomic(); }
  int32_t IsLineBoxMember() const noexcept override { return 1; }
  bool IsBlockFormattingBox() const noexcept override { return false; }

 protected:
  int32_t inline_word_ = 0;
};

class RunInBox : public InlineBox {
 public:
  using InlineBox::InlineBox;
  bool IsRunInInline() const noexcept override { return true; }

 private:
  int32_t run_in_word_ = 0;
};

class CompactRunInBox : public RunInBox {
 public:
  using RunInBox::RunInBox;
  bool IsCompactInline() const noexcept override { return true; }
};

class InlineBlockBox : public InlineBox {
 public:
  using InlineBox::InlineBox;
  bool IsInlineBlock() const noexcept override { return true; }
  bool IsBlockFormattingBox() const noexcept override { return true; }
  FormattingContextLists* GetFormattingContext() noexcept override { return &context_; }

 private:
  FormattingContextLists context_;
};

class RelativeInlineBox : public InlineBox {
 public:
  RelativeInlineBox(MarkupNode* element, Own<BoxContent> content) noexcept
      : InlineBox(element, std::move(content)), entry_(element) {}
  bool IsPositioned() const noexcept override { return true; }
  ZOrderEntry* GetListEntry() noexcept override { return &entry_; }

 protected:
  ZOrderEntry entry_;
  int32_t relative_words_[6] = {};
};

class RelativeStackingInlineBox : public RelativeInlineBox {
 public:
  using RelativeInlineBox::RelativeInlineBox;
  ZOrderList* GetStackingContext() noexcept override { return &stacking_; }

 private:
  ZOrderList stacking_;
};

class RelativeInlineBlockBox : public RelativeInlineBox {
 public:
  using RelativeInlineBox::RelativeInlineBox;
  bool IsInlineBlock() const noexcept override { return true; }
  bool IsBlockFormattingBox() const noexcept override { return true; }
  FormattingContextLists* GetFormattingContext() noexcept override { return &context_; }

 private:
  FormattingContextLists context_;
};

class RelativeStackingInlineBlockBox : public RelativeStackingInlineBox {
 public:
  using RelativeStackingInlineBox::RelativeStackingInlineBox;
  bool IsInlineBlock() const noexcept override { return true; }
  bool IsBlockFormattingBox() const noexcept override { return true; }
  FormattingContextLists* GetFormattingContext() noexcept override { return &context_; }

 private:
  FormattingContextLists context_;
};
