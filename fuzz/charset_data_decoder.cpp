// The charset stage of a reader's chain over arbitrary bytes. The first
// bytes pick the content code, the URL's and the window's charsets, the
// size of the first chunk (from which the charset is chosen), the size of
// the later chunks and the room of each pull. The stage must finish within
// a bounded number of pulls, write whole UTF-16 units for text, and give
// the same output whatever the size of the later chunks (but for the
// UTF-16 and UTF-32 decoders without a byte order mark, which guess the
// order from what their first call sees). A pull that gives
// nothing is followed by one with more room, as a reader grows its buffer.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/base/memory/scratch_buffers.h"
#include "core/base/strings/byte_string.h"
#include "core/encodings/mime/charset_data_decoder.h"
#include "fuzz/charset_shipped_tables.h"

namespace {

constexpr const char* CHARSETS[] = {"", "shift_jis", "utf-8", "gbk", "utf-16", "no-such", "utf-7", "koi8-r"};
constexpr const char* FORCED[] = {"", "AUTODETECT-JP", "AUTODETECT", "big5", "AUTODETECT-RU", "euc-kr", "x", ""};
// More than a reader ever leaves free before it grows its buffer.
constexpr size_t ROOMY = 64;
constexpr int CODES[] = {0, 1, 2, 4, 8, 31, 34, 35, 39, 41, 42, 44, 11, 3, 0, 8};

class Source : public DataDecoderSource {
 public:
  Source(const std::string& data, size_t first, size_t chunk, int code, const char* charset)
      : data_(data), first_(first), chunk_(chunk), code_(code), charset_(charset) {}
  size_t FetchMore(bool* more) override {
    const size_t limit = front_ == 0 ? first_ : chunk_;
    const size_t available = std::min(limit, data_.size() - front_);
    *more = front_ + available < data_.size();
    return available;
  }
  const uint8_t* Data() const noexcept override { return reinterpret_cast<const uint8_t*>(data_.data()) + front_; }
  void Discard(size_t count) noexcept override { front_ += count; }
  bool IsFinished() const noexcept override { return true; }
  bool HasHandler() const noexcept override { return false; }
  int ContentCode() const override { return code_; }
  Status GetUrlText(UrlText which, ByteString* out) const override {
    return out->Set(which == UrlText::CHARSET ? charset_.c_str() : "");
  }
  Status SetUrlText(UrlText which, const char* value) override {
    if (which == UrlText::CHARSET) charset_ = value ? value : "";
    return STATUS_OK;
  }

 private:
  const std::string& data_;
  size_t first_;
  size_t chunk_;
  size_t front_ = 0;
  int code_;
  std::string charset_;
};

class Window : public DataDecoderWindow {
 public:
  explicit Window(const char* forced) : forced_(forced) {}
  const char* ForcedCharsetSetting() const override { return forced_; }
  int Kind() const override { return 0; }

 private:
  const char* forced_;
};

// The output; *detecting is set when the decoder picks its byte order by
// what its first call sees, *chosen to the charset the stage settled on.
std::string Run(const std::string& data, size_t first, size_t chunk, size_t room, int code, const char* charset,
                const char* forced, bool* detecting, std::string* chosen_charset) {
  Source source(data, first, chunk, code, charset);
  Window window(forced);
  CharsetDataDecoder stage(&source, &window);
  if (stage.AllocateBuffer().IsError()) __builtin_trap();
  std::string out;
  std::string buffer(ROOMY, '\0');
  const size_t bound = 4 * data.size() + 64;
  // As a reader does, a pull that gave nothing is offered more room.
  size_t offered = room;
  for (size_t pulls = 0; !stage.IsFinished(); ++pulls) {
    if (pulls > bound) __builtin_trap();
    bool reached = false;
    bool more = false;
    const size_t n = stage.Read(reinterpret_cast<uint8_t*>(buffer.data()), offered, &source, &reached, &more);
    if (n > offered) __builtin_trap();
    out.append(buffer.data(), n);
    offered = n == 0 ? ROOMY : room;
  }
  const char* chosen = stage.GetCharset();
  *detecting = chosen && (std::string(chosen) == "utf-16" || std::string(chosen) == "utf-32");
  *chosen_charset = chosen ? chosen : "";
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CoreScratchBuffers* scratch = new CoreScratchBuffers;
  static bool installed = [] {
    SetCharsetConverterFactory(&Factory());
    return true;
  }();
  (void)installed;
  CoreScratchBuffers::SetShared(scratch);
  if (size < 3) return 0;
  const int code = CODES[data[0] & 15];
  const char* charset = CHARSETS[(data[0] >> 4) & 7];
  const char* forced = FORCED[data[1] & 7];
  const size_t room = 2 + (data[1] >> 3);
  const std::string text(reinterpret_cast<const char*>(data) + 3, size - 3);
  const size_t first = 1 + data[2] % (text.size() + 1);
  const size_t chunk = 1 + (data[2] >> 4);
  bool detecting = false;
  std::string split_charset, whole_charset;
  const std::string split = Run(text, first, chunk, room, code, charset, forced, &detecting, &split_charset);
  const std::string whole = Run(text, first, text.size() + 1, room, code, charset, forced, &detecting, &whole_charset);
  // A charset is sniffed from the bytes at hand once they suffice, so two
  // cuts may settle on different ones; with the same one the text must not
  // depend on the cut.
  if (split != whole && !detecting && split_charset == whole_charset) __builtin_trap();
  const bool text_code = code != 11 && code != 3;
  if (text_code && split.size() % 2 != 0) __builtin_trap();
  return 0;
}
