/*
 * Writes the history, plug-in, ActiveX and debugger pages from what their sources answer. The
 * three listings begin with StartListing, which marks the URL, finds the title and opens the body;
 * then come the rows and WriteEnd. The debug page checks the URL type and gathers its settings
 * first, then writes its own head with a script. A null source or body still gives a complete
 * page, with an empty listing or a connection shown as not connected.
 */
#include "core/url/pages/module_pages.h"

#include "core/base/language/language_module.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_module.h"
#include "core/url/pages/generated_page.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_handle.h"
#include "core/url/resource/content_codes.h"

namespace {

// In small letters, since RunsScript lowers the address before comparing.
constexpr std::u16string_view SCRIPT_SCHEME = u"javascript:";

std::u16string_view Wide(const UniString& text) noexcept {
  return std::u16string_view(text.CStr() ? text.CStr() : u"", static_cast<size_t>(text.Length()));
}

// Skips spaces and control characters in front and ignores ASCII case, so "  JavaScript:x" answers
// true.
bool RunsScript(std::u16string_view address) noexcept {
  size_t start = 0;
  while (start < address.size() && address[start] <= u' ') ++start;
  // start never passes the size, so the subtraction cannot wrap, and this test keeps the reads
  // below inside the address.
  if (address.size() - start < SCRIPT_SCHEME.size()) return false;
  for (size_t i = 0; i < SCRIPT_SCHEME.size(); ++i) {
    uni_char c = address[start + i];
    if (c >= u'A' && c <= u'Z') c = static_cast<uni_char>(c - u'A' + u'a');
    if (c != SCRIPT_SCHEME[i]) return false;
  }
  return true;
}

// Head and heading of a listing of outside names: no script runs in it.
Status StartListing(GeneratedPage* page, int32_t title_id, std::u16string_view english) {
  UrlHandle target = page->Target();
  if (!target.EnsureResource()) return STATUS_NO_MEMORY;
  // The mark is set before the first markup is written, and when it fails no page is begun.
  RETURN_IF_ERROR(target.SetIntAttribute(URL_INT_GENERATED, 1));
  UniString title;
  RETURN_IF_ERROR(PageTitle(title_id, english, &title));
  RETURN_IF_ERROR(page->WriteHead(Wide(title)));
  return page->WriteBodyStart(Wide(title));
}

// Takes plain text and escapes it; markup passed here would show up as text.
Status Cell(GeneratedPage* page, std::u16string_view text) {
  RETURN_IF_ERROR(page->Append(u"<td>"));
  RETURN_IF_ERROR(page->AppendText(text));
  return page->Append(u"</td>");
}

}  // namespace

Status PageTitle(int32_t id, std::u16string_view english, UniString* out) {
  const Status found = GetLanguageString(id, out);
  // Running out of memory is passed on; any other failure, like an empty entry, leads to the
  // English title.
  if (found == STATUS_NO_MEMORY) return found;
  if (found == STATUS_OK && out->Length() > 0) return STATUS_OK;
  return out->Set(english.data(), static_cast<int>(english.size()));
}

Status WriteHistoryPage(const UrlHandle& url, HistoryPageSource* source) {
  GeneratedPage page(url, PAGE_FORM_HTML);
  RETURN_IF_ERROR(StartListing(&page, PAGE_TITLE_HISTORY, u"History"));
  RETURN_IF_ERROR(page.Append(u"<ul>\n"));
  const int32_t count = source ? source->VisitedCount() : 0;
  for (int32_t i = 0; i < count; ++i) {
    HistoryPageEntry entry;
    // The count was read once before the loop. If the source has fewer entries by now, the list
    // ends here and the page is still closed properly.
    if (!source->VisitedAt(i, &entry)) break;
    // With a title, the title is the link text and the address follows in small print. Without
    // one, the address is the link text and is not repeated.
    const std::u16string_view shown = entry.title.empty() ? entry.address : entry.title;
    RETURN_IF_ERROR(page.Append(u"<li>"));
    if (RunsScript(entry.address)) {
      RETURN_IF_ERROR(page.AppendText(shown));
    } else {
      RETURN_IF_ERROR(page.Append(u"<a href=\""));
      RETURN_IF_ERROR(page.AppendText(entry.address));
      RETURN_IF_ERROR(page.Append(u"\">"));
      RETURN_IF_ERROR(page.AppendText(shown));
      RETURN_IF_ERROR(page.Append(u"</a>"));
    }
    if (!entry.title.empty()) {
      RETURN_IF_ERROR(page.Append(u" <small>"));
      RETURN_IF_ERROR(page.AppendText(entry.address));
      RETURN_IF_ERROR(page.Append(u"</small>"));
    }
    RETURN_IF_ERROR(page.Append(u"</li>\n"));
  }
  RETURN_IF_ERROR(page.Append(u"</ul>\n"));
  return page.WriteEnd();
}

