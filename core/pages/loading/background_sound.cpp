/*
 * Plays the sound of the page's bgsound element through the sound output of the plug-in services.
 * PlayBackgroundSound is a chain of checks, and a page that fails one simply stays silent with
 * STATUS_OK. What passes is moved to the disk cache, because the output is handed a file name and
 * not the data. The loop attribute is read last and passed along as a repeat count.
 */
#include "core/pages/loading/background_sound.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string_view>

#include "core/base/strings/uni_string.h"
#include "core/base/time/current_time.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/layout/replaced/plugin_content_host.h"
#include "core/pages/document/page_document.h"
#include "core/pages/document/url_host_source.h"
#include "core/prefs/host/host_pref_reads.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_groups.h"
#include "core/prefs/pref_module.h"
#include "core/url/cache/disk_cache.h"
#include "core/url/cache/disk_cache_module.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_handle.h"
#include "core/url/resource/url_resource.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// User-interface group: "Play Background Sound" (Multimedia) and
// "Enabled" (Sounds).
constexpr int32_t UI_PLAY_BACKGROUND_SOUND = 2;
constexpr int32_t UI_SOUNDS_ENABLED = 4;

// The loop attribute: 1 when absent or unreadable, the largest count for a
// negative value (endless).
int32_t RepeatCount(const MarkupNode* element) {
  const uni_char* text =
      element->GetAttributeAsString(HTML_ATTRIBUTE_LOOP, XML_NS_INDEX_HTML, false, false, nullptr);
  if (!text) return 1;
  std::u16string_view value(text);
  while (!value.empty() && (value.front() == u' ' || value.front() == u'\t'))
    value.remove_prefix(1);
  const bool negative = !value.empty() && value.front() == u'-';
  if (negative) value.remove_prefix(1);
  // The count is 64 bits wide and clamped after each digit, so a long number settles at
  // 2147483647: ten times that plus 9 still fits before the clamp.
  int64_t count = 0;
  size_t digits = 0;
  for (; digits < value.size() && value[digits] >= u'0' && value[digits] <= u'9'; ++digits)
    count =
        std::min<int64_t>(count * 10 + (value[digits] - u'0'), std::numeric_limits<int32_t>::max());
  // Text with no digit in front, such as "infinite" or a lone "-", counts as unreadable. Digits
  // followed by other text do count, so "3x" gives 3.
  if (digits == 0) return 1;
  // "-1" gives the largest count, while "-0" falls through and gives 0.
  if (negative && count > 0) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(count);
}

}  // namespace

bool BackgroundSoundsAllowed(const UrlHandle& page_url) {
  const PrefGroup* group = CurrentPrefGroup(PREF_GROUP_UI);
  // Without the preference group the answer is no.
  if (!group) return false;
  UrlHostSource host(page_url);
  return ReadHostIntegerPref(group, UI_PLAY_BACKGROUND_SOUND, &host) != 0 &&
         ReadHostIntegerPref(group, UI_SOUNDS_ENABLED, &host) != 0;
}

Status PlayBackgroundSound(PageDocument* page) {
  BackgroundSoundPlayer* sounds = GetPluginServices().sounds;
  MarkupDocument* markup = page ? page->GetMarkupDocument() : nullptr;
  if (!sounds || !markup) return STATUS_OK;
  if (!BackgroundSoundsAllowed(page->GetUrl())) return STATUS_OK;
  MarkupDocState* state = markup->State();
  MarkupNode* element = state->BackgroundSound();
  if (!element) return STATUS_OK;
  const UrlHandle* url =
      element->GetResolvedUrlAttribute(HTML_ATTRIBUTE_SRC, XML_NS_INDEX_HTML, false, state);
  if (!url || url->IsEmpty() || url->GetIntAttribute(URL_INT_LOAD_STATE) != URL_LOAD_STATE_LOADED)
    return STATUS_OK;
  const int code = url->GetIntAttribute(URL_INT_CONTENT_CODE);
  if (code != CONTENT_WAV && code != CONTENT_MIDI) return STATUS_OK;
  // This has to come before the file name is read below, since the data may not be in a file yet.
  const int moved =
      url->MoveToDiskCache(CurrentDiskCache(), static_cast<int64_t>(GetCurrentTimeSeconds()));
  if (moved == CACHE_ERR_NO_MEMORY) return STATUS_NO_MEMORY;
  // Failures of the move other than lack of memory mean silence, not an error.
  if (moved != 0) return STATUS_OK;
  UniString file;
  RETURN_IF_ERROR(url->CopyUniStringAttribute(URL_USTR_DATA_FILE, &file));
  if (file.IsEmpty()) return STATUS_OK;
  // The view borrows the characters of file, so it is valid only while file lives.
  const std::u16string_view name(file.CStr(), file.Length());
  const int32_t repeat = RepeatCount(element);
  if (code == CONTENT_WAV) {
    sounds->PlayWave(name, repeat);
  } else {
    sounds->PlayMidi(name, repeat);
  }
  return STATUS_OK;
}
