// The page's side of loading its own URL: the reader of its data, the
// markup document fed chunk by chunk, and the wrapper pages shown for
// images and plug-in content.
#include "core/base/messages/message_router.h"
#include "core/base/strings/cstring8.h"
#include "core/doctree/scripts/script_load_queue.h"
#include "core/pages/completion/page_scripts.h"
#include "core/pages/document/document_owners.h"
#include "core/pages/document/page_document.h"
#include "core/pages/loading/page_reader_windows.h"
#include "core/pages/navigation/navigation_manager.h"
#include "core/pages/script/page_script_environment.h"
#include "core/pages/windows/browser_window.h"
#include "core/url/pages/internal_file_source.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_reader.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/url_module.h"
#include "core/url/service/url_service.h"

namespace {

constexpr char16_t EMBED_WRAPPER[] =
    u"<body style=\"margin: 0;\"><embed src=\"\" width=100%% height=100%%></body>";
constexpr char16_t PLAIN_IMAGE_WRAPPER[] =
    u"<body style=\"padding: 0; margin: 0;\"><img src=\"\"></body>";
constexpr char IMAGE_WRAPPER[] =
    "<html><head><link rel='stylesheet' media='screen,projection,tv,handheld' "
    "href='nimbo:style/image.css'></head><body><div><img src=\"\"></div></body></html>";
constexpr int32_t WINDOW_TYPE_IMAGE = 9;
constexpr uint32_t LATE_LAYOUT_DELAY_MS = 5000;

// The image wrapper's sheet, answered by the URL service of each core that
// shows an image page; a source another module registered for the path is
// left in place.
Status RegisterImageStyleSheetSource() {
  static ImageStyleSheetSource source;
  UrlModule* urls = UrlModule::Current();
  UrlService* service = urls ? urls->Service() : nullptr;
  if (!service || service->FindInternalFileSource(source.Name())) return STATUS_OK;
  return service->RegisterInternalFileSource(&source);
}

bool IsLoading(const UrlHandle& url) {
  return url.GetIntAttribute(URL_INT_LOAD_STATE) == URL_LOAD_STATE_LOADING;
}

}  // namespace

Status PageDocument::StartLoading() {
  const UrlHandle& url = GetUrl();
  bool image = url.GetIntAttribute(URL_INT_IS_IMAGE) != 0;
  if (!plugin_content_ && !image && url.Type() != URL_TYPE_JAVASCRIPT)
    RETURN_IF_ERROR(CreateReader());
  view_flags_ &= ~PAGE_VIEW_READER_RELEASED;
  text_offset_ = 0;
  load_finished_ = 0;
  parse_end_done_ = 0;
  data_restarted_ = 0;
  wrapper_document_ = 0;
  state_flags_ &= ~(PAGE_STATE_LOAD_SENT | PAGE_STATE_LOADING_FINISHED | PAGE_STATE_LOAD_WAITS);
  PageDocumentView* tree_view = layout_host_ ? layout_host_->TreeView() : nullptr;
  Own<MarkupDocument> document =
      MakeOwn<MarkupDocument>(&markup_host_, &element_work_, tree_view, nullptr);
  if (!document) return STATUS_NO_MEMORY;
  // The boxes of the tree this one replaces go before it does.
  if (layout_host_ && markup_document_) layout_host_->ReleaseTree();
  // A page of a window that runs scripts gets its environment from the
  // maker before the parse meets its first script element.
  bool scripting = false;
  if (CurrentPageScriptsMaker() && (!page_scripts_ || page_scripts_ == owned_scripts_.get()) &&
      WindowAllowsScripts(GetWindow())) {
    const Status made = ConstructScriptEnvironment();
    if (made == STATUS_NO_MEMORY) return made;
    scripting = GetScriptDomEnv() != nullptr && page_scripts_ && page_scripts_->IsEnabled();
  }
  document->State()->SetRunScripts(scripting);
  // Style and media attributes are parsed as the elements are made.
  document->State()->SetEnvironment(&markup_environment_);
  if (layout_host_) document->State()->SetStyleSource(layout_host_->StyleSource());
  // The content decides how the text is parsed; the forced HTML view of
  // an XML page parses it as HTML.
  DocumentLoadInfo load_info;
  load_info.content_kind = url.GetIntAttribute(URL_INT_CONTENT_CODE, true);
  load_info.force_html = parse_as_html_ != 0;
  document->SetLoadInfo(load_info);
  // A deck registers its cards with the WML context of its navigation.
  NavigationManager* manager = GetNavigationManager();
  if (load_info.content_kind == CONTENT_WML && !load_info.force_html && manager)
    document->SetWmlWindow(manager->GetWmlDeckWindow()->Window());
  markup_document_ = std::move(document);
  if (BrowserWindow* window = GetWindow()) {
    layout_mode_ = window->GetLayoutMode();
    automatic_modes_ = window->GetAutomaticModes() ? 1 : 0;
  }
  UpdateLayoutMode(true);
  RETURN_IF_ERROR(FeedData(false));
  return Status(3);
}

