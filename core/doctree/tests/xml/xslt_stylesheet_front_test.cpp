// The style-sheet front of an XML page: which instructions start a
// transformation, what goes to the source tree and what to the page, the
// sheet arriving before or after the document, the output methods, and a
// host that refuses, all with a scripted transformation.
#include "core/doctree/xml/xslt_stylesheet_front.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/console/console_module.h"
#include "core/base/messages/message_queue.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/tests/doctree_fixture.h"
#include "core/doctree/xml/xml_tree_builder.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/service/url_module.h"
#include "core/xml/testing/xml_xmllint_support.h"
#include "core/xml/xml_reader.h"
#include "core/xml/xml_token.h"

namespace {

// The doubles below stand in for the front's host, engine and transformation. A real XmlReader
// feeds the front, so the tests see the tokens as the reader makes them.
class XsltStylesheetFrontTest : public doctree_test::DoctreeUrlFixture {};

// Gives the local name alone, without its prefix, and an empty string for a token that has no
// name.
std::string Name(const XmlToken& token) {
  const XmlQName& name = token.Name();
  return name.local ? Utf8(std::u16string(name.local, static_cast<size_t>(name.local_length))) : "";
}

// The tokens a sink got, one word each: "<a", "/a", "?target", "!text",
// "#text", "end".
class RecordingSink : public XmlTokenSink {
 public:
  explicit RecordingSink(std::vector<std::string>* log) : log_(log) {}
  // A start tag and an empty tag log the same word, and an empty tag has no matching "/" line:
  // "<r/>" gives only "<r". Kinds without a case, CDATA among them, leave no trace in the log.
  Result HandleToken(XmlToken* token) override {
    std::string text;
    XmlUseTokenText(*token, [&](std::u16string_view t) { text = Utf8(std::u16string(t)); });
    switch (token->Kind()) {
      case XML_TOKEN_START_TAG:
      case XML_TOKEN_EMPTY_TAG:
        log_->push_back("<" + Name(*token));
        break;
      case XML_TOKEN_END_TAG:
        log_->push_back("/" + Name(*token));
        break;
      case XML_TOKEN_PI:
        log_->push_back("?" + Name(*token) + " " +
                        Utf8(std::u16string(token->Data() ? token->Data() : u"",
                                            static_cast<size_t>(token->DataLength()))));
        break;
      case XML_TOKEN_COMMENT:
        log_->push_back("!" + text);
        break;
      case XML_TOKEN_TEXT:
        log_->push_back("#" + text);
        break;
      case XML_TOKEN_END:
        log_->push_back("end");
        break;
      default:
        break;
    }
    return RESULT_CONTINUE;
  }

 private:
  std::vector<std::string>* log_;
};

// Finish adds a bar, so "result|" proves one write followed by one finish. A missing or repeated
// Finish changes the string.
class RecordingText : public XmlTextSink {
 public:
  explicit RecordingText(std::string* out) : out_(out) {}
  Status Write(std::u16string_view text) override {
    *out_ += Utf8(std::u16string(text));
    return STATUS_OK;
  }
  Status Finish() override {
    *out_ += "|";
    return STATUS_OK;
  }

 private:
  std::string* out_;
};

// Stands in for the source tree and only logs its tokens. The log belongs to the host, so it can
// still be read after the front has given the receiver away or destroyed it.
class Receiver : public XmlTreeReceiver {
 public:
  explicit Receiver(std::vector<std::string>* log) : sink_(log) {}
  XmlTokenSink* TokenSink() override { return &sink_; }
  Status StripSpace(XsltTransformation*) override {
    ++strips;
    return STATUS_OK;
  }
  // The front never reads the tree: the run does.
  Status GetTreeView(XmlTreeView** view) override {
    *view = nullptr;
    return STATUS_NO_MEMORY;
  }
  int32_t strips = 0;

