// CascadeDocumentDouble: a CascadeDocument for tests, fuzz targets and
// benchmarks: author mode with author colours and styles, link colours and
// underlines from the user's settings, the usual desktop font sizes, face
// "monospace" as number 5 and UI colour n as 0x100 + n; everything else
// is a field to set.
#pragma once

#include <map>
#include <string>

#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/layout/cascade/cascade_document.h"
#include "core/xml/xml_ns_registry.h"

namespace cascade_testing {

// Answers the cascade's questions from public fields and fixed values, so a case sets fields first
// and then runs the code that asks. Nothing is cached: each answer reads its field at the time of
// the call, and a change shows from the next question on. Map lookups have a fallback for keys
// that were not set. The reflow and reformat calls do no layout; they leave counts, and the last
// sheet, for the case to check afterwards.
class CascadeDocumentDouble : public CascadeDocument {
 public:
  // A preference missing from this map reads as false, so erasing an entry and setting it to false
  // give the same answer.
  std::map<CascadePref, bool> prefs = {{CascadePref::AUTHOR_FONT_AND_COLORS, true},
                                       {CascadePref::USER_LINK_SETTINGS, true},
                                       {CascadePref::LINK_UNDERLINE, true},
                                       {CascadePref::VISITED_LINK_UNDERLINE, true},
                                       {CascadePref::LINK_COLOR, true},
                                       {CascadePref::VISITED_LINK_COLOR, true},
                                       {CascadePref::IFRAMES, true},
                                       {CascadePref::PLUGINS, true},
                                       {CascadePref::FRAMES, true},
                                       {CascadePref::AUTHOR_CSS, true},
                                       {CascadePref::USER_CSS, true},
                                       {CascadePref::SCRIPTING, true}};
  std::map<DocumentColor, int32_t> colors;
  std::map<std::string, int32_t> render_settings;
  int32_t display_mode = 1, layout_mode = 0, kind = 0;
  bool in_frame = false;
  int32_t frame_width = 0, frame_height = 0;
  const MarkupNode* active = nullptr;
  bool links_visited = false;
  int32_t reflows = 0, reformats = 0;
  // Starts as a non-null marker, so a reflow asked for with a null sheet can be told from no
  // reflow at all. It must be compared only, never dereferenced.
  StyleSheet* reflowed_for = reinterpret_cast<StyleSheet*>(1);
  bool at_once = true;
  std::u16string host;

  bool Preference(CascadePref pref) override { return prefs.count(pref) && prefs[pref]; }
  int32_t MinimumFontSize() override { return 6; }
  uint32_t LinkColorPreference(bool visited) override { return visited ? 0x800080 : 0x0000FF; }
  int32_t GetDocumentColor(DocumentColor which) override {
    // Testing count first keeps a colour set to 0 distinct from an unset one, which answers -1,
    // and keeps the lookup from inserting an entry.
    return colors.count(which) ? colors[which] : -1;
  }
  int32_t DisplayMode() override { return display_mode; }
  int32_t WindowLayoutMode() override { return layout_mode; }
  int32_t WindowKind() override { return kind; }
  int32_t RenderModeSetting(const char* key) override {
    // The key becomes a std::string for the lookup, so it matches by text rather than by pointer
    // and must not be null.
    return render_settings.count(key) ? render_settings[key] : 0;
  }
  bool HasLinkTarget(const MarkupNode* element) override {
    return element->HasAttribute(HTML_ATTRIBUTE_HREF, XML_NS_INDEX_HTML, false) ||
           element->HasAttribute(WML_ATTRIBUTE_HREF, XML_NS_INDEX_WML, false);
  }
  bool IsLinkVisited(const MarkupNode*) override { return links_visited; }
  bool IsActiveElement(const MarkupNode* element) override { return element == active; }
  bool IsDisabled(const MarkupNode* element) override {
    return element->HasAttribute(HTML_ATTRIBUTE_DISABLED, XML_NS_INDEX_HTML, false);
  }
  bool GetFrameMargins(int32_t* width, int32_t* height) override {
    *width = frame_width;
    *height = frame_height;
    return in_frame;
  }
  bool IsHiddenWmlDo(const MarkupNode*) override { return false; }
  bool ShowsNoembed() override { return false; }
  // HTML sizes 1 to 7 as the usual desktop steps.
  int32_t HtmlFontSizeToPixels(int32_t size) override {
    static const int32_t px[] = {10, 13, 16, 18, 24, 32, 48};
    // Clamps the index to the table's seven entries: size 0 gives 10, 3 gives 16 and 9 gives 48.
    return px[size < 1 ? 0 : size > 7 ? 6 : size - 1];
  }
  int32_t FontNumberOfFace(const uni_char* face) override {
    // The match is exact and case-sensitive: "Monospace" answers -1.
    return std::u16string_view(face) == u"monospace" ? 5 : -1;
  }
  bool IsFontNumberKnown(int32_t number) override { return number >= 0 && number < 20; }
  uint32_t UiColor(int32_t index) override { return 0x100u + static_cast<uint32_t>(index); }
  bool PlacesSheetsAtOnce() override { return at_once; }
  void ReflowForSheet(StyleSheet* sheet) override {
    ++reflows;
    reflowed_for = sheet;
  }
  void ReformatDocument() override { ++reformats; }
  Status EnsureScriptEnvironment(bool* usable) override {
    *usable = true;
    return STATUS_OK;
  }
  // The pointer is into host itself, so changing host can invalidate it.
  const uni_char* DocumentHost() override { return host.empty() ? nullptr : host.c_str(); }
};

}  // namespace cascade_testing
