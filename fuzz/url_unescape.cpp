// Drives the URL unescapers and the base64 decoder with arbitrary text. The
// first byte picks the mode and the output bounds; the rest is the text. The
// unescapers must never lengthen a text, and in the keeping modes must never
// make a control character (other than ESC) out of an escape: that is what
// keeps CR and LF out of protocol commands.
#include <cstddef>
#include <cstring>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "core/base/encoding/base64_decode.h"
#include "core/base/encoding/url_unescape.h"

namespace {

// Counts units below 0x20 other than ESC (0x1B), and also 0x7F; NUL counts, and units from 0x80 up
// do not. Callers compare the totals before and after unescaping, so raw controls already in the
// input are allowed and only a rise traps.
template <class Char>
size_t CountControls(const Char* text, size_t length) {
  size_t count = 0;
  for (size_t i = 0; i < length; ++i) {
    auto c = static_cast<uint32_t>(static_cast<std::make_unsigned_t<Char>>(text[i]));
    if ((c < 0x20 && c != 0x1B) || c == 0x7F) ++count;
  }
  return count;
}

void RunNarrow(const std::string& input) {
  std::string text = input;
  size_t length = text.size();
  UnescapeUrlInPlace(text.data(), &length);
  if (length > input.size()) __builtin_trap();
  if (CountControls(text.data(), length) > CountControls(input.data(), input.size())) __builtin_trap();

  // The calls below take no length and read up to a NUL, so the text is cut at the first one;
  // without a NUL, find gives npos and substr keeps it all.
  std::string terminated = input.substr(0, input.find('\0'));
  std::string unescaped = terminated;
  UnescapeUrlInPlace(unescaped.data());
  if (CompareUrlUnescapedNoCase(terminated.c_str(), terminated.c_str()) != 0) __builtin_trap();
  int forward = CompareUrlUnescapedNoCase(terminated.c_str(), unescaped.c_str());
  int backward = CompareUrlUnescapedNoCase(unescaped.c_str(), terminated.c_str());
  // Swapping the operands must flip the sign, and zero must be zero both ways. The two texts
  // themselves need not compare equal.
  if ((forward > 0) != (backward < 0) || (forward == 0) != (backward == 0)) __builtin_trap();
}

void RunWide(const std::string& input, int mode, bool preference) {
  std::u16string text;
  // Byte pairs become little-endian units, so 0x41 0x00 gives u'A'; an odd last byte is left to
  // the next loop. Five input bytes make 2 + 5 = 7 units.
  for (size_t i = 0; i + 1 < input.size(); i += 2) {
    text.push_back(static_cast<char16_t>(uint8_t(input[i]) | uint8_t(input[i + 1]) << 8));
  }
  // Mostly ASCII units, so that escapes occur often.
  for (char c : input) text.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
  const std::u16string original = text;
  size_t length = text.size();
  UniUnescapeUrl(text.data(), &length, mode, preference);
  if (length > original.size()) __builtin_trap();
  // Only the keeping mode is held to this; the other may turn an escape into a control. The length
  // bound above holds for both.
  if (mode == UNESCAPE_KEEP_CONTROLS &&
      CountControls(text.data(), length) > CountControls(original.data(), original.size())) {
    __builtin_trap();
  }
  std::u16string terminated = original.substr(0, original.find(u'\0'));
  size_t before = terminated.size();
  UniUnescapeUrlInPlace(terminated.data());
  // The in-place call cannot change size(), so the result is measured again up to its NUL.
  if (std::u16string(terminated.c_str()).size() > before) __builtin_trap();
}

// An output_size of 0 means no bound: the buffer is then as long as the input, enough because four
// base64 characters give at most three bytes.
void RunBase64(const std::string& input, size_t output_size, bool with_spill) {
  std::vector<uint8_t> output(output_size == 0 ? input.size() : output_size);
  uint8_t spill[3];
  size_t spill_count = 0;
  size_t used = 0;
  bool error = false;
  size_t written = Base64DecodeBuffer(input.data(), input.size(), &used, output.data(), &error, output_size,
                                      with_spill ? spill : nullptr, &spill_count);
  if (used > input.size() || spill_count > 3) __builtin_trap();
  if (output_size != 0 && written > output_size) __builtin_trap();
  // Without an output buffer the decoder only counts. A bounded run may stop early, so the totals
  // are compared only when there is no bound.
  size_t counted = Base64DecodeBuffer(input.data(), input.size(), nullptr, nullptr, nullptr);
  if (output_size == 0 && counted != written) __builtin_trap();
  if (output_size != 0) return;
  // Two calls, the second from where the first stopped, give what one gives.
  const size_t split = input.empty() ? 0 : static_cast<unsigned char>(input[0]) % (input.size() + 1);
  std::vector<uint8_t> parts(input.size() + 3);
  size_t first_used = 0;
  bool first_error = false;
  // The first call may use fewer than split bytes, so the second resumes at first_used.
  size_t first = Base64DecodeBuffer(input.data(), split, &first_used, parts.data(), &first_error);
  size_t rest_used = 0;
  bool rest_error = false;
  size_t rest = Base64DecodeBuffer(input.data() + first_used, input.size() - first_used, &rest_used,
                                   parts.data() + first, &rest_error);
  // An empty input can leave output.data() null, so memcmp is skipped when nothing was written.
  if (first + rest != written || (written != 0 && std::memcmp(parts.data(), output.data(), written) != 0)) {
    __builtin_trap();
  }
  if ((first_error || rest_error) != error || first_used + rest_used != used) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 4096) return 0;
  const uint8_t control = data[0];
  std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
  SetUtf8EscapeUrls((control & 0x10) == 0);
  switch (control % 4) {
    case 0:
      RunNarrow(input);
      break;
    case 1:
      RunWide(input, (control & 0x20) ? UNESCAPE_KEEP_CONTROLS : UNESCAPE_ALL, (control & 0x40) != 0);
      break;
    default:
      // Control 0xB2 gives 0xB2 % 4 = 2, a bound of 3 bytes and a spill buffer. Bit 0x10 serves
      // both this bound and the UTF-8 setting.
      RunBase64(input, (control >> 4) & 7, (control & 0x80) != 0);
      break;
  }
  // Put back so that the setting does not carry over to the next input.
  SetUtf8EscapeUrls(true);
  return 0;
}
