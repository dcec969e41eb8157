// Variables read from providers: once a run, blocked and resumed with the
// same per-call state, read to their end, failing with the messages of the
// reference, and out of memory leaving nothing behind.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/xslt/tests/xpath/xpath_text_driver.h"
#include "core/xslt/xpath/xpath_node_ref.h"
#include "core/xslt/xpath/xpath_variable_ref.h"

namespace {

using xpath_test::EvaluateText;
using xpath_test::XmlTree;

// What a provider's calls leave behind between them.
struct CallState : XPathSlotObject {
  // Counts the steps already taken: the one block, if any, and, when nodes go one at a time, each
  // node handed over. It lives in the slot, so a later call can tell where the last one stopped.
  int32_t calls = 0;
};

// A provider double: a number, a string or nodes, optionally blocking once
// before it answers, answering "call again" after each node, or failing.
class TestProvider final : public XPathVariableProvider {
 public:
  enum Kind { NUMBER, STRING, NODES, FAIL };
  TestProvider(Kind kind, int32_t* reads) : kind_(kind), reads_(reads) {}
  double number = 0;
  std::u16string text;
  std::vector<XmlTreeNode> nodes;
  XmlTreeView* tree = nullptr;
  bool block_once = false;
  bool more_after_each = false;
  // Handed to BeginNodeSet. No maker below sets it, so the shuffled nodes are announced as
  // unordered.
  bool ordered = false;

  uint32_t ResultType(const uint32_t*, int32_t) override { return 15; }
  uint32_t Flags() override { return block_once ? XPATH_PROVIDER_MAY_BLOCK : 0; }
  // An empty slot marks the first call of a read; a filled one means the call resumes after a
  // block or after "call again". Only the first call touches the shared counter, so a lost slot
  // would show up as an extra read.
  Status Read(XPathFunctionResult* result, void*, XPathSlotObject** slot) override {
    if (!*slot) {
      ++*reads_;
      *slot = new (std::nothrow) CallState;
      if (!*slot) return XPATH_CALL_NO_MEMORY;
    }
    auto* state = static_cast<CallState*>(*slot);
    // The count moves to 1 before the block is reported, so the resumed call passes this test and
    // answers.
    if (block_once && state->calls == 0) {
      state->calls = 1;
      return XPATH_CALL_BLOCKED;
    }
    switch (kind_) {
      case NUMBER:
        result->SetNumber(number);
        return XPATH_CALL_DONE;
      case STRING:
        return result->SetString(text.c_str(), -1) == STATUS_OK ? XPATH_CALL_DONE
                                                                : XPATH_CALL_NO_MEMORY;
      case FAIL:
        return XPATH_CALL_FAILED;
      case NODES:
        break;
    }
    if (result->BeginNodeSet(ordered) != STATUS_OK) return XPATH_CALL_NO_MEMORY;
    auto* progress = static_cast<CallState*>(*slot);
    // Without "call again" every node goes in the first call.
    const size_t done =
        more_after_each ? static_cast<size_t>(progress->calls) - (block_once ? 1 : 0) : 0;
    // The block is taken off the count to get the index of the next node. With blocking and two
    // nodes given, calls is 3 and the loop starts at node 2. The subtraction cannot go below zero,
    // as a blocking provider gets here only once calls is at least 1.
    for (size_t i = done; i < nodes.size(); ++i) {
      XPathNodeRef* ref = nullptr;
      if (XPathNodeRef::Make(&ref, tree, nodes[i]) != STATUS_OK) return XPATH_CALL_NO_MEMORY;
      int32_t stop = 0;
      if (result->AddNode(ref, &stop) != STATUS_OK) return XPATH_CALL_NO_MEMORY;
      if (more_after_each) {
        // Counted before returning, or the next call would hand over the same node again.
        ++progress->calls;
        // The last node falls through to DONE, so no empty call follows it: four nodes give MORE
        // three times and then DONE.
        if (i + 1 < nodes.size()) return XPATH_CALL_MORE;
      }
    }
    return XPATH_CALL_DONE;
  }