Status PageDocument::CreateReader() {
  reader_.reset();
  const UrlHandle& url = GetUrl();
  bool image = url.GetIntAttribute(URL_INT_IS_IMAGE) != 0;
  if (!plugin_content_ && !image && url.Type() != URL_TYPE_TV) {
    Own<UrlReader> reader;
    RETURN_IF_ERROR(url.GetReader(GetMessageRouter(), false, false, true,
                                  decoding_window_.ReaderWindow(), CONTENT_UNDETERMINED, 0,
                                  &reader));
    reader_ = std::move(reader);
    if (!reader_) return STATUS_OK;
    // A URL whose type was never settled (settling it ran out of memory)
    // hands its bytes out undecoded, and they are not text: nothing is
    // parsed from them and the page counts as cut off, to be read again.
    if (!reader_->FirstDecoder() &&
        url.GetIntAttribute(URL_INT_CONTENT_CODE) == CONTENT_UNDETERMINED) {
      reader_.reset();
      if (markup_document_) markup_document_->State()->SetOutOfMemory();
      return STATUS_NO_MEMORY;
    }
  }
  UrlHandle target = url.GetUrlAttribute(URL_URL_REDIRECT);
  content_url_ = target.IsEmpty() ? url : target;
  // A part of a message that did not come from the network (its parent's
  // storage kind, 1 unless a loader set it) runs no scripts in the window.
  // Every record starts with kind 1, so only message parts are asked.
  if (BrowserWindow* window = GetWindow()) {
    const int type = url.Type();
    const bool part = type == URL_TYPE_ATTACHMENT || type == URL_TYPE_NEWS_PART ||
                      type == URL_TYPE_SNEWS_PART || type == URL_TYPE_CID;
    window->SetShowsStoredPart(part && url.GetIntAttribute(URL_INT_STORAGE_KIND) == 1);
  }
  return STATUS_OK;
}

Status PageDocument::CreateMarkupDocumentForWrite() {
  PageDocumentView* tree_view = layout_host_ ? layout_host_->TreeView() : nullptr;
  Own<MarkupDocument> document =
      MakeOwn<MarkupDocument>(&markup_host_, &element_work_, tree_view, nullptr);
  if (!document) return STATUS_NO_MEMORY;
  document->State()->SetEnvironment(&markup_environment_);
  if (layout_host_) document->State()->SetStyleSource(layout_host_->StyleSource());
  if (document->CreateLayoutState().IsError()) return STATUS_NO_MEMORY;
  if (layout_host_ && markup_document_) layout_host_->ReleaseTree();
  document->State()->GetScriptLoadQueue()->SetOpenedByScript();
  markup_document_ = std::move(document);
  return STATUS_OK;
}

bool PageDocument::IsScriptWriteOpen() const {
  return markup_document_ && markup_document_->State()->GetScriptLoadQueue()->IsOpenedByScript();
}

