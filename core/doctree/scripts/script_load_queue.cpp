/*
 * Keeps a document's scripts in running order and feeds the text they write back to the parser.
 * AddScriptElement queues an element, RunScript gives it a thread, and Schedule starts it once it
 * is at the head; when the thread ends, its listener leads to FinishEntry, which passes unparsed
 * text on and starts or wakes the next entry. Write stores text in the entry's buffer and has it
 * parsed at once or blocks the writer. GetWrittenText and ConsumeWrittenText share the cursor
 * current_, so they must be called in that order.
 */
#include "core/doctree/scripts/script_load_queue.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/base/memory/doc_memory_budget.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/markup_doc_state.h"

ScriptProgram::~ScriptProgram() = default;
ScriptTask::~ScriptTask() = default;
ScriptTaskQueue::~ScriptTaskQueue() = default;
DomEnv::~DomEnv() = default;
ScriptLoadHost::~ScriptLoadHost() = default;

// Text chunks and write buffers.

TextChunk::TextChunk(Own<uni_char[]> text, int32_t capacity) noexcept
    : text_(std::move(text)), capacity_(capacity) {
  // Needs a capacity of at least 1, which Create ensures.
  text_[0] = 0;
  // The destructor gives back the same sum, so capacity_ must not change in between.
  DocMemoryBudget::IncreaseUsed(OBJECT_CHARGE + 2 * capacity_, false);
}

TextChunk::~TextChunk() { DocMemoryBudget::DecreaseUsed(OBJECT_CHARGE + 2 * capacity_); }

Own<TextChunk> TextChunk::Create(int32_t capacity) noexcept {
  capacity = std::max(capacity, 1);
  Own<uni_char[]> text = MakeOwnArray<uni_char>(static_cast<size_t>(capacity));
  if (!text) return nullptr;
  return MakeOwn<TextChunk>(std::move(text), capacity);
}

// Takes as much as fits and returns that count, so callers must deal with a remainder. One unit is
// kept for the closing zero: with capacity 8 and 5 units held, at most 2 are taken.
int32_t TextChunk::Append(const uni_char* text, int32_t length) noexcept {
  const int32_t n = std::min(length, capacity_ - 1 - length_);
  if (n <= 0) return 0;
  memcpy(text_.get() + length_, text, static_cast<size_t>(n) * sizeof(uni_char));
  length_ += n;
  text_[length_] = 0;
  return n;
}

// Removes units from the front and fills the room from the chunks behind. With capacity 8, 7 units
// held and 10 in the next chunk, Consume(5) leaves 2, takes 5 from the next chunk and makes that
// one consume 5. A count of 0 does not refill.
void TextChunk::Consume(int32_t count) noexcept {
  if (count <= 0) return;
  if (count >= length_) {
    length_ = 0;
  } else {
    memmove(text_.get(), text_.get() + count, static_cast<size_t>(length_ - count) * sizeof(uni_char));
    length_ -= count;
  }
  text_[length_] = 0;
  // Refill from the following chunks; an emptied one goes, a partly taken
  // one is consumed (and refilled) in turn.
  ListItem* item = Next();
  while (item && length_ < capacity_ - 1) {
    TextChunk* next = static_cast<TextChunk*>(item);
    // Read before the chunk may be deleted below.
    item = item->Next();
    const int32_t taken = Append(next->text_.get(), next->length_);
    if (taken == next->length_) {
      Own<TextChunk> gone(next);
      gone->Unlink();
    } else {
      next->Consume(taken);
      break;
    }
  }
}

void TextChunk::Truncate(int32_t length) noexcept {
  if (length < 0 || length >= length_) return;
  length_ = length;
  text_[length_] = 0;
}

ScriptWriteBuffer::ScriptWriteBuffer() noexcept { DocMemoryBudget::IncreaseUsed(OBJECT_CHARGE, false); }

ScriptWriteBuffer::~ScriptWriteBuffer() {
  chunks_.DeleteAll();
  DocMemoryBudget::DecreaseUsed(OBJECT_CHARGE);
}

Own<ScriptWriteBuffer> ScriptWriteBuffer::Create() noexcept {
  return MakeOwn<ScriptWriteBuffer>();
}

// Fills the last chunk before making new ones. When memory runs out, the part already stored stays
// in the buffer.
Status ScriptWriteBuffer::Append(const uni_char* text, int32_t length) noexcept {
  if (TextChunk* last = static_cast<TextChunk*>(chunks_.Last())) {
    const int32_t n = last->Append(text, length);
    text += n;
    length -= n;
  }
  while (length > 0) {
    Own<TextChunk> chunk = TextChunk::Create(TextChunk::APPEND_CAPACITY);
    if (!chunk) return STATUS_NO_MEMORY;
    const int32_t n = chunk->Append(text, length);
    text += n;
    length -= n;
    chunk.release()->AppendTo(&chunks_);
  }
  return STATUS_OK;
}

int32_t ScriptWriteBuffer::TotalLength() const noexcept {
  int32_t total = 0;
  for (ListItem* item = chunks_.First(); item; item = item->Next())
    total += static_cast<TextChunk*>(item)->Length();
  return total;
}

void ScriptWriteBuffer::Consume(int32_t count) noexcept {
  // The mark counts from the front of the buffer, so it moves with the text: at 10, consuming 4
  // puts it at 6. It stops at 0 when part of the page text itself is consumed.
  if (page_text_at_ >= 0 && count > 0) page_text_at_ = std::max(0, page_text_at_ - count);
  while (TextChunk* first = FirstChunk()) {
    // Chunks wholly covered by count are deleted. For chunks of 4 and 6 units and a count of 7,
    // the first goes and the second loses 3. An empty first chunk ends the loop.
    if (count < first->Length() || first->Length() == 0) break;
    count -= first->Length();
    Own<TextChunk> gone(first);
    gone->Unlink();
  }
  if (TextChunk* first = FirstChunk()) first->Consume(count);
}

