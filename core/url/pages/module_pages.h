// The internal pages whose content belongs to other modules: the history,
// the plug-ins, the ActiveX controls and the debugger connection. Each
// module answers through a narrow source; the URL layer writes the page.
// Outside text (titles, addresses, names, descriptions) is escaped as
// markup; the listings run no script (integer 45). The debug page holds no
// outside text and is written only into an internal URL, marked 19.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/status/status.h"
#include "core/base/strings/uni_string.h"

class GeneratedPage;
class UrlHandle;

// The language-file ids of the page titles.
inline constexpr int32_t PAGE_TITLE_HISTORY = static_cast<int32_t>(0x1DC7B7DDu);
inline constexpr int32_t PAGE_TITLE_PLUGINS = static_cast<int32_t>(0xC7FAC1CDu);
inline constexpr int32_t PAGE_TITLE_DEBUG = static_cast<int32_t>(0x6366310Cu);
inline constexpr int32_t PAGE_TITLE_ACTIVEX = static_cast<int32_t>(0xB24C250Eu);

struct HistoryPageEntry {
  std::u16string_view address;
  std::u16string_view title;  // empty: the address stands for it
};
// The global history's visited list, newest first.
class HistoryPageSource {
 public:
  virtual ~HistoryPageSource() = default;
  virtual int32_t VisitedCount() = 0;
  // False for an index out of range.
  virtual bool VisitedAt(int32_t index, HistoryPageEntry* out) = 0;
};
// A link per visited address with its title; an address that would run
// script when followed is listed without a link.
Status WriteHistoryPage(const UrlHandle& url, HistoryPageSource* source);

struct PluginPageEntry {
  std::u16string_view path;
  std::u16string_view name;
  std::u16string_view description;
};
// The handler list's plug-ins in its order.
class PluginPageSource {
 public:
  virtual ~PluginPageSource() = default;
  virtual bool PluginAt(int32_t index, PluginPageEntry* out) = 0;
};
// A row per plug-in: its name, description and file.
Status WritePluginsPage(const UrlHandle& url, PluginPageSource* source);

// The body of the ActiveX page, written by the permission table between
// the page's head and end.
class ActiveXPageBody {
 public:
  virtual ~ActiveXPageBody() = default;
  virtual Status WritePage(GeneratedPage* page) = 0;
};
Status WriteActiveXPage(const UrlHandle& url, ActiveXPageBody* body);

// The debugger connection as the debug page shows it.
class DebugPageSource {
 public:
  virtual ~DebugPageSource() = default;
  virtual bool IsConnected() = 0;
};
// The state of the connection and a form for the debugging proxy's host and
// port (from "Developer Tools"), whose script asks the page's "nimbo"
// object to connect. STATUS_NOT_ALLOWED for a URL that is not internal.
Status WriteDebugPage(const UrlHandle& url, DebugPageSource* source);

// The title text of a page: the language file's, else the English one.
// STATUS_NO_MEMORY only.
Status PageTitle(int32_t id, std::u16string_view english, UniString* out);
