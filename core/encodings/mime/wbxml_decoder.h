// WBXML_Decoder: the chain stage that turns WAP binary XML (WBXML 1.x) into
// UTF-16 XML text the markup parsers read as if the server had sent text.
// WML documents are named through the WML 1.3 code-page-0 token tables;
// tokens without a name become generic names built from their number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/encodings/mime/data_decoder.h"

// The stops of one parse call; its failures are STATUS_WBXML_MISPLACED,
// STATUS_WBXML_TRUNCATED and STATUS_WBXML_BAD_VERSION.
inline constexpr Status STATUS_WBXML_OUTPUT_FULL{2};
inline constexpr Status STATUS_WBXML_NEED_MORE{3};

// Bounds on what a hostile document can make the decoder hold: output that
// did not fit the caller's room (characters) and the string table (bytes).
inline constexpr size_t WBXML_HELD_OUTPUT_LIMIT = size_t{1} << 20;
inline constexpr size_t WBXML_STRING_TABLE_LIMIT = size_t{1} << 20;

class WbxmlParser;

class WBXML_Decoder final : public Data_Decoder {
 public:
  WBXML_Decoder() noexcept;
  WBXML_Decoder(const WBXML_Decoder&) = delete;
  WBXML_Decoder& operator=(const WBXML_Decoder&) = delete;
  ~WBXML_Decoder() override;

  // Output is UTF-16 in host order; room is in bytes.
  size_t Read(uint8_t* out, size_t room, DataDecoderSource* source, bool* source_reached, bool* more) override;
  bool IsA(std::string_view class_name) const override;

  // Whether the document was found to be WML.
  bool IsWml() const noexcept;
  // The failure that stopped the document; STATUS_OK while none.
  Status Failure() const noexcept { return failure_; }

 private:
  void Fail(Status status) noexcept;

  Own<WbxmlParser> parser_;
  Own<uint8_t[]> held_;
  size_t held_count_ = 0;
  size_t held_capacity_ = 0;
  bool wml_reported_ = false;
  Status failure_;
};

// Null when memory runs out.
Own<WBXML_Decoder> CreateWbxmlDecoder();
