// Drives the name-value list parser with arbitrary text. The first byte
// picks the syntax, the keyword table, the variant and whether the text is
// split in place; the rest is the text. Every item must lie inside the text
// the list holds, carry the id its name has, be found again by name, and
// copy into another list unchanged.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/base/status/raise.h"
#include "core/url/headers/name_value_list.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr uint32_t kSyntaxes[] = {2, 5, 66, 100, 290, 408, 0x45, 0x163};

bool Inside(std::string_view part, const char* start, size_t length) {
  return part.empty() || (part.data() >= start && part.data() + part.size() <= start + length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  const uint32_t syntax = kSyntaxes[mode & 7];
  const int table = (mode >> 3) & 7;
  const bool variant = mode & 0x40;
  const bool in_place = mode & 0x80;
  std::vector<char> text(reinterpret_cast<const char*>(data) + 1, reinterpret_cast<const char*>(data) + size);

  Own<NameValueList> list = variant ? NameValueList::ConstructVariant(table) : MakeOwn<NameValueList>(table);
  fuzz::Check(list != nullptr);
  Status status = in_place ? list->Parse(text.data(), text.size(), syntax | NV_PARSE_IN_PLACE)
                           : list->Parse(std::string_view(text.data(), text.size()), syntax);
  if (status == STATUS_OUT_OF_RANGE) {
    fuzz::Check(syntax == NV_PARSE_HEADER_BLOCK && text.size() > NV_MAX_HEADER_BLOCK);
    return 0;
  }
  fuzz::Check(status == STATUS_OK);

  NameValueList copy(list.get());
  for (int32_t i = 0; i < list->GetCount(); ++i) {
    const NameValueItem* item = list->Get(i);
    if (in_place) {
      fuzz::Check(Inside(item->Name(), text.data(), text.size()));
      fuzz::Check(Inside(item->Value(), text.data(), text.size()));
    }
    fuzz::Check(item->Value().empty() || item->HasValue());
    fuzz::Check(item->KeywordId() == list->KeywordIdOf(item->Name()));
    fuzz::Check(!item->Name().empty() || item->HasValue() || (syntax == NV_PARSE_MIME_TYPE && i == 0));
    if (!item->Name().empty()) {
      const NameValueItem* found = list->FindByName(item->Name());
      fuzz::Check(found != nullptr && NameCompareNoCase(found->Name(), item->Name()) == 0);
      fuzz::Check(list->FindByNameFrom(item->Name(), nullptr, true) != nullptr);
    }
    fuzz::Check(copy.CopyItem(*item) == STATUS_OK);
    const NameValueItem* copied = copy.Get(i);
    fuzz::Check(copied->Name() == item->Name() && copied->Value() == item->Value() &&
                copied->HasValue() == item->HasValue() && copied->KeywordId() == item->KeywordId());
  }
  for (int32_t i = 0; i < list->GetCount(); ++i) {
    NameValueItem* item = list->Get(i);
    const uint32_t sub_syntax = kSyntaxes[(mode + i) & 7];
    Status sub = RecoveryFrame::Run([&] { item->ParseSubListOrRaise(sub_syntax); });
    fuzz::Check(sub == STATUS_OK || (sub == STATUS_OUT_OF_RANGE && sub_syntax == NV_PARSE_HEADER_BLOCK &&
                                     item->Value().size() > NV_MAX_HEADER_BLOCK));
    fuzz::Check(sub.IsError() || item->SubList() != nullptr);
  }
  // Changing the table re-resolves every item.
  list->SetKeywordTable((table + 1) % 5);
  for (int32_t i = 0; i < list->GetCount(); ++i)
    fuzz::Check(list->Get(i)->KeywordId() == list->KeywordIdOf(list->Get(i)->Name()));
  return 0;
}
