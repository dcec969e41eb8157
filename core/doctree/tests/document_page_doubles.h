// Doubles of what lies above the markup document: the page document with
// its inline loads and loading messages, a page that offers the text in
// chunks as the page document does (the tail a call left offered again,
// a reopened URL read again from the offset) and runs the fake scripts
// between the calls, and an XML parser.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "core/base/strings/text_buffer.h"
#include "core/base/strings/uni_string.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/markup_lexer.h"
#include "core/doctree/testing/fake_script_runner.h"
#include "core/doctree/testing/quiet_page_view.h"
#include "core/url/pages/generated_page.h"

namespace document_test {

using doctree_testing::FakeCommand;
using doctree_testing::FakeCommandSink;
using doctree_testing::FakeDomEnv;
using doctree_testing::FakeTask;

class PageHost : public PageDocumentHost {
 public:
  // A script whose src text is among the cached sources is in the cache;
  // the others load.
  int32_t LoadInline(MarkupNode* element, const UrlHandle&, int32_t kind) override {
    if (CachedSource(element)) return INLINE_LOAD_IN_CACHE;
    loads.push_back({element, kind});
    return load_answer;
  }
  int32_t ReadCachedInline(MarkupNode* element, const UrlHandle&, UniString* text) override {
    ++cache_reads;
    const std::u16string* source = CachedSource(element);
    if (!source) return -1;
    if (cache_read_answer < 0) return cache_read_answer;
    return text->Set(source->c_str()).IsError() ? STATUS_NO_MEMORY.Value() : 0;
  }
  const std::u16string* CachedSource(MarkupNode* element) const {
    TextBuffer buffer;
    const uni_char* src =
        element->GetAttributeAsString(HTML_ATTRIBUTE_SRC, 0, false, false, &buffer);
    for (const auto& [name, source] : cached)
      if (src && name == src) return &source;
    return nullptr;
  }
  Status SetUpPresentation() override {
    ++presentations;
    // Laid out, the page grows.
    width += grow_width;
    height += grow_height;
    return STATUS_OK;
  }
  int32_t GetWidth() override { return width; }
  int32_t GetHeight() override { return height; }
  int32_t FramesMode() override { return frames_mode; }
  bool IsInFrame() override { return in_frame; }
  void RefreshViewOwnerFrames(bool frameset_first) override {
    frame_refreshes += frameset_first ? "S" : "R";
  }
  Status HandleEvent(MarkupNode*, int32_t event_type) override {
    events.push_back(event_type);
    return STATUS_OK;
  }
  void PostReflowMessage() override { ++reflows; }
  void PostDataArrived() override { posted = true; }
  Status ReopenAt(int32_t offset) override {
    reopened.push_back(offset);
    reopen = offset;
    return STATUS_OK;
  }
  DomEnv* ScriptEnvironment() override { return env; }
  ScriptElementCounts* ScriptCounts() override { return counts; }
  bool DisplayPreference(int32_t) override { return false; }
  bool IsSourceAllowed(std::u16string_view) override { return true; }
  bool IsStopRequested() override { return stop; }
  void StopLoading() override { stop = true; }
  void AbortLoading() override { ++aborts; }
  std::u16string_view LanguageString(int32_t id) override {
    return id == STRING_LOAD_ERROR ? message : std::u16string_view();
  }
  const char* DefaultCharsetName() override {
    return default_charset.empty() ? nullptr : default_charset.c_str();
  }
  int32_t LinkHeaderCount() override { return static_cast<int32_t>(links.size()); }
  LinkHeaderValue LinkHeader(int32_t index) override { return links[static_cast<size_t>(index)]; }
  int32_t AddInlineLoadListener(const UrlHandle&, InlineDataListener*) override {
    return STATUS_INLINE_NOT_LOADED.Value();
  }
  void RemoveInlineLoadListener(const UrlHandle&, InlineDataListener*) override {}
  MessageRouter* Router() override { return nullptr; }
  uint32_t WindowId() override { return 0; }
  const char* DecoderCharset() override { return decoder.empty() ? nullptr : decoder.c_str(); }
  void StopCharsetDetection() override { ++detection_stops; }
  std::string_view ForcedEncoding() override { return forced_encoding; }
  int32_t WindowType() override { return window_type; }
  void SetViewportMeta(std::u16string_view content) override { viewport = content; }
  Status SetCookie(const UrlHandle&, std::string_view text) override {
    cookies.emplace_back(text);
    return STATUS_OK;
  }
  void DecodeStoredDataAgain() override { ++decoded_again; }

