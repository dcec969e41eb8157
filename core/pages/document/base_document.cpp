#include "core/pages/document/base_document.h"

#include "core/base/memory/doc_memory_budget.h"
#include "core/display/view/document_view.h"
#include "core/pages/document/document_owners.h"
#include "core/prefs/host/host_pref_reads.h"
#include "core/prefs/input/input_target.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_module.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"

namespace {

constexpr int32_t UI_SUPPRESS_EXTERNAL_EMBEDS = 23;
constexpr int32_t WINDOW_TYPE_NO_SUPPRESSION = 8;

// Storage kind 1 marks a document that is neither a local file nor a
// network URL (a stored message part); a file record carries it only as
// every record's default, and a network one has it replaced by its loader.
bool IsStoredPartKind(const UrlHandle& url) {
  return url.GetIntAttribute(URL_INT_REAL_TYPE) != URL_TYPE_FILE &&
         url.GetIntAttribute(URL_INT_STORAGE_KIND) == 1;
}

bool IsFetchableUrlType(int type) {
  return type != URL_TYPE_NEWS_PART && type != URL_TYPE_SNEWS_PART && type != URL_TYPE_ATTACHMENT &&
         type != URL_TYPE_CID && type != URL_TYPE_NONE;
}

}  // namespace

BaseDocument::BaseDocument(NavigationManager* manager, const UrlHandle& url, int32_t view_width,
                           int32_t view_height)
    : navigation_manager_(manager), view_width_(view_width), view_height_(view_height), url_(url) {
  if (url_.GetIntAttribute(URL_INT_NO_SHARE) != 0) url_pin_.SetUrl(url_);
}

void BaseDocument::SetUrl(const UrlHandle& url) {
  url_pin_.UnsetUrl();
  url_ = url;
  if (url_.GetIntAttribute(URL_INT_NO_SHARE) != 0) url_pin_.SetUrl(url_);
}

BaseDocument::~BaseDocument() {
  if (DocMemoryBudget* budget = DocMemoryBudget::Current()) budget->RemoveCachedDocument(this);
  second_pin_.UnsetUrl();
  url_ = UrlHandle();
  url_pin_.UnsetUrl();
}

BrowserWindow* BaseDocument::GetWindow() const {
  return navigation_manager_ ? navigation_manager_->GetWindow() : nullptr;
}

DocumentView* BaseDocument::GetDocumentView() const {
  return navigation_manager_ ? navigation_manager_->GetDocumentView() : nullptr;
}

BaseDocument* BaseDocument::GetParentDocument() const {
  return navigation_manager_ ? navigation_manager_->GetParentDocument() : nullptr;
}

MessageRouter* BaseDocument::GetMessageRouter() const {
  return navigation_manager_ ? navigation_manager_->GetMessageRouter() : nullptr;
}

bool BaseDocument::IsTopLevel() const {
  return navigation_manager_ && !navigation_manager_->GetFrame();
}

const uni_char* BaseDocument::GetTitle(TextBuffer*) { return nullptr; }

Status BaseDocument::GetUrlString(UniString* out) const {
  return url_.CopyUniStringAttribute(URL_USTR_NAME, out);
}

BaseDocument* BaseDocument::GetTopDocument() {
  BaseDocument* document = this;
  for (;;) {
    if (BaseDocument* parent = document->GetParentDocument()) {
      document = parent;
      continue;
    }
    if (document->GetType() != DOCUMENT_TYPE_INTERACTIVE) return document;
    BaseDocument* page = document->GetOwnerPage();
    if (!page) return document;
    document = page;
  }
}

void BaseDocument::FocusView(int reason) {
  if (!navigation_manager_) return;
  if (InputTarget* target = navigation_manager_->GetViewInputTarget()) target->TakeFocus(reason);
}

Status BaseDocument::GetSelectedText(UniString* out) {
  int32_t length = GetSelectedTextLength();
  // Counting the text can run out of memory too.
  if (length < 0) return STATUS_NO_MEMORY;
  if (length == 0) return STATUS_OK;
  uni_char* buffer = out->ReserveBuffer(length);
  if (!buffer) return STATUS_NO_MEMORY;
  int32_t copied = CopySelectedText(buffer, length + 1);
  // Never read past what was reserved, whatever the copy wrote.
  buffer[copied >= 0 && copied < length ? copied : length] = 0;
  return copied < 0 ? STATUS_NO_MEMORY : STATUS_OK;
}

