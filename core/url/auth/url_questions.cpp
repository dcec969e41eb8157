#include "core/url/auth/url_questions.h"

#include "core/base/encoding/url_unescape.h"
#include "core/base/messages/message_router.h"
#include "core/base/strings/byte_string.h"
#include "core/base/strings/uni_string.h"
#include "core/url/model/url_host.h"
#include "core/url/model/url_scheme_table.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_handle.h"
#include "core/url/resource/url_record.h"

namespace {

constexpr int HTTP_TEMPORARY_REDIRECT = 307;
constexpr int METHOD_POST = 1;
constexpr int METHOD_PUT = 4;

UrlQuestionListener* g_listener = nullptr;

struct AcceptedName final : ListItem {
  int32_t port = 0;
  ByteString user;
};

std::string_view View(const ByteString& text) noexcept {
  return std::string_view(text.CStr() ? text.CStr() : "", static_cast<size_t>(text.Length()));
}

std::u16string_view View(const UniString& text) noexcept {
  return std::u16string_view(text.CStr() ? text.CStr() : u"", static_cast<size_t>(text.Length()));
}

// The user name the URL carries and whether it carries credentials at all
// (a password alone counts, under the empty name).
Status CarriedUser(const UrlHandle& url, ByteString* user, bool* carries) {
  *carries = false;
  if (url.IsEmpty() || !url.Record()->Host()) return STATUS_OK;
  ByteString password;
  RETURN_IF_ERROR(url.CopyStringAttribute(URL_STR_USER, user));
  RETURN_IF_ERROR(url.CopyStringAttribute(URL_STR_PASSWORD, &password));
  *carries = !user->IsEmpty() || !password.IsEmpty();
  password.Free();
  return STATUS_OK;
}

bool IsAccepted(UrlHost* host, int32_t port, std::string_view user) noexcept {
  for (const ListItem* item = host->ItemList(URL_HOST_LIST_USER_NAMES)->First(); item; item = item->Next()) {
    const auto* name = static_cast<const AcceptedName*>(item);
    if (name->port == port && View(name->user) == user) return true;
  }
  return false;
}

}  // namespace

void SetUrlQuestionListener(UrlQuestionListener* listener) noexcept { g_listener = listener; }
UrlQuestionListener* GetUrlQuestionListener() noexcept { return g_listener; }

void UrlQuestion::Answer(int answer) {
  if (answered_) return;
  answered_ = true;
  const int reply = answer == 1 ? URL_ANSWER_YES : answer == 2 ? URL_ANSWER_NO : URL_ANSWER_OTHER;
  if (router_) router_->Post(answer_id_, target_, reply);
}

Status NeedsUserNameQuestion(const UrlHandle& url, bool* ask) {
  *ask = false;
  ByteString user;
  bool carries = false;
  RETURN_IF_ERROR(CarriedUser(url, &user, &carries));
  if (carries) *ask = !IsAccepted(url.Record()->Host(), url.GetIntAttribute(URL_INT_PORT), View(user));
  return STATUS_OK;
}

Status AcceptUserName(const UrlHandle& url) {
  ByteString user;
  bool carries = false;
  RETURN_IF_ERROR(CarriedUser(url, &user, &carries));
  UrlHost* host = carries ? url.Record()->Host() : nullptr;
  const int32_t port = url.GetIntAttribute(URL_INT_PORT);
  if (!host || IsAccepted(host, port, View(user))) return STATUS_OK;
  Own<AcceptedName> name = MakeOwn<AcceptedName>();
  if (!name) return STATUS_NO_MEMORY;
  name->port = port;
  name->user = std::move(user);
  name.release()->AppendTo(host->ItemList(URL_HOST_LIST_USER_NAMES));
  return STATUS_OK;
}

bool AskUserNameQuestion(const UrlHandle& url, MessageRouter* window, MessageRouter* router) {
  if (!g_listener || url.IsEmpty()) return false;
  UniString name, server, user;
  ByteString narrow_user;
  if (url.CopyUniStringAttribute(URL_USTR_NAME, &name).IsError() ||
      url.CopyUniStringAttribute(URL_USTR_HOST, &server).IsError() ||
      url.CopyStringAttribute(URL_STR_USER, &narrow_user).IsError()) {
    return false;
  }
  if (char* text = narrow_user.Data()) UnescapeUrlInPlace(text);
  if (user.SetFromUtf8(narrow_user.CStr()).IsError()) return false;
  Own<UrlQuestion> question =
      MakeOwn<UrlQuestion>(router, MSG_URL_USERNAME_ANSWER, reinterpret_cast<MessageParam>(url.Record()));
  if (!question) return false;
  g_listener->AskUserName(window, View(name), View(server), View(user), std::move(question));
  return true;
}

bool NeedsRedirectQuestion(int method, int status, int target_type) noexcept {
  return (method == METHOD_POST || method == METHOD_PUT) && status == HTTP_TEMPORARY_REDIRECT &&
         (target_type == URL_TYPE_HTTP || target_type == URL_TYPE_HTTPS);
}

bool AskRedirectQuestion(const UrlHandle& from, const UrlHandle& to, MessageRouter* window, MessageRouter* router) {
  if (!g_listener || from.IsEmpty() || to.IsEmpty()) return false;
  UniString from_name, to_name;
  if (from.CopyUniStringAttribute(URL_USTR_NAME, &from_name).IsError() ||
      to.CopyUniStringAttribute(URL_USTR_NAME, &to_name).IsError()) {
    return false;
  }
  Own<UrlQuestion> question =
      MakeOwn<UrlQuestion>(router, MSG_URL_REDIRECT_ANSWER, reinterpret_cast<MessageParam>(from.Record()));
  if (!question) return false;
  g_listener->AskRedirect(window, View(from_name), View(to_name), std::move(question));
  return true;
}

bool SendUrlFailureNotice(const UrlHandle& url, MessageRouter* window) {
  if (!g_listener || url.IsEmpty()) return false;
  UniString shown;
  if (url.CopyUniStringAttribute(URL_USTR_SHOWN, &shown).IsError()) return false;
  g_listener->NotifyLoadFailure(window, View(shown));
  return true;
}
