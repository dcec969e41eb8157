/*
 * Takes a page's inline URLs from request to delivery. LoadInline files a URL in the page's table,
 * starts or reuses its load and hands over data already there; otherwise HandleMessage hears the
 * URL's messages, and both deliver through ProcessInlineProgress. Four counters on the page (loads
 * started and done, bytes expected and loaded) move together with flags on the URL's record, and
 * the page's load can end once done has caught up with started. Style sheets may also hold a
 * layout suspension count, which must be given back once for each hold. While the window is
 * offline and the user has not declined to go online, unloaded URLs wait in a detached list until
 * ResumeOfflineInlineLoads.
 */
#include "core/pages/loading/page_inline_loads.h"

#include "core/base/messages/message_router.h"
#include "core/base/module/core.h"
#include "core/display/view/document_view.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/pages/document/document_owners.h"
#include "core/pages/document/page_document.h"
#include "core/pages/document/url_host_source.h"
#include "core/pages/layout/page_layout_hosts.h"
#include "core/pages/reflow/page_tree_layout.h"
#include "core/prefs/host/host_pref_reads.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_groups.h"
#include "core/prefs/pref_module.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_reader.h"
#include "core/url/resource/url_resource.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// Delay of the message that LoadInline posts when a sheet raises the suspension count from zero.
// Sheets that join while the count is already up post no further one.
constexpr uint32_t SUSPENSION_TIMEOUT_MS = 500;
// The wait runs from the moment the icon is the one load still outstanding in a complete document,
// not from the start of the icon's own load.
constexpr uint32_t ICON_TIMEOUT_MS = 3000;
constexpr int32_t DISPLAY_PLUGINS_PREF = 15;
constexpr int32_t UI_EXTERNAL_IMAGE = 0;
constexpr int32_t UI_ALWAYS_LOAD_FAVICON = 1;
constexpr int32_t RM_ISI = 32;
// Loads of this kind are used outside the page and outlive its reflows.
constexpr int32_t INLINE_KIND_KEPT_BY_OTHERS = 16384;
constexpr int32_t WINDOW_TYPE_NO_ICON = 8;
constexpr int32_t URL_TYPE_BARRED = 40;
constexpr int32_t URL_TYPE_LOCAL_TRUSTED = 16;
// A style sheet's record raised the layout suspension count (a bit the
// tree's record flags leave free).
constexpr uint32_t SHEET_HOLDS_LAYOUT = 0x100;
constexpr int32_t EVENT_ONLINE = 33;
constexpr int32_t EVENT_OFFLINE = 32;
// The messages of an inline URL the page listens to.
constexpr MessageId URL_MESSAGES[] = {
    MSG_URL_DATA_ARRIVED, MSG_URL_LOAD_ERROR,      MSG_URL_HEADERS_READY, MSG_URL_NOT_MODIFIED,
    MSG_URL_RESTART,      MSG_URL_SCRIPT_RELEASED, MSG_URL_MOVED};

PageInlineHost g_neutral_host;

// The fallback answers only when the preference group itself is absent; with the group there, the
// value read for the URL's host is returned as it is.
int32_t ReadHostPref(int32_t group_id, int32_t index, const UrlHandle& url, int32_t fallback) {
  const PrefGroup* group = CurrentPrefGroup(group_id);
  if (!group) return fallback;
  UrlHostSource host(url);
  return ReadHostIntegerPref(group, index, &host);
}

// Reads the state afresh at each call. It can change while a load is started or delivered, which
// is why LoadInline and ProcessInlineProgress keep an earlier value to compare with.
int32_t StateOf(const UrlHandle& url) { return url.GetIntAttribute(URL_INT_LOAD_STATE); }

// Inline URLs of one URL record handled for one message: its own and
// those that followed redirects to it.
constexpr int32_t MAX_RECORDS_PER_URL = 16;

// Redirect chains are followed this far, so a loop of redirects ends.
constexpr int32_t MAX_REDIRECT_STEPS = 16;

// Icons are not counted as images here, so they are not deferred with the page's images, reloaded
// by ReloadImages or stopped by StopImageLoads.
bool IsImageKind(int32_t kind) {
  return kind == INLINE_KIND_IMAGE || kind == INLINE_KIND_BACKGROUND;
}

// Asked for embedded objects only: one whose content code is listed here obeys the page's image
// switches in LoadInline, while other objects start at once.
bool IsImageContent(int32_t code) {
  switch (code) {
    case CONTENT_WBMP:
    case CONTENT_GIF:
    case CONTENT_JPEG:
    case CONTENT_TV:
    case CONTENT_XBM:
    case CONTENT_BMP:
    case CONTENT_PNG:
      return true;
    default:
      return false;
  }
}

bool IsDataUrl(const UrlHandle& url) { return url.Type() == URL_TYPE_DATA; }

// Tests for overlap, not for containment. The sums are made in 64 bits so that large positions do
// not overflow, and rectangles that merely touch do not count: a record at x 0 with width 10 is
// outside an area that starts at x 10, since 10 > 10 is false.
bool Inside(const InlinePaintRect& outer, const InlineLoadRecord& record) {
  const int64_t x = record.X(), y = record.Y();
  return x + record.Width() > outer.x && x < int64_t{outer.x} + outer.width &&
         y + record.Height() > outer.y && y < int64_t{outer.y} + outer.height;
}

// The feeder of the URL's first image, icon or background record that has
// one.
UrlImageFeeder* ShownFeeder(const InlineUrlRecord& url_record) {
  for (InlineLoadRecord* record = url_record.FirstLoad(); record; record = record->NextRecord()) {
    const int32_t kind = record->Kind();
    if ((kind == INLINE_KIND_IMAGE || kind == INLINE_KIND_BACKGROUND || kind == INLINE_KIND_ICON) &&
        record->Feeder())
      return record->Feeder();
  }
  return nullptr;
}

}  // namespace

// Reads the URL's data as text of uni_char units and appends it to what the string already holds.
// On a failure the units appended so far stay in it, so a caller looks at the status first.
Status PageInlineLoads::ReadUrlText(const UrlHandle& url, MessageRouter* router, UniString* out) {
  Own<UrlReader> reader;
  RETURN_IF_ERROR(
      url.GetReader(router, true, false, true, nullptr, CONTENT_UNDETERMINED, 0, &reader));
  if (!reader) return STATUS_ERROR;
  for (;;) {
    bool more = false;
    size_t bytes = reader->FetchMore(&more);
    // Only whole units are taken and discarded; a split unit stays with the reader for the next
    // fetch. With two-byte units, 7 bytes give 3 units, 6 bytes are discarded and 1 is left.
    size_t units = bytes / sizeof(uni_char);
    if (units > 0) {
      RETURN_IF_ERROR(out->Append(reinterpret_cast<const uni_char*>(reader->Data()),
                                  static_cast<int32_t>(units)));
      reader->Discard(units * sizeof(uni_char));
    }
    // Stopping at zero units matters as well: a reader that announces more but holds less than one
    // unit would otherwise keep this loop running forever.
    if (!more || units == 0) break;
  }
  return STATUS_OK;
}

PageInlineHost::~PageInlineHost() = default;

PageInlineHost* NeutralPageInlineHost() noexcept { return &g_neutral_host; }

// LoadInline gives up only on STATUS_NO_MEMORY; any other status, a script's failure included,
// lets it go on and answer that no load was made.
Status PageInlineHost::RunScriptUrl(PageDocument* page, const UrlHandle& url) {
  return page ? page->RunScriptUrl(url, nullptr) : STATUS_ERROR;
}

// A timeout still waiting in the router is withdrawn with the same parameter it was posted with,
// the address of the icon's URL record, so that it does not arrive for a page that is gone.
PageInlineLoads::~PageInlineLoads() {
  if (!icon_timeout_) return;
  if (MessageRouter* router = page_->GetMessageRouter())
    router->CancelPending(MSG_DOC_INLINE_TIMEOUT, reinterpret_cast<MessageParam>(icon_timeout_), 0);
}

// True both before the user is asked and while the question is open. In that time URLs may sit in
// the detached list, so FindInlineUrlRecord searches there too.
bool PageInlineLoads::IsOfflineUnanswered() {
  return host_->IsOffline() && host_->OnlineAnswer() != ONLINE_DECLINED;
}

// An element keeps one record for each kind in a private attribute. Kinds without an attribute
// code, and a null element, give null, so a null answer does not prove that the element has no
// load of that kind.
InlineLoadRecord* PageInlineLoads::ElementRecord(MarkupNode* element, int32_t kind) {
  if (!element) return nullptr;
  int32_t code = InlineLoadAttributeCode(kind);
  if (code < 0) return nullptr;
  return reinterpret_cast<InlineLoadRecord*>(
      element->GetAttribute(code, ATTR_INLINE_LOAD, 0, ATTR_GROUP_MARKUP, true));
}

// Decides whether the page may load the URL at all, before LoadInline files or starts anything;
// false becomes INLINE_LOAD_REFUSED. The allow argument lifts the rule for local files and none of
// the others.
bool PageInlineLoads::CheckInlineLoad(const UrlHandle& url, int32_t kind, bool allow) {
  PageDocument& page = *page_;
  const UrlHandle& document_url = page.GetUrl();
  int32_t type = url.GetIntAttribute(URL_INT_REAL_TYPE);
  int32_t document_type = document_url.GetIntAttribute(URL_INT_REAL_TYPE);
  if (page.SuppressesExternalEmbed(type, document_url.GetIntAttribute(URL_INT_TRUSTED) != 0,
                                   document_url))
    return false;
  // From a page that is not internal itself, the internal address "blank" passes, and
  // "style/image.css" passes when the document is an image. A path that cannot be copied is
  // refused, since it cannot be compared.
  if (type == URL_TYPE_INTERNAL && document_type != URL_TYPE_INTERNAL) {
    ByteString path;
    if (url.CopyStringAttribute(URL_STR_PATH_QUERY, &path) != STATUS_OK) return false;
    std::string_view name(path.CStr() ? path.CStr() : "", static_cast<size_t>(path.Length()));
    bool image_page = document_url.GetIntAttribute(URL_INT_IS_IMAGE) != 0;
    if (name != "blank" && !(image_page && name == "style/image.css")) return false;
  }
  if (type == URL_TYPE_BARRED) return false;
  if (type == URL_TYPE_FILE && document_type != URL_TYPE_FILE &&
      document_type != URL_TYPE_LOCAL_TRUSTED) {
    // A local file is read only by pages that are themselves local, or
    // when trusted code asks; no markup kind, XML included, is exempt.
    if (!allow && !file_allowed_) return false;
  }
  // The preference is read for the host of the document, not for the host of the plug-in's data,
  // and a missing group counts as 1, which permits the load.
  if (kind == INLINE_KIND_PLUGIN) {
    BrowserWindow* window = page.GetWindow();
    if (ReadHostPref(PREF_GROUP_DISPLAY, DISPLAY_PLUGINS_PREF, document_url, 1) == 0) return false;
    if (window && window->IsRestrictedWindow()) return false;
    if (host_->BarsPlugins()) return false;
  }
  return true;
}