  struct Load {
    MarkupNode* element;
    int32_t kind;
  };
  std::vector<Load> loads;
  int32_t load_answer = 0;
  // Sources in the cache by their src text.
  std::vector<std::pair<std::u16string, std::u16string>> cached;
  int32_t cache_read_answer = 0;
  int cache_reads = 0;
  int presentations = 0, reflows = 0, aborts = 0;
  int32_t width = 0, height = 0, grow_width = 0, grow_height = 0, frames_mode = 0;
  bool in_frame = false;
  // R the owner's frames laid out again, S with its frameset root first.
  std::string frame_refreshes;
  std::vector<int32_t> events;
  std::vector<int32_t> reopened;
  int32_t reopen = -1;
  bool posted = false;
  bool stop = false;
  DomEnv* env = nullptr;
  ScriptElementCounts* counts = nullptr;
  std::u16string message = u"Load failed";
  std::vector<LinkHeaderValue> links;
  std::string decoder, forced_encoding, default_charset;
  int32_t window_type = 0;
  int detection_stops = 0, decoded_again = 0;
  std::u16string viewport;
  std::vector<std::string> cookies;
};

// The fake scripts' commands on the document's script-load queue, and the
// replacement of its content (no script inserts scripts).
class DocumentSink : public FakeCommandSink {
 public:
  bool Execute(FakeTask* task, const FakeCommand& command) override {
    if (command.op == 'r') {
      replaced = document->ReplaceContent(command.argument.c_str(), -1);
      return replaced == STATUS_OK;
    }
    return doctree_testing::RunQueueCommand(document->State()->GetScriptLoadQueue(), task, command);
  }
  MarkupDocument* document = nullptr;
  Status replaced = STATUS_OK;
};

// The page's tree listener: at the nth node inserted it runs a script at
// once, as a mutation listener would, and the script keeps the nodes it
// removes from the tree (their wrappers), deleted by Release, unless it is
// told to keep none.
class ListenerView : public doctree_testing::QuietPageView {
 public:
  ListenerView(DocumentSink* sink, int32_t at, std::u16string_view commands, bool keep = true)
      : sink_(sink), at_(at), keep_(keep) {
    ran_ = doctree_testing::ParseFakeCommands(commands, &commands_);
  }
  ~ListenerView() override { Release(); }
  void Release() {
    for (MarkupNode* node : kept_) MarkupNode::DeleteSubtree(node);
    kept_.clear();
  }
  void NodeInserted(MarkupNode*) override {
    if (++inserted_ != at_) return;
    MarkupLexer* lexer = MarkupModule::ActiveLexer();
    const MarkupLexer::PushedBack waiting = lexer->TakePushedBack();
    lexer->RestorePushedBack(waiting);
    token_waited_ = waiting.text != nullptr;
    running_ = true;
    for (const FakeCommand& command : commands_) ran_ = ran_ && sink_->Execute(nullptr, command);
    running_ = false;
  }
  void NodeRemoved(MarkupNode* node) override {
    if (keep_ && running_ && node->ParentNode() && node->ParentNode()->Type() == NODE_TYPE_ROOT)
      kept_.push_back(node);
  }
  bool HasScriptWrapper(MarkupNode*) override { return keep_ && running_; }

  // The script runs at the count-th node inserted from now on.
  void ArmAfter(int32_t count) { at_ = inserted_ + count; }
  // The script ran at a node inserted while a token waited pushed back.
  bool TokenWaited() const { return token_waited_; }
  bool Ran() const { return ran_; }
  // The top nodes the script removed.
  const std::vector<MarkupNode*>& Kept() const { return kept_; }

 private:
  DocumentSink* sink_;
  int32_t at_;
  bool keep_;
  std::vector<FakeCommand> commands_;
  int32_t inserted_ = 0;
  bool ran_ = false;
  bool running_ = false;
  bool token_waited_ = false;
  std::vector<MarkupNode*> kept_;
};

// A page document: the text offered in chunks ending at the cuts, the
// scripts run and the external sources loaded between the calls.
class PageLoad {
 public:
  PageLoad(MarkupDocument* document, PageHost* page, FakeDomEnv* env = nullptr)
      : document_(document), page_(page), env_(env) {}

