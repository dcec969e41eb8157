// XmlInputFrames: the scanner's window on one input source. Internal entities
// are expanded by pushing frames over their replacement text (never copied
// into the input); lines and columns are counted for error positions; the
// character data of the current token is collected into chunks of the text
// piece size with its line ends normalised. Text that needs no change and
// lies in one run of a frame's text is pointed at, not copied, until the
// source's text may move (a refill, the end of a run: Settle).
//
// The scanner's view (text, position, length) starts at the innermost
// frame's committed position: the scanner commits between constructs, and a
// refill of the source's own text keeps everything since the last commit, so
// a construct cut by the end of the available text is whole after it.
//
// Every parse shares one XmlExpansionBudget. A breach of its limits raises
// XML_STATUS_PARSE_ERROR with the budget marked; the scanner reports it as
// XML_ERROR_EXPANSION_LIMIT at the current position.
#pragma once

#include <cstdint>

#include "core/base/strings/text_buffer.h"
#include "core/base/strings/uni_char.h"
#include "core/xml/xml_reader_io.h"

class XmlEntityDecl;

class XmlExpansionBudget {
 public:
  // Entity frames and sources above the document source, together.
  static constexpr int32_t MAX_NESTING = 40;
  // Expansion may produce this many characters plus READ_FACTOR times the
  // characters read.
  static constexpr int64_t FREE_ALLOWANCE = 1000000;
  static constexpr int64_t READ_FACTOR = 10;
  // An external entity read whole as replacement text.
  static constexpr int64_t MAX_WHOLE_ENTITY = 10000000;

  // False (and breached) when one more level would pass the limit.
  bool Enter() noexcept;
  void Leave() noexcept { --depth_; }
  void CountRead(int64_t characters) noexcept { read_ += characters; }
  // False (and breached) when the produced characters pass the allowance.
  bool ChargeExpansion(int64_t characters) noexcept;

  int32_t Depth() const noexcept { return depth_; }
  int64_t Read() const noexcept { return read_; }
  int64_t Expanded() const noexcept { return expanded_; }
  bool Breached() const noexcept { return breached_; }

 private:
  int32_t depth_ = 0;
  int64_t read_ = 0;
  int64_t expanded_ = 0;
  bool breached_ = false;
};

struct XmlInputFrame {
  const uni_char* text = nullptr;
  int32_t end = 0;
  // Start of the text not collected yet; -1 when not collecting.
  int32_t mark = -1;
  int32_t committed = 0;
  // Lines and columns are counted up to here (the source's own text only).
  int32_t counted = 0;
  // Null for the base frame.
  XmlEntityDecl* entity = nullptr;
  XmlInputFrame* enclosing = nullptr;
  XmlInputFrame* next_free = nullptr;
  // Where the reference that pushed the frame began.
  int32_t saved_line = 0;
  int32_t saved_column = 0;
  // The same as an offset into the enclosing frame's text.
  int32_t reference_at = 0;
  // Lines are counted in an external entity's text up to here.
  int32_t counted_at = 0;
  int32_t counted_line = 0;
  int32_t counted_column = 0;
  uni_char counted_last = 0;
};

class XmlInputFrames {
 public:
  // expansion_source: the source's text is an entity's replacement text, so
  // all of it counts as expansion and none as read.
  XmlInputFrames(XmlInputSource* source, XmlExpansionBudget* budget, bool xml11_line_ends,
                 bool expansion_source) noexcept;
  XmlInputFrames(const XmlInputFrames&) = delete;
  XmlInputFrames& operator=(const XmlInputFrames&) = delete;
  ~XmlInputFrames();

  // Makes the base frame over the source's text; raises STATUS_NO_MEMORY.
  void Init(int32_t chunk_size);
  // The scanner's text pointer, position and length, kept in step.
  void BindScanner(const uni_char** text, int32_t* position, int32_t* length) noexcept;

