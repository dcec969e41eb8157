// A fixture site served by python3's http.server on a loopback port, each
// page loaded through the HTTP loader and read through the URL's reader
// into the markup document, gives the tree of its file read directly.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/doctree/document/markup_document.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/tests/document_page_doubles.h"
#include "core/doctree/tests/tree_builder_feeder.h"
#include "core/net/tests/http_loader_fixture.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_reader.h"
#include "testing/test_peer.h"

namespace {

using document_test::PageHost;

// The reader's bytes as UTF-16 (the fixture pages are ASCII), at most the
// room the document offers.
class UrlReaderSource : public Utf16Source {
 public:
  explicit UrlReaderSource(UrlReader* reader) : reader_(reader) {}
  bool HasMoreData() override {
    Fill();
    return held_ > 0 || more_;
  }
  bool HasDataReady() override {
    Fill();
    return held_ > 0;
  }
  int32_t Read(uni_char* out, int32_t max) override {
    Fill();
    const size_t n = std::min(held_, static_cast<size_t>(max));
    const uint8_t* data = reader_->Data();
    for (size_t i = 0; i < n; ++i) out[i] = data[i];
    reader_->Discard(n);
    held_ -= n;
    return static_cast<int32_t>(n);
  }

 private:
  void Fill() {
    if (held_ > 0 || !more_) return;
    bool more = false;
    held_ = reader_->FetchMore(&more);
    more_ = more || held_ > 0;
  }
  UrlReader* reader_;
  size_t held_ = 0;
  bool more_ = true;
};

class DocumentHttpTest : public http_loader_testing::HttpLoaderFixture {
 protected:
  Status StartModules() override {
    RETURN_IF_ERROR(g_core.InstallModule(MarkupModule::SLOT, &markup_));
    return InitCore();
  }
  MarkupModule markup_;
};

const std::map<std::string, std::string> SITE = {
    {"index.html",
     "<!DOCTYPE html><html><head><title>Index</title></head><body><h1>Site</h1>"
     "<ul><li><a href=\"a.html\">A</a><li><a href=\"b.html\">B</a></ul></body></html>"},
    {"a.html", "<p>one<p>two<table><tr><td>cell<td>next</table><b>bold<i>both</b>italic</i>"},
    // Longer than one reader buffer and one document round.
    {"b.html", "<div>" + std::string(40000, 'x') + "<span title=\"" + std::string(20000, 'y') + "\">s</span></div>"},
    {"t.txt", "plain <b> text\n"},
};

std::string DirectDump(const std::string& text, int32_t content_kind) {
  document_test::KindPage direct(content_kind);
  direct.Load(tree_builder_test::Wide(text), {});
  return tree_builder_test::Dump(direct.document.Root());
}

TEST_F(DocumentHttpTest, PagesLoadedThroughTheUrlReaderGiveTheTreesOfTheirFiles) {
  nimbo_testing::TestPeer server;
  ASSERT_TRUE(server.Start({"/usr/bin/python3", "-m", "http.server", "--bind", "127.0.0.1", "--directory", "{dir}",
                            "{port}"},
                           SITE))
      << server.Error();
  port_ = server.Port();
  for (const auto& [name, text] : SITE) {
    UrlHandle url = Load("/" + name);
    ASSERT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED) << name;
    const int32_t kind = name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0 ? CONTENT_TEXT : CONTENT_HTML;
    Own<UrlReader> reader;
    ASSERT_EQ(url.GetReader(nullptr, false, true, false, nullptr, CONTENT_UNDETERMINED, 0, &reader), STATUS_OK);
    ASSERT_TRUE(reader);
    std::string dump;
    {
      PageHost page;
      MarkupDocument document(&page, nullptr, nullptr, nullptr);
      UrlReaderSource source(reader.get());
      ASSERT_EQ(document.LoadFromReader(&source, kind), STATUS_OK) << name;
      EXPECT_TRUE(document.IsComplete()) << name;
      dump = tree_builder_test::Dump(document.Root());
    }
    if (kind == CONTENT_TEXT) {
      // A text node a round: the text is the file's.
      EXPECT_NE(dump.find("<pre>"), std::string::npos);
      EXPECT_NE(dump.find("plain <b> text\\n"), std::string::npos) << dump;
    } else {
      EXPECT_EQ(dump, DirectDump(text, kind)) << name;
    }
  }
  server.Stop();
}

}  // namespace
