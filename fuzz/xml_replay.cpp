// Random trees replayed into a sink that skips, stops and pauses at
// elements the input picks: the events equal a walk of the tree made here,
// and every paused replay finishes through the queue's continue message.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/base/messages/message_queue.h"
#include "core/base/messages/message_router.h"
#include "core/xml/serialize/xml_tree_replayer.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/xml_tree_bytes.h"

namespace {

using xml_tree_double::Node;

// Keeps both bytes of each UTF-16 unit, low byte first, so two texts give the same string only if
// they are equal: U+20AC becomes the bytes AC 20. A lone surrogate or a control passes through
// unchanged, where a real conversion might fail or merge them.
std::string Narrow(const uni_char* text, int32_t length) {
  std::string out;
  for (int32_t i = 0; i < length; ++i) {
    out.push_back(static_cast<char>(text[i] & 0xFF));
    out.push_back(static_cast<char>(text[i] >> 8));
  }
  return out;
}
std::string Narrow(const std::u16string& text) { return Narrow(text.c_str(), static_cast<int32_t>(text.size())); }

// Elements are named by ordinal, counted from 0 in the order they start, so -1 matches none. Bit n
// of pauses asks for a pause at the end of element n.
struct Choices {
  int64_t skip = -1;
  int64_t stop = -1;
  uint32_t pauses = 0;
  // The bound must come first: shifting a 32-bit value by 32 or more is undefined, and a tree can
  // have more elements than that.
  bool Pauses(int64_t ordinal) const { return ordinal < 32 && (pauses >> ordinal) & 1; }
};

class Sink : public XmlContentSink {
 public:
  explicit Sink(const Choices& choices) : XmlContentSink(nullptr), choices_(choices) {}
  Status StartEntity(const XmlUrl&, const XmlDeclInfo*, bool) override { return Log("doc"); }
  Status StartElement(const XmlQName& name, bool top, bool* skip) override {
    const int64_t ordinal = started_++;
    // EndElement is not told which element ends, so the open ordinals are kept as a stack. A
    // skipped element must get its end call too, or later ends would pop the wrong ordinal.
    open_.push_back(ordinal);
    *skip = ordinal == choices_.skip;
    return Log("<" + Narrow(name.local, name.local_length) + (top ? "*" : ""));
  }
  Status Attribute(const XmlTokenAttribute& attribute, const uni_char* value, int32_t length, bool, bool) override {
    return Log("@" + Narrow(attribute.name.local, attribute.name.local_length) + "=" + Narrow(value, length));
  }
  Status EndAttributes() override { return Log(">"); }
  Status Characters(CharactersKind kind, const uni_char* text, int32_t length) override {
    // The kind is logged as its number, which Expect writes as a literal: 0 for text, 1 for
    // all-whitespace text, 2 for CDATA.
    return Log(std::to_string(kind) + Narrow(text, length));
  }
  Status ProcessingInstruction(const uni_char* target, int32_t target_length, const uni_char* data,
                               int32_t data_length) override {
    return Log("?" + Narrow(target, target_length) + " " + Narrow(data, data_length));
  }
  Status EndElement(bool* suspend, bool* stop) override {
    const int64_t ordinal = open_.back();
    open_.pop_back();
    *suspend = choices_.Pauses(ordinal);
    *stop = ordinal == choices_.stop;
    return Log("</");
  }
  void SetResumeHandle(XmlReaderResume* resume) override { handle = resume; }
  Status EndEntity() override { return Log("end"); }

  Status Log(const std::string& line) {
    events.push_back(line);
    return STATUS_OK;
  }
  std::vector<std::string> events;
  XmlReaderResume* handle = nullptr;

