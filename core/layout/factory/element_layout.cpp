// The element layout entry: which nodes get a box at all, what an object,
// embed or img really is, the loads and counters of a new box, and the
// layout of the box and its children.
#include <cstring>

#include "core/base/unicode/uni_char_class.h"
#include "core/doctree/hooks/layout_context.h"
#include "core/doctree/hooks/layout_node.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/cascade_node.h"
#include "core/doctree/parse/builder/tree_builder.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/layout/boxes/light_nodes.h"
#include "core/layout/content/box_content.h"
#include "core/layout/content/container_content.h"
#include "core/layout/factory/box_choice.h"
#include "core/layout/factory/box_factory.h"
#include "core/layout/factory/factory_internal.h"
#include "core/layout/factory/factory_services.h"
#include "core/layout/factory/generated_content.h"
#include "core/layout/text/layout_view.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"
#include "core/style/declarations/style_decl.h"
#include "core/url/resource/url_handle.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// Both Layout calls below pass it together with a null third argument.
constexpr int32_t UNLIMITED_POSITION = INT32_MIN;

bool IsHtml(const MarkupNode* element, int32_t type) noexcept {
  return element->IsType(type, XML_NS_TYPE_HTML);
}

bool IsPreformatted(const ComputedStyle* style) noexcept {
  return style->whiteSpace == CSS_KW_PRE || style->whiteSpace == CSS_KW_PRE_WRAP;
}

// A missing context or parse state counts as not deferred. While it holds, LayOutBox returns at
// once, white space gets its text box without a look at the line, a br is not turned into text,
// and an object's second load is skipped.
bool IsDeferred(const LayoutContext* context) noexcept {
  return context && context->parse_state && context->parse_state->IncrementalLayout();
}

// Without a document the mode is 0. The callers treat 1 and 2 alike: there an element that is not
// visible gets no box, and a br on a nearly empty line becomes text.
int32_t LayoutMode(LayoutContext* context) noexcept {
  return context && context->document ? context->document->GetLayoutMode() : 0;
}

// Deeper elements than the tree builder builds content for get no box, so
// box layout, which recurses with depth, stays within the stack.
bool IsTooDeep(const MarkupNode* element) noexcept {
  int32_t depth = 0;
  for (const MarkupNode* at = element; at; at = at->ParentNode()) {
    // The count takes in the element itself and the tree's top node, so a chain of
    // LOAD_DEPTH_LIMIT + 1 nodes still passes and one more is too deep. Returning here also bounds
    // the climb in a very deep tree.
    if (++depth > LOAD_DEPTH_LIMIT + 1) return true;
  }
  return false;
}

// LayOutElement treats such an element like one with display none: it gets no box, but its
// children are still walked.
bool IsForeignObjectWithHref(const MarkupNode* element) noexcept {
  return element->IsType(SVG_ELEMENT_FOREIGN_OBJECT, XML_NS_TYPE_SVG) &&
         element->HasAttribute(XLINK_ATTRIBUTE_HREF_CODE, XML_NS_INDEX_XLINK, false);
}

// Generated nodes must not get before or after content of their own, or making it would go on
// without end. They are also the nodes whose children are laid out although their style has a
// content value, as those children are that content.
bool IsGenerated(const MarkupNode* element) noexcept {
  return element->GeneratedKind() != MarkupNode::GENERATED_NONE ||
         element->HasState(MarkupNode::STATE_GENERATED_TEXT);
}

// The ancestor whose box lays the element out: inline boxes and
// pass-through nodes are looked through, as are elements without a box.
MarkupNode* FindContainingBoxElement(const MarkupNode* element) noexcept {
  // The climb starts at the parent, so the element's own box is not looked at. What is returned
  // has a box, which lets callers use GetLayoutBox on it without a test; null means that no
  // ancestor restricts the element.
  for (MarkupNode* up = element->ParentNode(); up; up = up->ParentNode()) {
    LayoutNode* box = up->GetLayoutBox();
    if (!box || box->IsPassThrough() || box->HasPlainContent()) continue;
    return up;
  }
  return nullptr;
}

// The tree's answers of a child's layout, from the entry's.
int32_t ChildAnswer(int32_t result) noexcept {
  // LayOutChildren deals with the wrapped and must-leave results before it asks here, so the
  // default stands for a child that is finished, with or without a box, and the walk goes on.
  switch (result) {
    case ELEMENT_LAYOUT_FAILED:
      return ELEMENT_LAYOUT_FAILED;
    case ELEMENT_LAYOUT_STOP:
      return ELEMENT_LAYOUT_STOP;
    case ELEMENT_LAYOUT_SUSPENDED:
      return ELEMENT_LAYOUT_SUSPENDED;
    default:
      return ELEMENT_LAYOUT_DONE;
  }
}

