// FontCache: where document views, SVG and widgets get their fonts. One
// shared font per request and percentage, counted by its users; unused fonts
// stay while the cache holds fewer than 32, so repeated paints do not make
// them again. Entries are kept most recently used first. The fonts module
// owns the one cache; tests may derive doubles from it.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"
#include "core/base/strings/uni_char.h"
#include "core/port/core_font.h"
#include "core/port/font_request.h"

class FontFaceRegistry;

// The document a font is asked for; downloadable fonts belong to one.
class FontDocument {
 public:
  virtual ~FontDocument();
};

// Fonts a document downloaded, for face numbers past the listed faces.
class DownloadableFontSource {
 public:
  virtual ~DownloadableFontSource();
  // Null when it has none of that face.
  virtual Own<CoreFont> CreateDownloadedFont(const uni_char* face, int32_t pixel_size,
                                             int32_t weight, bool small_caps, bool italic,
                                             FontDocument* document) = 0;
};

struct FontCacheEntry : ListItem {
  Own<CoreFont> font;
  FontSpec request;
  // The cache's use counter at the last use.
  uint32_t stamp = 0;
  int32_t references = 1;
  uint32_t scale : 31 = 100;
  // Made by the downloadable fonts.
  uint32_t downloaded : 1 = 0;
};

class FontCache {
 public:
  static constexpr int32_t KEPT_ENTRIES = 32;
  // Told before a font of the cache is deleted (SVG keeps glyphs of it).
  using FontDeletedHook = void (*)(CoreFont* font);

  // Fonts come from the registry's faces; without one the cache makes none.
  explicit FontCache(FontFaceRegistry* registry = nullptr) : registry_(registry) {}
  virtual ~FontCache();
  FontCache(const FontCache&) = delete;
  FontCache& operator=(const FontCache&) = delete;

  // The font for the request at the percentage (the changed flag is not
  // part of the request), or null when none can be made; each answer is one
  // use, given back with ReleaseFont.
  virtual CoreFont* GetFont(const FontSpec& request, int32_t scale_percent, FontDocument* document);
  // A font the cache does not hold changes nothing.
  virtual void ReleaseFont(CoreFont* font);
  // Deletes the entries nobody uses: all of them, or those of downloaded
  // fonts.
  void PurgeUnused();
  void PurgeUnusedDownloaded();
  // Deletes every entry, used or not.
  void Destroy();

  // Null turns downloaded fonts off.
  void SetDownloadableFonts(DownloadableFontSource* source) { downloadable_ = source; }
  static void SetFontDeletedHook(FontDeletedHook hook) noexcept;

  int32_t EntryCount() const { return count_; }
  // Null for a font the cache does not hold.
  const FontCacheEntry* FindEntry(const CoreFont* font) const;

 private:
  void DeleteEntry(FontCacheEntry* entry);
  Own<CoreFont> MakeFont(const FontSpec& request, int32_t pixel_size, FontDocument* document,
                         bool* downloaded);

  uint32_t useCounter_ = 0;
  ListHead entries_;
  int32_t count_ = 0;
  FontFaceRegistry* registry_;
  DownloadableFontSource* downloadable_ = nullptr;
};
