/*
 * Fills variable values from their providers and hands them to expressions as a value or as a
 * stream of nodes. A reference or its producer calls XPathVariableEntry::Read, which runs the
 * provider against a result sink until it is done, sorts what came unordered and marks the value
 * read. Later reads in the same context return that value without asking the provider. The
 * compiled objects keep slot numbers, while the value, the provider's state and each walk's index
 * live in the context, so they outlast a blocked read.
 */
#include "core/xslt/xpath/xpath_variable_ref.h"

#include "core/base/status/raise.h"
#include "core/base/strings/uni_cstring.h"
#include "core/xslt/xpath/xpath_node_ref.h"
#include "core/xslt/xpath/xpath_node_set.h"

XPathFunctionResult::~XPathFunctionResult() = default;
XPathVariableProvider::~XPathVariableProvider() = default;
XPathExtensions::~XPathExtensions() = default;

int32_t XPathKindOfValue(const XPathValue* value) noexcept {
  switch (value->kind) {
    case XPathValue::NUMBER:
    case XPathValue::BOOLEAN:
    case XPathValue::STRING:
      // Returned unchanged, so these three constants must have the same numbers as their
      // XPATH_KIND_ counterparts.
      return value->kind;
    default:
      return XPATH_KIND_NODE_SET;
  }
}

// The sink.

void XPathResultSink::SetNumber(double number) {
  // Noted before the check, so the announced kind is known even when there is no value to take it.
  announced_ = XPATH_KIND_NUMBER;
  if (!value_) {
    kind_error_ = true;
    return;
  }
  value_->ClearPayload(frame_);
  value_->kind = XPathValue::NUMBER;
  value_->number = number;
}

void XPathResultSink::SetBoolean(bool boolean) {
  announced_ = XPATH_KIND_BOOLEAN;
  if (!value_) {
    kind_error_ = true;
    return;
  }
  value_->ClearPayload(frame_);
  value_->kind = XPathValue::BOOLEAN;
  value_->boolean = boolean;
}

Status XPathResultSink::SetString(const uni_char* text, int32_t length) {
  announced_ = XPATH_KIND_STRING;
  if (!value_) {
    kind_error_ = true;
    return STATUS_OK;
  }
  value_->ClearPayload(frame_);
  return RecoveryFrame::Run([&] {
    value_->text = XPathStrDup(text ? text : u"", length);
    // Measured on the copy because length may be -1; a terminator inside the given text also ends
    // the count there.
    value_->text_length = static_cast<int32_t>(UniStrLen(value_->text));
    value_->kind = XPathValue::STRING;
  });
}

Status XPathResultSink::BeginNodeSet(bool ordered) {
  ordered_ = ordered;
  announced_ = XPATH_KIND_NODE_SET;
  // A sink over a list has no value to prepare. A set already begun keeps its nodes, so a provider
  // called again may begin again and add to it.
  if (!value_ || value_->kind == XPathValue::NODE_SET) return STATUS_OK;
  value_->ClearPayload(frame_);
  value_->set = new (std::nothrow) XPathNodeSet;
  if (!value_->set) return STATUS_NO_MEMORY;
  value_->kind = XPathValue::NODE_SET;
  return STATUS_OK;
}

Status XPathResultSink::AddNode(XPathNodeRef* node, int32_t* stop) {
  *stop = stop_after_each_ ? 1 : 0;
  const Status status = RecoveryFrame::Run([&] {
    XPathNodeItem* item = XPathNodeItem::Acquire(frame_, false);
    // Append and Add may raise; the guard then gives back the item. It is popped before the normal
    // release below, or the item could be released twice.
    auto release = OnRaise([&] { item->Release(frame_); });
    item->CopyFrom(node->Item());
    // The list wins over the value. With neither a list nor a value holding nodes, as after
    // SetNumber, the node is dropped and the provider is told 2.
    if (list_) {
      list_->Append(frame_, item);
    } else if (value_ && value_->kind == XPathValue::NODE_SET) {
      value_->set->Add(frame_, item);
    } else if (value_ && value_->kind == XPathValue::NODE_LIST) {
      value_->list->Append(frame_, item);
    } else {
      *stop = 2;
    }
    release.Pop();
    item->Release(frame_);
  });
  // Outside the recovery frame, so the handle's reference is used up on failure too.
  node->DecRef();
  return status;
}

// Entries.

XPathVariableEntry::XPathVariableEntry(XPathCompileContext* context, const XmlNsName& name,
                                       Own<XPathVariableProvider> provider)
    : provider_(std::move(provider)),
      state_(context->Reserve(XPATH_SLOT_INTEGER)),
      call_(context->Reserve(XPATH_SLOT_PROVIDER_STATE)),
      value_(context->Reserve(XPATH_SLOT_VALUE)) {
  name_.SetOrRaise(name);
}

// The move empties the dying entry's own next, so its destructor finds nothing left to walk.
XPathVariableEntry::~XPathVariableEntry() {
  // A long list is freed in a loop, not by recursion.
  while (next) next = std::move(next->next);
}

namespace {
constexpr uint32_t VALUE_READ = 1;
constexpr uint32_t VALUE_ORDERED = 4;
}  // namespace

