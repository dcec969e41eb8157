#include "core/encodings/mime/charset_data_decoder.h"

#include <climits>
#include <cstring>

#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/strings/byte_string.h"
#include "core/base/strings/cstring8.h"
#include "core/encodings/charsets/charset_module.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_groups.h"
#include "core/prefs/pref_module.h"

namespace {

using UrlText = DataDecoderSource::UrlText;

// Content codes as the URL layer numbers them.
enum : int {
  CODE_HTML = 0,
  CODE_XML = 1,
  CODE_SVG = 2,
  CODE_WML = 4,
  CODE_TEXT = 8,
  CODE_SCRIPT = 31,
  CODE_CSS = 34,
  CODE_TEXT_UNTYPED = 35,
  CODE_SHORTCUT = 39,
  CODE_JAD = 41,
  CODE_DOWNLOAD_DESCRIPTOR = 42,
  CODE_SITE_PREFS = 44,
};

constexpr int32_t MINIMUM_UTF8_SEQUENCES = 10;
// With this much room a converter that takes nothing has nothing it can
// ever finish.
constexpr size_t ROOM_FOR_ANY_CHARACTER = 10;
constexpr const char* DEFAULT_MODE = "AUTODETECT";
constexpr const char* LAST_RESORT = "iso-8859-1";

bool IsTextContent(int code) noexcept {
  switch (code) {
    case CODE_HTML: case CODE_XML: case CODE_SVG: case CODE_WML: case CODE_TEXT: case CODE_SCRIPT: case CODE_CSS:
    case CODE_TEXT_UNTYPED: case CODE_SHORTCUT: case CODE_JAD: case CODE_DOWNLOAD_DESCRIPTOR: case CODE_SITE_PREFS:
      return true;
    default:
      return false;
  }
}

// An autodetection setting names a mode, not a charset: "AUTODETECT" alone
// or with a "-" and a suffix.
bool IsAutodetection(const ByteString& text) noexcept {
  const size_t length = std::strlen(DEFAULT_MODE);
  return StrNCompareNoCase(text.CStr(), DEFAULT_MODE, length) == 0 &&
         (text.CStr()[length] == 0 || text.CStr()[length] == '-');
}

bool IsWideUnicode(const ByteString& name) noexcept {
  return StrNCompareNoCase(name.CStr(), "UTF-16", 6) == 0 || StrNCompareNoCase(name.CStr(), "UTF-32", 6) == 0;
}

Status DisplayText(int32_t index, ByteString* out) {
  const PrefGroup* display = CurrentPrefGroup(PREF_GROUP_DISPLAY);
  if (!display) return out->Set(nullptr);
  return out->SetUtf8(display->StringValue(index));
}

// The window's forced charset setting, or "Force Encoding" without one.
Status ForcedSetting(const DataDecoderWindow* window, ByteString* out) {
  if (window) return out->Set(window->ForcedCharsetSetting());
  return DisplayText(DisplayPrefGroup::FORCE_ENCODING, out);
}

// The forced charset that applies to the reader's document: none for a
// trusted URL or a window kind that takes none.
Status ForcedCharset(DataDecoderSource* reader, const DataDecoderWindow* window, ByteString* out) {
  if (reader->UrlTrusted() || (window && !DataDecoderWindow::KindTakesForcedCharset(window->Kind()))) {
    return out->Set(nullptr);
  }
  return ForcedSetting(window, out);
}

// Copies the bytes of a resource that is not text; names no charset.
class PassThroughDecoder final : public CharsetDecoder {
 public:
  int Convert(const void* source, int source_bytes, void* destination, int capacity, int* consumed) override {
    const int n = source_bytes < capacity ? source_bytes : capacity;
    if (n > 0) std::memcpy(destination, source, static_cast<size_t>(n));
    *consumed = n;
    return n;
  }
  const char* SourceCharset() const override { return nullptr; }
  const char* TargetCharset() const override { return nullptr; }
};

bool SniffsXmlDeclaration(int code) {
  return code == CODE_XML || code == CODE_SVG || code == CODE_WML || code == CODE_SITE_PREFS;
}

const char* Sniff(int code, const uint8_t* bytes, size_t count) {
  switch (code) {
    case CODE_HTML:
      return CharsetGuesser::CharsetFromHtmlMeta(bytes, count, false);
    case CODE_XML: case CODE_SVG: case CODE_WML: case CODE_SITE_PREFS:
      return CharsetGuesser::CharsetFromXmlDeclaration(bytes, count, false);
    case CODE_CSS:
      return CharsetGuesser::CharsetFromCssCharset(bytes, count, false);
    default:
      return CharsetGuesser::CharsetFromBom(bytes, count, false);
  }
}

Status FallbackName(int code, ByteString* out) {
  switch (code) {
    case CODE_HTML: case CODE_TEXT: case CODE_SCRIPT: case CODE_CSS: case CODE_SHORTCUT:
      return DisplayText(DisplayPrefGroup::FALLBACK_ENCODING, out);
    case CODE_XML: case CODE_SITE_PREFS:
      return out->Set("utf-8");
    default:
      return out->Set(LAST_RESORT);
  }
}

// Makes the decoder, null for a name none is made for; only running out of
// memory is an error.
Status CreateDecoder(const ByteString& name, Own<CharsetDecoder>* out) {
  out->reset();
  if (name.IsEmpty()) return STATUS_OK;
  // UTF-7 is made so that the caller can refuse it rather than fall back.
  Status status = CharsetDecoder::CreateFromName(name.CStr(), out, true);
  if (status == STATUS_NO_MEMORY) return status;
  if (status.IsError()) out->reset();
  return STATUS_OK;
}

// The charset the reader was made with, else the URL's; dropped with its
// mode when it was found under another detection mode than the current.
Status StartingCharset(DataDecoderSource* reader, const char* mode, ByteString* charset) {
  const CharsetModule* module = CharsetModule::Current();
  if (reader->CharsetId() > 0 && module) {
    RETURN_IF_ERROR(charset->Set(module->Registry().NameOf(static_cast<uint16_t>(reader->CharsetId()))));
  }
  if (charset->IsEmpty()) RETURN_IF_ERROR(reader->GetUrlText(UrlText::CHARSET, charset));
  if (charset->IsEmpty()) return STATUS_OK;
  ByteString found_under;
  RETURN_IF_ERROR(reader->GetUrlText(UrlText::CHARSET_MODE, &found_under));
  if (found_under.IsEmpty() || std::strcmp(found_under.CStr(), mode) == 0) return STATUS_OK;
  RETURN_IF_ERROR(reader->SetUrlText(UrlText::CHARSET, nullptr));
  RETURN_IF_ERROR(reader->SetUrlText(UrlText::CHARSET_MODE, nullptr));
  return charset->Set(nullptr);
}

Status ChooseDecoder(DataDecoderSource* reader, const uint8_t* bytes, size_t count, DataDecoderWindow* window,
                     Own<CharsetDecoder>* out) {
  const int code = reader->ContentCode();
  if (!IsTextContent(code)) {
    *out = MakeOwn<PassThroughDecoder>();
    return *out ? STATUS_OK : STATUS_NO_MEMORY;
  }
  if (!window) window = reader->HandlerWindow();
  ByteString forced;
  RETURN_IF_ERROR(ForcedCharset(reader, window, &forced));
  const char* mode = forced.IsEmpty() ? DEFAULT_MODE : forced.CStr();

  ByteString charset;
  if (!forced.IsEmpty() && !IsAutodetection(forced)) {
    RETURN_IF_ERROR(charset.Set(forced));
  } else {
    RETURN_IF_ERROR(StartingCharset(reader, mode, &charset));
  }
  bool sniffed = false;
  bool load_charset_taken = false;
  bool guessed = false;
  bool referrer_taken = false;
  for (;;) {
    if (charset.IsEmpty() && !sniffed) {
      sniffed = true;
      // The sniffers answer in shared scratch space: copied at once.
      const char* found = Sniff(code, bytes, count);
      if (found && *found) {
        RETURN_IF_ERROR(charset.Set(found));
        RETURN_IF_ERROR(reader->SetUrlText(UrlText::CHARSET, charset.CStr()));
      }
    }
    if (charset.IsEmpty() && !load_charset_taken) {
      load_charset_taken = true;
      RETURN_IF_ERROR(reader->GetUrlText(UrlText::LOAD_CHARSET, &charset));
      if (IsWideUnicode(charset)) RETURN_IF_ERROR(charset.Set(nullptr));
    }
    if (charset.IsEmpty() && !guessed) {
      guessed = true;
      ByteString host;
      RETURN_IF_ERROR(reader->GetUrlText(UrlText::HOST, &host));
      Own<CharsetGuesser> guesser = MakeOwn<CharsetGuesser>(host.IsEmpty() ? nullptr : host.CStr(), window, nullptr,
                                                            nullptr, MINIMUM_UTF8_SEQUENCES, false);
      if (!guesser) return STATUS_NO_MEMORY;
      guesser->Feed(bytes, count);
      RETURN_IF_ERROR(charset.Set(guesser->Guess()));
    }
    if (charset.IsEmpty() && !referrer_taken && (code == CODE_CSS || code == CODE_SCRIPT)) {
      referrer_taken = true;
      RETURN_IF_ERROR(reader->GetReferrerCharset(&charset));
      if (IsWideUnicode(charset)) {
        RETURN_IF_ERROR(charset.Set(nullptr));
      } else if (!charset.IsEmpty()) {
        RETURN_IF_ERROR(reader->SetUrlText(UrlText::CHARSET, charset.CStr()));
        RETURN_IF_ERROR(reader->SetUrlText(UrlText::CHARSET_MODE, mode));
      }
    }
    RETURN_IF_ERROR(CreateDecoder(charset, out));
    if (*out) return STATUS_OK;
    if (guessed) break;
    RETURN_IF_ERROR(charset.Set(nullptr));
  }
  RETURN_IF_ERROR(FallbackName(code, &charset));
  RETURN_IF_ERROR(CreateDecoder(charset, out));
  if (!*out) {
    RETURN_IF_ERROR(charset.Set(LAST_RESORT));
    RETURN_IF_ERROR(CreateDecoder(charset, out));
  }
  return STATUS_OK;
}

}  // namespace

