// Internal URLs ("nimbo:" and a page name) are made by the core itself: a
// page the URL layer writes, a help file behind the "Help URL", a feed page,
// or a page of a handler another module registered for the name.
#pragma once

#include <string_view>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_string.h"
#include "core/url/resource/url_loader.h"

class UrlHandle;
class UrlResource;

inline constexpr int INTERNAL_PAGE_NONE = 0;
inline constexpr int INTERNAL_PAGE_HELP = 1;
inline constexpr int INTERNAL_PAGE_ABOUT = 2;
inline constexpr int INTERNAL_PAGE_BLANK = 3;
inline constexpr int INTERNAL_PAGE_CACHE = 6;
inline constexpr int INTERNAL_PAGE_CONFIG = 7;
inline constexpr int INTERNAL_PAGE_DEBUG = 8;
inline constexpr int INTERNAL_PAGE_FEED_ID = 11;
inline constexpr int INTERNAL_PAGE_FEEDS = 12;
inline constexpr int INTERNAL_PAGE_HISTORY = 13;
inline constexpr int INTERNAL_PAGE_PLUGINS = 16;
inline constexpr int INTERNAL_PAGE_ACTIVEX = 18;

// The handler's answer that drops the URL's stored data and ends the search.
inline constexpr int INTERNAL_STATUS_DROP = -9;

class InternalPageHandler {
 public:
  enum Mode { PROVIDE_FILE = 0, WRITE_PAGE = 1, MAKE_LOADER = 2 };

  // prefix: the name matches the start of a path, else the whole path.
  InternalPageHandler(std::u16string_view name, bool prefix) noexcept : name_(name), prefix_(prefix) {}
  virtual ~InternalPageHandler();

  std::u16string_view Name() const noexcept { return name_; }
  bool IsPrefix() const noexcept { return prefix_; }

  virtual Mode ModeFor(const UrlHandle& url) = 0;
  // The file to show; *status below 0 refuses. The rest of the path after
  // the name has passed the file rule before this is asked.
  virtual void Provide(UniString* file_name, const UrlHandle& url, int* status);
  // Writes and finishes the page; a status below 0 fails the load.
  virtual int Write(const UrlHandle& url);
  // *out the loader that fills the URL.
  virtual int MakeLoader(const UrlHandle& url, Own<UrlLoader>* out);

 private:
  std::u16string_view name_;
  bool prefix_;
};

// Handlers are asked in the order registered; each stays registered until
// removed (the list does not own them).
Status RegisterInternalPageHandler(InternalPageHandler* handler);
void RemoveInternalPageHandler(InternalPageHandler* handler) noexcept;

// The rule for a file name taken from an internal URL: "%25" is refused,
// escapes are undone, and then "..", "./", ".\", a drive, or a leading "\"
// or "/" are refused. *out the unescaped name; false when refused.
bool InternalFileNameAllowed(std::string_view escaped, UniString* out);

// The page id of a name, compared without case; whole: the name is the
// whole path, else it ended at a separator. INTERNAL_PAGE_NONE for none.
int FindInternalPage(std::string_view name, bool whole);

// Writes an internal page of that id into the URL and finishes its data;
// the URL layer's pages install theirs, as do the modules behind the others.
using InternalPageWriter = Status (*)(const UrlHandle& url, int page_id);
void SetInternalPageWriter(int page_id, InternalPageWriter writer) noexcept;

// The feed store's part: 1 it took the load over, 2 or 3 no such feed, 4 it
// failed, anything else a finished empty page.
using FeedIdUrlHandler = int (*)(std::string_view text, const UrlHandle& url);
void SetFeedIdUrlHandler(FeedIdUrlHandler handler) noexcept;

// Loads an internal URL; a loader when a handler made one, else the load is
// complete or failed on return.
Own<UrlLoader> LoadInternalPage(UrlResource* resource);
Own<UrlLoader> MakeInternalLoader(UrlResource* resource, MessageRouter* router, const UrlHandle& referrer);
