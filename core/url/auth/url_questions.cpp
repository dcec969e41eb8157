#include "core/url/auth/url_questions.h"

#include "core/base/encoding/url_unescape.h"
#include "core/base/memory/own.h"
#include "core/base/messages/message_router.h"
#include "core/base/strings/uni_string.h"
#include "core/url/url_attributes.h"
#include "core/url/url_handle.h"
#include "core/url/url_record.h"
#include "core/url/url_scheme_table.h"

namespace {

constexpr int HTTP_TEMPORARY_REDIRECT = 307;
constexpr int METHOD_POST = 1;
constexpr int METHOD_PUT = 4;

UrlQuestionListener* g_listener = nullptr;

struct AcceptedName final : ListItem {
  ByteString server;
  ByteString user;
};

std::string_view View(const ByteString& text) noexcept {
  return std::string_view(text.CStr(), static_cast<size_t>(text.Length()));
}

std::u16string_view View(const UniString& text) noexcept {
  return std::u16string_view(text.CStr() ? text.CStr() : u"", static_cast<size_t>(text.Length()));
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

AcceptedUserNames::~AcceptedUserNames() {
  while (ListItem* item = names_.First()) {
    item->Unlink();
    delete static_cast<AcceptedName*>(item);
  }
}

bool AcceptedUserNames::Has(std::string_view server, std::string_view user) const noexcept {
  for (const ListItem* item = names_.First(); item; item = item->Next()) {
    const auto* name = static_cast<const AcceptedName*>(item);
    if (View(name->server) == server && View(name->user) == user) return true;
  }
  return false;
}

Status AcceptedUserNames::Add(std::string_view server, std::string_view user) {
  if (Has(server, user)) return STATUS_OK;
  Own<AcceptedName> name = MakeOwn<AcceptedName>();
  if (!name) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(name->server.Set(server.data(), static_cast<int>(server.size())));
  RETURN_IF_ERROR(name->user.Set(user.data(), static_cast<int>(user.size())));
  name.release()->AppendTo(&names_);
  return STATUS_OK;
}

Status NeedsUserNameQuestion(const UrlHandle& url, bool typed, AcceptedUserNames* accepted, bool* ask) {
  *ask = false;
  if (url.IsEmpty()) return STATUS_OK;
  ByteString user, password, server;
  RETURN_IF_ERROR(url.CopyStringAttribute(URL_STR_USER, &user));
  RETURN_IF_ERROR(url.CopyStringAttribute(URL_STR_PASSWORD, &password));
  const bool carries = !user.IsEmpty() || !password.IsEmpty();
  password.Free();
  if (!carries) return STATUS_OK;
  RETURN_IF_ERROR(url.CopyStringAttribute(URL_STR_HOST_PORT, &server));
  if (typed) return accepted->Add(View(server), View(user));
  *ask = !accepted->Has(View(server), View(user));
  return STATUS_OK;
}

bool AskUserNameQuestion(const UrlHandle& url, MessageRouter* router, UrlQuestion* question) {
  if (!g_listener || url.IsEmpty()) return false;
  *question = UrlQuestion(router, MSG_URL_USERNAME_ANSWER, reinterpret_cast<MessageParam>(url.Record()));
  UniString name, server, user;
  ByteString narrow_user;
  if (url.CopyUniStringAttribute(URL_USTR_NAME, &name).IsError() ||
      url.CopyUniStringAttribute(URL_USTR_HOST, &server).IsError() ||
      url.CopyStringAttribute(URL_STR_USER, &narrow_user).IsError()) {
    return false;
  }
  if (char* text = narrow_user.Data()) UnescapeUrlInPlace(text);
  if (user.SetFromUtf8(narrow_user.CStr()).IsError()) return false;
  g_listener->AskUserName(View(name), View(server), View(user), question);
  return true;
}

bool NeedsRedirectQuestion(int method, int status, int target_type) noexcept {
  return (method == METHOD_POST || method == METHOD_PUT) && status == HTTP_TEMPORARY_REDIRECT &&
         (target_type == URL_TYPE_HTTP || target_type == URL_TYPE_HTTPS);
}

bool AskRedirectQuestion(const UrlHandle& from, const UrlHandle& to, MessageRouter* router, UrlQuestion* question) {
  if (!g_listener || from.IsEmpty() || to.IsEmpty()) return false;
  *question = UrlQuestion(router, MSG_URL_REDIRECT_ANSWER, reinterpret_cast<MessageParam>(from.Record()));
  UniString from_name, to_name;
  if (from.CopyUniStringAttribute(URL_USTR_NAME, &from_name).IsError() ||
      to.CopyUniStringAttribute(URL_USTR_NAME, &to_name).IsError()) {
    return false;
  }
  g_listener->AskRedirect(View(from_name), View(to_name), question);
  return true;
}