// A page without a URL of its own, or made by a javascript: URL, takes the
// address its navigation shows, so its relative links lead where that
// page's do.
const UrlHandle& PageDocument::ParseUrl() const {
  const UrlHandle& url = GetUrl();
  NavigationManager* manager = GetNavigationManager();
  if (manager && (url.IsEmpty() || url.Type() == URL_TYPE_JAVASCRIPT))
    return manager->GetCurrentUrl();
  return url;
}

const char* PageDocument::ReaderCharset() const {
  return reader_ ? reader_->GetCharset() : nullptr;
}

Status PageDocument::SkipText(int32_t characters) {
  RETURN_IF_ERROR(CreateReader());
  if (!reader_) return STATUS_ERROR;
  text_offset_ = 0;
  int64_t left = characters;
  while (left > 0) {
    bool more = false;
    size_t bytes = reader_->FetchMore(&more);
    size_t units = bytes / sizeof(uni_char);
    if (units == 0) break;
    size_t drop = static_cast<size_t>(left) < units ? static_cast<size_t>(left) : units;
    reader_->Discard(drop * sizeof(uni_char));
    text_offset_ += static_cast<int32_t>(drop);
    left -= static_cast<int64_t>(drop);
    if (!more && drop == units) break;
  }
  return STATUS_OK;
}

void PageDocument::PostDataArrived() {
  if (MessageRouter* router = GetMessageRouter())
    (void)router->Post(MSG_URL_DATA_ARRIVED, reinterpret_cast<MessageParam>(GetUrl().Record()), 0);
}

int32_t PageDocument::CanApplyStyleSheetNow() {
  if (parse_end_done_) return 1;
  if (late_layout_posted_) return 0;
  MessageRouter* router = GetMessageRouter();
  MessageParam self = reinterpret_cast<MessageParam>(this);
  if (!router || !router->Subscribe(this, MSG_DOC_LATE_LAYOUT, self).IsOk()) return 1;
  if (router->Post(MSG_DOC_LATE_LAYOUT, self, 0, LATE_LAYOUT_DELAY_MS) != 1) return 1;
  late_layout_posted_ = 1;
  return 0;
}

void PageDocument::FinishParsingWork() {
  if (late_layout_posted_) {
    if (MessageRouter* router = GetMessageRouter())
      router->CancelPending(MSG_DOC_LATE_LAYOUT, reinterpret_cast<MessageParam>(this), 0);
    late_layout_posted_ = 0;
  }
  if (!GetRootElement()) return;
  if (NavigationManager* manager =
          markup_document_ && markup_document_->GetWmlWindow() ? GetNavigationManager() : nullptr)
    manager->GetWmlDeckWindow()->DeckParsed();
  PostReflowMessage(true, false);
  // Laid out now, the page's images start loading before its load can end.
  FlushPendingReflow();
}

