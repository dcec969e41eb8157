// Origin checks over URLs the URL module makes, with runtime and document
// doubles standing in for the script and page layers, and the location
// pattern compiled by the core's own regular expressions as the
// composition does.
#include "core/security/origin/origin_checker.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/base/console/console_module.h"
#include "core/base/testing/core_fixture.h"
#include "core/net/http_info.h"
#include "core/script/regexp/simple_regexp.h"
#include "core/url/model/url_host.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/url_module.h"
#include "testing/nginx_peer.h"
#include "testing/one_shot_oracle.h"
#include "testing/test_peer.h"

namespace {

// Puts pairs of parties to one OriginChecker and compares its verdict with tables, with a rule run
// in Python and with what headless chromium's script could reach. The fixture starts the core with
// the console, URL and checker modules; its helpers make URL handles, tie a fake runtime to a fake
// document, and pass two OriginInfo values to the checker. The doubles are plain fields that a
// test changes between calls, and they keep what the checker writes back: an adopted address and
// requested domains. They are linked by raw pointers, so they must outlive the checks that use
// them.
class SimplePattern final : public OriginPattern {
 public:
  bool Matches(std::u16string_view text) const override {
    SimpleRegExpResult result;
    // A match at position 0 counts, a negative start means none was found, and an expression that
    // fails to run is reported as no match rather than as an error.
    return expression.Match(text, &result).IsOk() && result.start >= 0;
  }
  SimpleRegExp expression;
};

// The result is handed over only once the expression has compiled; on either failure *out keeps
// its old value and the half-made pattern is dropped with its owner.
Status CompileSimple(std::u16string_view pattern, Own<OriginPattern>* out) {
  Own<SimplePattern> made = MakeOwn<SimplePattern>();
  if (!made) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(made->expression.Compile(pattern, SimpleRegExpOptions{0, 0, 0}));
  *out = std::move(made);
  return STATUS_OK;
}

// Runtime and document point at each other, so one of the two has to be named before it is
// defined.
class FakeDocument;

class FakeRuntime final : public OriginRuntime {
 public:
  UrlHandle Url() const override { return url; }
  std::u16string_view Domain() const override { return domain; }
  bool DomainSetByScript() const override { return domain_set; }
  OriginDocument* Document() const override;
  // Only notes the request: domain and domain_set stay as they were, so a check that asks for a
  // new domain does not change the outcome of the next one through this double.
  void SetDomain(std::u16string_view text) override { domain_requests.emplace_back(text); }

  UrlHandle url;
  std::u16string domain;
  bool domain_set = false;
  FakeDocument* document = nullptr;
  std::vector<std::u16string> domain_requests;
};

class FakeDocument final : public OriginDocument {
 public:
  UrlHandle Url() const override { return url; }
  OriginRuntime* Runtime() const override { return runtime; }
  OriginDocument* ParentDocument() const override { return parent; }
  OriginDocument* OpenerDocument() const override { return opener; }
  UrlHandle OpenerUrl() const override { return opener_url; }
  UrlHandle NavigationUrl() const override { return navigation; }
  // Changes the document alone; the url field of its runtime keeps the address that Window gave
  // it.
  void AdoptUrl(const UrlHandle& taken) override { url = taken; }