Status ScriptWriteBuffer::Coalesce() noexcept {
  const int32_t total = TotalLength();
  // The joined chunk is made before the old ones go, so a failure leaves the buffer as it was. The
  // extra unit is for the closing zero. The page-text mark stays valid, as it counts units and not
  // chunks.
  Own<TextChunk> whole = TextChunk::Create(total + 1);
  if (!whole) return STATUS_NO_MEMORY;
  for (ListItem* item = chunks_.First(); item; item = item->Next()) {
    const TextChunk* chunk = static_cast<TextChunk*>(item);
    whole->Append(chunk->Text(), chunk->Length());
  }
  chunks_.DeleteAll();
  whole.release()->AppendTo(&chunks_);
  return STATUS_OK;
}

void ScriptWriteBuffer::MarkPageText() noexcept {
  // Must be called before the page text is appended. A later call changes nothing, since what
  // follows the first page text already lies behind the mark.
  if (page_text_at_ < 0) page_text_at_ = TotalLength();
}

// Cuts the buffer at the mark. With chunks of 5 and 8 units and the mark at 7, the first is
// passed, the second is cut to 2 units and all chunks after it are deleted.
void ScriptWriteBuffer::DropPageText() noexcept {
  if (page_text_at_ < 0) return;
  int32_t keep = page_text_at_;
  page_text_at_ = -1;
  ListItem* item = chunks_.First();
  for (; item && keep >= static_cast<TextChunk*>(item)->Length(); item = item->Next())
    keep -= static_cast<TextChunk*>(item)->Length();
  if (!item) return;
  static_cast<TextChunk*>(item)->Truncate(keep);
  // The first chunk stays, emptied, as a buffer always has one once
  // written to.
  while (ListItem* after = item->Next()) {
    Own<TextChunk> gone(static_cast<TextChunk*>(after));
    gone->Unlink();
  }
  if (keep == 0 && item != chunks_.First()) {
    Own<TextChunk> gone(static_cast<TextChunk*>(item));
    gone->Unlink();
  }
}

Status ScriptWriteBuffer::TakeAll(ScriptWriteBuffer* other) noexcept {
  // Own length 10 and a mark at 3 in the other buffer give a mark at 13. This has to be worked out
  // before the loop makes this buffer longer. A mark already set here lies further forward and
  // stays.
  if (other->page_text_at_ >= 0 && page_text_at_ < 0) page_text_at_ = TotalLength() + other->page_text_at_;
  other->page_text_at_ = -1;
  while (TextChunk* first = other->FirstChunk()) {
    // Consume does not remove an empty first chunk, so without this test the loop would not end.
    if (first->Length() == 0) break;
    const int32_t length = first->Length();
    RETURN_IF_ERROR(Append(first->Text(), length));
    other->Consume(length);
  }
  return STATUS_OK;
}

// Entries and listeners.

Status ScriptLoadListener::Signal(int32_t code) {
  if (code < SCRIPT_THREAD_COMPLETED || code > SCRIPT_THREAD_FAILED) return STATUS_OK;
  // OnThreadEnded may destroy this listener by resetting the entry's pointer to it, so no member
  // may be used after the call.
  return queue_->OnThreadEnded(task_, code);
}

ScriptLoadEntry::~ScriptLoadEntry() {
  // The listener hangs in the thread's list, so it goes before the thread does.
  listener_.reset();
  owned_thread_.reset();
  // The environment that protected the element is the one asked to release it, so it has to
  // outlive the entry.
  if (protected_ && protected_in_) protected_in_->Unprotect(element_);
}

// Also fits an entry that does not own its thread: owned_thread_ is empty then and just the
// pointer is cleared.
void ScriptLoadEntry::DropThread() noexcept {
  listener_.reset();
  owned_thread_.reset();
  thread_ = nullptr;
}

// Pointer and owner must move together. An entry that shares another's buffer has a pointer
// without an owner.
void ScriptLoadEntry::SwapBuffers(ScriptLoadEntry* other) noexcept {
  std::swap(buffer_, other->buffer_);
  std::swap(owned_buffer_, other->owned_buffer_);
}

// The queue.

namespace {

bool IsInDocument(const MarkupNode* element) noexcept {
  const MarkupNode* top = element;
  while (top->ParentNode()) top = top->ParentNode();
  return top != element && top->Type() == NODE_TYPE_ROOT;
}

}  // namespace

ScriptTaskQueue* ScriptLoadQueue::DocumentScheduler() const noexcept {
  DomEnv* env = host_ ? host_->ScriptEnvironment() : nullptr;
  return env ? env->Scheduler() : nullptr;
}

Status ScriptLoadQueue::Block(ScriptTask* thread, int32_t reason) noexcept {
  // No thread or no scheduler means there is nothing to hold, which counts as success.
  ScriptTaskQueue* scheduler = thread ? thread->Scheduler() : nullptr;
  return scheduler ? scheduler->Block(thread, reason) : STATUS_OK;
}

Status ScriptLoadQueue::Unblock(ScriptTask* thread, int32_t reason) noexcept {
  ScriptTaskQueue* scheduler = thread ? thread->Scheduler() : nullptr;
  return scheduler ? scheduler->Unblock(thread, reason) : STATUS_OK;
}

void ScriptLoadQueue::PostContinue() noexcept {
  if (host_) host_->PostContinue();
}

void ScriptLoadQueue::StopNow() noexcept {
  // Cleared before the call, so that entries deleted while loading stops do not ask for a second
  // stop.
  stop_pending_ = false;
  if (host_) host_->StopLoading();
}

