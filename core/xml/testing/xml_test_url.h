// Test support: URLs served from fixture folders or from texts given by the
// test, loaded in scripted steps (statuses, empty bodies, redirects, errors,
// chunk sizes) and decoded by BOM or XML declaration, else as UTF-8. Only
// URLs under a served prefix load: every other host is refused, so no test
// reaches the network. A page double runs inline loads over the same URLs.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <new>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/memory/scratch_buffers.h"
#include "core/base/messages/message_router.h"
#include "core/base/status/raise.h"
#include "core/base/strings/text_converter.h"
#include "core/encodings/charsets/charset_factory.h"
#include "core/encodings/charsets/charset_guesser.h"
#include "core/xml/xml_url.h"

// The charset factory and the scratch buffers the decoding needs, installed
// while it lives.
class XmlTestCharsets {
 public:
  XmlTestCharsets() {
    SetCharsetConverterFactory(&factory_);
    CoreScratchBuffers::SetShared(scratch_.get());
  }
  ~XmlTestCharsets() {
    CoreScratchBuffers::SetShared(nullptr);
    SetCharsetConverterFactory(nullptr);
  }
  XmlTestCharsets(const XmlTestCharsets&) = delete;
  XmlTestCharsets& operator=(const XmlTestCharsets&) = delete;

 private:
  CharsetFactory factory_;
  Own<CoreScratchBuffers> scratch_ = MakeOwn<CoreScratchBuffers>();
};

struct XmlTestUrlScript {
  // Given for http and https URLs.
  int32_t status = 200;
  // Absolute text of the redirect target.
  std::u16string redirect_to;
  // The load fails: MSG_URL_LOAD_ERROR.
  bool fail = false;
  // Bytes per step; 0 for all at once.
  size_t chunk_bytes = 0;
  // The charset the transport names; empty for none.
  std::string charset;
  // Without a transport charset or a byte-order mark: false decodes as
  // UTF-8 without looking for a declaration.
  bool sniff_declaration = true;

  static XmlTestUrlScript Chunked(size_t bytes) {
    XmlTestUrlScript script;
    script.chunk_bytes = bytes;
    return script;
  }
  static XmlTestUrlScript WithStatus(int32_t status) {
    XmlTestUrlScript script;
    script.status = status;
    return script;
  }
  static XmlTestUrlScript Failing() {
    XmlTestUrlScript script;
    script.fail = true;
    return script;
  }
  static XmlTestUrlScript RedirectTo(std::u16string_view target) {
    XmlTestUrlScript script;
    script.redirect_to = target;
    return script;
  }
};

class XmlTestUrlService;

class XmlTestUrl : public XmlUrlRecord {
 public:
  XmlTestUrl(XmlTestUrlService* service, std::u16string text, MessageParam id)
      : service_(service), text_(std::move(text)), id_(id) {
    ParseOrigin();
  }

  std::u16string_view Text() const noexcept override { return text_; }
  MessageParam Id() const noexcept override { return id_; }
  XmlUrlType Type() const noexcept override { return type_; }
  bool GetOrigin(XmlUrlOrigin* origin) const noexcept override {
    if (!has_origin_) return false;
    *origin = XmlUrlOrigin{scheme_, host_, port_};
    return true;
  }
  XmlUrlLoadState LoadState() const noexcept override { return state_; }
  bool HasData() const noexcept override {
    return state_ == XML_URL_LOADED || (state_ == XML_URL_LOADING && Source().delivered_ > 0);
  }
  int32_t HttpStatus() const noexcept override {
    if (type_ != XML_URL_HTTP && type_ != XML_URL_HTTPS) return 0;
    return state_ == XML_URL_UNLOADED ? 0 : Source().script_.status;
  }
  bool HasEmptyContent() const noexcept override { return state_ == XML_URL_LOADED && Source().body_.empty(); }
  XmlUrl RedirectTarget() const noexcept override { return redirect_; }
  Status MarkContentXml() noexcept override {
    marked_xml_ = true;
    return STATUS_OK;
  }
  int32_t LoadDocument(MessageRouter* router, const XmlUrl& referrer) noexcept override;
  Status GetReader(MessageRouter* router, Own<XmlUrlReader>* reader) noexcept override;
  Status PinData(Own<XmlUrlDataPin>* pin) noexcept override;