// With by_record the handles must share the very same URL record; without it the looser Matches
// decides. The first match is returned, though several inline URLs can be filed for one record
// after redirects; HandleMessage and FollowInlineRedirect walk the list themselves for that
// reason.
InlineUrlRecord* PageInlineLoads::FindInlineUrlRecord(const UrlRecord* url, bool by_record) {
  if (!url) return nullptr;
  PageDocument& page = *page_;
  if (IsOfflineUnanswered()) {
    for (ListItem* item = page.detached_inline_urls_.First(); item; item = item->Next()) {
      auto* record = static_cast<InlineUrlRecord*>(item);
      if (by_record ? record->Url().Record() == url : record->Matches(url)) return record;
    }
  }
  ListHead* records = nullptr;
  if (page.inline_loads_.Find(url, &records) == STATUS_OK) {
    for (ListItem* item = records->First(); item; item = item->Next()) {
      auto* record = static_cast<InlineUrlRecord*>(item);
      if (by_record ? record->Url().Record() == url : record->Matches(url)) return record;
    }
  }
  return nullptr;
}

// Counts URLs, not elements: ten images that show one URL count once. URLs used only as
// backgrounds are left out, and so are filed URLs whose load has not been counted yet.
int32_t PageInlineLoads::CountedImageLoads() {
  int32_t count = 0;
  InlineLoadIterator walk;
  walk.Init(&page_->inline_loads_);
  for (ListItem* item = walk.First(); item; item = walk.Next()) {
    auto* record = static_cast<InlineUrlRecord*>(item);
    if ((record->HasFlag(InlineUrlRecord::FLAG_LOADING) ||
         record->HasFlag(InlineUrlRecord::FLAG_LOADED)) &&
        record->HasLoadOfKind(INLINE_KIND_IMAGE))
      ++count;
  }
  return count;
}

// Takes the URL out of the page's counters by the sizes its record remembered when it was counted,
// not by current ones, so exactly what was added comes off. Without a loading or loaded flag it
// does nothing, which makes repeated calls harmless to the totals.
void PageInlineLoads::UncountInlineUrl(InlineUrlRecord* url_record) {
  PageDocument& page = *page_;
  bool loading = url_record->HasFlag(InlineUrlRecord::FLAG_LOADING);
  bool done = url_record->HasFlag(InlineUrlRecord::FLAG_LOADED);
  if (!loading && !done) return;
  --page.inline_loads_started_;
  page.bytes_expected_ -= static_cast<int32_t>(url_record->ExpectedSize());
  page.bytes_loaded_ -= static_cast<int32_t>(url_record->LoadedSize());
  if (done) --page.inline_loads_done_;
  (void)url_record->SetLoading(false);
  url_record->SetFlag(InlineUrlRecord::FLAG_LOADED, false);
}

// Counts the URL by its present state, taking off any earlier count first so that it never stands
// in the totals twice. With 3 started and 1 done, a counted URL that has just finished gives 2 and
// 1 after the uncount, then 3 and 2.
void PageInlineLoads::CountInlineUrl(InlineUrlRecord* url_record) {
  PageDocument& page = *page_;
  UncountInlineUrl(url_record);
  ++page.inline_loads_started_;
  page.bytes_expected_ += static_cast<int32_t>(url_record->UpdateExpectedSize());
  page.bytes_loaded_ += static_cast<int32_t>(url_record->UpdateLoadedSize());
  // Any state other than loading counts as done, failures among them, so a load that could not run
  // does not keep the page waiting.
  if (StateOf(url_record->Url()) == URL_LOAD_STATE_LOADING) {
    // Without memory for the pin the load is still counted as loading.
    (void)url_record->SetLoading(true);
  } else {
    url_record->SetFlag(InlineUrlRecord::FLAG_LOADED, true);
    ++page.inline_loads_done_;
  }
}

// Refreshes the byte totals of a running load without touching the load counts. The remembered
// sizes must come off before the Update calls replace them, or the totals would drift with each
// message.
void PageInlineLoads::RecountInlineBytes(InlineUrlRecord* url_record) {
  if (!url_record->HasFlag(InlineUrlRecord::FLAG_LOADING)) return;
  PageDocument& page = *page_;
  page.bytes_expected_ -= static_cast<int32_t>(url_record->ExpectedSize());
  page.bytes_loaded_ -= static_cast<int32_t>(url_record->LoadedSize());
  page.bytes_expected_ += static_cast<int32_t>(url_record->UpdateExpectedSize());
  page.bytes_loaded_ += static_cast<int32_t>(url_record->UpdateLoadedSize());
}

// A page that never started an inline load has 0 of 0 done and so counts as finished.
bool PageInlineLoads::AreInlineLoadsDone() const noexcept {
  return page_->inline_loads_done_ >= page_->inline_loads_started_;
}

InlineProgressTotals PageInlineLoads::SumInlineProgress() const noexcept {
  InlineProgressTotals totals;
  totals.loads_started = page_->inline_loads_started_;
  totals.bytes_expected = page_->bytes_expected_;
  totals.loads_done = page_->inline_loads_done_;
  totals.bytes_loaded = page_->bytes_loaded_;
  return totals;
}

TransferTotals PageInlineLoads::SumTransferProgress() const noexcept {
  TransferTotals totals;
  const PageDocument& page = *page_;
  const UrlHandle& url = page.GetUrl();
  // An image document adds nothing for its own URL here; its totals come from the inline counters
  // alone.
  if (url.GetIntAttribute(URL_INT_IS_IMAGE) == 0) {
    const int64_t length = static_cast<int64_t>(url.GetOtherAttribute(URL_PTR_CONTENT_SIZE));
    const int64_t loaded = static_cast<int64_t>(url.GetContentLoaded());
    // A length that is unknown or too small is raised to what has arrived, so progress does not
    // pass its end: a content size of 0 with 5000 bytes loaded gives 5000 expected.
    totals.expected_bytes += length > loaded ? length : loaded;
    totals.loaded_bytes += loaded;
  }
  totals.inline_loads = SumInlineProgress();
  const int64_t expected = page.bytes_expected_, loaded = page.bytes_loaded_;
  totals.expected_bytes += expected > loaded ? expected : loaded;
  totals.loaded_bytes += loaded;
  return totals;
}

// Hands each shown image its own rectangle again. The document position is unchanged, but the
// view's scroll offset has moved, so this must follow a change of the offset; hidden images are
// left hidden.
void PageInlineLoads::ReplaceImages() {
  InlineLoadIterator walk;
  walk.Init(&page_->inline_loads_);
  for (ListItem* item = walk.First(); item; item = walk.Next()) {
    auto* url_record = static_cast<InlineUrlRecord*>(item);
    for (InlineLoadRecord* record = url_record->FirstLoad(); record;
         record = record->NextRecord()) {
      if (IsImageKind(record->Kind()) && !record->IsHidden())
        record->SetPaintedRect(this, record->X(), record->Y(), record->Width(), record->Height(),
                               true, false);
    }
  }
}

// Deletes the records that belong to the present layout, so that the next one asks for its loads
// anew. The URL records stay filed even when no load is left on them, so their loads and counts
// carry over to the new layout.
void PageInlineLoads::DropLayoutRecords() {
  // Null when the page has no layout host or one of another type; the records are then dropped
  // without hiding plug-in windows.
  auto* hosts = dynamic_cast<PageLayoutHosts*>(page_->GetLayoutHost());
  InlineLoadIterator walk;
  walk.Init(&page_->inline_loads_);
  for (ListItem* item = walk.First(); item; item = walk.Next()) {
    auto* url_record = static_cast<InlineUrlRecord*>(item);
    InlineLoadRecord* record = url_record->FirstLoad();
    while (record) {
      // Taken before the record may be deleted, since the link to the next one goes with it.
      InlineLoadRecord* next = record->NextRecord();
      const int32_t kind = record->Kind();
      MarkupNode* element = record->Element();
      const bool kept = kind == INLINE_KIND_SCRIPT_SOURCE || kind == INLINE_KIND_SHEET ||
                        kind == INLINE_KIND_ICON || kind == INLINE_KIND_FORM_SEED ||
                        kind == INLINE_KIND_KEPT_BY_OTHERS ||
                        (element && element->GetNamespaceType() == XML_NS_TYPE_SVG);
      // The record hides its image as it goes, a plug-in's window is hidden
      // until its box is painted again; the element keeps the mark of a
      // load event already sent, so the new record sends none.
      if (!kept) {
        if (hosts && element) hosts->Plugins()->HideWindow(element);
        delete record;
      }
      record = next;
    }
  }
}

// The window shows the progress of its top page, so a page inside a frame reports the top page's
// counters instead of its own. A top document of another type has none, and the page's own figures
// are used.
void PageInlineLoads::UpdateWindowProgress() {
  BaseDocument* top = page_->GetTopDocument();
  const PageInlineLoads* loads = this;
  if (top && top != page_ && top->GetType() == DOCUMENT_TYPE_PAGE)
    loads = &static_cast<PageDocument*>(top)->InlineWork();
  host_->UpdateProgress(loads->SumInlineProgress());
}

int32_t PageInlineLoads::DetachedCount() const noexcept {
  int32_t count = 0;
  for (ListItem* item = page_->detached_inline_urls_.First(); item; item = item->Next()) ++count;
  return count;
}

// The messages are filtered by the address of the URL record, so one subscription serves every
// inline URL of that record. When memory runs out partway the subscriptions already made are taken
// back; without a router there is nothing to hear and the answer is OK.
Status PageInlineLoads::SubscribeUrlMessages(const UrlRecord* url) {
  MessageRouter* router = page_->GetMessageRouter();
  if (!router) return STATUS_OK;
  MessageParam filter = reinterpret_cast<MessageParam>(url);
  Status subscribed =
      router->SubscribeMany(page_, filter, URL_MESSAGES, static_cast<int>(std::size(URL_MESSAGES)));
  if (subscribed == STATUS_NO_MEMORY) UnsubscribeUrlMessages(url);
  return subscribed;
}

