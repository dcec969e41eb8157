/*
 * Keeps the parts of a multipart body and reports them to listeners in step with reading. A parser
 * driven by WriteRaw and Finish calls StartPart and WritePartData, which fill queue_; CreateReader
 * moves the oldest part to reading_, where it stays while readers hold it. current_ points at the
 * part being filled, in either list. Advance decides which of these events become messages. Once
 * the body is finished, taking the last queued part ends the load.
 */
#include "core/net/loaders/multipart_content.h"

#include "core/base/messages/message_ids.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/encodings/charsets/charset_module.h"
#include "core/net/loaders/file_loader.h"
#include "core/net/loaders/sniff_content.h"
#include "core/url/cookies/cookie_manager.h"
#include "core/url/headers/name_value_list.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_reader.h"
#include "core/url/resource/url_record.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/mime_builtin_table.h"
#include "core/url/service/net_errors.h"
#include "core/url/service/url_module.h"

namespace {

int CodeOfTypeWord(std::string_view type) {
  for (const char c : type) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte > 127) return CONTENT_UNKNOWN;
  }
  const MimeBuiltInRow* row = FindBuiltInMimeRow(type);
  return row ? row->content_code : CONTENT_UNKNOWN;
}

}  // namespace

void UrlMultipartEvents::Report(MessageId id) { resource_->NotifyAll(id, 0); }

void UrlMultipartEvents::LoadEnded() {
  resource_->Record()->SetIntAttribute(URL_INT_LOAD_STATE, URL_LOAD_STATE_LOADED).Ignore();
  DetachUrlListeners(resource_);
}

void UrlMultipartEvents::LoadFailed(int error) { resource_->FailLoad(error); }

void UrlMultipartEvents::PartCookies(const NameValueList& headers) {
  // Cookies come only from the protocol that sets them on a host.
  const int type = resource_->Record()->Type();
  if (type != URL_TYPE_HTTP && type != URL_TYPE_HTTPS) return;
  UrlModule* module = UrlModule::Current();
  CookieManager* cookies = module ? module->Cookies() : nullptr;
  if (!cookies) return;
  const Status set = cookies->SetCookiesFromHeaders(UrlHandle::OfRecord(resource_->Record()), headers);
  // Cookie errors other than lack of memory are dropped, so they do not stop the part from
  // loading.
  if (set == STATUS_NO_MEMORY) RecordErrorCondition(set).Ignore();
}

MultipartContent::MultipartContent(UrlRecord* record, MultipartEvents* events, int code) noexcept
    : record_(record), events_(events), whole_code_(code) {}

MultipartContent::~MultipartContent() = default;

void MultipartContent::DiscardRaw(size_t count) {
  raw_.Consume(count);
  raw_.Compact();
}

Status MultipartContent::WriteRaw(const uint8_t* bytes, size_t length) {
  RETURN_IF_ERROR(raw_.Write(bytes, length));
  return RecoveryFrame::Run([&] { ParseRaw(finished_); });
}

void MultipartContent::Finish() {
  if (finished_) return;
  // Set before the last parse, because FinishCurrentPart, when called from within it, ends the
  // load only if this is true.
  finished_ = true;
  const Status parsed = RecoveryFrame::Run([&] { ParseRaw(true); });
  if (parsed.IsError()) {
    events_->LoadFailed(parsed == STATUS_NO_MEMORY ? NETERR_NO_MEMORY : NETERR_GENERIC);
    return;
  }
  if (current_) {
    current_->content->Finish();
    current_->finished = true;
  }
  // With parts still queued the load stays open here, and CreateReader ends it on taking the last
  // one.
  if (queue_.empty()) {
    events_->Report(MSG_URL_DATA_ARRIVED);
    events_->LoadEnded();
  }
}

