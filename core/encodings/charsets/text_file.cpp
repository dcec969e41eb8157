/*
 * Reads text files as UTF-16 chunks and writes UTF-16 text out in a chosen charset. The reader
 * loads a first block, picks a decoder from that block, a rule or the system charset, and then
 * ReadChunk alternates between decoding the block and refilling it. The writer stages units in
 * memory, and Flush encodes them to the file when the stage is full or on Close. Attaching must
 * come before ReadChunk, and Open before Write.
 */
#include "core/encodings/charsets/text_file.h"

#include <cstring>

#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"
#include "core/encodings/charsets/charset_guesser.h"
#include "core/port/port_system_info.h"

namespace {

constexpr const char* FALLBACK_CHARSET = "iso-8859-1";

}  // namespace

TextFileReader::~TextFileReader() {
  // Only a file the reader made itself is closed. One passed in by the caller stays open, even if
  // Prepare opened it.
  if (own_file_ && own_file_->IsOpen()) own_file_->Close().Ignore();
  CoreFree(bytes_);
  CoreFree(text_);
}

Status TextFileReader::Prepare(CoreFile* file, bool skip_bom) {
  if (!file) return STATUS_MISSING;
  if (!file->IsOpen()) RETURN_IF_ERROR(file->Open(FILE_MODE_READ));
  file_ = file;
  // Buffers from an earlier attach are used again. The extra byte, like the extra unit below, is
  // room for a terminator.
  if (!bytes_) bytes_ = static_cast<uint8_t*>(CoreAlloc(BLOCK_BYTES + 1));
  if (!text_) text_ = static_cast<uni_char*>(CoreAlloc((TEXT_UNITS + 1) * sizeof(uni_char)));
  if (!bytes_ || !text_) return STATUS_NO_MEMORY;
  int64_t count = 0;
  RETURN_IF_ERROR(file->Read(bytes_, BLOCK_BYTES, &count));
  held_ = count;
  position_ = 0;
  bytes_[held_] = 0;
  error_ = false;
  skip_bom_ = skip_bom;
  return STATUS_OK;
}

Status TextFileReader::StartDecoder(const char* charset) {
  decoder_.reset();
  Status status = CharsetDecoder::CreateFromName(charset, &decoder_);
  if (status == STATUS_NO_MEMORY) return status;
  // An unknown charset is no error, as the text is then read as ISO-8859-1. Lack of memory is
  // passed on before this line.
  if (status != STATUS_OK) status = CharsetDecoder::CreateFromName(FALLBACK_CHARSET, &decoder_);
  return status;
}

Status TextFileReader::Attach(CoreFile* file, int32_t content_kind, int32_t rule, bool by_content, bool skip_bom) {
  RETURN_IF_ERROR(Prepare(file, skip_bom));
  // Detection sees only this first block. The bytes stay in the buffer with position_ at 0, so the
  // same block is decoded afterwards and the file need not be rewound.
  const size_t length = static_cast<size_t>(held_);
  const char* charset = nullptr;
  if (by_content) {
    switch (content_kind) {
      case CONTENT_HTML: charset = CharsetGuesser::CharsetFromHtmlMeta(bytes_, length, false); break;
      case CONTENT_XML: charset = CharsetGuesser::CharsetFromXmlDeclaration(bytes_, length, false); break;
      case CONTENT_STYLE_SHEET: charset = CharsetGuesser::CharsetFromCssCharset(bytes_, length, false); break;
      default: break;
    }
    return StartDecoder(charset ? charset : FALLBACK_CHARSET);
  }
  switch (rule) {
    case RULE_CHARSET_LINE: charset = CharsetGuesser::CharsetFromCharsetLine(bytes_, length, false); break;
    case RULE_BOM: charset = CharsetGuesser::CharsetFromBom(bytes_, length, false); break;
    case RULE_UTF8: charset = "utf-8"; break;
    default: break;
  }
  if (!charset) {
    if (!system_) return StartDecoder(FALLBACK_CHARSET);
    PortSystemInfo* system = system_;
    // The system call may raise instead of returning, so it runs in a recovery frame that gives
    // back a status.
    RETURN_IF_ERROR(RecoveryFrame::Run([&] { charset = system->GetSystemCharset(); }));
  }
  return StartDecoder(charset);
}