void PageInlineLoads::UnsubscribeUrlMessages(const UrlRecord* url) {
  MessageRouter* router = page_->GetMessageRouter();
  if (!router) return;
  MessageParam filter = reinterpret_cast<MessageParam>(url);
  for (MessageId id : URL_MESSAGES) router->Unsubscribe(page_, id, filter);
}

// Uncounts first, while the record still knows its sizes, then takes it from the table or
// whichever list holds it. The message subscription is left in place, which suits HandleMessage,
// as it ends the subscription itself.
void PageInlineLoads::DeleteInlineUrl(InlineUrlRecord* url_record) {
  UncountInlineUrl(url_record);
  if (page_->inline_loads_.Contains(url_record)) (void)page_->inline_loads_.Remove(url_record);
  url_record->Unlink();
  delete url_record;
}

// Several inline URLs can share one URL record and its subscription, so the page stops listening
// only when no other of them is found.
void PageInlineLoads::RemoveInlineUrl(InlineUrlRecord* url_record) {
  const UrlRecord* url = url_record->Url().Record();
  DeleteInlineUrl(url_record);
  if (!FindInlineUrlRecord(url, true)) UnsubscribeUrlMessages(url);
}

// Aborts the running loads and takes them out of the counters, but leaves ending the page's load
// to the caller, unlike StopImageLoads. An image document is passed over entirely.
void PageInlineLoads::StopInlineLoads() {
  if (page_->GetUrl().GetIntAttribute(URL_INT_IS_IMAGE) != 0) return;
  MessageRouter* router = page_->GetMessageRouter();
  InlineLoadIterator walk;
  walk.Init(&page_->inline_loads_);
  for (ListItem* item = walk.First(); item; item = walk.Next()) {
    auto* record = static_cast<InlineUrlRecord*>(item);
    if (!record->HasFlag(InlineUrlRecord::FLAG_LOADING)) continue;
    UncountInlineUrl(record);
    // The URL itself, or the first step of its redirects that still loads.
    UrlHandle step = record->Url();
    // Looks at the URL and at most 16 redirect steps after it, so a loop of redirects ends. Only
    // the first step found loading is aborted.
    for (int32_t steps = 0; !step.IsEmpty() && steps <= MAX_REDIRECT_STEPS; ++steps) {
      if (StateOf(step) == URL_LOAD_STATE_LOADING) {
        step.AbortLoad(router);
        break;
      }
      step = step.GetUrlAttribute(URL_URL_REDIRECT);
    }
  }
}

// Stops loads that serve nothing but images and backgrounds. The flag test also passes over
// deferred URLs, which were filed but never started.
void PageInlineLoads::StopImageLoads() {
  MessageRouter* router = page_->GetMessageRouter();
  InlineLoadIterator walk;
  walk.Init(&page_->inline_loads_);
  for (ListItem* item = walk.First(); item; item = walk.Next()) {
    auto* record = static_cast<InlineUrlRecord*>(item);
    if (!record->HasFlag(InlineUrlRecord::FLAG_LOADING) || !record->FirstLoad()) continue;
    bool images_only = true;
    for (InlineLoadRecord* load = record->FirstLoad(); load && images_only;
         load = load->NextRecord())
      images_only = IsImageKind(load->Kind());
    // A sheet or a script sharing the URL still needs its data.
    if (!images_only || record->HasListeners()) continue;
    UncountInlineUrl(record);
    UrlHandle step = record->Url();
    for (int32_t steps = 0; !step.IsEmpty() && steps <= MAX_REDIRECT_STEPS; ++steps) {
      if (StateOf(step) == URL_LOAD_STATE_LOADING) {
        step.AbortLoad(router);
        break;
      }
      step = step.GetUrlAttribute(URL_URL_REDIRECT);
    }
  }
  // Uncounting may have brought the started loads down to those done. That is checked here
  // directly, so the end of the page's load does not depend on a message from an aborted URL.
  EndWhenDone();
}

// The subscriptions go first because their filter is read from the records that are deleted next.
// The counters are set to zero outright, as no record is left that could take its share off.
void PageInlineLoads::ClearInlineLoads() {
  InlineLoadIterator walk;
  walk.Init(&page_->inline_loads_);
  for (ListItem* item = walk.First(); item; item = walk.Next())
    UnsubscribeUrlMessages(static_cast<InlineUrlRecord*>(item)->Url().Record());
  page_->inline_loads_.DeleteAllEntries();
  page_->detached_inline_urls_.DeleteAll();
  page_->inline_loads_started_ = page_->bytes_expected_ = page_->inline_loads_done_ =
      page_->bytes_loaded_ = 0;
}

// Removes idle URL records, those with neither loads nor listeners, but only when more than 10 are
// idle and they make up more than half of the table. With 30 records and 16 idle, 30 < 32 removes
// one, 29 < 30 removes another, and at 28 with 14 idle it stops.
void PageInlineLoads::TrimUnusedInlineUrls() {
  int32_t idle = 0;
  int32_t total = 0;
  InlineLoadIterator walk;
  walk.Init(&page_->inline_loads_);
  for (ListItem* item = walk.First(); item; item = walk.Next()) {
    auto* record = static_cast<InlineUrlRecord*>(item);
    ++total;
    if (record->HasNoLoads() && !record->HasListeners()) ++idle;
  }
  walk.Init(&page_->inline_loads_);
  for (ListItem* item = walk.First(); item && idle > 10 && total < 2 * idle; item = walk.Next()) {
    auto* record = static_cast<InlineUrlRecord*>(item);
    if (!record->HasNoLoads() || record->HasListeners() ||
        record->HasFlag(InlineUrlRecord::FLAG_BEING_PROCESSED))
      continue;
    RemoveInlineUrl(record);
    --idle;
    --total;
  }
}

// Picks the cache mode in order of precedence: a user who chose to stay offline gets stored data,
// a URL already loaded during this page load is used again, then the window's reload words count,
// then force. When none applies the URL loads with ordinary inline rules.
int32_t PageInlineLoads::StartUrlLoad(const UrlHandle& url, bool force) {
  PageDocument& page = *page_;
  MessageRouter* router = page.GetMessageRouter();
  if (!router) return DOCUMENT_LOAD_NOTHING;
  int32_t state = StateOf(url);
  int cache_mode = -1;
  int32_t words = host_->ReloadWords();
  if (host_->IsOffline() && host_->OnlineAnswer() == ONLINE_DECLINED)
    cache_mode = DOCUMENT_CACHE_USE;
  else if (host_->WasRequestedThisLoad(url) && state == URL_LOAD_STATE_LOADED)
    cache_mode = DOCUMENT_CACHE_USE;
  else if (words != 0)
    cache_mode = words == 1 ? DOCUMENT_CACHE_RELOAD : DOCUMENT_CACHE_VALIDATE;
  else if (force)
    cache_mode = DOCUMENT_CACHE_VALIDATE;
  // Must come after the test above. Recorded earlier, a first request would look like a repeat and
  // a loaded URL would skip the reload the user asked for.
  host_->RecordRequested(url);
  if (cache_mode < 0) return LoadInlineUrl(url, router, page.GetUrl(), false);
  DocumentLoadOptions options;
  options.cache_mode = cache_mode;
  options.user_requested = static_cast<uint32_t>(page.load_option_word_);
  return LoadDocumentUrl(url, router, page.GetUrl(), options);
}

