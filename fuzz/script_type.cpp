// Script type detection on arbitrary type and language texts (split at the
// first LF; byte 0x01 stands for U+2028 so separators appear): the answer is
// one of three, the internal-type flag only comes with 1 after an
// "application/" type, and ASCII case never changes the answer. The same
// bytes wrapped for the VBScript bridge leave no raw line end, terminator or
// separator, and unescaping the string gives back the framed source.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/base/strings/text_buffer.h"
#include "core/script/compiler/script_lexer.h"
#include "core/script/host/script_engine_service.h"
#include "core/script/host/script_type.h"
#include "fuzz/fuzz_support.h"

namespace {

using fuzz::Check;

std::u16string Widen(const uint8_t* data, size_t size) {
  std::u16string text;
  for (size_t i = 0; i < size; ++i) text.push_back(data[i] == 1 ? char16_t(0x2028) : char16_t(data[i]));
  return text;
}

std::u16string Flip(std::u16string text) {
  for (char16_t& c : text) {
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) c ^= 0x20;
  }
  return text;
}

bool StartsWithApplication(const std::u16string& type) {
  const std::u16string prefix = u"application/";
  if (type.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char16_t c = type[i];
    if (c >= u'A' && c <= u'Z') c ^= 0x20;
    if (c != prefix[i]) return false;
  }
  return true;
}

void CheckWrap(const std::u16string& source) {
  ScriptSourceSegment segment{source.data(), static_cast<uint32_t>(source.size())};
  TextBuffer buffer;
  if (!ScriptEngineService::WrapVbScript(&segment, 1, &buffer).IsOk()) return;
  const std::u16string_view wrapped(buffer.CStr(), static_cast<size_t>(buffer.Length()));
  const std::u16string_view head = u"__Nimbo_Internal_NHVBS(\"";
  const std::u16string_view tail = u"\");";
  Check(wrapped.substr(0, head.size()) == head);
  Check(wrapped.size() >= head.size() + tail.size() && wrapped.substr(wrapped.size() - tail.size()) == tail);
  std::u16string unescaped;
  for (size_t i = head.size(); i < wrapped.size() - tail.size(); ++i) {
    char16_t c = wrapped[i];
    Check(c != 0 && c != u'\n' && c != u'\r' && c != 0x2028 && c != 0x2029 && c != u'"');
    if (c == u'\\') {
      Check(++i < wrapped.size() - tail.size());
      switch (wrapped[i]) {
        case u'n': c = u'\n'; break;
        case u'r': c = u'\r'; break;
        case u'"': c = u'"'; break;
        case u'\\': c = u'\\'; break;
        case u'u': {
          Check(i + 4 < wrapped.size() - tail.size());
          c = 0;
          for (int k = 0; k < 4; ++k) {
            const char16_t h = wrapped[++i];
            Check((h >= u'0' && h <= u'9') || (h >= u'a' && h <= u'f'));
            c = char16_t(c * 16 + (h <= u'9' ? h - u'0' : h - u'a' + 10));
          }
          break;
        }
        default: Check(false);
      }
    }
    unescaped.push_back(c);
  }
  Check(unescaped == u"NHVBS::BEGIN\n" + source + u"\nNHVBS::END");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::u16string whole = Widen(data, size);
  const size_t split = whole.find(u'\n');
  const std::u16string type = whole.substr(0, split);
  const std::u16string language = split == std::u16string::npos ? std::u16string() : whole.substr(split + 1);

  bool internal = false;
  const int answer = DetectScriptType(type, language, &internal);
  Check(answer >= -1 && answer <= 1);
  Check(!internal || (answer == 1 && StartsWithApplication(type)));
  if (type.empty() && language.empty()) Check(answer == 1);
  Check(DetectScriptType(Flip(type), Flip(language), nullptr) == answer);

  int major = -1;
  int minor = -1;
  if (const uni_char* end = ParseScriptVersion(whole, &major, &minor)) {
    const size_t used = static_cast<size_t>(end - whole.data());
    Check(used > 0 && used <= whole.size() && major >= 0 && minor >= 0);
    Check(used == whole.size() || whole[used] == u';');
  }

  CheckWrap(whole);
  return 0;
}