void ScriptLoadQueue::UnlinkAndDelete(ScriptLoadEntry* entry) noexcept {
  // The parse cursor must not point at an entry that is about to go.
  if (current_ == entry) current_ = nullptr;
  Unlink(entry);
  if (entry->writing_ > 0) {
    // A write of it is on the stack (the parse of its text cancelled the
    // queue): it lets go of its element now and goes when the write returns.
    if (entry->protected_ && entry->protected_in_) entry->protected_in_->Unprotect(entry->element_);
    // Keeps the destructor from releasing the element a second time.
    entry->protected_ = false;
    entry->listener_.reset();
    entry->retired_ = true;
  } else {
    Own<ScriptLoadEntry> gone(entry);
  }
  // However the queue ran empty, a stop asked for by a queued script is
  // carried out now.
  if (stop_pending_ && entries_.IsEmpty() && !cancelling_) StopNow();
}

void ScriptLoadQueue::DeleteAll() noexcept {
  // Teardown carries out nothing that is pending.
  const bool cancelling = cancelling_;
  // While this is set, UnlinkAndDelete does not act on a pending stop. The old value is put back
  // afterwards, as a cancel may already be under way.
  cancelling_ = true;
  while (ScriptLoadEntry* first = FirstEntry()) UnlinkAndDelete(first);
  cancelling_ = cancelling;
}

ScriptLoadEntry* ScriptLoadQueue::FindElementEntry(const MarkupNode* element) const noexcept {
  for (ScriptLoadEntry* e = FirstEntry(); e; e = e->NextEntry())
    if (e->element_ == element) return e;
  return nullptr;
}

// Finds the entry of the thread itself or, when any is set, one whose thread it interrupts. With
// create, a new entry comes back that is not yet linked: the caller has to Insert or delete it.
// Null means either that nothing was found or that memory ran out.
ScriptLoadEntry* ScriptLoadQueue::FindEntry(ScriptTask* thread, bool create, bool any) noexcept {
  ScriptLoadEntry* matched = nullptr;
  for (ScriptLoadEntry* e = FirstEntry(); e; e = e->NextEntry()) {
    if (e->thread_ && (e->thread_ == thread || thread->InterruptsThread(e->thread_))) {
      matched = e;
      break;
    }
  }
  if (matched && (matched->thread_ == thread || any)) return matched;
  if (!create) return nullptr;
  Own<ScriptLoadEntry> entry = MakeOwn<ScriptLoadEntry>();
  if (!entry) return nullptr;
  if (matched) {
    // Text written by an interrupting thread goes into the buffer of the entry it interrupts. The
    // new entry does not own that buffer.
    entry->buffer_ = matched->buffer_;
  } else {
    entry->owned_buffer_ = ScriptWriteBuffer::Create();
    if (!entry->owned_buffer_) return nullptr;
    entry->buffer_ = entry->owned_buffer_.get();
  }
  entry->listener_ = MakeOwn<ScriptLoadListener>(this, thread);
  if (!entry->listener_) return nullptr;
  entry->listener_->AppendTo(thread->Listeners());
  entry->thread_ = thread;
  entry->state_ = ScriptLoadEntry::STATE_RUNNING;
  // Foreign means that the thread runs under a scheduler other than the document's.
  entry->foreign_ = thread->Scheduler() != DocumentScheduler();
  return entry.release();
}

// Places an entry by kind: one with a thread by the thread's rank, an element without a parent at
// the front, and a child before its parent or behind the parent's chain.
void ScriptLoadQueue::Insert(ScriptLoadEntry* entry, bool before_parent) noexcept {
  using E = ScriptLoadEntry;
  if (entry->parent_) ++entry->parent_->child_count_;
  if (entry->thread_) {
    // A thread goes ahead of the first entry it interrupts. Failing that, one of this document
    // goes ahead of foreign ones and of text left by an ended script, and closed foreign entries
    // stay behind all entries that are not closed themselves.
    for (E* e = FirstEntry(); e; e = e->NextEntry()) {
      const bool interrupted = e->thread_ && (e->thread_ == entry->thread_ || entry->thread_->InterruptsThread(e->thread_));
      if (interrupted || (e->foreign_ && !entry->foreign_) ||
          (!e->foreign_ && !entry->foreign_ && !e->thread_ && e->state_ == E::STATE_WROTE_TEXT) ||
          (entry->state_ != E::STATE_FOREIGN_CLOSED && e->state_ == E::STATE_FOREIGN_CLOSED)) {
        entry->InsertBefore(e);
        return;
      }
    }
    entry->AppendTo(&entries_);
    return;
  }
  if (!entry->parent_) {
    entry->PrependTo(&entries_);
    return;
  }
  E* parent = entry->parent_;
  if (before_parent && parent->IsLinked()) {
    entry->InsertBefore(parent);
    return;
  }
  E* top = parent;
  while (top->parent_) top = top->parent_;
  E* after = top;
  // Passes scripts already loading or running behind the top entry, so scripts inserted one after
  // another keep their order. With top, a loading script and a foreign entry in the queue, the new
  // one lands between the last two.
  for (E* e = top->NextEntry(); e && !e->foreign_ &&
       (e->state_ == E::STATE_EXTERNAL_LOADING || e->state_ == E::STATE_RUNNING);
       e = e->NextEntry())
    after = e;
  if (after->IsLinked())
    entry->InsertAfter(after);
  else
    entry->AppendTo(&entries_);
  // The parent does not wait for a child placed behind it, so the count raised at the start is
  // taken back and the link is cut.
  --parent->child_count_;
  entry->parent_ = nullptr;
}

