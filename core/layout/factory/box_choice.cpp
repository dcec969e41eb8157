#include "core/layout/factory/box_choice.h"

#include <new>
#include <utility>

#include "core/layout/boxes/block_boxes.h"
#include "core/layout/boxes/inline_boxes.h"
#include "core/layout/boxes/light_nodes.h"
#include "core/layout/content/container_content.h"
#include "core/layout/content/inline_content.h"
#include "core/layout/content/replaced_content.h"
#include "core/layout/replaced/form_control_content.h"
#include "core/layout/table/table_content.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"

namespace {

bool IsFloating(int16_t css_float) noexcept {
  return css_float == CSS_KW_LEFT || css_float == CSS_KW_RIGHT;
}

bool IsAbsolute(int16_t position) noexcept {
  return position == CSS_KW_ABSOLUTE || position == CSS_KW_FIXED;
}

// The block classes in the order float, relative, static, absolute; the
// list-item table below uses the same shape.
struct BlockClasses {
  BoxClass relative_float;
  BoxClass relative_stacking_float;
  BoxClass plain_float;
  BoxClass relative_scroll;
  BoxClass relative;
  BoxClass relative_stacking_scroll;
  BoxClass relative_stacking;
  BoxClass scroll;
  BoxClass plain;
  BoxClass absolute_stacking;
  BoxClass absolute;
};

constexpr BlockClasses BLOCKS = {
    BoxClass::RELATIVE_FLOAT,
    BoxClass::RELATIVE_STACKING_FLOAT,
    BoxClass::FLOAT,
    BoxClass::RELATIVE_SCROLL_BLOCK,
    BoxClass::RELATIVE_BLOCK,
    BoxClass::RELATIVE_STACKING_SCROLL_BLOCK,
    BoxClass::RELATIVE_STACKING_BLOCK,
    BoxClass::SCROLL_BLOCK,
    BoxClass::BLOCK,
    BoxClass::ABSOLUTE_STACKING_BLOCK,
    BoxClass::ABSOLUTE_BLOCK,
};

// A list item has no relative scroll variants.
constexpr BlockClasses LIST_ITEMS = {
    BoxClass::RELATIVE_FLOAT_LIST_ITEM,
    BoxClass::RELATIVE_STACKING_FLOAT_LIST_ITEM,
    BoxClass::FLOAT_LIST_ITEM,
    BoxClass::RELATIVE_LIST_ITEM,
    BoxClass::RELATIVE_LIST_ITEM,
    BoxClass::RELATIVE_STACKING_LIST_ITEM,
    BoxClass::RELATIVE_STACKING_LIST_ITEM,
    BoxClass::SCROLL_LIST_ITEM,
    BoxClass::LIST_ITEM,
    BoxClass::ABSOLUTE_STACKING_LIST_ITEM,
    BoxClass::ABSOLUTE_LIST_ITEM,
};

BoxClass ChooseBlockClass(const BlockClasses& classes, const BoxPlacement& p,
                          bool scrolls) noexcept {
  const bool stacking = p.z_index != ComputedStyle::Z_INDEX_AUTO;
  if (IsFloating(p.css_float)) {
    if (p.position == CSS_KW_RELATIVE) {
      return stacking ? classes.relative_stacking_float : classes.relative_float;
    }
    return classes.plain_float;
  }
  if (p.position == CSS_KW_RELATIVE) {
    if (stacking) return scrolls ? classes.relative_stacking_scroll : classes.relative_stacking;
    return scrolls ? classes.relative_scroll : classes.relative;
  }
  if (IsAbsolute(p.position)) {
    // A fixed box is always a stacking context.
    return stacking || p.position == CSS_KW_FIXED ? classes.absolute_stacking : classes.absolute;
  }
  return scrolls ? classes.scroll : classes.plain;
}

BoxClass ChooseInlineClass(const BoxPlacement& p, BoxClass relative, BoxClass relative_stacking,
                           BoxClass plain) noexcept {
  if (p.position != CSS_KW_RELATIVE) return plain;
  return p.z_index != ComputedStyle::Z_INDEX_AUTO ? relative_stacking : relative;
}

template <class Box>
LayoutNode* NewBox(MarkupNode* element, Own<BoxContent> content) noexcept {
  return new (std::nothrow) Box(element, std::move(content));
}

template <class Node>
LayoutNode* NewNode(MarkupNode* element) noexcept {
  return new (std::nothrow) Node(element);
}

}  // namespace

