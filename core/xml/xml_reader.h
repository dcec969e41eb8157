// XmlReader: one XML parse. It owns a scanner and the stack of its input
// sources, and takes text fed by its owner, ready-made tokens, or the data
// of its own URL loaded on its router or through its page. It parses in
// slices (the scanner's token limit per run, 128 runs per feed), can be
// suspended by its token handler, loads the external parts the policy
// allows and keeps an error's code, range and excerpt.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/memory/own.h"
#include "core/base/messages/message_listener.h"
#include "core/base/status/status.h"
#include "core/base/strings/text_buffer.h"
#include "core/base/strings/uni_string.h"
#include "core/xml/xml_decl_info.h"
#include "core/xml/xml_ns_filter.h"
#include "core/xml/xml_reader_io.h"
#include "core/xml/xml_scanner.h"
#include "core/xml/xml_text_source.h"
#include "core/xml/xml_url.h"

class MessageConsole;
class PrefGroup;
class XmlReader;

// Told about a reader's progress.
class XmlReaderObserver {
 public:
  virtual ~XmlReaderObserver();
  // The reader used what it had: feed more, or go on feeding.
  virtual void MoreTextWanted(XmlReader* reader, XmlInputSource* source) = 0;
  virtual void ParseFinished(XmlReader* reader) = 0;
  // True to follow a redirect of the reader's URL.
  virtual bool AllowRedirect(XmlReader* reader, MessageParam new_url_id) = 0;
};

// Handed to a handler that suspended the parse.
class XmlReaderResume {
 public:
  enum Code : int32_t { RESUME_CONTINUE = 0, RESUME_FAILED = 1 };
  virtual ~XmlReaderResume();
  // 0 goes on, 1 stops as failed, anything else stops out of memory.
  virtual void Resume(int32_t code) = 0;
};

// The document's text as its owner holds it, so that a fed reader can
// read it whole again (for the excerpt of an error).
class XmlDocumentTextProvider {
 public:
  virtual ~XmlDocumentTextProvider();
  // False while the whole text cannot be read again.
  virtual bool CanRead() noexcept = 0;
  // The next chunk of the text from its start, valid until the next call;
  // length 0 at the end, and a read after that starts again.
  virtual Status Read(const uni_char** text, int32_t* length) noexcept = 0;
};

// What a reader is built over; a null field takes the core's own (the
// markup module's entity map, the user-interface preferences, the core
// console).
struct XmlReaderServices {
  XmlUrlService* urls = nullptr;
  XmlEntityFiles* entity_files = nullptr;
  // Holds "XML Load External Entities" at UI_LOAD_EXTERNAL_ENTITIES.
  const PrefGroup* ui_prefs = nullptr;
  MessageConsole* console = nullptr;
};

