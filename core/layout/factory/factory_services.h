// What the box factory and the element layout entry ask of the layers they
// stand between: the cascade chain (FactoryChain) and the page document,
// its window and the tree's layout services (BoxFactoryHost). Both are
// installed by whoever owns them; without a host the factory loads
// nothing, shows no frame, plug-in or control, and the tree services
// answer that there is nothing to do.
//
// Core thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/doctree/hooks/page_document_host.h"
#include "core/doctree/layout/document_style_defaults.h"
#include "core/layout/content/box_content.h"

class CascadeNode;
class CounterSet;
class ComputedStyle;
class ContainerContent;
class LayoutNode;
class MarkupDocState;
class MarkupNode;
class SelectionRange;
class StyleDecl;
class TableContent;
class TextBuffer;
class UiPrefGroup;
class UrlHandle;
struct LayoutContext;

// Kinds of PageDocument::LoadInline.
inline constexpr int32_t INLINE_LOAD_IMAGE = 1;
inline constexpr int32_t INLINE_LOAD_EMBED_SOURCE = 16;
inline constexpr int32_t INLINE_LOAD_OBJECT_DATA = 128;
inline constexpr int32_t INLINE_LOAD_BACKGROUND = 2048;

// MimeHandlerList::DetermineAction: the browser shows the type itself.
inline constexpr int32_t HANDLER_ACTION_SHOW = 2;

// MarkupNode::ResolveObjectType and ResolveImageType.
inline constexpr int32_t OBJECT_TYPE_RESOLVED = 3;
inline constexpr int32_t OBJECT_TYPE_NOT_KNOWN_YET = 2;

// Display preferences of the page's host the factory reads.
inline constexpr int32_t FACTORY_PREF_ENABLE_CANVAS = 11;
inline constexpr int32_t FACTORY_PREF_IFRAMES = 14;
inline constexpr int32_t FACTORY_PREF_PLUGINS = 15;

// ActiveXContent::Init modes.
inline constexpr int32_t ACTIVEX_MODE_SOURCE = 1;
inline constexpr int32_t ACTIVEX_MODE_TYPE = 2;
inline constexpr int32_t ACTIVEX_MODE_CLASS = 4;

// The canvas's background and borders, taken from the root or the body;
// the document state keeps one (initially not from the body).
struct RootCanvasRecord : BackgroundValues {
  bool from_body = false;
  struct Side {
    int16_t width = 0;
    int16_t style = 0;
    int32_t color = -1;
  } top, left, right, bottom;

  bool IsUnset() const noexcept { return color == -1 && image == 0; }
  void ResetBackground() noexcept;
};

// A style's background values, and a style given them back.
BackgroundValues BackgroundValuesOf(const ComputedStyle& style) noexcept;
void ApplyBackgroundValues(const BackgroundValues& values, ComputedStyle* style) noexcept;

// The cascade chain as the factory walks it. The chain computes styles;
// the factory only reads them and pushes.
class FactoryChain {
 public:
  virtual ~FactoryChain();
  // The style in effect: the alternate style when present, else the style.
  virtual ComputedStyle* GetStyle(CascadeNode* node) = 0;
  virtual ContainerContent* GetContainer(CascadeNode* node) = 0;
  // The nearest previous node with an element that is not closed.
  virtual CascadeNode* GetParentElementNode(CascadeNode* node) = 0;
  // The node is emptied in place.
  virtual void Clear(CascadeNode* node) = 0;
  // Every node after this one that has an element is emptied.
  virtual void ClearAfter(CascadeNode* node) = 0;
  // The child's node below this one, styled; null when out of memory.
  virtual CascadeNode* PushChild(CascadeNode* node, LayoutContext* context, MarkupNode* child) = 0;
  // The table content of the nearest parent element whose box has one.
  virtual TableContent* FindEnclosingTable(CascadeNode* node) = 0;

  static FactoryChain* Current() noexcept;
  // Null uninstalls.
  static void Install(FactoryChain* chain) noexcept;
};

// The page document, its window and preferences, and the tree's layout
// services. Every answer here is the safe one: nothing loaded, nothing
// allowed, nothing to do.
class BoxFactoryHost {
 public:
  virtual ~BoxFactoryHost();