ContentClass ChooseContentByDisplay(int16_t display, int16_t overflow_x, bool shrink_to_fit,
                                    bool replaced_as_container, int16_t border_collapse) noexcept {
  switch (display) {
    case CSS_KW_WAP_MARQUEE:
      return ContentClass::MARQUEE;
    case CSS_KW_BLOCK:
    case CSS_KW_LIST_ITEM:
    case CSS_KW_RUN_IN:
    case CSS_KW_COMPACT:
    case CSS_KW_INLINE_BLOCK:
      if (overflow_x != CSS_KW_VISIBLE) return ContentClass::SCROLLABLE;
      return shrink_to_fit || replaced_as_container ? ContentClass::SHRINK_TO_FIT
                                                    : ContentClass::BLOCK;
    case CSS_KW_TABLE:
    case CSS_KW_INLINE_TABLE:
      return border_collapse == CSS_KW_COLLAPSE ? ContentClass::COLLAPSED_TABLE
                                                : ContentClass::TABLE;
    case CSS_KW_TABLE_ROW_GROUP:
    case CSS_KW_TABLE_COLUMN_GROUP:
    case CSS_KW_TABLE_HEADER_GROUP:
    case CSS_KW_TABLE_FOOTER_GROUP:
    case CSS_KW_TABLE_ROW:
    case CSS_KW_TABLE_COLUMN:
      return ContentClass::NONE;
    case CSS_KW_TABLE_CELL:
    case CSS_KW_TABLE_CAPTION:
      return ContentClass::CONTAINER;
    default:
      return ContentClass::INLINE;
  }
}

BoxClass ChooseBoxClass(const BoxPlacement& p) noexcept {
  switch (p.display) {
    case CSS_KW_WAP_MARQUEE:
    case CSS_KW_BLOCK:
    case CSS_KW_TABLE:
      return ChooseBlockClass(
          BLOCKS, p,
          p.overflow_x != CSS_KW_VISIBLE || p.display == CSS_KW_WAP_MARQUEE || p.fieldset);
    case CSS_KW_LIST_ITEM:
      return ChooseBlockClass(LIST_ITEMS, p, p.overflow_x != CSS_KW_VISIBLE || p.fieldset);
    case CSS_KW_RUN_IN:
      return BoxClass::BLOCK;
    case CSS_KW_COMPACT:
      return BoxClass::COMPACT;
    case CSS_KW_INLINE_TABLE:
    case CSS_KW_INLINE_BLOCK:
      return ChooseInlineClass(p, BoxClass::RELATIVE_INLINE_BLOCK,
                               BoxClass::RELATIVE_STACKING_INLINE_BLOCK, BoxClass::INLINE_BLOCK);
    case CSS_KW_TABLE_ROW_GROUP:
    case CSS_KW_TABLE_HEADER_GROUP:
    case CSS_KW_TABLE_FOOTER_GROUP:
      return BoxClass::TABLE_ROW_GROUP;
    case CSS_KW_TABLE_COLUMN_GROUP:
    case CSS_KW_TABLE_COLUMN:
      return BoxClass::TABLE_COLUMN;
    case CSS_KW_TABLE_ROW:
      return p.table_collapses ? BoxClass::COLLAPSING_TABLE_ROW : BoxClass::TABLE_ROW;
    case CSS_KW_TABLE_CELL:
      if (p.table_collapses) return BoxClass::COLLAPSING_TABLE_CELL;
      return p.table_has_frame_or_rules ? BoxClass::RULED_TABLE_CELL : BoxClass::TABLE_CELL;
    case CSS_KW_TABLE_CAPTION:
      return p.origin == 7 ? BoxClass::TABLE_CAPTION_VARIANT : BoxClass::TABLE_CAPTION;
    default:
      return ChooseInlineClass(p, BoxClass::RELATIVE_INLINE, BoxClass::RELATIVE_STACKING_INLINE,
                               BoxClass::INLINE);
  }
}

bool IsLightBoxClass(BoxClass box_class) noexcept {
  return box_class >= BoxClass::TEXT && box_class <= BoxClass::COLLAPSING_TABLE_ROW;
}

