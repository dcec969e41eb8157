// A body past the memory limit of its kind moves to a file of the cache
// folder: readers read the same bytes, memory holds none of them, and the
// file goes with the content. A secure page the disk may not keep streams
// instead: what every reader took goes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/base/testing/core_fixture.h"
#include "core/url/resource/cache_content.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_reader.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/url_service.h"
#include "core/url/testing/url_prefs_running.h"

namespace {

std::string Pattern(size_t size) {
  std::string out(size, '\0');
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<char>((i * 7 + i / 4096) & 0xFF);
  return out;
}

class CacheContentSpillTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    prefs_.Start();
    ASSERT_EQ(service_.Init(), STATUS_OK);
    SetKilobytes(PREF_GROUP_CORE, "Cache", "Document", 100);
    SetKilobytes(PREF_GROUP_CORE, "Cache", "Figure", 1000);
  }
  void TearDown() override {
    url_ = UrlHandle();
    prefs_.Stop();
    CoreFixture::TearDown();
  }
  void SetKilobytes(int32_t group, const char* section, const char* key, int32_t value) {
    PrefGroup* prefs = CurrentPrefGroup(group);
    const int32_t index = prefs->FindInt(section, key);
    ASSERT_GE(index, 0) << key;
    ASSERT_EQ(prefs->WriteInt(index, value), STATUS_OK);
  }
  CacheContent* Content(const char* name, int content_code) {
    EXPECT_EQ(service_.MakeUrlNarrow(&url_, nullptr, name, false), STATUS_OK);
    Own<UrlResource> resource = MakeOwn<UrlResource>(url_.Record());
    CacheContent* content = nullptr;
    EXPECT_EQ(resource->EnsureContent(&content), STATUS_OK);
    url_.Record()->SetResource(std::move(resource));
    content->SetContentCode(content_code);
    return content;
  }
  static void WriteAll(CacheContent* content, const std::string& bytes) {
    for (size_t at = 0; at < bytes.size(); at += 3000) {
      const size_t n = std::min<size_t>(3000, bytes.size() - at);
      ASSERT_EQ(content->Write(reinterpret_cast<const uint8_t*>(bytes.data() + at), n), STATUS_OK);
    }
  }
  static std::string ReadAll(const CacheContent& content) {
    std::string out;
    uint8_t chunk[5000];
    for (size_t n; (n = content.CopyAt(out.size(), chunk, sizeof chunk)) != 0;) {
      out.append(reinterpret_cast<const char*>(chunk), n);
    }
    return out;
  }
  // The spill files in the cache folder.
  int SpillFiles() {
    int count = 0;
    const std::filesystem::path folder = prefs_.Folder().Host(u"\\Profile\\cache");
    if (!std::filesystem::exists(folder)) return 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      count += entry.path().filename().string().rfind("nbr_", 0) == 0;
    }
    return count;
  }

  // The one spill file of the cache folder.
  std::filesystem::path SpillFile() {
    const std::filesystem::path folder = prefs_.Folder().Host(u"\\Profile\\cache");
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.path().filename().string().rfind("nbr_", 0) == 0) return entry.path();
    }
    return {};
  }

  UrlPrefsRunning prefs_;
  UrlService service_;
  UrlHandle url_;
};