Status PageDocument::FeedData(bool flush) {
  if (!markup_document_) return STATUS_OK;
  const UrlHandle& url = GetUrl();
  bool image = url.GetIntAttribute(URL_INT_IS_IMAGE) != 0;
  bool wrapper = plugin_content_ || image || url.Type() == URL_TYPE_TV;
  if (!wrapper && !reader_) {
    if (IsRootReady() || (view_flags_ & PAGE_VIEW_READER_RELEASED)) {
      if (IsRootReady() && !parse_end_done_) {
        parse_end_done_ = 1;
        FinishParsingWork();
      }
      return IsRootReady() ? FinishLoadingWhenDone() : STATUS_OK;
    }
    RETURN_IF_ERROR(CreateReader());
    if (!reader_) return STATUS_OK;
  }

  bool more_data = false;
  bool fetched_after_end = false;
  // Text the parser left while a script holds it stays in the reader for
  // the next feed, also once the URL has ended.
  bool text_left = false;
  for (;;) {
    const uni_char* data = nullptr;
    int32_t length = 0;
    UniString widened;
    if (wrapper) {
      if (wrapper_document_) break;
      BrowserWindow* window = GetWindow();
      if (plugin_content_) {
        data = EMBED_WRAPPER;
        length = static_cast<int32_t>(std::size(EMBED_WRAPPER) - 1);
      } else if ((window && window->GetType() == WINDOW_TYPE_IMAGE) || url.Type() == URL_TYPE_TV) {
        data = PLAIN_IMAGE_WRAPPER;
        length = static_cast<int32_t>(std::size(PLAIN_IMAGE_WRAPPER) - 1);
      } else {
        RETURN_IF_ERROR(RegisterImageStyleSheetSource());
        RETURN_IF_ERROR(widened.SetFrom8(IMAGE_WRAPPER));
        data = widened.CStr();
        length = widened.Length();
      }
      wrapper_document_ = 1;
      more_data = false;
    } else {
      size_t bytes = reader_->FetchMore(&more_data);
      // What was read is not the whole page: it is read again, not shown
      // as if it had ended there.
      if (reader_->FetchRanOutOfMemory()) {
        markup_document_->State()->SetOutOfMemory();
        return STATUS_NO_MEMORY;
      }
      data = reinterpret_cast<const uni_char*>(reader_->Data());
      length = static_cast<int32_t>(bytes / sizeof(uni_char));
      if (!more_data && IsLoading(url) && !data_restarted_) more_data = true;
      // Data read again from the start ends with what is there now: the
      // reader counts a URL that still loads as more to come, so a second
      // fetch that brings nothing tells the end of what arrived.
      if (data_restarted_ && more_data && bytes < reader_->BufferSize()) {
        bool again = false;
        if (reader_->FetchMore(&again) == bytes) more_data = false;
      }
      if (length == 0 && more_data && !flush) break;
    }
    text_buffer_start_ = data;
    bool more_to_come = !wrapper && more_data;
    bool needs_more = false;
    int32_t left =
        markup_document_->LoadData(ParseUrl(), data, length, &needs_more, more_to_come, 0);
    if (markup_document_->OutOfMemoryReports() > 0) return STATUS_NO_MEMORY;
    if (left < 0 || left > length) left = length;
    int32_t taken = length - left;
    text_offset_ += taken;
    text_left = !wrapper && left > 0 && !markup_document_->State()->GetScriptLoadQueue()->IsIdle();
    bool grown = false;
    if (!wrapper) {
      size_t held = static_cast<size_t>(length) * sizeof(uni_char);
      reader_->Discard(static_cast<size_t>(taken) * sizeof(uni_char));
      // A construct longer than the buffer needs a larger one; one cut by
      // the end of what arrived waits for the rest.
      if (needs_more && taken == 0 && held + sizeof(uni_char) > reader_->BufferSize()) {
        if (reader_->GrowBuffer(reader_->BufferSize() * 2) == 0) return STATUS_NO_MEMORY;
        grown = true;
      }
    }
    if (!more_to_come) break;
    // Fed again only while the parser takes something; the next arrival
    // message brings the rest. Once the URL has ended, one more fetch
    // tells the reader's end, so the last text is never left unfed.
    if (taken == 0 && !grown) {
      if (IsLoading(url) || fetched_after_end) break;
      fetched_after_end = true;
    }
  }
  if (BuildFrameset(nullptr) == STATUS_NO_MEMORY) return STATUS_NO_MEMORY;
  if (more_data) return STATUS_OK;

  if (IsRootReady() && !parse_end_done_) {
    parse_end_done_ = 1;
    FinishParsingWork();
  }
  if ((!IsLoading(url) || data_restarted_) && !text_left) {
    reader_.reset();
    view_flags_ |= PAGE_VIEW_READER_RELEASED;
  }
  return FinishLoadingWhenDone();
}