 private:
  Kind kind_;
  // Borrowed from the fixture and shared by all its providers, so the number is a sum over the
  // variables of an expression.
  int32_t* reads_;
};

// Names to providers made afresh for each lookup.
class TestExtensions final : public XPathExtensions {
 public:
  std::map<std::u16string, std::function<Own<XPathVariableProvider>()>> makers;
  Status FindFunction(Own<XPathFunction>*, const XmlNsName&) noexcept override {
    return STATUS_ERROR;
  }
  // Being noexcept, it would end the process if a maker threw. Makers therefore report a failed
  // allocation by returning null.
  Status FindVariable(Own<XPathVariableProvider>* out, const XmlNsName& name) noexcept override {
    // Looked up without allocating: the lookup cannot fail for memory.
    if (name.Uri()) return STATUS_ERROR;
    for (auto& [local, make] : makers) {
      // Views are compared one by one because find() on this map would need a std::u16string key
      // built first.
      if (std::u16string_view(local) != std::u16string_view(name.Local())) continue;
      *out = make();
      // A null provider is told apart from an unknown name: the memory sweep accepts
      // STATUS_NO_MEMORY but not a plain error.
      return *out ? STATUS_OK : STATUS_NO_MEMORY;
    }
    return STATUS_ERROR;
  }
};

// The elements of the tree named so, in document order.
std::vector<XmlTreeNode> ElementsNamed(XmlTreeView* view, XmlTreeNode root,
                                       const std::u16string& local) {
  // The walk starts after the given root, which is itself never a candidate.
  std::vector<XmlTreeNode> out;
  for (XmlTreeNode node = view->GetNextInDocument(root); node;
       node = view->GetNextInDocument(node)) {
    XmlPrefixedName name;
    if (view->GetNodeType(node) == XML_TREE_ELEMENT && view->GetName(&name, node)->Local() &&
        name.Local() == local)
      out.push_back(node);
  }
  return out;
}

// Holds the tree, the four variables and the switches for how their providers answer. Tests set
// block and more before calling Run.
class XPathVariablesTest : public doctree_test::DoctreeFixture {
 protected:
  void SetUp() override {
    DoctreeFixture::SetUp();
    // In the expected paths /1 is r, its e children are /1/1 to /1/3, and f is /1/1/1. The text x
    // equals the value of $s.
    tree_holder =
        std::make_unique<XmlTree>("<r><e n='1'><f/></e><e n='2'/><e n='3' id='q'/>x</r>", false);
    nodes = ElementsNamed(tree().view.get(), tree().Root(), u"e");
    // The makers capture the fixture and read its flags when called, not here, so a test can
    // change them between two runs.
    extensions.makers[u"n"] = [this] {
      auto provider = MakeOwn<TestProvider>(TestProvider::NUMBER, &reads);
      if (!provider) return Own<XPathVariableProvider>();
      provider->number = 2;
      provider->block_once = block;
      return Own<XPathVariableProvider>(std::move(provider));
    };
    extensions.makers[u"s"] = [this] {
      auto provider = MakeOwn<TestProvider>(TestProvider::STRING, &reads);
      if (!provider) return Own<XPathVariableProvider>();
      provider->text = u"x";
      provider->block_once = block;
      return Own<XPathVariableProvider>(std::move(provider));
    };
    extensions.makers[u"nodes"] = [this] {
      auto provider = MakeOwn<TestProvider>(TestProvider::NODES, &reads);
      if (!provider) return Own<XPathVariableProvider>();
      provider->tree = tree().view.get();
      // Out of order and one twice: the consumers sort and drop.
      try {
        // Four entries for three distinct elements, which is why count($nodes) must be 3 and
        // $nodes[1] must be /1/1 although nodes[2] comes first.
        provider->nodes = {nodes[2], nodes[0], nodes[2], nodes[1]};
      } catch (const std::bad_alloc&) {
        return Own<XPathVariableProvider>();
      }
      provider->block_once = block;
      provider->more_after_each = more;
      return Own<XPathVariableProvider>(std::move(provider));
    };
    extensions.makers[u"broken"] = [this] {
      return Own<XPathVariableProvider>(MakeOwn<TestProvider>(TestProvider::FAIL, &reads));
    };
  }

  void TearDown() override {
    // Left to the member's destructor, the tree would outlive the base TearDown.
    tree_holder.reset();
    DoctreeFixture::TearDown();
  }

  xpath_test::Evaluation Run(const std::string& text, int32_t runs = 1) {
    return EvaluateText(tree().view.get(), tree().Root(), text, {}, &extensions, runs);
  }