  // PageDocument::LoadInline for the element: INLINE_LOAD_IN_CACHE when the
  // resource is there already, 0 or 1 while it loads, negative on failure
  // (STATUS_NO_MEMORY's value when out of memory).
  virtual int32_t LoadInline(MarkupNode* /*element*/, const UrlHandle& /*url*/, int32_t /*kind*/,
                             bool /*flag*/) {
    return -1;
  }
  // The element's attribute as a URL resolved against the document's base
  // (empty when the element has none). STATUS_NO_MEMORY.
  virtual Status ResolveUrl(MarkupNode* /*element*/, int32_t /*attribute*/, UrlHandle* /*out*/) {
    return STATUS_OK;
  }
  // A style's background or list image word resolved; empty for none.
  virtual Status ResolveImageWord(MarkupNode* /*element*/, uint32_t /*word*/, UrlHandle* /*out*/) {
    return STATUS_OK;
  }
  // The element's image is loaded and has a size (MarkupNode::IsImageMissing
  // answering false).
  virtual bool IsImageAvailable(MarkupNode* /*element*/) { return false; }
  // The window shows images (its image mode), and the page document does.
  virtual bool ShowsImages() { return false; }
  virtual bool IsScriptingAllowed() { return false; }
  // A display preference of the page's host, by index.
  virtual bool DisplayPreference(int32_t /*index*/) { return false; }
  // The page URL lifts the inline-frame limits (its attribute 11).
  virtual bool PageUrlLiftsFrameLimits() { return false; }
  virtual bool IsFrameUrlAllowed(const UrlHandle& /*url*/) { return false; }
  // The URL's content type is SVG.
  virtual bool IsSvgUrl(const UrlHandle& /*url*/) { return false; }
  // MimeHandlerList::DetermineAction for the URL and MIME type.
  virtual int32_t DetermineHandlerAction(const UrlHandle& /*url*/,
                                         std::u16string_view /*mime_type*/) {
    return 0;
  }
  // The URL's MIME type (URL string attribute 37).
  virtual Status GetMimeType(const UrlHandle& /*url*/, Own<char16_t[]>* /*out*/) {
    return STATUS_OK;
  }

  // ActiveXContent::FindActiveXClass: the element's classid after
  // "CLSID:", else the permission list's class for the handler of its
  // data; empty for none.
  virtual std::u16string_view FindActiveXClass(MarkupNode* element);
  // The permission list (AxPermissionTable::IsAllowed) names the class.
  // Without a list no control is allowed.
  virtual bool IsActiveXClassAllowed(std::u16string_view class_id);
  // ActiveXContent::Init for the element: STATUS_OK when the control runs,
  // STATUS_NO_MEMORY, or an error when it does not (a refused class, no
  // plug-in host).
  virtual Status InitActiveX(BoxContent* content, MarkupNode* element, int32_t mode,
                             std::u16string_view class_id);

  // The page layout state's content kept for the element across rebuilds
  // (PageLayoutState::TakeKeptContent); looked up only while reflowing.
  virtual bool IsReflowing() { return false; }
  virtual bool IsDiscardingContents() { return false; }
  virtual Own<BoxContent> TakeKeptContent(MarkupNode* /*element*/) { return nullptr; }

  // MarkupNode::ResolveObjectType: OBJECT_TYPE_RESOLVED with *type,
  // OBJECT_TYPE_NOT_KNOWN_YET, or STATUS_NO_MEMORY's value.
  virtual int32_t ResolveObjectType(MarkupNode* /*element*/, bool /*root_not_ready*/,
                                    int32_t* /*type*/) {
    return OBJECT_TYPE_NOT_KNOWN_YET;
  }
  // MarkupNode::ResolveImageType: the image is an SVG document that has
  // not failed to load.
  virtual bool IsSvgImage(MarkupNode* /*element*/) { return false; }
  // MarkupNode::IsScriptPluginObject answering 3.
  virtual int32_t IsScriptPluginObject(MarkupNode* /*element*/) { return 0; }

