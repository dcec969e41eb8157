// A loaded page's resources collected over the markup lexer and the CSS
// tokenizer, against python3's html.parser and tinycss2 walking the same
// page by the same element table.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <new>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/saved_page_markup_walk.h"
#include "app/saved_page_style_walk.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/encodings/charsets/charset_module.h"
#include "core/encodings/mime/charset_data_decoder.h"
#include "core/modules/module_slots.h"
#include "core/net/saved_page/page_resources.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/testing/url_loader_double.h"
#include "core/url/testing/reader_charsets.h"
#include "core/url/testing/url_prefs_running.h"
#include "testing/one_shot_oracle.h"

namespace {

// The element table, style sources (URL tokens, url("...") and strings
// after @import, blocks included), base href, data: left out, "Frames".
constexpr const char* PAGE_WALK = R"PY(
import os, re, sys
from html.parser import HTMLParser
from urllib.parse import urljoin
import tinycss2

d = sys.argv[1]
def read(name):
    with open(os.path.join(d, name), encoding='utf-8') as f:
        return f.read()
page_url = read('page_url').strip()
frames = read('frames').strip() == '1'
sheets = {}
for name in os.listdir(d):
    if name.endswith('.url'):
        sheets[read(name).strip()] = read(name[:-4] + '.css')
found = set()
SPACE = ' \t\n\r\f'

def resolve(base, text):
    text = text.strip(SPACE)
    if not text:
        return None
    url = urljoin(base, text)
    return None if url.lower().startswith('data:') else url

def style_texts(source):
    out = []
    prev = [None]
    def walk(tokens):
        for t in tokens:
            if t.type in ('whitespace', 'comment'):
                continue
            if t.type == 'url':
                out.append(t.value)
            elif t.type == 'function' and t.lower_name == 'url':
                args = [a for a in t.arguments if a.type not in ('whitespace', 'comment')]
                if len(args) == 1 and args[0].type == 'string':
                    out.append(args[0].value)
            elif t.type == 'string' and prev[0] is not None and prev[0].type == 'at-keyword' \
                    and prev[0].lower_value == 'import':
                out.append(t.value)
            elif t.type in ('() block', '[] block', '{} block'):
                prev[0] = t
                walk(t.content)
            elif t.type == 'function':
                prev[0] = t
                walk(t.arguments)
            prev[0] = t
    walk(tinycss2.parse_component_value_list(source))
    return out

def collect_style(base, source):
    listed = set()
    read_sheets = set()
    work = [(base, source)]
    while work:
        sheet, text = work.pop()
        for t in style_texts(text):
            url = resolve(sheet, t)
            if url is None or url in listed:
                continue
            listed.add(url)
            if url in sheets and url not in read_sheets:
                read_sheets.add(url)
                work.append((url, sheets[url]))
    found.update(listed)

RELS = {'stylesheet', 'alternate stylesheet', 'stylesheet alternate', 'shortcut icon', 'icon'}

class Walk(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.base = page_url
        self.skipping = False
        self.style = None

    def add(self, base, text):
        url = resolve(base, text) if text is not None else None
        if url:
            found.add(url)

    def handle_starttag(self, tag, attrs):
        if self.skipping:
            return
        a = {}
        for k, v in attrs:
            a.setdefault(k, v if v is not None else '')
        if 'style' in a:
            collect_style(self.base, a['style'])
        if tag == 'base':
            if 'href' in a:
                base = urljoin(page_url, a['href'].strip(SPACE))
                if base:
                    self.base = base
        elif tag in ('body', 'table', 'th', 'tr', 'td'):
            self.add(self.base, a.get('background'))
        elif tag == 'frame' and not frames:
            pass
        elif tag in ('img', 'input', 'frame', 'iframe', 'embed', 'script', 'bgsound'):
            self.add(self.base, a.get('src'))
        elif tag in ('object', 'applet'):
            against = self.base
            if 'codebase' in a:
                against = urljoin(self.base, a['codebase'].strip(SPACE)) or self.base
            self.add(against, a.get('data' if tag == 'object' else 'src'))
            for entry in a.get('archive', '').split():
                self.add(against, entry)
        elif tag == 'link' and a.get('rel', '').strip(SPACE).lower() in RELS:
            self.add(self.base, a.get('href'))
        if tag == 'style':
            self.style = ''
        elif tag == 'noframes' and not frames:
            self.skipping = True

    def handle_endtag(self, tag):
        if tag == 'noframes':
            self.skipping = False
        elif tag == 'style' and self.style is not None:
            if not self.skipping:
                collect_style(self.base, self.style)
            self.style = None

    def handle_data(self, data):
        if self.style is not None:
            self.style += data

    def handle_pi(self, data):
        if self.skipping or not data.startswith('xml-stylesheet'):
            return
        m = re.search(r'href\s*=\s*(?:"([^"]*)"|\'([^\']*)\')', data)
        if m:
            self.add(self.base, m.group(1) if m.group(1) is not None else m.group(2))

w = Walk()
w.feed(read('page.html'))
w.close()
if w.style is not None:
    collect_style(w.base, w.style)
for url in sorted(found):
    print(url)
)PY";

// A style sheet's address and source. Both sides read the same entries: SetUp loads them as CSS
// through the loader double, and Python() writes them out as files for the script, so a sheet
// added to SHEETS reaches both without further wiring.
struct Sheet {
  const char* url;
  const char* text;
};

// An @import chain back to itself and to its first sheet.
const std::vector<Sheet> SHEETS = {
    {"http://site.test/root/css/a.css", "@import 'b.css';\ndiv { background: url(../img/a.png) }"},
    {"http://site.test/root/css/b.css",
     "@import \"a.css\";\n@import \"b.css\" screen;\nspan { background: url( /img/b.png ) }\n"
     "em { content: \"b-not.png\" }"},
    {"http://site.test/root/css/c.css", "q { list-style: url(\"c-list.png\") }"},
};

// The order of the lines matters. The processing instruction stands before the base element, so
// x/pi.css resolves against the page and becomes /dir/x/pi.css, while css/main.css comes after it
// and becomes /root/css/main.css. main.css is not in SHEETS, so only its address is expected and
// nothing from inside it.
const char* const TABLE_PAGE = R"HTML(<?xml-stylesheet type="text/css" href="x/pi.css"?>
<!DOCTYPE html>
<html><head>
<base href="/root/">
<link rel="stylesheet" href="css/main.css">
<link rel=" Shortcut Icon " href="/favicon.ico">
<link rel="alternate stylesheet" href="alt.css">
<link rel="STYLESHEET ALTERNATE" href="alt2.css">
<link rel="next" href="next.html">
<style>@import "css/a.css"; body { background: url(img/bg.png) } p:before { content: "not.png" }
@media screen { @import url(css/c.css); h1 { background: url("img/h1.png") } }</style>
<script src="js/app.js">var s = "<img src='no-script.png'>";</script>
<script>document.write('<img src="written.png">')</script>
</head>
<body background="img/body.png" style="background-image: url('img/inline.png')">
<table background="t.png"><tr background="tr.png"><th background="th.png">h</th>
<td background="td.png" style="background: url(data:image/png;base64,AAAA)">d</td></tr></table>
<img src="data:image/png;base64,AAAA"><img src="img/q.png?x=1&amp;y=2"><IMG SRC="img/upper.png">
<input type="image" src="btn.png"><iframe src="inner.html"></iframe><embed src="movie.swf">
<bgsound src="/snd/bg.mid"><frame src="frame-in-body.html">
<object codebase="http://cdn.test/lib/" data="clip.swf" archive="one.jar  two.jar&#9;three.jar"></object>
<applet codebase="applets/" src="Main.class" archive="a.jar b.jar"></applet>
<object data="plain.swf"></object>
<div style="background: url(&quot;img/quoted.png&quot;)">x</div>
<a href="not-a-resource.html" style="cursor: url(cur.cur), auto">a</a>
<img src="http://other.test/abs.png">
</body></html>
)HTML";

