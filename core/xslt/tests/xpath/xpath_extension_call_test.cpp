// Extension functions: their arguments read through argument evaluations,
// scalar and node-set results, nodes delivered a batch at a time, blocking
// and resuming, and the failures of a wrong result or wrong arguments.
#include "core/xslt/xpath/xpath_extension_call.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/status/raise.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/xslt/tests/xpath/xpath_text_driver.h"
#include "core/xslt/xpath/xpath_namespace_map.h"
#include "core/xslt/xpath/xpath_node_ref.h"
#include "core/xslt/xpath/xpath_parser.h"

namespace {

using xpath_test::EvaluateText;
using xpath_test::XmlTree;

// State for one call site, kept in the evaluator's slot so that it lasts from one call to the
// next. echo counts the nodes it has delivered in it, RootProvider the reads made while blocking.
struct Progress : XPathSlotObject {
  int32_t calls = 0;
};

// x:join(a, b...) the arguments' strings; x:add(a, b) their numbers;
// x:truth(a) its boolean; x:echo(nodes) its nodes one a call (blocking
// after the second when asked); x:text() a string; x:broken() fails.
class TestFunction final : public XPathFunction {
 public:
  // The name is held as a view, so its characters must outlive the function; FindFunction passes
  // string literals, which do.
  TestFunction(std::u16string_view name, bool block) : name_(name), block_(block) {}
  // Answering 0 refuses the arguments, which fails the compilation with "invalid arguments to
  // function". echo tests a bit rather than equality, so an argument whose kind is still open,
  // such as $root, is let through.
  uint32_t ResultType(const uint32_t* kinds, int32_t count) override {
    if (name_ == u"add") return count == 2 ? XPATH_RESULT_NUMBER : 0;
    if (name_ == u"truth") return count == 1 ? XPATH_RESULT_BOOLEAN : 0;
    if (name_ == u"echo")
      return count == 1 && (kinds[0] & XPATH_RESULT_NODE_SET) ? XPATH_RESULT_NODE_SET : 0;
    // Declared a number whatever the arguments, so that x:broken() + 1 compiles and the failure
    // comes from Call.
    if (name_ == u"broken") return XPATH_RESULT_NUMBER;
    return XPATH_RESULT_STRING;
  }
  uint32_t Flags() override { return block_ ? XPATH_FUNCTION_MAY_BLOCK : 0; }
  // Runs again from the top after XPATH_CALL_MORE or XPATH_CALL_BLOCKED, so whatever must survive
  // between calls lives in the slot or in the argument evaluations, not in locals.
  Status Call(XPathFunctionResult* result, void*, XPathFunctionCallInfo* info,
              XPathSlotObject** slot) override {
    // The slot is empty on the first call and holds the same Progress on later ones; replacing it
    // would lose echo's count.
    if (!*slot) *slot = new (std::nothrow) Progress;
    auto* progress = static_cast<Progress*>(*slot);
    if (!progress) return XPATH_CALL_NO_MEMORY;
    if (name_ == u"join" || name_ == u"text") {
      std::u16string joined = name_ == u"text" ? u"t" : u"";
      for (int32_t i = 0; i < info->count; ++i) {
        const uni_char* text = nullptr;
        const Status status = info->arguments[i]->GetString(&text);
        // The text joined so far is dropped here: the next call starts again at argument 0 and
        // reads each string anew.
        if (status == STATUS_XPATH_BLOCKED) return XPATH_CALL_BLOCKED;
        if (status != STATUS_XPATH_DONE)
          return status == STATUS_NO_MEMORY ? XPATH_CALL_NO_MEMORY : XPATH_CALL_FAILED;
        joined += text;
      }
      return result->SetString(joined.c_str(), static_cast<int32_t>(joined.size())) == STATUS_OK
                 ? XPATH_CALL_DONE
                 : XPATH_CALL_NO_MEMORY;
    }
    if (name_ == u"add") {
      double a = 0;
      double b = 0;
      if (info->arguments[0]->GetNumber(&a) != STATUS_XPATH_DONE) return XPATH_CALL_FAILED;
      if (info->arguments[1]->GetNumber(&b) != STATUS_XPATH_DONE) return XPATH_CALL_FAILED;
      // For x:add(//e/@n, 2) the first attribute gives 1, so the sum is 3, whose bits are the
      // 4008000000000000 the test expects.
      result->SetNumber(a + b);
      return XPATH_CALL_DONE;
    }
    if (name_ == u"truth") {
      bool value = false;
      if (info->arguments[0]->GetBoolean(&value) != STATUS_XPATH_DONE) return XPATH_CALL_FAILED;
      // The answer is negated, so a result that merely passed the argument through would show: the
      // empty //none reads as false and gives true.
      result->SetBoolean(!value);
      return XPATH_CALL_DONE;
    }
    if (name_ == u"broken") return XPATH_CALL_FAILED;
    // echo: the argument goes on where the previous call of the run left it.
    if (block_ && progress->calls == 2) {
      // Moving the count past 2 before blocking makes the block happen once. Over three nodes it
      // goes 0, 1, 2, then 3 at the block and 4 after the last node; left at 2, each retry would
      // block again.
      progress->calls = 3;
      return XPATH_CALL_BLOCKED;
    }
    // Begun on each call before the argument is read, so an argument without nodes still gives a
    // node-set, an empty one.
    if (result->BeginNodeSet(false) != STATUS_OK) return XPATH_CALL_NO_MEMORY;
    XPathNodeRef* node = nullptr;
    const Status read = info->arguments[0]->GetNextNode(&node);
    // Nothing was delivered and the count is unchanged, so the retry asks the argument for the
    // same node.
    if (read == STATUS_XPATH_BLOCKED) return XPATH_CALL_BLOCKED;
    if (read != STATUS_XPATH_DONE)
      return read == STATUS_NO_MEMORY ? XPATH_CALL_NO_MEMORY : XPATH_CALL_FAILED;
    // A null node with a done status is the end of the argument, not a failure.
    if (!node) return XPATH_CALL_DONE;
    // AddNode is given a reference of its own. This node belongs to the argument, so one is added
    // first; RootProvider hands over the one Make gave it.
    node->AddRef();
    int32_t stop = 0;
    if (result->AddNode(node, &stop) != STATUS_OK) return XPATH_CALL_NO_MEMORY;
    ++progress->calls;
    // After a 2 in stop no more nodes are offered, even if the argument has some left; otherwise
    // MORE asks for another call, which delivers the next node.
    if (stop == 2) return XPATH_CALL_DONE;
    return XPATH_CALL_MORE;
  }

