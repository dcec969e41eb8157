/*
 * Runs small command programs as scripts and parses a toy page around them, to drive a
 * ScriptLoadQueue and the document's pending scripts without a script engine. Load posts a
 * Continue, and Pump then runs tasks, reports finished scripts, delivers sources and continues the
 * parse until a round changes nothing. Parse builds the tree and hands each script to MeetScript;
 * Execute carries out a program's commands, whose written text returns through the queue to Parse.
 * The chain of open elements, the page position and the restart count are shared by nested parses,
 * so a restart in an inner one must stop the outer ones too.
 */
#include "core/doctree/testing/fake_script_runner.h"

#include <algorithm>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"

namespace doctree_testing {

namespace {

// The end of the balanced text that starts after an opening parenthesis at
// `from`; npos when it does not close.
size_t MatchParenthesis(std::u16string_view text, size_t from) {
  // The depth starts at 1 for the parenthesis already passed. In "w(a(b)c)" with from 2, the inner
  // pair goes to 2 and back to 1, and the answer is 7, the last parenthesis.
  int32_t depth = 1;
  for (size_t i = from; i < text.size(); ++i) {
    if (text[i] == '(') ++depth;
    if (text[i] == ')' && --depth == 0) return i;
  }
  return std::u16string_view::npos;
}

// The position must not lie past the end, as the unsigned difference would wrap round; the callers
// here pass one within the text.
bool StartsWith(std::u16string_view text, size_t at, std::u16string_view prefix) {
  return text.size() - at >= prefix.size() && text.substr(at, prefix.size()) == prefix;
}

// The "</s>" that closes the "<s>" whose content starts at `from`.
size_t FindScriptEnd(std::u16string_view text, size_t from) {
  // Scripts nest, because a script may write another: in "w(<s>c</s>)</s>" the inner pair is
  // passed over and the last tag is the answer.
  int32_t depth = 1;
  for (size_t i = from; i < text.size(); ++i) {
    if (StartsWith(text, i, u"<s>")) {
      ++depth;
      // With the loop's own step this passes the three characters of the tag.
      i += 2;
    } else if (StartsWith(text, i, u"</s>") && --depth == 0) {
      return i;
    }
  }
  return std::u16string_view::npos;
}

// One byte comes out for each unit, with '?' for anything beyond ASCII.
std::string Narrow(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

}  // namespace

// Splits a program into commands parted by semicolons: "w(a);c" gives two. Empty text is a valid
// program of no commands, and a semicolon at the end is accepted. After a false answer the list
// may still hold the commands read before the bad one, so it must not be used.
bool ParseFakeCommands(std::u16string_view text, std::vector<FakeCommand>* out) {
  out->clear();
  size_t i = 0;
  while (i < text.size()) {
    FakeCommand command;
    command.op = static_cast<char>(text[i]);
    switch (text[i]) {
      case 'c':
      case 's':
      case 'f':
        ++i;
        break;
      case 'w':
      case 'l':
      case 'i':
      case 'x':
      case 'r': {
        if (i + 1 >= text.size() || text[i + 1] != '(') return false;
        const size_t close = MatchParenthesis(text, i + 2);
        if (close == std::u16string_view::npos) return false;
        // For "w(ab)" at i = 0, close is 4, so the argument is the two characters from 2 on, and i
        // moves to 5.
        command.argument = std::u16string(text.substr(i + 2, close - i - 2));
        i = close + 1;
        break;
      }
      default:
        return false;
    }
    out->push_back(std::move(command));
    if (i < text.size()) {
      // Only a semicolon or the end may follow a command: "cs" is refused.
      if (text[i] != ';') return false;
      ++i;
    }
  }
  return true;
}

// Tasks and their queue.

ScriptTaskQueue* FakeTask::Scheduler() const noexcept { return scheduler_; }

// Follows the chain of interrupted threads, so an interrupter of an interrupter counts as well. A
// task does not count as interrupting itself.
bool FakeTask::InterruptsThread(const ScriptTask* other) const noexcept {
  for (const FakeTask* t = interrupted_; t; t = t->interrupted_)
    if (t == other) return true;
  return false;
}

FakeTaskQueue::~FakeTaskQueue() = default;

// The records have room made at once, so that an allocation sweep over a
// page with a few scripts meets only the code under test.
FakeTaskQueue::FakeTaskQueue(FakeCommandSink* sink) : sink_(sink) {
  tasks_.reserve(64);
  running_.reserve(64);
  blocks_.reserve(256);
}

Status FakeTaskQueue::AddTask(Own<ScriptTask>* task, ScriptTask* interrupted) {
  // Refused before the task is released, so it stays with the caller, as it does when memory runs
  // out below.
  if (refuse_ > 0) {
    --refuse_;
    return STATUS_ERROR;
  }
  // A thread the fake cannot record stays the caller's, as a scheduler
  // short of memory would answer.
  try {
    // Room is made in both lists before the release: neither adding the task here nor pushing it
    // in Run has to allocate afterwards, so no exception can lose it. One running entry for each
    // task is enough, as a task is not started while it already runs.
    tasks_.reserve(tasks_.size() + 1);
    running_.reserve(tasks_.size() + 1);
  } catch (const std::bad_alloc&) {
    return STATUS_NO_MEMORY;
  }
  FakeTask* fake = static_cast<FakeTask*>(task->release());
  tasks_.emplace_back(fake);
  fake->scheduler_ = this;
  fake->id_ = next_id_++;
  fake->interrupted_ = static_cast<FakeTask*>(interrupted);
  // An interrupter of the thread running right now runs at once, inside that thread's command. Any
  // other new task waits for RunReady. The answer is SCRIPT_QUEUED even when the task has already
  // ended here.
  if (interrupted && !running_.empty() && running_.back() == interrupted) Run(fake);
  return SCRIPT_QUEUED;
}

Status FakeTaskQueue::Block(ScriptTask* task, int32_t reason) {
  // A task that blocks itself still finishes its current command; the loop in Run then stops at
  // its next check. A reason of 0 means not blocked.
  static_cast<FakeTask*>(task)->block_reason_ = reason;
  try {
    blocks_.push_back(reason);
  } catch (const std::bad_alloc&) {
    // Only the record of the reason is lost.
  }
  return STATUS_OK;
}

Status FakeTaskQueue::Unblock(ScriptTask* task, int32_t /*reason*/) {
  // Clears the block whatever its reason was. The task is not run from here but by the next
  // RunReady.
  static_cast<FakeTask*>(task)->block_reason_ = 0;
  return STATUS_OK;
}

Status FakeTaskQueue::Cancel(ScriptTask* task) {
  FakeTask* fake = static_cast<FakeTask*>(task);
  // A task that has ended is left alone, so its listeners do not hear of a second end.
  if (!fake->ended_) End(fake, SCRIPT_THREAD_CANCELLED);
  return STATUS_OK;
}

// A task may start only if it is alive, not blocked, not already on the stack of running tasks and
// not interrupted by a live task. The stack check keeps a nested RunReady from entering a task
// again in the middle of a command.
bool FakeTaskQueue::MayRun(const FakeTask* task) const {
  if (task->ended_ || task->block_reason_ != 0) return false;
  if (std::find(running_.begin(), running_.end(), task) != running_.end()) return false;
  for (const Own<FakeTask>& other : tasks_)
    if (!other->ended_ && other->interrupted_ == task) return false;
  return true;
}

// Runs commands until the task ends, blocks, fails, is held by an interrupter or has none left.
// Called again later, it goes on with the next command.
void FakeTaskQueue::Run(FakeTask* task) {
  const std::vector<FakeCommand>& commands = task->program_->commands;
  running_.push_back(task);
  max_depth_ = std::max(max_depth_, Depth());
  bool failed = false;
  while (!task->ended_ && task->block_reason_ == 0 && task->next_ < commands.size()) {
    // The index moves on before the command runs, so a command that blocks the task is not
    // repeated when it resumes.
    const FakeCommand& command = commands[task->next_++];
    if (!sink_->Execute(task, command)) {
      failed = true;
      break;
    }
    // An interrupting thread that is still alive holds this one.
    bool held = false;
    // Looked up anew after every command, since the command may have added the interrupting task.
    for (const Own<FakeTask>& other : tasks_)
      if (!other->ended_ && other->interrupted_ == task) held = true;
    if (held) break;
  }
  // Must come before the test below: MayRun refuses a task that is still on the stack.
  running_.pop_back();
  // A command may have cancelled its own task, and then End has already told the listeners.
  if (task->ended_) return;
  if (failed)
    End(task, SCRIPT_THREAD_FAILED);
  else if (task->block_reason_ == 0 && task->next_ >= commands.size() && MayRun(task))
    End(task, SCRIPT_THREAD_COMPLETED);
}

void FakeTaskQueue::End(FakeTask* task, int32_t code) {
  // Set before the listeners are told, so a Cancel from one of them finds the task ended and does
  // not come back in here.
  task->ended_ = true;
  while (ListItem* listener = task->Listeners()->First()) {
    // Unlinked before the signal, because the listener may do anything in it, its own deletion
    // included. The loop reads the head of the list again each time instead of keeping a next
    // pointer.
    listener->Unlink();
    static_cast<ScriptTaskListener*>(listener)->Signal(code).Ignore();
  }
}

bool FakeTaskQueue::RunReady() {
  bool ran = false;
  // Goes by index and reads the size each time, as a running task can add others and move the
  // vector's storage. Tasks added on the way are met in the same pass.
  for (size_t i = 0; i < tasks_.size(); ++i) {
    FakeTask* task = tasks_[i].get();
    if (MayRun(task)) {
      Run(task);
      ran = true;
    }
  }
  return ran;
}

// Blocked and held tasks count as live too, which keeps Continue from finishing the document while
// a script still waits.
int32_t FakeTaskQueue::LiveCount() const {
  int32_t count = 0;
  for (const Own<FakeTask>& task : tasks_)
    if (!task->ended_) ++count;
  return count;
}

// The script environment.

FakeDomEnv::FakeDomEnv(FakeCommandSink* sink) : scheduler_(sink) {
  kinds_.reserve(64);
  finished_.reserve(64);
}

Status FakeDomEnv::Compile(MarkupNode* /*element*/, std::u16string_view text, const char* kind,
                           Own<ScriptProgram>* program) {
  Own<FakeProgram> made = MakeOwn<FakeProgram>();
  if (!made) return STATUS_NO_MEMORY;
  // Out of memory is a compiler's answer, not an exception.
  try {
    // The kind is noted before parsing, so programs that do not compile are recorded as well.
    kinds_.emplace_back(kind);
    if (!ParseFakeCommands(text, &made->commands)) {
      ++compile_errors_;
      // A syntax error is no failing status: the caller gets STATUS_OK with *program left as it
      // was, and the error is counted.
      return STATUS_OK;
    }
  } catch (const std::bad_alloc&) {
    return STATUS_NO_MEMORY;
  }
  *program = std::move(made);
  return STATUS_OK;
}

// Reads a stored program: the four characters "NFP1" and then the commands, one byte a character,
// so "NFP1c" holds the single command c. Bad data answers STATUS_OK without a program and is
// counted, just as Compile treats a syntax error.
Status FakeDomEnv::LoadProgram(MarkupNode* /*element*/, const uint8_t* data, size_t length,
                               Own<ScriptProgram>* program) {
  static constexpr char kMagic[] = "NFP1";
  constexpr size_t kMagicLength = sizeof kMagic - 1;
  Own<FakeProgram> made = MakeOwn<FakeProgram>();
  if (!made) return STATUS_NO_MEMORY;
  try {
    std::u16string text;
    for (size_t i = kMagicLength; i < length; ++i) text.push_back(static_cast<char16_t>(data[i]));
    // The length is tested first, so data shorter than the mark is not read past its end.
    if (length < kMagicLength || std::string_view(reinterpret_cast<const char*>(data), kMagicLength) != kMagic ||
        !ParseFakeCommands(text, &made->commands)) {
      ++refused_programs_;
      return STATUS_OK;
    }
  } catch (const std::bad_alloc&) {
    return STATUS_NO_MEMORY;
  }
  *program = std::move(made);
  return STATUS_OK;
}

Status FakeDomEnv::Protect(MarkupNode* /*element*/) {
  // Only a balance is kept, not the elements: it is back at 0 when each Protect has had its
  // Unprotect.
  ++protected_;
  return STATUS_OK;
}

void FakeDomEnv::Unprotect(MarkupNode* /*element*/) noexcept { --protected_; }

Status FakeDomEnv::CreateTask(Own<ScriptProgram> program, Own<ScriptTask>* task) {
  // The cast relies on the program having been made by Compile or LoadProgram of this class.
  Own<FakeProgram> fake(static_cast<FakeProgram*>(program.release()));
  *task = MakeOwn<FakeTask>(std::move(fake));
  return *task ? STATUS_OK : STATUS_NO_MEMORY;
}

Status FakeDomEnv::AfterScript(MarkupNode* element, ScriptTask* /*task*/) {
  try {
    // The element is only noted here; Pump tells the document's queue of it later, outside the
    // call that ended the script.
    finished_.push_back(element);
  } catch (const std::bad_alloc&) {
    return STATUS_NO_MEMORY;
  }
  return SCRIPT_NOTHING_RUNS;
}

// The document.

FakeScriptDocument::FakeScriptDocument() : env_(this) {
  root_ = MarkupNode::Create();
  // The root is the bottom of the chain of open elements, and new nodes go under the chain's last
  // entry.
  open_.push_back(root_);
  state_.GetScriptLoadQueue()->SetHost(this);
  state_.SetScriptQueueHost(this);
}

FakeScriptDocument::~FakeScriptDocument() {
  // The queue's entries refer to elements, so they go before the tree does.
  Queue()->DeleteAll();
  DeleteTree();
}

// May be called again, as the root is set to null. The chain is cleared because its pointers would
// outlive their nodes.
void FakeScriptDocument::DeleteTree() {
  if (root_) MarkupNode::DeleteSubtree(root_);
  root_ = nullptr;
  open_.clear();
}

MarkupNode* FakeScriptDocument::NewNode(int32_t type) {
  MarkupNode* node = MarkupNode::Create();
  if (!node) return nullptr;
  if (type != NODE_TYPE_TEXT) node->SetType(type);
  // A node parsed past a script that is still pending is provisional, as that script may yet write
  // text before it. Dump marks such nodes with '?' and CountProvisional counts them.
  if (state_.HasPendingScripts() && !state_.IsQueueRunning()) node->SetOrigin(NODE_ORIGIN_DEFERRED_EVENTS);
  node->AppendTo(open_.back());
  return node;
}

void FakeScriptDocument::AddText(std::u16string_view text) {
  if (text.empty()) return;
  MarkupNode* node = NewNode(NODE_TYPE_TEXT);
  if (!node) return;
  // The origin NewNode chose is put back after InitText, so that a provisional text stays
  // provisional.
  const int32_t origin = node->Origin();
  if (node->InitText(text.data(), static_cast<int32_t>(text.size()), false, false).IsError()) {
    node->Detach();
    MarkupNode::DeleteSubtree(node);
    return;
  }
  node->SetOrigin(origin);
}

bool FakeScriptDocument::HasEntry(const MarkupNode* element) const {
  for (const ScriptLoadEntry* e = state_.GetScriptLoadQueue()->FirstEntry(); e; e = e->NextEntry())
    if (e->Element() == element) return true;
  return false;
}

// Decides how a script met by the parser is run and whether the parse must stop behind it. Scripts
// of the page that are external, or that stand behind a pending one, go to the document's queue
// and the parse goes on; all others go through the script-load queue.
FakeScriptDocument::Step FakeScriptDocument::MeetScript(MarkupNode* element, std::u16string_view source,
                                                        bool external) {
  // Kept by element because the script may run much later, when RunQueuedScript or LoadOne needs
  // its text again.
  script_text_[element] = std::u16string(source);
  // Only page text can be parsed again from an offset: scripts in written
  // text load and run through the script-load queue, holding the parse.
  const bool page = in_page_parse_;
  // An inline script behind a pending script must wait as well, or it would run out of document
  // order.
  const bool queueing = page && state_.HasPendingScripts() && !state_.IsQueueRunning();
  if ((external && page) || queueing) {
    state_.EnqueueScript(element, static_cast<int32_t>(parse_offset_), !external).Ignore();
    if (external) loads_.push_back(element);
    return Step::kGoOn;
  }
  Queue()->AddScriptElement(element, external, nullptr).Ignore();
  if (external) {
    loads_.push_back(element);
    // The entry lasts while the script is outstanding, so finding it means the source has not run
    // yet and the parse must wait.
    return HasEntry(element) ? Step::kBlocked : Step::kGoOn;
  }
  const Status ran = Queue()->RunInlineScript(element, source, true);
  // A script that finished inside the call has no entry left and does not hold the parse, even
  // though the answer was SCRIPT_QUEUED.
  return ran == SCRIPT_QUEUED && HasEntry(element) ? Step::kBlocked : Step::kGoOn;
}

FakeScriptDocument::Step FakeScriptDocument::Parse(std::u16string_view text, bool more, size_t* consumed) {
  // Continue sets this flag for one call. It is cleared at once, so that a parse of written text
  // started by a script in here does not take itself for the page's.
  const bool page = parsing_page_;
  parsing_page_ = false;
  const bool outer_page = in_page_parse_;
  in_page_parse_ = page;
  const size_t base = page_position_;
  // Compared at the end: a changed count means that ReopenAt was called meanwhile and the rest of
  // this text must not be parsed.
  const int32_t generation = restarts_;
  size_t i = 0;
  Step step = Step::kGoOn;
  while (i < text.size() && step == Step::kGoOn) {
    if (text[i] != '<') {
      size_t end = text.find(u'<', i);
      if (end == std::u16string_view::npos) end = text.size();
      AddText(text.substr(i, end - i));
      i = end;
      continue;
    }
    if (StartsWith(text, i, u"<s>")) {
      const size_t end = FindScriptEnd(text, i + 3);
      if (end == std::u16string_view::npos) {
        // With more text to come, the parse stops in front of the unclosed tag and leaves it
        // unconsumed, to be met again whole. Without more, the rest of the text becomes plain
        // text.
        if (more) break;
        AddText(text.substr(i));
        i = text.size();
        continue;
      }
      const std::u16string_view source = text.substr(i + 3, end - i - 3);
      // Moves behind the closing tag before the script is met, so the offset noted below is where
      // the parse would start again. In "ab<s>c</s>d" the content ends at 6, i becomes 10, and 10
      // is the position of "d".
      i = end + 4;
      MarkupNode* element = NewNode(HTML_ELEMENT_SCRIPT);
      if (!element) continue;
      element->SetClosed(true);
      // Written text has no offsets of its own in the page, so a script in it gets the page's
      // current position.
      parse_offset_ = page ? base + i : page_position_;
      step = MeetScript(element, source, false);
      continue;
    }
    if (StartsWith(text, i, u"<x:")) {
      const size_t end = text.find(u'>', i);
      if (end == std::u16string_view::npos) {
        if (more) break;
        AddText(text.substr(i));
        i = text.size();
        continue;
      }
      const std::string name = Narrow(text.substr(i + 3, end - i - 3));
      i = end + 1;
      MarkupNode* element = NewNode(HTML_ELEMENT_SCRIPT);
      if (!element) continue;
      element->SetClosed(true);
      external_name_[element] = name;
      parse_offset_ = page ? base + i : page_position_;
      // A name without a source gives an empty text, as the index operator adds an empty entry for
      // it.
      step = MeetScript(element, sources_[name], true);
      continue;
    }
    if (StartsWith(text, i, u"<d>")) {
      if (MarkupNode* element = NewNode(HTML_ELEMENT_DIV)) open_.push_back(element);
      i += 3;
      continue;
    }
    if (StartsWith(text, i, u"</d>")) {
      // The last entry stays, so a closing tag too many is dropped and nodes still have a parent.
      if (open_.size() > 1) open_.pop_back();
      i += 4;
      continue;
    }
    // Any other tag is text. The search starts one character on, or it would find this same '<'
    // and the loop would not advance: "<b>x<d>" gives the text "<b>x".
    size_t end = text.find(u'<', i + 1);
    if (end == std::u16string_view::npos) end = text.size();
    AddText(text.substr(i, end - i));
    i = end;
  }
  in_page_parse_ = outer_page;
  // After a restart inside the parse the caller stops: the page parse
  // starts again where the restart put it.
  *consumed = i;
  return restarts_ == generation ? step : Step::kBlocked;
}

void FakeScriptDocument::Load(std::u16string_view page) {
  page_ = std::u16string(page);
  page_position_ = 0;
  continue_posted_ = true;
  Pump();
}

// Goes on with the parse as far as scripts allow, written text before the page's own, and finishes
// the document when nothing is outstanding.
void FakeScriptDocument::Continue() {
  if (finished_) return;
  ScriptLoadQueue* queue = Queue();
  if (stop_loading_) {
    if (queue->CancelAll() == STATUS_NO_MEMORY) state_.SetOutOfMemory();
    // Stopping drops the rest of the page; Finish follows below even if scripts or loads were
    // outstanding.
    page_position_ = page_.size();
  }
  while (!queue->IsHeadWaiting() && (queue->HasWrittenText() || page_position_ < page_.size())) {
    if (queue->HasWrittenText() && state_.IsQueueRunning()) {
      // What the running queue's scripts wrote goes where they stand.
      if (state_.ResumeAfterScript(false).IsError()) break;
      // Text left after the resume cannot be parsed yet; going round again would only repeat the
      // same attempt.
      if (queue->HasWrittenText()) break;
    } else if (queue->HasWrittenText()) {
      bool more = false;
      size_t consumed = 0;
      Status given_back;
      const Step step = ParseQueueText(ScriptLoadQueue::SOURCE_INLINE, false, &more, &consumed, &given_back);
      if (given_back == STATUS_NO_MEMORY) state_.SetOutOfMemory();
      if (step == Step::kBlocked) break;
      // Nothing was taken and nothing more is to come, so another round could make no progress.
      if (consumed == 0 && !more) break;
    } else {
      queue->SetSourceKind(ScriptLoadQueue::SOURCE_INLINE);
      size_t consumed = 0;
      parsing_page_ = true;
      const size_t at = page_position_;
      const Step step = Parse(std::u16string_view(page_).substr(at), false, &consumed);
      // A position that changed during the parse was set by ReopenAt and is kept. Otherwise it
      // moves on by what was consumed: from 10, with 5 taken, to 15.
      if (page_position_ == at) page_position_ += consumed;
      if (step == Step::kBlocked) break;
    }
  }
  // The page being read is not enough: written text, queue entries, pending scripts, awaited
  // sources and live tasks can each still change the tree.
  const bool complete = page_position_ >= page_.size() && !queue->HasWrittenText() && queue->IsIdle() &&
                        !state_.HasPendingScripts() && loads_.empty() && env_.Tasks()->LiveCount() == 0;
  if (complete || stop_loading_) Finish();
}

void FakeScriptDocument::Finish() {
  // Reached from a later Continue or after a stop as well, but the end of parsing is told only
  // once.
  if (finished_) return;
  state_.DropQueue();
  Queue()->OnParsingFinished();
  loads_.clear();
  finished_ = true;
}

void FakeScriptDocument::LoadOne(MarkupNode* element) {
  // An external script without an entry is one the document's queue holds, so that queue is told
  // of the load. One with an entry is run through the script-load queue; an element that fits
  // neither case is passed over.
  if (external_name_.count(element) && !HasEntry(element)) {
    if (state_.ScriptLoaded(element) == STATUS_NO_MEMORY) state_.SetOutOfMemory();
  } else if (HasEntry(element)) {
    // Registered with the script-load queue: its source runs as loaded.
    const bool parsed = external_name_.count(element) != 0;
    // The source of a script from markup is found by its name; a script inserted by the x command
    // has its text under the element itself.
    const std::u16string source = parsed ? sources_[external_name_[element]] : script_text_[element];
    Queue()->RunInlineScript(element, source, parsed).Ignore();
  }
}

void FakeScriptDocument::LoadSources() {
  // The list is taken over first, since running a script can add new loads to it. Those wait for
  // the pump or the next call.
  std::vector<MarkupNode*> loads = std::move(loads_);
  loads_.clear();
  for (MarkupNode* element : loads) LoadOne(element);
  Pump();
}

// The event loop: repeats its steps until a whole round does nothing. The limit on rounds ends the
// loop for a page that does not settle.
void FakeScriptDocument::Pump() {
  for (int32_t round = 0; round < 1000000; ++round) {
    bool acted = env_.Tasks()->RunReady();
    if (!env_.Finished().empty()) {
      // Taken over before the loop, as ScriptFinished can run further scripts that add to the same
      // list.
      std::vector<MarkupNode*> finished = std::move(env_.Finished());
      env_.Finished().clear();
      for (MarkupNode* element : finished) {
        PendingScript* head = state_.FirstPendingScript();
        // Only the head of a running queue is reported; any other finished script did not come
        // from that queue.
        if (state_.IsQueueRunning() && head && head->element == element) state_.ScriptFinished().Ignore();
      }
      acted = true;
    }
    if (!hold_sources_ && !loads_.empty()) {
      // One source a round, so the tasks it starts run before the next one arrives. With
      // hold_sources_ set, sources wait until LoadSources.
      MarkupNode* element = loads_.front();
      loads_.erase(loads_.begin());
      LoadOne(element);
      acted = true;
    }
    if (continue_posted_) {
      // Cleared before the call, so that a Continue posted during it is kept for the next round.
      continue_posted_ = false;
      Continue();
      acted = true;
    }
    if (!acted) break;
  }
}

Status FakeScriptDocument::ParseWrittenTextNow() {
  // While the document's queue runs, written text belongs at its script and not at the end of the
  // parse. Every error is answered as STATUS_ERROR.
  if (state_.IsQueueRunning()) return state_.ResumeAfterScript(false).IsError() ? STATUS_ERROR : STATUS_OK;
  if (!Queue()->HasWrittenText()) return STATUS_OK;
  bool more = false;
  size_t consumed = 0;
  Status given_back;
  // Parsed as though more were to come, so a tag the script has only half written stays in the
  // buffer until the rest follows.
  ParseQueueText(ScriptLoadQueue::SOURCE_GENERATED, true, &more, &consumed, &given_back);
  return given_back;
}

FakeScriptDocument::Step FakeScriptDocument::ParseQueueText(int32_t source_kind, bool always_more, bool* more,
                                                            size_t* consumed, Status* given_back) {
  ScriptLoadQueue* queue = Queue();
  int32_t length = 0;
  const uni_char* text = queue->GetWrittenText(&length, more);
  // A copy: scripts the parse runs may write into the same buffer.
  const std::u16string copy(text ? text : u"", text ? static_cast<size_t>(length) : 0);
  queue->SetSourceKind(source_kind);
  // Only what the parse consumed is taken off the buffer afterwards; an unclosed tag stays for the
  // next call.
  const Step step = Parse(copy, always_more || *more, consumed);
  bool need_more = false;
  *given_back = queue->ConsumeWrittenText(static_cast<int32_t>(*consumed), &need_more);
  return step;
}

Status FakeScriptDocument::ParseWrittenText(MarkupNode* parent, const uni_char* text, int32_t length, bool more,
                                            int32_t* consumed, MarkupNode** stands_in) {
  // The outermost call builds the chain down to the parent; text written
  // while it parses goes on where that parse stands.
  std::vector<MarkupNode*> saved;
  const bool outermost = resume_depth_ == 0;
  if (outermost) {
    saved = std::move(open_);
    open_.clear();
    // Inserting at the front while walking up gives the chain from the root down, with the parent
    // last, where new nodes are appended.
    for (MarkupNode* node = parent; node; node = node->ParentNode()) open_.insert(open_.begin(), node);
  }
  const std::u16string copy(text, static_cast<size_t>(length));
  size_t taken = 0;
  const int32_t generation = restarts_;
  ++resume_depth_;
  const Step step = Parse(copy, more, &taken);
  --resume_depth_;
  *consumed = static_cast<int32_t>(taken);
  *stands_in = open_.empty() ? nullptr : open_.back();
  // After a restart the chain was rebuilt for the new position, and the saved one may hold deleted
  // elements, so it is dropped.
  if (outermost && restarts_ == generation) open_ = std::move(saved);
  return step == Step::kBlocked ? Status{-4092} : STATUS_OK;
}

Status FakeScriptDocument::DispatchLoadEvent(MarkupNode* element, ScriptTask* /*task*/) {
  // An event that was put off is not counted here; HandleEvent counts it if it is delivered later.
  if (!DeferProvisionalEvent(element, EVENT_TYPE_LOAD)) ++load_events_;
  return STATUS_OK;
}

Status FakeScriptDocument::HandleEvent(MarkupNode* /*node*/, int32_t event_type) {
  if (event_type == EVENT_TYPE_LOAD) ++load_events_;
  return STATUS_OK;
}

Status FakeScriptDocument::AddToNamedIndex(MarkupNode* node) {
  indexed_.push_back(node);
  return STATUS_OK;
}

Status FakeScriptDocument::RunQueuedScript(MarkupNode* element, bool external) {
  const std::u16string source =
      external && external_name_.count(element) ? sources_[external_name_[element]] : script_text_[element];
  const Status ran = Queue()->RunInlineScript(element, source, true);
  if (ran.IsError()) return ran;
  // Tells the document's queue whether to wait: SCRIPT_QUEUED only while the script's entry
  // remains, otherwise the next script can go ahead.
  return ran == SCRIPT_QUEUED && HasEntry(element) ? SCRIPT_QUEUED : SCRIPT_NOTHING_RUNS;
}

bool FakeScriptDocument::HasExternalSource(MarkupNode* element) {
  return external_name_.count(element) != 0 || inserted_external_.count(element) != 0;
}

Status FakeScriptDocument::ReopenAt(int32_t source_offset) {
  // Makes every Parse now on the stack answer kBlocked, so that none goes on with text from before
  // the restart.
  ++restarts_;
  page_position_ = std::min(static_cast<size_t>(source_offset), page_.size());
  return STATUS_OK;
}

Status FakeScriptDocument::RebuildCascadeChain(MarkupNode* element) {
  open_.clear();
  for (MarkupNode* node = element; node; node = node->ParentNode()) open_.insert(open_.begin(), node);
  // A null element leaves the root alone as the open chain.
  if (open_.empty()) open_.push_back(root_);
  return STATUS_OK;
}

// Clears the pointers the document keeps into the subtree before deleting it: open elements,
// awaited loads, finished scripts and indexed nodes.
void FakeScriptDocument::RemoveSubtree(MarkupNode* node) {
  for (size_t i = 0; i < open_.size(); ++i) {
    if (node->IsAncestorOf(open_[i])) {
      // Everything deeper in the chain lies within the removed subtree as well, so the chain is
      // cut at the first match.
      open_.resize(i);
      break;
    }
  }
  if (open_.empty()) open_.push_back(root_);
  auto inside = [node](const MarkupNode* other) { return node->IsAncestorOf(other); };
  loads_.erase(std::remove_if(loads_.begin(), loads_.end(), inside), loads_.end());
  std::vector<MarkupNode*>& finished = env_.Finished();
  finished.erase(std::remove_if(finished.begin(), finished.end(), inside), finished.end());
  indexed_.erase(std::remove_if(indexed_.begin(), indexed_.end(), inside), indexed_.end());
  node->Detach();
  MarkupNode::DeleteSubtree(node);
}

// Carries out the commands that act on the queue alone; l differs from w only in the flag given to
// Write. Only running out of memory fails a write or a close, so other errors let the script go
// on. Any other letter, f among them, answers false, which ends the thread as failed.
bool RunQueueCommand(ScriptLoadQueue* queue, FakeTask* task, const FakeCommand& command) {
  switch (command.op) {
    case 'w':
    case 'l':
      return queue->Write(task, command.argument, command.op == 'l') != STATUS_NO_MEMORY;
    case 'c':
      return queue->Close(task) != STATUS_NO_MEMORY;
    case 's':
      queue->RequestStop(task);
      return true;
    default:
      return false;
  }
}

bool FakeScriptDocument::Execute(FakeTask* task, const FakeCommand& command) {
  ScriptLoadQueue* queue = Queue();
  switch (command.op) {
    case 'i':
    case 'x': {
      // Inserted scripts go at the end of the document, made by a script.
      MarkupNode* element = MarkupNode::Create();
      if (!element) return false;
      element->SetType(HTML_ELEMENT_SCRIPT);
      // Marks the element as made by a script, which also keeps Dump from showing it among the
      // page's own scripts.
      element->SetOrigin(NODE_ORIGIN_SCRIPT);
      element->SetClosed(true);
      element->AppendTo(root_);
      script_text_[element] = command.argument;
      const bool external = command.op == 'x';
      if (external) inserted_external_.insert(element);
      // The queue must know the element before its text is run or its load is awaited, as LoadOne
      // looks for the entry.
      if (queue->AddScriptElement(element, external, task) == STATUS_NO_MEMORY) return false;
      if (external) {
        loads_.push_back(element);
        return true;
      }
      // Inline text runs through the queue at once; an external script has returned above and is
      // run by LoadOne when its source arrives.
      return !queue->RunInlineScript(element, command.argument, false).IsError();
    }
    default:
      return RunQueueCommand(queue, task, command);
  }
}

namespace {

// Writes the tree back in the page's own notation: "a<d>b</d><s>c</s>" gives "a<d>b</d>[s]". A '?'
// before a node marks it provisional, and "[x]" stands for a script with an external source.
void DumpNode(const MarkupNode* node, const std::map<const MarkupNode*, std::string>& external, std::string* out) {
  for (const MarkupNode* child = node->FirstChildNode(); child; child = child->NextSiblingNode()) {
    if (child->Origin() == NODE_ORIGIN_DEFERRED_EVENTS) out->push_back('?');
    if (child->IsText()) {
      out->append(Narrow(std::u16string_view(child->GetTextData() ? child->GetTextData() : u"",
                                             static_cast<size_t>(child->GetOwnTextLength()))));
    } else if (child->Type() == HTML_ELEMENT_DIV) {
      out->append("<d>");
      DumpNode(child, external, out);
      out->append("</d>");
    } else if (child->Type() == HTML_ELEMENT_SCRIPT && child->Origin() != NODE_ORIGIN_SCRIPT) {
      out->append(external.count(child) ? "[x]" : "[s]");
    }
  }
}

}  // namespace

std::string FakeScriptDocument::Dump() const {
  std::string out;
  if (root_) DumpNode(root_, external_name_, &out);
  return out;
}

int32_t FakeScriptDocument::CountProvisional() const {
  int32_t count = 0;
  // Walks the whole tree in order, so nodes at any depth count, unlike a walk over the root's
  // children.
  for (const TreeNode* node = root_; node; node = node->Next())
    if (static_cast<const MarkupNode*>(node)->Origin() == NODE_ORIGIN_DEFERRED_EVENTS) ++count;
  return count;
}

}  // namespace doctree_testing