Own<CharsetDecoder> ChooseCharsetDecoder(DataDecoderSource* reader, const uint8_t* bytes,
                                         size_t count, DataDecoderWindow* window, bool utf7_allowed,
                                         bool* out_of_memory) {
  if (out_of_memory) *out_of_memory = false;
  Own<CharsetDecoder> decoder;
  Status status = ChooseDecoder(reader, bytes, count, window, &decoder);
  if (status.IsError()) {
    if (status == STATUS_NO_MEMORY) {
      RecordErrorCondition(status).Ignore();
      if (out_of_memory) *out_of_memory = true;
    }
    return nullptr;
  }
  if (!decoder) return nullptr;
  const char* source = decoder->SourceCharset();
  if (!utf7_allowed && source && StrCompareNoCase(source, "utf-7") == 0) return nullptr;
  status = decoder->Init();
  if (status.IsError()) {
    if (status == STATUS_NO_MEMORY) {
      RecordErrorCondition(status).Ignore();
      if (out_of_memory) *out_of_memory = true;
    }
    return nullptr;
  }
  return decoder;
}

Status CharsetDetectionMode(DataDecoderSource* reader, DataDecoderWindow* window, ByteString* out) {
  if (!window) window = reader->HandlerWindow();
  RETURN_IF_ERROR(ForcedCharset(reader, window, out));
  return out->IsEmpty() ? out->Set(DEFAULT_MODE) : STATUS_OK;
}