 private:
  RecordingSink sink_;
};

// Logs what the front asks of its host and answers with load_answer or output_answer. Both start
// at 0, which accepts, and a test sets a negative value to refuse.
class HostDouble : public XmlDocumentHost {
 public:
  // Needs the URL module that the fixture sets up, so a host can only be built inside a test. The
  // address is the base for relative references: s.xsl ends up beside doc.xml.
  HostDouble() {
    EXPECT_EQ(UrlModule::Current()->Facade()->GetUrl(&url, u"http://example.com/dir/doc.xml"),
              STATUS_OK);
  }
  const UrlHandle& GetDocumentUrl() override { return url; }
  // Starts no load. It logs the kind and the address, then keeps the client so that DeliverSheet
  // can play the arrival later. The address is read without its fragment, so log lines look the
  // same with or without one. The client is kept even when the answer is a refusal, so a refusing
  // test must run with SHEET_NEVER.
  int32_t LoadExternal(int32_t kind, const UrlHandle& target, XmlTokenSink* client) override {
    UniString name;
    EXPECT_EQ(target.CopyUniStringAttribute(URL_USTR_NAME_NO_FRAGMENT, &name), STATUS_OK);
    loads.push_back(std::to_string(kind) + " " +
                    Utf8(std::u16string(name.CStr() ? name.CStr() : u"")));
    sheet_client = client;
    return load_answer;
  }
  void CancelExternal(XmlTokenSink*) override { ++cancels; }
  int32_t CreateTreeReceiver(Own<XmlTreeReceiver>* out) override {
    *out = MakeOwn<Receiver>(&source);
    return 0;
  }
  // The request is logged before the answer, so refused ones show up too. Setting owned to 0 tells
  // the front that the sink stays the host's, since it is a member here. Documents that are not
  // transformed get their page through this call as well.
  int32_t CreateTreeBuilder(XmlTokenSink** out, int32_t* owned) override {
    outputs.push_back("tree");
    *out = &page_sink;
    *owned = 0;
    return output_answer;
  }
  int32_t CreateReplacementSink(XmlTextSink** out, int32_t* owned) override {
    outputs.push_back("html");
    *out = &html;
    *owned = 0;
    return output_answer;
  }
  int32_t CreateTextViewSink(XmlTextSink** out, int32_t* owned) override {
    outputs.push_back("text");
    *out = &text;
    *owned = 0;
    return output_answer;
  }
  // Exactly one of the two endings is expected for each transformation. The tests compare the
  // whole list, so a second call would fail them.
  void Stop() override { ended.push_back("stop"); }
  // The tree is taken by value and dies on return. Only whether one came is logged.
  void StopAndTakeTree(Own<XmlTreeReceiver> tree) override {
    ended.push_back(tree ? "failed, source shown" : "failed");
  }

  UrlHandle url;
  std::vector<std::string> loads;
  XmlTokenSink* sheet_client = nullptr;
  int32_t load_answer = 0;
  int32_t output_answer = 0;
  int32_t cancels = 0;
  std::vector<std::string> source;
  std::vector<std::string> page;
  // The sinks point at members of this same object, so a copied host would still write to the
  // original's logs.
  RecordingSink page_sink{&page};
  std::string html_text;
  std::string text_text;
  RecordingText html{&html_text};
  RecordingText text{&text_text};
  std::vector<std::string> outputs;
  std::vector<std::string> ended;
};

// A transformation whose sheet is loaded when its end token arrives, and
// whose run answers the scripted steps, writing "result" to its output at
// the end.
class ScriptedTransformation : public XsltTransformation, public XmlTokenSink {
 public:
  // A test sets the fields down to html_result before the run. The last three are filled in by the
  // doubles for it to read. The default steps make the front come back once before the run
  // finishes.
  struct Script {
    XsltOutputSpec spec;
    bool compiles = true;
    std::vector<int32_t> steps = {STEP_AGAIN, STEP_FINISHED};
    bool html_result = false;
    std::string made_with_id;
    int32_t compiled = 0;
    std::string run_kind;
  };
  ScriptedTransformation(XsltTransformationHost* host, Script* script)
      : host_(host), script_(script) {}

