// XsltXmlSinkBase: the part of the xml writer and of the document sink that
// turns result events into complete tags. It holds the start tag being
// built in a namespace fixer, writes the XML declaration and the document
// type declaration from the sheet's output settings before the first
// output, declares the namespaces of literal result elements and follows
// which open elements the sheet lists in cdata-section-elements. The
// derived sink writes what the three Write methods are given. Core thread
// only; methods raise as the sink interface says.
#pragma once

#include <cstdint>

#include "core/base/containers/ptr_vector.h"
#include "core/xml/output/xslt_output_sink.h"
#include "core/xml/xml_decl_info.h"
#include "core/xml/xml_names.h"
#include "core/xml/xml_ns_fixer.h"

struct XsltOutputSettings;
class XsltOutputStylesheet;

class XsltXmlSinkBase : public XsltOutputSink {
 public:
  // The tag kinds of WriteTag.
  static constexpr int32_t TAG_START = 6;
  static constexpr int32_t TAG_END = 7;
  static constexpr int32_t TAG_EMPTY = 8;

  // The sheet may be null: then nothing is a cdata-section element and
  // neither declaration nor doctype is written.
  explicit XsltXmlSinkBase(const XsltOutputStylesheet* sheet) noexcept;
  ~XsltXmlSinkBase() override;

  void StartElement(const XmlPrefixedName& name) override;
  void DeclareNamespaces(const void* sheet_element, XmlNsBinding* chain, bool apply_exclusions) override;
  void AddAttribute(const XmlPrefixedName& name, const uni_char* value, bool is_id, bool specified) override;
  void EndElement(const XmlPrefixedName& name) override;

  virtual void WriteXmlDeclaration(XmlDeclInfo::Version version, XmlDeclInfo::Standalone standalone,
                                   const uni_char* encoding) = 0;
  virtual void WriteDoctype(const uni_char* root_name, const uni_char* public_id, const uni_char* system_id) = 0;
  // For a start or empty tag the name is the fixer's element, whose
  // attributes Fixer() lists; for an end tag the name its start tag had.
  virtual void WriteTag(int32_t kind, const XmlPrefixedName& name) = 0;

  int32_t Depth() const noexcept { return depth_; }

 protected:
  enum FlushReason { FLUSH_CONTENT, FLUSH_END_TAG, FLUSH_END_OF_OUTPUT };

  // Completes what is pending before an output event of the reason.
  void Flush(FlushReason reason);
  bool InCdataElement() const noexcept;
  bool StartTagPending() const noexcept { return start_tag_pending_; }
  const XmlNsFixer& Fixer() const noexcept { return fixer_; }
  const XsltOutputSettings* Settings() const noexcept { return settings_; }
  // Whether the output is XML 1.1: the settings ask for it and its
  // declaration is written.
  bool IsVersion11() const noexcept;

 private:
  // One per open element.
  struct OpenElement {
    bool cdata = false;
    // As its start tag was written, so that the end tag matches it.
    XmlPrefixedName written;
  };

  void DropChain() noexcept;

  XmlNsFixer fixer_;
  const XsltOutputStylesheet* sheet_;
  const XsltOutputSettings* settings_;
  OwningPtrVector<OpenElement> open_;
  bool declaration_pending_ = true;
  bool doctype_pending_ = true;
  bool start_tag_pending_ = false;
  int32_t depth_ = 0;
  XmlNsBinding* chain_ = nullptr;
  int32_t chain_depth_ = -1;
};
