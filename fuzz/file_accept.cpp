// Random "accept" values over random handler tables: the first bytes build
// a table of MIME types and extension lists, the rest is the accept value.
// Every entry's extensions are sorted, held once, and each comes from the
// extension list of a handler in the table; there is one entry per item.
#include <cstdint>
#include <string>
#include <vector>

#include "core/base/module/core.h"
#include "core/base/strings/uni_cstring.h"
#include "core/widgets/file/file_choose_request.h"
#include "fuzz/fuzz_support.h"

namespace {

// Types and extension lists are parallel: index i names one handler in both vectors, so each
// handler pushes to both. The pointers handed out point into the strings and last only until the
// vectors change.
class Table : public MimeHandlerTable {
 public:
  int32_t GetHandlerCount() override { return static_cast<int32_t>(types.size()); }
  const uni_char* GetMimeType(int32_t i) override { return types[i].c_str(); }
  const uni_char* GetExtensions(int32_t i) override { return extensions[i].c_str(); }
  std::vector<std::u16string> types;
  std::vector<std::u16string> extensions;
};

// The characters can spell "image/png", "text/html" and "*", plus commas, blanks and upper case
// for the splitting and matching paths.
const char16_t kAlphabet[] = u"imagetxhl/*,pngIMG ";

// Turns one byte into one character and moves *at past it. The divisor is 19, the array without
// its terminator, so bytes 9 and 28 both give "/". The result is shorter than length when the
// input runs out.
std::u16string Take(const uint8_t* data, size_t size, size_t* at, size_t length) {
  std::u16string out;
  for (size_t i = 0; i < length && *at < size; ++i) out += kAlphabet[data[(*at)++] % (sizeof(kAlphabet) / 2 - 1)];
  return out;
}

bool InSomeList(Table& table, const UniString& extension) {
  for (const std::u16string& list : table.extensions) {
    size_t start = 0;
    for (size_t p = 0; p <= list.size(); ++p) {
      // The end of the list closes its last item as a comma would: "png,image" is compared at p =
      // 3 and again at p = 9.
      if (p == list.size() || list[p] == u',') {
        if (list.compare(start, p - start, extension.CStr()) == 0 && p - start == static_cast<size_t>(extension.Length())) {
          return true;
        }
        start = p + 1;
      }
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Check(Core::Create().IsOk());
  {
    size_t at = 0;
    Table table;
    const size_t handlers = size > 0 ? data[at++] % 8 : 0;
    for (size_t i = 0; i < handlers && at < size; ++i) {
      // The length byte is peeked, not consumed, so it also becomes the first character: byte 12
      // gives length 1 and the type "p".
      table.types.push_back(Take(data, size, &at, data[at] % 12 + 1));
      table.extensions.push_back(Take(data, size, &at, at < size ? data[at] % 12 : 0));
    }
    const std::u16string accept = Take(data, size, &at, size);
    OwningPtrVector<AcceptEntry> entries;
    const Status status = BuildAcceptEntries(accept.c_str(), &table, &entries);
    fuzz::Check(status.IsOk() || status == STATUS_NO_MEMORY);
    if (status.IsOk()) {
      // Empty items count too: "a,,p" needs three entries and an empty value needs one.
      size_t items = 1;
      for (char16_t c : accept) items += c == u',' ? 1 : 0;
      fuzz::Check(static_cast<size_t>(entries.GetCount()) == items);
      for (int32_t e = 0; e < entries.GetCount(); ++e) {
        const OwningPtrVector<UniString>& list = entries.Get(e)->extensions;
        for (int32_t i = 0; i < list.GetCount(); ++i) {
          fuzz::Check(list.Get(i)->Length() > 0 && InSomeList(table, *list.Get(i)));
          if (i == 0) continue;
          const UniString* a = list.Get(i - 1);
          const UniString* b = list.Get(i);
          const int32_t n = a->Length() < b->Length() ? a->Length() : b->Length();
          const int c = UniStrNCompare(a->CStr(), b->CStr(), static_cast<size_t>(n));
          // Strict order proves sorting and uniqueness at once: "pn" before "png" passes on
          // length, while two equal strings fail.
          fuzz::Check(c < 0 || (c == 0 && a->Length() < b->Length()));
        }
      }
    }
  }
  Core::Delete();
  return 0;
}
