/*
 * Gives input sources and token handlers neutral defaults, so an implementation overrides only
 * what it supports, and counts a stack by its enclosing links.
 */
#include "core/xml/xml_reader_io.h"

XmlInputSource::~XmlInputSource() = default;

int32_t XmlInputSource::SetPieceSize(int32_t) noexcept { return 0; }

const uni_char* XmlInputSource::GetDescription() const noexcept { return u"unknown"; }

// The call is virtual, so the climb ends at the nearest source that overrides it.
const uni_char* XmlInputSource::GetUrl() const noexcept { return enclosing_ ? enclosing_->GetUrl() : nullptr; }

int32_t XmlInputSource::SetEncoding(const uni_char*, int32_t) noexcept { return ENCODING_KEPT; }
bool XmlInputSource::EncodingContradicted(const uni_char*, int32_t) const noexcept { return false; }
bool XmlInputSource::HasReplacedBytes() const noexcept { return false; }

XmlInputStack::~XmlInputStack() = default;

int32_t XmlInputStack::CountSources() const noexcept {
  int32_t count = 0;
  // The document source alone gives 1; before one is set, 0.
  for (const XmlInputSource* source = current_; source; source = source->Enclosing()) ++count;
  return count;
}

XmlTokenSink::~XmlTokenSink() = default;

void XmlTokenSink::ParseEnded(XmlReader*) {}

// The resume object is dropped here, so a handler that returns RESULT_SUSPEND must override this
// to keep it.
void XmlTokenSink::Suspended(XmlReaderResume*) {}