void MultipartContent::StartPart(std::optional<std::string_view> content_type,
                                 std::optional<std::string_view> content_encoding, bool protected_part) {
  // Cleared first: if anything below raises, WritePartData finds no current part and drops the
  // data instead of adding it to the previous part.
  current_ = nullptr;
  int code = CONTENT_UNDETERMINED;
  int charset = 0;
  std::string_view type_word;
  NameValueList parsed;
  if (content_type) {
    RaiseIfError(parsed.Parse(*content_type, NV_PARSE_MIME_TYPE));
    // For "text/html; charset=utf-8" the first item gives the type and its content code, and the
    // charset is searched for after it. Types outside "text/" keep charset 0.
    if (const NameValueItem* first = parsed.First(); first && !first->Name().empty()) {
      type_word = first->Name();
      code = CodeOfTypeWord(type_word);
      if (StartsWithNoCase(type_word, "TEXT/")) {
        const NameValueItem* named = parsed.FindByName("charset", NV_FIND_WITH_VALUE, first);
        CharsetModule* charsets = CharsetModule::Current();
        if (named && charsets) {
          const std::string name(named->Value());
          charset = charsets->Registry().IdOf(name.c_str());
        }
      }
    }
  }
  Own<Part> part = MakeOwn<Part>();
  if (!part) RaiseNoMemory();
  // A protected part would be kept out of memory readable by others; the
  // store holds its data the same way for now.
  (void)protected_part;
  part->content = MakeOwn<CacheContent>(record_);
  if (!part->content) RaiseNoMemory();
  if (content_encoding) RaiseIfError(part->content->SetContentEncoding(*content_encoding));
  RaiseIfError(part->content->SetMimeType(type_word));
  part->content->SetContentCode(code);
  part->charset = charset;
  // Taken before the move empties part. The pointer stays good when the part later goes from
  // queue_ to reading_, since only its Own moves.
  Part* made = part.get();
  RaiseIfError(RecoveryFrame::Run([&] { queue_.push_back(std::move(part)); }));
  current_ = made;
  // Only the front part is announced, and once a reader exists only after the previous part's end
  // was reported. A part queued behind another is left to MULTIPART_CATCH_UP.
  if ((!reader_made_ || report_state_ == MULTIPART_PART_ENDED) && queue_.size() == 1) {
    Advance(MULTIPART_HEADERS_REPORTED);
  }
  parts_started_ = true;
}

// Tells whether events of the part may be reported: one being read qualifies in any state, the
// front of the queue only before the first reader or when the report state is the given one.
bool MultipartContent::IsFollowed(const Part* part, int state) const noexcept {
  for (const Own<Part>& read : reading_) {
    if (read.get() == part) return true;
  }
  const bool first = !queue_.empty() && queue_.front().get() == part;
  return first && (!reader_made_ || report_state_ == state);
}

void MultipartContent::WritePartData(const uint8_t* bytes, size_t length, bool more) {
  if (!current_ || (length == 0 && more)) return;
  if (length > 0) RaiseIfError(current_->content->Write(bytes, length));
  // Advance takes this event only from MULTIPART_HEADERS_REPORTED, so a part's second write sends
  // no further message.
  if (length > 0 && IsFollowed(current_, MULTIPART_HEADERS_REPORTED)) Advance(MULTIPART_DATA_REPORTED);
  if (more) return;
  current_->content->Finish();
  current_->finished = true;
  if (IsFollowed(current_, MULTIPART_DATA_REPORTED)) Advance(MULTIPART_PART_ENDED);
  current_ = nullptr;
}

bool MultipartContent::LastReadPartHasNoReader() const noexcept {
  return reading_.empty() || reading_.back()->content->Readers() == 0;
}

// Unlike WritePartData, this ends the part without reporting MULTIPART_PART_ENDED.
void MultipartContent::FinishCurrentPart(int) {
  if (current_) {
    current_->content->Finish();
    current_->finished = true;
    current_ = nullptr;
  }
  if (finished_ && queue_.size() < 2 && LastReadPartHasNoReader()) {
    events_->Report(MSG_URL_DATA_ARRIVED);
    events_->LoadEnded();
  }
}

