// A style sheet saved with a page: written again in its charset with each
// resource it names replaced by the name the page saver gave that resource.
#pragma once

#include <string_view>

#include "core/base/status/status.h"
#include "core/base/strings/uni_string.h"
#include "core/url/resource/url_handle.h"

class TextFileWriter;
class UrlService;

// What the page saver answers for a resource of the sheet (it may save the
// resource now to give its name). second_form: the folder "/" file form.
// False leaves the reference as it was (the saver's table is full).
class SavedResourceNames {
 public:
  virtual ~SavedResourceNames() = default;
  virtual bool LocalName(const UrlHandle& url, bool second_form, UniString* name) = 0;
};

// Writes the sheet (its loaded text when source is null) to the path, or
// through the writer when one is given. The charset is the given one unless
// it is empty or an autodetection name, else the URL's, else UTF-8. With
// subfolder_form and "Save With Images Use Subfolder" on, names are the
// saver's second form. STATUS_ERROR (-1) for a sheet whose data cannot be
// read; STATUS_NO_MEMORY. Never raises.
Status SaveStyleSheetRewritten(UrlService* service, const UrlHandle& sheet, const uni_char* path, const char* charset,
                               SavedResourceNames* saver, TextFileWriter* writer, const std::u16string_view* source,
                               bool subfolder_form);
