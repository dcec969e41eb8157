// The cascade over author sheets only: no browser or user sheets, and the
// compiler's declarations come from the page's own sheet set.
#pragma once

#include <cstdint>

#include "core/doctree/nodes/markup_node.h"
#include "core/layout/cascade/cascade_document.h"
#include "core/layout/cascade/doc_style_sheet_set.h"
#include "core/style/computed/style_item_compiler.h"
#include "core/style/sheets/style_winner_record.h"

namespace cascade_testing {

// No browser or user sheets: the cases set what they rely on.
class NoGlobalSheets : public GlobalStyleSheets {
 public:
  StyleSheet* GetSheet(int32_t) override { return nullptr; }
  int32_t PairCount() override { return 3; }
  int32_t HostOverrideState(const uni_char*) override { return 0; }
  void LoadHostSheetOrRaise(const uni_char*, int32_t, MarkupNode** owner,
                            StyleSheet** sheet) override {
    *owner = nullptr;
    *sheet = nullptr;
  }
};

// The compiler's declarations come from the page's sheet set.
class SheetCompilerHost : public StyleCompilerHost {
 public:
  void CollectMatchedDeclarations(MarkupDocState* state, MarkupNode* element,
                                  StyleWinnerRecord* winners, int32_t media_type, uint32_t pseudo,
                                  uint32_t* dependencies) override {
    ::CollectMatchedDeclarations(set, state, element, winners, media_type, pseudo, dependencies,
                                 nullptr);
  }
  DocStyleSheetSet* set = nullptr;
};

}  // namespace cascade_testing
