/*
 * Delivers a URL's stored bytes to a consumer, either raw or through a chain of decoders. A reader
 * without decoders copies straight from the content; one with decoders makes a raw source reader
 * at its first fetch, and the first decoder pulls through the chain from it. SetupDecoders chooses
 * the stages; after that the consumer alternates fetches, which append to the buffer, with
 * Discard, which frees its front and moves the position on. Data messages are held to one at a
 * time: posting sets a pending flag, and the next fetch clears it here and in the source reader.
 * The decoder, window and origin hooks are process-wide pointers, tested for null before use.
 */
#include "core/url/resource/url_reader.h"

#include <cstring>
#include <utility>

#include "core/base/messages/message_router.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/strings/byte_string.h"
#include "core/base/strings/cstring8.h"
#include "core/encodings/charsets/charset_module.h"
#include "core/encodings/mime/charset_data_decoder.h"
#include "core/modules/module_slots.h"
#include "core/url/resource/cache_content.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_handle.h"
#include "core/url/resource/url_record.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/net_errors.h"

namespace {

UrlReaderHook* g_reader_hook = nullptr;
UrlReaderWindows* g_reader_windows = nullptr;
UrlOriginCheck g_origin_check = nullptr;

// With a size of 0 the buffer grows only when it is this close to full.
constexpr size_t GROW_WHEN_FREE_BELOW = 12;

// The codes that get the charset stage. SVG is among them and asks for the gzip stage as well, see
// SetupDecoders.
bool IsTextContent(int code) noexcept {
  switch (code) {
    case CONTENT_HTML: case CONTENT_XML: case CONTENT_SVG: case CONTENT_WML: case CONTENT_TEXT:
    case CONTENT_SCRIPT: case CONTENT_CSS: case CONTENT_SHORTCUT: case CONTENT_JAD:
    case CONTENT_DOWNLOAD_DESCRIPTOR: case CONTENT_SITE_PREFS:
      return true;
    default:
      return false;
  }
}

bool IsWbxmlType(const ByteString& type) noexcept {
  return type.CompareNoCase("application/vnd.wap.wbxml") == 0 || type.CompareNoCase("application/vnd.wap.wmlc") == 0;
}

}  // namespace

void SetUrlReaderHook(UrlReaderHook* hook) noexcept { g_reader_hook = hook; }
UrlReaderHook* GetUrlReaderHook() noexcept { return g_reader_hook; }
void SetUrlReaderWindows(UrlReaderWindows* windows) noexcept { g_reader_windows = windows; }
void SetUrlOriginCheck(UrlOriginCheck check) noexcept { g_origin_check = check; }

UrlReader::UrlReader(UrlRecord* record, MessageRouter* handler, Window* window, int content_code, int charset_id,
                     CacheContent* content) noexcept
    : record_(record), handler_(handler), window_(window), content_(content), content_code_(content_code),
      charset_id_(charset_id) {
  // The use keeps the record from deleting itself while the reader lives, even after its last
  // reference has gone.
  if (record_) record_->AddUse();
  if (content_) link_.AppendTo(&content_->readers_);
}

// The order matters: the decoders go before the source reader they pull from, and the link comes
// out before ReaderMoved so that the content no longer finds this reader in its list. The record's
// use is given back last, because that may delete the record, which IsSecure still reads for the
// wipe.
UrlReader::~UrlReader() {
  decoders_.DeleteAll();
  source_.reset();
  if (buffer_ && IsSecure()) WipeBytes(buffer_.get(), size_);
  link_.Unlink();
  if (content_) content_->ReaderMoved();
  if (record_) record_->ReleaseUse();
}

bool UrlReader::IsSecure() const noexcept { return record_ && record_->Type() == URL_TYPE_HTTPS; }

bool UrlReader::UrlLoading() const noexcept {
  return record_ && record_->GetIntAttribute(URL_INT_LOAD_STATE) == URL_LOAD_STATE_LOADING;
}

// Without decoders the buffer holds stored bytes, so position 4096 with 1000 bytes held means 5096
// taken. With decoders the position counts decoded bytes and says nothing about stored ones; the
// source reader then answers for them, and until it exists nothing has been taken.
uint64_t UrlReader::ContentTaken() const noexcept {
  if (!FirstDecoder()) return position_ + used_;
  return source_ ? UINT64_MAX : 0;
}

int UrlReader::ContentCode() const {
  if (content_code_ != CONTENT_UNDETERMINED || !record_) return content_code_;
  return record_->GetIntAttribute(URL_INT_CONTENT_CODE);
}