// Answers with an INLINE_LOAD code or the value of STATUS_NO_MEMORY. A caller that passes a
// record, as ReloadImages and ResumeOfflineInlineLoads do, has the load run for that record; with
// null, a record is found on the element or made. The allow argument reaches only CheckInlineLoad,
// and no_defer starts images that the page's switches would hold back.
int32_t PageInlineLoads::LoadInline(const UrlHandle& asked, int32_t kind, InlineLoadRecord* record,
                                    MarkupNode* element, bool force, bool no_window_update,
                                    bool allow, bool no_defer) {
  PageDocument& page = *page_;
  // An inline URL that followed the URL's redirect is filed and loads by
  // the target. One look-up of the table serves the whole load: nothing
  // below adds to it or takes from it before the record is made.
  UrlHandle url = asked;
  InlineUrlRecord* inline_url = FindInlineUrlRecord(asked.Record(), true);
  if (!asked.IsEmpty() && !inline_url && !asked.GetUrlAttribute(URL_URL_REDIRECT).IsEmpty()) {
    UrlHandle target = asked.GetFinalTarget();
    if (InlineUrlRecord* filed = FindInlineUrlRecord(target.Record(), true)) {
      url = target;
      inline_url = filed;
    }
  }
  if (url.IsEmpty()) return INLINE_LOAD_NOT_MADE;
  // The count at the end reads the data's size.
  url.PrefetchContent();
  const int32_t old_state = StateOf(url);
  // After the user stopped the page, data that is fully loaded may still be shown, but nothing new
  // is fetched, so force is dropped too.
  if (page.loading_stopped_) {
    if (old_state != URL_LOAD_STATE_LOADED) return INLINE_LOAD_NOT_MADE;
    force = false;
  }
  if (!CheckInlineLoad(url, kind, allow)) return INLINE_LOAD_REFUSED;
  if (kind == INLINE_KIND_PLUGIN) {
    if (const_cast<UrlHandle&>(url).SetIntAttribute(URL_INT_KEEP_HEADERS, 1) == STATUS_NO_MEMORY)
      return STATUS_NO_MEMORY.Value();
    // A declared type needs a handler (or none needed) before anything loads.
    if (element && element->HasAttribute(HTML_ATTRIBUTE_TYPE, XML_NS_INDEX_HTML, false) &&
        !host_->HasPluginHandler(element, url))
      return INLINE_LOAD_NOT_MADE;
  }
  const bool file = url.Type() == URL_TYPE_FILE;
  const bool loads_images = (page.view_flags_ & PAGE_VIEW_LOADS_IMAGES) != 0;
  const bool shows_images = (page.view_flags_ & PAGE_VIEW_SHOWS_IMAGES) != 0;
  // A deferred image is filed and gets its record, but its load does not start. With images shown
  // but not loaded, an image from a file URL starts all the same, while one from a server waits.
  const bool defer = IsImageKind(kind) && !no_defer && !loads_images && !(file && shows_images);

  bool made = false;
  bool start = false;
  if (!inline_url) {
    Own<InlineUrlRecord> fresh = InlineUrlRecord::Create(url, kind);
    if (!fresh) return STATUS_NO_MEMORY.Value();
    if (page.inline_loads_.Add(fresh.get()) != STATUS_OK) return STATUS_NO_MEMORY.Value();
    inline_url = fresh.release();
    made = true;
    if (IsImageKind(kind)) {
      start = !defer;
      // The new URL carries no loading or loaded flag yet and so is not in the count. With the
      // preference at 1, five counted image URLs make the sixth wait, while four still let the
      // fifth start.
      if (start && page.ReadRenderModePref(page.GetLayoutModeIndex(), RM_ISI, false) == 1 &&
          CountedImageLoads() > 4)
        start = false;
    } else if (kind == INLINE_KIND_EMBED) {
      // An object that turns out to be an image follows the page's image switches. When the URL
      // does not name its content yet, the host is asked, which can judge by the element's type.
      int32_t code = url.GetIntAttribute(URL_INT_CONTENT_CODE);
      if (code == CONTENT_UNDETERMINED) code = host_->ObjectContentCode(element, code);
      start = !IsImageContent(code) || loads_images || (file && shows_images);
    } else {
      start = true;
    }
  } else {
    bool unloaded = old_state == URL_LOAD_STATE_NEVER || old_state == URL_LOAD_STATE_UNLOADED ||
                    old_state == URL_LOAD_STATE_ABORTED;
    // The second case catches a URL that was counted as done but whose data is no longer loaded;
    // it starts even when images are deferred. A URL that failed and is not counted as done starts
    // again only by force.
    start = (!defer && unloaded) || (inline_url->HasFlag(InlineUrlRecord::FLAG_LOADED) &&
                                     old_state != URL_LOAD_STATE_LOADED);
  }
  if (force && !page.loading_stopped_) start = true;

  // An element has one image record and one background record at most, so an existing one is
  // settled here. A record of another URL is replaced, one of this URL with nothing to start is
  // the answer, and one whose load must start is used again.
  if (!record && IsImageKind(kind)) {
    InlineLoadRecord* own = ElementRecord(element, kind);
    InlineUrlRecord* old_url = own ? own->UrlRecord() : nullptr;
    if (own && old_url != inline_url) {
      // The element shows another URL now: its record of the old one goes
      // and a new one is made here.
      bool fresh_user = inline_url->HasNoLoads() && !inline_url->HasListeners();
      delete own;
      // The old URL may have lost its last user with the record. It is then released and unfiled,
      // unless ProcessInlineProgress is still walking it, in which case HandleMessage clears it up
      // afterwards.
      if (old_url && old_url->HasNoLoads() && !old_url->HasListeners() &&
          !old_url->HasFlag(InlineUrlRecord::FLAG_BEING_PROCESSED)) {
        old_url->HoldUrl(false);
        RemoveInlineUrl(old_url);
        TrimUnusedInlineUrls();
      }
      if (fresh_user) {
        inline_url->HoldUrl(true);
        if (old_state == URL_LOAD_STATE_UNLOADED) start = true;
      }
    } else if (own && !start) {
      return inline_url->HasFlag(InlineUrlRecord::FLAG_LOADED) ? INLINE_LOAD_PRESENT
                                                               : INLINE_LOAD_STARTED;
    } else if (own) {
      record = own;
    }
  } else if (!record && !start && inline_url->HasLoadFor(element, kind)) {
    return inline_url->HasFlag(InlineUrlRecord::FLAG_LOADING) ? INLINE_LOAD_STARTED
                                                              : INLINE_LOAD_PRESENT;
  }

  bool suspends = false;
  bool arm_timeout = false;
  // A sheet holds layout if layout is already suspended or the parse has not ended. One added
  // later to a page that is laid out does not freeze it. Only the sheet that finds the count at
  // zero arms the timeout.
  if (kind == INLINE_KIND_SHEET) {
    int32_t count = page.layout_suspension_count_;
    suspends = count > 0 || (count == 0 && !page.IsParseEndDone());
    arm_timeout = suspends && count == 0;
  }

  if (!record) {
    // The URL is held for its first user only, before the record is added; later users share that
    // hold.
    if (inline_url->HasNoLoads() && !inline_url->HasListeners()) inline_url->HoldUrl(true);
    record = inline_url->AddLoad(element, kind, this, url, false);
    if (!record) {
      if (made) RemoveInlineUrl(inline_url);
      return STATUS_NO_MEMORY.Value();
    }
    // With no load to start now, the record takes its URL at once. A 0 from SetUrl is treated as
    // out of memory only when the image feeds exist, and what this call made is then undone.
    if ((inline_url->HasFlag(InlineUrlRecord::FLAG_LOADED) || !start) && record->SetUrl(url) == 0 &&
        GetInlineImageFeeds()) {
      delete record;
      if (made) RemoveInlineUrl(inline_url);
      return STATUS_NO_MEMORY.Value();
    }
  }
  if (inline_url->HasFlag(InlineUrlRecord::FLAG_LOADED) || !start) {
    // Data that is present, or a state that will not change by itself, is delivered right away. A
    // URL still loading reaches its records through messages instead.
    if (StateOf(url) != URL_LOAD_STATE_LOADING) {
      if (suspends) {
        // The hold is taken before the delivery, so that DeliverSheet finds the flag and gives the
        // hold back by its normal path.
        page.SuspendLayout();
        record->SetFlag(SHEET_HOLDS_LAYOUT, true);
      }
      int32_t before = page.layout_suspension_count_;
      // Tells ProcessInlineProgress that the caller is still waiting for this answer: scripts are
      // then not run from there, and the page is not told of an arrived image in the middle of its
      // own layout.
      delivering_at_once_ = true;
      bool delivered = ProcessInlineProgress(inline_url, record, false);
      delivering_at_once_ = false;
      if (!delivered) return STATUS_NO_MEMORY.Value();
      // The count stays raised only while the sheet still holds layout.
      if (suspends && record->HasFlag(SHEET_HOLDS_LAYOUT) &&
          page.layout_suspension_count_ >= before && page.layout_suspension_count_ > 0) {
        record->SetFlag(SHEET_HOLDS_LAYOUT, false);
        page.ResumeLayout();
      }
    }
    if (!start) {
      if (inline_url->HasFlag(InlineUrlRecord::FLAG_LOADED)) return INLINE_LOAD_PRESENT;
      if (StateOf(url) == URL_LOAD_STATE_LOADING) {
        if (suspends && !record->HasFlag(SHEET_HOLDS_LAYOUT)) {
          page.SuspendLayout();
          record->SetFlag(SHEET_HOLDS_LAYOUT, true);
        }
        return INLINE_LOAD_STARTED;
      }
      // A URL that turned to failed during the delivery just made goes on to a real load below.
      // Other states left here have neither data nor a running load, and the answer is that none
      // was made.
      if (!(StateOf(url) == URL_LOAD_STATE_FAILED && old_state != URL_LOAD_STATE_FAILED))
        return INLINE_LOAD_NOT_MADE;
    }
  }

  // In layout modes 1 and 2 a value of 0 for the document's host refuses images from other
  // servers. A missing preference group counts as 1 and lets them load.
  if (kind == INLINE_KIND_IMAGE && (page.layout_mode_ == 1 || page.layout_mode_ == 2) &&
      !url.SameServer(page.GetUrl(), 0) &&
      ReadHostPref(PREF_GROUP_UI, UI_EXTERNAL_IMAGE, page.GetUrl(), 1) == 0)
    return INLINE_LOAD_REFUSED;

  // Subscribed before the load starts, so that none of its messages is missed. The subscription is
  // dropped again further down if the URL turns out not to be loading.
  if (SubscribeUrlMessages(url.Record()) == STATUS_NO_MEMORY) return STATUS_NO_MEMORY.Value();

  const int32_t started_before = page.inline_loads_started_;
  const int32_t done_before = page.inline_loads_done_;
  int32_t answer = INLINE_LOAD_STARTED;
  int32_t load = DOCUMENT_LOAD_NOTHING;
  bool ran_script = false;
  // A javascript: URL brings no data to wait for. The script runs here, and the record is then
  // treated like a failed image and the URL counted.
  if (url.Type() == URL_TYPE_JAVASCRIPT) {
    Status ran = host_->RunScriptUrl(&page, url);
    if (ran == STATUS_NO_MEMORY) {
      UnsubscribeUrlMessages(url.Record());
      return ran.Value();
    }
    ran_script = true;
  } else {
    const int32_t state = StateOf(url);
    const bool own_url = url.Record() == page.GetUrl().Record();
    // An inline URL can be the page's own document, as when the page shows a single image. Its
    // load is then already running or finished, and its state is used as the answer instead of
    // starting the load a second time.
    if (!own_url || (element && element->Origin() == 2) ||
        (state != URL_LOAD_STATE_LOADING && state != URL_LOAD_STATE_LOADED)) {
      load = StartUrlLoad(url, force);
      if (load == STATUS_NO_MEMORY.Value()) {
        UnsubscribeUrlMessages(url.Record());
        return load;
      }
    } else {
      load = state == URL_LOAD_STATE_LOADED ? DOCUMENT_LOAD_FROM_STORE : DOCUMENT_LOAD_STARTED;
    }
  }

  if (record->Url().Record() != url.Record() && record->SetUrl(url) == 0 && GetInlineImageFeeds())
    RecordErrorCondition(STATUS_NO_MEMORY).Ignore();
  // The record is told of the failure so that it does not go on waiting, and the URL is still
  // counted, so the totals include each load that was tried.
  if (ran_script || load <= DOCUMENT_LOAD_NOTHING) {
    record->OnImageFailed(STATUS_ERROR);
    CountInlineUrl(inline_url);
    answer = INLINE_LOAD_NOT_MADE;
  } else {
    if (load == DOCUMENT_LOAD_FROM_STORE)
      inline_url->SetFlag(InlineUrlRecord::FLAG_ANNOUNCE_CHANGE, true);
    CountInlineUrl(inline_url);
    if (StateOf(url) == URL_LOAD_STATE_LOADED) {
      delivering_at_once_ = true;
      bool delivered = ProcessInlineProgress(inline_url, record, false);
      delivering_at_once_ = false;
      if (!delivered) return STATUS_NO_MEMORY.Value();
      answer = INLINE_LOAD_PRESENT;
    }
  }

  // Detects that the page went from nothing outstanding to something: 4 of 4 done before and 4 of
  // 5 now. The finished mark is cleared so that the end of loading is handled again; with a load
  // already outstanding before, that mark needs no change.
  if (done_before >= started_before && page.inline_loads_done_ < page.inline_loads_started_) {
    page.load_finished_ = 0;
    if (!no_window_update) host_->SetLoadingRuns();
  }
  if (!inline_url->HasFlag(InlineUrlRecord::FLAG_LOADING)) UnsubscribeUrlMessages(url.Record());

  // Layout is held only once the load is known to run. A sheet that failed to start sends no
  // message that would give the hold back.
  if (suspends && inline_url->HasFlag(InlineUrlRecord::FLAG_LOADING) &&
      !record->HasFlag(SHEET_HOLDS_LAYOUT)) {
    page.SuspendLayout();
    record->SetFlag(SHEET_HOLDS_LAYOUT, true);
    // Bounds the wait when this sheet was the first to suspend layout, so a slow server does not
    // keep the page blank for as long as its load takes.
    if (arm_timeout && page.layout_suspension_count_ > 0) {
      if (MessageRouter* router = page.GetMessageRouter())
        (void)router->Post(MSG_DOC_SUSPENSION_END, page.FrameParam(), 0, SUSPENSION_TIMEOUT_MS);
    }
  }
  return answer;
}