TEST_F(CacheContentSpillTest, ABodyPastTheLimitIsReadFromItsFile) {
  CacheContent* content = Content("http://h/big", CONTENT_HTML);
  const std::string body = Pattern(1000 * 1000 + 17);
  WriteAll(content, body);
  EXPECT_TRUE(content->IsSpilled());
  // Only the appends not yet written out stay in memory, and they read
  // back with the file's bytes; once finished, none.
  EXPECT_LT(content->MemoryHeld(), CacheContent::SPILL_BLOCK);
  EXPECT_GT(content->MemoryHeld(), 0u);
  EXPECT_EQ(content->Size(), body.size());
  EXPECT_EQ(content->BytesWritten(), body.size());
  EXPECT_EQ(SpillFiles(), 1);
  EXPECT_EQ(ReadAll(*content), body);
  content->Finish();
  EXPECT_EQ(content->MemoryHeld(), 0u);
  EXPECT_EQ(std::filesystem::file_size(SpillFile()), body.size());
  EXPECT_EQ(ReadAll(*content), body);
  uint8_t two[2];
  ASSERT_EQ(content->CopyAt(body.size() - 1, two, 2), 1u);
  EXPECT_EQ(static_cast<char>(two[0]), body.back());

  // Emptied, it starts over in memory and its file is gone.
  content->Empty();
  EXPECT_FALSE(content->IsSpilled());
  EXPECT_EQ(SpillFiles(), 0);
  WriteAll(content, "small");
  EXPECT_EQ(content->MemoryHeld(), 5u);
  WriteAll(content, body);
  EXPECT_EQ(SpillFiles(), 1);
  // Reads and appends take turns, each at its own place.
  uint8_t one[1];
  ASSERT_EQ(content->CopyAt(2, one, 1), 1u);
  EXPECT_EQ(one[0], 'a');
  WriteAll(content, "tail");
  ASSERT_EQ(content->CopyAt(3, one, 1), 1u);
  EXPECT_EQ(one[0], 'l');
  WriteAll(content, "!");
  EXPECT_EQ(ReadAll(*content), "small" + body + "tail!");
  // The file goes with the content.
  url_.Record()->SetResource(nullptr);
  EXPECT_EQ(SpillFiles(), 0);
}

