// MarkupDocDataSource: the page's text as the markup document's XML reader
// reads it again from its start, for the excerpt of an error: the page
// URL's loaded data, decoded, through a URL reader of its own, chunk by
// chunk.
//
// Core thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/url/resource/url_reader.h"
#include "core/xml/xml_reader.h"

class MarkupDocument;

class MarkupDocDataSource : public XmlDocumentTextProvider {
 public:
  explicit MarkupDocDataSource(MarkupDocument* document) noexcept : document_(document) {}
  ~MarkupDocDataSource() override;

  // Not without a URL, nor while text scripts wrote or queued scripts hold
  // the parse back.
  bool CanRead() noexcept override;
  // The next chunk: the characters the last call gave are dropped first;
  // length 0 at the end (the next call starts again) or without data.
  Status Read(const uni_char** text, int32_t* length) noexcept override;

 private:
  MarkupDocument* document_;
  Own<UrlReader> reader_;
  // Bytes of the reader's buffer the last call gave.
  size_t given_ = 0;
};