// Returns false only when memory ran out. URLs that are not HTTP have no status and count as 200.
// A sheet answered with 404 is not applied, but it still gives its hold on layout back, as does
// one whose load failed.
bool PageInlineLoads::DeliverSheet(InlineLoadRecord* record, const UrlHandle& url, bool loading) {
  PageDocument& page = *page_;
  if (loading) return true;
  int32_t type = url.Type();
  int32_t status = type == URL_TYPE_HTTP || type == URL_TYPE_HTTPS
                       ? url.GetIntAttribute(URL_INT_HTTP_STATUS)
                       : 200;
  if (StateOf(url) == URL_LOAD_STATE_LOADED && !record->HasFlag(InlineLoadRecord::FLAG_LOADED) &&
      (status == 200 || status == 304)) {
    // Set before the sheet is applied, so that further messages for the URL do not apply it again
    // or send a second load event.
    record->SetFlag(InlineLoadRecord::FLAG_LOADED, true);
    // The element gets its text before the host is called, since the host's step sends the load
    // event and handlers of it may look at the page's styles.
    if (!page.ElementWork().ApplyLoadedSheet(record->Element())) return false;
    if (host_->ApplyStyleSheet(record->Element(), url) == STATUS_NO_MEMORY) return false;
  }
  // Only a sheet that held layout lets it go.
  if (record->HasFlag(SHEET_HOLDS_LAYOUT)) {
    // The flag is cleared before layout resumes, so that the one hold is not returned twice if
    // resuming leads back to this record.
    record->SetFlag(SHEET_HOLDS_LAYOUT, false);
    LetLayoutGo();
  }
  return true;
}

// Gives the script's text to the markup document, or reports the script as failed if the URL did
// not load or could not be read. Running out of memory while reading is returned and not reported
// as a script failure.
Status PageInlineLoads::RunScript(InlineLoadRecord* record, const UrlHandle& url) {
  MarkupDocument* markup = page_->GetMarkupDocument();
  MarkupNode* script = record->Element();
  if (!markup || !script) return STATUS_OK;
  if (StateOf(url) != URL_LOAD_STATE_LOADED) return markup->ExternalScriptFailed(script);
  UniString text;
  Status read = ReadUrlText(url, page_->GetMessageRouter(), &text);
  if (read == STATUS_NO_MEMORY) return read;
  if (read != STATUS_OK) return markup->ExternalScriptFailed(script);
  return markup->ExternalScriptLoaded(
      script,
      std::u16string_view(text.CStr() ? text.CStr() : u"", static_cast<size_t>(text.Length())));
}

// Has the next layout decide again what an object element shows. The element is checked first
// because loads of this kind also come from LoadInlineWithListener, which files them under the
// root element.
void PageInlineLoads::ObjectDataArrived(MarkupNode* element, const UrlHandle& url, bool loading) {
  if (!element || !element->IsElement() || element->GetNamespaceType() != XML_NS_TYPE_HTML ||
      element->Type() != HTML_ELEMENT_OBJECT)
    return;
  // An object shown already keeps its box; one that waited for its data has
  // none, and its next layout decides its type again.
  if (element->GetLayoutBox() || page_->IsReflowing()) return;
  // Until the headers name the type there is nothing new to decide on.
  if (loading && url.GetIntAttribute(URL_INT_CONTENT_CODE) == CONTENT_UNDETERMINED) return;
  PageTreeLayout* layout = page_->GetLayoutHost();
  if (PageDocumentView* tree = layout ? layout->TreeView() : nullptr)
    element->MarkStructureDirty(tree, 0);
}

// Passes the URL's present state to one record, or to all of its records when only is null, and
// then to its listeners. The abort argument marks a script whose load was released. Running out of
// memory is remembered and returned as false at the end, so one record's failure does not keep the
// news from the others.
bool PageInlineLoads::ProcessInlineProgress(InlineUrlRecord* url_record, InlineLoadRecord* only,
                                            bool abort) {
  PageDocument& page = *page_;
  const UrlHandle url = url_record->Url();
  const int32_t state = StateOf(url);
  switch (state) {
    case URL_LOAD_STATE_UNLOADED:
      // Data missing while online is simply uncounted and the records still hear of it. Offline,
      // the URL moves to the detached list to be loaded later, unless the user declined, in which
      // case it stays filed without a count.
      if (!host_->IsOffline()) {
        UncountInlineUrl(url_record);
      } else if (host_->OnlineAnswer() != ONLINE_DECLINED) {
        if (host_->OnlineAnswer() == ONLINE_NOT_ASKED) host_->AskToGoOnline();
        UncountInlineUrl(url_record);
        if (page.inline_loads_.Contains(url_record)) (void)page.inline_loads_.Remove(url_record);
        // Taken out of its present list before it joins the detached one, as an item can be in one
        // list at a time. The method returns here without telling the records, which keep waiting
        // with their URL.
        url_record->Unlink();
        url_record->AppendTo(&page.detached_inline_urls_);
        return true;
      } else {
        UncountInlineUrl(url_record);
        return true;
      }
      break;
    case URL_LOAD_STATE_LOADED:
    case URL_LOAD_STATE_LOADING:
      CountInlineUrl(url_record);
      break;
    default:
      // A failed or aborted URL leaves the counters altogether: with 3 started and 2 done, its
      // removal gives 2 of 2 and nothing outstanding. Its records are still handled below, so a
      // failed sheet gives up its hold and a failed script is reported.
      UncountInlineUrl(url_record);
      break;
  }
  const bool loading = state == URL_LOAD_STATE_LOADING;
  bool memory = true;
  // While this is set, the methods that remove loads and listeners leave the URL record alone even
  // when it becomes empty. Without it, a handler that drops the last load would free the record
  // under this walk.
  url_record->SetFlag(InlineUrlRecord::FLAG_BEING_PROCESSED, true);
  // A cursor of no element behind the record being handled keeps the walk
  // valid when the handling deletes records of the URL.
  InlineLoadRecord cursor;
  for (InlineLoadRecord* record = only ? only : url_record->FirstLoad(); record;) {
    if (!only) cursor.InsertAfter(record);
    MarkupNode* element = record->Element();
    switch (record->Kind()) {
      case INLINE_KIND_IMAGE:
      case INLINE_KIND_BACKGROUND: {
        // The element may meanwhile show another URL. While that one is still loading, news of
        // this one is not applied to the element.
        InlineLoadRecord* current = ElementRecord(element, record->Kind());
        if (current && current != record && current->Url().Record() != url.Record() &&
            StateOf(current->Url()) == URL_LOAD_STATE_LOADING)
          break;
        // A record of the feeder's own URL keeps it; one left without a
        // feeder ran out of memory.
        if (record->ChangeUrl(url) == 0 && !record->Feeder() &&
            !record->HasFlag(InlineLoadRecord::FLAG_COLOR_FILL) && GetInlineImageFeeds())
          memory = false;
        // What arrived is decoded as far as it goes.
        if (loading) record->DecodeArrivedData();
        if (!record->IsHidden()) InvalidateImage(record);
        ImageHandle image = record->GetImage();
        host_->ImageChanged(element, !image.IsEmpty());
        // Data delivered at once is there for the layout that asked.
        if (state == URL_LOAD_STATE_LOADED && !delivering_at_once_) page.ImageArrived(element);
        // The load event waits for the whole picture: the URL must be loaded and the image fully
        // decoded, not just present in part.
        if (state == URL_LOAD_STATE_LOADED && image.IsFullyDecoded() &&
            record->SendLoadEventIfReady() == STATUS_NO_MEMORY)
          memory = false;
        break;
      }
      case INLINE_KIND_PLUGIN:
        host_->PluginDataArrived(element, url, loading);
        break;
      case INLINE_KIND_SCRIPT_SOURCE:
        // A released script load is aborted and uncounted at once, and the script is reported as
        // failed unless it was already handled.
        if (abort) {
          url.AbortLoad(page.GetMessageRouter());
          UncountInlineUrl(url_record);
          // A script whose load was released never runs its data.
          if (!record->HasFlag(InlineLoadRecord::FLAG_LOADED)) {
            record->SetFlag(InlineLoadRecord::FLAG_LOADED, true);
            if (MarkupDocument* markup = page.GetMarkupDocument();
                markup && element && markup->ExternalScriptFailed(element) == STATUS_NO_MEMORY)
              memory = false;
          }
        } else if (!loading && !record->HasFlag(InlineLoadRecord::FLAG_LOADED)) {
          // Set before the script runs, so that progress reported again, even from inside the
          // script, does not run it a second time.
          record->SetFlag(InlineLoadRecord::FLAG_LOADED, true);
          // Data present when the script asked is read by the tree itself
          // from the answer.
          if (!delivering_at_once_ && RunScript(record, url) == STATUS_NO_MEMORY) memory = false;
        }
        break;
      case INLINE_KIND_SHEET:
        if (!DeliverSheet(record, url, loading)) memory = false;
        break;
      case INLINE_KIND_EMBED:
        // News for an object is passed over while layout is suspended, since deciding what the
        // object shows belongs to layout.
        if (!page.IsLayoutSuspended()) {
          ObjectDataArrived(element, url, loading);
          host_->ObjectDataArrived(element, url, loading);
        }
        break;
      case INLINE_KIND_ICON:
        // StartIconLoad raised the raw attribute for this load; it is put back to 0 before the
        // window is given the icon.
        if (state == URL_LOAD_STATE_LOADED) {
          (void)const_cast<UrlHandle&>(url).SetIntAttribute(URL_INT_RAW, 0);
          host_->UpdateIcon(url);
        }
        break;
      case INLINE_KIND_FORM_SEED:
        // A seed that arrives before the root is ready is left unmarked, so later progress can
        // still apply it. The first seed applied is passed the pending mark, which is then
        // cleared, so the next ones are passed false.
        if (!loading && page.IsRootReady() && !record->HasFlag(InlineLoadRecord::FLAG_LOADED)) {
          if (host_->ApplyFormSeed(element, url, page.form_seed_pending_ != 0) == STATUS_NO_MEMORY)
            memory = false;
          page.form_seed_pending_ = 0;
          record->SetFlag(InlineLoadRecord::FLAG_LOADED, true);
        }
        break;
      default:
        break;
    }
    if (only) break;
    // The next record is read from the cursor only now, after the handling, because the current
    // record may have been deleted meanwhile.
    record = static_cast<InlineLoadRecord*>(cursor.Next());
    cursor.Unlink();
  }
  // A handler may itself have started or stopped the URL, for example the abort of a script, so
  // the counters are brought in line with the new state.
  if (StateOf(url) != state) CountInlineUrl(url_record);
  if (url_record->HasListeners()) {
    // A cursor behind the listener being told keeps the walk valid when
    // it removes itself or others.
    const bool now_loading = StateOf(url) == URL_LOAD_STATE_LOADING;
    ListItem cursor;
    for (ListItem* item = url_record->Listeners()->First(); item;) {
      cursor.InsertAfter(item);
      auto* listener = static_cast<InlineDataListener*>(item);
      if (now_loading)
        listener->OnData(url);
      else
        listener->OnLoaded(url);
      item = cursor.Next();
      cursor.Unlink();
    }
  }
  url_record->SetFlag(InlineUrlRecord::FLAG_BEING_PROCESSED, false);
  return memory;
}