  // Only the end token counts, and the sheet's content is ignored. The host is told from inside
  // this call, so the front may compile and start the run before HandleToken returns.
  Result HandleToken(XmlToken* token) override {
    if (token->Kind() == XML_TOKEN_END) host_->OnSheetLoaded();
    return RESULT_CONTINUE;
  }
  XmlTokenSink* SheetSink() override { return this; }
  bool ShouldStrip(const XmlNsName&) override { return false; }
  // The output settings are handed over even when the script says that compiling fails.
  Status Compile(XsltOutputSpec* spec) override {
    ++script_->compiled;
    *spec = script_->spec;
    return script_->compiles ? STATUS_OK : STATUS_ERROR;
  }
  Status StartRun(XmlTreeReceiver*, RunKind kind) override {
    script_->run_kind = kind == RUN_TOKENS ? "tokens" : kind == RUN_TEXT ? "text" : "undecided";
    return STATUS_OK;
  }
  // Plays one scripted step for each call. At STEP_FINISHED the result goes to whichever output
  // was set before, so after STEP_CHOOSE_OUTPUT the front has to set one before it steps again.
  // Stepping beyond the script answers STEP_FAILED, so a front that does not stop shows up as a
  // failed run.
  int32_t Step() override {
    if (at_ >= script_->steps.size()) return STEP_FAILED;
    const int32_t step = script_->steps[at_++];
    if (step == STEP_FINISHED) {
      if (text_) {
        EXPECT_EQ(text_->Write(u"result"), STATUS_OK);
        EXPECT_EQ(text_->Finish(), STATUS_OK);
      }
      if (tokens_) {
        XmlToken token;
        token.SetKind(XML_TOKEN_EMPTY_TAG);
        // Only the local name is set, 6 units long, which the page's log shows as "<result".
        token.Name().Set(nullptr, 0, nullptr, 0, u"result", 6);
        tokens_->HandleToken(&token);
      }
    }
    return step;
  }
  bool ResultIsHtml() override { return script_->html_result; }
  void SetTokenOutput(XmlTokenSink* sink) override { tokens_ = sink; }
  void SetTextOutput(XmlTextSink* sink, bool) override { text_ = sink; }
  void EndRun() override {}