  // What the scanner knows of the line ends in the text since the last
  // commit, having seen all of it. COUNTED: no CR, and the scanner counted
  // the LFs (feeds, the last at last_feed, an offset into its view).
  enum LineEnds : int32_t { LINE_ENDS_ANY, LINE_ENDS_BUT_CR, LINE_ENDS_NONE, LINE_ENDS_COUNTED };
  // Consumes the text up to the scanner's position: collects it when
  // collecting, copies it to the subset copy, counts lines (only columns
  // when there are none) and, unless kept, pops used-up entity frames.
  void Commit(bool keep_entity_frames = false, LineEnds known = LINE_ENDS_ANY, int32_t feeds = 0,
              int32_t last_feed = -1) {
    // Most tags: on one line of the source's own text, nothing collected.
    // Text is committed already when its token is delivered.
    if (innermost_ == &base_ && (*view_position_ == 0 || (known == LINE_ENDS_NONE && !collecting_ &&
                                                          !copy_target_ && !expansion_source_))) {
      CommitBaseColumns();
      return;
    }
    feeds_ = feeds;
    last_feed_ = last_feed;
    CommitAny(keep_entity_frames, known);
  }
  // True when the window now holds more text. In an entity frame: false when
  // asked to stay or when a construct crosses the frame's end; otherwise the
  // used-up frames are left. In the source's text: the consumed text is
  // dropped and more is fetched; HasEnded tells whether none will come.
  bool Refill(bool stay_in_frame);
  // The scanner stands just after a reference of reference_length
  // characters to the entity, whose replacement text is known.
  void PushEntity(int32_t reference_length, XmlEntityDecl* entity);
  void PopFrame() noexcept;
  // Lets the source drop the committed text (base frame only); the
  // collection must be settled.
  void CompactBase() noexcept;
  // Copies collected text that still points into a frame's text into the
  // chunks; raises STATUS_NO_MEMORY.
  void Settle();
  // The source's text is used up and none will come.
  bool IsInputFinished() const noexcept;
  bool HasEnded() const noexcept { return input_ended_; }
  bool IsEntityOpen(const XmlEntityDecl* entity) const noexcept;
  // Null in the source's own text.
  XmlEntityDecl* CurrentEntity() const noexcept { return innermost_->entity; }
  // Entity frames open now.
  int32_t EntityDepth() const noexcept { return entity_depth_; }
  // Line (from 0) and column of an offset into the scanner's view. Inside
  // the text of an external entity (read whole), the position in that text,
  // or where the reference in it began; inside other entity text, where the
  // outermost reference began.
  void PositionAt(int32_t offset, int32_t* line, int32_t* column) const noexcept {
    // At the commit of the source's own text, where most constructs start.
    const int32_t to = base_.committed + offset;
    if (InBase() && to == base_.counted && to <= base_.end) {
      *line = line_;
      *column = column_;
      return;
    }
    CountPositionAt(offset, line, column);
  }
  // The innermost external entity (one whose text has a source URL) open
  // now, and how many are open; null and 0 in the source's own text.
  const XmlEntityDecl* ExternalEntity() const noexcept;
  int32_t ExternalEntityDepth() const noexcept;
  void UseXml11LineEnds() noexcept { xml11_ = true; }
  // Receives every committed piece of the source's own text; null stops.
  void SetSubsetCopy(TextBuffer* buffer) noexcept { copy_target_ = buffer; }
  XmlInputSource* Source() const noexcept { return source_; }

  // Collection. Starting drops the previous text (pieces taken stay with
  // their takers).
  void StartCollecting() noexcept;
  void StopCollecting() noexcept;
  bool IsCollecting() const noexcept { return collecting_; }
  // Appends without normalising; raises STATUS_NO_MEMORY.
  void AppendText(const uni_char* text, int32_t length);
  // The scanner stands just after a character reference: the text before it
  // is collected, the reference skipped and the code point appended as it
  // is (a surrogate pair from U+10000).
  void AppendCodePoint(int32_t reference_length, uint32_t code_point);
  // The scanner stands just after a reference that expands to nothing: the
  // text before it is collected and the reference skipped.
  void SkipReference(int32_t reference_length);
  bool IsCollectedWhitespace() const noexcept;
  bool IsCollectedContiguous() const noexcept { return direct_ || chunks_used_ <= 1; }
  // The one chunk (not terminated; "" when empty) unless the text has
  // several pieces or a copy is wanted: then a joined, terminated copy that
  // the caller frees with CoreFree, and *copied is set. Raises
  // STATUS_NO_MEMORY.
  const uni_char* GetCollectedText(bool copy_wanted, bool* copied);
  int32_t GetCollectedLength() const noexcept { return total_; }
  int32_t GetPieceCount() const noexcept { return direct_ ? 1 : chunks_used_; }
  // Every piece but the last holds the chunk size; a taken piece is null.
  void GetPiece(int32_t index, const uni_char** text, int32_t* length, bool* last) const noexcept;
  // The caller now owns piece index (CoreFree).
  uni_char* ReleasePiece(int32_t index) noexcept;