bool BaseDocument::SuppressesExternalEmbed(int inline_url_type, bool document_url_flag,
                                           const UrlHandle& document_url) {
  if (document_url_flag) return false;
  BrowserWindow* window = GetWindow();
  if (window && window->GetType() == WINDOW_TYPE_NO_SUPPRESSION) return false;
  bool restricted = window && window->IsRestrictedWindow();
  bool local_kind = false;
  if (!document_url.IsEmpty()) {
    bool part_of_attachment =
        document_url.GetIntAttribute(URL_INT_REAL_TYPE) == URL_TYPE_ATTACHMENT &&
        inline_url_type != URL_TYPE_ATTACHMENT && inline_url_type != URL_TYPE_CID &&
        inline_url_type != URL_TYPE_DATA;
    local_kind = IsStoredPartKind(document_url) || part_of_attachment;
  }
  if (!(restricted || local_kind) || !IsFetchableUrlType(inline_url_type)) return false;
  // The host's setting only lifts a suppression, so it is read last: every
  // inline load asks, and the host look-up builds the document's name.
  if (const PrefGroup* ui = CurrentPrefGroup(PREF_GROUP_UI)) {
    UniString name;
    const uni_char* text = nullptr;
    if (!document_url.IsEmpty() &&
        document_url.CopyUniStringAttribute(URL_USTR_NAME, &name) == STATUS_OK)
      text = name.CStr();
    if (GetIntForUrl(ui, UI_SUPPRESS_EXTERNAL_EMBEDS, text) == 0) return false;
  }
  return true;
}

void BaseDocument::SetScrollX(int32_t x, bool repaint_highlight, int32_t flags) {
  int32_t limit = -GetNegativeOverflow();
  if (x < limit) x = limit;
  DocumentView* view = GetDocumentView();
  if (x == scroll_x_ || !view) return;
  scroll_x_ = x;
  if (repaint_highlight) {
    BaseDocument* interactive = GetType() == DOCUMENT_TYPE_PAGE ? GetInteractiveDocument() : this;
    if (interactive && interactive->HasHighlightOrHover()) view->InvalidateAll();
  }
  int32_t adjusted = x;
  view->AdjustPosition(view, &adjusted);
  scroll_x_ = adjusted;
  if (DocumentScroller* scroller = navigation_manager_->GetScroller()) {
    scroller->ScrollX(x, flags);
    scroll_x_ = scroller->GetViewX();
    return;
  }
  // Without a scroller of its own the document moves the view that shows it,
  // which keeps the position inside the content.
  view->ScrollX(x);
  int32_t view_x = 0, view_y = 0;
  view->GetViewPosition(&view_x, &view_y);
  scroll_x_ = view_x;
}

void BaseDocument::SetScrollY(int32_t y, bool repaint_highlight, int32_t flags) {
  if (y < 0) y = 0;
  DocumentView* view = GetDocumentView();
  if (y == scroll_y_ || !view) return;
  scroll_y_ = y;
  if (repaint_highlight) {
    BaseDocument* interactive = GetType() == DOCUMENT_TYPE_PAGE ? GetInteractiveDocument() : this;
    if (interactive && interactive->HasHighlightOrHover()) view->InvalidateAll();
  }
  int32_t adjusted = y;
  view->AdjustPosition(view, &adjusted);
  scroll_y_ = adjusted;
  if (DocumentScroller* scroller = navigation_manager_->GetScroller()) {
    scroller->ScrollY(y, flags);
    scroll_y_ = scroller->GetViewY();
    return;
  }
  // Without a scroller of its own the document moves the view that shows it,
  // which keeps the position inside the content.
  view->ScrollY(y);
  int32_t view_x = 0, view_y = 0;
  view->GetViewPosition(&view_x, &view_y);
  scroll_y_ = view_y;
}