  UrlHandle url;
  FakeRuntime* runtime = nullptr;
  FakeDocument* parent = nullptr;
  FakeDocument* opener = nullptr;
  UrlHandle opener_url;
  UrlHandle navigation;
};

// Defined down here because turning a FakeDocument pointer into an OriginDocument pointer needs
// the complete class.
OriginDocument* FakeRuntime::Document() const { return document; }

class OriginCheckerTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    // Both hooks are set through free functions and not on the fixture's modules, so they would
    // stay set after the test; TearDown takes them back.
    SetOriginPatternCompiler(&CompileSimple);
    SetUrlHttpInfoFactory(&MakeUrlHttpInfo);
    ASSERT_EQ(g_core.InstallModule(ConsoleModule::SLOT, &console_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(UrlModule::SLOT, &urls_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(OriginChecker::SLOT, &checker_), STATUS_OK);
    ASSERT_EQ(InitCore(), STATUS_OK);
    // Code that looks the checker up through Current must meet the same object, and so the same
    // state, that the tests call directly.
    ASSERT_EQ(OriginChecker::Current(), &checker_);
  }
  void TearDown() override {
    // The compiler is taken back before the core goes down and the HTTP info factory only after
    // it.
    SetOriginPatternCompiler(nullptr);
    CoreFixture::TearDown();
    SetUrlHttpInfoFactory(nullptr);
  }

  // A name that cannot be resolved is noted as a failure, but the test goes on with the handle as
  // it is. Two calls with one name give handles on the same record, so what is set through one
  // shows through the other.
  UrlHandle Url(const char* name) {
    UrlHandle url;
    EXPECT_EQ(urls_.Facade()->GetUrlNarrow(&url, name), STATUS_OK) << name;
    return url;
  }
  // A window showing the URL, its document and runtime linked both ways.
  void Window(FakeRuntime& runtime, FakeDocument& document, const char* name,
              const char16_t* domain = nullptr) {
    document.url = Url(name);
    document.runtime = &runtime;
    runtime.url = document.url;
    runtime.document = &document;
    // The host comes back as a plain attribute value and has to be cast. It may be null for an
    // address without a host, in which case the domain is left empty.
    const auto* host = reinterpret_cast<UrlHost*>(document.url.GetOtherAttribute(URL_PTR_HOST));
    runtime.domain = domain ? domain : host ? host->GetHostName() : u"";
    runtime.domain_set = domain != nullptr;
  }
  bool Check(int kind, const OriginInfo& source, const OriginInfo& target,
             Status expected = STATUS_OK) {
    // Starts as true so that a refusal has to be written by the checker; a call that left the
    // value alone would fail the tests that expect false.
    bool allowed = true;
    EXPECT_EQ(checker_.Check(kind, source, target, &allowed), expected);
    return allowed;
  }
  bool SameUrls(const char* a, const char* b) {
    // The handles are named locals because OriginInfo is given their addresses, which must stay
    // valid until Check returns.
    const UrlHandle x = Url(a), y = Url(b);
    return Check(ORIGIN_CHECK_SAME_ORIGIN, OriginInfo::FromUrl(&x), OriginInfo::FromUrl(&y));
  }

  // The core is given the addresses of these members, so they must live until its teardown is
  // over. The test framework destroys the fixture only after TearDown, which keeps that order.
  ConsoleModule console_;
  UrlModule urls_;
  OriginChecker checker_;
};

TEST_F(OriginCheckerTest, UrlsShareAnOriginByTypePortAndHost) {
  const struct {
    const char* a;
    const char* b;
    bool same;
  } rows[] = {
      {"http://a.example/", "http://a.example:80/x", true},
      {"https://a.example:443/x", "https://a.example/y", true},
      {"ftp://a.example:21/", "ftp://a.example/", true},
      {"https://a.example/", "http://a.example/", false},
      {"http://a.example:8080/", "http://a.example/", false},
      {"http://a.example/", "http://b.example/", false},
      {"http://sub.a.example/", "http://a.example/", false},
      // Each data: document is an origin of its own.
      {"data:text/html,x", "data:text/html,x", false},
      {"http://a.example/", "data:text/html,x", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.a) + " " + row.b);
    EXPECT_EQ(SameUrls(row.a, row.b), row.same);
    // The rule has to be symmetric for these addresses, so each row is also asked the other way
    // round.
    EXPECT_EQ(SameUrls(row.b, row.a), row.same);
  }
}

// The web's own rule, written from the HTML standard's definition of a
// tuple origin (scheme, host, port, a missing port being the scheme's
// default), run by python3 over pairs of URLs: the checker agrees on every
// pair of network URLs.
TEST_F(OriginCheckerTest, NetworkUrlsAgreeWithTheWebsOwnRule) {
  // Only http, https and ftp may be listed: the script's DEFAULT table has no other scheme, and an
  // address of another one without a port would end it with a KeyError.
  const std::vector<std::string> urls = {
      "http://a.example/",    "http://a.example:80/x",   "http://a.example:8080/",
      "https://a.example/",   "https://a.example:443/y", "https://a.example:8443/",
      "http://b.example/",    "http://sub.a.example/",   "ftp://a.example/",
      "ftp://a.example:21/z", "http://127.0.0.1/",       "http://127.0.0.1:81/",
  };
  const std::string script =
      "import sys, urllib.parse\n"
      "DEFAULT = {'http': 80, 'https': 443, 'ftp': 21}\n"
      "def origin(u):\n"
      "    p = urllib.parse.urlsplit(u)\n"
      "    return (p.scheme, p.hostname, p.port or DEFAULT[p.scheme])\n"
      "urls = sys.argv[2:]\n"
      "for a in urls:\n"
      "    print(''.join('1' if origin(a) == origin(b) else '0' for b in urls))\n";
  nimbo_testing::OneShotOracle python;
  ASSERT_TRUE(python.RunPython(script, {}, urls)) << python.Error();
  std::vector<std::string> oracle;
  // Cuts the output at its newlines; text after the last newline would be dropped, and the count
  // below then shows a missing row before the loops index into the rows.
  for (size_t at = 0; at < python.Output().size();) {
    const size_t end = python.Output().find('\n', at);
    if (end == std::string::npos) break;
    oracle.push_back(python.Output().substr(at, end - at));
    at = end + 1;
  }
  ASSERT_EQ(oracle.size(), urls.size());
  for (size_t a = 0; a < urls.size(); ++a) {
    for (size_t b = 0; b < urls.size(); ++b) {
      EXPECT_EQ(SameUrls(urls[a].c_str(), urls[b].c_str()), oracle[a][b] == '1')
          << urls[a] << " " << urls[b];
    }
  }
}

