/*
 * Tests the cache that hands out fonts by request and zoom, counts their references and limits how
 * many are kept. A fixed font manager makes simple fonts that remember their face, size, weight
 * and style, and its count of live fonts shows whether the cache really frees them. GetFont takes
 * a reference and ReleaseFont gives it back; unused fonts stay for reuse until the limit of 32 or
 * a purge removes them. The fixture installs the manager first, then creates the registry, then
 * the cache that uses it.
 */
#include "core/style/fonts/font_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/style/fonts/font_face_registry.h"
#include "core/style/testing/fixed_font_manager.h"

namespace {

using Fixed = FixedFontManager;

std::u16string FaceOf(CoreFont* font) { return static_cast<Fixed::BoxFont*>(font)->face; }
int32_t SizeOf(CoreFont* font) { return static_cast<Fixed::BoxFont*>(font)->size; }

// Remembers what it was asked and makes nothing.
class EmptyDownloads : public DownloadableFontSource {
 public:
  Own<CoreFont> CreateDownloadedFont(const uni_char* face, int32_t size, int32_t, bool, bool,
                                     FontDocument*) override {
    // A string cannot be built from a null pointer, so a null face is recorded as a visible
    // marker.
    asked.push_back(face ? std::u16string(face) : u"<null>");
    sizes.push_back(size);
    return nullptr;
  }
  std::vector<std::u16string> asked;
  std::vector<int32_t> sizes;
};

class FontCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Fixed::Plan plan;
    plan.make_fonts = true;
    Fixed::Install(plan);
    // Starts as an error, so the check below fails if Create never writes its result.
    Status status = STATUS_ERROR;
    registry_ = FontFaceRegistry::Create(&status);
    ASSERT_EQ(status, STATUS_OK);
    cache_ = MakeOwn<FontCache>(registry_.get());
  }
  void TearDown() override {
    // The cache goes first: it works on a plain pointer to the registry, and once it is gone no
    // font may be left. The hook is static and would otherwise reach the next test.
    cache_.reset();
    EXPECT_EQ(Fixed::LiveBoxFonts(), 0);
    registry_.reset();
    FontCache::SetFontDeletedHook(nullptr);
    Fixed::Uninstall();
  }
  static FontSpec Request(int32_t size, int32_t face = Fixed::TAHOMA) {
    FontSpec spec = FontSpec::Initial();
    spec.size = size;
    spec.face = face;
    return spec;
  }

  Own<FontFaceRegistry> registry_;
  Own<FontCache> cache_;
};

TEST_F(FontCacheTest, TheChangedFlagIsNoPartOfTheRequestButTheScaleIs) {
  FontSpec request = Request(12);
  // 0x107 has the low byte 7, which is the weight the font is expected to get.
  request.weight = 0x107;  // the engine reads the low byte
  request.italic = 1;
  CoreFont* font = cache_->GetFont(request, 100, nullptr);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(FaceOf(font), u"Tahoma");
  EXPECT_EQ(static_cast<Fixed::BoxFont*>(font)->weight, 7);
  EXPECT_TRUE(static_cast<Fixed::BoxFont*>(font)->italic);
  request.changed = 0;
  EXPECT_EQ(cache_->GetFont(request, 100, nullptr), font);
  CoreFont* zoomed = cache_->GetFont(request, 150, nullptr);
  ASSERT_NE(zoomed, nullptr);
  EXPECT_NE(zoomed, font);
  // The size scales with the percentage: 12 * 150 / 100 = 18.
  EXPECT_EQ(SizeOf(zoomed), 18);
  EXPECT_EQ(cache_->EntryCount(), 2);
  // The same request was answered twice and nothing was released; the zoomed font has an entry of
  // its own.
  EXPECT_EQ(cache_->FindEntry(font)->references, 2);
  // A face the registry cannot name makes no font and changes nothing.
  EXPECT_EQ(cache_->GetFont(Request(12, 500), 100, nullptr), nullptr);
  EXPECT_EQ(cache_->EntryCount(), 2);
}

TEST_F(FontCacheTest, AMissAtThirtyTwoUnusedEvictsTheLeastRecentlyUsed) {
  std::vector<CoreFont*> fonts;
  for (int32_t size = 1; size <= 32; ++size) {
    fonts.push_back(cache_->GetFont(Request(size), 100, nullptr));
    // Released at once, so the loop ends with 32 entries, none of them in use.
    cache_->ReleaseFont(fonts.back());
  }
  EXPECT_EQ(cache_->EntryCount(), 32);
  // Size 1 is used again, so size 2 has gone longest without use.
  cache_->ReleaseFont(cache_->GetFont(Request(1), 100, nullptr));
  CoreFont* fresh = cache_->GetFont(Request(40), 100, nullptr);
  ASSERT_NE(fresh, nullptr);
  // One entry went and one came, so both the entries and the live fonts remain at 32.
  EXPECT_EQ(cache_->EntryCount(), 32);
  EXPECT_EQ(Fixed::LiveBoxFonts(), 32);
  EXPECT_NE(cache_->FindEntry(fonts[0]), nullptr);
  // Size n sits at index n - 1, so the evicted size 2 is index 1. The loop starts at 2 to skip
  // that freed font.
  for (int32_t i = 2; i < 32; ++i) EXPECT_NE(cache_->FindEntry(fonts[size_t(i)]), nullptr) << i;
  // The evicted size is made anew.
  const int32_t before = Fixed::LiveBoxFonts();
  cache_->ReleaseFont(fresh);
  CoreFont* again = cache_->GetFont(Request(2), 100, nullptr);
  EXPECT_EQ(SizeOf(again), 2);
  // Making size 2 again pushes out another unused entry, so the number of live fonts does not
  // move.
  EXPECT_EQ(Fixed::LiveBoxFonts(), before);
}