  // External script sources by their src text, loaded when pumped.
  void SetSource(const std::u16string& src, const std::u16string& source) {
    sources_.push_back({src, source});
  }
  void HoldSources(bool hold) { hold_ = hold; }

  void Run(const std::u16string& text, std::vector<size_t> cuts, int32_t error = 0) {
    text_ = text;
    cuts.push_back(text.size());
    for (size_t i = 0; i < cuts.size() && !page_->stop; ++i) {
      last_ = i + 1 == cuts.size();
      Offer(std::max(cuts[i], at_), last_ ? error : 0);
      Pump();
    }
  }
  void Pump() {
    for (int round = 0; round < 100000; ++round) {
      bool acted = env_ && env_->Tasks()->RunReady();
      if (env_ && !env_->Finished().empty()) {
        std::vector<MarkupNode*> finished = std::move(env_->Finished());
        env_->Finished().clear();
        MarkupDocState* state = document_->State();
        for (MarkupNode* element : finished) {
          PendingScript* head = state->FirstPendingScript();
          if (state->IsQueueRunning() && head && head->element == element)
            state->ScriptFinished().Ignore();
        }
        acted = true;
      }
      if (!hold_) acted = LoadSources() || acted;
      if (page_->posted && !stopped_) {
        page_->posted = false;
        // A stopped page offers what it holds once more, as its last data.
        stopped_ = page_->stop;
        Offer(received_, 0);
        acted = true;
      }
      if (!acted) break;
    }
  }
  // Every requested source arrives; true when one did.
  bool LoadSources() {
    bool any = false;
    while (loaded_ < page_->loads.size()) {
      MarkupNode* element = page_->loads[loaded_++].element;
      TextBuffer buffer;
      const uni_char* src =
          element->GetAttributeAsString(HTML_ATTRIBUTE_SRC, 0, false, false, &buffer);
      bool found = false;
      for (const auto& [name, source] : sources_) {
        if (src && name == src && !found) {
          document_->ExternalScriptLoaded(element, source).Ignore();
          found = true;
        }
      }
      if (!found) document_->ExternalScriptFailed(element).Ignore();
      any = true;
    }
    return any;
  }
  int32_t Calls() const { return calls_; }
  bool NeedsMoreSeen() const { return needs_more_seen_; }
  const std::u16string& Tail() const { return tail_; }

 private:
  // The URL's data is read again from the offset the document asked for.
  bool ApplyReopen() {
    if (page_->reopen < 0) return false;
    at_ = static_cast<size_t>(page_->reopen);
    page_->reopen = -1;
    tail_.clear();
    return true;
  }
  void Offer(size_t to, int32_t error) {
    ApplyReopen();
    to = std::max(to, at_);
    std::u16string chunk = tail_ + text_.substr(at_, to - at_);
    at_ = to;
    received_ = std::max(received_, to);
    bool needs_more = false;
    ++calls_;
    const int32_t left =
        document_->LoadData(url_, chunk.data(), static_cast<int32_t>(chunk.size()), &needs_more,
                            !stopped_ && !(last_ && at_ == text_.size()), error);
    needs_more_seen_ = needs_more_seen_ || needs_more;
    if (ApplyReopen()) {
      page_->posted = true;
      return;
    }
    tail_ = chunk.substr(chunk.size() - static_cast<size_t>(left));
  }