void ScriptLoadQueue::Unlink(ScriptLoadEntry* entry) noexcept {
  // Children normally stand ahead of their parent, so the search goes backwards first and ends
  // when the count reaches 0. The entry must still be linked for this.
  for (ScriptLoadEntry* e = entry->PreviousEntry(); e && entry->child_count_ > 0; e = e->PreviousEntry()) {
    if (e->parent_ == entry) {
      e->parent_ = nullptr;
      --entry->child_count_;
    }
  }
  // Children after it (none are placed there while linked) let go too.
  for (ScriptLoadEntry* e = FirstEntry(); e && entry->child_count_ > 0; e = e->NextEntry()) {
    if (e->parent_ == entry) {
      e->parent_ = nullptr;
      --entry->child_count_;
    }
  }
  entry->Unlink();
  // The parent is not woken here. Callers that need this call ReleaseParent, so they must save the
  // parent pointer first.
  if (entry->parent_) {
    --entry->parent_->child_count_;
    entry->parent_ = nullptr;
  }
}

// Looks at the direct predecessor alone. An external script still loading holds nothing up until
// its element is closed; any other state does.
bool ScriptLoadQueue::HasBlockingPredecessor(const ScriptLoadEntry* entry) const noexcept {
  const ScriptLoadEntry* previous = entry->IsLinked() ? entry->PreviousEntry() : nullptr;
  if (!previous) return false;
  return previous->state_ != ScriptLoadEntry::STATE_EXTERNAL_LOADING ||
         (previous->element_ && previous->element_->IsClosed());
}

Status ScriptLoadQueue::AddScriptElement(MarkupNode* element, bool external, ScriptTask* creating) noexcept {
  using E = ScriptLoadEntry;
  Own<E> entry = MakeOwn<E>();
  if (!entry) return STATUS_NO_MEMORY;
  entry->element_ = element;
  entry->external_ = external;
  entry->state_ = external ? E::STATE_EXTERNAL_LOADING : E::STATE_INLINE_ELEMENT;
  // A script element met in written text runs where it stands, before the
  // rest of that text.
  bool written = false;
  if (!creating) {
    const E* first = FirstEntry();
    ScriptTaskQueue* scheduler = DocumentScheduler();
    // The head entry's thread is taken as the creator when it has written text and belongs to the
    // document's scheduler.
    if (first && first->state_ == E::STATE_WROTE_TEXT && first->thread_ && scheduler &&
        first->thread_->Scheduler() == scheduler) {
      creating = first->thread_;
      written = true;
    }
  }
  bool before_parent = false;
  Status result = STATUS_OK;
  if (creating) {
    // Exact match or new: an interrupted thread's entry must not become the parent.
    E* parent = FindEntry(creating, true, false);
    if (!parent) return STATUS_NO_MEMORY;
    E* top = parent;
    while (top->parent_) top = top->parent_;
    // The writer waits for what it inserts until its chain holds an
    // external script: the first external one still makes it wait.
    const bool chain_had_external = top->chain_has_external_;
    if (external) top->chain_has_external_ = true;
    // A first external script still goes ahead of the writer, which waits. A second one finds
    // chain_has_external_ set and is placed behind the chain without a wait, unless it came from
    // written text.
    if (!chain_had_external || written) {
      before_parent = true;
      // In any other state the thread is already held or has text pending, so it is not blocked
      // again.
      if (parent->state_ == E::STATE_RUNNING) {
        parent->state_ = E::STATE_WAITS_FOR_INSERTED;
        result = Block(parent->thread_, SCRIPT_BLOCK_INSERTED_SCRIPTS);
      }
    }
    // The parent has to be in the queue first, as the element is placed relative to it.
    if (!parent->IsLinked()) Insert(parent, true);
    entry->parent_ = parent;
  }
  Insert(entry.release(), before_parent);
  // The element stays queued even when blocking the writer failed; the caller still gets the
  // error.
  return result.IsError() ? result : STATUS_OK;
}

ScriptTask* ScriptLoadQueue::FindElementThread(MarkupNode* element) const noexcept {
  const ScriptLoadEntry* entry = FindElementEntry(element);
  if (!entry) return nullptr;
  // A thread that waits for this very element comes before the one that created it.
  if (entry->thread_ && entry->thread_->IsBlocked() && entry->thread_->BlockReason() == SCRIPT_UNBLOCK_XML_ELEMENT)
    return entry->thread_;
  return entry->parent_ ? entry->parent_->thread_ : nullptr;
}

Status ScriptLoadQueue::RunInlineScript(MarkupNode* element, std::u16string_view text, bool run) noexcept {
  DomEnv* env = host_ ? host_->ScriptEnvironment() : nullptr;
  // Once a stop is pending no further script starts; the element is just marked done.
  if (env && !stop_pending_) {
    const ScriptLoadEntry* entry = FindElementEntry(element);
    static const char* const kKinds[] = {"generated", "inline", "linked"};
    // An entry for an external script overrides source_kind_, and the bounds test keeps that value
    // from indexing past kKinds.
    const char* kind = entry && entry->external_ ? "linked"
                       : source_kind_ >= 0 && source_kind_ <= SOURCE_LINKED ? kKinds[source_kind_]
                                                                            : "bogus";
    Own<ScriptProgram> program;
    const Status compiled = env->Compile(element, text, kind, &program);
    if (compiled == STATUS_NO_MEMORY) return STATUS_NO_MEMORY;
    if (program) return RunScript(element, std::move(program), run);
  }
  // A script that did not compile ends its entry as well, or it would hold up everything behind
  // it.
  const Status done = ScriptElementDone(element);
  return done.IsError() ? done : SCRIPT_NOTHING_RUNS;
}

Status ScriptLoadQueue::RunProgramScript(MarkupNode* element, const uint8_t* data, size_t length) noexcept {
  DomEnv* env = host_ ? host_->ScriptEnvironment() : nullptr;
  // Same path as for source text, except that the program is loaded ready-made and is always meant
  // to run.
  if (env && !stop_pending_) {
    Own<ScriptProgram> program;
    const Status loaded = env->LoadProgram(element, data, length, &program);
    if (loaded == STATUS_NO_MEMORY) return STATUS_NO_MEMORY;
    if (program) return RunScript(element, std::move(program), true);
  }
  const Status done = ScriptElementDone(element);
  return done.IsError() ? done : SCRIPT_NOTHING_RUNS;
}

