// Random pages of scripts that write, insert, close, stop and fail, through
// the fake script runner: every document finishes with nothing provisional,
// nothing queued, no thread alive and the budget back; and, but for stops
// and a chain's later external scripts (which run after their writer), the
// tree holds every written text in place, in order, exactly once, as a
// model that runs each script where it stands says.
#include <cstdint>
#include <string>
#include <vector>

#include "core/doctree/testing/fake_script_runner.h"
#include "fuzz/markup_fuzz.h"

namespace {

using doctree_testing::FakeScriptDocument;

// Hands out the input a byte at a time. Past the end it returns 0 instead of reading on, so the
// generator needs no length checks: a count taken there is 0 and the recursion runs dry.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return position_ < size_ ? data_[position_++] : 0; }
  bool AtEnd() const { return position_ >= size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};

// Declared ahead because items hold commands and commands hold items; the vectors may name the
// type before it is complete.
struct Command;

// A piece of markup. The kind says which field counts: id for kText, source for kExternal,
// commands for kScript; kOpen and kClose use none of them.
struct Item {
  enum Kind { kText, kScript, kExternal, kOpen, kClose } kind = kText;
  int32_t id = 0;
  char source = 'a';
  std::vector<Command> commands;
};

// One step of a script. Ops w and l use items, i and x use commands, and the other ops use neither
// list.
struct Command {
  char op = 'c';
  std::vector<Item> items;
  std::vector<Command> commands;
};

// Bounds the recursion of the generator. Items at depth 27 can still hold a script with commands
// at 28, whose w takes items at 29; there a script choice turns into text.
constexpr int32_t kMaxDepth = 28;
constexpr const char kSources[] = "abc";

// Builds random trees from the reader's bytes. One generator serves the sources and the page, so
// next_id_ runs on across them and no two text items share an id; a misplaced or repeated text
// then shows up in the dump.
class Generator {
 public:
  explicit Generator(Reader* reader) : reader_(reader) {}
  // The first source that external scripts may name.
  void SetFirstSource(int32_t first) { first_source_ = first; }

  std::vector<Item> Items(int32_t depth) {
    std::vector<Item> items;
    // Depth 0 is the page itself, which asks for at least one item; it still comes out empty when
    // the sources have used up the input.
    const int32_t count = reader_->Byte() % 4 + (depth == 0 ? 1 : 0);
    for (int32_t n = 0; n < count && !reader_->AtEnd(); ++n) {
      Item item;
      switch (reader_->Byte() % 8) {
        case 3:
          if (depth < kMaxDepth) {
            item.kind = Item::kScript;
            item.commands = Commands(depth + 1);
            break;
          }
          [[fallthrough]];
        case 0:
        case 1:
        case 2:
          item.kind = Item::kText;
          item.id = next_id_++;
          break;
        case 4:
          // A source names only later sources, so none runs itself.
          if (first_source_ < 3) {
            item.kind = Item::kExternal;
            // With first_source_ at 1 the remainder is 0 or 1, which gives b or c. The test above
            // also keeps the divisor from being 0.
            item.source = kSources[first_source_ + reader_->Byte() % (3 - first_source_)];
            break;
          }
          item.kind = Item::kText;
          item.id = next_id_++;
          break;
        case 5:
          item.kind = Item::kOpen;
          break;
        default:
          item.kind = Item::kClose;
          break;
      }
      items.push_back(std::move(item));
    }
    return items;
  }

  std::vector<Command> Commands(int32_t depth) {
    std::vector<Command> commands;
    const int32_t count = reader_->Byte() % 4;
    for (int32_t n = 0; n < count && !reader_->AtEnd(); ++n) {
      Command command;
      // The repeated w makes writing three times as likely as any other op.
      static const char kOps[] = "wwwlcsfix";
      command.op = kOps[reader_->Byte() % 9];
      if (command.op == 'w' || command.op == 'l') command.items = Items(depth + 1);
      // At the depth limit i and x keep an empty command list, which ends the nesting.
      if ((command.op == 'i' || command.op == 'x') && depth < kMaxDepth) command.commands = Commands(depth + 1);
      commands.push_back(std::move(command));
    }
    return commands;
  }

 private:
  Reader* reader_;
  int32_t next_id_ = 0;
  int32_t first_source_ = 0;
};

// The two overloads call each other, so this one is declared first.
std::string Write(const std::vector<Item>& items);

// Turns commands into script text, joined by semicolons: a w holding text 0, followed by c,
// becomes "w({0});c".
std::string Write(const std::vector<Command>& commands) {
  std::string out;
  for (size_t i = 0; i < commands.size(); ++i) {
    if (i) out += ';';
    const Command& command = commands[i];
    out += command.op;
    if (command.op == 'w' || command.op == 'l') out += "(" + Write(command.items) + ")";
    if (command.op == 'i' || command.op == 'x') out += "(" + Write(command.commands) + ")";
  }
  return out;
}

std::string Write(const std::vector<Item>& items) {
  std::string out;
  for (const Item& item : items) {
    switch (item.kind) {
      case Item::kText:
        out += "{" + std::to_string(item.id) + "}";
        break;
      case Item::kScript:
        out += "<s>" + Write(item.commands) + "</s>";
        break;
      case Item::kExternal:
        out += std::string("<x:") + item.source + ">";
        break;
      case Item::kOpen:
        out += "<d>";
        break;
      case Item::kClose:
        out += "</d>";
        break;
    }
  }
  return out;
}

// Each script runs where it stands and its text is parsed at once.
class Model {
 public:
  explicit Model(const std::vector<Command>* sources) : sources_(sources) {}

