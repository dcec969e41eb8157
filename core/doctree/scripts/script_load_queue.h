// ScriptLoadQueue: the order in which a document's scripts run, relative to
// each other and to the parser, and the text running scripts write until the
// parser has consumed it. Scripts run one at a time in queue order; a writer
// is blocked until every entry ahead of it is done and its text parsed; a
// script that inserts another waits for it; text a finished script wrote is
// handed on, never lost or reordered. Held by value in MarkupDocState.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/doctree/hooks/script_load_queue_host.h"

class MarkupDocState;
class MarkupNode;
class ScriptLoadQueue;

// A piece of written text (always terminated), charged to the document
// budget while it exists.
class TextChunk : public ListItem {
 public:
  static constexpr int32_t APPEND_CAPACITY = 0x7fff;
  static constexpr int32_t OBJECT_CHARGE = 28;

  // Null when out of memory; a capacity below 1 reads as 1.
  static Own<TextChunk> Create(int32_t capacity) noexcept;
  // Takes a text of capacity units; charges the budget.
  TextChunk(Own<uni_char[]> text, int32_t capacity) noexcept;
  ~TextChunk() override;

  const uni_char* Text() const noexcept { return text_.get(); }
  int32_t Length() const noexcept { return length_; }
  int32_t Capacity() const noexcept { return capacity_; }
  // Copies what fits (capacity - 1 in all); 0 when the chunk is full.
  int32_t Append(const uni_char* text, int32_t length) noexcept;
  // Drops count characters from the front and refills the chunk from the
  // chunks after it, which are deleted once emptied.
  void Consume(int32_t count) noexcept;
  // Keeps the first length characters.
  void Truncate(int32_t length) noexcept;

 private:
  Own<uni_char[]> text_;
  int32_t length_ = 0;
  int32_t capacity_ = 0;
};

// The text one script (or a chain of nested ones) wrote: its chunks' texts
// in order.
class ScriptWriteBuffer : public ListItem {
 public:
  static constexpr int32_t OBJECT_CHARGE = 28;

  // Null when out of memory.
  static Own<ScriptWriteBuffer> Create() noexcept;
  ScriptWriteBuffer() noexcept;
  ~ScriptWriteBuffer() override;

  // STATUS_NO_MEMORY keeps the text already stored.
  Status Append(const uni_char* text, int32_t length) noexcept;
  void Consume(int32_t count) noexcept;
  // One chunk with all the text.
  Status Coalesce() noexcept;
  // Moves the other buffer's text to the end of this one.
  Status TakeAll(ScriptWriteBuffer* other) noexcept;
  // Page text appended after the written text: it is the page's, so a
  // stop pending for the queue drops it as the page drops what it holds.
  void MarkPageText() noexcept;
  void DropPageText() noexcept;

  TextChunk* FirstChunk() const noexcept { return static_cast<TextChunk*>(chunks_.First()); }
  int32_t ChunkCount() const noexcept { return chunks_.Count(); }
  int32_t TotalLength() const noexcept;
  bool HasText() const noexcept { return FirstChunk() && FirstChunk()->Length() > 0; }

 private:
  ListHead chunks_;
  // Where the page text begins in what is left; -1 for none.
  int32_t page_text_at_ = -1;
};

// The listener an entry registers on its thread.
class ScriptLoadListener : public ScriptTaskListener {
 public:
  ScriptLoadListener(ScriptLoadQueue* queue, ScriptTask* task) noexcept : queue_(queue), task_(task) {}
  // Codes 1 to 3 (the thread ended) reach the queue; others answer 0.
  Status Signal(int32_t code) override;

 private:
  ScriptLoadQueue* queue_;
  ScriptTask* task_;
};

class ScriptLoadEntry : public ListItem {
 public:
  // Entry states.
  static constexpr int32_t STATE_INLINE_ELEMENT = 0;
  static constexpr int32_t STATE_EXTERNAL_LOADING = 1;
  static constexpr int32_t STATE_WROTE_TEXT = 2;
  static constexpr int32_t STATE_FOREIGN_CLOSED = 3;
  static constexpr int32_t STATE_WAITS_FOR_INSERTED = 4;
  static constexpr int32_t STATE_RUNNING = 5;