Status ScriptLoadQueue::RunScript(MarkupNode* element, Own<ScriptProgram> program, bool run) noexcept {
  ScriptLoadEntry* entry = FindElementEntry(element);
  DomEnv* env = host_ ? host_->ScriptEnvironment() : nullptr;
  if (!entry || !env) return SCRIPT_NOTHING_RUNS;
  // Protected once for each entry; the destructor releases it through the environment stored here.
  if (!entry->protected_) {
    if (env->Protect(element).IsError()) return STATUS_NO_MEMORY;
    entry->protected_ = true;
    entry->protected_in_ = env;
  }
  ScriptTask* interrupted = entry->parent_ ? entry->parent_->thread_ : nullptr;
  // In an XML document the entry's thread is the one waiting for this element. It is unblocked and
  // detached, and then serves as the thread the new task interrupts.
  if (owner_ && owner_->IsXmlDocument() && entry->thread_) {
    ScriptTask* waiting = entry->thread_;
    Unblock(waiting, SCRIPT_UNBLOCK_XML_ELEMENT).Ignore();
    entry->listener_.reset();
    entry->thread_ = nullptr;
    interrupted = waiting;
  }
  Own<ScriptTask> task;
  Own<ScriptLoadListener> listener;
  Own<ScriptWriteBuffer> buffer;
  Status made = env->CreateTask(std::move(program), &task);
  if (!made.IsError() && task) listener = MakeOwn<ScriptLoadListener>(this, task.get());
  if (!entry->buffer_ && listener) buffer = ScriptWriteBuffer::Create();
  // Task, listener and buffer are all made before the entry takes any of them, so a failure
  // discards the entry without leaving it half set up.
  if (!task || !listener || (!entry->buffer_ && !buffer)) {
    UnlinkAndDelete(entry);
    return STATUS_NO_MEMORY;
  }
  listener->AppendTo(task->Listeners());
  entry->listener_ = std::move(listener);
  // thread_ goes on naming the task after the scheduler has taken it out of owned_thread_. A
  // filled owned_thread_ marks a thread still to be scheduled.
  entry->thread_ = task.get();
  entry->owned_thread_ = std::move(task);
  if (buffer) {
    entry->owned_buffer_ = std::move(buffer);
    entry->buffer_ = entry->owned_buffer_.get();
  }
  entry->foreign_ = false;
  entry->state_ = ScriptLoadEntry::STATE_RUNNING;
  entry->run_ = run;
  // Just the head may start. The others are scheduled by FinishEntry or ScriptElementDone when
  // their turn comes.
  if (entry != FirstEntry()) return SCRIPT_QUEUED;
  const Status answer = Schedule(entry, interrupted);
  if (answer == SCRIPT_QUEUED) return answer;
  // A refused thread has been dropped by Schedule, so ScriptElementDone no longer takes the entry
  // for a running one.
  const Status done = ScriptElementDone(element);
  return done.IsError() ? done : answer;
}

Status ScriptLoadQueue::Schedule(ScriptLoadEntry* entry, ScriptTask* interrupted) noexcept {
  ScriptTaskQueue* scheduler = DocumentScheduler();
  Status answer = STATUS_ERROR;
  // The flags are set before the hand-over: a scheduler may run the thread
  // (and end the entry) before it answers.
  if (entry->run_) entry->owned_thread_->SetTaskFlags(SCRIPT_TASK_FLAG_RUN);
  if (scheduler) answer = scheduler->AddTask(&entry->owned_thread_, interrupted);
  // The entry may already have ended and been deleted, so it is not touched on this path.
  if (answer == SCRIPT_QUEUED) return SCRIPT_QUEUED;
  entry->run_ = false;
  entry->DropThread();
  return answer;
}

// Joins the text in queue order and leaves it with next. With "ab" in entry and "cd" in next,
// entry's buffer becomes "abcd" and the swap hands it to next. Two entries sharing one buffer need
// nothing.
Status ScriptLoadQueue::CarryTextForward(ScriptLoadEntry* entry, ScriptLoadEntry* next) noexcept {
  if (next->buffer_ == entry->buffer_) return STATUS_OK;
  if (next->buffer_) RETURN_IF_ERROR(entry->buffer_->TakeAll(next->buffer_));
  entry->SwapBuffers(next);
  return STATUS_OK;
}

Status ScriptLoadQueue::ReleaseParent(ScriptLoadEntry* parent, ScriptLoadEntry** next) noexcept {
  // Does nothing until the last child is gone and unless the parent is waiting for its children.
  if (!parent || parent->child_count_ != 0 || parent->state_ != ScriptLoadEntry::STATE_WAITS_FOR_INSERTED)
    return STATUS_OK;
  const Status unblocked = Unblock(parent->thread_, SCRIPT_BLOCK_INSERTED_SCRIPTS);
  if (!parent->element_) {
    // The parent is deleted next, so the caller's pointer has to move past it. A parent with an
    // element stays until its own thread ends.
    if (*next == parent) *next = parent->NextEntry();
    UnlinkAndDelete(parent);
  } else {
    parent->state_ = ScriptLoadEntry::STATE_RUNNING;
  }
  return unblocked;
}