 private:
  std::u16string_view name_;
  bool block_;
};

// $root: the document node, after one block when blocking; its kind is
// known only when it runs.
class RootProvider final : public XPathVariableProvider {
 public:
  RootProvider(XmlTreeView* tree, XmlTreeNode root, bool block) : tree_(tree), root_(root), block_(block) {}
  // The value has to share a bit with XPATH_RESULT_NODE_SET, or echo's ResultType would refuse
  // $root at compilation.
  uint32_t ResultType(const uint32_t*, int32_t) override { return 15; }
  uint32_t Flags() override { return block_ ? XPATH_PROVIDER_MAY_BLOCK : 0; }
  Status Read(XPathFunctionResult* result, void*, XPathSlotObject** slot) override {
    if (!*slot) *slot = new (std::nothrow) Progress;
    auto* progress = static_cast<Progress*>(*slot);
    if (!progress) return XPATH_CALL_NO_MEMORY;
    // The first read blocks and the second goes on, since the count is raised in the same test.
    // Without block_ the count is not touched.
    if (block_ && progress->calls++ == 0) return XPATH_CALL_BLOCKED;
    if (result->BeginNodeSet(true) != STATUS_OK) return XPATH_CALL_NO_MEMORY;
    XPathNodeRef* ref = nullptr;
    if (XPathNodeRef::Make(&ref, tree_, root_) != STATUS_OK) return XPATH_CALL_NO_MEMORY;
    int32_t stop = 0;
    return result->AddNode(ref, &stop) == STATUS_OK ? XPATH_CALL_DONE : XPATH_CALL_NO_MEMORY;
  }