// Walks the element's children below its node. A wrapper made for a child
// is laid out in its place; a child that must leave its anonymous parent
// goes after it with every sibling that follows, and the parent's walk
// takes them up. With clear_after, every node after the parent is cleared
// after each child that got a box.
int32_t LayOutChildren(CascadeNode* node, LayoutContext* context, int32_t mode,
                       bool clear_after) noexcept {
  FactoryChain* chain = FactoryChain::Current();
  MarkupNode* element = node->Element();
  MarkupNode* child = element->FirstChildNode();
  // A wrapper is wrapped at most by the parts above it (cell, row, group,
  // table); more means the parts disagree, and the child is passed over.
  constexpr int32_t MAX_WRAPS = 4;
  int32_t wraps = 0;
  while (child) {
    // Taken before the layout, because a wrapper takes the child's place and the child moves below
    // it. Afterwards the wrapper is found as the node following this one, or as the first child
    // when there was none before.
    MarkupNode* before = child->PrevSiblingNode();
    CascadeNode* child_node = chain->PushChild(node, context, child);
    if (!child_node) return FactoryFailed(context);
    const int32_t result = LayOutElement(child_node, context, mode);
    if (result == ELEMENT_LAYOUT_WRAPPED) {
      MarkupNode* wrapper = before ? before->NextSiblingNode() : element->FirstChildNode();
      // The wrapper is now laid out as if it were the child, and may itself be wrapped: a cell in
      // a row, the row in a group, and so on. Wraps one to four go round again; the fifth steps to
      // the sibling after the wrapper, which ends the loop for parts that keep asking for one
      // another.
      child = ++wraps <= MAX_WRAPS ? wrapper : wrapper->NextSiblingNode();
      continue;
    }
    wraps = 0;
    if (result == ELEMENT_LAYOUT_MUST_LEAVE) {
      // The anchor moves along with the nodes, which keeps their order: with children a, b, c and
      // b leaving, the parent's level reads element, b, c. The next sibling is read before Detach
      // cuts the link. Returning done lets the parent's walk step from the element to b.
      MarkupNode* anchor = element;
      while (child) {
        MarkupNode* next = child->NextSiblingNode();
        child->Detach();
        child->InsertAfter(anchor);
        anchor = child;
        child = next;
      }
      return ELEMENT_LAYOUT_DONE;
    }
    const int32_t answer = ChildAnswer(result);
    if (answer != ELEMENT_LAYOUT_DONE) return answer;
    if (clear_after && child->GetLayoutBox()) chain->ClearAfter(node);
    child = child->NextSiblingNode();
  }
  return ELEMENT_LAYOUT_DONE;
}

// A node that gets no box still has its children walked: what they
// register (access keys, placeholders) does not depend on the box.
int32_t WalkChildrenWithoutBox(CascadeNode* node, LayoutContext* context, int32_t mode,
                               bool clear_after) noexcept {
  // With mode 1 the children would wait for a later call by whoever holds the box; there is no box
  // here, so mode 1 becomes 0 and the walk goes the whole way down. Mode 2 stays as it is.
  const int32_t child_mode =
      mode == ELEMENT_LAYOUT_MAKE_BOX ? ELEMENT_LAYOUT_MAKE_BOX : ELEMENT_LAYOUT_WITH_CHILDREN;
  return LayOutChildren(node, context, child_mode, clear_after);
}

// The text alone is folded, and for A to Z alone, so the prefix must be given in lower case:
// "Application/Java" matches "application/java", but an upper-case prefix would match nothing.
bool StartsWithCaseless(std::u16string_view text, const char* prefix) noexcept {
  const size_t length = std::strlen(prefix);
  if (text.size() < length) return false;
  for (size_t i = 0; i < length; ++i) {
    char16_t c = text[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != static_cast<char16_t>(prefix[i])) return false;
  }
  return true;
}

// A missing attribute and an empty one both give an empty view; where the difference matters, ask
// HasAttribute. The view does not own its characters.
std::u16string_view AttributeText(const MarkupNode* element, int32_t code) noexcept {
  const uni_char* text =
      element->GetAttributeAsString(code, element->NamespaceIndex(), false, false, nullptr);
  return text ? std::u16string_view(text) : std::u16string_view();
}

constexpr int32_t TYPE_NO_BOX = -1;

// An img with no URL keeps the place its size or its alternative text
// asks for, shown as a failed image is, so the page does not move up
// into it; one with neither shows nothing and gets no box.
bool ShowsWithoutImage(const MarkupNode* element, const ComputedStyle* style) noexcept {
  // Either dimension is enough. The two have different auto values, so each must be compared with
  // its own.
  if (style->width != ComputedStyle::AUTO_16 || style->height != ComputedStyle::AUTO_32) {
    return true;
  }
  return !AttributeText(element, HTML_ATTRIBUTE_ALT).empty();
}