  bool MarkedXml() const noexcept { return marked_xml_; }
  int32_t PinCount() const noexcept { return pins_; }
  int32_t LoadCount() const noexcept { return loads_; }
  std::u16string_view Scheme() const noexcept { return scheme_; }

 private:
  friend class XmlTestUrlService;
  friend class XmlTestUrlReader;
  friend class XmlTestPage;
  class Pin : public XmlUrlDataPin {
   public:
    explicit Pin(XmlTestUrl* url) noexcept : url_(url) { ++url->pins_; }
    ~Pin() override { --static_cast<XmlTestUrl*>(url_.Get())->pins_; }

   private:
    XmlUrl url_;
  };

  // The URL whose bytes this one reads: itself, or its redirect target.
  const XmlTestUrl& Source() const noexcept {
    return redirect_.IsEmpty() ? *this : *static_cast<const XmlTestUrl*>(redirect_.Get());
  }

  void ParseOrigin() {
    std::u16string_view text = text_;
    size_t colon = text.find(u':');
    if (text.empty()) {
      type_ = XML_URL_NO_NAME;
      return;
    }
    scheme_ = std::u16string(text.substr(0, colon == std::u16string_view::npos ? 0 : colon));
    if (scheme_ == u"file") type_ = XML_URL_FILE;
    else if (scheme_ == u"data") type_ = XML_URL_DATA;
    else if (scheme_ == u"nimbo") type_ = XML_URL_INTERNAL;
    // Without "//" after its colon an http URL has no authority: no origin.
    else if ((scheme_ == u"http" || scheme_ == u"https") && text.substr(colon + 1, 2) == u"//") {
      type_ = scheme_ == u"http" ? XML_URL_HTTP : XML_URL_HTTPS;
      std::u16string_view rest = text.substr(colon + 3);
      std::u16string_view authority = rest.substr(0, rest.find(u'/'));
      size_t port_at = authority.find(u':');
      host_ = std::u16string(authority.substr(0, port_at));
      port_ = type_ == XML_URL_HTTP ? 80 : 443;
      if (port_at != std::u16string_view::npos) {
        port_ = 0;
        // Not a port beyond five digits: no overflow on nonsense.
        for (char16_t digit : authority.substr(port_at + 1)) {
          if (digit < u'0' || digit > u'9' || port_ > 65535) break;
          port_ = port_ * 10 + (digit - u'0');
        }
      }
      has_origin_ = true;
    } else type_ = XML_URL_NO_NAME;
  }

  void Dispatch(MessageId message, MessageParam second);

  XmlTestUrlService* service_;
  std::u16string text_;
  MessageParam id_;
  XmlUrlType type_ = XML_URL_NO_NAME;
  std::u16string scheme_;
  std::u16string host_;
  int32_t port_ = 0;
  bool has_origin_ = false;
  XmlUrlLoadState state_ = XML_URL_UNLOADED;
  XmlTestUrlScript script_;
  std::string body_;
  size_t delivered_ = 0;
  XmlUrl redirect_;
  std::vector<MessageRouter*> routers_;
  std::vector<InlineLoadListener*> inline_listeners_;
  bool marked_xml_ = false;
  bool notify_again_ = false;
  int32_t pins_ = 0;
  int32_t loads_ = 0;
};

class XmlTestUrlReader : public XmlUrlReader {
 public:
  XmlTestUrlReader(XmlTestUrl* url, int32_t fetch_limit) noexcept : url_(url), fetch_limit_(fetch_limit) {}