  MarkupDocument* document_;
  PageHost* page_;
  FakeDomEnv* env_;
  UrlHandle url_;
  std::u16string text_;
  std::u16string tail_;
  size_t at_ = 0;
  // How far the data has arrived: a reopened URL is read again up to here.
  size_t received_ = 0;
  bool last_ = false;
  bool stopped_ = false;
  bool hold_ = false;
  size_t loaded_ = 0;
  int32_t calls_ = 0;
  bool needs_more_seen_ = false;
  std::vector<std::pair<std::u16string, std::u16string>> sources_;
};

// A document of a content kind, its XML parser (if any) made by the maker,
// loaded as a page.
struct KindPage {
  explicit KindPage(int32_t kind, XmlDocumentParserMaker* maker = nullptr,
                    bool force_html = false) {
    DocumentLoadInfo info;
    info.content_kind = kind;
    info.force_html = force_html;
    document.SetLoadInfo(info);
    document.SetXmlParserMaker(maker);
  }
  void Load(const std::u16string& text, std::vector<size_t> cuts, int32_t error = 0) {
    PageLoad(&document, &page).Run(text, std::move(cuts), error);
  }
  PageHost page;
  MarkupDocument document{&page, nullptr, nullptr, nullptr};
};

// An XML parser that keeps what it is given: finished by the last chunk,
// failed by "<!bad", its error page naming what it got.
class XmlParserDouble : public XmlDocumentParser {
 public:
  explicit XmlParserDouble(std::u16string* seen) : seen_(seen) {}
  Status Parse(const uni_char* text, int32_t length, bool more, int32_t* consumed) override {
    seen_->append(text, static_cast<size_t>(length));
    *consumed = length;
    if (seen_->find(u"<!bad") != std::u16string::npos) failed_ = true;
    if (!more) finished_ = true;
    return STATUS_OK;
  }
  bool IsOutOfMemory() const override { return false; }
  bool IsFailed() const override { return failed_; }
  bool IsFinished() const override { return finished_; }
  Status WriteErrorPage(GeneratedPage* page) override {
    RETURN_IF_ERROR(page->WriteHead(u"XML"));
    RETURN_IF_ERROR(page->WriteBodyStart(u""));
    RETURN_IF_ERROR(page->Append(u"<p>XML error</p>"));
    return page->WriteEnd();
  }

 private:
  std::u16string* seen_;
  bool failed_ = false;
  bool finished_ = false;
};

class XmlMakerDouble : public XmlDocumentParserMaker {
 public:
  Status Make(const UrlHandle&, MarkupNode*, Own<XmlDocumentParser>* out) override {
    ++made;
    *out = MakeOwn<XmlParserDouble>(&seen);
    return *out ? STATUS_OK : STATUS_NO_MEMORY;
  }
  std::u16string seen;
  int made = 0;
};

// The page layout state: what the document asked of it.
class LayoutStateDouble : public PageLayoutState {
 public:
  void Reflow() override { ++reflows; }
  Status RecomputeCascade(CascadeNode* from) override {
    recomputed.push_back(from);
    return STATUS_OK;
  }
  int32_t GetPositionedWidthHint(LayoutNode* box, CascadeNode* initial) override {
    hinted = box;
    initial_clean = initial && !initial->Element() && !initial->Part();
    return 321;
  }
  Status EndIncrementalStep() override {
    log += 'E';
    return end_step;
  }
  Status IncrementalStep(CascadeLayoutHost*) override {
    log += 'I';
    return STATUS_OK;
  }
  void FinishCascadeAfterPass(CascadeLayoutHost*) override { log += 'F'; }
  void RefreshResumeOffset() override { log += 'R'; }
  bool WantsIncrementalLayout() override {
    services += 'W';
    return wants_incremental;
  }
  void PrepareViewForStep() override { services += 'V'; }
  void SetViewportMeta(std::u16string_view content) override { viewport = content; }
  void MoveViewToResumeOffset() override { services += 'M'; }
  void SetHandheldDocument(bool handheld) override { services += handheld ? 'H' : 'h'; }
  int32_t ProcessElementReferences() override {
    services += 'P';
    return 0;
  }
  void DropElementReferences() override { services += 'D'; }
  // W asked for incremental layout, V the view prepared for a step, M moved
  // to the resume offset, H handheld, P listed elements processed, D
  // dropped.
  std::string services;
  std::u16string viewport;
  bool wants_incremental = false;
  // E end of a step, I a step, F the cascade finished, R the offset
  // refreshed; Reflow and the rest are counted apart.
  std::string log;
  Status end_step = STATUS_OK;
  int reflows = 0;
  std::vector<CascadeNode*> recomputed;
  LayoutNode* hinted = nullptr;
  bool initial_clean = false;
};

// A view that counts the nodes whose boxes and records it let go.
class ReleasingView : public ListenerView {
 public:
  ReleasingView() : ListenerView(nullptr, 0, u"") {}
  void ReleaseNode(MarkupNode*) override { ++released; }
  int released = 0;
};

}  // namespace document_test