// Read twice, with the frames preference on and off. With it off the script passes over the frame
// elements and everything inside noframes, which leaves only after.png; with it on the frame
// sources and the noframes content count as well. The image after the frameset shows that skipping
// ends at the closing noframes tag.
const char* const FRAMES_PAGE = R"HTML(<html><head><title>f</title></head>
<frameset cols="50%,50%"><frame src="left.html"><frame src="sub/right.html">
<noframes><body background="nf-body.png"><img src="nf.png">
<style>p { background: url(nf-style.png) }</style><iframe src="nf-iframe.html"></iframe></body></noframes>
</frameset><img src="after.png"></html>
)HTML";

// Takes what the collector reports and keeps it by name in a set, so neither the order of
// discovery nor a repeat changes the result. A sheet reached both from the page and through the
// import chain still counts once.
class Recorder final : public PageResourceCollector {
 public:
  Status AddUrl(const UrlHandle& url) override { return Record(url); }
  // Stops at the first address that cannot be recorded and hands that status back; the addresses
  // recorded before it stay in the set.
  Status AddList(const CollectedUrlList& list) override {
    ++lists;
    for (int32_t i = 0; i < list.Count(); ++i) RETURN_IF_ERROR(Record(list.Get(i)));
    return STATUS_OK;
  }
  // Notes the element name before answering, so refused elements show up in asked too. With refuse
  // left empty every element is accepted. The narrowing goes character by character, which is
  // enough for the ASCII names used here.
  bool ShouldSave(std::u16string_view element, const UrlHandle&, int) override {
    asked.insert(std::string(element.begin(), element.end()));
    return refuse.count(std::string(element.begin(), element.end())) == 0;
  }
  // Gives the script's output format: one address a line, each line ended by a newline. The set
  // iterates in byte order, which for these ASCII addresses is the order of Python's sorted(), so
  // the two texts can be compared directly.
  std::string Lines() const {
    std::string out;
    for (const std::string& url : urls) out += url + "\n";
    return out;
  }