size_t UrlReader::GrowBuffer(size_t size) {
  size_t wanted;
  if (size == 0) {
    // With 6144 bytes and 6000 used, 144 are free and the size stays; with 6140 used only 4 are
    // free and the buffer grows to 10240.
    if (buffer_ && size_ - used_ >= GROW_WHEN_FREE_BELOW) return size_;
    wanted = buffer_ ? size_ + URL_READER_BUFFER_STEP : URL_READER_FIRST_BUFFER;
  } else {
    // Rounds up to whole steps: 10000 becomes 12288, while 100 becomes 4096 and is then raised to
    // the first size, 6144.
    wanted = (size + URL_READER_BUFFER_STEP - 1) / URL_READER_BUFFER_STEP * URL_READER_BUFFER_STEP;
    if (wanted < URL_READER_FIRST_BUFFER) wanted = URL_READER_FIRST_BUFFER;
  }
  if (buffer_ && wanted <= size_) return size_;
  Own<uint8_t[]> grown = MakeOwnArray<uint8_t>(wanted);
  // The old buffer and its bytes are still in place here, so a caller told 0 can go on with what
  // it holds.
  if (!grown) return 0;
  if (buffer_) {
    // Only the used bytes carry over. The old block is wiped at its full size, because discarded
    // data may still lie behind the used part.
    std::memcpy(grown.get(), buffer_.get(), used_);
    if (IsSecure()) WipeBytes(buffer_.get(), size_);
  }
  buffer_ = std::move(grown);
  size_ = wanted;
  return size_;
}

// Reads into the free part and answers the count, leaving it to the caller to add that to used_.
// The buffer must exist, and *more must be preset to false, since a reader without content returns
// without touching it.
size_t UrlReader::Pull(bool* more) {
  uint8_t* free_part = buffer_.get() + used_;
  const size_t room = size_ - used_;
  Data_Decoder* first = FirstDecoder();
  if (!first) {
    // The raw reader at the bottom: the stored bytes after what it holds.
    if (!content_) return 0;
    // The buffer mirrors the stored bytes from position_ on, so the next unread one lies behind
    // what is held: position 8192 with 1000 bytes used reads from 9192.
    const uint64_t offset = position_ + used_;
    const size_t n = content_->CopyAt(offset, free_part, room);
    *more = offset + n < content_->Size();
    if (n > 0) content_->ReaderMoved();
    return n;
  }
  // Made once and then kept, because it remembers how far the chain has read the stored bytes.
  if (!source_) {
    if (!content_) return 0;
    source_ = content_->CreateSourceReader(handler_);
    if (!source_) RaiseNoMemory();
  }
  bool reached = false;
  const size_t n = first->Read(free_part, room, source_.get(), &reached, more);
  // The source's own fetch keeps its failure; the chain took it for the end.
  if (source_->FetchRanOutOfMemory()) RaiseNoMemory();
  return n;
}

// Stores the charset the chain detected and asks for a reload, as the text so far was decoded
// under another one. A charset already stored for the URL wins over detection, and a detected
// charset equal to the one in use changes nothing.
void UrlReader::CheckDetectedCharset() {
  Data_Decoder* first = FirstDecoder();
  if (!first || !record_) return;
  const char* detected = first->GetDetectedCharset();
  if (!detected || !*detected) return;
  ByteString stored;
  RaiseIfError(record_->CopyStringAttribute(URL_STR_CHARSET, &stored));
  if (!stored.IsEmpty()) return;
  const char* current = first->GetCharset();
  if (current && StrCompareNoCase(current, detected) == 0) return;
  ByteString mode;
  // The window given at construction is asked first; the handler's window serves when that one is
  // missing or has no charset settings.
  DataDecoderWindow* window = DecodingWindow(window_);
  RaiseIfError(CharsetDetectionMode(this, window ? window : HandlerWindow(), &mode));
  RaiseIfError(record_->SetStringAttribute(URL_STR_CHARSET, detected));
  RaiseIfError(record_->SetStringAttribute(URL_STR_CHARSET_MODE, mode.IsEmpty() ? "" : mode.CStr()));
  first->StopDetection();
  if (g_reader_windows) g_reader_windows->AskReload(handler_, record_);
}