Status ScriptLoadQueue::ScriptElementDone(MarkupNode* element) noexcept {
  ScriptLoadEntry* entry = FindElementEntry(element);
  // With a thread the entry ends through FinishEntry instead.
  if (!entry || entry->thread_) return STATUS_OK;
  ScriptLoadEntry* next = entry->NextEntry();
  if (entry->HasText()) {
    // As the last entry it stays queued, so that the parser can still read its text.
    if (!next) {
      PostContinue();
      return STATUS_OK;
    }
    RETURN_IF_ERROR(CarryTextForward(entry, next));
  }
  // Parent and next are read before the entry is deleted, and Unlink clears the parent link.
  ScriptLoadEntry* parent = entry->parent_;
  UnlinkAndDelete(entry);
  if (parent && parent->child_count_ == 0 && parent->state_ == ScriptLoadEntry::STATE_WAITS_FOR_INSERTED)
    return ReleaseParent(parent, &next);
  if (next) {
    if (next->owned_thread_) {
      if (Schedule(next, next->parent_ ? next->parent_->thread_ : nullptr) == SCRIPT_QUEUED) return STATUS_OK;
      return FinishEntry(next, 0);
    }
    // The next writer was blocked until its text was parsed. None is left, so it can go on.
    if (next->state_ == ScriptLoadEntry::STATE_WROTE_TEXT && !next->HasText()) {
      next->state_ = ScriptLoadEntry::STATE_RUNNING;
      return Unblock(next->thread_, SCRIPT_BLOCK_WRITTEN_TEXT);
    }
  }
  PostContinue();
  return STATUS_OK;
}

Status ScriptLoadQueue::OnThreadEnded(ScriptTask* thread, int32_t code) noexcept {
  ScriptLoadEntry* entry = FindEntry(thread, false, false);
  // No entry means it was removed before its thread ended.
  if (!entry) return STATUS_OK;
  entry->listener_.reset();
  return FinishEntry(entry, code);
}

Status ScriptLoadQueue::FinishEntry(ScriptLoadEntry* entry, int32_t code) noexcept {
  DomEnv* env = host_ ? host_->ScriptEnvironment() : nullptr;
  Status failure = STATUS_OK;
  // A further round comes when the next script could not be scheduled: it is then finished in
  // turn, its run_ already cleared by Schedule.
  while (entry) {
    Status result = STATUS_OK;
    if (entry->element_ && env && IsInDocument(entry->element_))
      result = env->AfterScript(entry->element_, entry->thread_);
    if (code == SCRIPT_THREAD_COMPLETED && entry->run_ && owner_) owner_->SetShowNoscript(true);
    if (!result.IsError() && entry->external_ && entry->element_ && host_)
      result = host_->DispatchLoadEvent(entry->element_, entry->thread_);
    if (result == STATUS_NO_MEMORY) failure = result;
    ScriptLoadEntry* next = entry->NextEntry();
    // When the queue is being cancelled, unparsed text is dropped with the entry.
    if (!cancelling_ && entry->HasText()) {
      if (!next) {
        // The text stays for the parser.
        entry->DropThread();
        // Without thread and element the entry is a mere holder of text, which ConsumeWrittenText
        // deletes once it is empty.
        entry->element_ = nullptr;
        entry->state_ = ScriptLoadEntry::STATE_WROTE_TEXT;
        PostContinue();
        return failure;
      }
      if (CarryTextForward(entry, next).IsError()) failure = STATUS_NO_MEMORY;
    }
    ScriptLoadEntry* parent = entry->parent_;
    UnlinkAndDelete(entry);
    // May delete the parent and move next, so next must not be copied before this call.
    if (ReleaseParent(parent, &next) == STATUS_NO_MEMORY) failure = STATUS_NO_MEMORY;
    if (next && next->owned_thread_) {
      if (Schedule(next, next->parent_ ? next->parent_->thread_ : nullptr) == SCRIPT_QUEUED) return failure;
      entry = next;
      code = 0;
      continue;
    }
    if (next && next->state_ == ScriptLoadEntry::STATE_WROTE_TEXT && !next->HasText()) {
      next->state_ = ScriptLoadEntry::STATE_RUNNING;
      if (Unblock(next->thread_, SCRIPT_BLOCK_WRITTEN_TEXT) == STATUS_NO_MEMORY) failure = STATUS_NO_MEMORY;
      return failure;
    }
    if (!cancelling_) {
      if (!next && stop_pending_) StopNow();
      if (!parsing_finished_) PostContinue();
      // A document opened by a script may have been waiting for just this queue to run empty.
      if (opened_by_script_ && entries_.IsEmpty() && host_) host_->CheckLoadEnded();
    }
    return failure;
  }
  return failure;
}

Status ScriptLoadQueue::Write(ScriptTask* thread, std::u16string_view text, bool newline) noexcept {
  ScriptLoadEntry* entry = FindEntry(thread, true, false);
  if (!entry) return STATUS_NO_MEMORY;
  if (!entry->IsLinked()) Insert(entry, true);
  RETURN_IF_ERROR(entry->buffer_->Append(text.data(), static_cast<int32_t>(text.size())));
  if (newline) {
    const uni_char line_feed = '\n';
    RETURN_IF_ERROR(entry->buffer_->Append(&line_feed, 1));
  }
  // Remembered because a thread held by an earlier write or by inserted scripts must not be set
  // running or blocked anew below.
  const bool was_running = entry->state_ == ScriptLoadEntry::STATE_RUNNING;
  entry->state_ = ScriptLoadEntry::STATE_WROTE_TEXT;
  // A nested write keeps the cursor of the parse it interrupts.
  ScriptLoadEntry* const outer = current_;
  current_ = entry;
  Status result = STATUS_OK;
  bool parsed = false;
  bool outer_retired = false;
  // Text is parsed at once unless something ahead must come first or writes are nested too deep.
  // Otherwise it waits in the buffer, the writer is blocked and the parser is asked to continue
  // later.
  if (!HasBlockingPredecessor(entry) && write_nesting_ < MAX_WRITE_NESTING && host_) {
    ++write_nesting_;
    // Neither entry goes while the text is parsed; one the parse let go of
    // (content replaced by a script it ran) is only retired.
    ScriptLoadEntry* const other = outer != entry ? outer : nullptr;
    ++entry->writing_;
    if (other) ++other->writing_;
    const Status status = host_->ParseWrittenTextNow();
    --write_nesting_;
    --entry->writing_;
    if (other) --other->writing_;
    if (status == STATUS_NO_MEMORY) result = status;
    outer_retired = outer && outer->retired_;
    const bool retired = entry->retired_;
    // The innermost write that brings writing_ to 0 deletes a retired entry. While the count is
    // higher, a write further out still uses it.
    if (other && other->retired_ && other->writing_ == 0) Own<ScriptLoadEntry> gone(other);
    if (retired) {
      current_ = outer_retired ? nullptr : outer;
      if (entry->writing_ == 0) Own<ScriptLoadEntry> gone(entry);
      return result;
    }
    // Asked again, as the parse may have queued a script ahead of this entry.
    parsed = !status.IsError() && !HasBlockingPredecessor(entry);
  }
  if (parsed) {
    if (was_running) entry->state_ = ScriptLoadEntry::STATE_RUNNING;
  } else if (was_running) {
    const Status blocked = Block(thread, SCRIPT_BLOCK_WRITTEN_TEXT);
    if (blocked.IsError()) result = blocked;
    PostContinue();
  }
  // Gives the cursor back to the interrupted parse, unless the entry it stood on was retired.
  current_ = outer_retired ? nullptr : outer;
  return result;
}