// A frame of the page's own server, telling its parent it loaded, after
// setting its domain to "a.test" when asked to.
constexpr char FRAME_PAGE[] =
    "<!doctype html><script>if (location.search == '?set') document.domain = 'a.test';"
    "parent.postMessage(location.href, '*');</script><body>frame</body>";

// The top page: once it and every frame have loaded, whether its script
// could reach each frame's document, one digit a frame, in a pre element.
std::string TopPage(const std::vector<std::string>& frames, bool set_domain) {
  std::string page = "<!doctype html><html><body><script>";
  // This runs before the frames are parsed. The page is served from a.test already, but in a
  // browser the assignment still counts: it marks the domain as set and takes the port out of the
  // comparison.
  if (set_domain) page += "document.domain = 'a.test';";
  // The report waits for the page's load event and for one message from each frame, in whichever
  // order they come, and the check for an existing results element keeps it from being written
  // twice. Messages pass between origins, so unreachable frames are counted too; touching the
  // document of such a frame throws, and the catch turns that into 0.
  page += "var heard = 0, loaded = false, count = " + std::to_string(frames.size()) +
          ";\n"
          "function report() {\n"
          "  if (!loaded || heard < count || document.getElementById('results')) return;\n"
          "  var out = '';\n"
          "  for (var i = 0; i < count; i++) {\n"
          "    var reached = 0;\n"
          "    try { reached = document.getElementById('f' + i).contentWindow.document.body ? 1 : "
          "0; }\n"
          "    catch (e) { reached = 0; }\n"
          "    out += reached;\n"
          "  }\n"
          "  var pre = document.createElement('pre'); pre.id = 'results'; pre.textContent = out;\n"
          "  document.body.appendChild(pre);\n"
          "}\n"
          "window.addEventListener('message', function() { heard++; report(); });\n"
          "window.addEventListener('load', function() { loaded = true; report(); });\n"
          "</script>";
  // The ids run from f0 in the order of the list, so digit i of the report belongs to frames[i].
  for (size_t i = 0; i < frames.size(); ++i) {
    page += "<iframe id=f" + std::to_string(i) + " src='" + frames[i] + "'></iframe>";
  }
  return page + "</body></html>";
}

// What headless chromium's script could reach from the top page of the
// URL: a digit a frame, or "" with the error.
std::string ChromiumReaches(const std::string& top, std::string* error) {
  nimbo_testing::OneShotOracle chromium;
  std::vector<std::string> argv = {"/usr/bin/chromium", "--headless"};
  // Chromium refuses to start as root with its sandbox on, which is the usual case in a container;
  // for other users the sandbox stays.
  if (geteuid() == 0) argv.push_back("--no-sandbox");
  // The resolver rule sends all names under .test to this machine, so no DNS is needed. The
  // virtual time budget lets scripts and frames finish before the page is dumped.
  for (const char* flag :
       {"--disable-gpu", "--no-first-run", "--disable-background-networking",
        "--disable-component-update", "--disable-sync", "--virtual-time-budget=10000",
        "--host-resolver-rules=MAP *.test 127.0.0.1"}) {
    argv.push_back(flag);
  }
  argv.push_back("--user-data-dir={dir}/profile");
  // Prints the document as it stands after the scripts have run, which is how the added pre
  // element gets into the output.
  argv.push_back("--dump-dom");
  argv.push_back(top);
  if (!chromium.Run(argv, {{"profile/.keep", ""}}, 120000)) {
    *error = chromium.Error();
    return "";
  }
  const std::string& dom = chromium.Output();
  // The quotes matter: this is the element as chromium writes it out. The page's script is part of
  // the dump as well, but it spells the id as 'results' and so is not found by mistake.
  const std::string mark = "<pre id=\"results\">";
  const size_t at = dom.find(mark);
  if (at == std::string::npos) {
    *error = "no results in " + dom;
    return "";
  }
  // Takes the text up to the next tag: a dump with <pre id="results">1000</pre> gives "1000".
  const size_t start = at + mark.size();
  return dom.substr(start, dom.find('<', start) - start);
}