class XmlReader : private XmlSourceStackOwner,
                  private XmlTokenSink,
                  private InlineLoadListener,
                  private MessageListener,
                  private XmlReaderResume,
                  private XmlConsoleHook {
 public:
  // The preference's row in the user-interface group.
  static constexpr int32_t UI_LOAD_EXTERNAL_ENTITIES = 25;
  // Scanner runs per feed.
  static constexpr int32_t MAX_PASSES = 128;
  static constexpr std::u16string_view ENTITY_CONTEXT = u"External entity: ";

  // Inside a page: its router, and its inline loads for the reader's URL.
  // STATUS_NO_MEMORY leaves no reader.
  static Status MakeForDocument(Own<XmlReader>* result, XmlReaderObserver* observer, XmlPage* page,
                                XmlTokenSink* handler, const XmlUrl& url, const XmlReaderServices& services);
  // Without a router the reader neither loads nor posts.
  static Status Make(Own<XmlReader>* result, XmlReaderObserver* observer, MessageRouter* router,
                     XmlTokenSink* handler, const XmlUrl& url, const XmlReaderServices& services);

  ~XmlReader() override;

  // Copies the options (holding their bindings) and decides the policy of
  // external entities again.
  virtual void SetOptions(const XmlReaderOptions& options) noexcept;
  virtual void OwnObserver() noexcept { owns_observer_ = true; }
  virtual void OwnHandler() noexcept { owns_handler_ = true; }
  // Loads the reader's own URL: STATUS_OK, STATUS_ERROR when it cannot
  // start, or another negative status. With delete_when_done the reader
  // owns itself from here (the caller releases it) and goes once it is
  // finished.
  virtual Status StartLoad(const XmlUrl& referrer, bool delete_when_done) noexcept;
  // Parses a chunk (not copied); consumed is what the caller must not offer
  // again. more false: the text is complete. STATUS_OK or STATUS_NO_MEMORY.
  virtual Status Feed(const uni_char* text, int32_t length, bool more, int32_t* consumed) noexcept;
  // Parses a token of a producer: straight into the scanner at document
  // level, else written back as XML text (what the scanner does not take
  // yet waits for the next token). STATUS_OK or STATUS_NO_MEMORY; a
  // processing instruction whose data holds "?>" fails the parse with
  // error 2.
  virtual Status FeedToken(const XmlToken& token) noexcept;
  virtual bool IsFinished() const noexcept { return finished_; }
  virtual bool IsFailed() const noexcept { return failed_; }
  virtual bool IsOutOfMemory() const noexcept { return out_of_memory_; }
  virtual bool NeedsContinue() const noexcept { return needs_continue_; }
  virtual bool IsSuspended() const noexcept { return suspended_; }
  virtual const XmlUrl& GetUrl() const noexcept { return url_; }
  virtual const XmlDeclInfo& GetDeclInfo() const noexcept { return decl_info_; }
  virtual int32_t GetXmlVersion() const noexcept { return scanner_->Version(); }
  virtual int32_t GetStandalone() const noexcept { return scanner_->Standalone(); }
  virtual XmlRange GetErrorRange() const noexcept { return scanner_->GetErrorRange(); }
  // When failed with a code: the message's length, else 0 with all null.
  virtual int32_t GetErrorText(const uni_char** message, const uni_char** base, const uni_char** anchor) const noexcept;
  virtual const XmlErrorExcerpt* GetErrorExcerpt() const noexcept { return excerpt_.get(); }
  virtual Own<XmlErrorExcerpt> TakeErrorExcerpt() noexcept { return std::move(excerpt_); }
  // Where a reader that does not load its own URL reads its document
  // again; not owned, may be null.
  virtual void SetTextProvider(XmlDocumentTextProvider* provider) noexcept { text_provider_ = provider; }
  // The URL of the source being read; where the error lay once failed.
  virtual std::u16string_view GetCurrentSourceUrl() const noexcept;
  // One console message of source XML in the reader's window with its URL.
  virtual void ReportErrorToConsole(int32_t severity, const XmlRange& range, std::u16string_view message) noexcept;

  bool LoadsOwnUrl() const noexcept { return loads_own_url_; }
  // The sources open: 1 for the document, more inside external parts
  // (also those read whole, whose text is being read now).
  int32_t CountSources() const noexcept { return stack_->CountSources() + scanner_->ExternalEntityDepth(); }
  // The policy now in force for external entities.
  bool ExternalEntitiesAllowed() const noexcept { return stack_->ExternalEntitiesAllowed(); }

  // Made by Make and MakeForDocument.
  XmlReader(XmlReaderObserver* observer, XmlPage* page, MessageRouter* router, XmlTokenSink* handler,
            const XmlUrl& url, const XmlReaderServices& services) noexcept;

 private:
  static Status Create(Own<XmlReader>* result, XmlReaderObserver* observer, XmlPage* page, MessageRouter* router,
                       XmlTokenSink* handler, const XmlUrl& url, const XmlReaderServices& services);
  Status CreateTokenizer() noexcept;
  bool ComputePolicy() const noexcept;
  bool AllowRedirectTo(const XmlUrl& target) noexcept;
  // The passes of one feed; want_more: the document needs text first.
  int32_t RunPasses(const uni_char* text, int32_t length, bool more, bool* yielded, bool* want_more) noexcept;
  // True when the scanner took the token as it is (or the parse ended).
  bool FeedTokenStraight(const XmlToken& token) noexcept;
  void NoteFailure(XmlTextSource* source) noexcept;
  void Suspend() noexcept;
  void Finish() noexcept;
  void StopOutOfMemoryAndFinish() noexcept;
  void ProcessUrlData() noexcept;
  void NotifyMoreTextWanted() noexcept;
  void PostContinue() noexcept;
  // After a message or page call: a finished self-owning reader goes.
  bool DeleteIfDone() noexcept;
  Status FillDeclInfo(XmlToken* token) noexcept;

  // XmlSourceStackOwner.
  XmlUrlService* Urls() noexcept override { return services_.urls; }
  XmlPage* Page() noexcept override { return page_; }
  MessageRouter* Router() noexcept override { return router_; }
  XmlUrl DocumentUrl() noexcept override { return final_url_.IsEmpty() ? url_ : final_url_; }
  const XmlUrlReader* DocumentUrlReader() const noexcept override { return url_reader_.get(); }
  void ContinueParse() noexcept override;
  void MoreTextWanted() noexcept override;
  void ReportToConsole(std::u16string_view message) noexcept override;
  void StopOutOfMemory() noexcept override { StopOutOfMemoryAndFinish(); }
  bool ReadDocumentAgain(XmlTextSource* source) noexcept override;
  bool ReadOwnUrlAgain(XmlTextSource* source) noexcept;
  // The forwarding token handler.
  Result HandleToken(XmlToken* token) override;
  // InlineLoadListener.
  void InlineDataArrived(const XmlUrl& url) override;
  void InlineDataComplete(const XmlUrl& url) override;
  bool InlineAllowRedirect(const XmlUrl& url, const XmlUrl& target) override;
  // MessageListener.
  void HandleMessage(MessageId id, MessageParam first, MessageParam second) override;
  // XmlReaderResume.
  void Resume(int32_t code) override;
  // XmlConsoleHook: the filter's warnings.
  void PostMessage(int32_t level, const uni_char* text, const XmlRange& range) override;

  XmlReaderObserver* observer_;
  XmlPage* page_;
  // Kept past the page's forgetting at the finish, for console messages.
  uint32_t window_id_;
  MessageRouter* router_;
  XmlTokenSink* handler_;
  XmlDocumentTextProvider* text_provider_ = nullptr;
  XmlReaderServices services_;
  XmlReaderOptions options_;
  XmlUrl url_;
  XmlUrl final_url_;
  Own<XmlUrlDataPin> pin_;
  Own<XmlUrlReader> url_reader_;
  XmlDeclInfo decl_info_;
  Own<XmlErrorExcerpt> excerpt_;
  // Where the error was found, when not in the document.
  UniString error_source_url_;
  // Written-back tokens the scanner has not taken yet.
  Own<TextBuffer> token_text_;
  Own<XmlSourceStack> stack_;
  Own<XmlScanner> scanner_;

  bool loads_own_url_ = false;
  bool drives_itself_ = false;
  bool finish_notified_ = false;
  bool in_inline_call_ = false;
  bool listens_to_page_ = false;
  bool suspended_ = false;
  bool in_feed_ = false;
  // The document became current again inside a feed (an entity ended): the
  // text handed back to the caller is wanted again once the feed is over.
  bool more_wanted_in_feed_ = false;
  bool delete_when_done_ = false;
  bool owns_observer_ = false;
  bool owns_handler_ = false;
  bool finished_ = false;
  bool failed_ = false;
  bool out_of_memory_ = false;
  bool needs_continue_ = false;
  bool scanner_started_ = false;
  bool forwarding_ = true;
};

// The core's markup module offers the readers' entity map through this.
XmlEntityFiles* XmlCurrentEntityFiles() noexcept;
