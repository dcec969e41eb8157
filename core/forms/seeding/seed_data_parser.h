// Seeding forms and lists from XML: a seed document's "field" elements
// fill the named controls of a form, or a document's select or datalist
// gives a list its options. The parser reads the seed text, which comes
// from outside, into a detached tree with external entities never loaded,
// then applies it as a whole or not at all.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/base/strings/uni_string.h"
#include "core/doctree/xml/xml_tree_builder.h"

class FormAssociationDocument;
class MarkupDocument;
class MarkupNode;
class XmlReader;
struct DocumentContext;

inline constexpr const uni_char* SEED_NAMESPACE_URI = u"uuid:d10e4fd6-2c01-49e8-8f9d-0ab964387e32";

// What seeding asks of the page document beyond form association.
class SeedDocument {
 public:
  virtual ~SeedDocument() = default;
  // The markup document seed trees are built for.
  virtual MarkupDocument* GetMarkupDocument() = 0;
  virtual FormAssociationDocument* GetAssociation() = 0;
  // How a list's options are taken out and put in, with the document's
  // reactions.
  virtual const DocumentContext& GetDocumentContext() = 0;
  virtual MarkupNode* GetFocusedElement() = 0;
  // The shared completion pop-up is shown.
  virtual bool IsCompletionPopupShown() = 0;
  // The input's completion collects its suggestions again, as after its
  // text changed.
  virtual void RefreshCompletion(MarkupNode* input) = 0;
};

// An element of the seed namespace.
bool IsSeedNamespaceElement(const MarkupNode* element);
// A seed "field" element, or "file" too when asked.
bool IsSeedFieldElement(const MarkupNode* element, bool files_too);

// The index-th control (from 0) of the form whose name is exactly the name
// takes the text as its value, and the page hears of it as not the user's
// change; a file input is never seeded. STATUS_NO_MEMORY.
[[nodiscard]] Status SeedFieldValue(FormAssociationDocument* document, MarkupNode* form,
                                    const uni_char* name, int32_t index, const uni_char* text);

class SeedDataParser : private XmlBuildTarget {
 public:
  static constexpr int32_t MODE_FORM = 1;
  static constexpr int32_t MODE_LIST = 2;
  // Feed's answer once the text is read, applied or not.
  static constexpr int32_t FEED_FINISHED = -1;

  SeedDataParser(SeedDocument* document, MarkupNode* target) noexcept;
  ~SeedDataParser() override;
  SeedDataParser(const SeedDataParser&) = delete;
  SeedDataParser& operator=(const SeedDataParser&) = delete;

  void SetMode(int32_t mode) noexcept { mode_ = mode; }
  // The next characters of the seed text; more false after the last. 0
  // while more is wanted, FEED_FINISHED once the text is read (a complete
  // seed then applied), or STATUS_NO_MEMORY's value.
  int32_t Feed(const uni_char* text, int32_t count, bool more) noexcept;

  // The built tree applied to the target form: nothing at all when any
  // node after the document element is other than a seed field of it,
  // text or a comment. STATUS_NO_MEMORY.
  [[nodiscard]] Status ApplyToForm();
  // The first select or datalist of the built tree gives the target list
  // its options: after the old ones with type "incremental", else in
  // their place. STATUS_NO_MEMORY.
  [[nodiscard]] Status ApplyToList();

 private:
  Status Deliver(MarkupNode* node) override;
  Status NotFound() override { return STATUS_OK; }
  Status Start() noexcept;
  void DeleteTree() noexcept;

  SeedDocument* document_;
  MarkupNode* target_;
  int32_t mode_ = MODE_FORM;
  Own<XmlTreeBuilder> builder_;
  Own<XmlReader> reader_;
  // Text the reader has not taken yet: it does not copy what it is given.
  UniString pending_;
  MarkupNode* root_ = nullptr;
  bool finished_ = false;
};