// Frames from two servers of this machine under several names, reached
// from a top page by its script in headless chromium, and by the checker
// between the two windows. The servers say their pages may share an agent
// cluster, so that a script may set its domain. Two rows part on purpose:
// the web compares a domain set on one side only as no match, and two set
// domains without the ports; the checker compares a set domain only when
// both pages set one, and never without the ports.
TEST_F(OriginCheckerTest, FramesReachedAsChromiumReachesThem) {
  nimbo_testing::NginxPeer first, second;
  const std::map<std::string, std::string> files = {{"frame.html", FRAME_PAGE}};
  const std::string shared = "add_header Origin-Agent-Cluster ?0;";
  ASSERT_TRUE(second.Start({files, shared})) << second.Error();
  // The top pages name both ports, so the first server starts with them.
  const int p1 = nimbo_testing::FreeLoopbackPort();
  ASSERT_NE(p1, 0);
  const std::string at1 = ":" + std::to_string(p1), at2 = ":" + std::to_string(second.Port());
  // The last two fields are the verdicts expected of chromium and of the checker. They differ in
  // four rows: two where just one side sets a.test and both hosts are a.test, and two where both
  // sides set it from different ports.
  const struct {
    std::string frame;
    bool top_sets_domain;
    bool frame_sets_domain;
    bool chromium_reaches;
    bool reached;
  } rows[] = {
      {"http://a.test" + at1, false, false, true, true},
      {"http://a.test" + at2, false, false, false, false},
      {"http://b.test" + at1, false, false, false, false},
      {"http://sub.a.test" + at1, false, false, false, false},
      {"http://127.0.0.1" + at1, false, false, false, false},
      {"http://sub.a.test" + at1, false, true, false, false},
      {"http://sub.a.test" + at1, true, true, true, true},
      {"http://sub.a.test" + at1, true, false, false, false},
      {"http://b.test" + at1, true, false, false, false},
      // One side set its domain to its own host: the hosts still agree.
      {"http://a.test" + at1, false, true, false, true},
      {"http://a.test" + at1, true, false, false, true},
      // Both set one, from other ports: the ports still part them.
      {"http://a.test" + at2, true, true, true, false},
      {"http://sub.a.test" + at2, true, true, true, false},
      {"http://a.test" + at2, true, false, false, false},
  };
  // One page cannot both set its domain and leave it alone, so the rows are dealt out to two top
  // pages, seven frames to each, keeping their order within each page.
  std::vector<std::string> plain, relaxed;
  for (const auto& row : rows) {
    (row.top_sets_domain ? relaxed : plain)
        .push_back(row.frame + "/frame.html" + (row.frame_sets_domain ? "?set" : ""));
  }
  std::map<std::string, std::string> top_files = files;
  top_files["top.html"] = TopPage(plain, false);
  top_files["relaxed.html"] = TopPage(relaxed, true);
  // The frame addresses already name p1, so the server is told to listen on exactly that port.
  std::string listen = "listen 127.0.0.1" + at1 + ";";
  ASSERT_TRUE(first.Start({top_files, shared + "\n" + listen})) << first.Error();
  std::string error;
  const std::string reached_plain = ChromiumReaches("http://a.test" + at1 + "/top.html", &error);
  // One digit is due for each frame. An empty or short answer stops the test here, before the loop
  // below indexes into the string.
  ASSERT_EQ(reached_plain.size(), plain.size()) << error;
  const std::string reached_relaxed =
      ChromiumReaches("http://a.test" + at1 + "/relaxed.html", &error);
  ASSERT_EQ(reached_relaxed.size(), relaxed.size()) << error;
  size_t next_plain = 0, next_relaxed = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.frame + (row.top_sets_domain ? " from a top that set its domain" : "") +
                 (row.frame_sets_domain ? ", the frame set its domain" : ""));
    // Takes the digit from the page the row was dealt to and moves that page's counter alone. The
    // tenth row, for example, is the seventh plain one and reads index 6. Skipping a row before
    // this line would shift the digits after it.
    const char chromium =
        row.top_sets_domain ? reached_relaxed[next_relaxed++] : reached_plain[next_plain++];
    FakeRuntime top, frame;
    FakeDocument top_doc, frame_doc;
    Window(top, top_doc, ("http://a.test" + at1 + "/top.html").c_str(),
           row.top_sets_domain ? u"a.test" : nullptr);
    // The ?set query is left off because it only steers the real page's script; the double is told
    // of the set domain through the last argument.
    Window(frame, frame_doc, (row.frame + "/frame.html").c_str(),
           row.frame_sets_domain ? u"a.test" : nullptr);
    const bool ours = Check(ORIGIN_CHECK_SAME_ORIGIN, OriginInfo::FromWindow(&top),
                            OriginInfo::FromWindow(&frame));
    EXPECT_EQ(chromium == '1', row.chromium_reaches);
    EXPECT_EQ(ours, row.reached);
  }
}

