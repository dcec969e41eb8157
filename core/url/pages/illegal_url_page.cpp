/*
 * Collects the five texts of the page for an invalid address, each from the language file or else
 * in English, and passes them with the URL to the overload that takes IllegalUrlPageTexts.
 */
#include "core/url/pages/illegal_url_page.h"

#include "core/base/language/language_module.h"
#include "core/base/string_ids.h"
#include "core/base/strings/uni_string.h"
#include "core/url/model/escapes.h"
#include "core/url/pages/generated_page.h"

Status WriteIllegalUrlPage(GeneratedPage* page, std::u16string_view url) {
  // Owns the characters that the views point to, so it has to live until the page is written.
  UniString texts[5];
  const struct {
    int32_t id;
    const uni_char* english;
  } kTexts[] = {
      {STR_ILLEGAL_URL_TITLE, u"Invalid address"},
      {STR_ILLEGAL_URL_HEADING, u"The address is not valid"},
      {STR_ILLEGAL_URL_SENTENCE_START, u"The address"},
      {STR_ILLEGAL_URL_SENTENCE_END, u"could not be understood."},
      {STR_ILLEGAL_URL_HINT, u"Check the address for mistakes, such as a missing or wrong character, and try again."},
  };
  std::u16string_view views[5];
  for (int i = 0; i < 5; ++i) {
    // Each text is decided alone, so one missing or empty entry does not turn the others into
    // English.
    if (GetLanguageString(kTexts[i].id, &texts[i]) != STATUS_OK || texts[i].Length() == 0) {
      RETURN_IF_ERROR(texts[i].Set(kTexts[i].english));
    }
    views[i] = std::u16string_view(texts[i].CStr(), static_cast<size_t>(texts[i].Length()));
  }
  const IllegalUrlPageTexts page_texts{views[0], views[1], views[2], views[3], views[4]};
  return WriteIllegalUrlPage(page, page_texts, url);
}
