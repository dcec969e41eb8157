// MimeHandlerList: what the browser does with content of each MIME type:
// show it, hand it to an application or plug-in, to the device's own
// handler, or leave the choice to the navigation code. It is built from the
// built-in table, the user's "File Types" preferences and the plug-ins the
// device reports, and answers the smaller questions of other parts: the
// type of an extension, the plug-ins of a type. Core thread only.
//
// Invariant: every handler's index is its position in the list, and no two
// handlers have the same MIME type (ASCII case ignored).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "core/base/containers/ptr_vector.h"
#include "core/base/status/status.h"
#include "core/base/strings/byte_string.h"
#include "core/base/strings/uni_string.h"
#include "core/url/resource/url_handle.h"

class FileTypesStore;
class MimeHandlerList;

// Actions a handler stores (the navigation code knows 1, 3, 5 and 9 too,
// and the list keeps whatever the preference file holds).
inline constexpr int32_t MIME_ACTION_NO_DECISION = 0;
inline constexpr int32_t MIME_ACTION_SHOW = 2;
inline constexpr int32_t MIME_ACTION_DEVICE_HANDLER = 4;
inline constexpr int32_t MIME_ACTION_APPLICATION = 6;
// Answers only.
inline constexpr int32_t MIME_ACTION_WAIT_FOR_DATA = 98;
inline constexpr int32_t MIME_ACTION_NO_HANDLER = 99;

// The application text names a folder the content is saved into.
inline constexpr uint16_t MIME_FLAG_SAVE_INTO_FOLDER = 0x02;
// The action was set on purpose; a plug-in never takes its place.
inline constexpr uint16_t MIME_FLAG_ACTION_SET = 0x80;

// The language text of the plug-in question: %1 the product, %2 the type.
inline constexpr int32_t STRING_USE_PLUGIN_FOR_TYPE = static_cast<int32_t>(0x3870BF99u);

// The chosen plug-in or application of a type.
struct MimeHandlerApp {
  UniString file_path;
  UniString product_name;
  UniString description;
};

// A plug-in or application that can open a type; kept entries survive a
// rescan of the plug-ins.
class MimePluginEntry {
 public:
  virtual ~MimePluginEntry();
  // Texts are trimmed of white space. STATUS_NO_MEMORY.
  Status Set(const uni_char* file_path, const uni_char* product_name, const uni_char* description,
             bool kept);

  UniString file_path;
  UniString product_name;
  UniString description;
  bool kept = false;
};

class MimeHandler {
 public:
  virtual ~MimeHandler();

  // When the type is a built-in one, its extensions become that row's.
  Status SetExtensionsFromBuiltIn();

  int32_t action = MIME_ACTION_NO_DECISION;
  UniString application;
  UniString extension_section_text;
  UniString mime_type;
  UniString extensions;
  int32_t content_code = 37;
  MimeHandlerApp handler;
  int16_t index = -1;
  uint16_t flags = 0;
  OwningPtrVector<MimePluginEntry> plugins{10};
};

// What the list needs of the layers above it: the device's plug-in scan,
// the reload of known embedded objects and a yes/no question to the user.
class MimeHandlerHost {
 public:
  virtual ~MimeHandlerHost();
  // Registers every plug-in library found through RegisterPlugin.
  virtual Status ScanPlugins(MimeHandlerList* list) = 0;
  virtual void ReloadEmbeddedObjectList() = 0;
  // The question is complete text; true only for the answer yes.
  virtual bool AskYesNo(std::u16string_view question, std::u16string_view mime_type) = 0;
};

class MimeHandlerList {
 public:
  MimeHandlerList() noexcept = default;
  ~MimeHandlerList() = default;
  MimeHandlerList(const MimeHandlerList&) = delete;
  MimeHandlerList& operator=(const MimeHandlerList&) = delete;

  // Not owned; null: no plug-ins are scanned and no question is asked.
  void SetHost(MimeHandlerHost* host) noexcept { host_ = host; }

  int32_t GetCount() const noexcept { return handlers_.GetCount(); }
  MimeHandler* Get(int32_t index) const noexcept { return handlers_.Get(index); }

  // Look-ups by type. A type is a header value: "text/html; charset=x"
  // finds text/html, a "version" parameter prefers the handler registered
  // as "type;version", and "a/b+xml" falls back to "a/xml".
  Status FindByMimeType(std::string_view type, MimeHandler** out) const;
  // -7 when none.
  Status FindIndexByMimeType(std::string_view type, int32_t* index) const;
  // 99 when none.
  Status FindActionByMimeType(std::string_view type, int32_t* action) const;
  // Empty when none. STATUS_NO_MEMORY.
  Status FindApplicationByMimeType(std::string_view type, UniString* out) const;
  Status FindHandlerFileByMimeType(std::string_view type, UniString* out) const;
  // Equal type without regard to case, no parameter handling; or null.
  MimeHandler* FindExact(std::string_view type) const noexcept;
  MimeHandler* FindExact(std::u16string_view type) const noexcept;

