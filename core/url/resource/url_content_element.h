// A record element over a URL's stored content, so the framework copies a
// loaded body in and out like any byte array (CopyFromSource, WriteTo).
#pragma once

#include <cstdint>

#include "core/base/records/record_element.h"

class CacheContent;

class UrlContentElement final : public RecordElement {
 public:
  // The content is not owned and outlives the element.
  explicit UrlContentElement(CacheContent* content) noexcept : content_(content) {}

  // Appends what the source holds; complete (and the content finished) when
  // no more is to come.
  Status ReadFrom(RecordSource& source) override;
  Status WriteTo(RecordSink& target, int mode) const override;
  uint64_t Size(int mode) const override;
  bool IsComplete() const override;
  void Clear() override;
  Status AppendRaw(const uint8_t* bytes, size_t n) override;

 private:
  CacheContent* content_;
};