  ScriptLoadEntry() noexcept = default;
  ~ScriptLoadEntry() override;

  ScriptTask* Thread() const noexcept { return thread_; }
  MarkupNode* Element() const noexcept { return element_; }
  ScriptWriteBuffer* Buffer() const noexcept { return buffer_; }
  int32_t State() const noexcept { return state_; }
  bool IsExternal() const noexcept { return external_; }
  bool IsForeign() const noexcept { return foreign_; }
  ScriptLoadEntry* ParentEntry() const noexcept { return parent_; }
  int32_t ChildCount() const noexcept { return child_count_; }
  bool HasText() const noexcept { return buffer_ && buffer_->HasText(); }
  ScriptLoadEntry* NextEntry() const noexcept { return static_cast<ScriptLoadEntry*>(Next()); }
  ScriptLoadEntry* PreviousEntry() const noexcept { return static_cast<ScriptLoadEntry*>(Previous()); }

 private:
  friend class ScriptLoadQueue;

  // The thread stays owned until a scheduler takes it.
  bool ThreadScheduled() const noexcept { return thread_ && !owned_thread_; }
  void DropThread() noexcept;
  bool OwnsBuffer() const noexcept { return owned_buffer_ != nullptr; }
  // Exchanges the buffers and their ownership.
  void SwapBuffers(ScriptLoadEntry* other) noexcept;

  ScriptTask* thread_ = nullptr;
  Own<ScriptTask> owned_thread_;
  Own<ScriptLoadListener> listener_;
  ScriptWriteBuffer* buffer_ = nullptr;
  Own<ScriptWriteBuffer> owned_buffer_;
  MarkupNode* element_ = nullptr;
  bool external_ = false;
  bool foreign_ = false;
  bool run_ = false;
  bool protected_ = false;
  bool chain_has_external_ = false;
  int32_t state_ = STATE_RUNNING;
  ScriptLoadEntry* parent_ = nullptr;
  int32_t child_count_ = 0;
  DomEnv* protected_in_ = nullptr;
  // Writes of this entry on the stack: while any runs, the entry is only
  // unlinked (retired), and the outermost deletes it.
  int32_t writing_ = 0;
  bool retired_ = false;
};

class ScriptLoadQueue {
 public:
  // Source kinds, which label compile errors.
  static constexpr int32_t SOURCE_GENERATED = 0;
  static constexpr int32_t SOURCE_INLINE = 1;
  static constexpr int32_t SOURCE_LINKED = 2;
  // Written text parsed at once nests this deep; deeper text waits in the
  // queue until the level above returns.
  static constexpr int32_t MAX_WRITE_NESTING = 20;

  explicit ScriptLoadQueue(MarkupDocState* owner) noexcept : owner_(owner) {}
  ~ScriptLoadQueue() { DeleteAll(); }
  ScriptLoadQueue(const ScriptLoadQueue&) = delete;
  ScriptLoadQueue& operator=(const ScriptLoadQueue&) = delete;

  // Not owned; null detaches (nothing then runs, nothing is posted).
  void SetHost(ScriptLoadHost* host) noexcept { host_ = host; }
  ScriptLoadHost* Host() const noexcept { return host_; }

  // Entries unprotect their elements in the environment they were run in:
  // the document deletes them while that environment lives.
  void DeleteAll() noexcept;
  Status CancelAll() noexcept;

  Status AddScriptElement(MarkupNode* element, bool external, ScriptTask* creating) noexcept;
  // SCRIPT_QUEUED, SCRIPT_NOTHING_RUNS, STATUS_NO_MEMORY or the scheduler's
  // answer.
  Status RunInlineScript(MarkupNode* element, std::u16string_view text, bool run) noexcept;
  // Likewise for a precompiled program's data; data that does not verify
  // runs nothing.
  Status RunProgramScript(MarkupNode* element, const uint8_t* data, size_t length) noexcept;
  Status RunScript(MarkupNode* element, Own<ScriptProgram> program, bool run) noexcept;
  Status ScriptElementDone(MarkupNode* element) noexcept;
  ScriptTask* FindElementThread(MarkupNode* element) const noexcept;

