#include "core/base/encoding/url_file_name.h"

namespace {

bool IsSchemeChar(uni_char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '-' || c == '.';
}

uni_char FoldAscii(uni_char c) { return c >= 'A' && c <= 'Z' ? uni_char(c + 32) : c; }

// Position after "scheme:" and "//server", or 0 when the text has no scheme.
size_t PathStart(const uni_char* url, size_t length) {
  size_t i = 0;
  while (i < length && IsSchemeChar(url[i])) ++i;
  // A relative text such as "a/b.txt" stops at "/" instead of ":", so the whole text counts as
  // path.
  if (i == 0 || i >= length || url[i] != ':') return 0;
  ++i;
  if (i + 1 < length && url[i] == '/' && url[i + 1] == '/') {
    i += 2;
    while (i < length && url[i] != '/' && url[i] != '\\' && url[i] != '?' && url[i] != ';') ++i;
  }
  return i;
}

class BoundedWriter {
 public:
  BoundedWriter(uni_char* out, size_t size) : out_(out), size_(size) {}
  void Put(uni_char c) {
    // The last place is kept for the terminator: a size of 4 takes three characters, and sizes 0
    // and 1 take none.
    if (out_ && used_ + 1 < size_) out_[used_++] = c;
  }
  void Put(const uni_char* text, size_t length) {
    for (size_t i = 0; i < length; ++i) Put(text[i]);
  }
  void Finish() {
    if (out_ && size_ > 0) out_[used_] = 0;
  }

 private:
  uni_char* out_;
  size_t size_;
  size_t used_ = 0;
};

}  // namespace

void SplitUrlFileName(const uni_char* url, uni_char* name, size_t name_size, uni_char* filter,
                      size_t filter_size) noexcept {
  BoundedWriter name_out(name, name_size);
  BoundedWriter filter_out(filter, filter_size);
  if (url == nullptr) {
    name_out.Finish();
    filter_out.Finish();
    return;
  }
  size_t length = 0;
  while (url[length]) ++length;
  size_t start = PathStart(url, length);
  size_t end = start;
  while (end < length && url[end] != '?' && url[end] != ';') ++end;
  size_t segment = end;
  while (segment > start && url[segment - 1] != '/' && url[segment - 1] != '\\') --segment;

  // dot equal to end means no extension. The last dot wins, so "a.tar.gz" splits into "a.tar" and
  // "gz".
  size_t dot = end;
  for (size_t i = segment; i < end; ++i) {
    if (url[i] == '.') dot = i;
  }
  const uni_char* extension = url + dot + 1;
  size_t extension_length = dot < end ? end - dot - 1 : 0;
  static const uni_char JPG[] = u"jpg";
  if (extension_length == 4 && FoldAscii(extension[0]) == 'j' && FoldAscii(extension[1]) == 'p' &&
      FoldAscii(extension[2]) == 'e' && FoldAscii(extension[3]) == 'g') {
    extension = JPG;
    extension_length = 3;
  }
  // The cap comes before both writers are filled, so name and filter carry the same extension.
  if (extension_length > URL_FILE_EXTENSION_MAX) extension_length = URL_FILE_EXTENSION_MAX;

  name_out.Put(url + segment, dot - segment);
  if (dot < end) {
    name_out.Put('.');
    name_out.Put(extension, extension_length);
    filter_out.Put('*');
    filter_out.Put('.');
    filter_out.Put(extension, extension_length);
  }
  name_out.Finish();
  filter_out.Finish();
}
