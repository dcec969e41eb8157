// The markup document's XML host: white-space stripping beside xsltproc's
// strip-space, feed sniffing of a received tree, the text sink's held
// tail, the origin checks of external loads and their redirect hops, and
// an XML page whose style sheet turns it into HTML, or fails and shows its
// source.
#include "core/doctree/xml/document_xml_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/parse/builder/page_document_view.h"
#include "core/doctree/tests/doctree_fixture.h"
#include "core/doctree/xml/whitespace_strip.h"
#include "core/doctree/xml/xslt_stylesheet_front.h"
#include "core/net/http_info.h"
#include "core/security/origin/origin_checker.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_resource.h"
#include "core/xml/testing/xml_xmllint_support.h"
#include "core/xml/views/xml_tree_view.h"
#include "core/xml/xml_names.h"
#include "core/xml/xml_reader.h"
#include "core/xml/xml_token.h"
#include "testing/one_shot_oracle.h"

namespace {

// Adds an origin checker to the URL fixture, since the external-load tests below depend on its
// answers. The checker is a member, so the installed pointer stays valid for as long as the
// fixture does.
class DocumentXmlHostTest : public doctree_test::DoctreeUrlFixture {
 public:
  void InstallModulesBelow() override {
    // The base modules go in first; ASSERT_EQ below would leave only this function, after
    // recording the failure.
    DoctreeUrlFixture::InstallModulesBelow();
    ASSERT_EQ(g_core.InstallModule(OriginChecker::SLOT, &checker_), STATUS_OK);
  }
  // Goes through the current UrlModule, so it works only once the fixture's modules are installed.
  // A failed lookup is recorded without stopping the test, and the handle is returned as GetUrl
  // left it.
  UrlHandle Url(const char16_t* text) {
    UrlHandle url;
    EXPECT_EQ(UrlModule::Current()->Facade()->GetUrl(&url, text), STATUS_OK);
    return url;
  }
  // Dispatches until the queue reports nothing more to do, but 100 messages at most, so that a
  // message which keeps posting itself again cannot hang the test.
  void Pump() {
    for (int i = 0; i < 100 && g_core.Queue()->DispatchNext(1e12); ++i) {
    }
  }
  OriginChecker checker_;
};

// Makes tree text printable for the expectations: null gives an empty string, a line break becomes
// a backslash and n, and each code unit from 128 up becomes one question mark, so a surrogate pair
// shows as two.
std::string Text(const uni_char* text) {
  std::string out;
  for (; text && *text; ++text) {
    if (*text == u'\n')
      out += "\\n";
    else
      out += static_cast<char>(*text < 128 ? *text : '?');
  }
  return out;
}

// Elements as name(children), texts quoted with adjacent ones joined, and
// comments as !; the first level below the root. No recursion.
std::string Dump(const MarkupNode* root) {
  // The root must not be null; callers assert that first. A node that is neither text, element nor
  // comment prints nothing and does not end the current run, so texts on both sides of it are
  // joined.
  std::string out;
  std::string text;
  bool in_text = false;
  auto flush = [&] {
    // The flag, not the length of the text, decides whether a run is written, so a text node with
    // no characters still shows as a pair of quotes.
    if (in_text) out += "'" + text + "' ";
    text.clear();
    in_text = false;
  };
  const MarkupNode* node = root->FirstChildNode();
  while (node) {
    if (node->IsText()) {
      text += Text(node->GetTextData());
      in_text = true;
    } else if (node->IsElement()) {
      flush();
      out += Text(node->GetTagName());
      // Going down skips the climb below: the next round starts at the first child, and the
      // closing parenthesis is written only when the walk leaves the last child.
      if (node->FirstChildNode()) {
        out += "(";
        node = node->FirstChildNode();
        continue;
      }
      out += " ";
    } else if (node->Type() == NODE_TYPE_COMMENT) {
      flush();
      out += "! ";
    }
    // Climbs from a last child until some ancestor has a next sibling, closing one parenthesis a
    // level. For r holding a holding b, b prints "b ", leaving a and then r adds ") " twice, and
    // reaching the root returns "r(a(b ) ) ".
    while (node && !node->NextSiblingNode()) {
      node = node->ParentNode();
      // The comma operator runs the flush before out is copied, so a text still pending at the end
      // is not lost.
      if (node == root || !node) return flush(), out;
      // Text pending inside the parent belongs before its closing parenthesis, hence the flush
      // first.
      flush();
      out += ") ";
    }
    if (node) node = node->NextSiblingNode();
  }
  flush();
  return out;
}

// A detached tree of the text, read by a target-mode builder.
class ParsedTree {
 public:
  // Unchecked, as under an allocation sweep, a failure leaves no root.
  ParsedTree(MarkupDocument* document, const std::u16string& text, bool checked = true) {
    // The reader is given the builder's pointer, so the builder is made first, and the && chain
    // skips the reader when that fails. In the same way nothing is fed to a reader that was not
    // made.
    const bool made = XmlTreeBuilder::Make(&builder_, document, &target_, u"") == STATUS_OK &&
                      XmlReader::Make(&reader_, nullptr, nullptr, builder_.get(), XmlUrl(),
                                      XmlReaderServices()) == STATUS_OK;
    int32_t consumed = 0;
    const bool fed = made &&
                     reader_->Feed(text.data(), static_cast<int32_t>(text.size()), false,
                                   &consumed) == STATUS_OK &&
                     !reader_->IsFailed();
    if (checked) {
      EXPECT_TRUE(fed) << Utf8(text);
    }
  }
  // The delivered tree belongs to this object. The destructor's body runs before the members are
  // destroyed, so the nodes go while the builder and reader still exist.
  ~ParsedTree() {
    if (target_.root) MarkupNode::DeleteSubtree(target_.root);
  }
  MarkupNode* Root() const { return target_.root; }

