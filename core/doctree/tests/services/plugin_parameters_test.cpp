// What a plug-in is started with: an embed's source, also through its
// first-line wrapper, and the parameters of embed, object and applet
// elements with their param children and the help page last.
#include "core/doctree/services/plugin_parameters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/strings/uni_string.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/testing/fake_script_runner.h"
#include "core/doctree/tests/doctree_fixture.h"
#include "core/doctree/tests/markup_environment_double.h"
#include "core/doctree/tests/tree_builder_feeder.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_handle.h"
#include "core/url/service/url_module.h"

namespace {

using tree_builder_test::Narrow;
using tree_builder_test::TreeFeeder;
using tree_builder_test::Wide;

// Feeds markup into a new tree, finds the first HTML element of a type in it and asks that element
// for its plug-in parameters or its embed source. Load must come before First, which searches the
// tree Load made. Listed and Full turn the answers into plain text to compare. The last test uses
// no markup: it makes a lone embed and tells a script environment of it.
class PluginParametersTest : public doctree_test::DoctreeUrlFixture {
 protected:
  void Load(const char* markup) {
    // A second Load replaces the feeder and its tree, so elements found before it must not be used
    // after it.
    feeder_ = std::make_unique<TreeFeeder>();
    UrlHandle base;
    ASSERT_EQ(urls_.Facade()->GetUrl(&base, u"http://example.com/dir/page.html"), STATUS_OK);
    feeder_->State().SetBaseUrl(base);
    feeder_->Feed(Wide(markup), false);
  }
  void TearDown() override {
    // The tree has to go first, or its nodes would still be out when the check runs.
    feeder_.reset();
    ExpectAllReturned();
    DoctreeUrlFixture::TearDown();
  }
  MarkupNode* First(int32_t type) {
    return feeder_->Root()->FindFirstOfType(type, XML_NS_TYPE_HTML);
  }
  // Joins the pairs with spaces in their order; an empty value shows as "z=" and an empty list as
  // "".
  static std::string Listed(const PluginParameters& parameters) {
    std::string out;
    for (int32_t i = 0; i < parameters.Count(); ++i) {
      if (!out.empty()) out += " ";
      out += Narrow(parameters.Name(i), static_cast<int32_t>(UniStrLen(parameters.Name(i)))) + "=" +
             Narrow(parameters.Value(i), static_cast<int32_t>(UniStrLen(parameters.Value(i))));
    }
    return out;
  }
  static std::string Full(const UrlHandle* url) {
    // A missing source becomes text of its own, so a comparison fails with a message instead of
    // following null.
    if (!url) return "(null)";
    UniString name;
    EXPECT_EQ(url->CopyUniStringAttribute(URL_USTR_FULL, &name), STATUS_OK);
    return Narrow(name.CStr(), static_cast<int32_t>(UniStrLen(name.CStr())));
  }