const uni_char* ScriptLoadQueue::GetWrittenText(int32_t* length, bool* more_follows) noexcept {
  *length = 0;
  *more_follows = false;
  // A current entry is read even when empty: the text of another entry
  // belongs to the parse this one interrupted.
  if (!current_) {
    for (ScriptLoadEntry* e = FirstEntry(); e; e = e->NextEntry()) {
      if (e->HasText()) {
        current_ = e;
        break;
      }
    }
  }
  // Just the first chunk is handed out, valid until the buffer changes; more_follows tells of the
  // rest. The cursor stays set for ConsumeWrittenText.
  if (!current_ || !current_->buffer_->FirstChunk()) return nullptr;
  const TextChunk* chunk = current_->buffer_->FirstChunk();
  *length = chunk->Length();
  *more_follows = current_->buffer_->TotalLength() > chunk->Length();
  return chunk->Text();
}

// Takes count units off the entry the cursor stands on. A count of 0 means the parser could not
// advance with what it got: several chunks are joined into one, and for an entry without a thread
// a single chunk sets need_more.
Status ScriptLoadQueue::ConsumeWrittenText(int32_t count, bool* need_more) noexcept {
  if (need_more) *need_more = false;
  ScriptLoadEntry* entry = current_;
  if (!entry) return STATUS_OK;
  ScriptWriteBuffer* buffer = entry->buffer_;
  // Counted before Consume, which may delete chunks.
  const bool had_one_chunk = buffer->ChunkCount() <= 1;
  if (count > 0) buffer->Consume(count);
  Status result = STATUS_OK;
  if (entry->thread_) {
    if (!had_one_chunk) {
      // Returns with the cursor still set, so the next read gets the joined chunk of the same
      // entry.
      if (count == 0) return buffer->Coalesce();
    } else if (entry->state_ != ScriptLoadEntry::STATE_RUNNING && !HasBlockingPredecessor(entry) &&
               !entry->HasText()) {
      entry->state_ = ScriptLoadEntry::STATE_RUNNING;
      // A writer whose text is parsed inside its own Write call is not blocked, so there may be
      // nothing to undo.
      if (entry->thread_->IsBlocked()) result = Unblock(entry->thread_, SCRIPT_BLOCK_WRITTEN_TEXT);
    }
  } else if (count == 0) {
    if (!had_one_chunk)
      result = buffer->Coalesce();
    else if (need_more)
      *need_more = true;
  } else if (!entry->HasText() && !entry->element_) {
    UnlinkAndDelete(entry);
  }
  current_ = nullptr;
  return result;
}

Status ScriptLoadQueue::DeferPageText(const uni_char* text, int32_t length) noexcept {
  int32_t ignored_length = 0;
  bool ignored_more = false;
  // Called for its effect on current_. When no text is queued there is nothing to stand behind:
  // the text is not stored and the answer is still OK.
  GetWrittenText(&ignored_length, &ignored_more);
  if (!current_) return STATUS_OK;
  current_->buffer_->MarkPageText();
  const Status appended = current_->buffer_->Append(text, length);
  current_ = nullptr;
  return appended;
}

Status ScriptLoadQueue::ReleaseWriter() noexcept {
  // A set cursor means a parse is under way, which will wake the writer itself.
  if (current_) return STATUS_OK;
  int32_t length = 0;
  bool more = false;
  GetWrittenText(&length, &more);
  ScriptLoadEntry* entry = current_;
  current_ = nullptr;
  if (!entry || !entry->thread_ || entry->thread_->BlockReason() != SCRIPT_BLOCK_WRITTEN_TEXT ||
      HasBlockingPredecessor(entry))
    return STATUS_OK;
  // The writer goes on although its text is still queued.
  entry->state_ = ScriptLoadEntry::STATE_RUNNING;
  return Unblock(entry->thread_, SCRIPT_BLOCK_WRITTEN_TEXT);
}

