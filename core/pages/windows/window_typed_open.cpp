// Typed addresses: what the user types in the address bar becomes a search,
// the site shortcut or a normalised address, opened in the top frame.
#include <cstring>
#include <new>
#include <string_view>

#include "core/base/module/core.h"
#include "core/base/strings/byte_string.h"
#include "core/base/strings/uni_cstring.h"
#include "core/base/unicode/uni_char_class.h"
#include "core/pages/windows/browser_window.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_module.h"
#include "core/url/auth/url_questions.h"
#include "core/url/model/typed_address.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/service/url_module.h"

// Resolves typed text in stages, each working on the result of the one before: choose an address,
// normalise it, get a URL handle, apply the host's settings, open. The search check reads the text
// as typed, before leading spaces are skipped, through an engine pointer shared by the whole
// process. Running out of memory is recorded on the window at each stage, while text that yields
// no address or no URL ends quietly with STATUS_OK. The UTF-8 entry point converts its text and
// joins the same path.
TypedSearchEngines::~TypedSearchEngines() = default;

namespace {

// Not owned: nothing here deletes it, so whoever sets it must keep the object alive until it is
// replaced or set to null. Null turns searches off.
TypedSearchEngines* g_search_engines = nullptr;

constexpr int32_t PREF_UI_SITE_SHORTCUT = 5;  // a text
constexpr int32_t PREF_DISPLAY_FLEX_ROOT_WIDTH = 197;

// The range test relies on the order of the class constants; letter numbers lie outside it and are
// tested apart.
bool IsKeyLetter(uni_char c) {
  const int cls = UniCharClass(c);
  return (cls >= UNI_CLASS_LL && cls <= UNI_CLASS_LU) || cls == UNI_CLASS_NL;
}

bool IsTypedSpace(uni_char c) {
  const int cls = UniCharClass(c);
  return cls >= UNI_CLASS_ZL && cls <= UNI_CLASS_ZS;
}

// The search address for "k query", empty when there is none.
Status SearchAddress(const uni_char* text, UniString* out) {
  // "g cats" gives key g and query "cats"; "g " has no query and " g cats" starts with a space, so
  // neither is a search. The order of the tests keeps text[2] from being read past the end of a
  // one-character text.
  if (!IsKeyLetter(text[0]) || !IsTypedSpace(text[1]) || text[2] == 0) return STATUS_OK;
  TypedSearchEngines* engines = g_search_engines;
  if (!engines) return STATUS_OK;
  const Status built = engines->BuildSearchUrl(text[0], std::u16string_view(text + 2), out);
  if (built == STATUS_NO_MEMORY) return built;
  // A failed build may leave part of an address behind; emptying it makes the caller fall back to
  // the typed text.
  if (!built.IsOk()) out->Set(nullptr).Ignore();
  return STATUS_OK;
}

}  // namespace

void SetTypedSearchEngines(TypedSearchEngines* engines) noexcept { g_search_engines = engines; }
TypedSearchEngines* CurrentTypedSearchEngines() noexcept { return g_search_engines; }

// The caller owns the array and frees it with delete[]; null means memory ran out. A null anchor
// adds nothing, but an empty one still adds the '#'. For "a" and "b" the length is 1 + 2 = 3, with
// 4 units allocated for "a#b" and its terminator.
uni_char* BuildNameWithAnchor(const uni_char* name, const uni_char* anchor) {
  const size_t name_length = name ? UniStrLen(name) : 0;
  const size_t anchor_length = anchor ? UniStrLen(anchor) : 0;
  const size_t length = name_length + (anchor ? anchor_length + 1 : 0);
  uni_char* out = new (std::nothrow) uni_char[length + 1];
  if (!out) return nullptr;
  if (name_length) std::memcpy(out, name, name_length * sizeof(uni_char));
  if (anchor) {
    out[name_length] = u'#';
    if (anchor_length) std::memcpy(out + name_length + 1, anchor, anchor_length * sizeof(uni_char));
  }
  out[length] = 0;
  return out;
}