Status TextFileReader::AttachForContent(CoreFile* file, int32_t content_kind, bool skip_bom) {
  return Attach(file, content_kind, 0, true, skip_bom);
}

Status TextFileReader::AttachForText(CoreFile* file, int32_t rule, bool skip_bom) {
  return Attach(file, 0, rule, false, skip_bom);
}

Status TextFileReader::OpenForContent(const uni_char* name, int32_t content_kind, int32_t rule, bool skip_bom) {
  Own<CoreFile> file = MakeOwn<CoreFile>();
  if (!file) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(file->Construct(name, FOLDER_ID_FULL_PATH));
  own_file_ = std::move(file);
  if (content_kind == CONTENT_HTML || content_kind == CONTENT_STYLE_SHEET) {
    return AttachForContent(own_file_.get(), content_kind, skip_bom);
  }
  if (content_kind == CONTENT_PLAIN_TEXT) return AttachForText(own_file_.get(), rule, skip_bom);
  // Any other kind is read as ISO-8859-1.
  return Attach(own_file_.get(), -1, 0, true, skip_bom);
}

Own<TextFileReader> TextFileReader::Create(CoreFile* file, int32_t content_kind, Status* status, bool skip_bom,
                                           PortSystemInfo* system) {
  Own<TextFileReader> reader = MakeOwn<TextFileReader>(system);
  if (!reader) {
    *status = STATUS_NO_MEMORY;
    return reader;
  }
  // Any failure to attach, lack of memory included, reaches the caller as -7. The reader only
  // borrows the file, so the caller must keep it alive while reading.
  if (reader->AttachForContent(file, content_kind, skip_bom) != STATUS_OK) {
    *status = Status(-7);
    return nullptr;
  }
  *status = STATUS_OK;
  return reader;
}

bool TextFileReader::IsUsable() const { return file_ && file_->IsOpen() && decoder_ && !error_; }

bool TextFileReader::HasMoreData() const {
  if (error_ || !file_) return false;
  // The file can be at its end while bytes of the last block still wait to be decoded.
  return (file_->IsOpen() && !file_->AtEnd()) || position_ < held_;
}

// The text returned lies in the reader's own buffer and is overwritten by the next call. Null
// means the end or an error, which IsUsable tells apart. A non-null result can still have zero
// bytes, for example when a chunk held nothing but the mark.
const uni_char* TextFileReader::ReadChunk(int* bytes) {
  *bytes = 0;
  if (!IsUsable()) return nullptr;
  if (position_ >= held_) {
    int64_t count = 0;
    if (file_->Read(bytes_, BLOCK_BYTES, &count) != STATUS_OK) {
      error_ = true;
      return nullptr;
    }
    held_ = count;
    position_ = 0;
    bytes_[held_] = 0;
    if (count == 0) return nullptr;
  }
  int consumed = 0;
  const int written = decoder_->Convert(bytes_ + position_, static_cast<int>(held_ - position_), text_,
                                        TEXT_UNITS * static_cast<int>(sizeof(uni_char)), &consumed);
  if (written < 0) {
    error_ = true;
    return nullptr;
  }
  position_ += consumed;
  int units = written / static_cast<int>(sizeof(uni_char));
  // The mark is looked for only in the first chunk that has any units; a later U+FEFF is text and
  // is kept.
  if (skip_bom_ && units > 0) {
    if (text_[0] == 0xFEFF) {
      memmove(text_, text_ + 1, (units - 1) * sizeof(uni_char));
      --units;
    }
    skip_bom_ = false;
  }
  text_[units] = 0;
  *bytes = units * static_cast<int>(sizeof(uni_char));
  return text_;
}

