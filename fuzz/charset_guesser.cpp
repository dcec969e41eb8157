// The charset guesser over arbitrary bytes: the first byte picks the mode,
// the hints and the split; the data fed whole and in two pieces gives the
// same guess, every guess is a canonical name, and the sniffers' texts stay
// within the scratch bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/base/memory/scratch_buffers.h"
#include "core/encodings/charsets/charset_guesser.h"
#include "core/encodings/charsets/charset_registry.h"

namespace {

// A null name means the sniffer found nothing and passes. Any other name must either be the text
// in byte buffer 0 of the scratch or one that the registry can map to a canonical name.
void CheckSniffed(const char* name, const CoreScratchBuffers& scratch) {
  if (!name) return;
  const char* buffer = const_cast<CoreScratchBuffers&>(scratch).ByteBuffer(0);
  // This compares addresses, not text. A label copied out of the input can be any word, so only
  // its length is checked: not empty, and short enough that its terminator still fits the buffer.
  if (name == buffer) {
    if (strlen(name) == 0 || strlen(name) >= CoreScratchBuffers::BYTE_BUFFER_SIZE) abort();
  } else if (!CharsetRegistry::CanonicalNameOf(name)) {
    abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CoreScratchBuffers* scratch = new CoreScratchBuffers;
  CoreScratchBuffers::SetShared(scratch);
  if (size == 0) return 0;
  static const char* const SETTINGS[] = {"", "AUTODETECT", "AUTODETECT-JP", "AUTODETECT-ZH", "AUTODETECT-KO",
                                         "AUTODETECT-RU", "autodetect-zh", "shift_jis"};
  static const char* const HOSTS[] = {nullptr, "www.example.tw", "www.example.cn", "a.ru"};
  const uint8_t control = data[0];
  const char* setting = SETTINGS[control & 7];
  const char* host = HOSTS[(control >> 3) & 3];
  const bool utf7 = (control & 0x20) != 0;
  const int32_t minimum = (control & 0x40) ? 0 : 10;
  ++data;
  --size;

  CharsetGuesser whole(host, nullptr, setting, nullptr, minimum, utf7);
  whole.Feed(data, size);
  const char* guess = whole.Guess();
  if (guess) {
    const char* canonical = CharsetRegistry::CanonicalNameOf(guess);
    if (!canonical || strcmp(canonical, guess) != 0) abort();
  }
  // The remainder by size + 1 lets the cut fall on either end, which makes one piece empty. With
  // control 3 and size 100, 393 % 101 splits the data into 90 and 10 bytes.
  const size_t cut = size ? (static_cast<size_t>(control) * 131) % (size + 1) : 0;
  CharsetGuesser pieces(host, nullptr, setting, nullptr, minimum, utf7);
  pieces.Feed(data, cut);
  pieces.Feed(data + cut, size - cut);
  const char* other = pieces.Guess();
  // The first half aborts when just one guess is null, so strcmp runs only with two real names.
  if ((guess == nullptr) != (other == nullptr) || (guess && strcmp(guess, other) != 0)) abort();

  CheckSniffed(CharsetGuesser::CharsetFromBom(data, size, utf7), *scratch);
  CheckSniffed(CharsetGuesser::CharsetFromXmlDeclaration(data, size, utf7), *scratch);
  CheckSniffed(CharsetGuesser::CharsetFromHtmlMeta(data, size, utf7), *scratch);
  CheckSniffed(CharsetGuesser::CharsetFromCssCharset(data, size, utf7), *scratch);
  CheckSniffed(CharsetGuesser::CharsetFromCharsetLine(data, size, utf7), *scratch);
  CheckSniffed(CharsetGuesser::UtfPattern(data, size, control & 0x80 ? '<' : 0), *scratch);
  return 0;
}