 private:
  struct Target : XmlBuildTarget {
    // Takes over the finished tree by keeping its pointer; until this is called the root stays
    // null, which is how callers recognise a failed parse.
    Status Deliver(MarkupNode* node) override {
      root = node;
      return STATUS_OK;
    }
    Status NotFound() override { return STATUS_OK; }
    MarkupNode* root = nullptr;
  };
  // Members are destroyed in reverse order: the reader, which holds the builder, goes first, then
  // the builder, which holds the target. Reordering them would leave a pointer to a dead object
  // during destruction.
  Target target_;
  Own<XmlTreeBuilder> builder_;
  Own<XmlReader> reader_;
};

// Strips inside elements with one of the local names ("*": all).
class NameFilter : public WhitespaceStripFilter {
 public:
  explicit NameFilter(std::vector<std::u16string> names) : names_(std::move(names)) {}
  // Compares the local name alone, so the namespace plays no part, and reads a missing local name
  // as an empty string. An empty list strips nowhere.
  bool ShouldStrip(const XmlNsName& name) override {
    const std::u16string local = name.Local() ? name.Local() : u"";
    for (const std::u16string& each : names_) {
      if (each == u"*" || each == local) return true;
    }
    return false;
  }

 private:
  std::vector<std::u16string> names_;
};

TEST_F(DocumentXmlHostTest, StrippingFollowsTheFilterAndXmlSpace) {
  struct Row {
    const char* what;
    const char16_t* text;
    const char* stripped;
  };
  // With a filter for "a", a white-space text goes only if its parent is an a and the nearest
  // xml:space above it is not preserve. In the fourth row the outer a keeps its two spaces, while
  // the inner one, back at default, loses those around b. White space joined to other text counts
  // as part of that text, as in ' x'.
  const Row rows[] = {
      {"inside a both texts go", u"<r><a> <b/> </a></r>", "r(a(b ) ) "},
      {"outside a they stay", u"<r> <b> </b> </r>", "r(' ' b(' ' ) ' ' ) "},
      {"preserve on a keeps them", u"<r><a xml:space='preserve'> <b/> </a></r>",
       "r(a(' ' b ' ' ) ) "},
      {"default inside it strips again",
       u"<r><a xml:space='preserve'> <a xml:space='default'> <b/> </a> </a></r>",
       "r(a(' ' a(b ) ' ' ) ) "},
      {"preserve reaches elements the filter strips further down",
       u"<r><c xml:space='preserve'> <a> <b/> </a> </c></r>", "r(c(' ' a(' ' b ' ' ) ' ' ) ) "},
      {"default does not strip elements the filter keeps",
       u"<r><a xml:space='preserve'> <c xml:space='default'> <b/> </c> </a></r>",
       "r(a(' ' c(' ' b ' ' ) ' ' ) ) "},
      {"the siblings after such an element are stripped",
       u"<r><a><c xml:space='preserve'> </c> <b/> <!--x--> </a></r>", "r(a(c(' ' ) b ! ) ) "},
      {"text that is not white space stays whole", u"<r><a> x <b/>\n</a></r>", "r(a(' x ' b ) ) "},
      {"a run of white space, text and white space keeps its first two",
       u"<r><a> <![CDATA[x]]><!--c--> </a></r>", "r(a(' x' ! ) ) "},
      {"any other value of xml:space changes nothing", u"<r><a xml:space='keep'> <b/> </a></r>",
       "r(a(b ) ) "},
  };
  for (const Row& row : rows) {
    {
      // The tree is built and stripped without a document; both calls take null for it.
      ParsedTree tree(nullptr, row.text);
      ASSERT_NE(tree.Root(), nullptr) << row.what;
      NameFilter filter({u"a"});
      EXPECT_EQ(StripSubtreeWhitespace(nullptr, tree.Root(), &filter), STATUS_OK) << row.what;
      EXPECT_EQ(Dump(tree.Root()), row.stripped) << row.what;
      doctree_test::ExpectLinksAgree(tree.Root());
    }
    // The inner block has ended, so the tree, builder and reader are already destroyed and
    // whatever is still outstanding here was left behind by this row.
    ExpectAllReturned();
  }
}

// An element's own texts follow the filter by its name and the xml:space
// in force where it stands; the texts beside it are left alone.
TEST_F(DocumentXmlHostTest, AnElementsWhitespaceGoesByItsNameAndTheXmlSpaceAboveIt) {
  struct Row {
    const char* what;
    const char16_t* text;
    const char* stripped;
  };
  const Row rows[] = {
      {"its own texts go, its siblings stay", u"<r><a> <b/> </a> </r>", "r(a(b ) ' ' ) "},
      {"an ancestor's preserve keeps them", u"<r xml:space='preserve'><a> <b/> </a></r>",
       "r(a(' ' b ' ' ) ) "},
      {"its own default overrides the ancestor's",
       u"<r xml:space='preserve'><a xml:space='default'> <b/> </a></r>", "r(a(b ) ) "},
      {"a name the filter keeps leaves its texts", u"<r><c> <a> </a> </c></r>",
       "r(c(' ' a ' ' ) ) "},
  };
  for (const Row& row : rows) {
    {
      ParsedTree tree(nullptr, row.text);
      ASSERT_NE(tree.Root(), nullptr) << row.what;
      MarkupNode* r = tree.Root()->FirstChildNode();
      ASSERT_NE(r, nullptr) << row.what;
      // The call under test is made on r's first element child rather than on the root, passing
      // over any text in front of it.
      MarkupNode* element = r->FirstChildNode();
      while (element && !element->IsElement()) element = element->NextSiblingNode();
      ASSERT_NE(element, nullptr) << row.what;
      NameFilter filter({u"a"});
      // Starting in the middle of the tree, the call has to find the xml:space in force from the
      // ancestors. In the second row preserve stands on r, outside the element, and still saves
      // both spaces in a.
      EXPECT_EQ(element->RemoveWhitespaceText(DocumentContext{}, &filter), STATUS_OK) << row.what;
      EXPECT_EQ(Dump(tree.Root()), row.stripped) << row.what;
      doctree_test::ExpectLinksAgree(tree.Root());
    }
    ExpectAllReturned();
  }
}

// xsltproc strips inside an xml:space="preserve" as well, against the
// rule of XSLT 1.0 section 3.4: the table above holds those cases.
TEST_F(DocumentXmlHostTest, StrippingEveryElementEqualsXsltprocStripSpace) {
  const std::vector<std::u16string> documents = {
      u"<r>\n  <a>one</a>\n  <b>  </b>\n  <c> two <d/> </c>\n</r>",
      u"<doc xmlns='urn:x' xmlns:p='urn:p'>\n <p:i>\n  <p:j> </p:j>\n </p:i>\n <k> <l> x</l>"
      u" <m> <n/> </m> </k>\n</doc>",
      u"<r><!-- c --> <?pi x?> <a>\t\n</a>text<b/> </r>",
  };
  // A copy-everything template under strip-space for all elements, so the output differs from the
  // input only by the white space removed.
  const std::string sheet =
      "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
      "<xsl:strip-space elements='*'/><xsl:output method='xml' omit-xml-declaration='yes'/>"
      "<xsl:template match='@*|node()'><xsl:copy><xsl:apply-templates "
      "select='@*|node()'/></xsl:copy>"
      "</xsl:template></xsl:stylesheet>";
  for (const std::u16string& text : documents) {
    {
      nimbo_testing::OneShotOracle xsltproc;
      // A tool that cannot be run fails the test here instead of letting an empty output be
      // compared.
      ASSERT_TRUE(xsltproc.Run(
          {"xsltproc", "{dir}/strip.xsl", "{dir}/doc.xml"},
          std::map<std::string, std::string>{{"strip.xsl", sheet}, {"doc.xml", Utf8(text)}}))
          << xsltproc.Error();
      // Each output byte becomes one code unit, which is right for ASCII only. A document with
      // other characters would need real UTF-8 decoding here, or the two sides would differ.
      std::u16string expected;
      for (char c : xsltproc.Output())
        expected += static_cast<char16_t>(static_cast<unsigned char>(c));
      // The tool's output is parsed but not stripped, so its dump shows the tool's own choices. In
      // the first document, c ends up as "c(' two ' d ) " on both sides: the mixed text stays
      // whole and the blank after d goes.
      ParsedTree theirs(nullptr, expected);
      ParsedTree ours(nullptr, text);
      ASSERT_NE(theirs.Root(), nullptr);
      ASSERT_NE(ours.Root(), nullptr);
      NameFilter all({u"*"});
      ASSERT_EQ(StripSubtreeWhitespace(nullptr, ours.Root(), &all), STATUS_OK);
      // xsltproc's output ends with a line break after the element.
      std::string wanted = Dump(theirs.Root());
      // The dumps hold names, texts and comments, so differences in attributes or in how
      // namespaces are declared do not show here.
      EXPECT_EQ(Dump(ours.Root()), wanted) << Utf8(text);
    }
    ExpectAllReturned();
  }
}

TEST_F(DocumentXmlHostTest, StrippingAHundredThousandDeepTreeDoesNotRecurse) {
  constexpr int32_t DEPTH = 100000;
  {
    // p strips and div keeps, level after level; a white-space text before
    // the child at two levels of every 500 (each removal walks the
    // ancestors for their end tags).
    MarkupNode* root = MarkupNode::Create();
    ASSERT_NE(root, nullptr);
    MarkupNode* deepest = root;
    for (int32_t i = 0; i < DEPTH; ++i) {
      // Even levels are p and odd levels are div, the root's child being level 0.
      MarkupNode* e = Element(i % 2 ? HTML_ELEMENT_DIV : HTML_ELEMENT_P, XML_NS_INDEX_HTML);
      ASSERT_NE(e, nullptr);
      e->TreeNode::AppendTo(deepest);
      // Remainder 0 always falls on an even level and remainder 1 on an odd one, so each run of
      // 500 levels puts one space in a p, which must go, and one in a div, which must stay.
      if (i % 500 < 2) {
        MarkupNode* space = MarkupNode::CreateTextNode(nullptr, u" ", 1, false, false, false);
        ASSERT_NE(space, nullptr);
        // The space is appended before the next round appends the child element to the same
        // parent, which puts it in front of that child.
        space->TreeNode::AppendTo(e);
      }
      deepest = e;
    }
    NameFilter p({u"p"});
    EXPECT_EQ(StripSubtreeWhitespace(nullptr, root, &p), STATUS_OK);
    int32_t texts = 0;
    // Visits the whole tree in a loop, since a recursive check would itself run out of stack at
    // this depth.
    for (TreeNode* node = root; node; node = node->Next()) {
      const auto* markup = static_cast<MarkupNode*>(node);
      if (markup->IsText()) {
        ++texts;
        EXPECT_EQ(markup->ParentNode()->Type(), HTML_ELEMENT_DIV);
      }
    }
    // Of the 400 spaces put in, the 200 under div are left: 100000 / 500. The count catches a
    // strip that removes too much, the parent check above one that removes too little.
    EXPECT_EQ(texts, DEPTH / 500);
    // No ParsedTree owns these nodes, so they are deleted by hand, before the check that
    // everything was returned.
    MarkupNode::DeleteSubtree(root);
  }
  ExpectAllReturned();
}

TEST_F(DocumentXmlHostTest, StrippingUnderAllocationFailuresLeavesAConsistentTree) {
  std::u16string text;
  // Ten nested pairs switch between preserve and default at every level, so the strip has to
  // change its state going down and again coming back up.
  for (int i = 0; i < 10; ++i) text += u"<a xml:space='preserve'> <b xml:space='default'> ";
  for (int i = 0; i < 10; ++i) text += u"</b> </a> ";
  // The text and the filter are built outside the sweep, so their own allocations are not among
  // those made to fail.
  NameFilter all({u"*"});
  const uint64_t failed = SweepAllocationFailures([&] {
    {
      ParsedTree tree(nullptr, text, false);
      // When the failure hit the parse there is no tree to strip, and this round ends here.
      if (!tree.Root()) return;
      const Status stripped = StripSubtreeWhitespace(nullptr, tree.Root(), &all);
      // Both outcomes are right, depending on where the failure fell. After running out of memory
      // the tree may be only partly stripped, but its links must still agree.
      EXPECT_TRUE(stripped == STATUS_OK || stripped == STATUS_NO_MEMORY);
      doctree_test::ExpectLinksAgree(tree.Root());
    }
    ExpectAllReturned();
  });
  // Without this, a sweep that never made an allocation fail would pass without testing anything.
  EXPECT_GT(failed, 0u);
}

// A received tree through the host's receiver, read from the text.
struct Received {
  // Feeds the whole text through the receiver's token sink, which leaves the built tree with the
  // host as its SourceTree. The checks are non-fatal, as fatal ones cannot be used in a
  // constructor, so tests assert on the tree afterwards.
  Received(MarkupDocument* /*document*/, DocumentXmlHost* host, const std::u16string& text) {
    EXPECT_EQ(host->CreateTreeReceiver(&receiver), 0);
    EXPECT_EQ(XmlReader::Make(&reader, nullptr, nullptr, receiver->TokenSink(), XmlUrl(),
                              XmlReaderServices()),
              STATUS_OK);
    int32_t consumed = 0;
    EXPECT_EQ(reader->Feed(text.data(), static_cast<int32_t>(text.size()), false, &consumed),
              STATUS_OK);
  }
  // Declared before the reader so that it is destroyed after it: the reader holds this receiver's
  // token sink.
  Own<XmlTreeReceiver> receiver;
  Own<XmlReader> reader;
};

TEST_F(DocumentXmlHostTest, AReceivedTreeIsSniffedAsAFeed) {
  struct Row {
    const char16_t* text;
    int32_t feed;
  };
  // The root's name alone does not decide. The two RDF rows differ in the RSS default namespace
  // and give 1 and 2, and feed without an Atom namespace gives 0. Upper case matches too, and a
  // comment before the root is passed over.
  const Row rows[] = {
      {u"<rss version='2.0'><channel><title>t</title></channel></rss>", 2},
      {u"<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><item/></rdf:RDF>", 1},
      {u"<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#' "
       u"xmlns='http://purl.org/rss/1.0/'>"
       u"<channel/></rdf:RDF>",
       2},
      {u"<feed xmlns='http://www.w3.org/2005/Atom'><title>t</title></feed>", 2},
      {u"<feed xmlns='http://purl.org/atom/ns#' version='0.3'/>", 2},
      {u"<feed><entry/></feed>", 0},
      {u"<!--x--><RSS><CHANNEL/></RSS>", 2},
      {u"<doc/>", 0},
      // A leading part of a keyword is taken for it.
      {u"<r/>", 1},
      {u"<rs><chan/></rs>", 2},
      {u"<fee xmlns='http://www.w3.org/2005/Atom'/>", 2},
      {u"<rssx><channel/></rssx>", 0},
  };
  for (const Row& row : rows) {
    {
      MarkupDocument document(nullptr, nullptr, nullptr, nullptr);
      DocumentXmlHost host(&document, nullptr);
      Received received(&document, &host, row.text);
      ASSERT_NE(host.SourceTree(), nullptr) << Utf8(row.text);
      // The state is checked twice, as the document recorded it on receipt and as computed afresh
      // from the host's tree, so the two cannot drift apart.
      EXPECT_EQ(document.FeedState(), row.feed) << Utf8(row.text);
      EXPECT_EQ(SniffFeedState(host.SourceTree()), row.feed) << Utf8(row.text);
    }
    ExpectAllReturned();
  }
}

TEST_F(DocumentXmlHostTest, AReceivedTreeIsReadThroughAViewWithItsDoctype) {
  {
    MarkupDocument document(nullptr, nullptr, nullptr, nullptr);
    DocumentXmlHost host(&document, nullptr);
    // A second receiver of the same host, which is never fed, so it has no tree to give a view of.
    Own<XmlTreeReceiver> early;
    ASSERT_EQ(host.CreateTreeReceiver(&early), 0);
    XmlTreeView* view = nullptr;
    // Nothing built yet.
    EXPECT_EQ(early->GetTreeView(&view), STATUS_NO_MEMORY);
    EXPECT_EQ(view, nullptr);
    Received received(&document, &host,
                      u"<?xml version='1.0'?><!DOCTYPE r SYSTEM 'r.dtd'><r><a>t</a></r>");
    ASSERT_EQ(received.receiver->GetTreeView(&view), STATUS_OK);
    ASSERT_NE(view, nullptr);
    XmlTreeView* again = nullptr;
    // Asking again gives the same view, so it is kept by the receiver and callers must not delete
    // it.
    ASSERT_EQ(received.receiver->GetTreeView(&again), STATUS_OK);
    EXPECT_EQ(again, view);
  }
  ExpectAllReturned();
}

TEST_F(DocumentXmlHostTest, TheTextSinkHoldsWhatTheDocumentDidNotConsume) {
  {
    DocumentLoadInfo info;
    info.content_kind = CONTENT_HTML;
    MarkupDocument document(nullptr, nullptr, nullptr, nullptr);
    document.SetLoadInfo(info);
    DocumentXmlHost host(&document, nullptr);
    XmlTextSink* sink = nullptr;
    // Starts at 1 so that the 0 expected below can only come from the call. It tells the caller
    // that the sink is not the caller's to free.
    int32_t owned = 1;
    ASSERT_EQ(host.CreateReplacementSink(&sink, &owned), 0);
    EXPECT_EQ(owned, 0);
    ASSERT_TRUE(document.HasReplacementHandler());
    // The cast relies on the host handing out a DocumentTextSink here; Held, Run and IsFinished
    // are reached through that type.
    auto* text = static_cast<DocumentTextSink*>(sink);
    // The tag cut at the end waits for the rest.
    ASSERT_EQ(sink->Write(u"<p>one</p><sp"), STATUS_OK);
    EXPECT_EQ(text->Held(), 3);
    ASSERT_EQ(sink->Write(u"an>two</span>"), STATUS_OK);
    EXPECT_EQ(text->Held(), 0);
    // Nothing held: the end reaches the document with the next run.
    ASSERT_EQ(sink->Finish(), STATUS_OK);
    EXPECT_FALSE(text->IsFinished());
    EXPECT_FALSE(document.IsComplete());
    EXPECT_EQ(text->Run(), 3);
    EXPECT_TRUE(text->IsFinished());
    EXPECT_TRUE(document.IsComplete());
    MarkupNode* body = document.GetBodyElement();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(Dump(body), "p('one' ) span('two' ) ");
  }
  ExpectAllReturned();
}

// Makes readers that load nothing, and keeps what it was asked.
class StarterDouble : public XmlLoadStarter {
 public:
  // Notes the address, without its fragment, and the client before anything can fail, so started
  // and clients also list loads that were then refused. The second address is ignored.
  int32_t StartLoad(const UrlHandle& url, const UrlHandle&, XmlTokenSink* client,
                    XmlReaderObserver* observer, Own<XmlReader>* reader) override {
    UniString name;
    EXPECT_EQ(url.CopyUniStringAttribute(URL_USTR_NAME_NO_FRAGMENT, &name), STATUS_OK);
    started.push_back(Utf8(std::u16string(name.CStr() ? name.CStr() : u"")));
    clients.push_back(client);
    // A non-zero answer returns before a reader is made, so readers can be shorter than the other
    // two lists and the indexes then no longer match.
    if (answer != 0) return answer;
    const Status made =
        XmlReader::Make(reader, observer, nullptr, client, XmlUrl(), XmlReaderServices());
    readers.push_back(reader->get());
    return made == STATUS_OK ? 0 : -2;
  }
  std::vector<std::string> started;
  // Plain pointers to readers that the caller owns through its Own; they tell loads apart and are
  // good only while their load exists.
  std::vector<XmlReader*> readers;
  std::vector<XmlTokenSink*> clients;
  int32_t answer = 0;
};

class NullSink : public XmlTokenSink {
 public:
  // Ignores every token. The tests use such a sink only as the identity of a client.
  Result HandleToken(XmlToken*) override { return RESULT_CONTINUE; }
};

// An XML document at the URL, as far as its host is concerned.
struct XmlDocumentAt {
  XmlDocumentAt(DocumentXmlHostTest* test, const char16_t* url) : host(&document, &starter) {
    DocumentLoadInfo info;
    info.content_kind = CONTENT_XML;
    document.SetLoadInfo(info);
    bool needs_more = false;
    // An empty load gives the document its address, which the origin check compares against,
    // without any content.
    document.LoadData(test->Url(url), u"", 0, &needs_more, true, 0);
  }
  MarkupDocument document{nullptr, nullptr, nullptr, nullptr};
  StarterDouble starter;
  // Declared last because it is built from the addresses of the document and the starter, and so
  // that it is destroyed while both still exist.
  DocumentXmlHost host;
};

TEST_F(DocumentXmlHostTest, ExternalLoadsPassTheOriginCheckOfTheirKind) {
  struct Row {
    const char16_t* document;
    int32_t kind;
    const char16_t* url;
    int32_t answer;
  };
  // Port 81 against the default port, https against http and another host are each enough to be
  // refused. A data: address passes for a transformation document, and a file: sheet passes from a
  // file: document but not from an http: one.
  const Row rows[] = {
      {u"http://example.com/d.xml", XML_LOAD_STYLE_SHEET, u"http://example.com/s.xsl", 0},
      {u"http://example.com/d.xml", XML_LOAD_IMPORTED_SHEET, u"http://example.com:81/s.xsl", -1},
      {u"http://example.com/d.xml", XML_LOAD_INCLUDED_SHEET, u"https://example.com/s.xsl", -1},
      {u"http://example.com/d.xml", XML_LOAD_TRANSFORMATION_DOCUMENT, u"http://other.example/x.xml",
       -1},
      {u"http://example.com/d.xml", XML_LOAD_TRANSFORMATION_DOCUMENT, u"data:text/xml,<r/>", 0},
      {u"http://example.com/d.xml", XML_LOAD_STYLE_SHEET, u"javascript:'<r/>'", -1},
      {u"http://example.com/d.xml", XML_LOAD_STYLE_SHEET, u"nimbo:blank", -1},
      {u"http://example.com/d.xml", XML_LOAD_STYLE_SHEET, u"file:///etc/passwd", -1},
      {u"file:///tmp/d.xml", XML_LOAD_STYLE_SHEET, u"file:///tmp/s.xsl", 0},
  };
  for (const Row& row : rows) {
    {
      NullSink client;
      XmlDocumentAt at(this, row.document);
      EXPECT_EQ(at.host.LoadExternal(row.kind, Url(row.url), &client), row.answer) << Utf8(row.url);
      // A refused load must leave no trace: the host does not count it and the starter is never
      // asked, so the check has to come before the start.
      EXPECT_EQ(at.host.CountLoads(), row.answer == 0 ? 1 : 0) << Utf8(row.url);
      EXPECT_EQ(at.starter.started.size(), row.answer == 0 ? 1u : 0u) << Utf8(row.url);
    }
    ExpectAllReturned();
  }
}

TEST_F(DocumentXmlHostTest, EveryRedirectHopIsCheckedAndCancellingTakesTheFirstLoadOfTheClient) {
  {
    NullSink client;
    NullSink other;
    XmlDocumentAt at(this, u"http://example.com/d.xml");
    const UrlHandle sheet = Url(u"http://example.com/s.xsl");
    const UrlHandle moved = Url(u"http://example.com/moved.xsl");
    const UrlHandle away = Url(u"http://other.example/s.xsl");
    // Two loads with the same address and client, so only their order tells them apart: readers[0]
    // belongs to the style sheet, readers[1] to the transformation document.
    ASSERT_EQ(at.host.LoadExternal(XML_LOAD_STYLE_SHEET, sheet, &client), 0);
    ASSERT_EQ(at.host.LoadExternal(XML_LOAD_TRANSFORMATION_DOCUMENT, sheet, &client), 0);
    ASSERT_EQ(at.host.CountLoads(), 2);
    ASSERT_EQ(at.starter.readers.size(), 2u);
    // Redirect targets live in the responses' records.
    SetUrlHttpInfoFactory(&MakeUrlHttpInfo);
    for (const UrlHandle* url : {&sheet, &moved, &away})
      ASSERT_NE(url->EnsureResource()->EnsureHttpInfo(), nullptr);
    // The first hop stays in the origin: it passes.
    ASSERT_EQ(sheet.EnsureResource()->SetUrlAttribute(URL_URL_REDIRECT, moved), STATUS_OK);
    EXPECT_TRUE(at.host.IsRedirectAllowed(at.starter.readers[0]));
    // The second leaves it: refused there, the load standing at the first.
    ASSERT_EQ(moved.EnsureResource()->SetUrlAttribute(URL_URL_REDIRECT, away), STATUS_OK);
    // This load has not been asked before, so it follows the chain from the sheet: moved passes as
    // the same origin, then away is refused as another host.
    EXPECT_FALSE(at.host.IsRedirectAllowed(at.starter.readers[1]));
    // A load built directly on the host, because its Url shows how far the hops were followed.
    XmlExternalLoad load(&at.host, XML_LOAD_STYLE_SHEET, sheet, &client);
    EXPECT_FALSE(load.IsRedirectAllowed());
    EXPECT_EQ(load.Url().Record(), moved.Record());
    // A reader of no load is refused.
    EXPECT_FALSE(at.host.IsRedirectAllowed(nullptr));
    // A client without a load changes nothing; the client's loads go one a
    // call, the first first.
    at.host.CancelExternal(&other);
    EXPECT_EQ(at.host.CountLoads(), 2);
    at.host.CancelExternal(&client);
    ASSERT_EQ(at.host.CountLoads(), 1);
    EXPECT_FALSE(at.host.IsRedirectAllowed(at.starter.readers[0]));
    at.host.CancelExternal(&client);
    EXPECT_EQ(at.host.CountLoads(), 0);
    // Clears the redirects while the handles are still in scope, so that no record goes on
    // referring to another once the block ends.
    ASSERT_EQ(moved.EnsureResource()->SetUrlAttribute(URL_URL_REDIRECT, UrlHandle()), STATUS_OK);
    ASSERT_EQ(sheet.EnsureResource()->SetUrlAttribute(URL_URL_REDIRECT, UrlHandle()), STATUS_OK);
  }
  // The factory is set for the whole process, so it is taken out again before later tests run.
  SetUrlHttpInfoFactory(nullptr);
  ExpectAllReturned();
}

// A transformation whose sheet arrives with its end token and whose run
// writes its markup to the HTML route at once, or fails.
class OneStepTransformation : public XsltTransformation, public XmlTokenSink {
 public:
  // One object plays both the transformation and the sink its sheet is read into. Only the end
  // token matters, so a test can finish the sheet without supplying any content.
  OneStepTransformation(XsltTransformationHost* host, bool fails) : host_(host), fails_(fails) {}
  Result HandleToken(XmlToken* token) override {
    if (token->Kind() == XML_TOKEN_END) host_->OnSheetLoaded();
    return RESULT_CONTINUE;
  }
  bool ShouldStrip(const XmlNsName&) override { return true; }
  XmlTokenSink* SheetSink() override { return this; }
  Status Compile(XsltOutputSpec* spec) override {
    spec->method = XsltOutputSpec::METHOD_HTML;
    // Asks for the source's white space to be stripped, and ShouldStrip above agrees for every
    // element name.
    spec->strips_space = true;
    return STATUS_OK;
  }
  // Succeeds only if the source tree has been built; the view stays with its receiver and is not
  // kept here.
  Status StartRun(XmlTreeReceiver* source, RunKind) override {
    XmlTreeView* view = nullptr;
    return source->GetTreeView(&view);
  }
  int32_t Step() override {
    // Fails before writing anything, so that the page has only its source to show.
    if (fails_) return STEP_FAILED;
    if (text_) {
      // The writes are cut in the middle of a paragraph, so the result is right only if the sink
      // carries the parse over from one to the next.
      EXPECT_EQ(text_->Write(u"<p>made</p><p>by the"), STATUS_OK);
      EXPECT_EQ(text_->Write(u" sheet</p>"), STATUS_OK);
      EXPECT_EQ(text_->Finish(), STATUS_OK);
    }
    return STEP_FINISHED;
  }
  bool ResultIsHtml() override { return true; }
  void SetTokenOutput(XmlTokenSink*) override {}
  void SetTextOutput(XmlTextSink* sink, bool) override { text_ = sink; }
  void EndRun() override {}