TextFileWriter::~TextFileWriter() {
  if (file_ && file_->IsOpen()) Close().Ignore();
  Release();
}

void TextFileWriter::Release() noexcept {
  CoreFree(bytes_);
  CoreFree(staged_);
  bytes_ = nullptr;
  staged_ = nullptr;
  staged_bytes_ = 0;
  encoder_.reset();
}

Status TextFileWriter::Open(const uni_char* name, const char* charset) {
  Own<CoreFile> file = MakeOwn<CoreFile>();
  if (!file) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(file->Construct(name, FOLDER_ID_FULL_PATH));
  RETURN_IF_ERROR(file->Open(FILE_MODE_WRITE));
  Status status = STATUS_OK;
  bytes_ = static_cast<char*>(CoreAlloc(BYTE_BUFFER + 1));
  staged_ = static_cast<uni_char*>(CoreAlloc(STAGED_BYTES));
  if (!bytes_ || !staged_) {
    status = STATUS_NO_MEMORY;
  } else {
    status = CharsetEncoder::Create(charset, &encoder_, false, true);
    if (status == STATUS_OK && !encoder_) status = STATUS_NO_MEMORY;
  }
  // file_ is not set yet, so a failed Open leaves the writer closed and a later Write raises
  // STATUS_MISSING.
  if (status != STATUS_OK) {
    file->Close().Ignore();
    Release();
    return status;
  }
  file_ = std::move(file);
  return STATUS_OK;
}

Status TextFileWriter::Flush() {
  const uint8_t* source = reinterpret_cast<const uint8_t*>(staged_);
  int done = 0;
  // Fallback references can make a unit longer than three bytes: convert
  // until everything staged has gone.
  while (done < staged_bytes_) {
    int consumed = 0;
    const int written = encoder_->Convert(source + done, staged_bytes_ - done, bytes_, BYTE_BUFFER, &consumed);
    if (written < 0) return STATUS_NO_MEMORY;
    // With neither output nor progress the loop would run forever.
    if (written == 0 && consumed == 0) return STATUS_ERROR;
    if (written > 0) RETURN_IF_ERROR(file_->Write(bytes_, written));
    done += consumed;
  }
  staged_bytes_ = 0;
  return STATUS_OK;
}

// A negative length means the text ends at a zero unit. Errors are raised, not returned, unlike in
// the other methods here.
void TextFileWriter::Write(const uni_char* text, int length) {
  if (!file_ || !encoder_) RaiseFailure(STATUS_MISSING);
  if (length < 0) {
    length = 0;
    while (text[length]) ++length;
  }
  const uint8_t* source = reinterpret_cast<const uint8_t*>(text);
  size_t left = static_cast<size_t>(length) * sizeof(uni_char);
  while (left > 0) {
    size_t room = STAGED_BYTES - staged_bytes_;
    if (room > left) room = left;
    // Long text is cut wherever the stage fills up, possibly between the halves of a surrogate
    // pair, so the encoder has to keep its state from one Flush to the next.
    memcpy(reinterpret_cast<uint8_t*>(staged_) + staged_bytes_, source, room);
    staged_bytes_ += static_cast<int>(room);
    source += room;
    left -= room;
    // A partly filled stage is not written here; it waits for later text or for Close, which is
    // also where its write errors show.
    if (staged_bytes_ == STAGED_BYTES) RaiseIfError(Flush());
  }
}

// The file is closed and the buffers are released even if the flush fails, and the flush error
// wins over the closing one. A second call finds no file and returns STATUS_OK. The destructor
// ignores the result, so a caller who needs it must call Close first.
Status TextFileWriter::Close() {
  if (!file_) return STATUS_OK;
  Status status = encoder_ && staged_bytes_ > 0 ? Flush() : STATUS_OK;
  const Status closed = file_->IsOpen() ? file_->Close() : STATUS_OK;
  if (status == STATUS_OK) status = closed;
  file_.reset();
  Release();
  return status;
}