Status BrowserWindow::OpenTypedAddress(const uni_char* text, const TypedOpenOptions& options) {
  if (!text) return STATUS_OK;
  UniString search;
  Status status = SearchAddress(text, &search);
  if (status == STATUS_NO_MEMORY) return RecordErrorCondition(status);
  while (*text && IsTypedSpace(*text)) ++text;

  UniString shortcut;
  // Must be the whole remaining text. With no shortcut set, "/." itself goes on to be normalised.
  if (text[0] == u'/' && text[1] == u'.' && text[2] == 0) {
    const PrefGroup* ui = CurrentPrefGroup(PREF_GROUP_UI);
    if (ui && ui->GetString(&shortcut, PREF_UI_SITE_SHORTCUT) == STATUS_NO_MEMORY)
      return RecordErrorCondition(STATUS_NO_MEMORY);
  }
  const uni_char* address = !shortcut.IsEmpty() ? shortcut.CStr()
                            : !search.IsEmpty() ? search.CStr()
                                                : text;

  UrlModule* urls = UrlModule::Current();
  UrlService* service = urls ? urls->Service() : nullptr;
  UrlFacade* facade = urls ? urls->Facade() : nullptr;
  if (!service || !facade) return STATUS_OK;
  UniString name;
  status = service->NormalizeTypedAddress(
      std::u16string_view(address), options.from_user ? TYPED_ADDRESS_GUESS_SCHEME : 0, &name);
  if (status == STATUS_NO_MEMORY) return RecordErrorCondition(status);
  if (!status.IsOk() || name.IsEmpty()) return STATUS_OK;

  UrlHandle url;
  status =
      facade->GetUrl(&url, std::u16string_view(name.CStr(), static_cast<size_t>(name.Length())));
  // This type is replaced by the URL that its path and query spell out. The text is copied first
  // because the call overwrites url, and the type is read again below for the new URL.
  if (status.IsOk() && url.GetIntAttribute(URL_INT_REAL_TYPE) == URL_TYPE_27) {
    ByteString target;
    status = url.CopyStringAttribute(URL_STR_PATH_QUERY, &target);
    if (status.IsOk())
      status = facade->GetUrlNarrow(
          &url, std::string_view(target.CStr(), static_cast<size_t>(target.Length())));
  }
  if (status == STATUS_NO_MEMORY) return RecordErrorCondition(status);
  if (!status.IsOk() || url.IsEmpty()) return STATUS_OK;

  const int32_t real_type = url.GetIntAttribute(URL_INT_REAL_TYPE);
  if (options.accept_user_name && (real_type == URL_TYPE_HTTP || real_type == URL_TYPE_HTTPS)) {
    // Any error here stops the open.
    status = AcceptUserName(url);
    if (status == STATUS_NO_MEMORY) return RecordErrorCondition(status);
    RETURN_IF_ERROR(status);
  }

  // The host may have its own flexible-root width.
  if (const PrefGroup* display = CurrentPrefGroup(PREF_GROUP_DISPLAY)) {
    UniString host;
    static_cast<void>(url.CopyUniStringAttribute(URL_USTR_HOST, &host));
    // An empty host, also after a failed copy, asks with null instead of a host name.
    const int32_t width =
        display->GetInt(PREF_DISPLAY_FLEX_ROOT_WIDTH, host.IsEmpty() ? nullptr : host.CStr());
    // Reformatting is done just when the width differs, and before the new page is opened;
    // failures other than memory don't stop the open.
    if (width != flex_root_width_) {
      flex_root_width_ = width;
      if (const Status reformatted = Reformat(true); reformatted == STATUS_NO_MEMORY)
        return RecordErrorCondition(reformatted);
    }
  }

  status = OpenUrlInFrame(url, UrlHandle(), options.expiry_rules, options.reload, -1,
                          options.user_requested, options.from_user);
  // The result of recording is dropped so that the caller gets the status of the open itself.
  if (status == STATUS_NO_MEMORY) RecordErrorCondition(status).Ignore();
  return status;
}

Status BrowserWindow::OpenTypedAddressUtf8(const char* text, const TypedOpenOptions& options) {
  if (!text) return STATUS_OK;
  UniString wide;
  // A failed conversion returns before anything is opened.
  RETURN_IF_ERROR(wide.SetFromUtf8(text));
  return OpenTypedAddress(wide.CStr(), options);
}
