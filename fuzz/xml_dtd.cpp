// Drives the declaration parser with arbitrary text read as an internal and
// as an external subset, with a few parameter entities declared beforehand
// (internal ones and an external one that can be loaded): whole and cut
// into pieces the input picks, the tokens, the verdict and the error code
// must be the same. The first byte picks one unit per byte or per byte
// pair, the second the seams.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/xml/testing/xml_scan_recorder.h"
#include "fuzz/fuzz_support.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void DeclareParameterEntities(XmlScanner& scanner) {
  static const char16_t* const kInternal[][2] = {
      {u"decl", u"<!ENTITY e 'x'>"}, {u"model", u"(a|b)*"}, {u"type", u"CDATA"}, {u"self", u"%self;"},
      {u"open", u"\"lit"},
  };
  for (const auto& entry : kInternal) {
    Own<XmlEntityDecl> entity = MakeOwn<XmlEntityDecl>();
    Check(entity != nullptr);
    std::u16string_view name = entry[0];
    std::u16string_view text = entry[1];
    entity->SetName(name.data(), static_cast<int32_t>(name.size()));
    entity->SetReplacementText(text.data(), static_cast<int32_t>(text.size()));
    entity->parameter = true;
    entity->kind = XmlEntityDecl::KIND_INTERNAL;
    scanner.GetDtd()->AddEntityDecl(std::move(entity));
  }
  Own<XmlEntityDecl> external = MakeOwn<XmlEntityDecl>();
  Check(external != nullptr);
  external->SetName(u"ext", 3);
  external->SetSystemId(u"ext.ent");
  external->parameter = true;
  external->kind = XmlEntityDecl::KIND_EXTERNAL;
  external->external_id = XmlEntityDecl::ID_SYSTEM;
  scanner.GetDtd()->AddEntityDecl(std::move(external));
}

// The second run cuts the document and, when cut_entities is set, every
// entity at the same seams.
void Compare(const std::u16string& document, const std::vector<int32_t>& splits,
             const std::vector<XmlTestInputStack::Entity>& entities, bool cut_entities) {
  XmlScanOutcome whole = XmlScanDocument(document, {}, XmlReaderOptions(), DeclareParameterEntities, entities);
  std::vector<XmlTestInputStack::Entity> cut = entities;
  if (cut_entities) {
    for (XmlTestInputStack::Entity& entity : cut) entity.splits = splits;
  }
  XmlScanOutcome pieces = XmlScanDocument(document, splits, XmlReaderOptions(), DeclareParameterEntities, cut);
  Check(whole.status == Status(XmlScanner::RUN_ENDED) || whole.status == XML_STATUS_PARSE_ERROR);
  Check(whole.status == pieces.status);
  Check(whole.tokens == pieces.tokens);
  Check(whole.error == pieces.error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 4096) return 0;
  bool pairs = data[0] & 1;
  uint32_t seed = data[1];
  const std::u16string text = fuzz::Utf16FromBytes(data, size, 2, pairs);
  std::u16string internal = u"<!DOCTYPE r [" + text + u"]><r>&e;</r>";
  std::vector<int32_t> splits;
  for (int32_t at = 0;;) {
    seed = seed * 1103515245u + 12345u;
    at += 1 + static_cast<int32_t>((seed >> 16) % 17);
    if (at >= static_cast<int32_t>(internal.size())) break;
    splits.push_back(at);
  }
  std::vector<XmlTestInputStack::Entity> entities = {{u"", u"ext.ent", u"<!ENTITY e 'from ext'>", {}}};
  Compare(internal, splits, entities, false);
  entities.push_back({u"", u"subset.dtd", text, {}});
  Compare(u"<!DOCTYPE r SYSTEM 'subset.dtd'><r>&e;</r>", splits, entities, true);
  return 0;
}