Status MultipartContent::CreateReader(MessageRouter* handler, Own<UrlReader>* out) {
  out->reset();
  Part* chosen = nullptr;
  // Drops parts whose readers are gone, except one still being filled, or the last one when
  // nothing is queued; that one is read again. With A read out and B queued, A is erased and B is
  // taken below; with an empty queue A gets the new reader.
  for (size_t i = 0; i < reading_.size() && !chosen;) {
    Part* part = reading_[i].get();
    if (part->content->Readers() > 0) {
      ++i;
      continue;
    }
    if (part == current_ || (i + 1 == reading_.size() && queue_.empty())) {
      chosen = part;
      break;
    }
    reading_.erase(reading_.begin() + static_cast<std::ptrdiff_t>(i));
  }
  if (!chosen) {
    if (queue_.empty()) return STATUS_OK;
    // Pushed before it is popped, so a failed push leaves the part in the queue.
    RETURN_IF_ERROR(RecoveryFrame::Run([&] { reading_.push_back(std::move(queue_.front())); }));
    queue_.pop_front();
    chosen = reading_.back().get();
    if (queue_.empty() && finished_) events_->LoadEnded();
  }
  reader_made_ = true;
  CacheContent* content = chosen->content.get();
  return content->CreateReader(handler, true, false, nullptr, content->ContentCode(), chosen->charset, out);
}

void MultipartContent::ByteCounts(uint64_t* stored, bool* complete) const noexcept {
  const Part* part = reading_.empty() ? nullptr : reading_.back().get();
  *stored = part ? part->content->BytesWritten() : 0;
  *complete = part && part->finished;
}

void MultipartContent::Clear() noexcept {
  // current_ points into the two lists and must not outlive their parts.
  current_ = nullptr;
  queue_.clear();
  reading_.clear();
}

void MultipartContent::Reset() noexcept {
  Clear();
  raw_.Consume(raw_.Length());
  raw_.Compact();
  parts_started_ = false;
  reader_made_ = false;
  finished_ = false;
  report_state_ = MULTIPART_INITIAL;
}

const MultipartContent::Part* MultipartContent::ChoosePart() const noexcept {
  const Part* part = reading_.empty() ? nullptr : reading_.back().get();
  // A last read part that holds no data gives way to the front of the queue. ContentCode and
  // CharsetId share this choice, so both describe the same part.
  if ((!part || part->content->IsEmpty()) && !queue_.empty()) part = queue_.front().get();
  return part;
}

int MultipartContent::ContentCode() const noexcept {
  if (!parts_started_) return whole_code_;
  const Part* part = ChoosePart();
  return part ? part->content->ContentCode() : CONTENT_UNDETERMINED;
}

int MultipartContent::CharsetId() const noexcept {
  const Part* part = parts_started_ ? ChoosePart() : nullptr;
  return part ? part->charset : 0;
}

int MultipartContent::Advance(int event) {
  // Example: in state 4, with the body finished and one finished part with bytes queued, this
  // reports the old part's end, then the queued part's headers and data, and returns 1 with that
  // part's end unreported.
  if (event == MULTIPART_CATCH_UP) {
    const int finished_word = finished_ ? 1 : 0;
    if (report_state_ != MULTIPART_PART_ENDED) {
      if (queue_.empty() && finished_word) return finished_word;
      Advance(MULTIPART_PART_ENDED);
    }
    if (queue_.empty()) return 0;
    const Part* part = queue_.front().get();
    Advance(MULTIPART_HEADERS_REPORTED);
    if (!part->content->IsEmpty()) Advance(MULTIPART_DATA_REPORTED);
    if (!part->finished) return 0;
    if (queue_.size() == 1 && finished_word) return finished_word;
    Advance(MULTIPART_PART_ENDED);
    return 0;
  }
  MessageId message = 0;
  if ((report_state_ == MULTIPART_INITIAL || report_state_ == MULTIPART_PART_ENDED) &&
      event == MULTIPART_HEADERS_REPORTED) {
    message = MSG_URL_HEADERS_READY;
  } else if (report_state_ == MULTIPART_HEADERS_REPORTED && event == MULTIPART_DATA_REPORTED) {
    message = MSG_URL_DATA_ARRIVED;
  } else if (report_state_ == MULTIPART_DATA_REPORTED && event == MULTIPART_PART_ENDED) {
    message = MSG_URL_PART_ENDED;
  } else {
    return 0;
  }
  // Stored before the report, so a listener that calls back in finds the new state.
  report_state_ = event;
  events_->Report(message);
  return 0;
}
