// Test support: runs a scanner over the in-memory stack, one piece per run
// (then runs until the end), and records every token as a short text:
//   <a b=v>   <a/>   </a>   T:text   C:comment   D:cdata   ?target data
//   X:declaration data   EOF
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/xml/testing/xml_test_input_stack.h"
#include "core/xml/xml_reader.h"
#include "core/xml/xml_scanner.h"

// ASCII for traces, "?" for the rest.
inline std::string XmlTestNarrow(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// A cut before every unit but the first.
inline std::vector<int32_t> XmlTestEverySplit(size_t length) {
  std::vector<int32_t> splits;
  for (size_t i = 1; i < length; ++i) splits.push_back(static_cast<int32_t>(i));
  return splits;
}

class XmlRecordingSink : public XmlTokenSink {
 public:
  Result HandleToken(XmlToken* token) override {
    tokens.push_back(Describe(*token));
    if (suspend_at == static_cast<int32_t>(tokens.size())) return RESULT_SUSPEND;
    return RESULT_CONTINUE;
  }

  static std::u16string QName(const XmlQName& name) {
    std::u16string text;
    if (name.prefix_length) text.append(name.prefix, static_cast<size_t>(name.prefix_length)).push_back(u':');
    if (name.local) text.append(name.local, static_cast<size_t>(name.local_length));
    return text;
  }

  static std::u16string Text(const XmlToken& token) {
    uni_char* copy = token.CopyText();
    if (!copy) return u"<no memory>";
    auto drop = OnRaise([copy] { CoreFree(copy); });
    std::u16string text(copy, static_cast<size_t>(token.GetTextLength()));
    CoreFree(copy);
    return text;
  }

  static std::u16string Describe(const XmlToken& token) {
    std::u16string out;
    switch (token.Kind()) {
      case XML_TOKEN_START_TAG:
      case XML_TOKEN_EMPTY_TAG:
        out = u"<" + QName(token.Name());
        for (int32_t i = 0; i < token.AttributeCount(); ++i) {
          const XmlTokenAttribute* attribute = token.Attribute(i);
          out += u" " + QName(attribute->name) + u"=" +
                 std::u16string(attribute->value, static_cast<size_t>(attribute->value_length));
        }
        out += token.Kind() == XML_TOKEN_EMPTY_TAG ? u"/>" : u">";
        return out;
      case XML_TOKEN_END_TAG:
        return u"</" + QName(token.Name()) + u">";
      case XML_TOKEN_TEXT:
        return u"T:" + Text(token);
      case XML_TOKEN_COMMENT:
        return u"C:" + Text(token);
      case XML_TOKEN_CDATA:
        return u"D:" + Text(token);
      case XML_TOKEN_PI:
        out = u"?" + QName(token.Name()) + u" " +
              std::u16string(token.Data(), static_cast<size_t>(token.DataLength()));
        for (int32_t i = 0; i < token.AttributeCount(); ++i) {
          const XmlTokenAttribute* attribute = token.Attribute(i);
          out += u" [" + QName(attribute->name) + u"=" +
                 std::u16string(attribute->value, static_cast<size_t>(attribute->value_length)) + u"]";
        }
        return out;
      case XML_TOKEN_XML_DECL:
        return u"X:" + std::u16string(token.Data(), static_cast<size_t>(token.DataLength()));
      case XML_TOKEN_DOCTYPE:
        return u"DOCTYPE";
      case XML_TOKEN_END:
        return u"EOF";
      default:
        return u"?";
    }
  }

  std::vector<std::u16string> tokens;
  int32_t suspend_at = -1;
};

// The tokens with an XML declaration's text left out: written again from
// its values, the declaration may quote them otherwise.
inline std::vector<std::u16string> XmlTestWithoutDeclarationText(std::vector<std::u16string> tokens) {
  for (std::u16string& token : tokens) {
    if (token.rfind(u"X:", 0) == 0) token = u"X:";
  }
  return tokens;
}

// Records every token and hands it on to another reader, as a producer of
// tokens would.
class XmlRelaySink : public XmlRecordingSink {
 public:
  Result HandleToken(XmlToken* token) override {
    XmlRecordingSink::HandleToken(token);
    return next->FeedToken(*token) == STATUS_OK ? RESULT_CONTINUE : RESULT_NO_MEMORY;
  }
  XmlReader* next = nullptr;
};

struct XmlScanOutcome {
  std::vector<std::u16string> tokens;
  // The last run's answer: RUN_ENDED, XML_STATUS_PARSE_ERROR, ...
  Status status = STATUS_OK;
  int32_t error = 0;
  XmlRange range;
  int32_t runs = 0;
};

// setup may declare entities and attributes in the scanner's DTD; external
// entities, when given, may be loaded (those with splits arrive cut up
// too). The run is always for the stack's current source, which gets its
// next part first.
inline XmlScanOutcome XmlScanDocument(std::u16string_view document, const std::vector<int32_t>& splits = {},
                                      const XmlReaderOptions& options = XmlReaderOptions(),
                                      const std::function<void(XmlScanner&)>& setup = nullptr,
                                      const std::vector<XmlTestInputStack::Entity>& external = {}) {
  XmlScanOutcome outcome;
  XmlTestInputStack stack(document, splits, !external.empty());
  for (const XmlTestInputStack::Entity& entity : external) {
    if (!entity.splits.empty()) stack.SetDeliverEntitiesWhole(false);
    stack.AddEntity(entity);
  }
  XmlScanner scanner(nullptr, &options);
  scanner.SetReportProgress(!external.empty());
  XmlRecordingSink sink;
  scanner.SetTokenHandler(&sink, false);
  scanner.SetInputStack(&stack, false);
  outcome.status = scanner.Start(&stack.Document());
  if (outcome.status != STATUS_OK) return outcome;
  if (setup) setup(scanner);
  for (int32_t guard = 0; guard < 1000000; ++guard) {
    // Every source of the test stack is a test source.
    if (!static_cast<XmlTestSource*>(stack.Current())->DeliverNext()) stack.Document().DeliverNext();
    outcome.status = scanner.Run(stack.Current());
    ++outcome.runs;
    if (outcome.status != Status(XmlScanner::RUN_PAUSED)) break;
  }
  outcome.tokens = sink.tokens;
  outcome.error = scanner.GetErrorCode();
  outcome.range = scanner.GetErrorRange();
  return outcome;
}