// What an object, img or embed is laid out as: the type, TYPE_NO_BOX, or
// STATUS_NO_MEMORY's value.
int32_t ResolveElementType(CascadeNode* node, LayoutContext* context, MarkupNode* element,
                           const ComputedStyle* style) noexcept {
  BoxFactoryHost* host = BoxFactoryHost::Current();
  const int32_t type = element->Type();
  // Type codes are compared with the HTML ones below, so elements of other namespaces leave first
  // with their type unchanged.
  if (element->GetNamespaceType() != XML_NS_TYPE_HTML) return type;
  const int32_t no_memory = STATUS_NO_MEMORY.Value();
  if (type == HTML_ELEMENT_OBJECT) {
    // An object whose style has a content value keeps its type and starts no load, since the
    // content is shown in its place.
    if (host->IsScriptPluginObject(element) == 3 || style->content) return type;
    UrlHandle data;
    if (host->ResolveUrl(element, HTML_ATTRIBUTE_DATA, &data) == STATUS_NO_MEMORY) return no_memory;
    bool started = false;
    const int32_t answer =
        LoadInlineResource(node, context, data, INLINE_LOAD_OBJECT_DATA, false, &started);
    if (answer == no_memory) return no_memory;
    // Memory is tested before the sign, so that running out of it is not taken for a refused load.
    // After a refusal the URL's scheme decides: one in the trusted list makes an embed, another
    // leaves a plain object.
    if (answer < 0) {
      const int32_t trusted = IsTrustedProtocolUrl(node, data);
      if (trusted == no_memory) return no_memory;
      return trusted == 3 ? HTML_ELEMENT_EMBED : HTML_ELEMENT_OBJECT;
    }
    int32_t resolved = type;
    const int32_t kind = host->ResolveObjectType(element, false, &resolved);
    // With the type still open the entry ends as done without a box, so the element has to be laid
    // out again once the type is known. An answer other than these two is reported as out of
    // memory.
    if (kind == OBJECT_TYPE_NOT_KNOWN_YET) return TYPE_NO_BOX;
    if (kind != OBJECT_TYPE_RESOLVED) return no_memory;
    // Images switched off turn both an img and an embed back into a plain object, while plug-ins
    // switched off do so for an embed alone. Both tests come before the second load, so nothing is
    // fetched that would not be shown.
    if ((resolved == HTML_ELEMENT_IMG || resolved == HTML_ELEMENT_EMBED) && !host->ShowsImages()) {
      return HTML_ELEMENT_OBJECT;
    }
    if (resolved == HTML_ELEMENT_EMBED && !host->DisplayPreference(FACTORY_PREF_PLUGINS)) {
      return HTML_ELEMENT_OBJECT;
    }
    // The first load was made as object data; now that the type is known, the same URL is asked
    // for again as an image or an embed source. Other types have kind 0 and skip it. A refusal
    // here falls back to a plain object.
    const int32_t again_kind = resolved == HTML_ELEMENT_IMG     ? INLINE_LOAD_IMAGE
                               : resolved == HTML_ELEMENT_EMBED ? INLINE_LOAD_EMBED_SOURCE
                                                                : 0;
    if (again_kind && !IsDeferred(context)) {
      const int32_t again = LoadInlineResource(node, context, data, again_kind, false, &started);
      if (again == no_memory) return no_memory;
      if (again < 0) return HTML_ELEMENT_OBJECT;
    }
    return resolved;
  }
  if (type == HTML_ELEMENT_IMG) {
    UrlHandle src;
    if (host->ResolveUrl(element, HTML_ATTRIBUTE_SRC, &src) == STATUS_NO_MEMORY) return no_memory;
    if (src.IsEmpty()) return ShowsWithoutImage(element, style) ? type : TYPE_NO_BOX;
    bool started = false;
    const bool from_content = element->Origin() == NODE_ORIGIN_LAYOUT;
    // A refused load does not change the type: the img still gets its box. Running out of memory
    // is the one answer that ends the work here.
    if (LoadInlineResource(node, context, src, INLINE_LOAD_IMAGE, from_content, &started) ==
        no_memory) {
      return no_memory;
    }
    return host->IsSvgImage(element) ? HTML_ELEMENT_IFRAME : type;
  }
  if (type == HTML_ELEMENT_EMBED && !style->content) {
    const std::u16string_view mime = AttributeText(element, HTML_ATTRIBUTE_TYPE);
    // These are prefix tests, so parameters after the type do not matter. They come before the URL
    // is resolved, and an applet therefore needs no src.
    if (StartsWithCaseless(mime, "application/x-java-applet") ||
        StartsWithCaseless(mime, "application/java")) {
      return HTML_ELEMENT_APPLET;
    }
    UrlHandle src;
    if (host->ResolveUrl(element, HTML_ATTRIBUTE_SRC, &src) == STATUS_NO_MEMORY) return no_memory;
    if (src.IsEmpty()) return type;
    // Declared outside the block below because handler_mime may point into it until the handler is
    // asked; moved inside, it would be freed too early.
    Own<char16_t[]> url_mime;
    std::u16string_view handler_mime = mime;
    // A type attribute that is present, even empty, is taken at its word. Without one, the source
    // is loaded and the host is asked for the URL's type, with an empty view standing for no
    // answer.
    if (!element->HasAttribute(HTML_ATTRIBUTE_TYPE, element->NamespaceIndex(), false)) {
      bool started = false;
      if (LoadInlineResource(node, context, src, INLINE_LOAD_EMBED_SOURCE, false, &started) ==
          no_memory) {
        return no_memory;
      }
      if (host->GetMimeType(src, &url_mime) == STATUS_NO_MEMORY) return no_memory;
      handler_mime = url_mime ? std::u16string_view(url_mime.get()) : std::u16string_view();
    }
    if (host->DetermineHandlerAction(src, handler_mime) == HANDLER_ACTION_SHOW) {
      return HTML_ELEMENT_IFRAME;
    }
  }
  return type;
}

// Background and list images of a new box.
int32_t LoadBoxImages(LayoutContext* context, MarkupNode* element,
                      const ComputedStyle* style) noexcept {
  BoxFactoryHost* host = BoxFactoryHost::Current();
  const int32_t no_memory = STATUS_NO_MEMORY.Value();
  // A word below 2 names no image. Otherwise the whole word resolves to the URL and its lowest bit
  // is handed on as the load's flag: 6 loads with false, 7 with true. An empty URL, print, or a
  // refused load is not a failure; running out of memory is.
  auto load = [&](uint32_t word, int32_t kind) -> bool {
    if (word < 2) return true;
    UrlHandle url;
    if (host->ResolveImageWord(element, word, &url) == STATUS_NO_MEMORY) return false;
    if (url.IsEmpty() || (context && context->medium == MEDIUM_PRINT)) return true;
    return host->LoadInline(element, url, kind, (word & 1) != 0) != no_memory;
  };
  if (!load(style->backgroundImage, INLINE_LOAD_BACKGROUND)) return FactoryFailed(context);
  if (style->display == CSS_KW_LIST_ITEM && !load(style->listStyleImage, INLINE_LOAD_IMAGE)) {
    return FactoryFailed(context);
  }
  return ELEMENT_LAYOUT_DONE;
}