Own<BoxContent> MakeContent(ContentClass content_class) noexcept {
  switch (content_class) {
    case ContentClass::NONE:
      return nullptr;
    case ContentClass::INLINE:
      return MakeOwn<InlineContent>();
    case ContentClass::CONTAINER:
      return MakeOwn<ContainerContent>();
    case ContentClass::BLOCK:
      return MakeOwn<BlockContent>();
    case ContentClass::SHRINK_TO_FIT:
      return MakeOwn<ShrinkToFitContent>();
    case ContentClass::BUTTON:
      return MakeOwn<ButtonContent>();
    case ContentClass::ROOT:
      return MakeOwn<RootContent>();
    case ContentClass::SCROLLABLE:
      return MakeOwn<ScrollableContent>();
    case ContentClass::MARQUEE:
      return MakeOwn<MarqueeContent>();
    case ContentClass::TABLE:
      return MakeOwn<TableContent>();
    case ContentClass::COLLAPSED_TABLE:
      return MakeOwn<CollapsedTableContent>();
    case ContentClass::IMAGE:
      return MakeOwn<ImageContent>();
    case ContentClass::CANVAS:
      return MakeOwn<CanvasContent>();
    case ContentClass::SVG_IMAGE:
      return MakeOwn<SvgImageContent>();
    case ContentClass::PLUGIN:
      return MakeOwn<PluginContent>();
    case ContentClass::ACTIVEX:
      return MakeOwn<ActiveXContent>();
    case ContentClass::FRAME:
      return MakeOwn<FrameContent>();
    case ContentClass::INPUT:
      return MakeOwn<InputContent>();
    case ContentClass::TEXT_AREA:
      return MakeOwn<TextAreaContent>();
    case ContentClass::SELECT:
      return MakeOwn<SelectContent>();
  }
  return nullptr;
}

LayoutNode* MakeLayoutBox(BoxClass box_class, MarkupNode* element,
                          Own<BoxContent> content) noexcept {
  Own<BoxContent> c = std::move(content);
  switch (box_class) {
    case BoxClass::NONE:
      return nullptr;
    case BoxClass::TEXT:
      return NewNode<TextBox>(element);
    case BoxClass::LINE_BREAK:
      return NewNode<LineBreakBox>(element);
    case BoxClass::TEXT_GROUP:
      return NewNode<TextGroupBox>(element);
    case BoxClass::PLACEHOLDER:
      return NewNode<PlaceholderBox>(element);
    case BoxClass::TABLE_ROW_GROUP:
      return NewNode<TableRowGroupBox>(element);
    case BoxClass::TABLE_COLUMN:
      return NewNode<TableColumnBox>(element);
    case BoxClass::TABLE_ROW:
      return NewNode<TableRowBox>(element);
    case BoxClass::COLLAPSING_TABLE_ROW:
      return NewNode<CollapsingTableRowBox>(element);
    case BoxClass::BLOCK:
      return NewBox<BlockBox>(element, std::move(c));
    case BoxClass::COMPACT:
      return NewBox<CompactBox>(element, std::move(c));
    case BoxClass::SCROLL_BLOCK:
      return NewBox<ScrollBlockBox>(element, std::move(c));
    case BoxClass::RELATIVE_BLOCK:
      return NewBox<RelativeBlockBox>(element, std::move(c));
    case BoxClass::RELATIVE_SCROLL_BLOCK:
      return NewBox<RelativeScrollBlockBox>(element, std::move(c));
    case BoxClass::RELATIVE_STACKING_BLOCK:
      return NewBox<RelativeStackingBlockBox>(element, std::move(c));
    case BoxClass::RELATIVE_STACKING_SCROLL_BLOCK:
      return NewBox<RelativeStackingScrollBlockBox>(element, std::move(c));
    case BoxClass::ABSOLUTE_BLOCK:
      return NewBox<AbsoluteBlockBox>(element, std::move(c));
    case BoxClass::ABSOLUTE_STACKING_BLOCK:
      return NewBox<AbsoluteStackingBlockBox>(element, std::move(c));
    case BoxClass::FLOAT:
      return NewBox<FloatBox>(element, std::move(c));
    case BoxClass::RELATIVE_FLOAT:
      return NewBox<RelativeFloatBox>(element, std::move(c));
    case BoxClass::RELATIVE_STACKING_FLOAT:
      return NewBox<RelativeStackingFloatBox>(element, std::move(c));
    case BoxClass::LIST_ITEM:
      return NewBox<ListItemBox>(element, std::move(c));
    case BoxClass::SCROLL_LIST_ITEM:
      return NewBox<ScrollListItemBox>(element, std::move(c));
    case BoxClass::RELATIVE_LIST_ITEM:
      return NewBox<RelativeListItemBox>(element, std::move(c));
    case BoxClass::RELATIVE_STACKING_LIST_ITEM:
      return NewBox<RelativeStackingListItemBox>(element, std::move(c));
    case BoxClass::ABSOLUTE_LIST_ITEM:
      return NewBox<AbsoluteListItemBox>(element, std::move(c));
    case BoxClass::ABSOLUTE_STACKING_LIST_ITEM:
      return NewBox<AbsoluteStackingListItemBox>(element, std::move(c));
    case BoxClass::FLOAT_LIST_ITEM:
      return NewBox<FloatListItemBox>(element, std::move(c));
    case BoxClass::RELATIVE_FLOAT_LIST_ITEM:
      return NewBox<RelativeFloatListItemBox>(element, std::move(c));
    case BoxClass::RELATIVE_STACKING_FLOAT_LIST_ITEM:
      return NewBox<RelativeStackingFloatListItemBox>(element, std::move(c));
    case BoxClass::TABLE_CELL:
      return NewBox<TableCellBox>(element, std::move(c));
    case BoxClass::RULED_TABLE_CELL:
      return NewBox<RuledTableCellBox>(element, std::move(c));
    case BoxClass::COLLAPSING_TABLE_CELL:
      return NewBox<CollapsingTableCellBox>(element, std::move(c));
    case BoxClass::TABLE_CAPTION:
      return NewBox<TableCaptionBox>(element, std::move(c));
    case BoxClass::TABLE_CAPTION_VARIANT:
      return NewBox<TableCaptionBoxVariant>(element, std::move(c));
    case BoxClass::INLINE:
      return NewBox<InlineBox>(element, std::move(c));
    case BoxClass::RUN_IN:
      return NewBox<RunInBox>(element, std::move(c));
    case BoxClass::COMPACT_RUN_IN:
      return NewBox<CompactRunInBox>(element, std::move(c));
    case BoxClass::INLINE_BLOCK:
      return NewBox<InlineBlockBox>(element, std::move(c));
    case BoxClass::RELATIVE_INLINE:
      return NewBox<RelativeInlineBox>(element, std::move(c));
    case BoxClass::RELATIVE_STACKING_INLINE:
      return NewBox<RelativeStackingInlineBox>(element, std::move(c));
    case BoxClass::RELATIVE_INLINE_BLOCK:
      return NewBox<RelativeInlineBlockBox>(element, std::move(c));
    case BoxClass::RELATIVE_STACKING_INLINE_BLOCK:
      return NewBox<RelativeStackingInlineBlockBox>(element, std::move(c));
  }
  return nullptr;
}