Status WritePluginsPage(const UrlHandle& url, PluginPageSource* source) {
  GeneratedPage page(url, PAGE_FORM_HTML);
  RETURN_IF_ERROR(StartListing(&page, PAGE_TITLE_PLUGINS, u"Plug-ins"));
  RETURN_IF_ERROR(page.Append(u"<table>\n"));
  // One entry serves all rows, so PluginAt has to set all three fields each time.
  PluginPageEntry entry;
  // There is no count: the rows end at the first index the source refuses.
  for (int32_t i = 0; source && source->PluginAt(i, &entry); ++i) {
    RETURN_IF_ERROR(page.Append(u"<tr>"));
    RETURN_IF_ERROR(Cell(&page, entry.name));
    RETURN_IF_ERROR(Cell(&page, entry.description));
    RETURN_IF_ERROR(Cell(&page, entry.path));
    RETURN_IF_ERROR(page.Append(u"</tr>\n"));
  }
  RETURN_IF_ERROR(page.Append(u"</table>\n"));
  return page.WriteEnd();
}

Status WriteActiveXPage(const UrlHandle& url, ActiveXPageBody* body) {
  GeneratedPage page(url, PAGE_FORM_XHTML_BASIC);
  RETURN_IF_ERROR(StartListing(&page, PAGE_TITLE_ACTIVEX, u"ActiveX controls"));
  // The body writes straight into the open page and must not end it, as WriteEnd follows here.
  if (body) RETURN_IF_ERROR(body->WritePage(&page));
  return page.WriteEnd();
}

Status WriteDebugPage(const UrlHandle& url, DebugPageSource* source) {
  // The page's script may ask for a connection: only the program's own URL
  // may carry it.
  if (url.IsEmpty() || url.Type() != URL_TYPE_INTERNAL) return STATUS_NOT_ALLOWED;
  UrlHandle target = url;
  RETURN_IF_ERROR(target.SetIntAttribute(URL_INT_NO_SHARE, 1));
  UniString title, host;
  // Stays in force when the debugger group is not running or has no such preference.
  int64_t port = 7001;
  if (const PrefGroup* debugger = CurrentPrefGroup(PREF_GROUP_DEBUGGER)) {
    const int32_t host_index = debugger->FindString("Developer Tools", "Proxy Host");
    // A negative index means the group has no preference of that name.
    if (host_index >= 0) RETURN_IF_ERROR(debugger->GetString(&host, host_index));
    const int32_t port_index = debugger->FindInt("Developer Tools", "Proxy Port");
    if (port_index >= 0) port = debugger->GetInt(port_index);
  }
  // A stored value outside the port range falls back to the default: 0 and 70000 both give 7001.
  if (port < 1 || port > 65535) port = 7001;
  // Covers a missing preference as well as an empty one.
  if (host.Length() == 0) RETURN_IF_ERROR(host.Set(u"127.0.0.1"));
  RETURN_IF_ERROR(PageTitle(PAGE_TITLE_DEBUG, u"Debug", &title));
  GeneratedPage page(url, PAGE_FORM_HTML);
  RETURN_IF_ERROR(page.WriteHead(Wide(title)));
  // The script goes in while the head is open. It looks up the "state" element only when called,
  // so that paragraph may come later in the page.
  RETURN_IF_ERROR(page.Append(
      u"<script type=\"text/javascript\">\n"
      u"function debugConnect(form) {\n"
      u"  var state = document.getElementById('state');\n"
      u"  nimbo.connect(form.host.value, parseInt(form.port.value, 10), function (connected) {\n"
      u"    state.className = connected ? 'connected' : 'disconnected';\n"
      u"  });\n"
      u"  return false;\n"
      u"}\n"
      u"</script>\n"));
  RETURN_IF_ERROR(page.WriteBodyStart(Wide(title)));
  const bool connected = source && source->IsConnected();
  // The id and both class names are the ones the script uses, so a change must be made in both
  // places.
  RETURN_IF_ERROR(page.Append(connected ? u"<p id=\"state\" class=\"connected\">Connected</p>\n"
                                        : u"<p id=\"state\" class=\"disconnected\">Not connected</p>\n"));
  // debugConnect returns false, and handing that on stops the browser from submitting the form and
  // leaving the page.
  RETURN_IF_ERROR(page.Append(u"<form onsubmit=\"return debugConnect(this)\">\n<p><input name=\"host\" value=\""));
  RETURN_IF_ERROR(page.AppendText(Wide(host)));
  RETURN_IF_ERROR(page.Append(u"\"> <input name=\"port\" value=\""));
  RETURN_IF_ERROR(page.AppendNumber(port));
  RETURN_IF_ERROR(page.Append(
      u"\"> <input type=\"submit\" value=\"Connect\"> "
      u"<input type=\"button\" value=\"Disconnect\" onclick=\"nimbo.disconnect()\"></p>\n</form>\n"));
  return page.WriteEnd();
}