TEST_F(OriginCheckerTest, ZonesPartOnlyAProxiedHostFromAKnownOtherZone) {
  const UrlHandle proxied = Url("http://a.example/");
  reinterpret_cast<UrlHost*>(proxied.GetOtherAttribute(URL_PTR_HOST))->NoteProxied();
  const struct {
    OriginTuple b;
    bool same;
  } rows[] = {
      {{0, 0, u"a.example", OriginChecker::NO_ZONE}, false},
      {{0, 0, u"a.example", URL_HOST_ZONE_UNKNOWN}, true},
      {{0, 0, u"a.example", URL_HOST_ZONE_PROXIED}, true},
      {{0, 80, u"a.example", 1}, false},
  };
  // This tuple matches one of its own zone or of an unknown zone, but not one marked NO_ZONE. The
  // last row differs in its second number as well as in its zone, so its refusal does not show the
  // effect of the zone alone.
  const OriginTuple a{0, 0, u"a.example", URL_HOST_ZONE_PROXIED};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.b.zone);
    EXPECT_EQ(OriginChecker::SameOriginTuple(a, row.b), row.same);
    EXPECT_EQ(OriginChecker::SameOriginTuple(row.b, a), row.same);
  }
  // The host "localhost" is one with no host at all.
  EXPECT_TRUE(OriginChecker::CompareOrigins(4, 0, u"localhost", 4, 0, u""));
  // The name is compared with its case, so only the lower-case spelling stands for no host.
  EXPECT_FALSE(OriginChecker::CompareOrigins(4, 0, u"Localhost", 4, 0, u""));
  const UrlHandle plain = Url("http://a.example/");
  // Noting the host as proxied does not split the address: asking for the name again still gives
  // the record of the first handle.
  EXPECT_EQ(plain.Record(), proxied.Record());
}

TEST_F(OriginCheckerTest, ALocalFileReachesOnlyItsOwnFolderAndNoListing) {
  EXPECT_TRUE(SameUrls("file:///d/a.html", "file:///d/b.html"));
  // The rule runs downwards only, so the order of the arguments matters: a page in /d/ reaches
  // /d/sub/, but the page in /d/sub/ below does not reach /d/.
  EXPECT_TRUE(SameUrls("file:///d/a.html", "file:///d/sub/c.html"));
  EXPECT_FALSE(SameUrls("file:///d/a.html", "file:///e/c.html"));
  EXPECT_FALSE(SameUrls("file:///d/sub/a.html", "file:///d/b.html"));
  // The text starts with /d/, but its dot segments lead to /profile/cookies4.dat; comparing the
  // unresolved path by prefix would let it through.
  EXPECT_FALSE(SameUrls("file:///d/a.html", "file:///d/sub/../../profile/cookies4.dat"));
  const UrlHandle page = Url("file:///d/a.html");
  UrlHandle listing = Url("file:///d/sub/");
  ASSERT_NE(listing.EnsureResource(), nullptr);
  ASSERT_EQ(listing.SetIntAttribute(URL_INT_GENERATED, 1), STATUS_OK);
  // Reads the mark back first. The listing's path lies under /d/, so without the mark in place the
  // refusal below would not test what it is meant to.
  ASSERT_EQ(listing.GetIntAttribute(URL_INT_GENERATED, true), 1);
  EXPECT_FALSE(
      Check(ORIGIN_CHECK_SAME_ORIGIN, OriginInfo::FromUrl(&page), OriginInfo::FromUrl(&listing)));
}

