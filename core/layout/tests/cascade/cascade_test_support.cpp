/*
 * Loads pages for the cascade tests and turns the declarations of a winner record into text or
 * into one number. A load creates the document, connects an environment to its state and only then
 * feeds it the page; the two lookups walk the finished tree from the root. The text form and the
 * hash go through the same slots in the same order, but the hash builds no strings, so it also
 * works while allocations are being failed.
 */
#include "cascade_test_support.h"

#include <cstdio>
#include <cstring>

#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/names/markup_codes.h"
#include "core/layout/cascade/presentational_decl_pool.h"
#include "core/layout/testing/style_only_environment.h"
#include "core/style/media/media_attr_value.h"
#include "core/style/names/css_names.h"
#include "core/xml/xml_ns_registry.h"

namespace cascade_test {

namespace {

// Null gives an empty string, and a character outside ASCII becomes a question mark, so a dump
// stays plain text.
std::string Narrow(const uni_char* text) {
  std::string out;
  for (; text && *text; ++text) out += static_cast<char>(*text < 128 ? *text : '?');
  return out;
}

std::string PropertyName(int32_t id) {
  if (id == STYLE_PROPERTY_INTERNAL_COLOR) return "font-color";
  if (id == STYLE_PROPERTY_TABLE_RULES) return "table-rules";
  if (id == STYLE_PROPERTY_SCRIPT_FAMILY) return "script-family";
  std::string name = CssGetPropertyName(id);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

std::string Number(float value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%g", static_cast<double>(value));
  return text;
}

// A unit without a spelling here prints as u and its number, for example u300, so it stays visible
// in a dump.
std::string Unit(int32_t unit) {
  switch (unit) {
    case 256:
      return "";
    case 257:
      return "%";
    case 259:
      return "em";
    case 261:
      return "px";
    default:
      return "u" + std::to_string(unit);
  }
}

}  // namespace

std::string DumpDecl(const StyleDecl* decl) {
  switch (decl->GetKind()) {
    case STYLE_DECL_KEYWORD: {
      const int32_t code = decl->GetCode();
      // Only codes from 1 to 699 are looked up as keywords. Others print as a number, for example
      // #0.
      const uni_char* name = code > 0 && code < 700 ? CssGetKeywordName(code) : nullptr;
      return name ? Narrow(name) : "#" + std::to_string(code);
    }
    case STYLE_DECL_LONG: {
      char text[16];
      std::snprintf(text, sizeof(text), "0x%06x", static_cast<unsigned>(decl->GetValue()));
      // Without this case -1 would print as 0xffffffff. Shorter values are padded, so 0xff00
      // prints as 0x00ff00.
      return decl->GetValue() == -1 ? "-1" : text;
    }
    case STYLE_DECL_NUMBER:
      return Number(decl->GetNumber(0)) + Unit(decl->GetUnit(0));
    case STYLE_DECL_SHORT_LIST:
      // Only the first entry is shown, with -1 standing for an empty list.
      return "font " + std::to_string(decl->GetCount() ? decl->GetShortList()[0] : -1);
    case STYLE_DECL_STRING:
      return "url(" + Narrow(decl->GetString()) + ")";
    default:
      return "kind " + std::to_string(decl->GetKind());
  }
}

std::vector<std::string> DumpRecord(const StyleWinnerRecord& record) {
  // The slot is looked up by name on the first call and kept for later ones.
  static const int32_t decoration = CssLookupPropertyName(u"text-decoration");
  std::vector<std::string> lines;
  for (int32_t slot = 0; slot < StyleWinnerRecord::SLOTS; ++slot) {
    const StyleDecl* decl = record.Declaration(slot);
    if (!decl) continue;
    // Flag sets and internal codes are no keyword ids.
    const bool code_only = decl->GetKind() == STYLE_DECL_KEYWORD &&
                           (slot == decoration || slot >= STYLE_PROPERTY_INTERNAL_COLOR);
    lines.push_back(PropertyName(slot) + ": " +
                    (code_only ? "#" + std::to_string(decl->GetCode()) : DumpDecl(decl)));
  }
  return lines;
}

uint64_t HashRecord(const StyleWinnerRecord& record) {
  uint64_t hash = 1469598103934665603ull;
  // The multiplication wraps at 64 bits. Since the running value enters each step, the order of
  // the words matters too.
  auto mix = [&hash](uint64_t word) { hash = (hash ^ word) * 1099511628211ull; };
  for (int32_t slot = 0; slot < StyleWinnerRecord::SLOTS; ++slot) {
    const StyleDecl* decl = record.Declaration(slot);
    if (!decl) continue;
    float number = decl->GetNumber(0);
    uint32_t bits = 0;
    // The bits are hashed rather than the number, so two floats count as equal only if they are
    // identical.
    std::memcpy(&bits, &number, sizeof(bits));
    // Including the slot makes the same declaration hash differently under another property.
    mix(static_cast<uint64_t>(slot));
    mix(static_cast<uint64_t>(decl->GetKind()));
    mix(static_cast<uint64_t>(decl->GetCode()));
    mix(static_cast<uint64_t>(static_cast<uint32_t>(decl->GetValue())));
    mix(bits);
    mix(static_cast<uint64_t>(decl->GetUnit(0)));
    mix(decl->Flags());
  }
  return hash;
}

using cascade_testing::StyleOnlyEnvironment;

void CascadePageFixture::SetUp() {
  CoreFixture::SetUp();
  ASSERT_EQ(g_core.InstallModule(ConsoleModule::SLOT, &console_), STATUS_OK);
  ASSERT_EQ(g_core.InstallModule(UrlModule::SLOT, &urls_), STATUS_OK);
  ASSERT_EQ(g_core.InstallModule(MarkupModule::SLOT, &markup_), STATUS_OK);
  // The modules are installed before the core is initialised.
  ASSERT_EQ(InitCore(), STATUS_OK);
}

void CascadePageFixture::TearDown() {
  // The document's state points to the environment, so the document goes first.
  document_.reset();
  environment_.reset();
  CoreFixture::TearDown();
}

MarkupDocument* CascadePageFixture::Load(const std::string& page, int32_t layout_mode, CascadeLayoutHost* layout,
                                         int chunk) {
  // The earlier document is dropped before its environment is replaced below.
  document_.reset();
  document_ = std::make_unique<MarkupDocument>(&host_, nullptr, nullptr, layout);
  environment_ = std::make_unique<StyleOnlyEnvironment>(document_->State());
  // Must be in place before the loader runs, because style attributes are handled during the load.
  document_->State()->SetEnvironment(environment_.get());
  doctree_testing::Utf8PageLoader loader(chunk);
  document_->State()->SetLayoutMode(layout_mode);
  EXPECT_TRUE(loader.Load(document_.get(), page));
  return document_.get();
}

// The first element in tree order wins if an id occurs twice. A missing id fails the test but
// still returns null to the caller.
MarkupNode* CascadePageFixture::ById(const char* id) const {
  const std::u16string wanted(id, id + std::char_traits<char>::length(id));
  for (TreeNode* walk = document_->Root(); walk; walk = walk->Next()) {
    auto* element = static_cast<MarkupNode*>(walk);
    if (!element->IsElement()) continue;
    const uni_char* value = element->GetIdValue();
    if (value && wanted == value) return element;
  }
  ADD_FAILURE() << "no element " << id;
  return nullptr;
}

// Unlike the lookup by id, finding nothing is no failure here; the caller has to check for null.
MarkupNode* CascadePageFixture::FirstOfType(int32_t type) const {
  for (TreeNode* walk = document_->Root(); walk; walk = walk->Next()) {
    auto* element = static_cast<MarkupNode*>(walk);
    if (element->IsType(type, XML_NS_TYPE_HTML)) return element;
  }
  return nullptr;
}

}  // namespace cascade_test