  int32_t FetchMore(bool* more) override {
    const XmlTestUrl& source = static_cast<const XmlTestUrl&>(*url_.Get()).Source();
    const std::string& bytes = source.body_;
    if (restart_) {
      restart_ = false;
      held_.clear();
    }
    if (!decoder_) {
      const uint8_t* data = reinterpret_cast<const uint8_t*>(bytes.data());
      const char* charset = source.script_.charset.empty() ? nullptr : source.script_.charset.c_str();
      settled_ = charset != nullptr;
      // As the real charset stage: no decision before the sniffers have
      // the bytes they need or the data ended.
      bool known = settled_ || source.delivered_ == bytes.size() ||
                   !CharsetGuesser::SniffNeedsMore(data, source.delivered_, source.script_.sniff_declaration);
      if (!known) {
        *more = false;
        return static_cast<int32_t>(held_.size());
      }
      if (!charset) charset = CharsetGuesser::CharsetFromBom(data, source.delivered_, false);
      if (!settled_ && charset) {
        settled_ = true;
        from_mark_ = true;
        // The UTF-16 and UTF-32 decoders take their mark themselves.
        if (std::string_view(charset) == "utf-8") decoded_ = 3;
      }
      if (!charset && source.script_.sniff_declaration) {
        charset = CharsetGuesser::CharsetFromXmlDeclaration(data, source.delivered_, false);
      }
      charset_ = charset ? charset : "utf-8";
      if (CharsetDecoder::CreateFromName(charset_.c_str(), &decoder_) != STATUS_OK) {
        charset_ = "utf-8";
        if (CharsetDecoder::CreateFromName("utf-8", &decoder_) != STATUS_OK) RaiseNoMemory();
      }
    }
    // Room for the units of 8-bit and UTF-8 text at once, not by doubling.
    if (decoded_ < source.delivered_) waiting_.reserve(waiting_.size() + (source.delivered_ - decoded_));
    while (decoded_ < source.delivered_) {
      char16_t units[1024];
      int consumed = 0;
      int written = decoder_->Convert(bytes.data() + decoded_, static_cast<int>(source.delivered_ - decoded_), units,
                                      static_cast<int>(sizeof units), &consumed);
      if (written < 0) RaiseNoMemory();
      decoded_ += static_cast<size_t>(consumed);
      waiting_.append(units, static_cast<size_t>(written) / 2);
      if (consumed == 0 && written == 0) break;
    }
    if (!ended_ && source.delivered_ == bytes.size() && url_->LoadState() != XML_URL_LOADING) {
      // All is decoded but a unit the decoder may hold; then a body that
      // ends inside a character, its bytes held by the decoder or left
      // unread, ends as one replacement character (the decoder counts it).
      char16_t units[64];
      int consumed = 0;
      int written;
      while ((written = decoder_->Convert(bytes.data() + decoded_,
                                          static_cast<int>(source.delivered_ - decoded_), units,
                                          static_cast<int>(sizeof units), &consumed)) > 0) {
        decoded_ += static_cast<size_t>(consumed);
        waiting_.append(units, static_cast<size_t>(written) / 2);
      }
      if (written < 0) RaiseNoMemory();
      written =
          decoder_->EndOfData(static_cast<int>(source.delivered_ - decoded_), units, sizeof units);
      waiting_.append(units, static_cast<size_t>(written) / 2);
      decoded_ = source.delivered_;
      ended_ = true;
    }
    size_t take = waiting_.size();
    if (fetch_limit_ > 0) take = std::min(take, static_cast<size_t>(fetch_limit_));
    if (held_.empty() && take == waiting_.size()) {
      // All of it, with nothing held: handed over, not copied.
      held_.swap(waiting_);
      waiting_.clear();
    } else {
      held_.append(waiting_, 0, take);
      waiting_.erase(0, take);
    }
    *more = !waiting_.empty();
    return static_cast<int32_t>(held_.size());
  }
  const uni_char* Data() const noexcept override { return held_.data(); }
  void Discard(int32_t characters) noexcept override { held_.erase(0, static_cast<size_t>(characters)); }
  bool IsFinished() const noexcept override {
    const XmlTestUrl& source = static_cast<const XmlTestUrl&>(*url_.Get()).Source();
    return !restart_ && url_->LoadState() != XML_URL_LOADING && decoded_ == source.delivered_ && waiting_.empty();
  }
  const char* Charset() const noexcept override { return decoder_ ? charset_.c_str() : nullptr; }
  bool CharsetSettled() const noexcept override { return settled_; }
  bool CharsetFromByteOrderMark() const noexcept override { return from_mark_; }
  int32_t ReplacedCount() const noexcept override { return decoder_ ? decoder_->ErrorCount() : 0; }
  bool DecodeAgain(const char* charset) noexcept override {
    Own<CharsetDecoder> decoder;
    if (CharsetDecoder::CreateFromName(charset, &decoder) != STATUS_OK || !decoder) return false;
    try {
      charset_ = charset;
    } catch (const std::bad_alloc&) {
      return false;
    }
    decoder_ = std::move(decoder);
    decoded_ = 0;
    ended_ = false;
    waiting_.clear();
    restart_ = true;
    ++decoded_again_;
    return true;
  }
  int32_t DecodedAgainCount() const noexcept { return decoded_again_; }