TEST_F(OriginCheckerTest, AScriptSetDomainCountsOnlyWhenBothSetOne) {
  FakeRuntime sub, parent, other;
  FakeDocument sub_doc, parent_doc, other_doc;
  Window(sub, sub_doc, "http://sub.example.com/", u"example.com");
  Window(parent, parent_doc, "http://example.com/");
  Window(other, other_doc, "http://other.example.com/");
  // Both domains read "example.com" here, yet only the first was set by script, so equal text is
  // not enough.
  EXPECT_FALSE(Check(ORIGIN_CHECK_SAME_ORIGIN, OriginInfo::FromWindow(&sub),
                     OriginInfo::FromWindow(&parent)));
  EXPECT_FALSE(Check(ORIGIN_CHECK_SAME_ORIGIN, OriginInfo::FromWindow(&parent),
                     OriginInfo::FromWindow(&sub)));
  // Changes the flag and nothing else: the domain is already "example.com" from the host, so the
  // new verdict is due to the flag alone.
  parent.domain_set = true;
  EXPECT_TRUE(Check(ORIGIN_CHECK_SAME_ORIGIN, OriginInfo::FromWindow(&sub),
                    OriginInfo::FromWindow(&parent)));
  EXPECT_FALSE(Check(ORIGIN_CHECK_SAME_ORIGIN, OriginInfo::FromWindow(&sub),
                     OriginInfo::FromWindow(&other)));
  other.domain = u"example.com";
  other.domain_set = true;
  EXPECT_TRUE(Check(ORIGIN_CHECK_SAME_ORIGIN, OriginInfo::FromWindow(&sub),
                    OriginInfo::FromWindow(&other)));
  // A data load compares the page's own address, never the relaxed one.
  const UrlHandle parent_url = Url("http://example.com/data");
  EXPECT_FALSE(Check(ORIGIN_CHECK_DATA_LOAD, OriginInfo::FromWindow(&sub),
                     OriginInfo::FromUrlPair(&parent_url, &sub.url)));
}

TEST_F(OriginCheckerTest, NothingIsAllowedWithoutBothParties) {
  FakeRuntime page;
  FakeDocument document;
  Window(page, document, "http://a.example/");
  const UrlHandle url = Url("http://a.example/");
  const OriginInfo nobody;
  // Kinds 0 to 5 are the ones the checker knows. A missing party is refused with STATUS_OK, since
  // a refusal is a verdict and not an error.
  for (int kind = 0; kind <= 5; ++kind) {
    SCOPED_TRACE(kind);
    EXPECT_FALSE(Check(kind, OriginInfo::FromWindow(&page), nobody));
    EXPECT_FALSE(Check(kind, nobody, OriginInfo::FromUrl(&url)));
  }
  // Shows that the same window is accepted once both parties are given, so the refusals above come
  // from the empty one.
  EXPECT_TRUE(Check(ORIGIN_CHECK_SAME_ORIGIN, OriginInfo::FromWindow(&page),
                    OriginInfo::FromWindow(&page)));
  // Both parties are the same here, so the refusal is owed to the kind: one past each end of the
  // range is refused, again without an error.
  EXPECT_FALSE(Check(6, OriginInfo::FromUrl(&url), OriginInfo::FromUrl(&url)));
  EXPECT_FALSE(Check(-1, OriginInfo::FromUrl(&url), OriginInfo::FromUrl(&url)));
  // Without its state the checker refuses everything.
  OriginChecker idle;
  bool allowed = true;
  EXPECT_EQ(idle.Check(0, OriginInfo::FromUrl(&url), OriginInfo::FromUrl(&url), &allowed),
            STATUS_OK);
  EXPECT_FALSE(allowed);
}