  std::set<std::string> urls;
  std::set<std::string> asked;
  // Element names to turn down, in lower case. A test fills this before it starts collecting.
  std::set<std::string> refuse;
  int lists = 0;

 private:
  // The one way into urls for single addresses and lists alike. A failure to copy the name is
  // returned before the set is touched.
  Status Record(const UrlHandle& url) {
    ByteString name;
    RETURN_IF_ERROR(url.CopyStringAttribute(URL_STR_NAME, &name));
    // Under the allocation sweep the set's own memory may run out too.
    try {
      urls.insert(name.CStr());
    } catch (const std::bad_alloc&) {
      // Turned into a status so that the exception does not unwind through the collector that
      // called in; the run then ends like any other shortage. A failed insert of one element
      // leaves the set as it was.
      return STATUS_NO_MEMORY;
    }
    return STATUS_OK;
  }
};


// Sets up what a collection needs besides the page: the charset module, the preferences, the
// reader hook, the two walk makers and the loaded style sheets. Each test then loads its own page
// and collects from it with a Recorder.
class SavedPageResourcesTest : public UrlLoadFixture {
 protected:
  void SetUp() override {
    UrlLoadFixture::SetUp();
    ASSERT_EQ(g_core.InstallModule(MODULE_SLOT_CHARSETS, &charsets_), STATUS_OK);
    prefs_.Start();
    SetUrlReaderHook(&stages_);
    // The collector gets its CSS tokenizer and markup lexer through these two makers, so they have
    // to be set before any test collects.
    SetStyleTokenWalkMaker(&MakeCssStyleTokenWalk);
    SetPageMarkupWalkMaker(&MakeMarkupLexerPageWalk);
    for (const Sheet& sheet : SHEETS) {
      sheets_.push_back(LoadedOverHttp(sheet.url, sheet.text));
      // Set by hand once the load is done, so the sheet counts as CSS whatever type the load
      // itself arrived at.
      ASSERT_EQ(sheets_.back().SetIntAttribute(URL_INT_CONTENT_CODE, CONTENT_CSS), STATUS_OK);
    }
  }
  void TearDown() override {
    SetPageMarkupWalkMaker(nullptr);
    SetStyleTokenWalkMaker(nullptr);
    // The sheet handles are let go while the reader hook and the preferences are still in place;
    // the base fixture is torn down last.
    sheets_.clear();
    // The hook points at stages_, a member of this fixture, so it must be cleared before the
    // fixture is destroyed or later tests would be left with a dangling pointer.
    SetUrlReaderHook(nullptr);
    prefs_.Stop();
    UrlLoadFixture::TearDown();
  }
  // Loaded as text/html.
  UrlHandle Page(const char* url, const char* text) {
    UrlHandle page = LoadedOverHttp(url, text);
    EXPECT_EQ(page.SetIntAttribute(URL_INT_CONTENT_CODE, CONTENT_HTML), STATUS_OK);
    return page;
  }
  // Writes the preference that decides whether frames count. Call it before collecting, as the
  // value stays for later pages in the same test. An ASSERT failing in here ends only this helper;
  // the test that called it goes on.
  void SetFrames(bool on) {
    PrefGroup* display = CurrentPrefGroup(PREF_GROUP_DISPLAY);
    ASSERT_NE(display, nullptr);
    const int32_t index = display->FindInt("Extensions", "Frames");
    // A negative index means there is no such preference, and it must not reach WriteInt.
    ASSERT_GE(index, 0);
    ASSERT_EQ(display->WriteInt(index, on ? 1 : 0), STATUS_OK);
  }
  // python3's set for the page, one URL a line, sorted.
  std::string Python(const char* page_url, const char* page, bool frames) {
    std::map<std::string, std::string> files = {
        {"page_url", page_url}, {"page.html", page}, {"frames", frames ? "1" : "0"}};
    // The script finds a sheet by its .url file and swaps that ending for .css to get the text, so
    // both files of a pair need the same stem, such as sheet0.url and sheet0.css.
    for (size_t i = 0; i < SHEETS.size(); ++i) {
      files["sheet" + std::to_string(i) + ".url"] = SHEETS[i].url;
      files["sheet" + std::to_string(i) + ".css"] = SHEETS[i].text;
    }
    nimbo_testing::OneShotOracle oracle;
    // A failed run is reported but does not stop the test; the output is returned regardless and
    // compared by the caller, so a broken Python set-up may show as two failures.
    EXPECT_TRUE(oracle.RunPython(PAGE_WALK, files)) << oracle.Error();
    return oracle.Output();
  }

