/*
 * Carries out what the markup tree asks of its page: inline loads, style sheets and their imports,
 * form data, the window icon and list selections. Loads go to the page's inline work, and
 * HookAnswer reduces their results so that only negative ones reach the tree. Sheets are not
 * parsed here; the layout is told that they changed and collects them later. Hooks that return
 * nothing record a lack of memory in the document's state instead.
 */
#include "core/pages/loading/page_element_hooks.h"

#include "core/base/strings/uni_string.h"
#include "core/display/view/document_view.h"
#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/attributes/attr_values.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/forms/list_field_value.h"
#include "core/forms/seeding/seed_loads.h"
#include "core/pages/document/document_owners.h"
#include "core/pages/document/page_document.h"
#include "core/pages/document/url_host_source.h"
#include "core/pages/forms/page_seed_document.h"
#include "core/pages/loading/background_sound.h"
#include "core/pages/windows/browser_window.h"
#include "core/prefs/host/host_pref_reads.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_groups.h"
#include "core/prefs/pref_module.h"
#include "core/style/media/media_attr_value.h"
#include "core/style/media/media_query_list.h"
#include "core/url/model/url_authority.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_resource.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// "Document Mode" (author or user) and the first display-mode switch.
constexpr int32_t DISPLAY_DOCUMENT_MODE_PREF = 193;
constexpr int32_t DISPLAY_SWITCH_AUTHOR_CSS = 0;

// An inline load's answer as the tree's hooks take it.
int32_t HookAnswer(int32_t answer) { return answer < 0 ? answer : 0; }

// The import link under owner that loads url, or null.
MarkupNode* FindImportLink(MarkupNode* owner, const UrlHandle& url, MarkupDocState* state) {
  for (MarkupNode* child = owner->FirstChildNode(); child; child = child->NextSiblingNode()) {
    // MakeImportLink sets this origin, so a link with another origin is passed over even when it
    // loads the same URL.
    if (!child->IsType(HTML_ELEMENT_LINK, XML_NS_TYPE_HTML) ||
        child->Origin() != NODE_ORIGIN_SYSTEM_LINK)
      continue;
    const UrlHandle* href =
        child->GetResolvedUrlAttribute(HTML_ATTRIBUTE_HREF, XML_NS_INDEX_HTML, false, state);
    // URLs match by their shared record, not by comparing text.
    if (href && href->Record() == url.Record()) return child;
  }
  return nullptr;
}

// A link element of the import's absolute URL, not yet in the tree; null
// when memory ran out.
MarkupNode* MakeImportLink(const UrlHandle& url) {
  UniString text;
  if (url.BuildUniName(URL_FORM_NO_CREDENTIALS, false, &text) != STATUS_OK) return nullptr;
  Own<UrlAttrValue> href;
  if (UrlAttrValue::Create(text.CStr() ? text.CStr() : u"", &href) != STATUS_OK) return nullptr;
  MarkupNode* link = MarkupNode::Create();
  if (!link) return nullptr;
  link->SetType(HTML_ELEMENT_LINK);
  link->SetNamespaceIndex(XML_NS_INDEX_HTML);
  link->SetOrigin(NODE_ORIGIN_SYSTEM_LINK);
  if (link->SetAttribute(HTML_ATTRIBUTE_HREF, ATTR_URL_TEXT, reinterpret_cast<uintptr_t>(href.get()),
                         true, XML_NS_INDEX_HTML, false, false, false, true, false) < 0) {
    // The link is in no tree yet, so it must be freed here; href still owns the value and frees it
    // on return.
    MarkupNode::DeleteSubtree(link);
    return nullptr;
  }
  // The attribute holds the value from here on, so href lets go without deleting it.
  href.release();
  return link;
}

// The import's media list becomes the link's media attribute.
Status GiveMedia(MarkupNode* link, Own<MediaQueryList> media) {
  // An import without media conditions gets no media attribute at all.
  if (!media || media->IsEmpty()) return STATUS_OK;
  Own<MediaAttrValue> holder = MediaAttrValue::CreateFromList(std::move(media));
  if (!holder) return STATUS_NO_MEMORY;
  // The pointer is converted to AttrValueObject before it becomes an integer, so that it reads
  // back correctly as that base even if the base does not sit at the start of the object.
  if (link->SetAttribute(HTML_ATTRIBUTE_MEDIA, ATTR_VALUE_OBJECT,
                         reinterpret_cast<uintptr_t>(static_cast<AttrValueObject*>(holder.get())),
                         true, XML_NS_INDEX_HTML, false, false, false, true, false) < 0)
    return STATUS_NO_MEMORY;
  holder.release();
  return STATUS_OK;
}

}  // namespace