// Step 6 of the entry: whether the containing box takes the node. DONE
// with go_on set continues; DONE without it ends with no box.
int32_t CheckContainingBox(CascadeNode* node, LayoutContext* context, MarkupNode* element,
                           const ComputedStyle* style, bool* go_on) noexcept {
  *go_on = true;
  MarkupNode* containing = FindContainingBoxElement(element);
  if (!containing) return ELEMENT_LAYOUT_DONE;
  LayoutNode* box = containing->GetLayoutBox();
  const int16_t display = style->display;
  // Once such an element is shown as replaced, what stands inside it is its fallback, so the node
  // ends here without a box. If its box is not replaced, the tests below decide.
  if ((IsHtml(containing, HTML_ELEMENT_EMBED) || IsHtml(containing, HTML_ELEMENT_OBJECT) ||
       IsHtml(containing, HTML_ELEMENT_APPLET) || IsHtml(containing, HTML_ELEMENT_IFRAME)) &&
      box->IsReplaced()) {
    *go_on = false;
    return ELEMENT_LAYOUT_DONE;
  }
  // A box with container content takes whatever comes. Table cells of that sort leave here too,
  // before the table tests could wrap their content in yet another cell.
  if (box->GetContainerContent()) return ELEMENT_LAYOUT_DONE;
  // Under a column box nothing but a column gets a box, and then only if that box is a column
  // group.
  if (box->IsTableColumn()) {
    *go_on = display == CSS_KW_TABLE_COLUMN && static_cast<TableColumnBox*>(box)->IsColumnGroup();
    return ELEMENT_LAYOUT_DONE;
  }
  // The range test rests on the keyword values from row group to row being consecutive. These
  // displays go on as they are and are not put into an anonymous cell.
  if ((display >= CSS_KW_TABLE_ROW_GROUP && display <= CSS_KW_TABLE_ROW) ||
      display == CSS_KW_TABLE_COLUMN) {
    return ELEMENT_LAYOUT_DONE;
  }
  if (box->GetTableContent() || box->IsTableRowGroup() || box->IsTableRow()) {
    if (display == CSS_KW_TABLE_CELL || display == CSS_KW_TABLE_CAPTION) return ELEMENT_LAYOUT_DONE;
    // White space between table parts, such as the line break between two rows, goes on without a
    // cell; wrapping it would add an empty cell to the table. Preformatted white space counts as
    // content and is wrapped.
    if (element->IsText() && element->IsWhitespaceOnly() && !IsPreformatted(style)) {
      return ELEMENT_LAYOUT_DONE;
    }
    // Anything else directly in a table, row group or row needs a cell around it. The wrapped
    // result goes back through LayOutElement to LayOutChildren, which then lays out the wrapper in
    // the node's place.
    return WrapInAnonymousTablePart(node, context, HTML_ELEMENT_TD);
  }
  // A replaced or other box that lays out no children.
  *go_on = element->IsType(SVG_ELEMENT_FOREIGN_OBJECT, XML_NS_TYPE_SVG);
  // An option inside an optgroup belongs to the optgroup's select.
  MarkupNode* select =
      IsHtml(containing, HTML_ELEMENT_OPTGROUP) ? FindContainingBoxElement(containing) : containing;
  // The box is made and stored here, with go_on already false, so CreateLayoutBox is not asked for
  // it. An option that has a box keeps it and gets no second one.
  if (IsHtml(element, HTML_ELEMENT_OPTION) && IsHtml(select, HTML_ELEMENT_SELECT) &&
      !element->GetLayoutBox()) {
    auto* option = new (std::nothrow) OptionBox(
        element, select->GetLayoutBox()->GetSelectContent(), context ? context->document : nullptr,
        static_cast<int32_t>(style->color), style->backgroundColor);
    if (!option) return FactoryFailed(context);
    StoreLayoutBox(element, option);
  } else if (IsHtml(element, HTML_ELEMENT_OPTGROUP) && IsHtml(containing, HTML_ELEMENT_SELECT)) {
    LayoutNode* group = new (std::nothrow) OptGroupBox(element);
    if (!group) return FactoryFailed(context);
    StoreLayoutBox(element, group);
    // The group is laid out at once because go_on is false: LayOutElement returns after this check
    // and does not reach LayOutBox.
    if (group->Layout(node, context, nullptr, UNLIMITED_POSITION) == LAYOUT_ABORT) {
      return FactoryFailed(context);
    }
  }
  return ELEMENT_LAYOUT_DONE;
}

