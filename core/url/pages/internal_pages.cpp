#include "core/url/pages/internal_pages.h"

#include "core/prefs/pref_group.h"
#include "core/prefs/pref_module.h"
#include "core/url/pages/generated_page.h"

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

std::u16string_view View(const UniString& text) noexcept {
  return std::u16string_view(text.CStr() ? text.CStr() : u"", static_cast<size_t>(text.Length()));
}

Status WriteRow(GeneratedPage* page, const char* section, const char* key, std::u16string_view value) {
  UniString wide;
  RETURN_IF_ERROR(page->Append(u"<tr><td>"));
  RETURN_IF_ERROR(wide.SetFromUtf8(section));
  RETURN_IF_ERROR(page->AppendText(View(wide)));
  RETURN_IF_ERROR(page->Append(u"</td><td>"));
  RETURN_IF_ERROR(wide.SetFromUtf8(key));
  RETURN_IF_ERROR(page->AppendText(View(wide)));
  RETURN_IF_ERROR(page->Append(u"</td><td>"));
  RETURN_IF_ERROR(page->AppendText(value));
  return page->Append(u"</td></tr>\n");
}

}  // namespace

Status WriteConfigPage(const UrlHandle& url) {
  GeneratedPage page(url, PAGE_FORM_HTML);
  RETURN_IF_ERROR(page.WriteHead(u"Preferences"));
  RETURN_IF_ERROR(page.WriteBodyStart(u"Preferences"));
  RETURN_IF_ERROR(page.Append(u"<table>\n"));
  UniString value;
  for (int32_t id = 0; id < PREF_GROUP_SLOTS; ++id) {
    const PrefGroup* group = CurrentPrefGroup(id);
    if (!group) continue;
    const PrefTable& table = group->Table();
    for (int32_t i = 0; i < table.int_count; ++i) {
      const PrefIntDef& row = table.ints[i];
      if (!row.section || !row.key) continue;
      RETURN_IF_ERROR(value.Set(u""));
      RETURN_IF_ERROR(value.AppendFormat(u"%d", group->GetInt(i)));
      RETURN_IF_ERROR(WriteRow(&page, row.section, row.key, View(value)));
    }
    for (int32_t i = 0; i < table.string_count; ++i) {
      const PrefStringDef& row = table.strings[i];
      if (!row.section || !row.key) continue;
      RETURN_IF_ERROR(group->GetString(&value, i));
      RETURN_IF_ERROR(WriteRow(&page, row.section, row.key, View(value)));
    }
  }
  RETURN_IF_ERROR(page.Append(u"</table>\n"));
  return page.WriteEnd();
}