bool PageElementHooks::ApplyLoadedSheet(MarkupNode* element) {
  MarkupDocument* markup = page_->GetMarkupDocument();
  // With no document or no element, nothing is loaded and the answer is true.
  if (!markup || !element) return true;
  return markup->State()->DocumentHooks().LoadStyleSheetOnce(element);
}

namespace {
constexpr int32_t DISPLAY_IFRAMES_ON = 14;
}  // namespace

bool PageElementHooks::CanShowFrames() {
  return page_->GetFrameTrees() && page_->ReadDisplayPref(DISPLAY_IFRAMES_ON) != 0;
}

int32_t PageElementHooks::AddInlineFrame(MarkupNode* iframe, int32_t width, int32_t height) {
  // The frames code is there (CanShowFrames), so no frame means no memory.
  return page_->AddInlineFrame(width, height, iframe, 0, 0, 0) ? 0 : STATUS_NO_MEMORY.Value();
}

bool PageElementHooks::LoadsImages() {
  return (page_->GetViewFlags() & PAGE_VIEW_LOADS_IMAGES) != 0;
}

int32_t PageElementHooks::LoadInlineImage(MarkupNode* img, const UrlHandle& src) {
  // An empty source is answered here and does not reach the inline work. The value is returned as
  // it is, without HookAnswer.
  if (src.IsEmpty()) return INLINE_LOAD_NOT_MADE;
  return HookAnswer(page_->InlineWork().LoadInline(src, INLINE_KIND_IMAGE, nullptr, img, false,
                                                   false, false, false));
}

int32_t PageElementHooks::LoadInlineResource(MarkupNode* element, const UrlHandle& url,
                                             int32_t kind) {
  return HookAnswer(
      page_->InlineWork().LoadInline(url, kind, nullptr, element, false, false, false, false));
}

void PageElementHooks::FormDataInserted(MarkupNode* element) {
  // Elements without a data attribute have nothing to register.
  if (!element->HasAttribute(HTML_ATTRIBUTE_DATA, XML_NS_INDEX_HTML, false)) return;
  PageSeedDocument seeds(page_);
  Status registered = RegisterDataAttribute(&seeds, element);
  // A list's loads start here too: one never started would hold every
  // form's seeding back for good.
  if (registered.IsOk() && !element->IsType(HTML_ELEMENT_FORM, XML_NS_TYPE_HTML))
    registered = StartSeedLoads(&seeds, element);
  // The hook has no result to return, so a lack of memory is noted on the document; other failures
  // are dropped.
  if (registered == STATUS_NO_MEMORY) {
    if (MarkupDocument* markup = page_->GetMarkupDocument()) markup->State()->SetOutOfMemory();
  }
}

int32_t PageElementHooks::LoadWindowIcon(MarkupNode* link) {
  MarkupDocument* markup = page_->GetMarkupDocument();
  const UrlHandle* href = link->GetResolvedUrlAttribute(
      HTML_ATTRIBUTE_HREF, XML_NS_INDEX_HTML, false, markup ? markup->State() : nullptr);
  // A null href has two causes. If the attribute is present, its URL could not be resolved and
  // that is reported as lack of memory; if it is absent, there is no icon to load and the answer
  // is 0.
  if (!href) {
    return link->HasAttribute(HTML_ATTRIBUTE_HREF, XML_NS_INDEX_HTML, false)
               ? STATUS_NO_MEMORY.Value()
               : 0;
  }
  // A copy: the element may forget its resolved URLs meanwhile.
  const UrlHandle icon = *href;
  return HookAnswer(page_->InlineWork().StartIconLoad(icon, link));
}

void PageElementHooks::RecollectStyleSheets() {
  // A page without a layout host has nothing to tell, but the reflow is still posted.
  if (PageTreeLayout* layout = page_->GetLayoutHost()) layout->StyleSheetsChanged();
  page_->PostReflowMessage(true, false);
  // What was painted with the old sheets goes.
  if (DocumentView* view = page_->GetDocumentView()) view->InvalidateAll();
}

bool PageElementHooks::RemoveSheetOfElement(MarkupNode* element) {
  const bool had_sheet = element->IsStyleElement() || element->HoldsStyleSheetText();
  if (had_sheet) {
    // Unlike RecollectStyleSheets, this posts no reflow and does not repaint the view.
    if (PageTreeLayout* layout = page_->GetLayoutHost()) layout->StyleSheetsChanged();
  }
  return had_sheet;
}

// Neither the element nor the flag is used, because the sheets are collected again as a whole.
int32_t PageElementHooks::AddStyleSheet(MarkupNode*, bool) {
  RecollectStyleSheets();
  return 0;
}