Status PageDocument::HandleUrlMessage(MessageId id, const UrlRecord* record, MessageParam param) {
  PageDocument* page = this;
  NavigationManager* manager = GetNavigationManager();
  FrameNode* frame = manager ? manager->GetFrame() : nullptr;
  if (frame && frame->IsBeingDeleted()) return STATUS_OK;
  if (!page->IsShown() && page->replaced_by_) page = page->replaced_by_;
  if (record != page->GetUrl().Record()) return STATUS_OK;
  switch (id) {
    case MSG_URL_RESTART:
      // What was read so far was decoded in the wrong charset.
      if (param == URL_RESTART_NEW_CHARSET) return page->DecodeStoredDataAgain();
      page->data_restarted_ = 1;
      return page->FeedData(false);
    case MSG_URL_DATA_ARRIVED:
      return page->FeedData(false);
    case MSG_URL_NOT_MODIFIED:
      return page->ScheduleClientRefresh();
    default:
      return STATUS_OK;
  }
}

Status PageDocument::DecodeStoredDataAgain() {
  const UrlHandle url = GetUrl();
  // Only the page's own reader decodes; the wrappers hold no decoded text.
  if (!markup_document_ || plugin_content_ || url.GetIntAttribute(URL_INT_IS_IMAGE) != 0 ||
      url.Type() == URL_TYPE_JAVASCRIPT || url.Type() == URL_TYPE_TV || IsScriptWriteOpen())
    return STATUS_OK;
  // Bytes read past are gone when the data was streamed or freed: read
  // again from them the page would come out blank, so it is fetched again
  // in its place. The new answer's headers forget the charset found, so it
  // becomes the one the URL loads in; a fetch already made in it is not
  // made again.
  if (!url.HoldsDataFromStart()) {
    NavigationManager* manager = GetNavigationManager();
    ByteString found;
    ByteString loading;
    RETURN_IF_ERROR(url.CopyStringAttribute(URL_STR_CHARSET, &found));
    RETURN_IF_ERROR(url.CopyStringAttribute(URL_STR_LOAD_CHARSET, &loading));
    if (!manager || manager->CurrentPage() != this || found.IsEmpty() ||
        (!loading.IsEmpty() && StrCompareNoCase(loading.CStr(), found.CStr()) == 0))
      return STATUS_OK;
    UrlHandle page_url = url;
    RETURN_IF_ERROR(page_url.SetStringAttribute(URL_STR_LOAD_CHARSET, found.CStr()));
    manager->Reload(false, false, 1, true);
    return STATUS_OK;
  }
  const bool html = parse_as_html_ != 0;
  RETURN_IF_ERROR(ResetForReload(url, true, true));
  parse_as_html_ = html ? 1 : 0;
  const Status started = StartLoading();
  if (started.IsError()) return started;
  // What has arrived is read to its end now: the navigation shows the page
  // again itself when more arrives.
  data_restarted_ = 1;
  return FeedData(false);
}

Status PageDocument::ReparseAsHtml(bool synchronous) {
  if (!synchronous) {
    MessageRouter* router = GetMessageRouter();
    const MessageParam self = reinterpret_cast<MessageParam>(this);
    if (!router) return STATUS_OK;
    RETURN_IF_ERROR(router->Subscribe(this, MSG_DOC_START_LOADING, self));
    return router->Post(MSG_DOC_START_LOADING, self, 0) == 1 ? STATUS_OK : STATUS_NO_MEMORY;
  }
  // A page loaded as XML, whether it shows its tree or its error page; the
  // forced view itself is not parsed again.
  const DocumentLoadInfo& info =
      markup_document_ ? markup_document_->LoadInfo() : DocumentLoadInfo();
  const bool xml = info.content_kind == CONTENT_XML || info.content_kind == CONTENT_SVG ||
                   info.content_kind == CONTENT_WML;
  if (!IsRootReady() || !xml || info.force_html) return STATUS_OK;
  const UrlHandle url = GetUrl();
  RETURN_IF_ERROR(ResetForReload(url, true, true));
  parse_as_html_ = 1;
  const Status started = StartLoading();
  return started.IsError() ? started : STATUS_OK;
}