 private:
  XmlUrl url_;
  int32_t fetch_limit_;
  Own<CharsetDecoder> decoder_;
  std::string charset_;
  bool settled_ = false;
  bool from_mark_ = false;
  bool ended_ = false;
  bool restart_ = false;
  int32_t decoded_again_ = 0;
  size_t decoded_ = 0;
  std::u16string waiting_;
  std::u16string held_;
};

class XmlTestUrlService : public XmlUrlService {
 public:
  // Texts starting with the prefix read the file of the rest of the text
  // below the host folder.
  void ServeFolder(std::u16string_view prefix, std::string folder) {
    folders_.emplace_back(std::u16string(prefix), std::move(folder));
  }
  void ServeText(std::u16string_view url, std::string bytes) { texts_[std::u16string(url)] = std::move(bytes); }
  void Script(std::u16string_view url, XmlTestUrlScript script) { scripts_[std::u16string(url)] = std::move(script); }
  // Characters a reader hands out per FetchMore; 0 for all it has.
  void SetFetchLimit(int32_t characters) noexcept { fetch_limit_ = characters; }
  // Every URL text a load was asked for, served or not.
  const std::vector<std::u16string>& Requests() const noexcept { return requests_; }

  // Memory exhaustion answers STATUS_NO_MEMORY, as the real service does.
  Status Resolve(const XmlUrl& base, std::u16string_view text, XmlUrl* result) noexcept override {
    try {
      return ResolveOrThrow(base, text, result);
    } catch (const std::bad_alloc&) {
      return STATUS_NO_MEMORY;
    }
  }
  XmlUrl Get(std::u16string_view text) {
    XmlUrl url;
    // The double's resolution cannot fail.
    (void)Resolve(XmlUrl(), text, &url);
    return url;
  }

  // Delivers the next piece of the first loading URL; false when none loads.
  bool Step() {
    // A load of a loaded URL tells its data are there.
    for (const Own<XmlTestUrl>& own : urls_) {
      if (!own->notify_again_) continue;
      own->notify_again_ = false;
      XmlUrl hold(own.get());
      own->Dispatch(MSG_URL_DATA_ARRIVED, 0);
      return true;
    }
    for (const Own<XmlTestUrl>& own : urls_) {
      if (own->state_ != XML_URL_LOADING) continue;
      XmlUrl hold(own.get());
      Advance(own.get());
      return true;
    }
    return false;
  }
  void RunAll() {
    while (Step()) {
    }
  }

  ~XmlTestUrlService() override {
    for (Own<XmlTestUrl>& url : urls_) url.release()->Release();
  }

 private:
  friend class XmlTestUrl;
  friend class XmlTestPage;

  static void Normalize(std::u16string* text) {
    size_t authority = text->find(u"//");
    size_t root = text->find(u'/', authority == std::u16string::npos ? 0 : authority + 2);
    if (root == std::u16string::npos) return;
    std::vector<std::u16string> segments;
    std::u16string path = text->substr(root + 1);
    size_t start = 0;
    while (start <= path.size()) {
      size_t end = path.find(u'/', start);
      if (end == std::u16string::npos) end = path.size();
      std::u16string segment = path.substr(start, end - start);
      if (segment == u"..") {
        if (!segments.empty()) segments.pop_back();
        if (end == path.size()) segments.emplace_back();
      } else if (segment != u".") {
        segments.push_back(segment);
      } else if (end == path.size()) {
        segments.emplace_back();
      }
      start = end + 1;
    }
    std::u16string joined = text->substr(0, root);
    for (const std::u16string& segment : segments) joined += u"/" + segment;
    *text = joined;
  }