// Runs after a URL has stopped loading or was dropped: it reports progress, limits the wait for a
// lone icon and, when nothing is outstanding, asks for layout and finishes the page's load.
// Finishing also needs a complete parse, since the parser may still bring new loads.
void PageInlineLoads::AfterUrlSettled() {
  PageDocument& page = *page_;
  UpdateWindowProgress();
  MarkupDocument* markup = page.GetMarkupDocument();
  const int32_t outstanding = page.inline_loads_started_ - page.inline_loads_done_;
  // Being the last outstanding load is not enough; the test below makes sure that it is the icon,
  // so a slow image or script does not get this short limit.
  if (markup && markup->IsComplete() && outstanding == 1 && !icon_timeout_ &&
      !page.icon_url_.IsEmpty()) {
    InlineUrlRecord* icon = FindInlineUrlRecord(page.icon_url_.Record(), true);
    if (icon && icon->HasFlag(InlineUrlRecord::FLAG_LOADING) &&
        icon->HasLoadOfKind(INLINE_KIND_ICON)) {
      MessageRouter* router = page.GetMessageRouter();
      MessageParam param = reinterpret_cast<MessageParam>(icon->Url().Record());
      // The page listens before the message is posted, and stops again if posting fails. The
      // member is set only when the message is really on its way, and doubles as the mark that a
      // timeout is pending.
      if (router && router->Subscribe(page_, MSG_DOC_INLINE_TIMEOUT, param) == STATUS_OK) {
        if (router->Post(MSG_DOC_INLINE_TIMEOUT, param, 0, ICON_TIMEOUT_MS) == 1)
          icon_timeout_ = icon->Url().Record();
        else
          router->Unsubscribe(page_, MSG_DOC_INLINE_TIMEOUT, param);
      }
    }
  }
  if (outstanding <= 0 && page.IsRootReady()) {
    page.PostReflowMessage(true, false);
    // A page inside a frame may change what the page that owns the view lays out, so that owner is
    // laid out too.
    PageDocument* owner = page.GetViewOwnerDocument();
    if (owner && owner != page_) (void)owner->Reflow(true, false, false);
  }
  if (outstanding <= 0 && markup && markup->IsComplete() && page.HasInteractiveDocument() &&
      page.FinishLoading() == STATUS_NO_MEMORY)
    RecordErrorCondition(STATUS_NO_MEMORY).Ignore();
}

// False means only that the message is not one of the inline messages; a message that is ignored
// still answers true. The first parameter is the address of the URL record, the same value the
// subscriptions filter by.
bool PageInlineLoads::HandleMessage(MessageId id, MessageParam first, MessageParam) {
  PageDocument& page = *page_;
  auto* url = reinterpret_cast<const UrlRecord*>(first);
  if (id == MSG_DOC_INLINE_TIMEOUT) {
    // A timeout of an icon that has arrived or been replaced since no longer matches and is
    // dropped.
    if (url != icon_timeout_) return true;
    icon_timeout_ = nullptr;
    if (MessageRouter* router = page.GetMessageRouter()) {
      router->Unsubscribe(page_, MSG_DOC_INLINE_TIMEOUT, first);
      // Every load of the URL for this page stops.
      UrlHandle::OfRecord(const_cast<UrlRecord*>(url)).AbortLoad(router);
    }
    // The timeout goes on as if data had arrived, so that the aborted icon passes through the
    // normal delivery and leaves the counters, and the page can finish without it.
    id = MSG_URL_DATA_ARRIVED;
  } else if (id != MSG_URL_HEADERS_READY && id != MSG_URL_RESTART && id != MSG_URL_NOT_MODIFIED &&
             id != MSG_URL_DATA_ARRIVED && id != MSG_URL_SCRIPT_RELEASED &&
             id != MSG_URL_LOAD_ERROR && id != MSG_URL_MOVED) {
    return false;
  }
  NavigationManager* manager = page.GetNavigationManager();
  FrameNode* frame = manager ? manager->GetFrame() : nullptr;
  // A frame being deleted, or a page that is being destroyed or not shown, takes the message
  // without acting on it.
  if ((frame && frame->IsBeingDeleted()) || page.destroying_ || !page.IsShown()) return true;
  if (id == MSG_URL_MOVED) {
    FollowInlineRedirect(url);
    return true;
  }
  InlineUrlRecord* url_record = FindInlineUrlRecord(url, true);
  // A subscription can outlive its inline URL, since DeleteInlineUrl leaves it in place; it ends
  // here with the next message.
  if (!url_record) {
    UnsubscribeUrlMessages(url);
    return true;
  }
  if (id == MSG_URL_RESTART) {
    if (InlineImageFeeds* feeds = GetInlineImageFeeds())
      feeds->UrlContentChanged(url_record->Url());
  }
  // Every inline URL of the record: one that followed a redirect to it is
  // filed beside the record's own.
  InlineUrlRecord* same[MAX_RECORDS_PER_URL] = {};
  int32_t count = 0;
  ListHead* filed = nullptr;
  if (page.inline_loads_.Find(url, &filed) == STATUS_OK) {
    for (ListItem* item = filed->First(); item && count < MAX_RECORDS_PER_URL; item = item->Next())
      if (static_cast<InlineUrlRecord*>(item)->Url().Record() == url)
        same[count++] = static_cast<InlineUrlRecord*>(item);
  }
  if (count == 0) same[count++] = url_record;
  for (int32_t i = 0; i < count; ++i) {
    url_record = same[i];
    // An earlier one's handling may have removed it.
    if (i > 0 && !page.inline_loads_.Contains(url_record)) continue;
    // An answer of "not modified" keeps the content as it was, so no change is announced for it.
    if (id != MSG_URL_NOT_MODIFIED) url_record->AnnounceContentChange();
    if (!ProcessInlineProgress(url_record, nullptr, id == MSG_URL_SCRIPT_RELEASED))
      RecordErrorCondition(STATUS_NO_MEMORY).Ignore();
    // The record may have gone to the detached list while offline.
    if (page.inline_loads_.Contains(url_record)) {
      // A record that lost its last user during processing could not be removed then, and goes
      // now. One still in use has its byte totals refreshed.
      if (url_record->HasNoLoads() && !url_record->HasListeners())
        DeleteInlineUrl(url_record);
      else
        RecountInlineBytes(url_record);
    }
  }
  const UrlHandle handle = UrlHandle::OfRecord(const_cast<UrlRecord*>(url));
  // A released script counts as settled even if its URL still reads as loading, so the page stops
  // listening and does not wait for it.
  const bool loading = StateOf(handle) == URL_LOAD_STATE_LOADING && id != MSG_URL_SCRIPT_RELEASED;
  if (loading) return true;
  UnsubscribeUrlMessages(url);
  if (url == icon_timeout_ && id != MSG_DOC_INLINE_TIMEOUT) {
    // The icon came (or failed) before its wait ended.
    if (MessageRouter* router = page.GetMessageRouter()) {
      router->CancelPending(MSG_DOC_INLINE_TIMEOUT, first, 0);
      router->Unsubscribe(page_, MSG_DOC_INLINE_TIMEOUT, first);
    }
    icon_timeout_ = nullptr;
  }
  // With the last load in, the page is laid out before its load ends.
  if (AreInlineLoadsDone()) page.FlushPendingReflow();
  AfterUrlSettled();
  // The window's load of a page it shows ends with the page's last inline
  // load.
  manager = page.GetNavigationManager();
  // The manager was fetched again just above because delivery, layout and finishing run page code
  // in between, after which the earlier pointer may no longer hold.
  if (AreInlineLoadsDone() && manager && manager->IsLoadFinished()) {
    // The first paint no longer waits: the page it shows is whole.
    if (DocumentView* view = page.GetDocumentView()) view->EndUpdateDelay();
    manager->PageInlineLoadsEnded();
  }
  return true;
}

