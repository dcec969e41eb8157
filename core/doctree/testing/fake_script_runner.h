// A fake script runner and a small document over it, for the queue tests,
// the script_write fuzz target and benchmarks.
//
// A script is a command list, commands separated by ';':
//   w(text)  document.write      l(text)  document.writeln
//   c        document.close      s        the window's stop
//   f        the script fails (its remaining commands are skipped)
//   i(cmds)  inserts an inline script element with those commands
//   x(cmds)  inserts an external script element; its source loads when
//            the document is pumped
//   r(text)  the document's content replaced by the markup (a sink that
//            has a markup document; others fail the script)
// Text in parentheses must be balanced. A list that does not parse is a
// compile error.
//
// The document's markup, in page text and written text alike:
//   <s>cmds</s>   an inline script (nested <s> pairs balance)
//   <x:name>      an external script whose source was given by name
//   <d> and </d>  an element that opens and closes
//   anything else text
// The document runs every queued script thread, posted continue and load in
// Pump() until nothing is left; Dump() writes the tree.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/memory/own.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/doctree/scripts/script_load_queue.h"
#include "core/doctree/scripts/script_queue.h"

class MarkupNode;

namespace doctree_testing {

struct FakeCommand {
  char op = 0;
  std::u16string argument;
};

// Null (and false) when the text is no command list.
bool ParseFakeCommands(std::u16string_view text, std::vector<FakeCommand>* out);

class FakeTask;

// The commands on the script-load queue alone (w, l, c, s; f fails): false
// when the script fails, and for every other command.
bool RunQueueCommand(ScriptLoadQueue* queue, FakeTask* task, const FakeCommand& command);

class FakeProgram : public ScriptProgram {
 public:
  std::vector<FakeCommand> commands;
};

class FakeTaskQueue;

class FakeTask : public ScriptTask {
 public:
  explicit FakeTask(Own<FakeProgram> program) : program_(std::move(program)) {}
  ScriptTaskQueue* Scheduler() const noexcept override;
  bool InterruptsThread(const ScriptTask* other) const noexcept override;
  bool IsBlocked() const noexcept override { return block_reason_ != 0; }
  int32_t BlockReason() const noexcept override { return block_reason_; }
  void SetTaskFlags(uint32_t flags) noexcept override { flags_ |= flags; }
  uint32_t Flags() const noexcept { return flags_; }
  bool Ended() const noexcept { return ended_; }
  int32_t Id() const noexcept { return id_; }

 private:
  friend class FakeTaskQueue;

  Own<FakeProgram> program_;
  size_t next_ = 0;
  int32_t block_reason_ = 0;
  uint32_t flags_ = 0;
  bool ended_ = false;
  int32_t id_ = 0;
  FakeTaskQueue* scheduler_ = nullptr;
  FakeTask* interrupted_ = nullptr;
};

// What a running command does.
class FakeCommandSink {
 public:
  virtual ~FakeCommandSink() = default;
  // False fails the script.
  virtual bool Execute(FakeTask* task, const FakeCommand& command) = 0;
};

// Runs threads one at a time. A thread that interrupts the running one runs
// at once, nested in it; others wait for Pump. A thread does not run while
// one that interrupted it is alive.
class FakeTaskQueue : public ScriptTaskQueue {
 public:
  explicit FakeTaskQueue(FakeCommandSink* sink);
  ~FakeTaskQueue() override;

  Status AddTask(Own<ScriptTask>* task, ScriptTask* interrupted) override;
  Status Block(ScriptTask* task, int32_t reason) override;
  Status Unblock(ScriptTask* task, int32_t reason) override;
  Status Cancel(ScriptTask* task) override;

  // Runs every thread that may run; true when one did.
  bool RunReady();
  // Threads handed over and not ended.
  int32_t LiveCount() const;
  // Refuses the next n hand-overs (an answer other than 3).
  void RefuseNext(int32_t n) { refuse_ = n; }
  // Block reasons given, in order.
  const std::vector<int32_t>& Blocks() const { return blocks_; }
  int32_t Depth() const { return static_cast<int32_t>(running_.size()); }
  int32_t MaxDepth() const { return max_depth_; }

 private:
  void Run(FakeTask* task);
  void End(FakeTask* task, int32_t code);
  bool MayRun(const FakeTask* task) const;
  void Collect();

  FakeCommandSink* sink_;
  std::vector<Own<FakeTask>> tasks_;
  std::vector<FakeTask*> running_;
  std::vector<int32_t> blocks_;
  int32_t refuse_ = 0;
  int32_t next_id_ = 1;
  int32_t max_depth_ = 0;
};

class FakeDomEnv : public DomEnv {
 public:
  explicit FakeDomEnv(FakeCommandSink* sink);
  Status Compile(MarkupNode* element, std::u16string_view text, const char* kind,
                 Own<ScriptProgram>* program) override;
  // A program's data is "NFP1" and a command list; anything else does not
  // verify.
  Status LoadProgram(MarkupNode* element, const uint8_t* data, size_t length,
                     Own<ScriptProgram>* program) override;
  Status Protect(MarkupNode* element) override;
  void Unprotect(MarkupNode* element) noexcept override;
  Status CreateTask(Own<ScriptProgram> program, Own<ScriptTask>* task) override;
  ScriptTaskQueue* Scheduler() noexcept override { return &scheduler_; }
  Status AfterScript(MarkupNode* element, ScriptTask* task) override;
  Status OnPluginCreated(MarkupNode* element) override {
    plugins_created_.push_back(element);
    return STATUS_OK;
  }
  const std::vector<MarkupNode*>& PluginsCreated() const { return plugins_created_; }

