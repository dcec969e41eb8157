/*
 * Writes the blank, about and preferences pages into a URL through a GeneratedPage. Each page
 * keeps the order head, body start, content, end, and stops at the first failing status, which
 * leaves out the closing step. The preferences page walks the tables of the running groups and
 * writes a row per named preference, whose input field calls the script put into the head.
 */
#include "core/url/pages/internal_pages.h"

#include "core/prefs/pref_group.h"
#include "core/prefs/pref_module.h"
#include "core/url/pages/generated_page.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"

// Even a page with nothing on it goes through all three steps, since the last one finishes the
// data and has it loaded.
Status WriteBlankPage(const UrlHandle& url) {
  GeneratedPage page(url, PAGE_FORM_HTML);
  RETURN_IF_ERROR(page.WriteHead(u""));
  RETURN_IF_ERROR(page.WriteBodyStart(u""));
  return page.WriteEnd();
}

Status WriteAboutPage(const UrlHandle& url) {
  GeneratedPage page(url, PAGE_FORM_HTML);
  RETURN_IF_ERROR(page.WriteHead(u"About Nimbo"));
  RETURN_IF_ERROR(page.WriteBodyStart(u"Nimbo"));
  RETURN_IF_ERROR(page.Append(u"<p>"));
  RETURN_IF_ERROR(page.AppendText(u"A web browser for Pocket PC devices."));
  RETURN_IF_ERROR(page.Append(u"</p>\n"));
  return page.WriteEnd();
}

namespace {

// The string's pointer may be null, so an empty literal takes its place. The view holds only while
// the string is unchanged.
std::u16string_view View(const UniString& text) noexcept {
  return std::u16string_view(text.CStr() ? text.CStr() : u"", static_cast<size_t>(text.Length()));
}

// Section, key and value, then the field that changes the value through
// the page's script object.
Status WriteRow(GeneratedPage* page, const char* section, const char* key, std::u16string_view value) {
  UniString wide_section, wide_key;
  RETURN_IF_ERROR(wide_section.SetFromUtf8(section));
  RETURN_IF_ERROR(wide_key.SetFromUtf8(key));
  RETURN_IF_ERROR(page->Append(u"<tr><td>"));
  RETURN_IF_ERROR(page->AppendText(View(wide_section)));
  RETURN_IF_ERROR(page->Append(u"</td><td>"));
  RETURN_IF_ERROR(page->AppendText(View(wide_key)));
  RETURN_IF_ERROR(page->Append(u"</td><td>"));
  RETURN_IF_ERROR(page->AppendText(value));
  RETURN_IF_ERROR(page->Append(u"</td><td><input data-section=\""));
  RETURN_IF_ERROR(page->AppendText(View(wide_section)));
  RETURN_IF_ERROR(page->Append(u"\" data-key=\""));
  RETURN_IF_ERROR(page->AppendText(View(wide_key)));
  RETURN_IF_ERROR(page->Append(u"\" value=\""));
  RETURN_IF_ERROR(page->AppendText(value));
  return page->Append(u"\" onchange=\"savePreference(this)\"></td></tr>\n");
}

// Reads the attributes data-section and data-key that WriteRow puts on the field, so the names
// must agree in both places.
constexpr std::u16string_view CONFIG_SCRIPT =
    u"<script type=\"text/javascript\">\n"
    u"function savePreference(field) {\n"
    u"  var saved = nimbo.setPreference(field.getAttribute('data-section'), field.getAttribute('data-key'), field.value);\n"
    u"  field.className = saved ? 'saved' : 'refused';\n"
    u"}\n"
    u"</script>\n";

}  // namespace

Status WriteConfigPage(const UrlHandle& url) {
  // Its script changes preferences: only the program's own URL carries it.
  if (url.IsEmpty() || url.Type() != URL_TYPE_INTERNAL) return STATUS_NOT_ALLOWED;
  UrlHandle target = url;
  // Set before any markup is written, so a failure here leaves no half-written page.
  RETURN_IF_ERROR(target.SetIntAttribute(URL_INT_NO_SHARE, 1));
  GeneratedPage page(url, PAGE_FORM_HTML);
  RETURN_IF_ERROR(page.WriteHead(u"Preferences"));
  // Belongs between WriteHead, which leaves the head open, and WriteBodyStart, which closes it.
  RETURN_IF_ERROR(page.Append(CONFIG_SCRIPT));
  RETURN_IF_ERROR(page.WriteBodyStart(u"Preferences"));
  RETURN_IF_ERROR(page.Append(u"<table>\n"));
  UniString value;
  for (int32_t id = 0; id < PREF_GROUP_SLOTS; ++id) {
    const PrefGroup* group = CurrentPrefGroup(id);
    // A slot whose group is not running has nothing to show.
    if (!group) continue;
    const PrefTable& table = group->Table();
    for (int32_t i = 0; i < table.int_count; ++i) {
      const PrefIntDef& row = table.ints[i];
      // A row without a section or key could not be named on the page or by the script when it
      // stores a change.
      if (!row.section || !row.key) continue;
      // AppendFormat adds to what the string holds. Without this reset, 5 followed by 7 would be
      // shown as "57".
      RETURN_IF_ERROR(value.Set(u""));
      RETURN_IF_ERROR(value.AppendFormat(u"%d", group->GetInt(i)));
      RETURN_IF_ERROR(WriteRow(&page, row.section, row.key, View(value)));
    }
    for (int32_t i = 0; i < table.string_count; ++i) {
      const PrefStringDef& row = table.strings[i];
      if (!row.section || !row.key) continue;
      // The index counts within the string table alone, apart from the integers above.
      RETURN_IF_ERROR(group->GetString(&value, i));
      RETURN_IF_ERROR(WriteRow(&page, row.section, row.key, View(value)));
    }
  }
  RETURN_IF_ERROR(page.Append(u"</table>\n"));
  return page.WriteEnd();
}