TEST_F(OriginCheckerTest, BlankDocumentsTakeTheirCreatorsOrigin) {
  FakeRuntime top, frame, popup, data_frame;
  FakeDocument top_doc, frame_doc, popup_doc, data_doc;
  Window(top, top_doc, "http://a.example/");
  Window(frame, frame_doc, "about:blank");
  frame_doc.parent = &top_doc;
  Window(data_frame, data_doc, "data:text/html,x");
  data_doc.parent = &top_doc;
  Window(popup, popup_doc, "about:blank");
  popup_doc.opener = &top_doc;
  // A blank window counts as its opener's kin only while the address noted here is still the one
  // the opener shows.
  popup_doc.opener_url = top_doc.url;

  EXPECT_TRUE(Check(ORIGIN_CHECK_SAME_ORIGIN, OriginInfo::FromWindow(&frame),
                    OriginInfo::FromWindow(&top)));
  // A data: document does not inherit.
  EXPECT_FALSE(Check(ORIGIN_CHECK_SAME_ORIGIN, OriginInfo::FromWindow(&data_frame),
                     OriginInfo::FromWindow(&top)));
  EXPECT_FALSE(Check(ORIGIN_CHECK_SAME_ORIGIN, OriginInfo::FromWindow(&top),
                     OriginInfo::FromWindow(&data_frame)));

  // The opener reaches its blank window, which then takes its address.
  EXPECT_TRUE(Check(ORIGIN_CHECK_SAME_ORIGIN, OriginInfo::FromWindow(&top),
                    OriginInfo::FromWindow(&popup)));
  EXPECT_EQ(popup_doc.url.Record(), top_doc.url.Record());
  // Compares the whole list, so exactly one request for the opener's host must have been made.
  EXPECT_EQ(popup.domain_requests, std::vector<std::u16string>{u"a.example"});

  // Once the opener moved on, its old blank window is no longer its kin.
  FakeRuntime late;
  FakeDocument late_doc;
  Window(late, late_doc, "about:blank");
  late_doc.opener = &top_doc;
  // This has the same host as the opener's present address but is another page, which shows that
  // the address itself is compared and not just its origin.
  late_doc.opener_url = Url("http://a.example/before");
  EXPECT_FALSE(
      Check(ORIGIN_CHECK_SAME_ORIGIN, OriginInfo::FromWindow(&late), OriginInfo::FromWindow(&top)));

  // A cycle of blank documents ends.
  FakeDocument loop_a, loop_b;
  loop_a.url = loop_b.url = Url("about:blank");
  loop_a.parent = &loop_b;
  loop_b.parent = &loop_a;
  // The two documents name each other as parent, so a walk up the parents that did not guard
  // against cycles would never return.
  EXPECT_FALSE(OriginChecker::DocumentSameOrigin(&loop_a, &top_doc));
}

TEST_F(OriginCheckerTest, DataLoadsFollowTheirRedirects) {
  FakeRuntime page;
  FakeDocument document;
  Window(page, document, "http://a.example:8080/page");
  const struct {
    const char* requested;
    const char* redirect;
    bool allowed;
  } rows[] = {
      {"http://a.example:8080/data", nullptr, true},
      {"data:text/plain,x", nullptr, true},
      {"https://a.example:8080/data", nullptr, true},  // the calling document's own host and port
      {"http://b.example:8080/data", nullptr, false},
      {"http://a.example:8080/moved", "http://b.example/", false},
      {"http://a.example:8080/moved2", "http://a.example:8080/there", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.requested);
    const UrlHandle url = Url(row.requested);
    if (row.redirect) {
      ASSERT_NE(url.EnsureResource(), nullptr);
      // The redirect is stored on the record that handles of one name share, so the redirected
      // rows use addresses of their own, /moved and /moved2, and cannot affect another row.
      ASSERT_EQ(url.EnsureResource()->SetUrlAttribute(URL_URL_REDIRECT, Url(row.redirect)),
                STATUS_OK);
      ASSERT_FALSE(url.GetUrlAttribute(URL_URL_REDIRECT).IsEmpty());
    }
    // The pair holds the requested address and that of the calling document. For /moved the
    // requested address would pass by itself; the refusal comes from its redirect to b.example.
    EXPECT_EQ(Check(ORIGIN_CHECK_DATA_LOAD, OriginInfo::FromWindow(&page),
                    OriginInfo::FromUrlPair(&url, &document.url)),
              row.allowed);
  }
}