  CharsetModule charsets_;
  UrlPrefsRunning prefs_;
  ReaderCharsets stages_;
  // One handle for each entry of SHEETS, in the same order.
  std::vector<UrlHandle> sheets_;
};

TEST_F(SavedPageResourcesTest, TheCollectedSetIsWhatPythonCollectsByTheSameTable) {
  struct Case {
    const char* url;
    const char* page;
    bool frames;
  };
  const Case cases[] = {
      {"http://site.test/dir/page.html", TABLE_PAGE, true},
      {"http://site.test/f/frames.html", FRAMES_PAGE, true},
      {"http://site.test/f/frames.html", FRAMES_PAGE, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.url) + (c.frames ? " frames on" : " frames off"));
    // Set anew for each case, because the last two load the same page and differ only in this
    // preference.
    SetFrames(c.frames);
    const UrlHandle page = Page(c.url, c.page);
    Recorder recorder;
    ASSERT_EQ(CollectPageResources(&service_, page, &recorder, false), STATUS_OK);
    const std::string expected = Python(c.url, c.page, c.frames);
    EXPECT_EQ(recorder.Lines(), expected);
    // Without this, a script that printed nothing and a collector that found nothing would agree
    // and pass.
    EXPECT_FALSE(expected.empty());
  }
}

// Checks fixed addresses without Python, so a mistake shared by both walks would still show.
TEST_F(SavedPageResourcesTest, TheChainAndTheTableGiveWhatTheirElementsName) {
  const UrlHandle page = Page("http://site.test/dir/page.html", TABLE_PAGE);
  Recorder recorder;
  ASSERT_EQ(CollectPageResources(&service_, page, &recorder, false), STATUS_OK);
  // Each address stands for one way of resolving. In a.css, ../img/a.png is taken against
  // /root/css/ and gives /root/img/a.png; in b.css, /img/b.png starts at the host. The applet's
  // codebase applets/ is itself resolved against /root/, giving /root/applets/b.jar, and three.jar
  // follows a tab written as a character reference.
  for (const char* url :
       {"http://site.test/root/css/a.css", "http://site.test/root/css/b.css",
        "http://site.test/root/img/a.png", "http://site.test/img/b.png",
        "http://site.test/root/css/c-list.png", "http://cdn.test/lib/clip.swf",
        "http://cdn.test/lib/three.jar", "http://site.test/root/applets/b.jar",
        "http://site.test/root/img/q.png?x=1&y=2", "http://site.test/root/img/quoted.png",
        "http://site.test/dir/x/pi.css", "http://site.test/root/frame-in-body.html"}) {
    EXPECT_EQ(recorder.urls.count(url), 1u) << url;
  }
  // Things that look like resources but are not: markup inside script text, content strings that
  // do not follow @import, a link whose rel is next, and the target of an anchor.
  for (const char* url :
       {"http://site.test/root/no-script.png", "http://site.test/root/written.png",
        "http://site.test/root/css/b-not.png", "http://site.test/root/not.png",
        "http://site.test/root/next.html", "http://site.test/root/not-a-resource.html"}) {
    EXPECT_EQ(recorder.urls.count(url), 0u) << url;
  }
  // rfind with position 0 can match only at the start, so it returns 0 exactly when the address
  // begins with data:.
  for (const std::string& url : recorder.urls) EXPECT_NE(url.rfind("data:", 0), 0u) << url;
}

