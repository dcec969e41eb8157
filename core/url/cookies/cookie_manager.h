// CookieManager: the cookie store as the URL service runs it. The file
// "cookies4.dat" is read after start-up on MSG_COOKIES_READY (until then
// the store is still loading; a call that needs the cookies reads it at
// once), and saved beside its ".old" copy. It applies "Enable Cookies" per
// host and a URL's own refusal (integer 39), marks password cookies, and
// holds cookies back while the user is asked about them.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/containers/ptr_vector.h"
#include "core/base/messages/message_listener.h"
#include "core/base/status/status.h"
#include "core/base/strings/byte_string.h"
#include "core/prefs/folder_table.h"
#include "core/url/cookies/cookie_store.h"
#include "core/url/resource/url_handle.h"

class MessageRouter;
class NameValueList;
class PrefGroup;

// The page of the consent question.
inline constexpr const char* COOKIE_CONSENT_PAGE = "askcookie.html";

// Asks the user whether a URL may set cookies; the embedding fills it.
class CookieConsent {
 public:
  virtual ~CookieConsent() = default;
  virtual bool NeedsConsent(const UrlHandle& url) = 0;
  // Shows the question (COOKIE_CONSENT_PAGE); the answer comes back through
  // CookieManager::AnswerConsent. A failure drops the held cookies.
  virtual Status Ask(const UrlHandle& url, const char* page) = 0;
};

class CookieManager final : public MessageListener {
 public:
  static constexpr const uni_char* FILE_NAME = u"cookies4.dat";
  // Network group indexes.
  static constexpr int32_t PREF_TRACK_PASSWORD_COOKIES = 36;
  static constexpr int32_t PREF_ENABLE_COOKIES = 69;
  static constexpr int32_t FOLDER_ID = FOLDER_USER_PREFS;

  // The clock answers seconds since 1970 (null: the core's time).
  using Clock = int64_t (*)();
  explicit CookieManager(int32_t folder_id = FOLDER_ID, Clock clock = nullptr) noexcept
      : folder_id_(folder_id), clock_(clock) {}
  ~CookieManager() override;
  CookieManager(const CookieManager&) = delete;
  CookieManager& operator=(const CookieManager&) = delete;

  // Posts MSG_COOKIES_READY, the store's id first, to the router (not
  // owned; it must outlive the manager); the file is read when it comes,
  // before other listeners of it hear it.
  Status StartLoading(MessageRouter* router);
  bool IsLoading() const noexcept { return loading_; }
  MessageParam Id() const noexcept { return reinterpret_cast<MessageParam>(this); }
  void HandleMessage(MessageId id, MessageParam first, MessageParam second) override;

  // Not owned; null: defaults ("Enable Cookies" 3, no tracking), nobody
  // asked.
  void SetNetworkPrefs(const PrefGroup* network) noexcept { network_ = network; }
  void SetConsent(CookieConsent* consent) noexcept { consent_ = consent; }

  // False for a URL without a server, one that refuses cookies (integer
  // 39) and hosts whose "Enable Cookies" is 0. Values 1 and 2 have no
  // meaning yet: they accept as 3 does and are named on the console.
  bool CookiesAllowed(const UrlHandle& url) const;

  // The loader's side. With "Track Password Cookie Usage" on, sending a
  // password cookie sets the URL's integer 7 (credentials: 6); neither is
  // ever cleared here.
  Status BuildCookieHeader(const UrlHandle& url, ByteString* out, int* cookie2_version);
  Status SetCookiesFromHeaders(const UrlHandle& url, const NameValueList& headers);

  // The facade's side: a Set-Cookie text for the URL (from a page: no
  // HttpOnly cookie is set or replaced), the Cookie value a script sees
  // (no HttpOnly cookie), whether cookies of the URL wait for the user.
  Status SetCookie(const UrlHandle& url, std::string_view text, bool from_script);
  Status GetCookies(const UrlHandle& url, ByteString* out);
  bool IsCookieUpdatePending(const UrlHandle& url) const noexcept;
  // The consent answer: the held cookies of the URL are set or dropped.
  Status AnswerConsent(const UrlHandle& url, bool accept);
  // Deletes every cookie and the file with its ".old", then saves the
  // empty store; when that save fails no file is left, so no cleared
  // cookie comes back.
  Status ClearCookies();
  Status DeleteCookies(std::u16string_view domain, std::u16string_view path, std::u16string_view name);
  Status ListCookies(CookieStore::CookieList* out, const char* host, const char* path);
  // A cookie from three texts: the page's URL, the Set-Cookie text and the
  // header's name ("Set-Cookie2" for the newer form; empty or anything
  // else the older one). STATUS_BAD_FORMAT when the URL does not parse.
  Status SetCookieFromTexts(std::u16string_view url, std::u16string_view text, std::u16string_view header,
                            class UrlService* service);

  // Drops the expired cookies; a file still to be read is left to its message.
  void RemoveExpired() noexcept;

  // The file, through its ".old" copy.
  Status Save();
  CookieStore& Store() noexcept { return store_; }

 private:
  struct Held {
    UrlHandle url;
    ByteString text;
    bool cookie2 = false;
    bool from_script = false;
    uint32_t marks = 0;
  };
  int64_t Now() const noexcept;
  // Reads the file now when it was not read yet.
  Status EnsureLoaded();
  uint32_t MarksOf(const UrlHandle& url) const;
  // Takes a cookie text, holding it while the user is asked.
  Status Take(const UrlHandle& url, std::string_view text, bool cookie2, bool from_script);
  bool Waiting(const UrlRecord* record) const noexcept;

  CookieStore store_;
  OwningPtrVector<Held> held_;
  MessageRouter* router_ = nullptr;
  const PrefGroup* network_ = nullptr;
  CookieConsent* consent_ = nullptr;
  int32_t folder_id_;
  Clock clock_;
  bool loading_ = false;
};

// The URL module's manager: made over the network preferences, loading on
// the main router. Raises STATUS_NO_MEMORY.
Own<CookieManager> StartCookieManagerOrRaise();
// Saves the file (a failure is recorded) and frees the manager.
void StopCookieManager(Own<CookieManager>* manager) noexcept;