// The first letter of the text node goes into a part of its own (origin 4,
// generated kind 4) before it, styled as the first letter and laid out at
// once; the text node is then pushed again below the same parent.
int32_t SplitFirstLetter(CascadeNode* node, LayoutContext* context, MarkupNode* text) noexcept {
  FactoryChain* chain = FactoryChain::Current();
  BoxFactoryHost* host = BoxFactoryHost::Current();
  const uni_char* data = text->GetTextData();
  const int32_t length = FirstLetterLength(data, data ? text->GetOwnTextLength() : 0);
  CascadeNode* parent = chain->GetParentElementNode(node);
  // Done without a split lets CreateTextBox go on and make the box for the unsplit text. The same
  // holds below when no ancestor has a block container box.
  if (length == 0 || !parent) return ELEMENT_LAYOUT_DONE;
  MarkupNode* block = nullptr;
  // The nearest block container lends the part its type and namespace; inline ancestors between it
  // and the text are passed over.
  for (CascadeNode* at = parent; at && !block; at = chain->GetParentElementNode(at)) {
    LayoutNode* box = at->Element()->GetLayoutBox();
    if (box && box->IsBlockContainer()) block = at->Element();
  }
  if (!block) return ELEMENT_LAYOUT_DONE;
  MarkupDocState* state = context ? context->parse_state : nullptr;
  MarkupNode* part = MarkupNode::Create();
  if (!part) return FactoryFailed(context);
  if (part->Construct(state, block->NamespaceIndex(), block->Type(), nullptr, NODE_ORIGIN_LAYOUT,
                      false) != STATUS_OK) {
    MarkupNode::DeleteSubtree(part);
    return FactoryFailed(context);
  }
  part->SetGeneratedKind(MarkupNode::GENERATED_FIRST_LETTER);
  // The place directly before the text matters: CreateTextBox looks at the previous sibling to see
  // that this text has already been split.
  part->InsertBefore(text);
  MarkupNode* letter = MarkupNode::Create();
  bool made = letter != nullptr;
  if (made) {
    letter->InitDocumentNode();
    made = letter->InitText(data, length, false, false) == STATUS_OK;
    if (made) {
      letter->SetOrigin(NODE_ORIGIN_LAYOUT);
      letter->SetState(MarkupNode::STATE_GENERATED_TEXT, true);
      letter->AppendTo(part);
    } else {
      MarkupNode::DeleteSubtree(letter);
    }
  }
  // By now the letter hangs below the part, so deleting the part frees both. When making the
  // letter failed, it has already been deleted on its own.
  if (!made || !host->CompileFirstLetterStyle(part) || (state && state->OutOfMemory())) {
    MarkupNode::DeleteSubtree(part);
    return FactoryFailed(context);
  }
  // The text's node is cleared so that the part can be pushed below the same parent. The text is
  // pushed again at the end, before CreateTextBox goes on to make its box.
  chain->Clear(node);
  CascadeNode* part_node = chain->PushChild(parent, context, part);
  if (!part_node) return FactoryFailed(context);
  MarkupNode* saved_stop = context ? context->stop_element : nullptr;
  // Layout of the part must end at the text that follows it. The old stop is put back right after,
  // ahead of the failure test, so it is restored on both outcomes.
  if (context) context->stop_element = text;
  // An inline box on a line lays its letter out as it is laid out itself:
  // laid out again as a child, the letter would stand on the line twice.
  int32_t laid_out = LayOutElement(part_node, context, ELEMENT_LAYOUT_BOX_ONLY);
  if (laid_out == ELEMENT_LAYOUT_DONE && letter && !letter->GetLayoutBox())
    laid_out = LayOutChildren(part_node, context, ELEMENT_LAYOUT_WITH_CHILDREN, false);
  if (context) context->stop_element = saved_stop;
  if (laid_out == ELEMENT_LAYOUT_FAILED || !chain->PushChild(parent, context, text)) {
    return FactoryFailed(context);
  }
  return ELEMENT_LAYOUT_DONE;
}

bool IsFirstLetterPart(const MarkupNode* node) noexcept {
  return node && node->GeneratedKind() == MarkupNode::GENERATED_FIRST_LETTER;
}

// The keys of the style's access-key list, alternatives separated by
// commas: the first alternative with a key not yet taken wins. False when
// out of memory.
bool RegisterAccessKeys(LayoutContext* context, MarkupNode* element,
                        const ComputedStyle* style) noexcept {
  const StyleDecl* keys = style->accessKey;
  MarkupDocState* state = context ? context->parse_state : nullptr;
  // No key list, or no parse state to register with, is no failure: false is kept for running out
  // of memory.
  if (!keys || !state || keys->GetKind() != STYLE_DECL_ARRAY || !keys->GetItems()) return true;
  bool registered = false;
  const StyleArrayItem* items = keys->GetItems();
  for (int32_t i = 0; i < keys->GetCount(); ++i) {
    // For "a b, c" both a and b are tried. If b is free, the comma ends the loop and c is not
    // tried; if both are taken, the comma is passed and c gets its turn.
    if (items[i].type == CSS_VALUE_COMMA) {
      if (registered) break;
      continue;
    }
    if (!StyleItemHoldsText(items[i].type) || !items[i].text) continue;
    bool refused = false;
    if (state->RegisterAccessKeyChecked(items[i].text, element, &refused) == STATUS_NO_MEMORY) {
      return false;
    }
    registered = registered || !refused;
  }
  return true;
}

// Text rebuilt under a kept selection is marked selected from the start
// element through the end element; the end drops the selection from the
// context.
void MarkKeptSelection(LayoutContext* context, LayoutNode* box) noexcept {
  if (!context || !context->selection) return;
  MarkupNode* start = nullptr;
  MarkupNode* end = nullptr;
  if (!BoxFactoryHost::Current()->GetSelectionEnds(context->selection, &start, &end)) return;
  MarkupNode* element = box->GetElement();
  // Clearing the selection as well as the flag makes later calls return at their first test, so
  // text after the end costs nothing more.
  auto drop = [context]() {
    context->in_selection = false;
    context->selection = nullptr;
  };
  // The end element already has its box and lies before this one, so the selection is over and
  // this text stays unmarked.
  if (end && end != element && end->GetLayoutBox() && end->Precedes(element)) {
    drop();
    return;
  }
  // The start may have been passed without being rebuilt: if it has a box and lies before this
  // element, the selection is already open here.
  if (element == start ||
      (start && !context->in_selection && start->GetLayoutBox() && start->Precedes(element))) {
    context->in_selection = true;
  }
  // Marking comes before the drop so that the end element is marked too. With texts A, B, C, D and
  // a selection from B to C, A stays plain, B opens it, C is marked and then drops it, and D
  // returns at once.
  if (context->in_selection) box->SetElementMark(true);
  if (element == end) drop();
}

}  // namespace

int32_t FirstLetterLength(const char16_t* text, int32_t length) noexcept {
  int32_t at = 0;
  while (at < length && UniCharClass(text[at]) >= UNI_CLASS_ZL) ++at;
  // Nothing but white space, or an empty text, gives 0, which SplitFirstLetter takes as no split.
  if (at >= length) return 0;
  const int letter_class = UniCharClass(text[at]);
  ++at;
  // The range test relies on the order of the class values. For two spaces followed by "(Hi" the
  // loop stops at 2, the bracket makes it 3 and the H makes it 4. Just one character is added, and
  // a lone "(" at the end gives 1.
  if (letter_class >= UNI_CLASS_PE && letter_class <= UNI_CLASS_PS && at < length) ++at;
  return at;
}