const char* BoxClassName(BoxClass box_class) noexcept {
  static constexpr const char* NAMES[] = {
      "none",
      "TextBox",
      "LineBreakBox",
      "TextGroupBox",
      "PlaceholderBox",
      "TableRowGroupBox",
      "TableColumnBox",
      "TableRowBox",
      "CollapsingTableRowBox",
      "BlockBox",
      "CompactBox",
      "ScrollBlockBox",
      "RelativeBlockBox",
      "RelativeScrollBlockBox",
      "RelativeStackingBlockBox",
      "RelativeStackingScrollBlockBox",
      "AbsoluteBlockBox",
      "AbsoluteStackingBlockBox",
      "FloatBox",
      "RelativeFloatBox",
      "RelativeStackingFloatBox",
      "ListItemBox",
      "ScrollListItemBox",
      "RelativeListItemBox",
      "RelativeStackingListItemBox",
      "AbsoluteListItemBox",
      "AbsoluteStackingListItemBox",
      "FloatListItemBox",
      "RelativeFloatListItemBox",
      "RelativeStackingFloatListItemBox",
      "TableCellBox",
      "RuledTableCellBox",
      "CollapsingTableCellBox",
      "TableCaptionBox",
      "TableCaptionBoxVariant",
      "InlineBox",
      "RunInBox",
      "CompactRunInBox",
      "InlineBlockBox",
      "RelativeInlineBox",
      "RelativeStackingInlineBox",
      "RelativeInlineBlockBox",
      "RelativeStackingInlineBlockBox",
  };
  const auto index = static_cast<size_t>(box_class);
  return index < sizeof(NAMES) / sizeof(NAMES[0]) ? NAMES[index] : "?";
}

const char* ContentClassName(ContentClass content_class) noexcept {
  static constexpr const char* NAMES[] = {
      "none",
      "InlineContent",
      "ContainerContent",
      "BlockContent",
      "ShrinkToFitContent",
      "ButtonContent",
      "RootContent",
      "ScrollableContent",
      "MarqueeContent",
      "TableContent",
      "CollapsedTableContent",
      "ImageContent",
      "CanvasContent",
      "SvgImageContent",
      "PluginContent",
      "ActiveXContent",
      "FrameContent",
      "InputContent",
      "TextAreaContent",
      "SelectContent",
  };
  const auto index = static_cast<size_t>(content_class);
  return index < sizeof(NAMES) / sizeof(NAMES[0]) ? NAMES[index] : "?";
}