TEST_F(FontCacheTest, PastThirtyTwoInUseAReleasedFontGoesAtOnce) {
  std::vector<CoreFont*> fonts;
  for (int32_t size = 1; size <= 33; ++size) {
    fonts.push_back(cache_->GetFont(Request(size), 100, nullptr));
  }
  // None of the fonts was released, so there is nothing to evict and the cache grows past its
  // limit.
  EXPECT_EQ(cache_->EntryCount(), 33);
  cache_->ReleaseFont(fonts[10]);
  EXPECT_EQ(cache_->EntryCount(), 32);
  EXPECT_EQ(Fixed::LiveBoxFonts(), 32);
  // At 32 a released font stays for reuse, however often it is given back.
  cache_->ReleaseFont(fonts[11]);
  cache_->ReleaseFont(fonts[11]);
  cache_->ReleaseFont(fonts[11]);
  ASSERT_NE(cache_->FindEntry(fonts[11]), nullptr);
  // Taken once and released three times: the count stops at 0 and does not fall to -2, or the next
  // GetFont would not bring it to 1.
  EXPECT_EQ(cache_->FindEntry(fonts[11])->references, 0);
  EXPECT_EQ(cache_->GetFont(Request(12), 100, nullptr), fonts[11]);
  EXPECT_EQ(cache_->FindEntry(fonts[11])->references, 1);
  // A font of no cache changes nothing.
  Fixed::BoxFont stranger(u"x", 3, 4, false);
  // The font lives on the stack, so the cache must not try to free it.
  cache_->ReleaseFont(&stranger);
  EXPECT_EQ(cache_->EntryCount(), 32);
}

TEST_F(FontCacheTest, PurgesTakeOnlyUnusedEntriesAndTellTheHookFirst) {
  // The hook is a plain function and its lambda cannot capture, so the list has to be static. It
  // is cleared because it outlives a run of the test.
  static std::vector<int32_t> deleted;
  deleted.clear();
  // SizeOf reads the font, so the hook has to be called while the font still exists.
  FontCache::SetFontDeletedHook([](CoreFont* font) { deleted.push_back(SizeOf(font)); });
  CoreFont* kept = cache_->GetFont(Request(10), 100, nullptr);
  cache_->ReleaseFont(cache_->GetFont(Request(11), 100, nullptr));
  cache_->ReleaseFont(cache_->GetFont(Request(12), 100, nullptr));
  cache_->PurgeUnusedDownloaded();
  // None of the three was downloaded, so this purge leaves even the unused ones.
  EXPECT_EQ(cache_->EntryCount(), 3);
  cache_->PurgeUnused();
  EXPECT_EQ(cache_->EntryCount(), 1);
  EXPECT_EQ(cache_->FindEntry(kept)->references, 1);
  EXPECT_EQ(deleted.size(), 2u);
  cache_->Destroy();
  // Destroy also drops the font still in use, so kept must not be used after this.
  EXPECT_EQ(cache_->EntryCount(), 0);
  EXPECT_EQ(deleted.size(), 3u);
}

TEST_F(FontCacheTest, AnUnlistedFaceThatNoDownloadAnswersFallsBackByName) {
  FontInfo added = Fixed::Face(Fixed::TIMES);
  // A number beyond the listed faces, so the font cannot be made from the manager's own list.
  added.font_number = Fixed::FACE_COUNT + 5;
  const std::u16string name = u"Webby";
  std::copy(name.begin(), name.end(), added.name);
  added.name[name.size()] = 0;
  ASSERT_EQ(registry_->AddedFaces()->Append(added), STATUS_OK);
  registry_->SetAddedFacesEnabled(true);
  EmptyDownloads downloads;
  cache_->SetDownloadableFonts(&downloads);
  CoreFont* font = cache_->GetFont(Request(14, Fixed::FACE_COUNT + 5), 200, nullptr);
  ASSERT_NE(font, nullptr);
  ASSERT_EQ(downloads.asked.size(), 1u);
  EXPECT_EQ(downloads.asked[0], u"Webby");
  // The downloads are asked for the scaled size: 14 * 200 / 100 = 28.
  EXPECT_EQ(downloads.sizes[0], 28);
  EXPECT_EQ(FaceOf(font), u"Webby");
  // The font came from the fallback by name, so it must not be marked as downloaded.
  EXPECT_EQ(cache_->FindEntry(font)->downloaded, 0u);
  // Listed faces never ask the downloads.
  cache_->ReleaseFont(cache_->GetFont(Request(14), 100, nullptr));
  EXPECT_EQ(downloads.asked.size(), 1u);
  registry_->SetAddedFacesEnabled(false);
}

TEST_F(FontCacheTest, OutOfMemoryMakesNoFontAndLeavesTheCacheAsItWas) {
  const uint64_t runs = SweepAllocationFailures([this] {
    // Empties the cache, so that every run has to make the font anew and does not find the one
    // from the run before.
    cache_->Destroy();
    CoreFont* font = cache_->GetFont(Request(9), 100, nullptr);
    EXPECT_EQ(cache_->EntryCount(), font ? 1 : 0);
    EXPECT_EQ(Fixed::LiveBoxFonts(), font ? 1 : 0);
    // The font is null when making it failed, so ReleaseFont has to accept null.
    cache_->ReleaseFont(font);
  });
  EXPECT_GT(runs, 0u);
}

}  // namespace