  // Closes what is still open at the end, as the finished tree does: an open item and text 0 give
  // "<d>{0}</d>". It works on a copy, so out_ stays as it was.
  std::string Result() {
    std::string out = out_;
    for (int32_t i = 0; i < open_; ++i) out += "</d>";
    return out;
  }
  // Once cleared, the flag stays cleared, and the text gathered so far is no longer a prediction
  // to compare with.
  bool Ordered() const { return ordered_; }

  struct Chain {
    bool has_external = false;
  };

  // A null chain means page level: each item there gets a fresh chain, so an external inserted by
  // one page script doesn't affect the next. Items written by a script share the chain of their
  // writer.
  void Items(const std::vector<Item>& items, Chain* chain) {
    for (const Item& item : items) {
      Chain own;
      Chain* run_in = chain ? chain : &own;
      switch (item.kind) {
        case Item::kText:
          out_ += "{" + std::to_string(item.id) + "}";
          break;
        case Item::kScript:
          out_ += "[s]";
          Run(item.commands, run_in);
          break;
        case Item::kExternal:
          out_ += "[x]";
          // Written by a chain's script, it counts as the chain's external.
          if (chain) chain->has_external = true;
          Run(sources_[item.source - 'a'], run_in);
          break;
        case Item::kOpen:
          out_ += "<d>";
          ++open_;
          break;
        case Item::kClose:
          // A close with nothing open leaves no trace in the tree, so it is dropped and the count
          // never falls below 0.
          if (open_ > 0) {
            out_ += "</d>";
            --open_;
          }
          break;
      }
    }
  }

 private:
  // Runs one command list in place, recursing through Items for written markup. Its early exits
  // break out of the loop rather than return, so depth_ is always counted down again.
  void Run(const std::vector<Command>& commands, Chain* chain) {
    if (++depth_ > 200) ordered_ = false;
    for (const Command& command : commands) {
      if (depth_ > 200) break;
      // A failure ends this list only; what was written before it stays, and the caller's list
      // goes on.
      if (command.op == 'f') break;
      if (command.op == 's') ordered_ = false;
      if (command.op == 'w' || command.op == 'l') {
        Items(command.items, chain);
        if (command.op == 'l') out_ += "\n";
      }
      // Once a chain holds an external script, what it inserts runs after
      // it.
      if (command.op == 'i') {
        if (chain->has_external)
          ordered_ = false;
        else
          Run(command.commands, chain);
      }
      if (command.op == 'x') {
        if (chain->has_external) {
          ordered_ = false;
        } else {
          // Set before the nested run, so that an i or x inside the inserted script already sees
          // the external and clears ordered_.
          chain->has_external = true;
          Run(command.commands, chain);
        }
      }
    }
    --depth_;
  }

  // Borrowed array of three lists, indexed by source letter (b is 1); it must outlive the model.
  const std::vector<Command>* sources_;
  std::string out_;
  int32_t open_ = 0;
  int32_t depth_ = 0;
  bool ordered_ = true;
};

// Widening unit by unit is enough, since Write produces only ASCII.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Generates sources, page and delay flag in a fixed order, since all draw on the same bytes. Then
// it loads the written text into the document and compares the tree with the model, which walks
// the generated items and never parses the text.
void Run(Reader* reader) {
  Generator generator(reader);
  std::vector<Command> sources[3];
  for (int32_t i = 0; i < 3; ++i) {
    // Source a may name b and c, b only c, and c none, which rules out cycles and lets the model's
    // recursion end.
    generator.SetFirstSource(i + 1);
    sources[i] = generator.Commands(1);
  }
  generator.SetFirstSource(0);
  const std::vector<Item> page = generator.Items(0);
  const bool delay = reader->Byte() & 1;
  {
    FakeScriptDocument document;
    for (int32_t i = 0; i < 3; ++i) document.SetSource(std::string(1, kSources[i]), Wide(Write(sources[i])));
    document.State()->SetDelayScripts(delay);
    document.Load(Wide(Write(page)));
    if (delay) {
      fuzz::Check(document.State()->RunDelayedScripts().IsOk());
      document.Pump();
    }
    // These checks hold for every page, even one whose order the model can't predict.
    fuzz::Check(document.Finished());
    fuzz::Check(document.CountProvisional() == 0);
    fuzz::Check(document.Queue()->FirstEntry() == nullptr);
    fuzz::Check(!document.State()->HasPendingScripts());
    fuzz::Check(document.Env()->Tasks()->LiveCount() == 0);
    fuzz::Check(document.Env()->Protected() == 0);
    fuzz::Check(document.Queue()->WriteNesting() == 0);
    // A stop asked for by a queued script was carried out.
    fuzz::Check(!document.Queue()->IsStopPending());
    Model model(sources);
    model.Items(page, nullptr);
    if (model.Ordered()) fuzz::Check(document.Dump() == model.Result());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  fuzz::WithMarkupCore([&] {
    fuzz::MarkupBalance balance(XmlNsRegistry::Current());
    Reader reader(data, size);
    Run(&reader);
    // The document is local to Run and already destroyed here, so its own nodes can't upset the
    // balance.
    balance.CheckBack();
  });
  return 0;
}