 private:
  XsltTransformationHost* host_;
  bool fails_;
  XmlTextSink* text_ = nullptr;
};

class OneStepEngine : public XsltEngine {
 public:
  Status Make(Own<XsltTransformation>* out, XsltTransformationHost* host,
              const uni_char*) override {
    *out = MakeOwn<OneStepTransformation>(host, fails);
    return *out ? STATUS_OK : STATUS_NO_MEMORY;
  }
  // Copied into each transformation when it is made, so it must be set before the document loads
  // its style sheet.
  bool fails = false;
};

TEST_F(DocumentXmlHostTest, AnXmlPageWithAStyleSheetShowsItsTransformationOrItsSource) {
  for (const bool fails : {false, true}) {
    {
      DocumentLoadInfo info;
      info.content_kind = CONTENT_XML;
      MarkupDocument document(nullptr, nullptr, nullptr, nullptr);
      document.SetLoadInfo(info);
      OneStepEngine engine;
      engine.fails = fails;
      StarterDouble starter;
      // The services have to be in place before LoadData, which meets the xml-stylesheet
      // instruction and starts the sheet's load at once.
      document.SetXmlServices(&engine, &starter);
      const UrlHandle url = Url(u"http://example.com/dir/page.xml");
      const std::u16string text =
          u"<?xml-stylesheet type='text/xsl' href='s.xsl'?>\n<r>\n <a>source</a>\n</r>";
      bool needs_more = false;
      document.LoadData(url, text.data(), static_cast<int32_t>(text.size()), &needs_more, false, 0);
      // The relative s.xsl is resolved against the page's directory. Comparing the whole list also
      // proves that exactly one load was started.
      ASSERT_EQ(starter.started, std::vector<std::string>{"http://example.com/dir/s.xsl"}) << fails;
      // The starter's reader loads nothing, so the end of the sheet is delivered by hand to the
      // client the document registered.
      XmlToken end;
      end.SetKind(XML_TOKEN_END);
      starter.clients[0]->HandleToken(&end);
      Pump();
      // Completion may take further empty loads and queued messages. Four rounds at most, so a
      // page that never completes fails the checks below instead of looping.
      for (int i = 0; i < 4 && !document.IsComplete(); ++i) {
        document.LoadData(url, u"", 0, &needs_more, false, 0);
        Pump();
      }
      ASSERT_NE(document.Root(), nullptr);
      if (fails) {
        // The source tree as received, its white space stripped.
        EXPECT_EQ(Dump(document.Root()), "r(a('source' ) ) ");
      } else {
        MarkupNode* body = document.GetBodyElement();
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(Dump(body), "p('made' ) p('by the sheet' ) ");
      }
    }
    ExpectAllReturned();
  }
}

}  // namespace
