// What the markup document asks of the page document and its window that
// shows it: inline loads, the presentation, events, reflow and loading
// messages, the URL data reopened for a restarted parse, the script
// environment and its element counts, preferences, the language file and
// what meta elements say; and the XML parser, the data source and the page
// layout state it drives. Not owned by the document; test doubles stand in
// until the page document and layout exist.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/doctree/document/meta_elements.h"
#include "core/doctree/layout/page_layout_state.h"

class CascadeNode;
class DomEnv;
class InlineDataListener;
class MessageRouter;
class GeneratedPage;
class CascadeLayoutHost;
class LayoutNode;
class LayoutPageDocument;
class MarkupNode;
class TextBuffer;
class UniString;
class UrlHandle;

// Inline-load kinds of the page document.
inline constexpr int32_t INLINE_KIND_SCRIPT = 32;
// LoadInline's answer when the resource is already loaded: nothing is
// loading, and its data can be read at once.
inline constexpr int32_t INLINE_LOAD_IN_CACHE = 2;

// One value of the HTTP Link header: its URL and the parameters present
// (empty when absent).
struct LinkHeaderValue {
  std::u16string_view url;
  std::u16string_view rel;
  std::u16string_view rev;
  std::u16string_view charset;
  std::u16string_view type;
  std::u16string_view media;
  std::u16string_view title;
};

// The element counts a script environment keeps (the event types 10, 11
// and 12).
class ScriptElementCounts {
 public:
  virtual ~ScriptElementCounts();
  virtual void CountElement(int32_t kind) = 0;
  virtual void UncountElement(int32_t kind) = 0;
  // False for a kind it does not count (*out 0).
  virtual bool GetElementCount(int32_t kind, int32_t* out) = 0;
};

class PageDocumentHost : public MetaHost {
 public:
  ~PageDocumentHost() override;
  // Starts loading the element's resource at the URL: 1 (or 0) loading,
  // INLINE_LOAD_IN_CACHE already loaded, or a negative answer (-4095
  // refused, -4096 not made, STATUS_NO_MEMORY's value when out of memory).
  virtual int32_t LoadInline(MarkupNode* element, const UrlHandle& url, int32_t kind) = 0;
  // The data of a resource LoadInline found in the cache, as text: 0,
  // STATUS_NO_MEMORY's value, or another negative answer when it cannot be
  // read or its HTTP status is neither 200 nor 304.
  virtual int32_t ReadCachedInline(MarkupNode* element, const UrlHandle& url, UniString* text) = 0;
  // The control the page names as its default button, and the form
  // control that has the focus; null when none.
  virtual MarkupNode* DefaultButton() { return nullptr; }
  virtual MarkupNode* FocusedFormControl() { return nullptr; }
  virtual Status SetUpPresentation() = 0;
  virtual Status HandleEvent(MarkupNode* node, int32_t event_type) = 0;
  // Posts nothing while a reflow message is pending.
  virtual void PostReflowMessage() = 0;
  // Message 128 with the document URL's id: more data is to be offered.
  virtual void PostDataArrived() = 0;
  // The URL data reopened with the first characters skipped: what the
  // page offered and was not consumed is dropped, and the next call of
  // LoadData starts at the offset.
  virtual Status ReopenAt(int32_t source_offset) = 0;
  // Null without scripting.
  virtual DomEnv* ScriptEnvironment() = 0;
  // The script environment's element counts; null without one.
  virtual ScriptElementCounts* ScriptCounts() = 0;
  virtual bool DisplayPreference(int32_t which) = 0;
  // The page document's inclusion check for a tag's src text (through the
  // hooks, the source resolved against the base URL).
  virtual bool IsSourceAllowed(std::u16string_view src) = 0;
  // The window asked to stop loading.
  virtual bool IsStopRequested() = 0;
  // The frame's navigation stops loading as the user would.
  virtual void StopLoading() = 0;
  // Loading of the document URL ends as aborted.
  virtual void AbortLoading() = 0;
  // The translated text of the string id; empty when the language file has
  // none.
  virtual std::u16string_view LanguageString(int32_t id) = 0;
  // The page document's size, in its view's units.
  virtual int32_t GetWidth() = 0;
  virtual int32_t GetHeight() = 0;
  // How frames are laid out: 1 the frames grow to their documents'
  // heights, 2 to their sizes; any other value neither.
  virtual int32_t FramesMode() = 0;
  // The page document is shown in a frame of another.
  virtual bool IsInFrame() = 0;
  // The document that owns the page's view lays its frames out again; with
  // frameset_first its frameset root is laid out before.
  virtual void RefreshViewOwnerFrames(bool frameset_first) = 0;
  // The preferences' default character set name; null for none.
  virtual const char* DefaultCharsetName() = 0;
  // The HTTP Link header values of the document URL.
  virtual int32_t LinkHeaderCount() = 0;
  virtual LinkHeaderValue LinkHeader(int32_t index) = 0;
  // Starts or joins the inline load of the URL for the listener: 1 started
  // or in progress, 2 already loaded (the listener's OnLoaded has run),
  // -4096 not made, -4095 refused, STATUS_NO_MEMORY's value.
  virtual int32_t AddInlineLoadListener(const UrlHandle& url, InlineDataListener* listener) = 0;
  virtual void RemoveInlineLoadListener(const UrlHandle& url, InlineDataListener* listener) = 0;
  // The page's message router; null without a window.
  virtual MessageRouter* Router() = 0;
  // The id of the window that shows the page; 0 without one.
  virtual uint32_t WindowId() = 0;
};

// The XML reader with the token handler that builds the document's tree,
// as the markup document drives it.
class XmlDocumentParser {
 public:
  virtual ~XmlDocumentParser();
  // Parses a chunk; *consumed is what must not be offered again.
  // STATUS_OK or STATUS_NO_MEMORY.
  virtual Status Parse(const uni_char* text, int32_t length, bool more, int32_t* consumed) = 0;
  virtual bool IsOutOfMemory() const = 0;
  // A fatal error ended the parse.
  virtual bool IsFailed() const = 0;
  // Everything the parse can take has been taken.
  virtual bool IsFinished() const = 0;
  // The parse stopped for a turn of the message loop and goes on when fed
  // again, with or without new text.
  virtual bool NeedsContinue() const { return false; }
  // The error page of a failed parse, written whole (to its end).
  virtual Status WriteErrorPage(GeneratedPage* page) = 0;
};

// Makes the XML parser of a document for its URL; STATUS_NO_MEMORY leaves
// *out null.
class XmlDocumentParserMaker {
 public:
  virtual ~XmlDocumentParserMaker();
  virtual Status Make(const UrlHandle& url, MarkupNode* root, Own<XmlDocumentParser>* out) = 0;
};

// The text of a load, as a data source gives it.
class Utf16Source {
 public:
  virtual ~Utf16Source();
  // More data will come (now or later).
  virtual bool HasMoreData() = 0;
  // Data can be read now.
  virtual bool HasDataReady() = 0;
  // Copies up to max characters into out; the count copied.
  virtual int32_t Read(uni_char* out, int32_t max) = 0;
};