  std::unique_ptr<TreeFeeder> feeder_;
};

// In the applet row the three attributes come first, then x=y. The param without a value stays as
// "z=", the one without a name is left out with its value "lost", and the help page ends the list
// as pluginspace.
TEST_F(PluginParametersTest, ParametersAreTheListThenNamedParamChildrenThenTheHelpPage) {
  struct Row {
    const char* markup;
    int32_t type;
    const char* listed;
  } rows[] = {
      {"<applet a=1 b=2 c=3><param name=x value=y><param name=z><param value=lost></applet>",
       HTML_ELEMENT_APPLET, "a=1 b=2 c=3 x=y z= pluginspace=help"},
      {"<object data=o.swf><param name=movie value=m.swf></object>", HTML_ELEMENT_OBJECT,
       "data=o.swf movie=m.swf pluginspace=help"},
      // An embed has no param children and no help page.
      {"<embed src=e.swf loop=true>", HTML_ELEMENT_EMBED, "src=e.swf loop=true"},
      {"<div a=1></div>", HTML_ELEMENT_DIV, ""},
  };
  for (const Row& row : rows) {
    Load(row.markup);
    MarkupNode* element = First(row.type);
    ASSERT_NE(element, nullptr) << row.markup;
    PluginParameters parameters;
    ASSERT_EQ(element->GetPluginParameters(u"help", &parameters), STATUS_OK) << row.markup;
    EXPECT_EQ(Listed(parameters), row.listed) << row.markup;
  }
}

TEST_F(PluginParametersTest, OutOfMemoryLeavesNoParameters) {
  Load("<applet a=1 b=2><param name=x value=y></applet>");
  MarkupNode* applet = First(HTML_ELEMENT_APPLET);
  PluginParameters parameters;
  const uint64_t failures = SweepAllocationFailures([&] {
    const Status status = applet->GetPluginParameters(u"help", &parameters);
    if (CoreAllocator::InjectedFailureHit()) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      // A failure part of the way through must not leave the pairs gathered so far.
      EXPECT_EQ(parameters.Count(), 0);
      return;
    }
    // Nothing here may allocate: the next allocation is the failing one.
    EXPECT_EQ(status, STATUS_OK);
    // Two attributes, one param and the help page make 4.
    EXPECT_EQ(parameters.Count(), 4);
  });
  EXPECT_GT(failures, 0u);
  // Compared only after the sweep, because Listed builds strings.
  EXPECT_EQ(Listed(parameters), "a=1 b=2 x=y pluginspace=help");
}

TEST_F(PluginParametersTest, AnEmbedsSourceIsAskedAlsoThroughItsFirstLineWrapper) {
  Load("<embed src=movie.swf><img src=a.png>");
  MarkupNode* embed = First(HTML_ELEMENT_EMBED);
  EXPECT_EQ(Full(embed->GetEmbedSrc(&feeder_->State())), "http://example.com/dir/movie.swf");
  MarkupNode* wrapper = MarkupNode::Create();
  ASSERT_NE(wrapper, nullptr);
  wrapper->SetType(HTML_ELEMENT_EMBED);
  wrapper->SetNamespaceIndex(XML_NS_INDEX_HTML);
  wrapper->SetGeneratedKind(MarkupNode::GENERATED_FIRST_LINE);
  // The qualified call runs TreeNode's own AppendTo, whatever MarkupNode has under that name. The
  // wrapper has no src, so its answer has to come from the embed above it.
  wrapper->TreeNode::AppendTo(embed);
  EXPECT_EQ(Full(wrapper->GetEmbedSrc(&feeder_->State())), "http://example.com/dir/movie.swf");
  // The img has a src too, but it is no embed, so the answer is null.
  EXPECT_EQ(First(HTML_ELEMENT_IMG)->GetEmbedSrc(&feeder_->State()), nullptr);
}

TEST_F(PluginParametersTest, ScriptsHearOfANewInstanceOnceTheirEnvironmentExists) {
  doctree_testing::FakeScriptDocument document;
  doctree_test::RecordingEnvironment environment;
  MarkupNode* embed = doctree_test::DoctreeFixture::Element(HTML_ELEMENT_EMBED, XML_NS_INDEX_HTML);
  ASSERT_NE(embed, nullptr);
  // No page, or a page without its environment: nothing to tell.
  EXPECT_EQ(embed->NotifyPluginCreated(nullptr), STATUS_OK);
  EXPECT_EQ(embed->NotifyPluginCreated(document.State()), STATUS_OK);
  document.State()->SetEnvironment(&environment);
  // Scripting off: the environment's refusal is the answer.
  environment.scripting = false;
  EXPECT_TRUE(embed->NotifyPluginCreated(document.State()).IsError());
  EXPECT_TRUE(document.Env()->PluginsCreated().empty());
  environment.scripting = true;
  EXPECT_EQ(embed->NotifyPluginCreated(document.State()), STATUS_OK);
  // One entry after several calls: the earlier ones, without a page, without an environment or
  // refused, recorded nothing.
  EXPECT_EQ(document.Env()->PluginsCreated(), std::vector<MarkupNode*>{embed});
  // The environment is declared after the document and so destroyed before it; the state must let
  // go of it first.
  document.State()->SetEnvironment(nullptr);
  MarkupNode::DeleteSubtree(embed);
}

}  // namespace