  Status ResolveOrThrow(const XmlUrl& base, std::u16string_view text, XmlUrl* result) {
    std::u16string absolute;
    if (text.find(u':') != std::u16string_view::npos && text.find(u':') < text.find(u'/')) {
      absolute = text;
    } else if (!base.IsEmpty()) {
      std::u16string_view base_text = base.Text();
      if (!text.empty() && text[0] == u'/') {
        size_t authority = base_text.find(u"//");
        size_t path = base_text.find(u'/', authority == std::u16string_view::npos ? 0 : authority + 2);
        absolute = std::u16string(base_text.substr(0, path)) + std::u16string(text);
      } else {
        absolute = std::u16string(base_text.substr(0, base_text.rfind(u'/') + 1)) + std::u16string(text);
      }
      Normalize(&absolute);
    } else {
      absolute = text;
    }
    for (const Own<XmlTestUrl>& url : urls_) {
      if (url->text_ != absolute) continue;
      *result = XmlUrl(url.get());
      return STATUS_OK;
    }
    Own<XmlTestUrl> made = MakeOwn<XmlTestUrl>(this, absolute, static_cast<MessageParam>(1000 + urls_.size()));
    if (!made) return STATUS_NO_MEMORY;
    urls_.push_back(std::move(made));
    // The service keeps every URL alive for the test's lifetime.
    urls_.back()->AddRef();
    *result = XmlUrl(urls_.back().get());
    return STATUS_OK;
  }

  // The body of a served URL; false for every other URL.
  bool Find(std::u16string_view text, std::string* body) const {
    auto found = texts_.find(std::u16string(text));
    if (found != texts_.end()) {
      *body = found->second;
      return true;
    }
    for (const auto& [prefix, folder] : folders_) {
      if (text.substr(0, prefix.size()) != prefix) continue;
      std::string path = folder;
      for (char16_t unit : text.substr(prefix.size())) path.push_back(static_cast<char>(unit));
      std::error_code error;
      if (std::filesystem::is_regular_file(path, error)) {
        // Read straight into the body: a large file is copied once.
        std::ifstream in(path, std::ios::binary | std::ios::ate);
        if (!in) return false;
        const std::streamoff size = in.tellg();
        if (size < 0) return false;
        body->resize(static_cast<size_t>(size));
        in.seekg(0);
        in.read(body->data(), size);
        body->resize(static_cast<size_t>(in.gcount()));
        return true;
      }
      std::ifstream in(path, std::ios::binary);
      if (!in) return false;
      std::stringstream bytes;
      bytes << in.rdbuf();
      *body = bytes.str();
      return true;
    }
    return false;
  }

  // 1 when the load started, 0 when the URL is not served, and
  // LOAD_NO_MEMORY when memory ran out.
  int32_t StartLoad(XmlTestUrl* url) noexcept {
    try {
      return StartLoadOrThrow(url) ? 1 : 0;
    } catch (const std::bad_alloc&) {
      return XmlUrlRecord::LOAD_NO_MEMORY;
    }
  }
  bool StartLoadOrThrow(XmlTestUrl* url) {
    requests_.emplace_back(url->text_);
    ++url->loads_;
    if (url->state_ == XML_URL_LOADED) url->notify_again_ = true;
    if (url->state_ == XML_URL_LOADING || url->state_ == XML_URL_LOADED) return true;
    if (!Find(url->text_, &url->body_)) return false;
    auto script = scripts_.find(url->text_);
    url->script_ = script == scripts_.end() ? XmlTestUrlScript() : script->second;
    url->delivered_ = 0;
    url->state_ = XML_URL_LOADING;
    return true;
  }

  void Advance(XmlTestUrl* url) {
    if (url->script_.fail) {
      url->state_ = XML_URL_FAILED;
      url->Dispatch(MSG_URL_LOAD_ERROR, -1);
      return;
    }
    if (!url->script_.redirect_to.empty() && url->redirect_.IsEmpty()) {
      XmlUrl target = Get(url->script_.redirect_to);
      auto* next = static_cast<XmlTestUrl*>(target.Get());
      if (StartLoad(next) != 1) {
        url->state_ = XML_URL_FAILED;
        url->Dispatch(MSG_URL_LOAD_ERROR, -1);
        return;
      }
      url->redirect_ = target;
      url->Dispatch(MSG_URL_REDIRECTED, target.Id());
      return;
    }
    XmlTestUrl* source = url->redirect_.IsEmpty() ? url : static_cast<XmlTestUrl*>(url->redirect_.Get());
    size_t left = source->body_.size() - source->delivered_;
    size_t piece = source->script_.chunk_bytes ? std::min(left, source->script_.chunk_bytes) : left;
    source->delivered_ += piece;
    if (source->delivered_ == source->body_.size()) {
      source->state_ = XML_URL_LOADED;
      url->state_ = XML_URL_LOADED;
    }
    url->Dispatch(MSG_URL_DATA_ARRIVED, 0);
  }

