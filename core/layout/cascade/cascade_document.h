// CascadeDocument: what the cascade asks of a document, its window and the
// user's preferences while it collects an element's declarations: the
// display-mode switches and link settings, the document's link and body
// colours, the window's layout mode and kind, the font registry's answers
// and the platform's UI colours. GlobalStyleSheets: the browser's and the
// user's sheets that every document shares. The composition answers both
// for the page document; tests give doubles. Core thread only.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"

class MarkupNode;
class StyleSheet;

// Switches read for the document's display mode and host.
enum class CascadePref : int32_t {
  AUTHOR_FONT_AND_COLORS,
  USER_FONT_AND_COLORS,
  USER_LINK_SETTINGS,
  LINK_COLOR,
  LINK_FRAME,
  LINK_STRIKE_THROUGH,
  LINK_UNDERLINE,
  VISITED_LINK_COLOR,
  VISITED_LINK_STRIKE_THROUGH,
  VISITED_LINK_UNDERLINE,
  IFRAMES,
  PLUGINS,
  FRAMES,
  AUTHOR_CSS,
  USER_CSS,
  SCRIPTING,
};

// The colours a page may give in its body element; -1 when it gave none.
enum class DocumentColor : int32_t { LINK, VISITED_LINK, ACTIVE_LINK, BODY_BACKGROUND };

// The platform UI colours form controls take.
inline constexpr int32_t UI_COLOR_BUTTON_TEXT = 4;
inline constexpr int32_t UI_COLOR_FIELD_TEXT = 12;
inline constexpr int32_t UI_COLOR_DISABLED_TEXT = 17;

class CascadeDocument {
 public:
  virtual ~CascadeDocument();

  virtual bool Preference(CascadePref pref) = 0;
  // "Minimum Font Size" in px.
  virtual int32_t MinimumFontSize() = 0;
  // The colour preferences of links and visited links.
  virtual uint32_t LinkColorPreference(bool visited) = 0;
  virtual int32_t GetDocumentColor(DocumentColor which) = 0;
  // 0 user mode, 1 author mode.
  virtual int32_t DisplayMode() = 0;
  // The layout mode and kind of the window that shows the document.
  virtual int32_t WindowLayoutMode() = 0;
  virtual int32_t WindowKind() = 0;
  // A render-mode setting of the document's render section ("mds", "mvd",
  // "iro" ...); 0 when the document has no layout mode.
  virtual int32_t RenderModeSetting(const char* key) = 0;

  // The link's target is known and not empty.
  virtual bool HasLinkTarget(const MarkupNode* element) = 0;
  // Its target URL carries the visited attribute.
  virtual bool IsLinkVisited(const MarkupNode* element) = 0;
  virtual bool IsActiveElement(const MarkupNode* element) = 0;
  virtual bool IsDisabled(const MarkupNode* element) = 0;
  // The margins of the frame that shows the document; false outside a frame.
  virtual bool GetFrameMargins(int32_t* width, int32_t* height) = 0;
  // A WML do that a noop task hid.
  virtual bool IsHiddenWmlDo(const MarkupNode* element) = 0;
  // The parse state's noembed flag.
  virtual bool ShowsNoembed() = 0;

  // The font registry: px of an HTML font size 1 to 7, the number of a
  // face name (-1 when it is not known) and whether a number is known.
  virtual int32_t HtmlFontSizeToPixels(int32_t size) = 0;
  virtual int32_t FontNumberOfFace(const uni_char* face) = 0;
  virtual bool IsFontNumberKnown(int32_t number) = 0;
  // PortUiDefaults::GetUiColor.
  virtual uint32_t UiColor(int32_t index) = 0;

  // The document lays itself out again for a newly placed sheet (null:
  // for several).
  virtual void ReflowForSheet(StyleSheet* sheet) = 0;
  // A loaded sheet takes its place in document order at once (else it
  // waits until the pending sheets are placed).
  virtual bool PlacesSheetsAtOnce() = 0;
  // The window formats its current document again.
  virtual void ReformatDocument() = 0;
  // Makes the document's script environment; *usable tells that there is
  // one that can answer.
  virtual Status EnsureScriptEnvironment(bool* usable) = 0;
  // The document's host, or null when its URL has none.
  virtual const uni_char* DocumentHost() = 0;
};

class GlobalStyleSheets {
 public:
  virtual ~GlobalStyleSheets();
  // Pair 0 the browser sheet, 1 the WML sheet, 2 the local sheet, from 3
  // the user sheets of the folder preferences; null for an empty or
  // missing pair.
  virtual StyleSheet* GetSheet(int32_t pair) = 0;
  // The pairs there are (at least 3).
  virtual int32_t PairCount() = 0;

  // Whether the folder preferences override files for the host (1 or 3
  // when they do).
  virtual int32_t HostOverrideState(const uni_char* host) = 0;
  // The host's own copy of the file of pair 0 ("Browser CSS File") or 2
  // ("Local CSS File", a user sheet), built as a detached owner element
  // holding its sheet; both null when the host names no such file.
  // Raises on failure.
  virtual void LoadHostSheetOrRaise(const uni_char* host, int32_t pair, MarkupNode** owner,
                                    StyleSheet** sheet) = 0;
};