  XmlTree& tree() { return *tree_holder; }
  std::unique_ptr<XmlTree> tree_holder;
  std::vector<XmlTreeNode> nodes;
  TestExtensions extensions;
  int32_t reads = 0;
  bool block = false;
  bool more = false;
};

// Numbers are written as the bits of a double: $n + $n is 4, hence 4010000000000000. All rows must
// give the same line in all four mixes of blocking and node-by-node answers.
TEST_F(XPathVariablesTest, ValuesServeEveryKindOfUse) {
  const std::pair<const char*, const char*> rows[] = {
      {"$n + $n", "n:4010000000000000"},
      {"$n = 2", "b:true"},
      {"concat($s, $n)", "s:\"x2\""},
      {"string-length($s)", "n:3ff0000000000000"},
      {"$s = //text()", "b:true"},
      {"count($nodes)", "n:4008000000000000"},
      {"$nodes", "N:3 /1/1 /1/2 /1/3"},
      {"$nodes[1]", "N:1 /1/1"},
      {"$nodes[last()]/@n", "N:1 /1/3/@n"},
      {"$nodes/f", "N:1 /1/1/1"},
      {"$nodes | //f", "N:4 /1/1 /1/1/1 /1/2 /1/3"},
      {"sum($nodes/@n)", "n:4018000000000000"},
      {"$nodes/@n = 3", "b:true"},
      {"$nodes = ''", "b:true"},
      {"id($s)", "N:0"},
      {"name($nodes)", "s:\"e\""},
      {"//e[@n = $n]", "N:1 /1/2"},
  };
  for (const bool blocking : {false, true}) {
    for (const bool each : {false, true}) {
      block = blocking;
      more = each;
      for (const auto& [text, wanted] : rows) {
        const xpath_test::Evaluation got = Run(text);
        EXPECT_EQ(got.status, STATUS_OK) << text << ": " << got.error;
        EXPECT_EQ(got.line, wanted)
            << text << (blocking ? " blocking" : "") << (each ? " node by node" : "");
        if (blocking) {
          // Not an exact count, since an expression with two variables, such as concat($s, $n),
          // has two providers that may each block.
          EXPECT_GT(got.blocks, 0) << text;
        }
        // The value cached for the run goes with the run's end.
        const size_t before = CoreAllocator::BytesInUse();
        { (void)Run(text); }
        EXPECT_EQ(CoreAllocator::BytesInUse(), before) << text;
      }
    }
  }
}

// Read once a run, whatever the number of references; each run reads again.
TEST_F(XPathVariablesTest, ProviderIsAskedOnceARun) {
  // Three references, one read: 2 + 2 * 2 is 6.
  EXPECT_EQ(Run("$n + $n * $n").line, "n:4018000000000000");
  EXPECT_EQ(reads, 1);
  reads = 0;
  // $s is a string and cannot join a union, so only the failure is checked; the reads are cleared
  // afterwards.
  EXPECT_EQ(Run("$nodes[1] | $nodes[2] | $s", 3).status, STATUS_ERROR);
  reads = 0;
  EXPECT_EQ(Run("count($nodes[1] | $nodes[2])", 3).line, "n:4000000000000000");
  // Two references in each of three runs make three reads, not six or one.
  EXPECT_EQ(reads, 3);
  // A block resumes with the state object of the first call: no new read.
  reads = 0;
  block = true;
  const xpath_test::Evaluation got = Run("$n * 10");
  EXPECT_EQ(got.line, "n:4034000000000000");
  EXPECT_EQ(got.blocks, 1);
  // Read counts only calls with an empty slot, so 1 proves the blocked call got its state back.
  EXPECT_EQ(reads, 1);
}

TEST_F(XPathVariablesTest, FailuresNameTheirCause) {
  const std::pair<const char*, const char*> rows[] = {
      {"$n/a", "expected node-set, got number"},
      {"$s[1]", "expected node-set, got string"},
      {"count($n)", "expected node-set, got number"},
      {"$broken + 1", "failure to read variable value"},
  };
  for (const auto& [text, wanted] : rows) {
    const xpath_test::Evaluation got = Run(text);
    EXPECT_EQ(got.status, STATUS_ERROR) << text;
    // Only a part of the message is looked for here; the undefined variable below is compared
    // whole, with its position counted from 1.
    EXPECT_NE(got.error.find(wanted), std::string::npos) << text << ": " << got.error;
  }
  const xpath_test::Evaluation unknown = Run("$unknown");
  EXPECT_EQ(unknown.status, STATUS_ERROR);
  EXPECT_EQ(unknown.error,
            "compilation error (characters 1-8, \"$unknown\"): reference to undefined variable: "
            "'unknown'");
  // One entry serves every reference to a name.
  const xpath_test::Compiled compiled = xpath_test::CompileText("$n + $n + $s", {}, &extensions);
  ASSERT_EQ(compiled.status, STATUS_OK);
  int32_t entries = 0;
  for (XPathVariableEntry* entry = compiled.variables.get(); entry; entry = entry->next.get())
    ++entries;
  // Three references but two names, n and s.
  EXPECT_EQ(entries, 2);
}

TEST_F(XPathVariablesTest, OutOfMemoryLeavesNothingBehind) {
  for (const char* text : {"count($nodes | //f)", "concat($s, $n)", "$nodes[2]/@n"}) {
    // Taken before any allocation is made to fail, as the answer to compare with.
    const std::string wanted = Run(text).line;
    ASSERT_FALSE(wanted.empty()) << text;
    const uint64_t failures = SweepAllocationFailures([&] {
      // The driver's own strings may be what fails: then only the memory is
      // checked.
      const size_t before = CoreAllocator::BytesInUse();
      bool same = false;
      try {
        const xpath_test::Evaluation got = Run(text);
        // A run under failure may report lack of memory or still give the full right answer; a
        // different error or a wrong value fails the test.
        same = got.status == STATUS_NO_MEMORY || got.line == wanted;
      } catch (const std::bad_alloc&) {
        same = true;
      }
      EXPECT_TRUE(same) << text;
      EXPECT_EQ(CoreAllocator::BytesInUse(), before) << text;
    });
    // Guards against a sweep that never made anything fail and so proved nothing.
    EXPECT_GT(failures, 0u) << text;
    const size_t before = CoreAllocator::BytesInUse();
    // After all the failures a normal run must still give the same answer, so no damage was kept
    // in the tree or the fixture.
    EXPECT_EQ(Run(text).line, wanted) << text;
    EXPECT_EQ(CoreAllocator::BytesInUse(), before) << text;
  }
}

}  // namespace