XPathValue* XPathVariableEntry::Read(XPathEvalFrame* context, uint32_t start, uint32_t end) {
  uint32_t& state = context->Integer(state_);
  XPathValue*& value = context->Value(value_);
  // Without a value the state word means nothing yet, so a leftover read mark must not count.
  if (!value) state = 0;
  if (state & VALUE_READ) return value;
  if (!value) value = context->state->NewValue(XPathValue::NONE);
  XPathSlotObject*& call = context->state->provider_states[call_];
  // Made anew for each Read: after a block, an earlier ordered answer is forgotten unless the
  // provider begins the set again, and the nodes are then sorted.
  XPathResultSink sink(context, value, nullptr, false);
  for (;;) {
    const Status status = provider_->Read(&sink, context->state->extension_data, &call);
    if (status == XPATH_CALL_DONE) break;
    // Asked to call again: the value is read on to its end, so a part of it
    // never serves as the whole.
    if (status == XPATH_CALL_MORE) continue;
    // The provider state and the partial value stay in their slots, and the read mark stays unset,
    // so the next Read carries on from here.
    if (status == XPATH_CALL_BLOCKED) RaiseFailure(STATUS_XPATH_BLOCKED);
    delete call;
    call = nullptr;
    value->ClearPayload(context);
    if (status == XPATH_CALL_FAILED)
      context->state->RaiseError("failure to read variable value", start, end, 0);
    RaiseNoMemory();
  }
  delete call;
  call = nullptr;
  // A provider that set nothing gave the empty node-set.
  if (value->kind == XPathValue::NONE) {
    value->set = new (std::nothrow) XPathNodeSet;
    if (!value->set) RaiseNoMemory();
    value->kind = XPathValue::NODE_SET;
  }
  // Conversions read the first node as the first in document order.
  if (!sink.Ordered() && value->kind == XPathValue::NODE_SET) value->set->Sort(context);
  if (!sink.Ordered() && value->kind == XPathValue::NODE_LIST) value->list->Sort();
  // Set last, so a raise in the steps above never lets an unfinished value pass as read.
  state = VALUE_READ | VALUE_ORDERED;
  return value;
}

// References.

namespace {

// The nodes of a variable's value in the order it holds them; the wrappers
// above sort them and drop duplicates when asked.
class XPathVariableProducer final : public XPathNodeProducer {
 public:
  XPathVariableProducer(XPathVariableEntry* entry, uint32_t index, uint32_t record, uint32_t start,
                        uint32_t end) noexcept
      : entry_(entry), index_(index), record_(record), start_(start), end_(end) {}
  int32_t Reset(XPathEvalFrame* context, bool) override {
    // Only the walk starts over; the value stays, so a second pass does not ask the provider
    // again.
    context->Integer(index_) = 0;
    context->Position(record_).Clear();
    return 0;
  }
  XPathNodeItem* Next(XPathEvalFrame* context) override {
    XPathValue* value = entry_->Read(context, start_, end_);
    uint32_t& index = context->Integer(index_);
    XPathNodeItem* item = nullptr;
    if (value->kind == XPathValue::NODE_SET) {
      if (index < value->set->Count()) item = value->set->At(index);
    } else if (value->kind == XPathValue::NODE_LIST) {
      if (index < value->list->Count()) item = value->list->At(index);
    } else if (value->kind == XPathValue::NODE) {
      if (index == 0) item = value->item;
    } else {
      context->state->RaiseError("expected node-set, got %s", start_, end_, value->kind);
    }
    // The index stays put at the end: with two nodes it goes 0, 1, 2, and further calls at 2 keep
    // returning null.
    if (!item) return nullptr;
    ++index;
    // The caller gets a reference of its own, and the value keeps the one it holds.
    item->AddRef();
    return item;
  }
  uint32_t GetFlags() const noexcept override {
    return XPATH_PRODUCES_RUNTIME_FACE |
           ((entry_->Provider()->Flags() & XPATH_PROVIDER_MAY_BLOCK) ? XPATH_PRODUCES_MAY_BLOCK
                                                                     : 0);
  }
  int32_t RecordSlot() const noexcept override { return static_cast<int32_t>(record_); }

 private:
  XPathVariableEntry* entry_;
  uint32_t index_;
  uint32_t record_;
  uint32_t start_;
  uint32_t end_;
};

}  // namespace

// Each reference reserves its own index and position, so two uses of one variable walk the shared
// value independently.
XPathVariableRef::XPathVariableRef(XPathCompileContext* context, XPathVariableEntry* entry) noexcept
    : entry_(entry),
      index_(context->Reserve(XPATH_SLOT_INTEGER)),
      record_(context->Reserve(XPATH_SLOT_POSITION)) {}

uint32_t XPathVariableRef::GetFlags() const noexcept {
  uint32_t flags = XPATH_EXPR_COSTLY_PATH | XPATH_EXPR_RUNTIME | XPATH_EXPR_NODE_SET;
  if (entry_->Provider()->Flags() & XPATH_PROVIDER_MAY_BLOCK) flags |= XPATH_EXPR_MAY_BLOCK;
  return flags;
}

// This reads the whole value to learn its kind, so it can block or fail like an evaluation; a
// later evaluation reuses the result.
int32_t XPathVariableRef::DynamicResultKind(XPathEvalFrame* context, bool) {
  return XPathKindOfValue(entry_->Read(context, start, end));
}

XPathValue* XPathVariableRef::EvaluateToValue(XPathEvalFrame* context, bool) {
  XPathValue* value = entry_->Read(context, start, end);
  // The slot keeps its reference for later reads. The value is shared with them, so a change made
  // through this pointer would show there too.
  context->state->AddRef(value);
  return value;
}

Own<XPathNodeProducer> XPathVariableRef::TakeProducer() {
  // The producer borrows the entry and uses this reference's slots, so the entry must outlive it,
  // and two producers from one reference would move the same index.
  Own<XPathNodeProducer> producer =
      MakeOwn<XPathVariableProducer>(entry_, index_, record_, start, end);
  if (!producer) RaiseNoMemory();
  return producer;
}