size_t UrlReader::FetchMoreOrRaise() {
  // Only the first buffer is made here. Growing it later is up to the caller, through GrowBuffer.
  if (!buffer_ && GrowBuffer(0) == 0) RaiseNoMemory();
  pull_more_ = false;
  // Without decoders a full 6144-byte buffer at position 0 over 10000 stored bytes reports more.
  // With decoders the rest cannot be counted, so more is assumed until a fetch with room settles
  // it.
  if (used_ < size_) {
    used_ += Pull(&pull_more_);
  } else {
    // A full buffer is emptied by the caller first; then more may come.
    pull_more_ = FirstDecoder() ? true : (content_ && position_ + used_ < content_->Size());
  }
  // A data message posted through the source reader went to the same
  // handler, and this fetch answers it too: left pending, it would hold back
  // every later one once the chain stops reading its source (a decoder that
  // ended before its input did).
  pending_ = false;
  if (source_) source_->pending_ = false;
  Data_Decoder* first = FirstDecoder();
  if (!first) return used_;
  // The bytes decoded before the failure are still answered; clearing the flag ends the caller's
  // loop over them.
  if (Data_Decoder::ChainFailed(first)) {
    pull_more_ = false;
    // A load already marked as failed is neither failed nor reported a second time.
    if (record_ && record_->GetIntAttribute(URL_INT_LOAD_STATE) != URL_LOAD_STATE_FAILED) {
      // The load's listeners hear of it from the resource; a handler that is
      // none of them from the reader.
      UrlResource* resource = record_->OwnResource();
      // Asked before FailLoad, so that the answer reflects the listeners as they were when the
      // load failed.
      const bool told = resource && resource->IsListener(handler_);
      if (resource) {
        resource->FailLoad(NETERR_UNDECODABLE);
      } else {
        RaiseIfError(record_->SetIntAttribute(URL_INT_LOAD_STATE, URL_LOAD_STATE_FAILED));
      }
      if (handler_ && !told) {
        handler_->Post(MSG_URL_LOAD_ERROR, reinterpret_cast<MessageParam>(record_), NETERR_UNDECODABLE);
      }
    }
    return used_;
  }
  CheckDetectedCharset();
  return used_;
}

size_t UrlReader::FetchMore(bool* more) {
  *more = false;
  size_t available = 0;
  // A raise inside ends here as a status. In the normal case a handler on a loading URL makes
  // *more true even when nothing was pulled, since further data is expected; without a handler
  // only what can be pulled now counts.
  const Status status = RecoveryFrame::Run([&] { available = FetchMoreOrRaise(); });
  fetch_out_of_memory_ = status == STATUS_NO_MEMORY;
  if (status != STATUS_OK) {
    RecordErrorCondition(status).Ignore();
    return used_;
  }
  *more = pull_more_ || (handler_ && UrlLoading());
  return available;
}

// A count beyond the held bytes is cut to them. The sum of position_ and used_ stays the same, so
// a raw fetch goes on at the same stored byte: discarding 2000 of 6000 bytes at position 0 leaves
// 4000 at position 2000. The ranges may overlap, hence memmove.
void UrlReader::Discard(size_t count) noexcept {
  if (count > used_) count = used_;
  if (count == 0) return;
  std::memmove(buffer_.get(), buffer_.get() + count, used_ - count);
  used_ -= count;
  position_ += count;
}

// Tells about the load and not about this reader: bytes may still wait in the content or the
// buffer when it answers true.
bool UrlReader::IsFinished() const noexcept {
  return !content_ || content_->IsFinished() || !UrlLoading();
}

bool UrlReader::HasPendingMessage() const noexcept { return pending_ || (source_ && source_->pending_); }

void UrlReader::NotifyHandler(MessageId id, MessageParam url, MessageParam parameter) {
  if (!handler_) return;
  const bool data = id == MSG_URL_DATA_ARRIVED;
  if (data && HasPendingMessage()) return;
  // The flag is set only when the post succeeded; set for a message that never went out, it would
  // hold back the later ones until some fetch cleared it.
  if (handler_->Post(id, url, parameter) && data) pending_ = true;
}

void UrlReader::AppendDecoder(Own<Data_Decoder> decoder) noexcept {
  if (decoder) decoder.release()->AppendTo(&decoders_);
}

void UrlReader::AppendDecoders(ListHead* chain) noexcept {
  // Unlinking moves the chain's head on, so the loop ends with the given chain empty.
  while (ListItem* item = chain->First()) {
    item->Unlink();
    item->AppendTo(&decoders_);
  }
}

// A WBXML MIME type takes precedence over the content code and replaces the charset stage. The
// stages are appended from the consumer's end down: SVG gets charset first and gzip under it, so
// the stored bytes pass through gzip before the charset stage sees them.
Status UrlReader::SetupDecoders(bool no_decoders, Window* window) {
  if (no_decoders) return STATUS_OK;
  const int code = ContentCode();
  ByteString mime_type;
  if (record_) RETURN_IF_ERROR(record_->CopyStringAttribute(URL_STR_MIME_TYPE, &mime_type));
  const bool wbxml = IsWbxmlType(mime_type);
  const bool text = !wbxml && IsTextContent(code);
  const bool gzip = code == CONTENT_SVG;
  if (!wbxml && !text && !gzip) return STATUS_OK;
  if (!g_reader_hook) return STATUS_NOT_SUPPORTED;
  const UrlReaderHook::DecoderKind kinds[] = {
      wbxml ? UrlReaderHook::DecoderKind::WBXML : UrlReaderHook::DecoderKind::CHARSET, UrlReaderHook::DecoderKind::GZIP};
  const bool wanted[] = {wbxml || text, gzip};
  for (int i = 0; i < 2; ++i) {
    if (!wanted[i]) continue;
    Own<Data_Decoder> decoder;
    const Status status = g_reader_hook->MakeDecoder(kinds[i], this, window, &decoder);
    // Only a memory failure is recorded as an error condition; an unsupported kind is an ordinary
    // answer to the caller. A stage appended earlier in the loop stays in the chain.
    if (status == STATUS_NO_MEMORY) return RecordErrorCondition(status);
    RETURN_IF_ERROR(status);
    if (!decoder) return STATUS_NOT_SUPPORTED;
    AppendDecoder(std::move(decoder));
  }
  return STATUS_OK;
}