 private:
  // Held by reference, so the choices must outlive the sink.
  const Choices& choices_;
  std::vector<int64_t> open_;
  int64_t started_ = 0;
};

// True for an empty text as well, which Expect therefore logs as kind 1.
bool IsAllWhitespace(const std::u16string& text) {
  for (char16_t c : text)
    if (!(c == ' ' || c == '\t' || c == '\n' || c == '\r')) return false;
  return true;
}

// The events a parse of the tree gives, with the same choices. Answers
// false once the stop element has ended.
bool Expect(const Node* node, bool top, const Choices& choices, int64_t* started, std::vector<std::string>* out) {
  switch (node->kind) {
    case XmlTreeCursor::KIND_ELEMENT: {
      // Elements below a skipped one are not visited and take no ordinal, which matches the sink
      // counting only the starts it receives.
      const int64_t ordinal = (*started)++;
      out->push_back("<" + Narrow(node->local) + (top ? "*" : ""));
      if (ordinal != choices.skip) {
        for (const auto& attribute : node->attributes)
          out->push_back("@" + Narrow(attribute.local) + "=" + Narrow(attribute.value));
        out->push_back(">");
        for (const auto& child : node->children)
          if (!Expect(child.get(), false, choices, started, out)) return false;
      }
      out->push_back("</");
      // A false return unwinds through the ancestors without writing their ends. With stop at 1
      // and element 1 directly inside the root, the list finishes at the child's "</".
      return ordinal != choices.stop;
    }
    case XmlTreeCursor::KIND_TEXT:
      out->push_back((IsAllWhitespace(node->text) ? "1" : "0") + Narrow(node->text));
      return true;
    case XmlTreeCursor::KIND_CDATA:
      out->push_back("2" + Narrow(node->text));
      return true;
    case XmlTreeCursor::KIND_PROCESSING_INSTRUCTION:
      out->push_back("?" + Narrow(node->target) + " " + Narrow(node->text));
      return true;
    default:
      return true;
  }
}

class Completion : public XmlTreeCompletion {
 public:
  void TreeProcessed(int32_t result) override {
    ++count;
    last = result;
  }
  int count = 0;
  int32_t last = -1;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  Choices choices;
  // A byte from 0x80 up means no skip; below that, 0x13 gives 19 % 16 = 3, the fourth element
  // started.
  choices.skip = data[0] < 0x80 ? data[0] % 16 : -1;
  choices.stop = data[1] < 0x80 ? data[1] % 16 : -1;
  choices.pauses = data[2] | (static_cast<uint32_t>(data[3]) << 8);
  Node document;
  fuzz::XmlTreeBytes(data + 4, size - 4).Build(&document);

  std::vector<std::string> expected = {"doc"};
  int64_t started = 0;
  // Build adds the root element before it reads any byte, so front() exists even for a four-byte
  // input.
  if (Expect(document.children.front().get(), true, choices, &started, &expected)) expected.push_back("end");

  MessageQueue queue;
  MessageRouter router(&queue);
  Sink sink(choices);
  Completion completion;
  Own<XmlTreeReplayer> replayer;
  fuzz::Check(XmlTreeReplayer::Create(&replayer, &sink) == STATUS_OK);
  fuzz::Check(replayer->ReplayNode(&router, nullptr, MakeOwn<xml_tree_double::Cursor>(&document), &completion) ==
              STATUS_OK);
  int pauses = 0;
  // Resuming alone is not enough: the queue has to be drained for the replay to go on, and it may
  // then pause again at a later element.
  while (replayer->IsWaiting()) {
    fuzz::Check(completion.count == 0 && sink.handle != nullptr);
    sink.handle->Resume(XmlReaderResume::RESUME_CONTINUE);
    while (queue.DispatchNext(queue.NowMs())) {
    }
    // Only 16 pause bits are filled and each element ends once, so 64 is never reached by a replay
    // that makes progress.
    fuzz::Check(++pauses <= 64);
  }
  // A replay ended by the stop element must also report RESULT_DONE, and exactly once.
  fuzz::Check(completion.count == 1 && completion.last == XmlTreeCompletion::RESULT_DONE);
  fuzz::Check(!replayer->IsRunning());
  fuzz::Check(sink.events == expected);
  return 0;
}
