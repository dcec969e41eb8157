// What the scanner reads through and delivers to: input sources and their
// stack (also the scanner's entity resolver), the token handler and the
// reader's options. The reader and its sources implement them.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"

class XmlEntityDecl;
class XmlNsBinding;
class XmlReader;
class XmlReaderResume;
class XmlToken;

struct XmlReaderOptions {
  enum ExternalEntities : int32_t {
    // The per-host preference decides.
    EXTERNAL_BY_PREFERENCE = 0,
    EXTERNAL_ALLOWED = 1,
    EXTERNAL_NEVER = 2,
  };
  // Used when the text piece size is 0.
  static constexpr int32_t DEFAULT_TEXT_PIECE_SIZE = 32768;

  ExternalEntities external_entities = EXTERNAL_BY_PREFERENCE;
  // Text, CDATA and references may stand outside an element, several
  // top-level elements are allowed and none is required.
  bool fragment = false;
  bool xml_declaration_allowed = true;
  bool doctype_allowed = true;
  bool keep_internal_subset = false;
  int32_t text_piece_size = 0;
  bool build_error_excerpt = false;
  int32_t excerpt_lines = 7;
  // Declarations in scope before the first element; the reader holds a
  // reference to its copy's.
  XmlNsBinding* namespace_bindings = nullptr;
  int32_t tokens_per_run = 4096;

  int32_t EffectiveTextPieceSize() const noexcept {
    return text_piece_size > 0 ? text_piece_size : DEFAULT_TEXT_PIECE_SIZE;
  }
};

// The scanner's state for one source, stored when a run with the source
// ends and loaded when the next run with it starts.
struct XmlSourceScanState {
  int32_t state = 0;
  int32_t sub_state = 0;
  // The entity the source supplies, or null.
  XmlEntityDecl* entity = nullptr;
};

// Text for the scanner, chunk by chunk: it reads the first chunk's unread
// text and asks for chunks to be joined when a construct crosses them.
class XmlInputSource {
 public:
  enum RewindResult : int32_t { REWIND_NOT_POSSIBLE = 2, REWIND_DONE = 3 };

  XmlInputSource() noexcept = default;
  XmlInputSource(const XmlInputSource&) = delete;
  XmlInputSource& operator=(const XmlInputSource&) = delete;
  virtual ~XmlInputSource();

  // Accepted and ignored.
  virtual int32_t SetPieceSize(int32_t size) noexcept;
  // Names the source in messages.
  virtual const uni_char* GetDescription() const noexcept;
  // A source without a URL of its own answers its enclosing source's (null
  // at the bottom).
  virtual const uni_char* GetUrl() const noexcept;
  // The unread text of the first chunk.
  virtual const uni_char* GetData() const noexcept = 0;
  virtual int32_t GetAvailable() const noexcept = 0;
  // n characters of the first chunk were scanned.
  virtual void Consume(int32_t n) noexcept = 0;
  // Makes more text contiguous; true when it did. Raises STATUS_NO_MEMORY.
  virtual bool Merge() = 0;
  // No unread text is left and none will come.
  virtual bool HasEnded() const noexcept = 0;
  // The text present is all there will be.
  virtual bool IsComplete() const noexcept = 0;
  // Reads the whole text again from its start, for an error excerpt.
  virtual RewindResult Rewind() = 0;
  enum EncodingResult : int32_t { ENCODING_NO_MEMORY = -2, ENCODING_KEPT = 1, ENCODING_DECODED_AGAIN = 2 };
  // The encoding named by a text declaration. ENCODING_DECODED_AGAIN: the
  // source's text was replaced by the text decoded again from its start
  // with that encoding, and is read again from there. The base keeps its
  // text.
  virtual int32_t SetEncoding(const uni_char* name, int32_t length) noexcept;
  // The encoding an XML or text declaration names cannot be the one the
  // first bytes settled: another than a byte-order mark's, or a 16- or
  // 32-bit one for 8-bit bytes without a mark. The base knows no bytes.
  virtual bool EncodingContradicted(const uni_char* name, int32_t length) const noexcept;
  // The decoder of the source's bytes gave U+FFFD for bytes it could not
  // read, so the text holds replacements that stand for no character.
  virtual bool HasReplacedBytes() const noexcept;

  XmlInputSource* Enclosing() const noexcept { return enclosing_; }
  void SetEnclosing(XmlInputSource* source) noexcept { enclosing_ = source; }
  XmlSourceScanState& ScanState() noexcept { return scan_state_; }

 private:
  XmlInputSource* enclosing_ = nullptr;
  XmlSourceScanState scan_state_;
};

// The sources of one reader, the document source at the bottom. The
// current source is the top.
class XmlInputStack {
 public:
  explicit XmlInputStack(bool external_entities_allowed) noexcept
      : external_entities_allowed_(external_entities_allowed) {}
  XmlInputStack(const XmlInputStack&) = delete;
  XmlInputStack& operator=(const XmlInputStack&) = delete;
  virtual ~XmlInputStack();

  // A source over the text (not copied), pushed as the current source.
  virtual Status PushText(XmlInputSource** result, const uni_char* text, int32_t length) noexcept = 0;
  // The entity's source pushed as the current one, or a null result when it
  // is not loaded; STATUS_OK or STATUS_NO_MEMORY.
  virtual Status OpenExternalEntity(XmlInputSource** result, const uni_char* public_id, const uni_char* system_id,
                                    const uni_char* base_url) noexcept = 0;
  // Takes a source other than the document source off; its enclosing source
  // becomes current.
  virtual void Pop(XmlInputSource* source) noexcept = 0;

  XmlInputSource* Current() const noexcept { return current_; }
  XmlInputSource* DocumentSource() const noexcept { return document_; }
  // From the top down.
  int32_t CountSources() const noexcept;
  bool ExternalEntitiesAllowed() const noexcept { return external_entities_allowed_; }
  void SetExternalEntitiesAllowed(bool allowed) noexcept { external_entities_allowed_ = allowed; }

 protected:
  void SetDocumentSource(XmlInputSource* source) noexcept { document_ = current_ = source; }
  void SetCurrent(XmlInputSource* source) noexcept { current_ = source; }

 private:
  XmlInputSource* document_ = nullptr;
  XmlInputSource* current_ = nullptr;
  bool external_entities_allowed_;
};

// Receives the tokens of a parse.
class XmlTokenSink {
 public:
  enum Result : int32_t { RESULT_CONTINUE = 0, RESULT_SUSPEND = 1, RESULT_ERROR = 2, RESULT_NO_MEMORY = 3 };

  virtual ~XmlTokenSink();
  // The token is valid only during the call.
  virtual Result HandleToken(XmlToken* token) = 0;
  virtual void ParseEnded(XmlReader* reader);
  // After a suspension: the object with which the handler resumes later.
  virtual void Suspended(XmlReaderResume* resume);
};