// Loads a URL for code that has no element of its own, filed under the page's root element. If the
// data is present, the listener is told within this call and not attached; if the load started, it
// is attached and told later. Other answers bring no call after the redirect notice.
int32_t PageInlineLoads::LoadInlineWithListener(const UrlHandle& url,
                                                InlineDataListener* listener) {
  UrlHandle target = url.GetUrlAttribute(URL_URL_REDIRECT);
  UrlHandle load = url;
  if (!target.IsEmpty()) {
    // The listener is put in a list of its own so that its reaction can be seen: if it unlinked
    // itself or joined another list during OnRedirected, it no longer wants the load, and none is
    // made.
    ListHead telling;
    listener->AppendTo(&telling);
    listener->OnRedirected(url, target);
    if (listener->List() != &telling) return INLINE_LOAD_NOT_MADE;
    listener->Unlink();
    load = target;
  }
  int32_t answer = LoadInline(load, INLINE_KIND_EMBED, nullptr, page_->GetRootElement(), false,
                              false, false, false);
  if (answer == INLINE_LOAD_PRESENT) {
    listener->OnLoaded(load);
  } else if (answer == INLINE_LOAD_STARTED) {
    InlineUrlRecord* url_record = FindInlineUrlRecord(load.Record(), true);
    if (!url_record || url_record->AddListener(listener) != 0) return STATUS_NO_MEMORY.Value();
  }
  return answer;
}

// Whichever way this goes, the listener ends up in no list. If it was the last user of the URL,
// the load is dropped as well.
void PageInlineLoads::RemoveInlineLoadListener(const UrlHandle& url, InlineDataListener* listener) {
  InlineUrlRecord* url_record = FindInlineUrlRecord(url.Record(), true);
  if (!url_record) {
    listener->Unlink();
    return;
  }
  if (url_record->RemoveListener(listener) == 0) listener->Unlink();
  if (url_record->HasNoLoads() && !url_record->HasListeners() &&
      !url_record->HasFlag(InlineUrlRecord::FLAG_BEING_PROCESSED)) {
    // The handle is copied first because the record that holds it is deleted before the abort. In
    // that order the URL is already uncounted and unfiled when the abort is reported.
    UrlHandle kept = url_record->Url();
    RemoveInlineUrl(url_record);
    kept.AbortLoad(page_->GetMessageRouter());
  }
}

bool PageInlineLoads::HoldsLayout(const InlineUrlRecord* url_record, const MarkupNode* element,
                                  int32_t kind) {
  for (InlineLoadRecord* record = url_record->FirstLoad(); record; record = record->NextRecord())
    if (record->Element() == element && record->Kind() == kind)
      return record->HasFlag(SHEET_HOLDS_LAYOUT);
  return false;
}

// A sheet that held layout lets it go as it leaves, or the page waits for a
// sheet that never comes.
void PageInlineLoads::LetLayoutGo() {
  PageDocument& page = *page_;
  // A count already at zero is left alone, so a hold whose suspension has ended in the meantime
  // does not push it below zero.
  if (page.layout_suspension_count_ <= 0) return;
  page.ResumeLayout();
  // Only the last hold to go brings a layout: three waiting sheets take the count from 3 to 2, to
  // 1 and to 0, and the page is laid out once.
  if (page.layout_suspension_count_ == 0 && page.GetRootElement()) {
    page.PostReflowMessage(true, true);
    // Nothing painted while layout waited shows the page's styles.
    if (DocumentView* view = page.GetDocumentView()) view->InvalidateAll();
  }
}

void PageInlineLoads::RemoveInlineLoad(const UrlHandle& url, MarkupNode* element, int32_t kind) {
  InlineUrlRecord* url_record = FindInlineUrlRecord(url.Record(), true);
  if (!url_record) return;
  // Read before the removal, as the mark of the hold sits on the record that goes away.
  const bool held_layout = HoldsLayout(url_record, element, kind);
  (void)url_record->RemoveLoad(element, kind);
  if (held_layout) LetLayoutGo();
  if (!url_record->HasNoLoads() || url_record->HasListeners() ||
      url_record->HasFlag(InlineUrlRecord::FLAG_BEING_PROCESSED))
    return;
  UrlHandle kept = url_record->Url();
  RemoveInlineUrl(url_record);
  kept.AbortLoad(page_->GetMessageRouter());
}

// Removes an element's loads, first those found through its private attributes and, with
// every_url, those found by searching the whole table, as sheets are. True means that this call
// finished the page's outstanding loads; the caller then has to see to the ending, because this
// method does not.
bool PageInlineLoads::ForgetElement(MarkupNode* element, bool every_url) {
  const bool was_done = AreInlineLoadsDone();
  for (int32_t kind :
       {INLINE_KIND_IMAGE, INLINE_KIND_BACKGROUND, INLINE_KIND_SCRIPT_SOURCE, INLINE_KIND_EMBED}) {
    if (InlineLoadRecord* record = ElementRecord(element, kind)) {
      // Copied and not referred to, since the record that holds the URL is deleted by the call
      // below.
      const UrlHandle url = record->Url();
      RemoveInlineLoad(url, element, kind);
      // One its URL's record did not list goes on its own.
      if (InlineLoadRecord* left = ElementRecord(element, kind)) delete left;
    }
  }
  if (every_url) {
    InlineLoadIterator walk;
    walk.Init(&page_->inline_loads_);
    for (ListItem* item = walk.First(); item; item = walk.Next()) {
      auto* url_record = static_cast<InlineUrlRecord*>(item);
      bool uses = false;
      // Each record that held layout suspended it once.
      int32_t held = 0;
      for (InlineLoadRecord* record = url_record->FirstLoad(); record;
           record = record->NextRecord()) {
        if (record->Element() != element) continue;
        uses = true;
        if (record->HasFlag(SHEET_HOLDS_LAYOUT)) ++held;
      }
      if (!uses) continue;
      // The holds were counted before this line because the records carrying the marks go with it;
      // each is then given back separately.
      url_record->RemoveLoadsOf(element);
      for (; held > 0; --held) LetLayoutGo();
      if (!url_record->HasNoLoads() || url_record->HasListeners() ||
          url_record->HasFlag(InlineUrlRecord::FLAG_BEING_PROCESSED))
        continue;
      UrlHandle kept = url_record->Url();
      RemoveInlineUrl(url_record);
      kept.AbortLoad(page_->GetMessageRouter());
    }
  }
  return !was_done && AreInlineLoadsDone();
}

// Brings the page's load to its end when loads were dropped rather than completed. The steps keep
// the order of HandleMessage: pending layout first, then the settling, then the first paint is
// released and the manager told.
void PageInlineLoads::EndWhenDone() {
  if (!AreInlineLoadsDone()) return;
  page_->FlushPendingReflow();
  AfterUrlSettled();
  NavigationManager* manager = page_->GetNavigationManager();
  if (manager && manager->IsLoadFinished()) {
    if (DocumentView* view = page_->GetDocumentView()) view->EndUpdateDelay();
    manager->PageInlineLoadsEnded();
  }
}

// Starts images that were deferred, which is why no_defer is passed. With first_only it ends after
// the first URL that starts, and also at the first image whose URL is already counted or whose
// element has no box. The answer is 3 unless memory ran out.
int32_t PageInlineLoads::ReloadImages(bool first_only) {
  InlineLoadIterator walk;
  walk.Init(&page_->inline_loads_);
  for (ListItem* item = walk.First(); item; item = walk.Next()) {
    auto* url_record = static_cast<InlineUrlRecord*>(item);
    const UrlHandle url = url_record->Url();
    bool started = false;
    for (InlineLoadRecord* record = url_record->FirstLoad(); record;) {
      InlineLoadRecord* next = record->NextRecord();
      if (IsImageKind(record->Kind())) {
        MarkupNode* element = record->Element();
        if (first_only && (url_record->HasFlag(InlineUrlRecord::FLAG_LOADING) ||
                           url_record->HasFlag(InlineUrlRecord::FLAG_LOADED) || !element ||
                           !element->GetLayoutBox()))
          return 3;
        int32_t answer =
            LoadInline(url, record->Kind(), record, element, false, false, false, true);
        if (answer == STATUS_NO_MEMORY.Value()) return answer;
        if (answer == INLINE_LOAD_STARTED) started = true;
      }
      // A load may have taken the record away from this URL.
      if (next && !next->BelongsTo(url_record)) break;
      record = next;
    }
    if (first_only && started) return 3;
  }
  return 3;
}

// The flags are cleared together with the counters. A flag left set would make a later uncount
// take off a share that is no longer in the totals and push them below zero. The answer is 2 when
// no images are reloaded.
int32_t PageInlineLoads::ResetInlineCounters(bool reload) {
  PageDocument& page = *page_;
  page.inline_loads_started_ = page.bytes_expected_ = page.inline_loads_done_ = page.bytes_loaded_ =
      0;
  InlineLoadIterator walk;
  walk.Init(&page.inline_loads_);
  for (ListItem* item = walk.First(); item; item = walk.Next()) {
    auto* url_record = static_cast<InlineUrlRecord*>(item);
    (void)url_record->SetLoading(false);
    url_record->SetFlag(InlineUrlRecord::FLAG_LOADED, false);
  }
  if (reload && page.interactive_document_ && (page.view_flags_ & PAGE_VIEW_SHOWS_IMAGES))
    return ReloadImages(false);
  return 2;
}

// Called when the window's online state is settled. Still offline, the waiting URLs are given up;
// online, each goes back into the table and is loaded for the records it kept, so the elements
// need not ask again.
void PageInlineLoads::ResumeOfflineInlineLoads() {
  PageDocument& page = *page_;
  if (host_->IsOffline()) {
    page.detached_inline_urls_.DeleteAll();
  } else {
    while (ListItem* item = page.detached_inline_urls_.First()) {
      auto* url_record = static_cast<InlineUrlRecord*>(item);
      // Taking the item out is also what ends the loop, which always looks at the first one. A URL
      // that cannot be filed again is deleted, and the rest still get their turn.
      url_record->Unlink();
      if (page.inline_loads_.Add(url_record) != STATUS_OK) {
        delete url_record;
        RecordErrorCondition(STATUS_NO_MEMORY).Ignore();
        continue;
      }
      const UrlHandle url = url_record->Url();
      for (InlineLoadRecord* record = url_record->FirstLoad(); record;) {
        InlineLoadRecord* next = record->NextRecord();
        if (LoadInline(url, record->Kind(), record, record->Element(), false, false, false, true) ==
            STATUS_NO_MEMORY.Value())
          RecordErrorCondition(STATUS_NO_MEMORY).Ignore();
        if (next && !next->BelongsTo(url_record)) break;
        record = next;
      }
    }
  }
  // Giving up the waiting URLs, or finding them loaded already, may leave nothing outstanding, and
  // no message would then come to finish the page.
  if (page.HasInteractiveDocument() && !page.load_finished_ && AreInlineLoadsDone() &&
      page.FinishLoading() == STATUS_NO_MEMORY)
    RecordErrorCondition(STATUS_NO_MEMORY).Ignore();
  (void)page.SendDocumentEvent(host_->IsOffline() ? EVENT_OFFLINE : EVENT_ONLINE, 0);
}