int32_t PageElementHooks::ReadLoadedStyleSheet(const UrlHandle& url, UniString* text) {
  if (url.GetIntAttribute(URL_INT_LOAD_STATE) != URL_LOAD_STATE_LOADED) return STATUS_ERROR.Value();
  const int type = url.Type();
  // Only HTTP and HTTPS answers carry a status to check. A 404 may have loaded fully, but its body
  // is an error page and not a sheet; 304 passes because it confirms the copy already held.
  if (type == URL_TYPE_HTTP || type == URL_TYPE_HTTPS) {
    const int32_t status = url.GetIntAttribute(URL_INT_HTTP_STATUS);
    if (status != 200 && status != 304) return STATUS_ERROR.Value();
  }
  const Status read = PageInlineLoads::ReadUrlText(url, page_->GetMessageRouter(), text);
  return read.IsError() ? read.Value() : 0;
}

// The text now under the element is parsed when the layout next collects
// the page's sheets.
int32_t PageElementHooks::ParseStyleSheet(MarkupNode* element, bool disabled) {
  return AddStyleSheet(element, disabled);
}

// Finds or makes the link element that stands for one import of sheet, as a child of the sheet's
// owner. STATUS_OK with a null link means there was nothing to attach: no owner, no document or an
// empty URL.
Status PageElementHooks::CreateImportLink(StyleSheet* sheet, const UrlHandle& url,
                                          Own<MediaQueryList> media, MarkupNode** link) {
  *link = nullptr;
  MarkupNode* owner = sheet ? sheet->Owner() : nullptr;
  MarkupDocument* markup = page_->GetMarkupDocument();
  if (!owner || !markup || url.IsEmpty()) return STATUS_OK;
  MarkupNode* made = FindImportLink(owner, url, markup->State());
  // A link found here is reused as it stands: its media attribute is not updated, the list passed
  // in is discarded and no second load starts.
  if (made) {
    *link = made;
    return STATUS_OK;
  }
  made = MakeImportLink(url);
  if (!made) return STATUS_NO_MEMORY;
  const Status given = GiveMedia(made, std::move(media));
  if (given.IsError()) {
    // The link has not been attached yet, so no parent would free it.
    MarkupNode::DeleteSubtree(made);
    return given;
  }
  // The owner takes the link before the load starts, so failures after this point leave it in the
  // tree and do not delete it.
  made->AppendTo(owner);
  *link = made;
  const int32_t started = page_->InlineWork().LoadInline(url, INLINE_KIND_SHEET, nullptr, made,
                                                         false, false, false, false);
  // Only lack of memory is reported, and the link is handed out even then. Any other load that did
  // not start still counts as a created link.
  return started == STATUS_NO_MEMORY.Value() ? STATUS_NO_MEMORY : STATUS_OK;
}

StyleSheetWindow PageElementHooks::GetStyleSheetWindow() {
  StyleSheetWindow answer;
  BrowserWindow* window = page_->GetWindow();
  // Without a window, both window fields keep their defaults.
  if (window) {
    answer.window_mode = window->GetLayoutMode();
    answer.window_kind = window->GetType();
  }
  MarkupDocument* markup = page_->GetMarkupDocument();
  // The document's own layout mode is used when there is a markup document; the page's mode stands
  // in until then.
  answer.document_mode = markup ? markup->State()->LayoutMode() : page_->GetLayoutMode();
  if (const PrefGroup* display = CurrentPrefGroup(PREF_GROUP_DISPLAY)) {
    UrlHostSource host(page_->GetUrl());
    // A nonzero preference selects author mode and zero selects user mode. The mode then decides
    // which row is read for the author style switch.
    const int32_t mode = ReadHostIntegerPref(display, DISPLAY_DOCUMENT_MODE_PREF, &host) != 0
                             ? DisplayPrefGroup::DISPLAY_MODE_AUTHOR
                             : DisplayPrefGroup::DISPLAY_MODE_USER;
    const int32_t row = DisplayPrefGroup::DisplayModePrefIndex(mode, DISPLAY_SWITCH_AUTHOR_CSS);
    // A negative row means there is no such preference, and author_style keeps its default.
    if (row >= 0) answer.author_style = ReadHostIntegerPref(display, row, &host) != 0;
  }
  return answer;
}

bool PageElementHooks::PlaysBackgroundSound() { return BackgroundSoundsAllowed(page_->GetUrl()); }

int32_t PageElementHooks::WindowLayoutMode() {
  BrowserWindow* window = page_->GetWindow();
  // A page without a window answers 0.
  return window ? window->GetLayoutMode() : 0;
}

void PageElementHooks::OptionsComplete(MarkupNode* element) {
  ListFieldValue* value = ListFieldValue::Of(element);
  // Elements that carry no list value have no selection to reset.
  if (!value) return;
  if (value->ResetSelection(element, false) == STATUS_NO_MEMORY) {
    if (MarkupDocument* markup = page_->GetMarkupDocument()) markup->State()->SetOutOfMemory();
  }
}