 private:
  // Neither pointer is owned. The script lives in the engine, so the engine has to outlive the
  // transformation.
  XsltTransformationHost* host_;
  Script* script_;
  size_t at_ = 0;
  XmlTokenSink* tokens_ = nullptr;
  XmlTextSink* text_ = nullptr;
};

// Each transformation it makes shares the one script, so the compile count adds up over all of
// them. That is why a page has an engine of its own.
class EngineDouble : public XsltEngine {
 public:
  Status Make(Own<XsltTransformation>* out, XsltTransformationHost* host,
              const uni_char* id) override {
    // A missing id is logged as "(none)" to keep it apart from an empty one.
    script.made_with_id = id ? Utf8(std::u16string(id)) : "(none)";
    *out = MakeOwn<ScriptedTransformation>(host, &script);
    return *out ? STATUS_OK : STATUS_NO_MEMORY;
  }
  ScriptedTransformation::Script script;
};

// A page read through the front; the sheet arrives before the document,
// after it, or not at all.
struct FrontPage {
  // Says when the end of the sheet is delivered: between the prolog and the document element,
  // after the whole text, or not at all.
  enum Sheet { SHEET_FIRST, SHEET_LAST, SHEET_NEVER };
  // Returns nothing because the ASSERT macros need that. A failed one leaves only this function,
  // and the calling test goes on.
  void Run(const std::u16string& text, Sheet sheet = SHEET_LAST) {
    ASSERT_EQ(XsltStylesheetFront::Make(&front, &host, &engine, &queue), STATUS_OK);
    ASSERT_EQ(
        XmlReader::Make(&reader, nullptr, nullptr, front.get(), XmlUrl(), XmlReaderServices()),
        STATUS_OK);
    // The prolog first, so that the sheet can come before the rest.
    const size_t split = text.find(u"<r");
    int32_t consumed = 0;
    // The flag says that more text follows. The reader may take less than it was given, so the
    // second feed starts at consumed, not at split.
    ASSERT_EQ(reader->Feed(text.data(), static_cast<int32_t>(split), true, &consumed), STATUS_OK);
    if (sheet == SHEET_FIRST) DeliverSheet();
    const std::u16string rest = text.substr(static_cast<size_t>(consumed));
    ASSERT_EQ(reader->Feed(rest.data(), static_cast<int32_t>(rest.size()), false, &consumed),
              STATUS_OK);
    // By now the reader has been fed the whole text. Pump then dispatches the messages that carry
    // the run forward.
    if (sheet == SHEET_LAST) DeliverSheet();
    Pump();
    // A reader resumed after the run goes on when its owner feeds it.
    if (!reader->IsFinished() && !reader->IsSuspended()) {
      ASSERT_EQ(reader->Feed(u"", 0, false, &consumed), STATUS_OK);
    }
  }
  // Without a client the front never asked for a sheet, so pages that are not transformed pass
  // through here unchanged. A lone end token is enough, as the scripted transformation looks at
  // nothing else.
  void DeliverSheet() {
    if (!host.sheet_client) return;
    XmlToken end;
    end.SetKind(XML_TOKEN_END);
    host.sheet_client->HandleToken(&end);
  }
  void Pump() {
    // Stops when there is nothing left to dispatch. The cap of 100 keeps a front that posts
    // messages without end from hanging the test.
    for (int i = 0; i < 100 && queue.DispatchNext(1e12); ++i) {
    }
  }
  // The order matters, since members are destroyed from the last to the first: the reader goes
  // before the front it feeds, and the front before the queue, engine and host it points at.
  HostDouble host;
  EngineDouble engine;
  MessageQueue queue;
  Own<XsltStylesheetFront> front;
  Own<XmlReader> reader;
};

using Lines = std::vector<std::string>;

TEST_F(XsltStylesheetFrontTest, OnlyAnXslInstructionBeforeTheDocumentElementStartsATransformation) {
  struct Row {
    const char* what;
    const char16_t* text;
    bool transforms;
  };
  // The type must match in full and in lower case: capitals and the shorter 'text/xs' both leave
  // the page as it is. The third row also puts href before type, to show that their order is free.
  const Row rows[] = {
      {"text/xsl", u"<?xml-stylesheet type='text/xsl' href='s.xsl'?><r/>", true},
      {"text/xml", u"<?xml-stylesheet type='text/xml' href='s.xsl'?><r/>", true},
      {"application/xml", u"<?xml-stylesheet href='s.xsl' type='application/xml'?><r/>", true},
      {"text/css", u"<?xml-stylesheet type='text/css' href='s.css'?><r/>", false},
      {"capitals", u"<?xml-stylesheet type='TEXT/XSL' href='s.xsl'?><r/>", false},
      {"the start of a type", u"<?xml-stylesheet type='text/xs' href='s.xsl'?><r/>", false},
      {"after the document element", u"<r><?xml-stylesheet type='text/xsl' href='s.xsl'?></r>",
       false},
  };
  for (const Row& row : rows) {
    {
      FrontPage page;
      page.Run(row.text);
      EXPECT_EQ(page.front->GetState(), row.transforms ? XsltStylesheetFront::STATE_TRANSFORMING
                                                       : XsltStylesheetFront::STATE_PASSING)
          << row.what;
      EXPECT_EQ(page.host.loads, row.transforms ? Lines{"0 http://example.com/dir/s.xsl"} : Lines{})
          << row.what;
      EXPECT_EQ(page.host.ended, row.transforms ? Lines{"stop"} : Lines{}) << row.what;
      EXPECT_TRUE(page.reader->IsFinished()) << row.what;
      // Texts that open with "<?x" must start the page with the instruction, whose first 16
      // characters are the question mark, the 14 of xml-stylesheet and a space. The row that opens
      // with its root starts with "<r" instead.
      if (!row.transforms) {
        // The page's builder gets it all, the instruction as a PI.
        EXPECT_EQ(page.host.page.front().substr(0, 16),
                  row.text[2] == u'x' ? "?xml-stylesheet " : "<r")
            << row.what;
        EXPECT_EQ(page.host.page.back(), "end") << row.what;
      }
    }
    // The inner block has ended, so the page and what it owns are destroyed before this check.
    ExpectAllReturned();
  }
}

TEST_F(XsltStylesheetFrontTest, PrologTokensKeepTheirOrderInTheSourceTreeOrOnThePage) {
  {
    FrontPage transforming;
    // Tokens that come before the deciding instruction have to be held until it is known where
    // they go. The comment and the p instruction must then be replayed ahead of it, and the second
    // stylesheet instruction is kept as an ordinary one.
    transforming.Run(
        u"<!--one--><?p a?><?xml-stylesheet type='text/xsl' href='s.xsl#sheet'?>"
        u"<?xml-stylesheet type='text/xsl' href='t.xsl'?><!--two--><r>x</r>");
    // Only the first instruction loads, without its fragment, which names
    // the sheet's element.
    EXPECT_EQ(transforming.host.loads, Lines{"0 http://example.com/dir/s.xsl"});
    // The part after the hash in s.xsl#sheet reaches the engine as the id.
    EXPECT_EQ(transforming.engine.script.made_with_id, "sheet");
    EXPECT_EQ(
        transforming.host.source,
        (Lines{"!one", "?p a", "?xml-stylesheet type='text/xsl' href='s.xsl#sheet'",
               "?xml-stylesheet type='text/xsl' href='t.xsl'", "!two", "<r", "#x", "/r", "end"}));
    // None of the source may leak onto the page.
    EXPECT_TRUE(transforming.host.page.empty());
    FrontPage passing;
    // The same kind of prolog with a CSS sheet: the held tokens go to the page instead, again in
    // their order.
    passing.Run(u"<!--one--><?p a?><?xml-stylesheet type='text/css' href='s.css'?><r/>");
    EXPECT_EQ(passing.host.page,
              (Lines{"!one", "?p a", "?xml-stylesheet type='text/css' href='s.css'", "<r", "end"}));
  }
  ExpectAllReturned();
}

TEST_F(XsltStylesheetFrontTest,
       TheSheetBeforeOrAfterTheDocumentStartsTheRunOnceAndTheMethodPicksTheOutput) {
  struct Row {
    const char* what;
    XsltOutputSpec::Method method;
    const char16_t* media_type;
    bool html_result;
    const char* run_kind;
    const char* output;
  };
  // A media type of text/plain or text/html wins over the method, as the two "forces" rows show.
  // With no method the run starts undecided, and the root of the result picks between html and
  // tree.
  const Row rows[] = {
      {"xml", XsltOutputSpec::METHOD_XML, u"", false, "tokens", "tree"},
      {"html", XsltOutputSpec::METHOD_HTML, u"", false, "text", "html"},
      {"text", XsltOutputSpec::METHOD_TEXT, u"", false, "text", "text"},
      {"text/plain forces text", XsltOutputSpec::METHOD_XML, u"text/plain", false, "text", "text"},
      {"text/html forces html", XsltOutputSpec::METHOD_TEXT, u"text/html", false, "text", "html"},
      {"none, an html root", XsltOutputSpec::METHOD_NONE, u"", true, "undecided", "html"},
      {"none, another root", XsltOutputSpec::METHOD_NONE, u"", false, "undecided", "tree"},
  };
  for (const Row& row : rows) {
    // Both orders must end the same, as the run needs the sheet and the document and may start
    // only when it has the two.
    for (FrontPage::Sheet sheet : {FrontPage::SHEET_FIRST, FrontPage::SHEET_LAST}) {
      {
        FrontPage page;
        page.engine.script.spec.method = row.method;
        page.engine.script.spec.media_type = row.media_type;
        page.engine.script.html_result = row.html_result;
        // With no method, the script has to ask for an output first. The front then chooses by
        // ResultIsHtml and sets the sink before the finishing step writes to it.
        if (row.method == XsltOutputSpec::METHOD_NONE)
          page.engine.script.steps = {XsltTransformation::STEP_CHOOSE_OUTPUT,
                                      XsltTransformation::STEP_FINISHED};
        page.Run(u"<?xml-stylesheet type='text/xsl' href='s.xsl'?><r/>", sheet);
        // One compile, whichever of the sheet and the document came last.
        EXPECT_EQ(page.engine.script.compiled, 1) << row.what;
        EXPECT_EQ(page.engine.script.run_kind, row.run_kind) << row.what;
        EXPECT_EQ(page.host.outputs, Lines{row.output}) << row.what;
        const std::string output = row.output;
        // The whole list is compared, so a source token that strayed onto the page would fail here
        // too.
        EXPECT_EQ(page.host.page, output == "tree" ? Lines{"<result"} : Lines{}) << row.what;
        EXPECT_EQ(page.host.html_text, output == "html" ? "result|" : "") << row.what;
        EXPECT_EQ(page.host.text_text, output == "text" ? "result|" : "") << row.what;
        EXPECT_EQ(page.host.ended, Lines{"stop"}) << row.what;
        // The reader, held until the run ended, has finished.
        EXPECT_TRUE(page.reader->IsFinished()) << row.what;
        EXPECT_FALSE(page.reader->IsFailed()) << row.what;
      }
      ExpectAllReturned();
    }
  }
}

TEST_F(XsltStylesheetFrontTest, ARefusingHostOrAFailingSheetNeverLeavesThePageWaiting) {
  constexpr char16_t TEXT[] = u"<!--c--><?xml-stylesheet type='text/xsl' href='s.xsl'?><r>x</r>";
  {
    // The sheet refused: the document is shown as it is.
    FrontPage refused;
    refused.host.load_answer = -1;
    // No sheet is delivered, because the host turned the load down.
    refused.Run(TEXT, FrontPage::SHEET_NEVER);
    EXPECT_EQ(refused.front->GetState(), XsltStylesheetFront::STATE_PASSING);
    // The comment ahead of the instruction was held, and must still reach the page first.
    EXPECT_EQ(refused.host.page.front(), "!c");
    EXPECT_EQ(refused.host.page.back(), "end");
    EXPECT_TRUE(refused.reader->IsFinished());
    // The host refuses the output: the source is shown and the reader,
    // resumed with failure, does not wait for ever.
    FrontPage no_output;
    no_output.host.output_answer = -1;
    // A fixed method makes the front ask for its output without waiting for the transformation to
    // choose.
    no_output.engine.script.spec.method = XsltOutputSpec::METHOD_XML;
    no_output.Run(TEXT);
    EXPECT_EQ(no_output.host.ended, Lines{"failed, source shown"});
    EXPECT_FALSE(no_output.reader->IsSuspended());
    // The run never took place, so the reader must end as failed and not as finished.
    EXPECT_TRUE(no_output.reader->IsFailed());
    // A sheet that does not compile, and a run that fails.
    FrontPage bad_sheet;
    bad_sheet.engine.script.compiles = false;
    bad_sheet.Run(TEXT);
    EXPECT_EQ(bad_sheet.host.ended, Lines{"failed, source shown"});
    EXPECT_TRUE(bad_sheet.reader->IsFailed());
    FrontPage bad_run;
    // The first step succeeds, so the failure comes when the run is already under way.
    bad_run.engine.script.steps = {XsltTransformation::STEP_AGAIN, XsltTransformation::STEP_FAILED};
    bad_run.Run(TEXT);
    EXPECT_EQ(bad_run.host.ended, Lines{"failed, source shown"});
    EXPECT_FALSE(bad_run.reader->IsSuspended());
    // The document element first and no page builder: the parse fails.
    FrontPage no_builder;
    no_builder.host.output_answer = -1;
    // Without a stylesheet instruction the front needs the page's builder at once, and the refusal
    // has to reach the reader.
    no_builder.Run(u"<r/>");
    EXPECT_TRUE(no_builder.reader->IsFailed());
  }
  ExpectAllReturned();
}

// A host whose sinks only count, so that nothing of the test allocates
// inside a sweep.
class CountingSink : public XmlTokenSink {
 public:
  // Counts tokens of every kind, the end token too, which the total in the sweep relies on.
  Result HandleToken(XmlToken*) override {
    ++tokens;
    return RESULT_CONTINUE;
  }
  int32_t tokens = 0;
};

// Points at a sink inside the host, so the count outlives the receiver.
class CountingReceiver : public XmlTreeReceiver {
 public:
  explicit CountingReceiver(CountingSink* sink) : sink_(sink) {}
  XmlTokenSink* TokenSink() override { return sink_; }
  Status StripSpace(XsltTransformation*) override { return STATUS_OK; }
  Status GetTreeView(XmlTreeView** view) override {
    *view = nullptr;
    return STATUS_NO_MEMORY;
  }

