// Variable references: XPathVariableRef reads its value from the provider the
// extensions gave for its name (XPathVariableProvider), once a run, through
// a result sink (XPathResultSink) that fills the entry's value. A provider
// may answer that it is blocked; the evaluation then stops with 2 and the
// next call asks the provider again with the same per-call state. A value is
// always read to its end before it serves as the variable's value. Core
// thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/xml/xml_names.h"
#include "core/xslt/xpath/xpath_node_producer.h"

class XPathNodeRef;
class XPathFunction;

// Where a function or provider delivers its value; one value per run.
class XPathFunctionResult {
 public:
  virtual ~XPathFunctionResult();
  virtual void SetNumber(double number) = 0;
  virtual void SetBoolean(bool value) = 0;
  // The text is copied; length -1 reads to the terminator. 0 or -2.
  [[nodiscard]] virtual Status SetString(const uni_char* text, int32_t length) = 0;
  // ordered: the nodes come in document order. 0 or -2.
  [[nodiscard]] virtual Status BeginNodeSet(bool ordered) = 0;
  // Takes the handle's reference. *stop: 0 go on, 1 return XPATH_CALL_MORE
  // now, 2 no node-set is wanted.
  [[nodiscard]] virtual Status AddNode(XPathNodeRef* node, int32_t* stop) = 0;
};

// Result kind bits of providers and functions.
inline constexpr uint32_t XPATH_RESULT_NUMBER = 1;
inline constexpr uint32_t XPATH_RESULT_BOOLEAN = 2;
inline constexpr uint32_t XPATH_RESULT_STRING = 4;
inline constexpr uint32_t XPATH_RESULT_NODE_SET = 8;
// Provider flags.
inline constexpr uint32_t XPATH_PROVIDER_MAY_BLOCK = 0x1;

class XPathVariableProvider {
 public:
  virtual ~XPathVariableProvider();
  // The kind bits the value may have (15: any).
  virtual uint32_t ResultType(const uint32_t* argument_kinds, int32_t count) = 0;
  virtual uint32_t Flags() = 0;
  // XPATH_CALL_DONE, MORE (call again), BLOCKED, FAILED or NO_MEMORY; the
  // state slot keeps what the provider needs across calls of one run.
  virtual Status Read(XPathFunctionResult* result, void* extension_data,
                      XPathSlotObject** state) = 0;
};

// What a compilation asks of its caller for names it does not know itself.
class XPathExtensions {
 public:
  virtual ~XPathExtensions();
  // STATUS_OK with the function, STATUS_ERROR when unknown, -2.
  [[nodiscard]] virtual Status FindFunction(Own<XPathFunction>* out,
                                            const XmlNsName& name) noexcept = 0;
  // STATUS_OK with the provider, STATUS_ERROR when unknown, -2.
  [[nodiscard]] virtual Status FindVariable(Own<XPathVariableProvider>* out,
                                            const XmlNsName& name) noexcept = 0;
};

// One variable name of an expression, shared by its references: the
// provider and the slots of its value (read state, provider state, value).
class XPathVariableEntry {
 public:
  // Copies the name; raises -2.
  XPathVariableEntry(XPathCompileContext* context, const XmlNsName& name,
                     Own<XPathVariableProvider> provider);
  ~XPathVariableEntry();

  // The whole value, read once a run; raises 2 while the provider is
  // blocked, -1 when it fails, -2.
  XPathValue* Read(XPathEvalFrame* context, uint32_t start, uint32_t end);

  const XmlNsName& Name() const noexcept { return name_; }
  XPathVariableProvider* Provider() const noexcept { return provider_.get(); }
  Own<XPathVariableEntry> next;

 private:
  XmlNsName name_;
  Own<XPathVariableProvider> provider_;
  uint32_t state_;
  uint32_t call_;
  uint32_t value_;
};

// The sink of a provider's or function's value: into a value, or into a
// node list (stopping after each node when asked).
class XPathResultSink final : public XPathFunctionResult {
 public:
  XPathResultSink(XPathEvalFrame* frame, XPathValue* value, XPathNodeList* list,
                  bool stop_after_each) noexcept
      : frame_(frame), value_(value), list_(list), stop_after_each_(stop_after_each) {}
  void SetNumber(double number) override;
  void SetBoolean(bool value) override;
  [[nodiscard]] Status SetString(const uni_char* text, int32_t length) override;
  [[nodiscard]] Status BeginNodeSet(bool ordered) override;
  [[nodiscard]] Status AddNode(XPathNodeRef* node, int32_t* stop) override;

  bool Ordered() const noexcept { return ordered_; }
  bool KindError() const noexcept { return kind_error_; }
  int32_t AnnouncedKind() const noexcept { return announced_; }

 private:
  XPathEvalFrame* frame_;
  XPathValue* value_;
  XPathNodeList* list_;
  bool stop_after_each_;
  bool ordered_ = false;
  bool kind_error_ = false;
  int32_t announced_ = 0;
};

class XPathVariableRef final : public XPathExprNode {
 public:
  XPathVariableRef(XPathCompileContext* context, XPathVariableEntry* entry) noexcept;
  // Known only when it runs.
  int32_t ResultKind() const noexcept override { return XPATH_KIND_UNKNOWN; }
  uint32_t GetFlags() const noexcept override;
  int32_t DynamicResultKind(XPathEvalFrame* context, bool first) override;
  XPathValue* EvaluateToValue(XPathEvalFrame* context, bool first) override;
  // The producer face: the value's nodes; a value of another kind fails
  // with "expected node-set, got %s".
  Own<XPathNodeProducer> TakeProducer() override;

 private:
  XPathVariableEntry* entry_;
  uint32_t index_;
  uint32_t record_;
};

// The kind of a value (node kinds are node-sets).
int32_t XPathKindOfValue(const XPathValue* value) noexcept;