int32_t CreateTextBox(CascadeNode* node, LayoutContext* context) noexcept {
  FactoryChain* chain = FactoryChain::Current();
  MarkupNode* element = node ? node->Element() : nullptr;
  const ComputedStyle* style = chain && element ? chain->GetStyle(node) : nullptr;
  // Without a style, and likewise without text, the answer is done with no box, which the entry
  // takes as finished.
  if (!style) return ELEMENT_LAYOUT_DONE;
  const uni_char* text = element->GetTextOrNewline();
  if (!text || !*text) return ELEMENT_LAYOUT_DONE;
  // Collapsible white space gets a box only where it separates something on a line. In deferred
  // layout no line exists yet to ask about, and preformatted white space is kept, so both skip
  // this test.
  if (!IsDeferred(context) && element->IsText() && element->IsWhitespaceOnly() &&
      !IsPreformatted(style)) {
    ContainerContent* container = chain->GetContainer(node);
    BoxFactoryHost* host = BoxFactoryHost::Current();
    if (!container) return ELEMENT_LAYOUT_DONE;
    // A container being laid out knows its line: white space after an
    // image or other box on it separates what follows.
    if (container->GetReflowState()) {
      if (container->IsLineNearlyEmpty()) return ELEMENT_LAYOUT_DONE;
    } else {
      if (!host->HasReflowState(container)) return ELEMENT_LAYOUT_FAILED;
      if (host->IsLineAtStart(container)) return ELEMENT_LAYOUT_DONE;
    }
  }
  if (element->IsText() && !IsFirstLetterPart(element)) {
    ContainerContent* container = chain->GetContainer(node);
    MarkupNode* parent = element->ParentNode();
    // The letter's own text is laid out while the container may still be waiting for its first
    // letter. Without this test it would be split again and again.
    const bool inside_part =
        IsFirstLetterPart(parent) && element->HasState(MarkupNode::STATE_GENERATED_TEXT);
    if (container && BoxFactoryHost::Current()->IsFirstLetterPending(container) && !inside_part &&
        !IsFirstLetterPart(element->PrevSiblingNode())) {
      // After a split, done falls through: the original text node still needs its own box, made
      // below.
      const int32_t split = SplitFirstLetter(node, context, element);
      if (split != ELEMENT_LAYOUT_DONE) return split;
    }
  }
  if (context && context->view) style->ApplyFontToView(context->view);
  LayoutNode* box = MakeLayoutBox(BoxClass::TEXT, element, nullptr);
  if (!box) return FactoryFailed(context);
  MarkKeptSelection(context, box);
  StoreLayoutBox(element, box);
  return ELEMENT_LAYOUT_DONE;
}