 private:
  CountingSink* sink_;
};

// Accepts the load, but nothing delivers the sheet, so a transforming text sends its tokens to the
// source alone and no run starts. The text outputs can therefore simply refuse.
class SweepHost : public XmlDocumentHost {
 public:
  explicit SweepHost(const UrlHandle& base) : url_(base) {}
  const UrlHandle& GetDocumentUrl() override { return url_; }
  int32_t LoadExternal(int32_t, const UrlHandle&, XmlTokenSink* client) override {
    sheet = client;
    return 0;
  }
  void CancelExternal(XmlTokenSink*) override {}
  int32_t CreateTreeReceiver(Own<XmlTreeReceiver>* out) override {
    *out = MakeOwn<CountingReceiver>(&source);
    // The receiver is allocated inside the sweep and may be missing, so the failure is passed on
    // as a negative answer.
    return *out ? 0 : -2;
  }
  int32_t CreateTreeBuilder(XmlTokenSink** out, int32_t* owned) override {
    *out = &page;
    *owned = 0;
    return 0;
  }
  int32_t CreateReplacementSink(XmlTextSink**, int32_t*) override { return -1; }
  int32_t CreateTextViewSink(XmlTextSink**, int32_t*) override { return -1; }
  void Stop() override {}
  void StopAndTakeTree(Own<XmlTreeReceiver>) override {}