TEST_F(OriginCheckerTest, APluginOfAnotherOriginRunsOnlyTheLocationScript) {
  FakeRuntime page;
  FakeDocument document;
  Window(page, document, "http://a.example/");
  const UrlHandle foreign = Url("http://plugins.example/movie.swf");
  const UrlHandle own = Url("http://a.example/movie.swf");
  const UrlHandle none;
  // A space after the colon, a window, top or document prefix, .href, the Flash suffix and
  // trailing semicolons or spaces are accepted. An assignment or a second statement is not, and
  // the scheme must be in lower case.
  const struct {
    const char16_t* script;
    bool location;
  } rows[] = {
      {u"javascript:location", true},
      {u"javascript: window.location.href", true},
      {u"javascript:top.location + \"__flashplugin_unique__\" ;  ", true},
      {u"javascript:document.location.href;", true},
      {u"javascript:alert(1)", false},
      {u"javascript:location.href='http://b.example/'", false},
      {u"javascript:location;alert(1)", false},
      {u"JAVASCRIPT:location", false},
  };
  for (const auto& row : rows) {
    // Traces the length because the text is UTF-16. The first and the last row both show 19, so a
    // failure there has to be told apart by its verdict.
    SCOPED_TRACE(std::u16string(row.script).size());
    OriginInfo target = OriginInfo::FromDocument(&document);
    target.SetScriptText(row.script);
    EXPECT_EQ(Check(ORIGIN_CHECK_PLUGIN_SCRIPT, OriginInfo::FromUrl(&foreign), target),
              row.location);
    // A plugin without an address is treated like one of another origin: it may run the location
    // script and nothing else.
    EXPECT_EQ(Check(ORIGIN_CHECK_PLUGIN_SCRIPT, OriginInfo::FromUrl(&none), target), row.location);
    EXPECT_TRUE(Check(ORIGIN_CHECK_PLUGIN_SCRIPT, OriginInfo::FromUrl(&own), target));
  }
  // With no script text there is nothing to judge, so even a plugin of the page's own origin is
  // refused.
  EXPECT_FALSE(Check(ORIGIN_CHECK_PLUGIN_SCRIPT, OriginInfo::FromUrl(&own),
                     OriginInfo::FromDocument(&document)));
}

TEST_F(OriginCheckerTest, APatternThatCannotBeCompiledRefusesAndIsTriedAgain) {
  SetOriginPatternCompiler(nullptr);
  FakeRuntime page;
  FakeDocument document;
  Window(page, document, "http://a.example/");
  const UrlHandle own = Url("http://a.example/movie.swf");
  OriginInfo target = OriginInfo::FromDocument(&document);
  target.SetScriptText(u"javascript:location");
  // The pattern is compiled on first use, and each test has a new checker, so the missing compiler
  // is met here. The error comes back even though a plugin of the same origin may run this script.
  EXPECT_FALSE(Check(ORIGIN_CHECK_PLUGIN_SCRIPT, OriginInfo::FromUrl(&own), target, STATUS_ERROR));
  SetOriginPatternCompiler(&CompileSimple);
  // Passing now shows that the failure was not remembered: the same checker compiles the pattern
  // on this call.
  EXPECT_TRUE(Check(ORIGIN_CHECK_PLUGIN_SCRIPT, OriginInfo::FromUrl(&own), target));
}

TEST_F(OriginCheckerTest, ACharsetIsLentOnlyWithinTheOriginAndNeverUtf7) {
  const UrlHandle page = Url("http://a.example/");
  const UrlHandle same = Url("http://a.example/style.css");
  const UrlHandle other = Url("http://b.example/style.css");
  const struct {
    const UrlHandle* target;
    const char* charset;
    bool allowed;
  } rows[] = {
      {&same, "iso-8859-1", true},       {&same, "utf-7", false},       {&same, "UTF-7", false},
      {&same, "no-such-charset", false}, {&other, "iso-8859-1", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.charset);
    // The charset travels as the context of each party. Within the origin iso-8859-1 is allowed,
    // while utf-7 in either case and an unknown name are refused.
    EXPECT_EQ(Check(ORIGIN_CHECK_CHARSET, OriginInfo::FromUrlAndContext(&page, "iso-8859-1"),
                    OriginInfo::FromUrlAndContext(row.target, row.charset)),
              row.allowed);
  }
  // The target here is one that passes in the table; the source gives no charset of its own, and
  // that is enough for a refusal.
  EXPECT_FALSE(Check(ORIGIN_CHECK_CHARSET, OriginInfo::FromUrl(&page),
                     OriginInfo::FromUrlAndContext(&same, "iso-8859-1")));
}

TEST_F(OriginCheckerTest, DocumentLoadsStayWithinTheOrigin) {
  FakeRuntime page;
  FakeDocument document;
  Window(page, document, "http://a.example/");
  // A data: address may be loaded as a document by the page, although the same-origin check treats
  // it as foreign.
  const struct {
    const char* target;
    bool allowed;
  } rows[] = {{"http://a.example/doc.xml", true},
              {"data:text/xml,<a/>", true},
              {"http://b.example/doc.xml", false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.target);
    const UrlHandle url = Url(row.target);
    // Both kinds must give the same verdict for each target.
    for (int kind : {ORIGIN_CHECK_DOCUMENT_LOAD, ORIGIN_CHECK_DOCUMENT_LOAD_2}) {
      EXPECT_EQ(Check(kind, OriginInfo::FromDocument(&document), OriginInfo::FromUrl(&url)),
                row.allowed);
    }
  }
}

}  // namespace
