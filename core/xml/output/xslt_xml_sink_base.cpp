/*
 * Turns result events into complete tags by holding each start tag back until the next event shows
 * whether it has content. StartElement, DeclareNamespaces and AddAttribute fill the namespace
 * fixer; a later event calls Flush, which hands the declaration, the doctype and the start tag, in
 * that order, to the derived sink's Write methods. EndElement undoes what StartElement set up, so
 * open_, depth_ and the fixer's elements move together. The namespace chain given last is kept
 * with its depth to spare repeated work.
 */
#include "core/xml/output/xslt_xml_sink_base.h"

#include <string_view>

#include "core/base/status/raise.h"
#include "core/base/strings/text_buffer.h"
#include "core/xml/output/xslt_output_settings.h"
#include "core/xml/xml_namespaces.h"
#include "core/xml/xml_ns_binding.h"

XsltOutputSink::~XsltOutputSink() = default;
void XsltOutputSink::DeclareNamespaces(const void*, XmlNsBinding*, bool) {}

XsltOutputStylesheet::~XsltOutputStylesheet() = default;

XsltXmlSinkBase::XsltXmlSinkBase(const XsltOutputStylesheet* sheet) noexcept
    : sheet_(sheet), settings_(sheet ? sheet->OutputSettings() : nullptr) {
  fixer_.Init(true, true);
}

XsltXmlSinkBase::~XsltXmlSinkBase() { DropChain(); }

void XsltXmlSinkBase::DropChain() noexcept {
  XmlNsBinding::Assign(&chain_, nullptr);
  // No open element has depth -1, so EndElement drops nothing until another chain is set.
  chain_depth_ = -1;
}

bool XsltXmlSinkBase::IsVersion11() const noexcept {
  // Without its declaration the output reads as XML 1.0.
  return settings_ && !settings_->omit_xml_declaration && settings_->version &&
         std::u16string_view(settings_->version) == u"1.1";
}

// Only the innermost element counts: text in a child of a listed element is outside unless the
// child is listed too.
bool XsltXmlSinkBase::InCdataElement() const noexcept {
  const int32_t count = open_.GetCount();
  return count > 0 && open_.Get(count - 1)->cdata;
}

void XsltXmlSinkBase::Flush(FlushReason reason) {
  if (declaration_pending_) {
    declaration_pending_ = false;
    if (settings_ && !settings_->omit_xml_declaration) {
      const bool v11 = IsVersion11();
      const XmlDeclInfo::Standalone standalone =
          settings_->standalone == 0   ? XmlDeclInfo::STANDALONE_NOT_GIVEN
          : settings_->standalone == 1 ? XmlDeclInfo::STANDALONE_YES
                                       : XmlDeclInfo::STANDALONE_NO;
      WriteXmlDeclaration(v11 ? XmlDeclInfo::VERSION_1_1 : XmlDeclInfo::VERSION_1_0, standalone,
                          settings_->encoding);
    }
  }
  // With no start tag held, an end event needs a separate end tag. The doctype stays pending,
  // since it must wait for the root's name: a comment before the root brings out the declaration
  // alone.
  if (!start_tag_pending_) {
    if (reason == FLUSH_END_TAG) WriteTag(TAG_END, open_.Get(open_.GetCount() - 1)->written);
    return;
  }
  // The start tag is completed first, so that a doctype names the root as
  // it is written.
  const Status completed = fixer_.Complete();
  if (completed.IsError()) RaiseFailure(completed);
  if (doctype_pending_) {
    doctype_pending_ = false;
    if (settings_ && settings_->doctype_system) {
      TextBuffer name;
      const XmlPrefixedName& element = fixer_.ElementName();
      if (element.Prefix() && *element.Prefix()) {
        name.AppendOrRaise(element.Prefix());
        name.AppendCharOrRaise(u':');
      }
      name.AppendOrRaise(element.Local() ? element.Local() : u"");
      WriteDoctype(name.CStr(), settings_->doctype_public, settings_->doctype_system);
    }
  }
  OpenElement* open = open_.Get(open_.GetCount() - 1);
  // The fixer goes on to the child elements, so the end tag needs its own copy of the name.
  const Status copied = open->written.Set(fixer_.ElementName());
  if (copied.IsError()) RaiseFailure(copied);
  start_tag_pending_ = false;
  // An end that arrives while the start tag is still held means there was no content.
  WriteTag(reason == FLUSH_END_TAG ? TAG_EMPTY : TAG_START, fixer_.ElementName());
}

void XsltXmlSinkBase::StartElement(const XmlPrefixedName& name) {
  Flush(FLUSH_CONTENT);
  Own<OpenElement> open = MakeOwn<OpenElement>();
  if (!open) RaiseNoMemory();
  open->cdata = sheet_ && sheet_->IsCdataElement(name);
  RaiseIfError(open_.Add(std::move(open)));
  const Status started = fixer_.StartElement(name);
  if (started.IsError()) {
    // The fixer refused the element, so the entry just added is taken off again and open_ keeps
    // matching depth_.
    open_.Take(open_.GetCount() - 1);
    RaiseFailure(started);
  }
  start_tag_pending_ = true;
  ++depth_;
}

void XsltXmlSinkBase::DeclareNamespaces(const void* sheet_element, XmlNsBinding* chain, bool apply_exclusions) {
  // An unchanged chain was handled at an element that is still open. Given at depth 1 and again at
  // depth 2, it returns here; once the depth 1 element ends, the chain is dropped and a sibling
  // gets its declarations anew.
  if (chain == chain_) return;
  XmlNsBinding::Assign(&chain_, chain);
  chain_depth_ = depth_;
  if (!start_tag_pending_) return;
  // Inner bindings come first, so the inner one of two with the same prefix is the one declared.
  for (const XmlNsBinding* node = chain; node; node = node->Outer()) {
    const uni_char* prefix = node->Prefix();
    const uni_char* uri = node->Uri();
    if (!prefix || !*prefix || !uri || !*uri) continue;
    // The xml prefix is bound without a declaration.
    if (std::u16string_view(prefix) == u"xml") continue;
    if (XmlNsBinding::FindPrefix(fixer_.Scope(), prefix, -1)) continue;
    if (apply_exclusions && sheet_ && sheet_->IsExcludedNamespace(sheet_element, uri)) continue;
    if (sheet_ && sheet_->IsExtensionNamespace(sheet_element, uri)) continue;
    XmlPrefixedName declaration;
    declaration.SetShallow(XML_XMLNS_NAMESPACE, u"xmlns", prefix);
    // An existing declaration of the prefix stays (STATUS_ERROR).
    const Status added = fixer_.AddAttribute(declaration, uri, false);
    if (added == STATUS_NO_MEMORY) RaiseNoMemory();
  }
}

void XsltXmlSinkBase::AddAttribute(const XmlPrefixedName& name, const uni_char* value, bool, bool) {
  // Outside a start tag an attribute has nowhere to go.
  if (!start_tag_pending_) return;
  const Status added = fixer_.AddAttribute(name, value ? value : u"", true);
  if (added.IsError()) RaiseFailure(added);
}

void XsltXmlSinkBase::EndElement(const XmlPrefixedName&) {
  // An end without a start has nothing to close.
  if (depth_ == 0) return;
  // Flush reads the fixer's element and the last entry of open_, so both are removed only after
  // it.
  Flush(FLUSH_END_TAG);
  fixer_.EndElement();
  // Compared before depth_ is lowered, while it still names the element that is ending.
  if (depth_ == chain_depth_) DropChain();
  open_.Take(open_.GetCount() - 1);
  --depth_;
}