  Status Write(ScriptTask* thread, std::u16string_view text, bool newline) noexcept;
  Status Close(ScriptTask* thread) noexcept;
  void SetOpenedByScript() noexcept { opened_by_script_ = true; }
  // Callers ask only when HasWrittenText.
  const uni_char* GetWrittenText(int32_t* length, bool* more_follows) noexcept;
  Status ConsumeWrittenText(int32_t count, bool* need_more) noexcept;
  Status DeferPageText(const uni_char* text, int32_t length) noexcept;
  // The parser took what it could of the next written text: a writer held
  // until its text was parsed runs on (what it writes joins the rest).
  Status ReleaseWriter() noexcept;
  void OnParsingFinished() noexcept;
  void RequestStop(ScriptTask* thread) noexcept;
  // The thread's listener was signalled with an end code.
  Status OnThreadEnded(ScriptTask* thread, int32_t code) noexcept;

  bool IsIdle() const noexcept;
  bool IsOpenedByScript() const noexcept { return opened_by_script_; }
  bool IsOpenedAndEmpty() const noexcept { return opened_by_script_ && entries_.IsEmpty(); }
  bool IsHeadWaiting() const noexcept;
  // The head's writer is held until the parser takes the text it wrote.
  bool IsHeadHeldForText() const noexcept;
  bool IsHeadBlocking() const noexcept;
  bool IsBusy() const noexcept { return opened_by_script_ || IsHeadBlocking(); }
  bool HasWrittenText() const noexcept;
  // Written text in the entries up to the given one, which is included;
  // false when that entry has left the queue.
  bool HasWrittenTextThrough(const ScriptLoadEntry* last) const noexcept;
  // The entry a write has made current, or null.
  const ScriptLoadEntry* CurrentEntry() const noexcept { return current_; }
  int32_t GetSourceKind() const noexcept { return source_kind_; }
  void SetSourceKind(int32_t kind) noexcept { source_kind_ = kind; }
  bool IsStopPending() const noexcept { return stop_pending_; }
  // How deep written text is being parsed at once.
  int32_t WriteNesting() const noexcept { return write_nesting_; }

  ScriptLoadEntry* FirstEntry() const noexcept { return static_cast<ScriptLoadEntry*>(entries_.First()); }

 private:
  ScriptLoadEntry* FindEntry(ScriptTask* thread, bool create, bool any) noexcept;
  ScriptLoadEntry* FindElementEntry(const MarkupNode* element) const noexcept;
  void Insert(ScriptLoadEntry* entry, bool before_parent) noexcept;
  void Unlink(ScriptLoadEntry* entry) noexcept;
  void UnlinkAndDelete(ScriptLoadEntry* entry) noexcept;
  bool HasBlockingPredecessor(const ScriptLoadEntry* entry) const noexcept;
  Status FinishEntry(ScriptLoadEntry* entry, int32_t code) noexcept;
  // The entry's text goes to the end of the next entry's (its own first).
  Status CarryTextForward(ScriptLoadEntry* entry, ScriptLoadEntry* next) noexcept;
  // Hands the entry's thread to the scheduler; SCRIPT_QUEUED, else the
  // thread is dropped and the scheduler's answer returned.
  Status Schedule(ScriptLoadEntry* entry, ScriptTask* interrupted) noexcept;
  // A parent whose last child ended runs again.
  Status ReleaseParent(ScriptLoadEntry* parent, ScriptLoadEntry** next) noexcept;
  Status Block(ScriptTask* thread, int32_t reason) noexcept;
  Status Unblock(ScriptTask* thread, int32_t reason) noexcept;
  ScriptTaskQueue* DocumentScheduler() const noexcept;
  void PostContinue() noexcept;
  void StopNow() noexcept;

  MarkupDocState* owner_;
  ScriptLoadHost* host_ = nullptr;
  ListHead entries_;
  ScriptLoadEntry* current_ = nullptr;
  bool cancelling_ = false;
  bool opened_by_script_ = false;
  bool closed_ = false;
  bool parsing_finished_ = false;
  bool stop_pending_ = false;
  int32_t source_kind_ = SOURCE_INLINE;
  int32_t write_nesting_ = 0;
};