const char* UrlReader::GetCharset() const {
  if (const Data_Decoder* first = FirstDecoder()) return first->GetCharset();
  // Without a decoding stage the charset the reader was made with names it.
  if (charset_id_ <= 0 || !Core::Exists()) return nullptr;
  // The cast gives null when the slot is empty or holds another kind of module, and no name is
  // answered then.
  auto* charsets = dynamic_cast<CharsetModule*>(g_core.Module(MODULE_SLOT_CHARSETS));
  return charsets ? charsets->Registry().NameOf(static_cast<uint16_t>(charset_id_)) : nullptr;
}

void UrlReader::SetHandler(MessageRouter* handler) noexcept {
  handler_ = handler;
  // The source reader's own handler decides whether its fetches report more while the URL loads,
  // so it must change together with this one.
  if (source_) source_->SetHandler(handler);
}

void UrlReader::NotifyDataArrived() { NotifyHandler(MSG_URL_DATA_ARRIVED, reinterpret_cast<MessageParam>(record_), 0); }

namespace {

int TextAttribute(DataDecoderSource::UrlText which) noexcept {
  switch (which) {
    case DataDecoderSource::UrlText::HOST: return URL_STR_HOST;
    case DataDecoderSource::UrlText::CHARSET_MODE: return URL_STR_CHARSET_MODE;
    case DataDecoderSource::UrlText::CHARSET: return URL_STR_CHARSET;
    case DataDecoderSource::UrlText::LOAD_CHARSET: return URL_STR_LOAD_CHARSET;
    case DataDecoderSource::UrlText::LANGUAGE: return URL_STR_LANGUAGE;
  }
  return 0;
}

}  // namespace

Status UrlReader::GetUrlText(UrlText which, ByteString* out) const {
  if (!record_) return out->Set(nullptr);
  return record_->CopyStringAttribute(TextAttribute(which), out);
}

Status UrlReader::SetUrlText(UrlText which, const char* value) {
  // The stage stores only what it found; the URL's other texts are not its.
  if (!record_ || (which != UrlText::CHARSET && which != UrlText::CHARSET_MODE)) return STATUS_OK;
  return record_->SetStringAttribute(TextAttribute(which), value ? value : "");
}

Status UrlReader::SetUrlContentCode(int code) {
  return record_ ? UrlHandle::OfRecord(record_).SetIntAttribute(URL_INT_SET_CONTENT_CODE, code) : STATUS_OK;
}

bool UrlReader::UrlTrusted() const { return record_ && record_->GetIntAttribute(URL_INT_TRUSTED) != 0; }

// Each missing piece (record, referrer, charset, permission) leaves the result empty with
// STATUS_OK. The charset stored for the referrer is preferred to the one it was loaded with.
Status UrlReader::GetReferrerCharset(ByteString* out) const {
  RETURN_IF_ERROR(out->Set(nullptr));
  if (!record_) return STATUS_OK;
  const UrlHandle url = UrlHandle::OfRecord(record_);
  const UrlHandle referrer = url.GetUrlAttribute(URL_URL_REFERRER);
  if (referrer.IsEmpty()) return STATUS_OK;
  ByteString charset;
  RETURN_IF_ERROR(referrer.CopyStringAttribute(URL_STR_CHARSET, &charset));
  if (charset.IsEmpty()) RETURN_IF_ERROR(referrer.CopyStringAttribute(URL_STR_LOAD_CHARSET, &charset));
  if (charset.IsEmpty()) return STATUS_OK;
  // The referrer's charset is passed on only when an installed check allows it; without a check
  // nothing is inherited.
  if (!g_origin_check || !g_origin_check(referrer, url, URL_ORIGIN_CHECK_INHERIT_CHARSET)) return STATUS_OK;
  return out->Set(charset);
}

DataDecoderWindow* UrlReader::HandlerWindow() const {
  if (!g_reader_windows || !handler_) return nullptr;
  return g_reader_windows->DecodingWindow(g_reader_windows->WindowOf(handler_));
}

DataDecoderWindow* UrlReader::DecodingWindow(Window* window) {
  return g_reader_windows && window ? g_reader_windows->DecodingWindow(window) : nullptr;
}