// Runs in a fixed order: old boxes go, cases without a box leave, the containing box is asked, the
// real type is found, the box is made, then its images, counters, generated text and layout
// follow. It recurses through LayOutChildren. A done result does not mean that there is a box, so
// callers must ask the element.
int32_t LayOutElement(CascadeNode* node, LayoutContext* context, int32_t mode) noexcept {
  FactoryChain* chain = FactoryChain::Current();
  MarkupNode* element = node ? node->Element() : nullptr;
  if (!chain || !element) return ELEMENT_LAYOUT_DONE;
  // Cleared before any of the exits below, so a node that ends without a box does not stay dirty.
  element->SetState(MarkupNode::STATE_BOX_DIRTY | MarkupNode::STATE_STRUCTURE_DIRTY, false);
  element->SetState(MarkupNode::STATE_BOX_TOLD, true);
  const int32_t type = element->Type();
  if (type >= NODE_TYPE_COMMENT && type <= 253) return ELEMENT_LAYOUT_DONE;
  if (IsTooDeep(element)) return ELEMENT_LAYOUT_DONE;
  BoxFactoryHost* host = BoxFactoryHost::Current();
  // Released before the style is looked at, so an element that has since become display none loses
  // the box it had.
  if (element->GetLayoutBox()) host->ReleaseLayoutBoxes(element);
  // Quotes nest from the document element's start in every new box tree.
  if (MarkupDocState* state = context ? context->parse_state : nullptr;
      state && element->ParentNode() && !element->ParentNode()->ParentNode()) {
    state->SetQuoteDepth(0);
  }
  const ComputedStyle* style = chain->GetStyle(node);
  if (!style) return ELEMENT_LAYOUT_DONE;

  // This comes before the display none exit because an area takes its keys even when it is not
  // displayed; other elements must be displayed, and text has none.
  if ((IsHtml(element, HTML_ELEMENT_AREA) ||
       (!element->IsText() && style->display != CSS_KW_NONE)) &&
      !RegisterAccessKeys(context, element, style)) {
    return FactoryFailed(context);
  }

  const int32_t layout_mode = LayoutMode(context);
  // Outside modes 1 and 2 an element that is merely not visible goes on and gets its box.
  if (style->display == CSS_KW_NONE ||
      (style->visibility != CSS_KW_VISIBLE && (layout_mode == 1 || layout_mode == 2)) ||
      IsForeignObjectWithHref(element)) {
    return WalkChildrenWithoutBox(node, context, mode, false);
  }

  // With no parent to ask, a foreignObject goes on whether or not its parent has a box;
  // CheckContainingBox lets it through in the same way.
  MarkupNode* parent = element->IsType(SVG_ELEMENT_FOREIGN_OBJECT, XML_NS_TYPE_SVG)
                           ? nullptr
                           : element->ParentNode();
  if (parent) {
    if (!parent->GetLayoutBox() && parent->CarriesEndTag() &&
        !host->EnsurePlaceholderBoxes(parent)) {
      return FactoryFailed(context);
    }
    LayoutNode* parent_box = parent->GetLayoutBox();
    // Nothing can hold a box here. The children are walked all the same, and the style is then
    // marked computed and no longer stale, although no box was made from it.
    if (!parent_box || (!chain->GetContainer(node) && parent_box->IsPlaceholder())) {
      const int32_t walked =
          WalkChildrenWithoutBox(node, context, mode, mode == ELEMENT_LAYOUT_MAKE_BOX);
      element->SetState(MarkupNode::STATE_STYLE_COMPUTED, true);
      element->SetState(MarkupNode::STATE_STYLE_STALE, false);
      return walked;
    }
  }

  bool go_on = true;
  const int32_t checked = CheckContainingBox(node, context, element, style, &go_on);
  // A wrapped or must-leave result has to reach LayOutChildren unchanged. A done result with go_on
  // false ends here, perhaps with an option or optgroup box already stored.
  if (checked != ELEMENT_LAYOUT_DONE || !go_on) return checked;

  bool as_text = element->IsText();
  // CreateTextBox reads a br as a newline, so on a nearly empty line in modes 1 and 2 the br
  // becomes a text box instead of an element's box.
  if (!as_text && (layout_mode == 1 || layout_mode == 2) && IsHtml(element, HTML_ELEMENT_BR) &&
      !IsDeferred(context)) {
    ContainerContent* container = chain->GetContainer(node);
    as_text = container && host->IsLineNearlyEmpty(container);
  }

  int32_t resolved = type;
  if (!as_text) {
    resolved = ResolveElementType(node, context, element, style);
    if (resolved == STATUS_NO_MEMORY.Value()) return FactoryFailed(context);
    if (resolved == TYPE_NO_BOX) return ELEMENT_LAYOUT_DONE;
  }
  PropagateRootBackground(node, context ? context->parse_state : nullptr, resolved);

  bool replaced_as_container = false;
  bool load_started = false;
  const int32_t made = as_text ? CreateTextBox(node, context)
                               : CreateLayoutBox(node, context, resolved, style->display,
                                                 &replaced_as_container, &load_started);
  // Covers a failure, the wrapper results and a done without a box alike. From here on the element
  // has a box.
  if (made != ELEMENT_LAYOUT_DONE || !element->GetLayoutBox()) return made;

  if (!as_text) {
    const int32_t loaded = LoadBoxImages(context, element, style);
    if (loaded != ELEMENT_LAYOUT_DONE) return loaded;
    // A box made again counts once: the entries of the old one go first.
    host->RemoveCounters(element);
    if ((style->counterReset && !host->ApplyCounters(element, style->counterReset, true)) ||
        (style->counterIncrement &&
         !host->ApplyCounters(element, style->counterIncrement, false))) {
      return FactoryFailed(context);
    }
  }
  // After the counters, so that a generated node's own increment counts in
  // its text.
  if (!FillGeneratedNode(node, context)) return FactoryFailed(context);
  // The caller will lay the box out itself, so LayOutBox does not run and the before content must
  // be made here.
  if (mode == ELEMENT_LAYOUT_MAKE_BOX) {
    if (!as_text && !IsGenerated(element) &&
        !CreateBeforeContent(node, context, replaced_as_container, mode)) {
      return FactoryFailed(context);
    }
  } else {
    const int32_t laid_out = LayOutBox(node, context, mode, replaced_as_container);
    if (laid_out != ELEMENT_LAYOUT_DONE) return laid_out;
  }
  LayoutNode* box = element->GetLayoutBox();
  // An inline replaced box whose load has started is marked as waiting for a reflow, and the host
  // takes a reference to the element. load_started comes from CreateLayoutBox; the loads in
  // ResolveElementType keep flags of their own.
  if (load_started && box && box->IsInline() && box->IsReplaced()) {
    box->GetContent()->SetReflowPending(true);
    if (!host->AddElementReference(element)) return FactoryFailed(context);
  }
  return ELEMENT_LAYOUT_DONE;
}

int32_t LayOutBox(CascadeNode* node, LayoutContext* context, int32_t mode,
                  bool replaced_as_container) noexcept {
  if (IsDeferred(context)) return ELEMENT_LAYOUT_DONE;
  FactoryChain* chain = FactoryChain::Current();
  MarkupNode* element = node->Element();
  LayoutNode* box = element ? element->GetLayoutBox() : nullptr;
  if (!chain || !box) return ELEMENT_LAYOUT_DONE;
  BoxFactoryHost* host = BoxFactoryHost::Current();
  MarkupNode* saved_stop = context ? context->stop_element : nullptr;
  // Layout of the box must not run past its own subtree, so the stop is the first node after it.
  // Each way out has to call restore, or the outer layout would go on with this element's stop.
  if (context) context->stop_element = static_cast<MarkupNode*>(element->NextAfterSubtree());
  auto restore = [&]() {
    if (context) context->stop_element = saved_stop;
  };

  ContainerContent* container = chain->GetContainer(node);
  // While the container is collecting a run, the pending run is flushed in place of the box's own
  // Layout, and no before content is made on this path.
  if (container && host->IsCollectingRun(container)) {
    if (host->FlushPendingRun(container, element, context) == LAYOUT_ABORT) {
      restore();
      return FactoryFailed(context);
    }
  } else {
    const int32_t laid_out = box->Layout(node, context, nullptr, UNLIMITED_POSITION);
    // A failed layout ends incremental layout as running out of memory
    // does.
    if (laid_out == LAYOUT_ABORT) {
      restore();
      return FactoryFailed(context);
    }
    // A suspended layout is passed up as a stop, which LayOutChildren returns at once, so the
    // siblings that follow are not laid out.
    if (laid_out == LAYOUT_SUSPEND) {
      restore();
      return ELEMENT_LAYOUT_STOP;
    }
    if (!element->IsText() && !IsGenerated(element) &&
        !CreateBeforeContent(node, context, replaced_as_container, mode)) {
      restore();
      return FactoryFailed(context);
    }
  }
  restore();
  const ComputedStyle* style = chain->GetStyle(node);
  // A generated node's children are the text of its content.
  if (mode == ELEMENT_LAYOUT_WITH_CHILDREN && element->FirstChild() && style &&
      (!style->content || IsGenerated(element))) {
    const int32_t children = LayOutChildren(node, context, ELEMENT_LAYOUT_WITH_CHILDREN, false);
    if (children != ELEMENT_LAYOUT_DONE) return children;
  }
  return ELEMENT_LAYOUT_DONE;
}

