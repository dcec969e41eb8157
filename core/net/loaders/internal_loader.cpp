/*
 * Serves URLs whose pages come from inside the program. LoadInternalPage marks the resource as
 * loading, cuts its path into a page name and a rest, and takes one of four routes: the help
 * redirect, the feed handler, a writer from g_writers, or the handlers registered in g_handlers. A
 * null result means the load was ended, redirected or handed over on the way; a loader comes back
 * when a handler made one. The writers, the feed handler and the handler list are global state, to
 * be set before the load that needs them.
 */
#include "core/net/loaders/internal_loader.h"

#include <vector>

#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/strings/byte_string.h"
#include "core/base/strings/integer_text.h"
#include "core/net/loaders/file_loader.h"
#include "core/net/loaders/sniff_content.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_module.h"
#include "core/url/cache/disk_cache_module.h"
#include "core/url/model/typed_address.h"
#include "core/url/pages/generated_page.h"
#include "core/url/pages/internal_pages.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_handle.h"
#include "core/url/resource/url_record.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/net_errors.h"
#include "core/url/service/url_module.h"
#include "core/url/service/url_service.h"

namespace {

struct PageRow {
  std::string_view name;
  int id;
};
// Searched from the top, first match wins. The help row keeps both slashes because
// LoadInternalPage leaves a leading slash on the name; the closing one is matched by a special
// case in FindInternalPage.
constexpr PageRow PAGES[] = {
    {"/help/", INTERNAL_PAGE_HELP},     {"about", INTERNAL_PAGE_ABOUT},     {"activex", INTERNAL_PAGE_ACTIVEX},
    {"blank", INTERNAL_PAGE_BLANK},     {"cache", INTERNAL_PAGE_CACHE},     {"config", INTERNAL_PAGE_CONFIG},
    {"debug", INTERNAL_PAGE_DEBUG},     {"feed-id", INTERNAL_PAGE_FEED_ID}, {"feeds", INTERNAL_PAGE_FEEDS},
    {"help", INTERNAL_PAGE_HELP},       {"history", INTERNAL_PAGE_HISTORY}, {"plugins", INTERNAL_PAGE_PLUGINS},
};
// Bounds g_writers, which is indexed by page id and filled by position. LoadInternalPage indexes
// it with ids from PAGES without a check, so an id above this one needs the bound raised, and
// renumbered ids need the initializer reordered.
constexpr int PAGE_IDS = INTERNAL_PAGE_ACTIVEX + 1;

Status WriteBlank(const UrlHandle& url, int) { return WriteBlankPage(url); }
Status WriteAbout(const UrlHandle& url, int) { return WriteAboutPage(url); }
Status WriteConfig(const UrlHandle& url, int) { return WriteConfigPage(url); }
Status WriteCache(const UrlHandle& url, int) {
  const DiskCache* cache = CurrentDiskCache();
  if (!cache) return STATUS_NOT_SUPPORTED;
  GeneratedPage page(url, PAGE_FORM_HTML);
  return WriteCachePage(&page, *cache, u"Cache");
}

// The pages of the URL layer itself; the others come with their modules.
InternalPageWriter g_writers[PAGE_IDS] = {nullptr, nullptr,     &WriteAbout, &WriteBlank,
                                          nullptr, nullptr,     &WriteCache, &WriteConfig};
// While this is null, OpenFeed treats a feed address as an unknown page.
FeedIdUrlHandler g_feed_handler = nullptr;
// Borrowed pointers, asked in order of registration. A handler leaves the list in its destructor
// at the latest.
std::vector<InternalPageHandler*> g_handlers;

// What a name taken from a URL may not hold once unescaped: a way out of
// the folder it is looked for in.
bool UnescapedNameAllowed(std::u16string_view name) noexcept {
  // The test is on plain text, so a harmless "a..b" is refused too.
  if (name.find(u"..") != std::u16string_view::npos || name.find(u"./") != std::u16string_view::npos ||
      name.find(u".\\") != std::u16string_view::npos) {
    return false;
  }
  if (!name.empty() && (name[0] == u'/' || name[0] == u'\\')) return false;
  return name.find(u':') == std::u16string_view::npos;
}

// Decodes one level of %XX. A cut-off escape, or a pair whose value is not above zero, stays as
// written, so "%00" puts no terminator into the name.
Status Unescape(std::string_view escaped, UniString* out) {
  ByteString bytes;
  for (size_t i = 0; i < escaped.size(); ++i) {
    char c = escaped[i];
    // Both digits must exist: in "%41" i is 0 and 2 < 3 holds, while in "%4" 2 < 2 fails and the
    // percent sign is copied.
    if (c == '%' && i + 2 < escaped.size()) {
      const int value = HexPairValue(escaped[i + 1], escaped[i + 2]);
      if (value > 0) {
        c = static_cast<char>(value);
        i += 2;
      }
    }
    RETURN_IF_ERROR(bytes.AppendChar(c));
  }
  return out->SetFromUtf8(bytes.CStr() ? bytes.CStr() : "", bytes.Length());
}

// The view borrows the buffer of the string, which must outlive it and stay unchanged meanwhile.
std::u16string_view View(const UniString& text) noexcept {
  return std::u16string_view(text.CStr() ? text.CStr() : u"", static_cast<size_t>(text.Length()));
}

// The load is over: loaded unless a page writer set the state itself and
// told the listeners.
void Complete(UrlResource* resource, bool page_told) {
  CacheContent* content = nullptr;
  if (resource->EnsureContent(&content) == STATUS_OK) {
    content->Finish();
  } else {
    RecordErrorCondition(STATUS_NO_MEMORY).Ignore();
  }
  // The state is left alone here, since setting it again would overwrite what the page writer
  // chose.
  if (page_told) {
    DetachUrlListeners(resource);
    return;
  }
  resource->Record()->SetIntAttribute(URL_INT_LOAD_STATE, URL_LOAD_STATE_LOADED).Ignore();
  CompleteUrlLoad(resource);
}

void Fail(UrlResource* resource, Status why) {
  // Finishes content that already exists but creates none for a failed load.
  if (CacheContent* content = resource->Content()) content->Finish();
  if (why == STATUS_NO_MEMORY) RecordErrorCondition(why).Ignore();
  resource->FailLoad(NETERR_NO_MEMORY);
  DetachUrlListeners(resource);
}

// The first answer of the page is an error; the empty page follows.
void UnknownPage(UrlResource* resource) {
  resource->Record()->SetIntAttribute(URL_INT_LOAD_STATE, URL_LOAD_STATE_FAILED).Ignore();
  // Listeners hear of the error while the state is still failed; Complete then sets it to loaded.
  resource->NotifyAll(MSG_URL_LOAD_ERROR, NETERR_BAD_ADDRESS);
  Complete(resource, false);
}

Status HelpAddress(std::u16string_view file, UniString* out) {
  const PrefGroup* network = CurrentPrefGroup(PREF_GROUP_NETWORK);
  const int32_t index = network ? network->FindString("User Prefs", "Help URL") : -1;
  if (index < 0) return STATUS_NOT_SUPPORTED;
  RETURN_IF_ERROR(network->GetString(out, index));
  // The file is appended as is, so the preference has to end in its separator: "docs/" and
  // "index.html" give "docs/index.html".
  return out->Append(file.data(), static_cast<int>(file.size()));
}

void OpenHelp(UrlResource* resource, std::string_view rest) {
  UniString file;
  if (rest.empty()) rest = "index.html";
  if (!InternalFileNameAllowed(rest, &file)) {
    Fail(resource, STATUS_NOT_ALLOWED);
    return;
  }
  UrlModule* module = UrlModule::Current();
  UrlService* service = module ? module->Service() : nullptr;
  UniString address, normalized;
  UrlHandle target;
  // Each later step runs only while made is OK. A missing service therefore stops the chain before
  // service is dereferenced.
  Status made = service ? HelpAddress(View(file), &address) : Status(STATUS_NOT_SUPPORTED);
  if (made == STATUS_OK) made = NormalizeTypedAddress(service->Schemes(), View(address), 0, &normalized);
  if (made == STATUS_OK) made = service->MakeUrl(&target, nullptr, View(normalized), false);
  resource->Record()->SetIntAttribute(URL_INT_LOAD_STATE, URL_LOAD_STATE_LOADED).Ignore();
  if (made == STATUS_OK) made = resource->SetUrlAttribute(URL_URL_REDIRECT, target);
  if (made != STATUS_OK) {
    if (made == STATUS_NO_MEMORY) RecordErrorCondition(made).Ignore();
    resource->FailLoad(NETERR_FILE_UNREADABLE);
    DetachUrlListeners(resource);
    return;
  }
  // The help pages are the program's own.
  resource->Record()->SetIntAttribute(URL_INT_TRUSTED, 1).Ignore();
  // Needs the redirect attribute set above. Complete is not called on this path.
  const Status moved = resource->MoveToRedirectTarget();
  if (moved == STATUS_NO_MEMORY) RecordErrorCondition(moved).Ignore();
}

void OpenFeed(UrlResource* resource, std::string_view rest) {
  const int answer = g_feed_handler ? g_feed_handler(rest, UrlHandle::OfRecord(resource->Record())) : 2;
  switch (answer) {
    // The handler has taken over the load, so nothing may be completed or detached here.
    case 1:
      resource->MarkLoadHandedOver();
      return;
    case 2:
    case 3:
      UnknownPage(resource);
      return;
    case 4:
      Fail(resource, STATUS_ERROR);
      return;
    default:
      Complete(resource, false);
  }
}

// Compares case-sensitively, unlike FindInternalPage. A path shorter than a prefix is simply no
// match, as substr clamps its length.
bool Matches(const InternalPageHandler& handler, std::u16string_view path) noexcept {
  const std::u16string_view name = handler.Name();
  return handler.IsPrefix() ? path.substr(0, name.size()) == name : path == name;
}

// Asks the handlers; a loader when one made it.
Own<UrlLoader> AskHandlers(UrlResource* resource, std::string_view path) {
  const UrlHandle url = UrlHandle::OfRecord(resource->Record());
  UniString unescaped;
  if (Unescape(path, &unescaped) != STATUS_OK) {
    Fail(resource, STATUS_NO_MEMORY);
    return nullptr;
  }
  const std::u16string_view whole = View(unescaped);
  // Indexing with a fresh size each round keeps the loop valid if a handler registers another one
  // during its call and the vector reallocates.
  for (size_t i = 0; i < g_handlers.size(); ++i) {
    InternalPageHandler* handler = g_handlers[i];
    if (!Matches(*handler, whole)) continue;
    int status = 0;
    switch (handler->ModeFor(url)) {
      case InternalPageHandler::PROVIDE_FILE: {
        // The rest of the path names a file: it may not leave the handler's folder.
        if (path.find("%25") != std::string_view::npos || !UnescapedNameAllowed(whole.substr(handler->Name().size()))) {
          Fail(resource, STATUS_NOT_ALLOWED);
          return nullptr;
        }
        UniString file;
        handler->Provide(&file, url, &status);
        // Success with an empty file name means the handler passes, and the next one is asked.
        if (status >= 0 && file.Length() > 0) {
          CacheContent* content = nullptr;
          Status opened = resource->EnsureContent(&content);
          if (opened == STATUS_OK) {
            content->Empty();
            opened = content->ConstructLocalFile(file.CStr());
          }
          if (opened != STATUS_OK) {
            Fail(resource, opened);
            return nullptr;
          }
          int code = CONTENT_UNDETERMINED;
          if (resource->DetectContentType(&code, nullptr, nullptr, file.CStr(), false) == STATUS_OK) {
            content->SetContentCode(code);
            resource->SetIntAttribute(URL_INT_CONTENT_CODE, code).Ignore();
          }
          Complete(resource, false);
          return nullptr;
        }
        break;
      }
      case InternalPageHandler::WRITE_PAGE:
        status = handler->Write(url);
        if (status >= 0) {
          Complete(resource, true);
          return nullptr;
        }
        break;
      case InternalPageHandler::MAKE_LOADER: {
        Own<UrlLoader> loader;
        status = handler->MakeLoader(url, &loader);
        if (status >= 0 && loader) return loader;
        break;
      }
    }
    // Tested before the general failure below, so that a drop clears the content and leaves the
    // loop instead of failing the load.
    if (status == INTERNAL_STATUS_DROP) {
      if (CacheContent* content = resource->Content()) content->Empty();
      break;
    }
    if (status < 0) {
      Fail(resource, STATUS_NO_MEMORY);
      return nullptr;
    }
  }
  // Reached when no handler finished the load or one dropped it. A resource already typed as HTML
  // or XML completes as it stands; others become an unknown page.
  const int code = resource->GetIntAttribute(URL_INT_CONTENT_CODE);
  if (code != CONTENT_HTML && code != CONTENT_XML) {
    UnknownPage(resource);
  } else {
    Complete(resource, false);
  }
  return nullptr;
}

}  // namespace