  int32_t Line() const noexcept { return line_; }
  int32_t Column() const noexcept { return column_; }

 private:
  XmlInputFrame* NewFrame();
  void CountPositionAt(int32_t offset, int32_t* line, int32_t* column) const noexcept;
  void CommitAny(bool keep_entity_frames, LineEnds known);
  void CommitBaseColumns() noexcept {
    const int32_t read = *view_position_;
    if (read > 0) {
      const int32_t position = base_.committed + read;
      column_ += position - base_.counted;
      last_counted_ = base_.text[position - 1];
      base_.counted = position;
      base_.committed = position;
      if (base_.mark >= 0 && base_.mark < position) base_.mark = position;
      budget_->CountRead(read);
    }
    Rebind(0);
  }
  // Consumes the innermost frame up to position, collecting up to
  // collect_end.
  void CommitTo(int32_t position, int32_t collect_end, LineEnds known);
  void Collect(const uni_char* text, int32_t length, bool normalise);
  // Whether normalising would change the text.
  bool HasLineEnd(const uni_char* text, int32_t length) const noexcept;
  void CopyUnits(const uni_char* text, int32_t length);
  void PutUnit(uni_char unit);
  void NextChunk();
  void CountLines(const uni_char* text, int32_t length) noexcept;
  static void CountRange(const uni_char* text, int32_t length, int32_t* line, int32_t* column,
                         uni_char* last) noexcept;
  void Rebind(int32_t position) noexcept {
    *view_text_ = innermost_->text ? innermost_->text + innermost_->committed : u"";
    *view_position_ = position;
    *view_length_ = innermost_->end - innermost_->committed;
  }
  XmlInputFrame* ExternalFrame() const noexcept;
  void RebaseOnSource() noexcept;
  bool InBase() const noexcept { return innermost_ == &base_; }
  void Charge(int64_t characters, bool read);

  XmlInputSource* source_;
  XmlExpansionBudget* budget_;
  XmlInputFrame base_;
  XmlInputFrame* innermost_ = &base_;
  XmlInputFrame* free_frames_ = nullptr;
  int32_t entity_depth_ = 0;

  const uni_char** view_text_ = nullptr;
  int32_t* view_position_ = nullptr;
  int32_t* view_length_ = nullptr;
  const uni_char* own_view_text_ = nullptr;
  int32_t own_view_position_ = 0;
  int32_t own_view_length_ = 0;

  uni_char** chunks_ = nullptr;
  int32_t chunk_slots_ = 0;
  int32_t chunks_allocated_ = 0;
  int32_t chunks_used_ = 0;
  int32_t last_used_ = 0;
  int32_t chunk_size_ = XmlReaderOptions::DEFAULT_TEXT_PIECE_SIZE;
  int32_t total_ = 0;
  // A piece was taken since the chunks were last closed up.
  bool pieces_taken_ = false;
  // The collected text while it is one run of a frame's text (at most a
  // chunk long), not copied; null otherwise.
  const uni_char* direct_ = nullptr;

  TextBuffer* copy_target_ = nullptr;
  bool xml11_;
  bool expansion_source_;
  bool input_ended_ = false;
  bool pending_cr_ = false;
  bool collecting_ = false;

  int32_t line_ = 0;
  int32_t column_ = 0;
  uni_char last_counted_ = 0;
  // The scanner's count for a LINE_ENDS_COUNTED commit.
  int32_t feeds_ = 0;
  int32_t last_feed_ = -1;
  // The last position answered in the base frame, at an offset into its text.
  mutable int32_t cached_at_ = -1;
  mutable int32_t cached_line_ = 0;
  mutable int32_t cached_column_ = 0;
  mutable uni_char cached_last_ = 0;
};