 private:
  XmlTreeView* tree_;
  XmlTreeNode root_;
  bool block_;
};

class TestExtensions final : public XPathExtensions {
 public:
  // Copied into each function and provider as it is looked up, so it must be set before an
  // expression is compiled; a later change does not reach those already made.
  bool block = false;
  XmlTreeView* tree = nullptr;
  XmlTreeNode root{};
  Status FindFunction(Own<XPathFunction>* out, const XmlNsName& name) noexcept override {
    // A name without a namespace has a null URI, which must be ruled out before a string view is
    // built from it.
    if (!name.Uri() || std::u16string_view(name.Uri()) != u"urn:x") return STATUS_ERROR;
    for (const char16_t* known : {u"join", u"add", u"truth", u"echo", u"text", u"broken"}) {
      if (std::u16string_view(known) != std::u16string_view(name.Local())) continue;
      *out = MakeOwn<TestFunction>(std::u16string_view(known), block);
      return *out ? STATUS_OK : STATUS_NO_MEMORY;
    }
    // An unlisted name ends here, and the parser reports it as an unknown function.
    return STATUS_ERROR;
  }
  Status FindVariable(Own<XPathVariableProvider>* out, const XmlNsName& name) noexcept override {
    if (name.Uri() || std::u16string_view(name.Local()) != u"root") return STATUS_ERROR;
    *out = MakeOwn<RootProvider>(tree, root, block);
    return *out ? STATUS_OK : STATUS_NO_MEMORY;
  }
};

class XPathExtensionCallTest : public doctree_test::DoctreeFixture {
 protected:
  // The base fixture is set up before the tree is built, and TearDown goes the other way round.
  // The extensions borrow the tree's view and root, so they may be used only while the tree
  // stands.
  void SetUp() override {
    DoctreeFixture::SetUp();
    tree = std::make_unique<XmlTree>("<r><e n='1'>a</e><e n='2'>b</e><e n='3'>c</e></r>", false);
    options.prefixes["x"] = "urn:x";
    extensions.tree = tree->view.get();
    extensions.root = tree->Root();
  }
  void TearDown() override {
    tree.reset();
    DoctreeFixture::TearDown();
  }
  xpath_test::Evaluation Run(const std::string& text) {
    return EvaluateText(tree->view.get(), tree->Root(), text, options, &extensions);
  }