Status CharsetDataDecoder::AllocateBuffer() {
  buffer_ = MakeOwnArray<uint8_t>(BUFFER_SIZE);
  return buffer_ ? STATUS_OK : STATUS_NO_MEMORY;
}

void CharsetDataDecoder::StartDetection() {
  DataDecoderWindow* window = window_ ? window_ : reader_->HandlerWindow();
  ByteString forced;
  ByteString charset;
  ByteString host;
  ByteString language;
  Status status = ForcedSetting(window, &forced);
  if (status.IsOk() && IsAutodetection(forced)) status = forced.Set(nullptr);
  if (status.IsOk()) status = reader_->GetUrlText(UrlText::CHARSET, &charset);
  if (status.IsOk() && (!charset.IsEmpty() || !forced.IsEmpty())) {
    StopDetection();
    return;
  }
  if (status.IsOk()) status = reader_->GetUrlText(UrlText::HOST, &host);
  if (status.IsOk()) status = reader_->GetUrlText(UrlText::LANGUAGE, &language);
  if (status.IsOk()) {
    guesser_ = MakeOwn<CharsetGuesser>(host.IsEmpty() ? nullptr : host.CStr(), window, nullptr,
                                       language.IsEmpty() ? nullptr : language.CStr(), MINIMUM_UTF8_SEQUENCES, false);
  }
  if (!guesser_) StopDetection();
}