void PageInlineLoads::SetInlineLoadPosition(MarkupNode* element, const InlinePaintRect& rect,
                                            bool background, InlineLoadRecord* record) {
  if (!record)
    record = ElementRecord(element, background ? INLINE_KIND_BACKGROUND : INLINE_KIND_IMAGE);
  if (!record) return;
  record->SetPaintedRect(this, rect.x, rect.y, rect.width, rect.height, true, false);
}

// Hides images that have left the visible area and places the others again. Hidden ones are passed
// over, so this call does not bring any back; painting does so by giving them a position anew.
void PageInlineLoads::UpdateImageVisibility(const InlinePaintRect& visible) {
  InlineLoadIterator walk;
  walk.Init(&page_->inline_loads_);
  for (ListItem* item = walk.First(); item; item = walk.Next()) {
    auto* url_record = static_cast<InlineUrlRecord*>(item);
    for (InlineLoadRecord* record = url_record->FirstLoad(); record;
         record = record->NextRecord()) {
      if (!IsImageKind(record->Kind()) || record->IsHidden() || record->GetImage().IsEmpty())
        continue;
      if (!Inside(visible, *record))
        record->Hide();
      else
        record->SetPaintedRect(this, record->X(), record->Y(), record->Width(), record->Height(),
                               true, false);
    }
  }
}

void PageInlineLoads::InvalidateImage(InlineLoadRecord* record) {
  if (!record || record->IsHidden()) return;
  InlinePaintRect rect{record->X(), record->Y(), record->Width(), record->Height()};
  if (record->Kind() == INLINE_KIND_BACKGROUND) {
    ImageHandle image = record->GetImage();
    if (!image.IsEmpty()) {
      if (image.Width() < rect.width) rect.width = image.Width();
      if (image.Height() < rect.height) rect.height = image.Height();
    }
  }
  Invalidate(rect, false);
}

// A failed image does not hold this up, since it will never be decoded, and hidden images are not
// waited for. A page without images answers true.
bool PageInlineLoads::AreImagesDecoded() {
  InlineLoadIterator walk;
  walk.Init(&page_->inline_loads_);
  for (ListItem* item = walk.First(); item; item = walk.Next()) {
    auto* url_record = static_cast<InlineUrlRecord*>(item);
    for (InlineLoadRecord* record = url_record->FirstLoad(); record;
         record = record->NextRecord()) {
      if (!IsImageKind(record->Kind()) || record->IsHidden()) continue;
      ImageHandle image = record->GetImage();
      if (!image.IsFailed() && !image.IsFullyDecoded()) return false;
    }
  }
  return true;
}

void PageInlineLoads::PinInlineUrls(bool pin) {
  InlineLoadIterator walk;
  walk.Init(&page_->inline_loads_);
  for (ListItem* item = walk.First(); item; item = walk.Next())
    static_cast<InlineUrlRecord*>(item)->HoldUrl(pin);
}

// Reports the document first and then each counted inline URL. No minimum is worked out here,
// because the host keeps the lowest level it is told. A wrapper document reports itself alone.
void PageInlineLoads::UpdateSecurityState() {
  PageDocument& page = *page_;
  const UrlHandle& document_url = page.GetUrl();
  const bool data = IsDataUrl(document_url);
  // The level counts only once the headers were reported.
  if (data || document_url.GetIntAttribute(URL_INT_HEADERS_REPORTED) != 0) {
    UniString text;
    if (!data) document_url.GetUniStringAttribute(URL_USTR_SECURITY_TEXT, &text);
    host_->SetSecurityState(data ? 0 : document_url.GetIntAttribute(URL_INT_SECURITY_LEVEL), &text);
  }
  if (page.IsWrapperDocument()) return;
  InlineImageFeeds* feeds = GetInlineImageFeeds();
  InlineLoadIterator walk;
  walk.Init(&page.inline_loads_);
  for (ListItem* item = walk.First(); item; item = walk.Next()) {
    auto* url_record = static_cast<InlineUrlRecord*>(item);
    const UrlHandle& url = url_record->Url();
    if (!url_record->HasFlag(InlineUrlRecord::FLAG_LOADING) &&
        !url_record->HasFlag(InlineUrlRecord::FLAG_LOADED))
      continue;
    // A data: URL was never fetched from a server, so it does not affect the level.
    if (url.IsEmpty() || IsDataUrl(url)) continue;
    int32_t level = url.GetIntAttribute(URL_INT_HEADERS_REPORTED) != 0
                        ? url.GetIntAttribute(URL_INT_SECURITY_LEVEL)
                        : 0;
    // An image's data may have come through less secure redirects, or
    // have been decoded from a less secure load than the URL's last.
    if (UrlImageFeeder* feeder = ShownFeeder(*url_record); feeder && feeds)
      level = feeds->GetSecurityLevel(feeder, url);
    UniString text;
    url.GetUniStringAttribute(URL_USTR_SECURITY_TEXT, &text);
    host_->SetSecurityState(level, &text);
  }
}

// Answers 3 when a load started and 2 when there is nothing to wait for, which includes an icon
// already present. Only a top page loads an icon, and apart from data: URLs the icon must have the
// page's URL type, so an https page takes no http icon.
int32_t PageInlineLoads::StartIconLoad(const UrlHandle& icon, MarkupNode* element) {
  PageDocument& page = *page_;
  BrowserWindow* window = page.GetWindow();
  if (icon.IsEmpty() || page.ParentPage()) return 2;
  if (ReadHostPref(PREF_GROUP_UI, UI_ALWAYS_LOAD_FAVICON, page.GetUrl(), 1) == 0) return 2;
  if (window && window->GetType() == WINDOW_TYPE_NO_ICON) return 2;
  if (!IsDataUrl(icon) && icon.Type() != page.GetUrl().Type()) return 2;
  // The same icon named again is loaded once more only if it failed before.
  if (icon.Record() == page.icon_url_.Record() && StateOf(icon) != URL_LOAD_STATE_FAILED) return 2;
  // Stored before the load, since AfterUrlSettled uses it to recognize the icon among the
  // outstanding loads.
  page.icon_url_ = icon;
  if (const_cast<UrlHandle&>(icon).SetIntAttribute(URL_INT_RAW, 1) == STATUS_NO_MEMORY)
    return STATUS_NO_MEMORY.Value();
  int32_t answer = LoadInline(icon, INLINE_KIND_ICON, nullptr, element, false, false, false, false);
  if (answer == INLINE_LOAD_STARTED) return 3;
  return answer == STATUS_NO_MEMORY.Value() ? answer : 2;
}

bool PageInlineLoads::HasView() { return page_->GetDocumentView() != nullptr; }

void PageInlineLoads::GetViewPosition(int32_t* x, int32_t* y) {
  *x = page_->ScrollX();
  *y = page_->ScrollY();
}

void PageInlineLoads::Invalidate(const InlinePaintRect& rect, bool) {
  DocumentView* view = page_->GetDocumentView();
  if (!view) return;
  // The records keep document units, which the view takes as they are.
  view->Invalidate(rect.x, rect.y, rect.width, rect.height, true);
}

// The markup document answers events with a number, and a negative one is a status value; anything
// else counts as success.
Status PageInlineLoads::SendLoadEvent(MarkupNode* element, int32_t event_type) {
  MarkupDocument* markup = page_->GetMarkupDocument();
  if (!markup) return STATUS_OK;
  int32_t answer = markup->SendEvent(element, event_type);
  return answer < 0 ? Status(answer) : STATUS_OK;
}

bool PageInlineLoads::RaiseErrorStatus(Status) { return false; }

MessageRouter* PageInlineLoads::GetMessageRouter() { return page_->GetMessageRouter(); }

void PageInlineLoads::ContentChanged(MarkupNode* element) { page_->ImageArrived(element); }

// Moves the URL's inline records over to the redirect's target, so that the target's messages find
// them. The steps depend on their order: listening to the old URL ends, the records change their
// URL, the table is keyed anew, and then the page listens to the target.
void PageInlineLoads::FollowInlineRedirect(const UrlRecord* url) {
  InlineUrlRecord* first = FindInlineUrlRecord(url, true);
  if (!first) return;
  // A copy of the old handle, because FollowRedirect changes the record's URL while the image
  // feeds still have to be told which URL moved.
  const UrlHandle moved = first->Url();
  const UrlHandle target = moved.GetUrlAttribute(URL_URL_REDIRECT);
  // A URL that redirects to itself needs no move, and the page keeps listening to it.
  if (target.IsEmpty() || target.Record() == url) return;
  UnsubscribeUrlMessages(url);
  InlineImageFeeds* feeds = GetInlineImageFeeds();
  UrlImageFeeder* feeder = nullptr;
  ListHead* records = nullptr;
  if (page_->inline_loads_.Find(url, &records) == STATUS_OK) {
    for (ListItem* item = records->First(); item; item = item->Next()) {
      auto* record = static_cast<InlineUrlRecord*>(item);
      if (record->Url().Record() != url) continue;
      record->FollowRedirect();
      if (record->Feeder()) feeder = record->Feeder();
      (void)record->TakeRedirectTarget();
    }
  }
  if (feeds && feeder) feeds->FollowRedirect(moved);
  // The table still files the records under the old URL. Without new keys, a look-up by the target
  // would miss them and the target's messages would be dropped.
  if (page_->inline_loads_.Rekey(url) == STATUS_NO_MEMORY)
    RecordErrorCondition(STATUS_NO_MEMORY).Ignore();
  if (SubscribeUrlMessages(target.Record()) == STATUS_NO_MEMORY)
    RecordErrorCondition(STATUS_NO_MEMORY).Ignore();
  // Boxes sized for the redirect's own answer take the target's image.
  if (feeds && feeder) feeds->RepaintOwners(feeder);
}

const UrlHandle& PageInlineLoads::GetIconUrl() const noexcept { return page_->icon_url_; }

// The base class moves the scroll position first, because placing the images again reads the new
// offset through GetViewPosition.
void PageDocument::SetScrollX(int32_t x, bool repaint_highlight, int32_t flags) {
  BaseDocument::SetScrollX(x, repaint_highlight, flags);
  inline_work_.ReplaceImages();
}