TEST_F(CacheContentSpillTest, EachKindHasItsLimitAndSecurePagesStayOffTheDisk) {
  const struct {
    const char* url;
    int code;
    size_t size;
    bool spilled;
  } cases[] = {
      {"http://h/a.html", CONTENT_HTML, 100 * 1024, false},
      {"http://h/b.html", CONTENT_HTML, 100 * 1024 + 1, true},
      {"http://h/c.png", CONTENT_PNG, 500 * 1024, false},
      {"http://h/d.png", CONTENT_PNG, 1000 * 1024 + 1, true},
      {"https://h/e.html", CONTENT_HTML, 300 * 1024, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    CacheContent* content = Content(c.url, c.code);
    WriteAll(content, Pattern(c.size));
    EXPECT_EQ(content->IsSpilled(), c.spilled);
    if (c.spilled) {
      EXPECT_LT(content->MemoryHeld(), CacheContent::SPILL_BLOCK);
    } else {
      EXPECT_EQ(content->MemoryHeld(), c.size);
    }
    EXPECT_EQ(ReadAll(*content), Pattern(c.size));
  }
  // A setting that lets the disk keep secure pages lets them spill.
  SetKilobytes(PREF_GROUP_NETWORK, "Disk Cache", "Cache HTTPS", 1);
  CacheContent* secure = Content("https://h/f.html", CONTENT_HTML);
  WriteAll(secure, Pattern(300 * 1024));
  EXPECT_TRUE(secure->IsSpilled());
  // A limit of nothing still keeps the first 64 KB in memory.
  SetKilobytes(PREF_GROUP_CORE, "Cache", "Document", 0);
  CacheContent* small = Content("http://h/g.html", CONTENT_HTML);
  WriteAll(small, Pattern(60 * 1024));
  EXPECT_FALSE(small->IsSpilled());
}

// Takes what the reader can give now.
std::string Drain(UrlReader* reader) {
  std::string got;
  for (;;) {
    bool more = false;
    const size_t n = reader->FetchMore(&more);
    got.append(reinterpret_cast<const char*>(reader->Data()), n);
    reader->Discard(n);
    if (n == 0) return got;
  }
}

TEST_F(CacheContentSpillTest, ASecurePagePastTheLimitKeepsOnlyWhatItsSlowestReaderHasNotTaken) {
  CacheContent* content = Content("https://h/big.html", CONTENT_HTML);
  Own<UrlReader> quick, slow;
  ASSERT_EQ(content->CreateReader(nullptr, true, false, nullptr, CONTENT_HTML, 0, &quick),
            STATUS_OK);
  ASSERT_EQ(content->CreateReader(nullptr, true, false, nullptr, CONTENT_HTML, 0, &slow),
            STATUS_OK);
  const std::string body = Pattern(1000 * 1000 + 17);
  std::string quick_got, slow_got;
  for (size_t at = 0; at < body.size(); at += 3000) {
    const size_t n = std::min<size_t>(3000, body.size() - at);
    ASSERT_EQ(content->Write(reinterpret_cast<const uint8_t*>(body.data() + at), n), STATUS_OK);
    // Once both read, a write past the limit finds only its own bytes new.
    if (!slow_got.empty()) {
      EXPECT_LE(content->MemoryHeld(), 100 * 1024u);
    }
    quick_got += Drain(quick.get());
    // The slow reader takes nothing of the first 300 KB: they all stay.
    if (at < 300 * 1024) {
      EXPECT_EQ(content->MemoryHeld(), at + n);
      continue;
    }
    slow_got += Drain(slow.get());
  }
  content->Finish();
  EXPECT_EQ(quick_got, body);
  EXPECT_EQ(slow_got, body);
  EXPECT_EQ(content->Size(), body.size());
  EXPECT_FALSE(content->IsSpilled());
  EXPECT_EQ(SpillFiles(), 0);
  // What went cannot be read again from the start, by a new reader or a copy.
  EXPECT_FALSE(content->IsWhole());
  uint8_t one[1];
  EXPECT_EQ(content->CopyAt(0, one, 1), 0u);
  Own<UrlReader> late;
  EXPECT_EQ(content->CreateReader(nullptr, true, false, nullptr, CONTENT_HTML, 0, &late),
            STATUS_NOT_ALLOWED);
  EXPECT_EQ(late, nullptr);
  EXPECT_EQ(content->CopyToFile(u"\\copy.html"), STATUS_NOT_ALLOWED);
  EXPECT_FALSE(std::filesystem::exists(prefs_.Folder().Host(u"\\copy.html")));
  // Emptied, it is whole again.
  content->Empty();
  EXPECT_TRUE(content->IsWhole());
  WriteAll(content, "again");
  EXPECT_EQ(ReadAll(*content), "again");
}

TEST_F(CacheContentSpillTest, AThinnedSecurePageWhoseReadersLeftDropsWhatComesAndNeverWaits) {
  constexpr MessageParam PULLER = 78;
  CacheContent* content = Content("https://h/left.html", CONTENT_HTML);
  Own<UrlReader> reader;
  ASSERT_EQ(content->CreateReader(nullptr, true, false, nullptr, CONTENT_HTML, 0, &reader),
            STATUS_OK);
  const std::string body = Pattern(200 * 1024);
  for (size_t at = 0; at < body.size(); at += 3000) {
    const size_t n = std::min<size_t>(3000, body.size() - at);
    ASSERT_EQ(content->Write(reinterpret_cast<const uint8_t*>(body.data() + at), n), STATUS_OK);
    Drain(reader.get());
  }
  ASSERT_FALSE(content->IsWhole());
  reader.reset();
  // No reader can come for it again: holding the load back would wait for
  // nobody, and keeping the bytes would keep them for nobody.
  for (int i = 0; i < 100; ++i) {
    EXPECT_FALSE(content->HoldBack(PULLER));
    const std::string more = Pattern(3000);
    ASSERT_EQ(content->Write(reinterpret_cast<const uint8_t*>(more.data()), more.size()),
              STATUS_OK);
  }
  EXPECT_LE(content->MemoryHeld(), 100 * 1024u + 3000);
  EXPECT_EQ(content->Size(), body.size() + 100 * 3000u);
}

}  // namespace