size_t CharsetDataDecoder::Read(uint8_t* out, size_t room, DataDecoderSource* source, bool* source_reached,
                                bool* more) {
  if (!buffer_) return 0;
  size_t arrived = 0;
  if (buffered_ >= BUFFER_SIZE) {
    if (!InputEnded()) *more = true;
  } else {
    arrived = Data_Decoder::Read(buffer_.get() + buffered_, BUFFER_SIZE - buffered_, source, source_reached, more);
    buffered_ += arrived;
  }
  const bool pull_said_more = *more;
  if (!decoder_ && buffered_ > 0 && buffered_ < BUFFER_SIZE && !(InputEnded() && !*more) &&
      IsTextContent(reader_->ContentCode()) &&
      CharsetGuesser::SniffNeedsMore(buffer_.get(), buffered_, SniffsXmlDeclaration(reader_->ContentCode()))) {
    // A charset chosen from the first bytes only could differ from the one
    // the whole data would give.
    return 0;
  }
  if (!decoder_) {
    // The charset is chosen from the first data, so nothing is decided on
    // an empty pull; a resource no decoder can read gives no output.
    if (buffered_ > 0 && !undecodable_) {
      bool out_of_memory = false;
      decoder_ =
          ChooseCharsetDecoder(reader_, buffer_.get(), buffered_, window_, false, &out_of_memory);
      // Memory running out is no verdict on the data: the reader's fetch
      // fails, and a later one chooses again.
      if (out_of_memory) RaiseNoMemory();
      undecodable_ = !decoder_;
    }
    if (!decoder_) {
      buffered_ = 0;
      if (InputEnded() && !*more) SetFinished();
      return 0;
    }
  }
  if (detecting_ && !guesser_) StartDetection();

  int consumed = 0;
  const int capacity = room > INT_MAX ? INT_MAX : static_cast<int>(room);
  int written = decoder_->Convert(buffer_.get(), static_cast<int>(buffered_), out, capacity, &consumed);
  if (written < 0) {
    SetFailed();
    return 0;
  }
  if (strip_bom_) {
    strip_bom_ = false;
    if (decoder_->SourceCharset() && written >= 2 && out[0] == 0xFF && out[1] == 0xFE) {
      written -= 2;
      std::memmove(out, out + 2, static_cast<size_t>(written));
    }
  }
  if (guesser_) guesser_->Feed(buffer_.get() + buffered_ - arrived, arrived);

  const size_t used = static_cast<size_t>(consumed);
  if (used < buffered_) {
    std::memmove(buffer_.get(), buffer_.get() + used, buffered_ - used);
    *more = true;
    if (!pull_said_more && source && !source->HasPendingMessage()) source->NotifyDataArrived();
  }
  buffered_ -= used;
  if (InputEnded()) {
    if (written == 0 && (used == 0 || buffered_ == 0) && (buffered_ == 0 || room > ROOM_FOR_ANY_CHARACTER)) {
      // All the data is read: a sequence it cut short, held by the decoder
      // or left in the buffer, ends the text as one replacement.
      written = decoder_->EndOfData(static_cast<int>(buffered_), out, capacity);
      *more = false;
      buffered_ = 0;
    } else if (written > 0) {
      // The converter may still hold a unit that did not fit (the low
      // half of a pair): only a call that gives nothing ends the text.
      *more = true;
    }
    if (!*more) SetFinished();
  }
  return static_cast<size_t>(written);
}

const char* CharsetDataDecoder::GetCharset() const { return decoder_ ? decoder_->SourceCharset() : nullptr; }

const char* CharsetDataDecoder::GetDetectedCharset() const { return guesser_ ? guesser_->Guess() : nullptr; }

void CharsetDataDecoder::StopDetection() {
  guesser_.reset();
  detecting_ = false;
}

Own<Data_Decoder> MakeCharsetDataDecoder(DataDecoderSource* reader, DataDecoderWindow* window) {
  Own<CharsetDataDecoder> decoder = MakeOwn<CharsetDataDecoder>(reader, window);
  if (!decoder || decoder->AllocateBuffer().IsError()) return nullptr;
  return decoder;
}