  XmlTokenSink* sheet = nullptr;
  CountingSink source;
  CountingSink page;

 private:
  const UrlHandle& url_;
};

TEST_F(XsltStylesheetFrontTest, OutOfMemoryWhileKeepingOrReplayingTheProlog) {
  // Each text gives 8 tokens: two comments, two instructions, the start of r, its text, its end,
  // and the end of the document.
  static constexpr char16_t PASSING[] =
      u"<!--a--><?p d?><?xml-stylesheet type='text/css' href='s.css' title='t'?><!--b--><r>x</r>";
  static constexpr char16_t TRANSFORMING[] =
      u"<!--a--><?p d?><?xml-stylesheet type='text/xsl' href='s.xsl'?><!--b--><r>x</r>";
  // Fetched before the sweep, so that looking up the address is not among the allocations made to
  // fail. The hosts hold only a reference to it.
  UrlHandle base;
  ASSERT_EQ(UrlModule::Current()->Facade()->GetUrl(&base, u"http://example.com/doc.xml"),
            STATUS_OK);
  // Unlike EngineDouble it records no id, which would allocate a string during the sweep. The
  // script's own steps are allocated once, out here.
  class SweepEngine : public XsltEngine {
   public:
    Status Make(Own<XsltTransformation>* out, XsltTransformationHost* host,
                const uni_char*) override {
      *out = MakeOwn<ScriptedTransformation>(host, &script);
      return *out ? STATUS_OK : STATUS_NO_MEMORY;
    }
    ScriptedTransformation::Script script;
  } engine;
  for (const char16_t* text : {PASSING, TRANSFORMING}) {
    const auto length = static_cast<int32_t>(std::u16string_view(text).size());
    // The body runs repeatedly with allocations made to fail, so everything it uses is built anew
    // each time.
    const uint64_t runs = SweepAllocationFailures([&] {
      SweepHost host(base);
      Own<XsltStylesheetFront> front;
      Own<XmlReader> reader;
      // Giving up early is a proper outcome when memory runs out, as long as all that was made is
      // returned.
      if (XsltStylesheetFront::Make(&front, &host, &engine) != STATUS_OK) return;
      if (XmlReader::Make(&reader, nullptr, nullptr, front.get(), XmlUrl(), XmlReaderServices()) !=
          STATUS_OK)
        return;
      int32_t consumed = 0;
      const Status fed = reader->Feed(text, length, false, &consumed);
      // A reported failure may leave tokens undelivered. When success is reported, the count below
      // must be complete, so a token lost in silence is caught.
      if (fed != STATUS_OK || reader->IsFailed()) return;
      // Whole: every token, the end too, reached the page or the source
      // tree once.
      EXPECT_EQ(host.page.tokens + host.source.tokens, 8);
    });
    // Shows that the sweep really reached several allocations and did not end after the first.
    EXPECT_GT(runs, 5u);
  }
  ExpectAllReturned();
}

}  // namespace