TEST_F(SavedPageResourcesTest, TheFilterIsAskedByElementAndWhatItRefusesIsLeftOut) {
  const UrlHandle page = Page("http://site.test/dir/page.html", TABLE_PAGE);
  Recorder all;
  ASSERT_EQ(CollectPageResources(&service_, page, &all, false), STATUS_OK);
  // With the last argument false the filter is not consulted at all.
  EXPECT_TRUE(all.asked.empty());
  Recorder filtered;
  filtered.refuse = {"img", "style"};
  ASSERT_EQ(CollectPageResources(&service_, page, &filtered, true), STATUS_OK);
  // The whole set is compared, so an element asked about needlessly fails as well as one
  // forgotten. base is absent, since it only moves the base address, and the processing
  // instruction is asked about under its target, xml-stylesheet.
  EXPECT_EQ(filtered.asked,
            (std::set<std::string>{"applet", "bgsound", "body", "embed", "frame", "iframe", "img",
                                   "input", "link", "object", "script", "style", "table", "td",
                                   "th", "tr", "xml-stylesheet"}));
  // Written as IMG SRC in the page but refused under img, so the filter must be given the name in
  // lower case. btn.png and t.png below belong to input and table, which are not refused, and so
  // stay.
  EXPECT_EQ(filtered.urls.count("http://site.test/root/img/upper.png"), 0u);
  EXPECT_EQ(filtered.urls.count("http://site.test/root/img/bg.png"), 0u);
  EXPECT_EQ(filtered.urls.count("http://site.test/root/btn.png"), 1u);
  EXPECT_EQ(filtered.urls.count("http://site.test/root/t.png"), 1u);
}

TEST_F(SavedPageResourcesTest, APageNotLoadedFailsAndAShortageOfMemoryNamesNothingElse) {
  Recorder none;
  EXPECT_EQ(CollectPageResources(&service_, Url("http://site.test/never.html"), &none, false),
            STATUS_ERROR);
  EXPECT_TRUE(none.urls.empty());
  // The full set from a run with no failing allocation, against which every run of the sweep is
  // measured.
  Recorder whole;
  ASSERT_EQ(CollectPageResources(&service_, Page("http://site.test/dir/page.html", TABLE_PAGE),
                                 &whole, false),
            STATUS_OK);
  // Counts the calls of the lambda. It makes each page address new and names the run in a failure
  // message. As it sits in the query, relative addresses resolve just as they do for the page
  // behind whole, and the sets stay comparable.
  int run = 0;
  // The loader double lists what it makes; the list must not grow in a run.
  LoaderDouble::made.reserve(100000);
  const std::string page_text = TABLE_PAGE;
  const uint64_t failures = SweepAllocationFailures([&] {
    // A page of its own each run: a decoding stage short of memory fails
    // its page's load.
    char name[64];
    snprintf(name, sizeof name, "http://site.test/dir/page.html?run=%d", ++run);
    UrlHandle page;
    int started = -1;
    // A run that cannot start its load ends here. Going on without a started load would make
    // made.back() below the loader of an earlier one.
    if (service_.MakeUrlNarrow(&page, nullptr, name, false).IsError() ||
        page.StartLoad(&router_, UrlHandle(), &started).IsError() || started != 1) {
      return;
    }
    try {
      LoaderDouble::made.back()->bytes = page_text;
    } catch (const std::bad_alloc&) {
      return;
    }
    LoaderDouble::made.back()->OnDataReady();
    LoaderDouble::made.back()->Post(MSG_NODE_FINISHED);
    // The data is announced and the finish posted first; this lets the posted message be handled
    // before the state is read.
    RunDue();
    // Only a loaded page goes on to the collector, so a STATUS_ERROR below does not come from a
    // page that failed to load.
    if (State(page) != URL_LOAD_STATE_LOADED ||
        page.SetIntAttribute(URL_INT_CONTENT_CODE, CONTENT_HTML).IsError()) {
      return;
    }
    Recorder recorder;
    const Status status = CollectPageResources(&service_, page, &recorder, false);
    // Three outcomes are accepted: an error with nothing recorded, a shortage of memory with
    // whatever was recorded so far, or success with a subset of whole.
    if (status == STATUS_ERROR) {
      EXPECT_TRUE(recorder.urls.empty()) << "failing allocation " << run;
    } else if (status != STATUS_NO_MEMORY) {
      EXPECT_EQ(status, STATUS_OK);
      // The reader turns a shortage inside its fetch into a short read,
      // and a sheet whose decoding ran short fails its load for good, so
      // a run may find less; never anything else.
      for (const std::string& url : recorder.urls) {
        EXPECT_EQ(whole.urls.count(url), 1u) << url << ", failing allocation " << run;
      }
    }
  });
  // Zero would mean that no allocation was ever made to fail, and the checks inside the lambda
  // would have proved nothing about shortages.
  EXPECT_GT(failures, 0u);
}

}  // namespace