  FakeTaskQueue* Tasks() { return &scheduler_; }
  int32_t CompileErrors() const { return compile_errors_; }
  int32_t RefusedPrograms() const { return refused_programs_; }
  int32_t Protected() const { return protected_; }
  // The kind texts of the compiles, in order.
  const std::vector<std::string>& Kinds() const { return kinds_; }
  // Elements whose script ended, in order.
  std::vector<MarkupNode*>& Finished() { return finished_; }

 private:
  FakeTaskQueue scheduler_;
  int32_t compile_errors_ = 0;
  int32_t refused_programs_ = 0;
  int32_t protected_ = 0;
  std::vector<std::string> kinds_;
  std::vector<MarkupNode*> finished_;
  std::vector<MarkupNode*> plugins_created_;
};

// A document whose page text is given whole; the fake markup above.
class FakeScriptDocument : public ScriptLoadHost, public ScriptQueueHost, public FakeCommandSink {
 public:
  FakeScriptDocument();
  ~FakeScriptDocument() override;

  // The source of <x:name>.
  void SetSource(const std::string& name, std::u16string_view commands) {
    sources_[name] = commands;
  }
  // External sources wait for LoadSources instead of loading in Pump.
  void HoldSources(bool hold) { hold_sources_ = hold; }
  // Parses the page, then pumps.
  void Load(std::u16string_view page);
  void Pump();
  // Loads every held source.
  void LoadSources();

  // Text in document order, elements as "<d>...</d>", scripts as "[s]" or
  // "[x]", provisional nodes with a '?' before them.
  std::string Dump() const;
  int32_t CountProvisional() const;
  MarkupDocState* State() { return &state_; }
  ScriptLoadQueue* Queue() { return state_.GetScriptLoadQueue(); }
  FakeDomEnv* Env() { return &env_; }
  MarkupNode* Root() { return root_; }
  bool StopLoadingCalled() const { return stop_loading_; }
  bool Finished() const { return finished_; }
  int32_t LoadEvents() const { return load_events_; }
  int32_t Restarts() const { return restarts_; }
  // The named-element index: nodes in the order they were indexed.
  const std::vector<MarkupNode*>& Indexed() const { return indexed_; }
  // Scripting off: no environment.
  void DisableScripting() { scripting_ = false; }

  // ScriptLoadHost
  DomEnv* ScriptEnvironment() noexcept override { return scripting_ ? &env_ : nullptr; }
  Status ParseWrittenTextNow() override;
  void PostContinue() override { continue_posted_ = true; }
  void PostNavigationDataArrived() override { continue_posted_ = true; }
  Status DispatchLoadEvent(MarkupNode* element, ScriptTask* task) override;
  // The load ends at the next continue.
  void StopLoading() override {
    stop_loading_ = true;
    continue_posted_ = true;
  }
  void CheckLoadEnded() override {}
  void EndScriptOpenedPhase() override {}

  // ScriptQueueHost
  Status RunQueuedScript(MarkupNode* element, bool external) override;
  bool HasExternalSource(MarkupNode* element) override;
  Status SetUpPresentation() override { return STATUS_OK; }
  Status PostDataArrived() override {
    continue_posted_ = true;
    return STATUS_OK;
  }
  Status HandleEvent(MarkupNode* node, int32_t event_type) override;
  bool HasScriptEnvironment() override { return scripting_; }
  Status AddToNamedIndex(MarkupNode* node) override;
  Status ReopenAt(int32_t source_offset) override;
  Status RebuildCascadeChain(MarkupNode* element) override;
  Status ParseWrittenText(MarkupNode* parent, const uni_char* text, int32_t length, bool more,
                          int32_t* consumed, MarkupNode** stands_in) override;
  void DiscardInteractiveDocument() override {}
  void RemoveSubtree(MarkupNode* node) override;

  // FakeCommandSink
  bool Execute(FakeTask* task, const FakeCommand& command) override;

 private:
  enum class Step { kGoOn, kBlocked };

  // Parses under the open elements; kBlocked when a script holds the parse
  // (consumed then ends after it).
  Step Parse(std::u16string_view text, bool more, size_t* consumed);
  Step MeetScript(MarkupNode* element, std::u16string_view source, bool external);
  // Takes the queue's written text, parses it, gives back what it took.
  Step ParseQueueText(int32_t source_kind, bool always_more, bool* more, size_t* consumed,
                      Status* given_back);
  MarkupNode* NewNode(int32_t type);
  void AddText(std::u16string_view text);
  bool HasEntry(const MarkupNode* element) const;
  // The parse of page and written text, as the markup document does it.
  void Continue();
  void Finish();
  void DeleteTree();
  void LoadOne(MarkupNode* element);

  MarkupDocState state_;
  FakeDomEnv env_;
  MarkupNode* root_ = nullptr;
  std::vector<MarkupNode*> open_;
  std::u16string page_;
  size_t page_position_ = 0;
  bool continue_posted_ = false;
  bool stop_loading_ = false;
  bool finished_ = false;
  bool hold_sources_ = false;
  bool scripting_ = true;
  int32_t load_events_ = 0;
  int32_t restarts_ = 0;
  std::map<std::string, std::u16string> sources_;
  std::map<const MarkupNode*, std::u16string> script_text_;
  std::map<const MarkupNode*, std::string> external_name_;
  std::vector<MarkupNode*> loads_;
  std::set<const MarkupNode*> inserted_external_;
  // Where the page parse stands for a script met now.
  size_t parse_offset_ = 0;
  bool parsing_page_ = false;
  bool in_page_parse_ = false;
  int32_t resume_depth_ = 0;
  std::vector<MarkupNode*> indexed_;
};

}  // namespace doctree_testing