  // The index of a handler whose extension list holds the extension as a
  // whole token, preferring the type that stands first in the built-in
  // table; -8 when none.
  int32_t FindByExtension(std::u16string_view extension) const noexcept;
  // Null when none.
  const uni_char* GetMimeTypeForExtension(std::u16string_view extension) const noexcept;

  // By index: a missing index answers 99 or empty and changes nothing.
  int32_t GetAction(int32_t index) const noexcept;
  // explicitly also marks the action as set on purpose.
  void SetAction(int32_t index, int32_t action, bool explicitly) noexcept;
  Status SetApplication(int32_t index, const uni_char* application);
  Status SetExtensions(int32_t index, const uni_char* extensions);
  Status SetHandlerApp(int32_t index, const uni_char* file_path, const uni_char* product_name,
                       const uni_char* description);
  // The handler's n-th plug-in becomes its chosen one; STATUS_OUT_OF_RANGE
  // when it has none such.
  Status ChoosePluginEntry(int32_t index, int32_t n);
  // Null when none.
  MimePluginEntry* FindPluginEntry(int32_t index, std::u16string_view product_name) const noexcept;
  Status AddPluginEntry(int32_t index, const uni_char* file_path, const uni_char* product_name,
                        const uni_char* description, bool kept);
  // Deletes the handler; the following ones move up a place.
  void RemoveHandler(int32_t index) noexcept;

  // The registered plug-ins, most recently used first.
  int32_t GetPluginCount() const noexcept { return plugins_.GetCount(); }
  const MimePluginEntry* GetPlugin(int32_t index) const noexcept { return plugins_.Get(index); }
  // The product name of the plug-in file (path case ignored), or null.
  const uni_char* FindPluginName(std::u16string_view file_path) const noexcept;
  void MovePluginToFront(std::u16string_view file_path, std::u16string_view product_name) noexcept;
  // Every plug-in entry, or those without the kept flag, of the plug-in
  // list and of every handler.
  void RemovePlugins(bool keep_kept) noexcept;

  // Adds a handler unless its type has one (then index is -3 and the
  // answer STATUS_OK). A handler file the install preferences ignore is
  // left empty. STATUS_MISSING for an empty type; STATUS_NO_MEMORY leaves
  // the list as it was.
  Status AddHandler(int32_t action, std::u16string_view type, const uni_char* application,
                    const uni_char* extensions, const uni_char* handler_file,
                    const uni_char* handler_name, const uni_char* handler_description,
                    const uni_char* extension_section_text, uint16_t flags, int32_t* index);
  // The "File Types" entries replace handlers of the same type, then the
  // built-in types and the device's plug-ins are added and applications
  // chosen without asking. Raises the first failure.
  void LoadFromPreferences(FileTypesStore* store);
  Status AddBuiltInTypes();
  // Types, extensions and descriptions are lists separated by "|", walked
  // in step. STATUS_NO_MEMORY.
  Status RegisterPlugin(const uni_char* product_name, const uni_char* mime_types,
                        const uni_char* extensions, const uni_char* type_descriptions,
                        const uni_char* file_description, const uni_char* file_path,
                        bool set_application, bool kept);
  Status RegisterPlugin(const uni_char* product_name, std::span<const uni_char* const> mime_types,
                        std::span<const uni_char* const> extensions,
                        std::span<const uni_char* const> type_descriptions,
                        const uni_char* file_description, const uni_char* file_path,
                        bool set_application, bool kept);
  Status RescanPlugins();
  // Rewrites "File Types" with every handler. A handler whose texts would
  // not read back as written is left out; STATUS_BAD_FORMAT then tells so
  // once the others are written.
  Status SaveToPreferences(FileTypesStore* store);
  // Appends a deep copy of every handler and plug-in of the other list;
  // STATUS_NO_MEMORY leaves this list as it was.
  Status CopyFrom(const MimeHandlerList& other);

  Status ChooseApplication(MimeHandler* handler, bool ask);
  Status ChooseApplications(bool ask);

  // The action by the given type (in-out: the handler's type when the
  // extension decided) or else by the URL's file-name extension.
  // by_type: text/plain and octet-stream are looked up as they stand.
  Status DetermineAction(const UrlHandle& url, UniString* application, ByteString* mime_type,
                         bool want_application, int32_t* action, bool by_type) const;
  // The action for a URL with headers or data: 0 to 9 as stored, 98 while
  // it loads with nothing known yet, 99 when undecided.
  Status DetermineActionForUrl(const UrlHandle& url, int32_t* action, UniString* application) const;

 private:
  Status AddPlugin(const uni_char* file_path, const uni_char* product_name,
                   const uni_char* description, bool kept);
  Status RegisterType(std::u16string_view type, std::u16string_view extensions,
                      std::u16string_view description, const uni_char* product_name,
                      const uni_char* file_path, bool set_application, bool kept);
  void Renumber(int32_t from) noexcept;

  OwningPtrVector<MimeHandler> handlers_{10};
  OwningPtrVector<MimePluginEntry> plugins_{10};
  MimeHandlerHost* host_ = nullptr;
};
