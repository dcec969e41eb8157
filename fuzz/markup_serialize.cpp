// Well-formed pages made from the input's bytes (nested div, span, b, em
// and u elements, attributes whose values hold both quote characters and
// references, text with "&", "<" and ">", a script and an xmp with their
// raw text) are parsed, written back with SerializeMarkup and parsed again:
// the two trees are the same. Any page the input spells is also parsed and
// written whole, raw and as text, and the budget comes back.
#include <cstdint>
#include <string>
#include <vector>

#include "core/base/strings/text_buffer.h"
#include "core/doctree/tests/tree_builder_feeder.h"
#include "fuzz/markup_fuzz.h"

namespace {

using fuzz::Check;
using namespace tree_builder_test;

class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool AtEnd() const { return position_ >= size_; }
  uint8_t Byte() { return position_ < size_ ? data_[position_++] : 0; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};

// Characters of text and values as markup writes them.
const char* const TEXT_PIECES[] = {"a", " ", "&amp;", "&lt;", "&gt;", "\"", "'", "&#233;", "\n", "x y"};
const char* const VALUE_PIECES[] = {"v", " ", "&amp;", "<", ">", "&quot;", "'", "&#233;"};
const char* const ELEMENTS[] = {"div", "span", "b", "em", "u"};
const char* const ATTRIBUTES[] = {"title", "class", "id", "lang"};

std::string Piece(Reader& reader, const char* const* pieces, size_t count) {
  std::string out;
  for (uint8_t n = reader.Byte() % 6; n > 0; --n) out += pieces[reader.Byte() % count];
  return out;
}

// Every element closed and none whose end another could imply; script
// and xmp text without "<".
std::string MakePage(Reader& reader) {
  std::string page;
  std::vector<std::string> open;
  while (!reader.AtEnd() && page.size() < 2048) {
    const uint8_t op = reader.Byte() % 8;
    if (op <= 1 && open.size() < 40) {
      std::string name = ELEMENTS[reader.Byte() % 5];
      page += "<" + name;
      for (uint8_t n = reader.Byte() % 3; n > 0; --n) {
        const std::string value = Piece(reader, VALUE_PIECES, 8);
        const char* attribute = ATTRIBUTES[reader.Byte() % 4];
        page += std::string(" ") + attribute + "=\"" + value + "\"";
      }
      page += ">";
      open.push_back(name);
    } else if (op <= 3 && !open.empty()) {
      page += "</" + open.back() + ">";
      open.pop_back();
    } else if (op == 4 && open.empty()) {
      const char* name = reader.Byte() & 1 ? "script" : "xmp";
      page += std::string("<") + name + ">a&b>c\"</" + name + ">";
    } else {
      page += Piece(reader, TEXT_PIECES, 10);
    }
  }
  while (!open.empty()) {
    page += "</" + open.back() + ">";
    open.pop_back();
  }
  return page;
}

std::string BodyDump(const std::u16string& text) {
  TreeFeeder feeder;
  feeder.Feed(text, false);
  Check(feeder.Finished());
  return Dump(feeder.Root());
}

std::u16string Written(const MarkupNode* node, bool raw, bool xml) {
  TextBuffer buffer;
  Check(RecoveryFrame::Run([&] { node->SerializeMarkup(&buffer, raw, false, nullptr, xml); }).IsOk());
  return std::u16string(buffer.CStr(), static_cast<size_t>(buffer.Length()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  fuzz::WithMarkupCore([&] {
    fuzz::MarkupBalance balance(MarkupModule::ActiveRegistry());
    {
      Reader reader(data, size);
      const std::u16string page = Wide("<html><head></head><body>" + MakePage(reader) + "</body></html>");
      TreeFeeder feeder;
      feeder.Feed(page, false);
      Check(feeder.Finished());
      const std::u16string again = Written(feeder.Root(), false, false);
      Check(Dump(feeder.Root()) == BodyDump(again));
    }
    {
      TreeFeeder feeder;
      feeder.Feed(fuzz::SeamTestText(data, size), false);
      feeder.ResumeStopped();
      Written(feeder.Root(), false, false);
      Written(feeder.Root(), true, false);
      Written(feeder.Root(), false, true);
      uni_char text[64];
      const int32_t length = feeder.Root()->GetTextContentInto(text, 1 + data[0] % 64);
      Check(length <= data[0] % 64 && text[length] == 0);
    }
    balance.CheckBack();
  });
  return 0;
}