  // MarkupNode::ReleaseLayoutBoxes: the boxes of the element and its
  // subtree go.
  virtual void ReleaseLayoutBoxes(MarkupNode* element);
  // MarkupNode::BuildGeneratedContent at the position (1 before, 2 after,
  // 0 the element's own content value); false when out of memory. The
  // generated nodes are the layout's own (generated_content.h).
  virtual bool BuildGeneratedContent(CascadeNode* node, LayoutContext* context, int32_t position);
  // The counters of the element's page (its layout state's); null when the
  // element is in no laid-out document.
  virtual CounterSet* GetCounters(const MarkupNode* element);
  // The text of a counter() or counters() item of generated content at the
  // element (CounterSet::AppendCounterText over GetCounters); without
  // counters nothing is appended.
  virtual Status AppendCounterText(MarkupNode* element, int32_t function_type,
                                   std::u16string_view argument, TextBuffer* out);
  // CounterSet::ApplyDeclaration over GetCounters; false when out of
  // memory.
  virtual bool ApplyCounters(MarkupNode* element, const StyleDecl* declaration, bool reset);
  // CounterSet::RemoveElement of the page's counters for the element.
  virtual void RemoveCounters(MarkupNode* element);
  // MarkupNode::LayOutInsertedNode for a child under the parent's node:
  // 0 done, 2 the children's layout was suspended, -13 stop, or
  // STATUS_NO_MEMORY's value.
  virtual int32_t LayOutChild(MarkupNode* /*child*/, CascadeNode* /*parent*/,
                              LayoutContext* /*context*/, bool /*lay_out_children*/,
                              bool /*final*/) {
    return 0;
  }
  // MarkupNode::UpdateStyleProperties for a first-letter part (pseudo
  // element code 32); false when out of memory.
  virtual bool CompileFirstLetterStyle(MarkupNode* /*part*/) { return true; }
  // MarkupNode::EnsurePlaceholderBoxes for the element and its box-less
  // ancestors; false when out of memory.
  virtual bool EnsurePlaceholderBoxes(MarkupNode* /*element*/) { return true; }
  // PageLayoutState::AddElementReference.
  virtual bool AddElementReference(MarkupNode* /*element*/) { return true; }

  // The user-interface preferences ("Trusted Protocols"); the running
  // preference store's, null without one.
  virtual const UiPrefGroup* GetUiPrefs();

  // The element of the id in the element's document, in document order;
  // null for none.
  virtual MarkupNode* FindElementById(MarkupNode* in_tree, std::u16string_view id);

  // The start and end elements of a kept selection; false without them.
  virtual bool GetSelectionEnds(SelectionRange* /*selection*/, MarkupNode** /*start*/,
                                MarkupNode** /*end*/) {
    return false;
  }

  // The document state's canvas record; null without one.
  virtual RootCanvasRecord* GetRootCanvas(MarkupDocState* /*state*/) { return nullptr; }
  // The document view repaints for a new canvas background.
  virtual void CanvasBackgroundChanged() {}

  // The container's line state, until the container answers it itself.
  // Without a reflow state the container is not being laid out.
  virtual bool HasReflowState(ContainerContent* /*container*/) { return true; }
  // Nothing is on the current line, or its line-start flag is set.
  virtual bool IsLineAtStart(ContainerContent* /*container*/) { return true; }
  // At most one character of text and no replaced box on the line.
  virtual bool IsLineNearlyEmpty(ContainerContent* /*container*/) { return false; }
  // First-letter styling is pending and nothing is placed on the line yet.
  virtual bool IsFirstLetterPending(ContainerContent* /*container*/) { return false; }
  // The container collects a run; FlushPendingRun finishes it for the
  // element (3 when that failed).
  virtual bool IsCollectingRun(ContainerContent* /*container*/) { return false; }
  virtual int32_t FlushPendingRun(ContainerContent* /*container*/, MarkupNode* /*element*/,
                                  LayoutContext* /*context*/) {
    return 1;
  }

  static BoxFactoryHost* Current() noexcept;
  // Null uninstalls (the safe answers above remain).
  static void Install(BoxFactoryHost* host) noexcept;
};
