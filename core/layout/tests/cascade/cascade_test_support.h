// Pages built by the document tree's builder, a CascadeDocument double with
// a default of author mode and author colours, and a winner record dump:
// one "property: value" line per declaration, by kind.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/base/console/console_module.h"
#include "core/base/testing/core_fixture.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/hooks/markup_environment.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/testing/utf8_page_load.h"
#include "core/layout/cascade/cascade_document.h"
#include "core/layout/testing/cascade_document_double.h"
#include "core/style/declarations/style_attr_value.h"
#include "core/style/declarations/style_decl.h"
#include "core/style/sheets/style_winner_record.h"
#include "core/url/service/url_module.h"

namespace cascade_test {

using cascade_testing::CascadeDocumentDouble;

// One line a declaration of the record, in slot order.
std::vector<std::string> DumpRecord(const StyleWinnerRecord& record);
std::string DumpDecl(const StyleDecl* decl);
// The same without allocating, for allocation sweeps.
uint64_t HashRecord(const StyleWinnerRecord& record);

// A core with the markup and URL modules and pages whose style attributes
// parse for real.
class CascadePageFixture : public CoreFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Loads the page (replacing any earlier one), for a window of the
  // layout mode given.
  MarkupDocument* Load(const std::string& page, int32_t layout_mode = 0, CascadeLayoutHost* layout = nullptr,
                       int chunk = 64);
  MarkupNode* ById(const char* id) const;
  MarkupNode* FirstOfType(int32_t type) const;
  MarkupDocState* State() const { return document_->State(); }

  ConsoleModule console_;
  UrlModule urls_;
  MarkupModule markup_;
  doctree_testing::QuietPage host_;
  std::unique_ptr<MarkupDocument> document_;
  std::unique_ptr<MarkupEnvironment> environment_;
};

}  // namespace cascade_test