  std::vector<std::pair<std::u16string, std::string>> folders_;
  std::map<std::u16string, std::string> texts_;
  std::map<std::u16string, XmlTestUrlScript> scripts_;
  std::vector<Own<XmlTestUrl>> urls_;
  std::vector<std::u16string> requests_;
  int32_t fetch_limit_ = 0;
};

inline int32_t XmlTestUrl::LoadDocument(MessageRouter* router, const XmlUrl&) noexcept {
  const int32_t started = service_->StartLoad(this);
  if (started != 1) return started;
  if (router && std::find(routers_.begin(), routers_.end(), router) == routers_.end()) {
    try {
      routers_.push_back(router);
    } catch (const std::bad_alloc&) {
      return LOAD_NO_MEMORY;
    }
  }
  return 1;
}

inline Status XmlTestUrl::GetReader(MessageRouter*, Own<XmlUrlReader>* reader) noexcept {
  *reader = nullptr;
  if (!HasData()) return STATUS_OK;
  *reader = MakeOwn<XmlTestUrlReader>(this, service_->fetch_limit_);
  return *reader ? STATUS_OK : STATUS_NO_MEMORY;
}

inline Status XmlTestUrl::PinData(Own<XmlUrlDataPin>* pin) noexcept {
  *pin = MakeOwn<Pin>(this);
  return *pin ? STATUS_OK : STATUS_NO_MEMORY;
}

inline void XmlTestUrl::Dispatch(MessageId message, MessageParam second) {
  XmlUrl self(this);
  // Routers are only ever added; page listeners may come and go while they
  // are told.
  for (size_t i = 0; i < routers_.size(); ++i) routers_[i]->HandleMessage(message, id_, second);
  std::vector<InlineLoadListener*> listeners = inline_listeners_;
  for (InlineLoadListener* listener : listeners) {
    if (std::find(inline_listeners_.begin(), inline_listeners_.end(), listener) == inline_listeners_.end()) continue;
    if (message == MSG_URL_REDIRECTED) {
      if (!listener->InlineAllowRedirect(self, redirect_)) continue;
    } else {
      listener->InlineDataArrived(self);
    }
  }
}

// A page whose inline loads run over the URL double. URLs the service does
// not serve, and those named by Refuse, are refused by the page.
class XmlTestPage : public XmlPage {
 public:
  // The page's router posts to the queue (null: g_core's).
  explicit XmlTestPage(XmlTestUrlService* service, uint32_t window_id = 1, MessageQueue* queue = nullptr) noexcept
      : service_(service), window_id_(window_id), router_(queue) {}

  void Refuse(std::u16string_view url) { refused_.emplace_back(url); }
  size_t ListenerCount() const noexcept { return listeners_.size(); }

  Status AddInlineLoadListener(const XmlUrl& url, InlineLoadListener* listener) noexcept override {
    auto* test_url = static_cast<XmlTestUrl*>(url.Get());
    if (std::find(refused_.begin(), refused_.end(), url.Text()) != refused_.end()) return STATUS_INLINE_NOT_LOADED;
    if (test_url->state_ == XML_URL_LOADED) {
      listener->InlineDataComplete(url);
      return DATA_COMPLETE;
    }
    if (test_url->state_ == XML_URL_FAILED) return STATUS_INLINE_REFUSED;
    const int32_t started = service_->StartLoad(test_url);
    if (started == XmlUrlRecord::LOAD_NO_MEMORY) return STATUS_NO_MEMORY;
    if (started != 1) return STATUS_INLINE_NOT_LOADED;
    test_url->inline_listeners_.push_back(listener);
    listeners_.emplace_back(url, listener);
    return LISTENER_ADDED;
  }
  void RemoveInlineLoadListener(const XmlUrl& url, InlineLoadListener* listener) noexcept override {
    auto* test_url = static_cast<XmlTestUrl*>(url.Get());
    std::erase(test_url->inline_listeners_, listener);
    std::erase(listeners_, std::make_pair(url, listener));
  }
  MessageRouter* Router() noexcept override { return &router_; }
  uint32_t WindowId() const noexcept override { return window_id_; }

 private:
  XmlTestUrlService* service_;
  uint32_t window_id_;
  MessageRouter router_;
  std::vector<std::u16string> refused_;
  std::vector<std::pair<XmlUrl, InlineLoadListener*>> listeners_;
};