Status ScriptLoadQueue::Close(ScriptTask* thread) noexcept {
  // Acts once, on a document opened by a script and still being parsed.
  if (!(opened_by_script_ && !parsing_finished_) || closed_) return STATUS_OK;
  ScriptLoadEntry* entry = FindEntry(thread, true, false);
  if (!entry) return STATUS_NO_MEMORY;
  Status result = STATUS_OK;
  if (entry->foreign_) {
    // Set before Insert, which reads the state to choose the place.
    entry->state_ = ScriptLoadEntry::STATE_FOREIGN_CLOSED;
    if (entry->IsLinked()) Unlink(entry);
    Insert(entry, true);
    const ScriptLoadEntry* next = entry->NextEntry();
    // With another kind of entry behind it the closer is not held. At the end, or ahead of other
    // closed ones, it waits for OnParsingFinished.
    if (next && next->state_ != ScriptLoadEntry::STATE_FOREIGN_CLOSED)
      UnlinkAndDelete(entry);
    else
      result = Block(thread, SCRIPT_BLOCK_WRITTEN_TEXT);
  } else if (!entry->IsLinked()) {
    // An entry made only to ask about the thread.
    Own<ScriptLoadEntry> gone(entry);
  }
  opened_by_script_ = false;
  closed_ = true;
  if (host_) host_->PostNavigationDataArrived();
  return result;
}

void ScriptLoadQueue::OnParsingFinished() noexcept {
  if (closed_) {
    // Foreign closers were blocked until the parse ended, and they are let go here.
    ScriptLoadEntry* e = FirstEntry();
    while (e) {
      ScriptLoadEntry* next = e->NextEntry();
      if (e->state_ == ScriptLoadEntry::STATE_FOREIGN_CLOSED) {
        Unblock(e->thread_, SCRIPT_BLOCK_WRITTEN_TEXT).Ignore();
        UnlinkAndDelete(e);
      }
      e = next;
    }
    closed_ = false;
  }
  if (host_) host_->EndScriptOpenedPhase();
  parsing_finished_ = true;
  if (stop_pending_ && entries_.IsEmpty()) StopNow();
}

void ScriptLoadQueue::RequestStop(ScriptTask* thread) noexcept {
  // A thread without an entry, even through one it interrupts, has no place in the queue to wait
  // for, so loading stops at once.
  if (!thread || !FindEntry(thread, false, true)) {
    StopNow();
    return;
  }
  stop_pending_ = true;
  // The load ends where the stopping script stands: page text moved in
  // behind written text is not parsed, as the page's own rest is not.
  for (ScriptLoadEntry* entry = FirstEntry(); entry;) {
    ScriptLoadEntry* next = entry->NextEntry();
    if (entry->buffer_) entry->buffer_->DropPageText();
    // Entries that held nothing but page text go now. The one being parsed is left alone, and
    // deleting the last entry carries out the stop.
    if (!entry->HasText() && !entry->thread_ && !entry->element_ && entry != current_) UnlinkAndDelete(entry);
    entry = next;
  }
}

Status ScriptLoadQueue::CancelAll() noexcept {
  cancelling_ = true;
  Status result = STATUS_OK;
  // Each round removes the head, whichever branch it takes, so the loop ends.
  while (ScriptLoadEntry* first = FirstEntry()) {
    if (!first->thread_) {
      UnlinkAndDelete(first);
    } else if (first->foreign_) {
      // A foreign thread belongs to another scheduler, so it is woken and not cancelled.
      if (first->state_ != ScriptLoadEntry::STATE_RUNNING &&
          Unblock(first->thread_, SCRIPT_BLOCK_WRITTEN_TEXT) == STATUS_NO_MEMORY)
        result = STATUS_NO_MEMORY;
      UnlinkAndDelete(first);
    } else if (first->ThreadScheduled()) {
      ScriptTask* thread = first->thread_;
      if (thread->Scheduler()->Cancel(thread) == STATUS_NO_MEMORY) result = STATUS_NO_MEMORY;
      // A scheduler that did not end it: the entry goes all the same.
      if (FirstEntry() == first) UnlinkAndDelete(first);
    } else {
      UnlinkAndDelete(first);
    }
  }
  cancelling_ = false;
  if (stop_pending_) StopNow();
  return result;
}

bool ScriptLoadQueue::IsIdle() const noexcept {
  const ScriptLoadEntry* first = FirstEntry();
  // A closed foreign entry waits for the end of parsing, so it must not count as work that delays
  // that end.
  return !opened_by_script_ && (!first || first->state_ == ScriptLoadEntry::STATE_FOREIGN_CLOSED);
}

bool ScriptLoadQueue::IsHeadWaiting() const noexcept {
  const ScriptLoadEntry* first = FirstEntry();
  return first && (first->state_ == ScriptLoadEntry::STATE_INLINE_ELEMENT ||
                   first->state_ == ScriptLoadEntry::STATE_EXTERNAL_LOADING ||
                   first->state_ == ScriptLoadEntry::STATE_RUNNING);
}

bool ScriptLoadQueue::IsHeadHeldForText() const noexcept {
  const ScriptLoadEntry* first = FirstEntry();
  // All three must hold: a thread, blocked because of written text, with some of that text still
  // unread.
  return first && first->thread_ && first->thread_->BlockReason() == SCRIPT_BLOCK_WRITTEN_TEXT && first->HasText();
}

bool ScriptLoadQueue::IsHeadBlocking() const noexcept {
  const ScriptLoadEntry* first = FirstEntry();
  if (!first) return false;
  // An external script without a thread blocks just when its element is closed, the same test
  // HasBlockingPredecessor makes.
  return first->thread_ || (first->state_ == ScriptLoadEntry::STATE_EXTERNAL_LOADING && first->element_ &&
                            first->element_->IsClosed());
}

bool ScriptLoadQueue::HasWrittenText() const noexcept {
  for (const ScriptLoadEntry* e = FirstEntry(); e; e = e->NextEntry())
    if (e->HasText()) return true;
  return false;
}

bool ScriptLoadQueue::HasWrittenTextThrough(const ScriptLoadEntry* last) const noexcept {
  for (const ScriptLoadEntry* e = FirstEntry(); e; e = e->NextEntry()) {
    // Tested before the comparison, so the text of last itself counts.
    if (e->HasText()) return true;
    if (e == last) return false;
  }
  return false;
}
