// What a window shows around its page: the status line and the load's
// counters, the title, the icon, the security level and the pointer. Each
// change reaches the host through the window control.
#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <string_view>

#include "core/base/format/substitute_args.h"
#include "core/base/language/language_module.h"
#include "core/base/messages/message_ids.h"
#include "core/base/messages/message_router.h"
#include "core/base/strings/uni_cstring.h"
#include "core/base/time/current_time.h"
#include "core/doctree/loads/inline_load_host.h"
#include "core/graphics/images/image_content_provider.h"
#include "core/pages/document/page_document.h"
#include "core/pages/navigation/navigation_manager.h"
#include "core/pages/windows/browser_window.h"
#include "core/pages/windows/browser_window_list.h"
#include "core/pages/windows/global_history.h"
#include "core/pages/windows/window_control.h"
#include "core/port/port_window.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_resource.h"

LoadProgressInfo::~LoadProgressInfo() = default;

// A null status is no lasting state: TellProgress points it at the window's status text before the
// host sees the record.
void LoadProgressInfo::Clear() {
  resources_done = 0;
  resources_total = 0;
  bytes_received = 0;
  bytes_expected = 0;
  status = nullptr;
  transfer = 0;
}

namespace {

constexpr int32_t PROGRESS_WAITING = 4;
constexpr int32_t PROGRESS_TRANSFER_START = 11;
constexpr int32_t PROGRESS_TRANSFER_END = 12;
constexpr int32_t PROGRESS_RECEIVED = 13;
// The line of this kind is kept in status14_text_, apart from the text the other kinds share.
constexpr int32_t PROGRESS_APART = 14;
constexpr int STATUS_CAPACITY = 200;

constexpr int32_t CURSOR_ARROW = 2;
constexpr int32_t CURSOR_LINK = 3;
constexpr int32_t CURSOR_BUSY_NEW_PAGE = 14;
constexpr int32_t CURSOR_BUSY_WITH_PAGE = 18;

constexpr int32_t SECURITY_RESET = 10;

// A title of 128 or more units is shown as its first 124 plus "...", 127 units in all. Shorter
// ones are shown whole.
constexpr size_t TITLE_SHOWN_LIMIT = 128;
constexpr size_t TITLE_CUT = 124;

// Zero means the kind has no text, as for 2 and 12, and sends SetProgressStatus down its clearing
// branch. Identifiers above 0x7FFFFFFF are written unsigned and cast, since they do not fit a
// signed literal.
int32_t ProgressStringId(int32_t kind) {
  switch (kind) {
    case 1:
      return 0x03F035DE;
    case 3:
      return static_cast<int32_t>(0xED5A6B5Eu);
    case 4:
      return 0x05A4A93F;
    case 5:
      return 0x0E73961A;
    case 6:
      return static_cast<int32_t>(0xEEC2F58Fu);
    case 7:
      return static_cast<int32_t>(0x8A7C23CEu);
    case 8:
      return 0x69B3422D;
    case 9:
      return static_cast<int32_t>(0xE379B69Du);
    case 10:
      return static_cast<int32_t>(0xF8A62213u);
    case 11:
      return static_cast<int32_t>(0xFB1B85ABu);
    case 13:
      return 0x3CE65F1C;
    case 14:
      return static_cast<int32_t>(0xF85A7B49u);
    case 15:
      return static_cast<int32_t>(0xE42A370Cu);
    case 16:
      return 0x7CF90DC6;
    case 17:
      return 0x4AEBC46A;
    case 26:
      return 0x31E61D88;
    default:
      return 0;
  }
}

// Windows that browse show the busy pointers while they load.
bool ShowsBusyCursors(int32_t type) {
  return type == 0 || type == 2 || type == 3 || type == 4 || type == 14;
}

// Counters are summed in 64 bits but reported in 32: 3000000000 becomes 2147483647 instead of
// wrapping to a negative count.
int32_t Saturated(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

bool IsBlank(uni_char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::u16string_view Trimmed(std::u16string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// A view must not be built from a null pointer, which an unset string may hold.
std::u16string_view ViewOf(const UniString& text) {
  return std::u16string_view(text.CStr() ? text.CStr() : u"", static_cast<size_t>(text.Length()));
}

// Null and empty count as the same text, so clearing what is already clear is seen as no change.
bool SameText(const UniString& held, const uni_char* text) {
  return ViewOf(held) == std::u16string_view(text ? text : u"");
}

}  // namespace

// --- Progress -----------------------------------------------------------------

bool BrowserWindow::IsNavigationIdle() const {
  // A window without a navigation manager counts as idle.
  const int32_t phase = manager_ ? manager_->GetLoadPhase() : LOAD_PHASE_IDLE;
  return phase == LOAD_PHASE_IDLE || phase == LOAD_PHASE_SHOWN;
}

// Replaces the four counters with the page's own sums. Without a page they keep their values.
void BrowserWindow::FillProgressFromPage() {
  PageDocument* page = manager_ ? manager_->CurrentPage() : nullptr;
  if (!page) return;
  const TransferTotals totals = page->InlineWork().SumTransferProgress();
  progress_.resources_done = Saturated(totals.inline_loads.loads_done);
  progress_.resources_total = Saturated(totals.inline_loads.loads_started);
  progress_.bytes_received = Saturated(totals.loaded_bytes);
  progress_.bytes_expected = Saturated(totals.expected_bytes);
}

// The record borrows the text of status_text_ and does not copy it, so the pointer has to be
// renewed whenever that string changes.
void BrowserWindow::TellProgress() {
  if (!progress_.status) progress_.status = status_text_.CStr() ? status_text_.CStr() : u"";
  if (control_) control_->OnProgress(progress_);
}

// Bytes are added both to bytes_loaded_, from which UpdateProgress later restores the count, and
// to the record the host is shown.
void BrowserWindow::ReportTransfer(int32_t bytes, bool started, const uni_char* text) {
  bytes_loaded_ += bytes;
  // The addition is done in 64 bits before clamping, so it cannot overflow.
  progress_.bytes_received = Saturated(progress_.bytes_received + static_cast<int64_t>(bytes));
  progress_.transfer = started ? 1 : 0;
  // The first report of a starting transfer is not told here: SetProgressStatus announces the
  // transfer with OnTransferStarted before it sends counters.
  if (!(started && !transfer_shown_)) TellProgress();
  SetProgressStatus(started ? PROGRESS_TRANSFER_START : PROGRESS_RECEIVED, text);
}

void BrowserWindow::UpdateProgress() {
  if (manager_) {
    const UrlHandle& url = manager_->GetLoadingUrl();
    progress_.bytes_expected =
        Saturated(static_cast<int64_t>(url.GetOtherAttribute(URL_PTR_CONTENT_SIZE)));
  }
  progress_.bytes_received = Saturated(bytes_loaded_);
  // This has to follow the two assignments above: once navigation is idle, the page's sums replace
  // the figures of the single loading URL.
  if (IsNavigationIdle()) FillProgressFromPage();
  // Null makes TellProgress take the current status text afresh.
  progress_.status = nullptr;
  progress_.transfer = 0;
  TellProgress();
}

// Upload counts travel in the resource counters, and the byte counts are not used. When navigation
// is idle and there is a page, the page's sums overwrite them.
void BrowserWindow::SetUploadProgress(int32_t done, int32_t total, int32_t /*bytes_done*/,
                                      int32_t /*bytes_total*/) {
  progress_.resources_done = done;
  progress_.resources_total = total;
  if (IsNavigationIdle()) FillProgressFromPage();
  progress_.transfer = 0;
  TellProgress();
}

void BrowserWindow::ResetLoadProgress() {
  bytes_loaded_ = 0;
  progress_.Clear();
  // Kind 0 has no string, so this empties both status texts and tells the host, unless 0 was
  // already the last kind.
  SetProgressStatus(0, nullptr);
  expected_transfer_size_ = 0;
}

// Turns a progress kind into a line of text and passes it to the host with the counters. A kind
// with a string gets its translated line with the text filled in; 0, or a kind without one, clears
// the lines instead. The host hears in a fixed order: transfer started, status line, counters,
// transfer ended. The transfer calls come in pairs, guarded by transfer_shown_.
void BrowserWindow::SetProgressStatus(int32_t kind, const uni_char* text) {
  if (kind == PROGRESS_APART) {
    // The flag is set before posting, so later reports of this kind post no second pair of
    // messages while it stays set.
    if (!status_posted_ && router_) {
      status_posted_ = true;
      (void)router_->Post(MSG_WINDOW_STATUS_POSTED, 0, 0);
      (void)router_->Post(MSG_URL_REPEAT_PROGRESS, 0, 0);
    }
    // A line of this kind that is still held stays as it is, and the report goes no further.
    if (!status14_text_.IsEmpty()) return;
    status_text_.Delete(0);
  }
  // The same kind again without a text changes nothing. With a text it goes on, because the line
  // may differ, as when another host name is filled in.
  if (kind == last_status_kind_ && !text) return;
  last_status_kind_ = kind;
  const int32_t id = ProgressStringId(kind);
  bool starts = false;
  bool ends = kind == PROGRESS_TRANSFER_END;
  if (kind != 0 && id != 0) {
    UniString format;
    const Status found = GetLanguageString(id, &format);
    // Only a memory shortage stops here. An empty format simply gives an empty line.
    if (found == STATUS_NO_MEMORY) return RaiseErrorStatus(found);
    uni_char line[STATUS_CAPACITY + 1];
    line[0] = 0;
    if (!format.IsEmpty()) {
      // Eleven characters hold the longest 32-bit number, "-2147483648", and the zeroed twelfth
      // ends the string.
      uni_char count[12] = {};
      if (kind == PROGRESS_WAITING && connections_) {
        UniString digits;
        if (digits.AppendFormat(u"%d", connections_->CountDeferred()).IsOk())
          UniStrNCopy(count, digits.CStr(), 11);
      }
      // The translation is text with placeholders, never a format.
      (void)SubstitutePercentArgs(line, STATUS_CAPACITY + 1, format.CStr(), text ? text : u"",
                                  kind == PROGRESS_WAITING ? count : nullptr, nullptr);
    }
    UniString* into = kind == PROGRESS_APART ? &status14_text_ : &status_text_;
    // An unchanged line ends the work, so the host is not told again.
    if (into->Compare(line) == 0) return;
    if (Status copied = into->Set(line); copied.IsError()) return RaiseErrorStatus(copied);
    starts = kind == PROGRESS_TRANSFER_START;
  } else {
    status_text_.Delete(0);
    status14_text_.Delete(0);
    if (control_) control_->OnLinkTextCleared();
  }
  // The record points at the line, which may have moved.
  progress_.status = status_text_.CStr() ? status_text_.CStr() : u"";
  // While a transfer is shown the counters are the transfer's, and the page's sums must not
  // overwrite them.
  if (IsNavigationIdle() && !starts && !transfer_shown_) FillProgressFromPage();
  progress_.transfer = kind == PROGRESS_TRANSFER_START || kind == PROGRESS_TRANSFER_END ? 1 : 0;
  if (!control_) return;
  // Further start reports during a transfer announce nothing. The expected size is put in the
  // record first, so that the counters sent below carry it.
  if (starts && !transfer_shown_) {
    transfer_shown_ = true;
    progress_.bytes_expected = expected_transfer_size_;
    control_->OnTransferStarted();
  }
  control_->OnProgressStatus(std::u16string_view(progress_.status));
  control_->OnProgress(progress_);
  // The end is told last, after the host has had the closing line and counters.
  if (ends && transfer_shown_) {
    transfer_shown_ = false;
    control_->OnTransferEnded();
  }
}

// --- Status texts ---------------------------------------------------------------

const uni_char* BrowserWindow::GetShownStatusText() const {
  // A script's text wins over the default one; null means that neither is set.
  if (!script_status_.IsEmpty()) return script_status_.CStr();
  return default_status_.IsEmpty() ? nullptr : default_status_.CStr();
}

void BrowserWindow::TellStatusLine() {
  const uni_char* line = GetShownStatusText();
  if (control_) control_->OnStatusLine(std::u16string_view(line ? line : u""));
}

Status BrowserWindow::SetStatusText(const uni_char* text) {
  // Setting the text already held does not tell the window control again. If a default text is set
  // too, the script's text is sent to the window list once more.
  if (text && SameText(script_status_, text) && !script_status_.IsEmpty()) {
    BrowserWindowList* windows = BrowserWindowList::Current();
    if (!default_status_.IsEmpty() && windows)
      return windows->SetStatusText(script_status_.CStr(), 2, 0);
    return STATUS_OK;
  }
  if (text && *text) {
    RETURN_IF_ERROR(script_status_.Set(text));
  } else {
    script_status_.Delete(0);
  }
  TellStatusLine();
  return STATUS_OK;
}

Status BrowserWindow::SetDefaultStatusText(const uni_char* text) {
  if (SameText(default_status_, text)) return STATUS_OK;
  if (text && *text) {
    RETURN_IF_ERROR(default_status_.Set(text));
  } else {
    default_status_.Delete(0);
  }
  TellStatusLine();
  return STATUS_OK;
}

Status BrowserWindow::SetStatusMessage(const uni_char* text, int32_t flag, const uni_char* title) {
  const std::u16string_view shown(text ? text : u"");
  const std::u16string_view shown_title(title ? title : u"");
  // Link text covers the status line while it is shown. An empty message clears it only if some
  // was shown, and then the ordinary status line is told again. The window list gets the text in
  // either case.
  if (!shown.empty() || !shown_title.empty()) {
    if (control_) control_->OnLinkText(shown, shown_title);
    link_status_shown_ = true;
  } else if (link_status_shown_) {
    if (control_) control_->OnLinkTextCleared();
    link_status_shown_ = false;
    TellStatusLine();
  }
  BrowserWindowList* windows = BrowserWindowList::Current();
  return windows ? windows->SetStatusText(text, flag, 0) : STATUS_OK;
}

Status BrowserWindow::ShowUrlStatus(const UrlHandle& url, int32_t flag, const uni_char* title) {
  UniString name;
  RETURN_IF_ERROR(url.CopyUniStringAttribute(URL_USTR_DISPLAY, &name));
  return SetStatusMessage(name.CStr(), flag, title);
}

Status BrowserWindow::SetStatusMessageWithName(const uni_char* name, const uni_char* anchor,
                                               int32_t flag, const uni_char* title) {
  // The joined name is a new array owned here, and null means memory ran out.
  std::unique_ptr<uni_char[]> joined(BuildNameWithAnchor(name, anchor));
  if (!joined) return STATUS_NO_MEMORY;
  return SetStatusMessage(joined.get(), flag, title);
}

// --- Global history -------------------------------------------------------------

namespace {

// Keeps out empty URLs, those marked as not shared, and those sent with a password or credentials.
// The rest must have one of the types listed; the range test relies on the types from
// URL_TYPE_HTTP to URL_TYPE_TELNET staying in order.
bool MayEnterHistory(const UrlHandle& url) {
  if (url.IsEmpty() || url.GetIntAttribute(URL_INT_NO_SHARE) != 0 ||
      url.GetIntAttribute(URL_INT_SENT_PASSWORD) != 0 ||
      url.GetIntAttribute(URL_INT_SENT_CREDENTIALS) != 0)
    return false;
  const int type = url.GetIntAttribute(URL_INT_REAL_TYPE);
  return (type >= URL_TYPE_HTTP && type <= URL_TYPE_TELNET) || type == URL_TYPE_HTTPS ||
         type == URL_TYPE_SNEWS || type == URL_TYPE_TN3270 || type == URL_TYPE_22 ||
         type == URL_TYPE_23;
}

}  // namespace

Status BrowserWindow::AddToGlobalHistory(const UrlHandle& url, std::u16string_view title) {
  GlobalHistory* history = GlobalHistory::Current();
  // Not being entered counts as success: SetTitle returns early on an error, and the host would
  // then not hear of the title.
  if (!history || !HasCapability(WINDOW_CAN_KEEP_HISTORY) || !MayEnterHistory(url))
    return STATUS_OK;
  // The history's form of the name leaves the password out.
  ByteString name;
  url.GetStringAttribute(URL_STR_HISTORY_NAME, &name);
  UniString wide;
  RETURN_IF_ERROR(wide.SetFromUtf8(name.CStr() ? name.CStr() : ""));
  const uni_char* text = wide.CStr() ? wide.CStr() : u"";
  return history->AddEntry(std::u16string_view(text), title, GetCurrentTimeSeconds(), 1, -1);
}

// --- Title ----------------------------------------------------------------------

Status BrowserWindow::SetTitle(std::u16string_view title, bool force, bool from_url) {
  // Stores the trimmed title, with "..." standing in for a blank one, and tells the host. A title
  // equal to the one held is told again only when forced, and makes no new history entry.
  title_from_url_ = from_url;
  std::u16string_view text = Trimmed(title);
  if (text.empty()) text = u"...";
  // A title once stored is never empty.
  if (title_.IsEmpty() || ViewOf(title_) != text) {
    // A new title that is not forced also clears the default status text, which belonged to what
    // was shown before.
    if (!force) RETURN_IF_ERROR(SetDefaultStatusText(u""));
    RETURN_IF_ERROR(title_.Set(text.data(), static_cast<int>(text.size())));
    RETURN_IF_ERROR(AddToGlobalHistory(GetCurrentUrl(), text));
  } else if (!force) {
    return STATUS_OK;
  }
  if (!control_) return STATUS_OK;
  const std::u16string_view held = ViewOf(title_);
  if (held.size() < TITLE_SHOWN_LIMIT) {
    control_->OnTitleChanged(held);
    return STATUS_OK;
  }
  UniString cut;
  RETURN_IF_ERROR(cut.Set(held.data(), static_cast<int>(TITLE_CUT)));
  RETURN_IF_ERROR(cut.Append(u"..."));
  control_->OnTitleChanged(ViewOf(cut));
  return STATUS_OK;
}

void BrowserWindow::PostUpdateTitle() {
  // The flag is set only when the post succeeds, so a failed one can be tried again.
  if (title_update_posted_ || !router_) return;
  if (router_->Post(MSG_WINDOW_UPDATE_TITLE, 0, 0)) title_update_posted_ = true;
}

void BrowserWindow::UpdateTitle() {
  if (manager_) RaiseErrorStatus(manager_->UpdateTitle());
}

// --- Icon -----------------------------------------------------------------------

Status BrowserWindow::SetFavicon(const UrlHandle* url) {
  // Null or an empty URL takes the icon away. A loaded URL replaces it, and one still to be loaded
  // only starts the load, leaving the present icon in place.
  UrlHandle icon = url ? *url : UrlHandle();
  if (!icon.IsEmpty()) {
    if (icon.GetIntAttribute(URL_INT_LOAD_STATE) == URL_LOAD_STATE_LOADED) {
      const int32_t type = icon.Type();
      const int32_t status = icon.GetIntAttribute(URL_INT_HTTP_STATUS);
      // Over HTTP only answers 200 and 304 bring an icon. A 404 page empties the handle, which
      // removes the icon held so far.
      if ((type == URL_TYPE_HTTP || type == URL_TYPE_HTTPS) && status != 200 && status != 304)
        icon = UrlHandle();
      else if (icon.Record() == favicon_url_.Record())
        return STATUS_OK;
    } else {
      // Not there yet: the page asks for its icon again and tells us when
      // it has come.
      PageDocument* page = manager_ ? manager_->CurrentPage() : nullptr;
      if (!page) return STATUS_OK;
      // Only a memory shortage is passed on; the load's other answers count as success.
      const int32_t answer =
          page->InlineWork().StartIconLoad(page->InlineWork().GetIconUrl(), page->GetRootElement());
      return answer == STATUS_NO_MEMORY.Value() ? STATUS_NO_MEMORY : STATUS_OK;
    }
  }
  if (icon.IsEmpty() && favicon_url_.IsEmpty()) return STATUS_OK;
  ReleaseFavicon();
  favicon_url_ = icon;
  InlineImageFeeds* feeds = GetInlineImageFeeds();
  if (!icon.IsEmpty() && feeds) {
    // A feeder that already exists for the URL is shared. The type is guessed only when a new one
    // is made.
    UrlImageFeeder* feeder = feeds->Find(icon);
    if (!feeder) {
      feeder = feeds->Create(icon);
      if (!feeder) {
        favicon_url_ = UrlHandle();
        return STATUS_NO_MEMORY;
      }
      RETURN_IF_ERROR(GuessIconType(feeds->Provider(feeder), &icon));
    }
    // This reference is the one ReleaseFavicon gives back.
    feeds->IncRef(feeder);
    favicon_feeder_ = feeder;
    // Decoding finds its image through favicon_feeder_, so the member has to be set first.
    RETURN_IF_ERROR(DecodeFavicon());
  }
  if (control_) control_->OnFaviconChanged();
  return STATUS_OK;
}

// Servers often send a site icon with no type: one named ".ico" whose data
// starts as an icon file does is typed as one.
Status BrowserWindow::GuessIconType(ImageContentProvider* data, UrlHandle* icon) {
  if (icon->GetIntAttribute(URL_INT_IS_IMAGE) != 0) return STATUS_OK;
  const uint8_t* bytes = nullptr;
  int32_t length = 0;
  bool more = false;
  const Status read = data->GetData(&bytes, &length, &more);
  if (read == STATUS_NO_MEMORY) return read;
  static constexpr uint8_t kIconStart[] = {0, 0, 1, 0};
  // The length is checked before the comparison, so no more bytes are read than there are. A read
  // that fails for a reason other than memory just leaves the type alone.
  if (!read.IsOk() || length < 4 || std::memcmp(bytes, kIconStart, 4) != 0) return STATUS_OK;
  UniString extension;
  RETURN_IF_ERROR(icon->CopyUniStringAttribute(URL_USTR_EXTENSION, &extension));
  // The match is exact: an extension written "ICO" is not typed.
  if (!extension.CStr() || std::u16string_view(extension.CStr()) != u"ico") return STATUS_OK;
  return icon->SetStringAttribute(URL_STR_CONTENT_TYPE, "image/x-icon");
}

void BrowserWindow::ReleaseFavicon() {
  // The pointer is cleared after the release, so a second call gives back no second reference.
  if (!favicon_feeder_) return;
  if (InlineImageFeeds* feeds = GetInlineImageFeeds()) feeds->DecRef(favicon_feeder_);
  favicon_feeder_ = nullptr;
}

ImageHandle BrowserWindow::GetFaviconImage() const {
  InlineImageFeeds* feeds = GetInlineImageFeeds();
  return favicon_feeder_ && feeds ? feeds->GetImage(favicon_feeder_) : ImageHandle();
}

// The image is made visible to the window's listener just for the decoding. The two visibility
// calls must stay paired on the same listener.
Status BrowserWindow::DecodeFavicon() {
  InlineImageFeeds* feeds = GetInlineImageFeeds();
  ImageHandle image = GetFaviconImage();
  if (!feeds || image.IsEmpty() || image.IsFullyDecoded()) return STATUS_OK;
  RETURN_IF_ERROR(image.IncVisible(&favicon_listener_));
  (void)image.OnMoreData(feeds->Provider(favicon_feeder_));
  image.DecVisible(&favicon_listener_);
  // The result of feeding the data is dropped, so a memory shortage is read from the image itself.
  return image.IsNoMemory() ? STATUS_NO_MEMORY : STATUS_OK;
}

// --- Security -------------------------------------------------------------------

void BrowserWindow::SetSecurityState(int32_t level, int32_t detail, const uni_char* text) {
  // Levels are compared as unsigned bytes. With 3 held, 2 is taken and a later 3 is ignored, until
  // 10 lifts the level again and lets the next load set it.
  const auto wanted = static_cast<uint8_t>(level);
  const auto held = static_cast<uint8_t>(security_level_);
  // A page shows the lowest level of all its loads; 10 starts again.
  if (!(wanted < held || wanted == SECURITY_RESET)) return;
  // Going between 0 and 10 changes the held level, but the host is not told.
  const bool tell = wanted != held && !((wanted == 0 && held == SECURITY_RESET) ||
                                        (wanted == SECURITY_RESET && held == 0));
  security_level_ = wanted;
  if (wanted == 0 || wanted == SECURITY_RESET || !text) {
    security_text_.Delete(0);
  } else if (security_text_.Set(text).IsError()) {
    security_text_.Delete(0);
    RaiseErrorStatus(STATUS_NO_MEMORY);
  }
  // Levels from 4 up, the reset level among them, reach the host as 5.
  if (tell && control_) control_->OnSecurityState(wanted <= 3 ? wanted : 5, detail);
}

// --- Cursor ---------------------------------------------------------------------

int32_t BrowserWindow::GetCursorForStateIgnoringExplicit() const {
  // Load states 0 and 1 each have a busy pointer; other states, and window types that do not
  // browse, get the arrow.
  if (ShowsBusyCursors(type_)) {
    if (cursor_load_state_ == 0) return CURSOR_BUSY_NEW_PAGE;
    if (cursor_load_state_ == 1) return CURSOR_BUSY_WITH_PAGE;
  }
  return CURSOR_ARROW;
}

int32_t BrowserWindow::GetCursorForState() const {
  return explicit_cursor_set_ ? explicit_cursor_ : GetCursorForStateIgnoringExplicit();
}

void BrowserWindow::SetCursor(int32_t kind, bool explicit_kind) {
  PageDocument* page = manager_ ? manager_->CurrentPage() : nullptr;
  // In a window of type 9 whose page has a nonzero content code, the link pointer replaces
  // whatever was asked for.
  if (type_ == 9 && page && page->GetUrl().GetIntAttribute(URL_INT_CONTENT_CODE) != 0)
    kind = CURSOR_LINK;
  if (explicit_kind) {
    // Remembered even when the busy pointer stays on screen, so GetCursorForState finds it at the
    // next change of load state.
    explicit_cursor_ = kind;
    explicit_cursor_set_ = true;
    // A browsing window keeps its busy pointer while it loads.
    if (ShowsBusyCursors(type_) && (cursor_load_state_ == 0 || cursor_load_state_ == 1)) return;
  }
  // The platform window is called only when the pointer really changes.
  if (kind == current_cursor_) return;
  current_cursor_ = kind;
  if (port_window_) port_window_->SetCursor(kind);
}

// Sets the platform's pointer directly, even when it is the same as before, passing by the
// comparison in SetCursor.
void BrowserWindow::ResetExplicitCursor() {
  explicit_cursor_set_ = false;
  current_cursor_ = GetCursorForState();
  if (port_window_) port_window_->SetCursor(current_cursor_);
}

void BrowserWindow::SetCursorLoadState(int32_t state) {
  // Stored first, because GetCursorForState reads it to choose the pointer.
  cursor_load_state_ = state;
  SetCursor(GetCursorForState());
}
