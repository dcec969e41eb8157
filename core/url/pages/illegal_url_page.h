// The page shown for a URL that cannot be parsed, with its texts from the
// language file.
#pragma once

#include <string_view>

#include "core/base/status/status.h"

class GeneratedPage;

// The whole page into the page's URL, which is then loaded; the URL text is
// escaped as markup. A text missing from the language file is the English
// one. Answers the first failing status.
Status WriteIllegalUrlPage(GeneratedPage* page, std::u16string_view url);