InternalPageHandler::~InternalPageHandler() { RemoveInternalPageHandler(this); }

// A handler overrides the method that its ModeFor answer selects. These defaults report -1, so a
// mode without its override yields no page.
void InternalPageHandler::Provide(UniString*, const UrlHandle&, int* status) { *status = -1; }
int InternalPageHandler::Write(const UrlHandle&) { return -1; }
int InternalPageHandler::MakeLoader(const UrlHandle&, Own<UrlLoader>*) { return -1; }

// Registering the same pointer twice is harmless and keeps one entry, which lets
// RemoveInternalPageHandler stop at its first hit.
Status RegisterInternalPageHandler(InternalPageHandler* handler) {
  for (InternalPageHandler* known : g_handlers) {
    if (known == handler) return STATUS_OK;
  }
  return RecoveryFrame::Run([&] { g_handlers.push_back(handler); });
}

void RemoveInternalPageHandler(InternalPageHandler* handler) noexcept {
  for (size_t i = 0; i < g_handlers.size(); ++i) {
    if (g_handlers[i] == handler) {
      g_handlers.erase(g_handlers.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

// On a false answer out may already hold the unescaped name, so callers must go by the result.
bool InternalFileNameAllowed(std::string_view escaped, UniString* out) {
  if (escaped.find("%25") != std::string_view::npos) return false;
  if (Unescape(escaped, out) != STATUS_OK) return false;
  return UnescapedNameAllowed(View(*out));
}

int FindInternalPage(std::string_view name, bool whole) {
  for (const PageRow& row : PAGES) {
    if (EqualsNoCase(row.name, name)) return row.id;
    // "/help" ended at its separator and names "/help/".
    if (!whole && row.name.size() == name.size() + 1 && row.name.back() == '/' &&
        EqualsNoCase(row.name.substr(0, name.size()), name)) {
      return row.id;
    }
  }
  return INTERNAL_PAGE_NONE;
}

// Ids outside 1 to PAGE_IDS - 1 are ignored. A null writer clears the entry, and the page then
// goes to the registered handlers.
void SetInternalPageWriter(int page_id, InternalPageWriter writer) noexcept {
  if (page_id > 0 && page_id < PAGE_IDS) g_writers[page_id] = writer;
}

void SetFeedIdUrlHandler(FeedIdUrlHandler handler) noexcept { g_feed_handler = handler; }

Own<UrlLoader> LoadInternalPage(UrlResource* resource) {
  UrlRecord* record = resource->Record();
  record->SetIntAttribute(URL_INT_LOAD_STATE, URL_LOAD_STATE_LOADING).Ignore();
  // Owns the bytes that path, name and rest point into, so it must live until the page functions
  // return.
  ByteString text;
  if (UrlHandle::OfRecord(record).CopyStringAttribute(URL_STR_PATH_QUERY, &text) != STATUS_OK) {
    Fail(resource, STATUS_NO_MEMORY);
    return nullptr;
  }
  const std::string_view path(text.CStr() ? text.CStr() : "", static_cast<size_t>(text.Length()));
  std::string_view name = path, rest;
  bool whole = true;
  // The search starts at 1 to skip a leading slash: "/help/a.html" has its slash at 5, giving
  // "/help" and "a.html".
  const size_t slash = path.find('/', 1);
  const size_t question = path.find('?');
  // Whichever separator comes first cuts the name: "cache?x/y" splits at 5, not at the slash at 7,
  // and the rest is "x/y".
  if (slash != std::string_view::npos && (question == std::string_view::npos || slash < question)) {
    name = path.substr(0, slash);
    rest = path.substr(slash + 1);
    whole = false;
  } else if (question != std::string_view::npos) {
    name = path.substr(0, question);
    rest = path.substr(question + 1);
    whole = false;
  }
  const int id = FindInternalPage(name, whole);
  if (id == INTERNAL_PAGE_HELP) {
    OpenHelp(resource, rest);
    return nullptr;
  }
  if (id == INTERNAL_PAGE_FEED_ID) {
    OpenFeed(resource, rest);
    return nullptr;
  }
  if (id != INTERNAL_PAGE_NONE && g_writers[id]) {
    if (id == INTERNAL_PAGE_CONFIG) record->SetIntAttribute(URL_INT_NO_SHARE, 1).Ignore();
    const Status written = g_writers[id](UrlHandle::OfRecord(record), id);
    if (written.IsError()) {
      Fail(resource, written);
    } else {
      // A writer that succeeds must have set the load state and told the listeners itself.
      Complete(resource, true);
    }
    return nullptr;
  }
  // Handlers get the full path, since their names may reach past the first separator.
  return AskHandlers(resource, path);
}

Own<UrlLoader> MakeInternalLoader(UrlResource* resource, MessageRouter*, const UrlHandle&) {
  return LoadInternalPage(resource);
}
