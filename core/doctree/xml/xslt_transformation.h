// XsltTransformation: one page's style sheet and its run, as the XSLT
// engine gives them to the XML page's style-sheet front. The engine of the
// XSLT issue implements it (the sheet reader, the compiled sheet and the
// run); tests use a scripted double.
//
// Core thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/doctree/xml/whitespace_strip.h"
#include "core/xml/xml_reader_io.h"

class UrlHandle;
class XmlTextSink;
class XmlTreeReceiver;

// What the transformation asks of the front that runs it.
class XsltTransformationHost {
 public:
  virtual ~XsltTransformationHost();
  // The sheet's tokens have all arrived.
  virtual void OnSheetLoaded() = 0;
  // A blocked run can go on.
  virtual void PostContinue() = 0;
  // Imported and included sheets, and documents the run reads; as
  // XmlDocumentHost::LoadExternal.
  virtual int32_t LoadResource(int32_t kind, const UrlHandle& url, XmlTokenSink* client) = 0;
  virtual void CancelLoad(XmlTokenSink* client) = 0;
};

// The compiled sheet's output settings.
struct XsltOutputSpec {
  enum Method : int32_t { METHOD_NONE = 0, METHOD_XML = 1, METHOD_HTML = 2, METHOD_TEXT = 3 };
  Method method = METHOD_NONE;
  std::u16string_view media_type;
  bool strips_space = false;
};

// As a strip filter it answers the sheet's space-stripping rules.
class XsltTransformation : public WhitespaceStripFilter {
 public:
  // What the run makes.
  enum RunKind : int32_t { RUN_TOKENS = 0, RUN_TEXT = 1, RUN_UNDECIDED = 2 };
  // Step answers.
  enum StepResult : int32_t {
    STEP_AGAIN = 0,
    STEP_BLOCKED = 1,
    STEP_CHOOSE_OUTPUT = 2,
    STEP_FINISHED = 3,
    STEP_FAILED = 4,
    STEP_NO_MEMORY = 5,
  };

  virtual ~XsltTransformation();
  // Where the style sheet's tokens go.
  virtual XmlTokenSink* SheetSink() = 0;
  // The sheet compiled: STATUS_OK with its settings, or a failure.
  virtual Status Compile(XsltOutputSpec* spec) = 0;
  virtual Status StartRun(XmlTreeReceiver* source, RunKind kind) = 0;
  virtual int32_t Step() = 0;
  // After STEP_CHOOSE_OUTPUT: the result's root is an html element.
  virtual bool ResultIsHtml() = 0;
  virtual void SetTokenOutput(XmlTokenSink* sink) = 0;
  // html: the text is markup.
  virtual void SetTextOutput(XmlTextSink* sink, bool html) = 0;
  virtual void EndRun() = 0;
};

// Makes transformations; the composition installs the engine's.
class XsltEngine {
 public:
  virtual ~XsltEngine();
  // id: the element of the sheet's document holding the sheet (null: the
  // whole document). STATUS_NO_MEMORY.
  virtual Status Make(Own<XsltTransformation>* out, XsltTransformationHost* host,
                      const uni_char* id) = 0;
};
