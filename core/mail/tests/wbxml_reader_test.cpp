#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "core/base/memory/low_memory_manager.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/mail/tests/mail_fixture.h"
#include "core/url/resource/content_codes.h"

namespace {

class WbxmlReaderTest : public MailFixture {
 protected:
  void SetUp() override {
    MailFixture::SetUp();
    ASSERT_EQ(STATUS_OK, modules_.Install());
  }
  void TearDown() override {
    modules_.Remove();
    MailFixture::TearDown();
  }
  ReaderModules modules_;
};

// The reader's text into out without allocating (the sweep counts every
// allocation); answers the units read.
size_t Drain(UrlReader* reader, char16_t* out, size_t room) {
  size_t units = 0;
  for (int round = 0; round < 1000; ++round) {
    bool more = false;
    size_t whole = (reader->FetchMore(&more) & ~size_t{1}) / 2;
    if (whole > room - units) whole = room - units;
    if (whole > 0) std::memcpy(out + units, reader->Data(), whole * 2);
    units += whole;
    reader->Discard(whole * 2);
    if (!more && whole == 0) break;
  }
  return units;
}

// A deck sent as WBXML read through a URL's own reader with every
// allocation failing in turn: the reader is not made, or its text is the
// whole deck, or it stops short with the failure on record; nothing leaks.
TEST_F(WbxmlReaderTest, OutOfMemoryAnywhereInAReaderOfADeckIsReported) {
  // A WML 1.3 deck named by its public id: one card holding "café $".
  const std::string deck("\x03\x0A\x6A\x00\x7F\xE7\x55\x03" "c\0\x01\x60\x03" "caf\xC3\xA9 $\0\x01\x01\x01", 24);
  const std::u16string whole =
      u"<?xml version=\"1.0\" encoding=\"utf-16\"?>\n<!DOCTYPE wml PUBLIC \"-//WAPFORUM//DTD WML 1.3//EN\" "
      u"\"http://www.wapforum.org/DTD/wml13.dtd\">\n\n<wml><card id=\"c\"><p>caf\u00e9 $$</p></card></wml>";
  int run = 0;
  int full = 0;
  char16_t text[256];
  char name[64];
  const uint64_t failures = SweepAllocationFailures([&] {
    g_core.LowMemory()->Reset();
    std::snprintf(name, sizeof name, "http://h.example/deck%d.wmlc", ++run);
    UrlHandle url;
    if (service_.MakeUrlNarrow(&url, nullptr, name, false) != STATUS_OK || url.IsEmpty()) return;
    UrlResource* resource = url.EnsureResource();
    CacheContent* content = nullptr;
    if (!resource || resource->EnsureContent(&content) != STATUS_OK) return;
    if (url.SetStringAttribute(URL_STR_MIME_TYPE, "application/vnd.wap.wmlc") != STATUS_OK) return;
    if (content->Write(reinterpret_cast<const uint8_t*>(deck.data()), deck.size()) != STATUS_OK) return;
    content->Finish();
    Own<UrlReader> reader;
    const Status made = content->CreateReader(nullptr, false, false, nullptr, CONTENT_WML, 0, &reader);
    if (made != STATUS_OK) {
      EXPECT_EQ(STATUS_NO_MEMORY, made);
      return;
    }
    ASSERT_TRUE(reader);
    const std::u16string_view read(text, Drain(reader.get(), text, std::size(text)));
    if (read == whole) {
      ++full;
      EXPECT_EQ(CONTENT_WML, url.GetIntAttribute(URL_INT_CONTENT_CODE));
      return;
    }
    EXPECT_EQ(0u, whole.find(read)) << run;  // a beginning of the deck, never other text
    const bool failed = url.GetIntAttribute(URL_INT_LOAD_STATE) == URL_LOAD_STATE_FAILED ||
                        (g_core.LowMemory()->Conditions() & LowMemoryManager::CONDITION_OUT_OF_MEMORY) != 0;
    EXPECT_TRUE(failed) << run;
  });
  EXPECT_GT(failures, 10u);
  EXPECT_GE(full, 1);
}

}  // namespace