bool CreateBeforeContent(CascadeNode* node, LayoutContext* context, bool replaced_as_container,
                         int32_t mode) noexcept {
  FactoryChain* chain = FactoryChain::Current();
  const ComputedStyle* style = chain ? chain->GetStyle(node) : nullptr;
  if (!style) return true;
  BoxFactoryHost* host = BoxFactoryHost::Current();
  if ((style->pseudoFlags & ComputedStyle::PSEUDO_BEFORE) &&
      !host->BuildGeneratedContent(node, context, MarkupNode::GENERATED_BEFORE)) {
    return false;
  }
  // The children are in the tree when the box is made, so the ::after node
  // goes after them now and is laid out after them; a close of the element
  // finds it there and makes no other.
  if ((style->pseudoFlags & ComputedStyle::PSEUDO_AFTER) &&
      !host->BuildGeneratedContent(node, context, MarkupNode::GENERATED_AFTER)) {
    return false;
  }
  // The content value is built last, after before and after content, and it rules out the inner
  // copy below.
  if (style->content) return host->BuildGeneratedContent(node, context, MarkupNode::GENERATED_NONE);
  if (!replaced_as_container) return true;

  MarkupNode* element = node->Element();
  MarkupNode* copy = MarkupNode::Create();
  if (!copy) return false;
  if (copy->ConstructCopy(context ? context->parse_state : nullptr, element, false) != STATUS_OK) {
    MarkupNode::DeleteSubtree(copy);
    return false;
  }
  copy->SetOrigin(NODE_ORIGIN_LAYOUT);
  // Having a generated kind, the copy counts as generated when it is laid out, so it gets no
  // before content and no further copy of itself.
  copy->SetGeneratedKind(MarkupNode::GENERATED_FIRST_LINE);
  // All children but the before content move into the copy, in their order. Their boxes were made
  // for the old parent and are released first, and the next sibling is read before Detach cuts the
  // link.
  for (MarkupNode* child = element->FirstChildNode(); child;) {
    MarkupNode* next = child->NextSiblingNode();
    if (child->GeneratedKind() != MarkupNode::GENERATED_BEFORE) {
      host->ReleaseLayoutBoxes(child);
      child->Detach();
      child->AppendTo(copy);
    }
    child = next;
  }
  copy->AppendTo(element);
  CascadeNode* copy_node = chain->PushChild(node, context, copy);
  if (!copy_node) return false;
  const int32_t laid_out = LayOutElement(
      copy_node, context, mode == ELEMENT_LAYOUT_MAKE_BOX ? mode : ELEMENT_LAYOUT_WITH_CHILDREN);
  // Only a failed layout counts as running out of memory; a stop or a suspension is still success
  // here.
  return laid_out != ELEMENT_LAYOUT_FAILED;
}

void PropagateRootBackground(CascadeNode* node, MarkupDocState* state, int32_t type) noexcept {
  FactoryChain* chain = FactoryChain::Current();
  MarkupNode* element = node ? node->Element() : nullptr;
  const ComputedStyle* style = chain && element ? chain->GetStyle(node) : nullptr;
  if (!style || !state) return;
  RootCanvasRecord* canvas = BoxFactoryHost::Current()->GetRootCanvas(state);
  if (!canvas) return;
  // Generated before and after nodes can carry the html type without being the root, so they are
  // ruled out by kind.
  const bool html_root = IsHtml(element, HTML_ELEMENT_HTML) &&
                         element->GeneratedKind() != MarkupNode::GENERATED_BEFORE &&
                         element->GeneratedKind() != MarkupNode::GENERATED_AFTER;
  // The document element as the state knows it, or the html element
  // directly under the tree root.
  MarkupNode* document_element = state->GetDocumentElement();
  MarkupNode* parent = element->ParentNode();
  const bool under_root = document_element
                              ? parent == document_element
                              : parent && IsHtml(parent, HTML_ELEMENT_HTML) &&
                                    parent->ParentNode() && !parent->ParentNode()->ParentNode();
  // The body counts only while the canvas is unset. The html element is laid out before its body,
  // so a background it has set is kept, and a body further down the tree is ignored.
  const bool body = IsHtml(element, HTML_ELEMENT_BODY) && under_root && canvas->IsUnset();
  const bool xml_root = state->IsXmlDocument() && element == document_element;
  if (!html_root && !body && !xml_root) return;
  // Borders come from the html element alone; a body or the root of an XML document hands over its
  // background and leaves the canvas's borders as they are.
  if (html_root) {
    canvas->top = {style->borderTopWidth, style->borderTopStyle, style->borderTopColor};
    canvas->left = {style->borderLeftWidth, style->borderLeftStyle, style->borderLeftColor};
    canvas->right = {style->borderRightWidth, style->borderRightStyle, style->borderRightColor};
    canvas->bottom = {style->borderBottomWidth, style->borderBottomStyle, style->borderBottomColor};
  }
  // The cast assigns just the background part of the record, so the borders stored above survive.
  static_cast<BackgroundValues&>(*canvas) = BackgroundValuesOf(*style);
  canvas->from_body = type == HTML_ELEMENT_BODY;
  // A color of -1 stands for none, so a root with neither image nor color is recorded without
  // telling the host.
  if (canvas->image || canvas->color != -1) BoxFactoryHost::Current()->CanvasBackgroundChanged();
}