  std::unique_ptr<XmlTree> tree;
  xpath_test::EvalOptions options;
  TestExtensions extensions;
};

TEST_F(XPathExtensionCallTest, ArgumentsAndResultsOfEveryKind) {
  // Each wanted line is a type letter and a value: numbers as the bits of the double, node-sets as
  // a count and the nodes' paths. In the first row //e gives the string of its first node, so the
  // parts are a, 1, true and a.
  const std::pair<const char*, const char*> rows[] = {
      {"x:join('a', 1, true(), //e)", "s:\"a1truea\""},
      {"x:join(//e[2], string(//e[3]))", "s:\"bc\""},
      {"x:join()", "s:\"\""},
      {"x:add(//e/@n, 2)", "n:4008000000000000"},
      {"x:add('4', //none)", "nan"},
      {"x:add(x:add(1, 2), 3)", "n:4018000000000000"},
      {"x:truth(//none)", "b:true"},
      {"x:truth('x')", "b:false"},
      {"string-length(x:join('ab', 'c'))", "n:4008000000000000"},
      {"count(x:echo(//e))", "n:4008000000000000"},
      {"x:echo(//e)[2]", "N:1 /1/2"},
      {"x:echo(//e)/text()", "N:3 /1/1/1 /1/2/1 /1/3/1"},
      {"count(x:echo(x:echo(//e)))", "n:4008000000000000"},
      {"//e[x:join(@n) = '2']", "N:1 /1/2"},
      // Attributes keep their names after the handles they came in are gone.
      {"x:echo(//@n)[2]", "N:1 /1/2/@n"},
      {"count(x:echo(//@n) | //@n)", "n:4008000000000000"},
      // The first node is behind echo's block: the string read goes on after it.
      {"x:join(x:echo(//e)[3])", "s:\"c\""},
      // The kind of echo's argument is asked on after the block that stopped it.
      {"x:join(x:echo($root))", "s:\"abc\""},
  };
  // The same rows serve both passes: blocking may delay a result but must not change it.
  for (const bool block : {false, true}) {
    extensions.block = block;
    for (const auto& [text, wanted] : rows) {
      const xpath_test::Evaluation got = Run(text);
      EXPECT_EQ(got.status, STATUS_OK) << text << ": " << got.error;
      std::string line = got.line;
      if (line == "n:nan") line = "nan";
      EXPECT_EQ(line, wanted) << text << (block ? " blocking" : "");
    }
  }
}

// Used as a node-set, each call's nodes come before the next call, and the
// nodes delivered before a block come before the evaluation stops.
TEST_F(XPathExtensionCallTest, NodesComeAsTheyAreDeliveredAndBlocksWaitForThem) {
  extensions.block = true;
  XPathNamespaceMap* map = XPathNamespaceMap::Make();
  ASSERT_TRUE(map);
  ASSERT_EQ(RecoveryFrame::Run([&] { map->Set(u"x", u"urn:x"); }), STATUS_OK);
  const std::u16string source = u"x:echo(//e)";
  XPathParser parser(source.c_str(), static_cast<int32_t>(source.size()), map);
  // Must come before parsing, because x:echo is looked up while the expression is compiled.
  parser.SetExtensions(&extensions);
  Own<XPathNodeProducer> producer;
  ASSERT_EQ(RecoveryFrame::Run([&] { producer = parser.ParseTopExpr()->TakeProducer(); }),
            STATUS_OK);
  map->Release();
  ASSERT_TRUE(producer);
  XPathSlotCounts counts;
  // The counts are complete only once the expression is parsed; the state is prepared from them
  // before the frame uses it.
  parser.TakeSlotCounts(&counts);
  XPathEvalState state;
  ASSERT_EQ(state.Prepare(counts), STATUS_OK);
  XPathNodeItem context;
  context.SetNode(tree->view.get(), tree->Root());
  XPathEvalFrame frame;
  frame.Init(&state, &context, 1, 1);
  ASSERT_EQ(RecoveryFrame::Run([&] { producer->Reset(&frame, false); }), STATUS_OK);
  std::vector<std::string> seen;
  // The expected run takes five turns: two nodes, the block, the third node and the null end. The
  // bound makes a producer that never ends fail the comparison instead of hanging.
  for (int32_t i = 0; i < 10; ++i) {
    XPathNodeItem* item = nullptr;
    const Status status = XPathNodeProducer::NextTrapped(producer.get(), &item, &frame);
    if (status == STATUS_XPATH_BLOCKED) {
      seen.push_back("blocked");
      continue;
    }
    ASSERT_EQ(status, STATUS_XPATH_DONE);
    if (!item) break;
    seen.push_back(xpath_test::NodePath(*item));
    // Items go back to the frame once their path is noted; one kept would show in the outstanding
    // count below.
    item->Release(&frame);
  }
  // echo blocks before it reads the third node, so the retry delivers that node with none lost or
  // repeated.
  EXPECT_EQ(seen, (std::vector<std::string>{"/1/1", "/1/2", "blocked", "/1/3"}));
  (void)RecoveryFrame::Run([&] { producer->Reset(&frame, false); });
  EXPECT_EQ(state.Items().Outstanding(), 0);
  state.EndRun();
}

TEST_F(XPathExtensionCallTest, FailuresOfCallsAndResults) {
  // x:text() is declared a string, so the step after it has no node-set to start from.
  const xpath_test::Evaluation scalar = Run("x:text()/a");
  EXPECT_EQ(scalar.status, STATUS_ERROR);
  EXPECT_NE(scalar.error.find("expected node-set, got string"), std::string::npos) << scalar.error;
  EXPECT_EQ(Run("x:broken() + 1").status, STATUS_ERROR);
  // The character range counts from 1 and includes both ends: x:add(1) is eight characters long.
  EXPECT_EQ(Run("x:add(1)").error,
            "compilation error (characters 1-8, \"x:add(1)\"): invalid arguments to function: '{ "
            "urn:x, add }'");
  EXPECT_EQ(Run("x:echo('a')").error,
            "compilation error (characters 1-11, \"x:echo('a')\"): invalid arguments to function: "
            "'{ urn:x, echo }'");
  EXPECT_EQ(Run("x:unknown()").error,
            "compilation error (characters 1-11, \"x:unknown()\"): unknown function called: '{ "
            "urn:x, unknown }'");
}

TEST_F(XPathExtensionCallTest, OutOfMemoryLeavesNothingBehind) {
  for (const char* text : {"count(x:echo(//e)) + x:add(1, 2)", "x:join(//e, x:join('a'))"}) {
    // An undisturbed run sets the answer to compare with; were it empty, a run that produced
    // nothing could pass for a right one.
    const std::string wanted = Run(text).line;
    ASSERT_FALSE(wanted.empty()) << text;
    const uint64_t failures = SweepAllocationFailures([&] {
      const size_t before = CoreAllocator::BytesInUse();
      bool same = false;
      try {
        const xpath_test::Evaluation got = Run(text);
        // A run hit by a failure may report an error or still succeed, but a success must carry
        // the right answer.
        same = got.status != STATUS_OK || got.line == wanted;
      } catch (const std::bad_alloc&) {
        // The strings built around the evaluation can throw by themselves, which counts as a
        // reported failure too.
        same = true;
      }
      EXPECT_TRUE(same) << text;
      // Checked after the evaluation's result has gone out of scope, so that its own memory is not
      // taken for a leak.
      EXPECT_EQ(CoreAllocator::BytesInUse(), before) << text;
    });
    // Shows that the sweep did make allocations fail; with none, the checks above would prove
    // nothing.
    EXPECT_GT(failures, 0u) << text;
    const size_t before = CoreAllocator::BytesInUse();
    // After all the failures an ordinary run must still give the same answer, so no failed run
    // left lasting damage.
    EXPECT_EQ(Run(text).line, wanted) << text;
    EXPECT_EQ(CoreAllocator::BytesInUse(), before) << text;
  }
}

}  // namespace
