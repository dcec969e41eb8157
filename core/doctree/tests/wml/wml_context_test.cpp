// WML variables and their substitution: the reference forms, the three
// conversions and the caller's default, escaping by the document's bytes,
// a dollar sign at a chunk's end, pending variables first, and the bounds
// of the output.
#include "core/doctree/wml/wml_context.h"

#include <gtest/gtest.h>

#include <string>

#include "core/base/messages/message_queue.h"
#include "core/base/messages/message_router.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/testing/core_fixture.h"
#include "core/doctree/testing/doc_state_host_double.h"
#include "core/doctree/tests/doctree_fixture.h"
#include "core/doctree/tests/document_page_doubles.h"
#include "core/url/resource/content_codes.h"

namespace {

// Drives WmlContext from outside: text goes through substitution and the resulting string is
// compared, while card changes are read back through flags, variable counts and the counters of a
// stub owner. The substitution tests share the fixture's context, so a variable set or a dollar
// sign left over by one call is seen by the next. Card and timer tests make their own deck, with
// an OwnerDouble where callbacks or a message queue are needed. Timers are run out by handing the
// queue a later time, not by waiting. The last test parses a page and turns its field values into
// variables.
std::string Ascii(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out += c < 128 ? static_cast<char>(c) : '?';
  return out;
}

class WmlContextTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    ASSERT_EQ(InitCore(), STATUS_OK);
  }
  // Copies the returned length out at once, so a test can call again without minding how long the
  // output buffer lives. The length is what counts; no terminator is looked for.
  std::u16string Substitute(const std::u16string& text, bool escape = false,
                            WmlCharsetEncoder* encoder = nullptr) {
    const uni_char* out = nullptr;
    const int32_t length = context.SubstituteVariables(
        text.data(), static_cast<int32_t>(text.size()), escape, encoder, &out);
    return std::u16string(out, static_cast<size_t>(length));
  }
  // Built with the fixture, so its constructor runs before SetUp brings up the core. It has no
  // owner, and each test gets a fresh one.
  WmlContext context;
};

// Latin-1 bytes, as a page in ISO-8859-1 gives them.
class Latin1 : public WmlCharsetEncoder {
 public:
  Status Encode(std::u16string_view text, ByteString* out) override {
    // A character above 255 has no Latin-1 byte and becomes a question mark; U+00E9 becomes the
    // single byte E9.
    for (uni_char c : text) RETURN_IF_ERROR(out->AppendChar(static_cast<char>(c < 256 ? c : '?')));
    return STATUS_OK;
  }
};

TEST_F(WmlContextTest, ReferencesAreReplacedByTheirConversion) {
  // The three values each serve a conversion: a space that escaping must change, one whole and one
  // cut-off percent escape for unescaping, and a non-ASCII letter followed by marks that escaping
  // leaves alone.
  ASSERT_NE(context.SetVariable(u"a", u"x y"), nullptr);
  ASSERT_NE(context.SetVariable(u"_b9", u"b%41%2"), nullptr);
  ASSERT_NE(context.SetVariable(u"\u00e9t\u00e9", u"\u00e9*~'"), nullptr);
  struct Row {
    const char16_t* text;
    // The caller's default, which counts only where the reference names no conversion itself.
    // "$(a:noesc)" stays "x y" with true, while "$(a:)" names nothing and so gives "x%20y".
    bool escape;
    const char16_t* out;
  };
  // A digit cannot begin a name: "$1" loses only its dollar sign, and "$(1)" loses "$(" but keeps
  // "1)". Inside a name digits count, so "$a9b" asks for the unset a9b and not for a followed by
  // "9b". A parenthesis left open still gives the value.
  const Row rows[] = {
      {u"$$", false, u"$"},
      {u"$$a", false, u"$a"},
      {u"[$a]", false, u"[x y]"},
      {u"[$a]", true, u"[x%20y]"},
      {u"$(a)", false, u"x y"},
      {u"$(a:e)", false, u"x%20y"},
      {u"$(a:ESC)", false, u"x%20y"},
      {u"$(a:noesc)", true, u"x y"},
      {u"$(a:n)", true, u"x y"},
      {u"$(a:escaped)", true, u"x y"},
      {u"$(a:)", true, u"x%20y"},
      {u"$(_b9:u)", true, u"bA%2"},
      {u"$(_b9:unesc)", false, u"bA%2"},
      {u"$(a", false, u"x y"},
      {u"$(a:e", false, u"x%20y"},
      {u"$unset.", false, u"."},
      {u"$(unset)!", false, u"!"},
      {u"$1", false, u"1"},
      {u"$(1)", false, u"1)"},
      {u"$ a", false, u" a"},
      {u"$a9b", false, u""},
      {u"$\u00e9t\u00e9", true, u"%C3%A9*~'"},
      {u"$(\u00e9t\u00e9:e)", false, u"%C3%A9*~'"},
  };
  // No row ends in an unpaired dollar sign, so the rows can share one context without affecting
  // each other.
  for (const Row& row : rows)
    EXPECT_EQ(Substitute(row.text, row.escape), row.out) << Ascii(row.text);
  Latin1 latin1;
  // The encoder decides the bytes that get escaped: the same letter gives %C3%A9 without one and
  // %E9 here.
  EXPECT_EQ(Substitute(u"$(\u00e9t\u00e9:e)", false, &latin1), u"%E9*~'");
}

TEST_F(WmlContextTest, ADollarSignEndingAChunkGoesOnInTheNext) {
  ASSERT_NE(context.SetVariable(u"v", u"1"), nullptr);
  EXPECT_EQ(Substitute(u"a$"), u"a");
  // The waiting dollar sign joins this one to make the pair "$$", which stands for one plain
  // dollar sign, and the b after it is ordinary text.
  EXPECT_EQ(Substitute(u"$b"), u"$b");
  EXPECT_EQ(Substitute(u"c$"), u"c");
  EXPECT_EQ(Substitute(u"v."), u"1.");
  // An empty chunk keeps the dollar sign waiting.
  EXPECT_EQ(Substitute(u"$"), u"");
  EXPECT_EQ(Substitute(u""), u"");
  EXPECT_EQ(Substitute(u"v"), u"1");
  // The waiting dollar sign was used up by the call before, so this x is plain text and not a
  // reference.
  EXPECT_EQ(Substitute(u"x"), u"x");
}

TEST_F(WmlContextTest, VariablesAreSetOnceByNameAndPendingOnesComeFirst) {
  EXPECT_EQ(context.GetVariable(u"n"), nullptr);
  EXPECT_EQ(context.SetVariable(nullptr, u"v"), nullptr);
  WmlVariable* first = context.SetVariable(u"n", u"1");
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(context.CurrentState()->VariablesChanged());
  // Setting an existing name changes that variable in place and returns the same object, so
  // pointers to it stay good.
  EXPECT_EQ(context.SetVariable(u"n", u"2"), first);
  // Names are case-sensitive: N is a second variable, which makes the count below 2.
  EXPECT_EQ(context.SetVariable(u"N", u"3") == first, false);
  EXPECT_EQ(std::u16string(context.GetVariable(u"n")), u"2");
  EXPECT_EQ(context.CurrentState()->Variables()->Count(), 2);
  Own<WmlVariable> pending;
  ASSERT_EQ(WmlVariable::Make(&pending, u"n", u"next"), STATUS_OK);
  // The list takes over ownership, hence the release. The pending value hides the current one of
  // the same name without overwriting it.
  pending.release()->AppendTo(context.CurrentState()->PendingVariables());
  EXPECT_EQ(std::u16string(context.GetVariable(u"n")), u"next");
  EXPECT_EQ(Substitute(u"$n"), u"next");
}

TEST_F(WmlContextTest, TheOutputStopsGrowingAtItsBound) {
  std::u16string big(100000, u'x');
  ASSERT_NE(context.SetVariable(u"big", big), nullptr);
  std::u16string text;
  // Asks for 20 times 100,000 units, 2,000,000 in all. The output is cut at exactly MAX_OUTPUT and
  // does not fail or come back empty.
  for (int i = 0; i < 20; ++i) text += u"$big";
  const std::u16string out = Substitute(text);
  EXPECT_EQ(out.size(), static_cast<size_t>(WmlContext::MAX_OUTPUT));
  // Escaping triples each byte, within the same bound.
  ASSERT_NE(context.SetVariable(u"big", std::u16string(400000, u' ')), nullptr);
  EXPECT_LE(Substitute(u"$(big:e)").size(), static_cast<size_t>(WmlContext::MAX_OUTPUT));
}

TEST_F(WmlContextTest, OutOfMemoryKeepsWhatWasWritten) {
  ASSERT_NE(context.SetVariable(u"a", u"value"), nullptr);
  const std::u16string text = u"start $(a:e) $a end";
  // Taken before the sweep, while allocation still works, as the text that partial results are
  // measured against.
  const std::u16string whole = Substitute(text);
  SweepAllocationFailures([&] {
    WmlContext fresh;
    const uni_char* out = nullptr;
    // With no variable to put in, the output would not be a prefix of the reference text, so this
    // round has nothing to check.
    if (!fresh.SetVariable(u"a", u"value")) return;
    const int32_t length = fresh.SubstituteVariables(text.data(), static_cast<int32_t>(text.size()),
                                                     false, nullptr, &out);
    ASSERT_NE(out, nullptr);
    const std::u16string_view written(out, static_cast<size_t>(length));
    // Any prefix will do, but no gap or stray unit: the whole is "start value value end", so eight
    // units written must be "start va".
    EXPECT_TRUE(std::u16string_view(whole).substr(0, written.size()) == written);
  });
}

class OwnerDouble : public WmlOwner {
 public:
  void AccessRefused() override { ++refused; }
  void BeginNewContext() override { ++new_contexts; }
  MessageRouter* Router() override { return &router; }
  // The count lets the timer tests tell a message that arrived and was turned down from one that
  // never arrived.
  bool IsCurrentContext(WmlContext*) override {
    ++timer_asks;
    return current;
  }
  // No document: tasks resolve to nothing.
  PageDocumentView* CurrentView() override { return nullptr; }
  MarkupDocState* CurrentDocumentState() override { return document_state; }
  const UrlHandle* CurrentUrl() override { return nullptr; }
  Status ResolveAgainstCurrent(std::u16string_view, UrlHandle*) override { return STATUS_OK; }
  Status BuildGoUrl(MarkupNode*, UrlHandle*) override { return STATUS_OK; }
  UrlHandle PreviousUrl() override { return UrlHandle(); }
  Status SetNextLoad(const UrlHandle&, bool) override { return STATUS_OK; }
  int refused = 0;
  int new_contexts = 0;
  int timer_asks = 0;
  bool current = true;
  MarkupDocState* document_state = nullptr;
  // Must be declared before router, which takes its address as it is built; members are built in
  // this order and destroyed in reverse.
  MessageQueue queue;
  MessageRouter router{&queue};
};

// Keeps an unset variable apart from one set to the empty string, which would compare equal to "".
std::u16string Value(WmlContext* context, const char16_t* name) {
  const uni_char* value = context->GetVariable(name);
  return value ? value : u"(none)";
}

TEST_F(WmlContextTest, ANewCardKeepsTheVariablesWithTheTasksSetvarsApplied) {
  // Declared before the deck that is given its address, so it is destroyed after it.
  OwnerDouble owner;
  WmlContext deck(&owner);
  ASSERT_NE(deck.SetVariable(u"kept", u"1"), nullptr);
  ASSERT_NE(deck.SetVariable(u"changed", u"old"), nullptr);
  ASSERT_EQ(WmlState::Set(deck.CurrentState()->PendingVariables(), u"changed", u"new"), STATUS_OK);
  ASSERT_EQ(WmlState::Set(deck.CurrentState()->PendingVariables(), u"added", u"2"), STATUS_OK);
  // BY_GO and CARRIED are the two that should live on into the new card; the other two are set to
  // prove that BeginCard drops them.
  deck.CurrentState()->SetFlags(
      WML_STATE_BY_GO | 0x40 | WML_STATE_CARRIED | WML_STATE_DOLLAR_PENDING, true);
  ASSERT_EQ(deck.BeginCard(false), STATUS_OK);
  EXPECT_TRUE(deck.IsCardBegun());
  EXPECT_EQ(deck.CurrentState()->Flags(),
            WML_STATE_BY_GO | WML_STATE_CARRIED | WML_STATE_CARD_BEGUN);
  EXPECT_EQ(Value(&deck, u"kept"), u"1");
  EXPECT_EQ(Value(&deck, u"changed"), u"new");
  EXPECT_EQ(Value(&deck, u"added"), u"2");
  // The state left behind keeps its own two variables. The pending ones were applied to the new
  // card's state alone, so "added" is not counted here.
  EXPECT_EQ(deck.PreviousState()->Variables()->Count(), 2);
  // Until the card is entered another begin changes nothing.
  WmlState* begun = deck.CurrentState();
  ASSERT_EQ(deck.BeginCard(false), STATUS_OK);
  EXPECT_EQ(deck.CurrentState(), begun);
  deck.EnterCard();
  EXPECT_FALSE(deck.IsCardBegun());
  EXPECT_EQ(deck.PreviousState(), nullptr);
  EXPECT_EQ(deck.CurrentState()->Flags() & WML_STATE_CLEARED_BY_ENTRY, 0u);
  EXPECT_EQ(owner.refused + owner.new_contexts, 0);
  // Another site's deck starts with nothing.
  ASSERT_EQ(WmlState::Set(deck.CurrentState()->PendingVariables(), u"sent", u"secret"), STATUS_OK);
  // The argument true marks a deck from another site. Both the current variables and the pending
  // "sent" have to vanish, or one site could read what another had stored.
  ASSERT_EQ(deck.BeginCard(true), STATUS_OK);
  EXPECT_EQ(Value(&deck, u"kept"), u"(none)");
  EXPECT_EQ(Value(&deck, u"sent"), u"(none)");
  EXPECT_EQ(deck.CurrentState()->Variables()->Count(), 0);
}

TEST_F(WmlContextTest, ARefusedCardFallsBackAndANewContextIsAskedFor) {
  OwnerDouble owner;
  WmlContext deck(&owner);
  ASSERT_NE(deck.SetVariable(u"v", u"before"), nullptr);
  ASSERT_EQ(deck.BeginCard(false), STATUS_OK);
  // Taken before EnterCard so the test can show that this very state becomes current again, not a
  // copy of it.
  WmlState* before = deck.PreviousState();
  ASSERT_NE(deck.SetVariable(u"v", u"refused card"), nullptr);
  deck.CurrentState()->SetFlags(WML_STATE_ACCESS_REFUSED, true);
  deck.EnterCard();
  EXPECT_EQ(owner.refused, 1);
  EXPECT_EQ(deck.CurrentState(), before);
  EXPECT_EQ(Value(&deck, u"v"), u"before");
  ASSERT_EQ(deck.BeginCard(false), STATUS_OK);
  deck.CurrentState()->SetFlags(WML_STATE_NEW_CONTEXT, true);
  deck.EnterCard();
  EXPECT_EQ(owner.new_contexts, 1);
}

TEST_F(WmlContextTest, SnapshotsRestartsResetsAndCopiesOfTheState) {
  WmlContext deck;
  ASSERT_NE(deck.SetVariable(u"v", u"card"), nullptr);
  ASSERT_EQ(deck.SaveSnapshot(), STATUS_OK);
  ASSERT_NE(deck.SetVariable(u"v", u"task"), nullptr);
  deck.CurrentState()->SetFlags(WML_STATE_NEW_CONTEXT, true);
  // Goes back to the snapshot as a whole: the variable changed after it and the flag raised after
  // it are both undone.
  deck.AbandonCard();
  EXPECT_EQ(Value(&deck, u"v"), u"card");
  EXPECT_EQ(deck.CurrentState()->Flags() & WML_STATE_NEW_CONTEXT, 0u);
  // A failed load begins the card again from the state before it.
  ASSERT_EQ(deck.BeginCard(false), STATUS_OK);
  ASSERT_NE(deck.SetVariable(u"v", u"failed"), nullptr);
  // The new attempt starts from the state before BeginCard, so "failed" is lost while the card
  // still counts as begun.
  ASSERT_EQ(deck.RestartCard(false), STATUS_OK);
  EXPECT_EQ(Value(&deck, u"v"), u"card");
  EXPECT_TRUE(deck.IsCardBegun());
  // A reset keeps the flags and asks for a new context, but not for a card
  // that came by prev.
  deck.CurrentState()->SetFlags(WML_STATE_CARRIED, true);
  ASSERT_EQ(deck.ResetState(7), STATUS_OK);
  EXPECT_EQ(Value(&deck, u"v"), u"(none)");
  EXPECT_EQ(deck.CurrentState()->Value(), 7);
  EXPECT_NE(deck.CurrentState()->Flags() & WML_STATE_NEW_CONTEXT, 0u);
  EXPECT_NE(deck.CurrentState()->Flags() & WML_STATE_CARRIED, 0u);
  ASSERT_NE(deck.SetVariable(u"v", u"after reset"), nullptr);
  deck.CurrentState()->SetFlags(WML_STATE_BY_PREV, true);
  ASSERT_EQ(deck.ResetState(8), STATUS_OK);
  // With BY_PREV set the reset leaves the variables alone, unlike the reset to 7 above, which
  // emptied them.
  EXPECT_EQ(Value(&deck, u"v"), u"after reset");
  // A new window's context starts from a copy.
  OwnerDouble owner;
  WmlContext other(&owner);
  ASSERT_EQ(other.CopyFrom(&deck), STATUS_OK);
  EXPECT_EQ(Value(&other, u"v"), u"after reset");
  ASSERT_NE(deck.SetVariable(u"v", u"changed later"), nullptr);
  // The copy owns its variables, so a later change in the first context does not reach it.
  EXPECT_EQ(Value(&other, u"v"), u"after reset");
}

TEST_F(WmlContextTest, CopiesUnderAllocationFailuresAnswerOutOfMemory) {
  WmlContext deck;
  for (const char16_t* name : {u"a", u"b", u"c"})
    ASSERT_NE(deck.SetVariable(name, u"value"), nullptr);
  ASSERT_EQ(WmlState::Set(deck.CurrentState()->PendingVariables(), u"p", u"q"), STATUS_OK);
  const uint64_t failures = SweepAllocationFailures([&] {
    WmlContext copy;
    const Status copied = copy.CopyFrom(&deck);
    EXPECT_TRUE(copied == STATUS_OK || copied == STATUS_NO_MEMORY);
    if (copied == STATUS_OK) {
      // Success has to mean a full copy; a partly filled one must answer out of memory. The
      // pending p is kept apart and not counted.
      EXPECT_EQ(copy.CurrentState()->Variables()->Count(), 3);
    }
    // Run even after a failed copy, since the context must stay usable then.
    const Status begun = copy.BeginCard(false);
    EXPECT_TRUE(begun == STATUS_OK || begun == STATUS_NO_MEMORY);
  });
  // Guards the test itself: without a single failed allocation the checks above would prove
  // nothing.
  EXPECT_GT(failures, 0u);
}

TEST_F(WmlContextTest, TheCardTimerRunsOutAfterItsTenthsOfASecondAtMostADay) {
  OwnerDouble owner;
  WmlContext deck(&owner);
  EXPECT_EQ(deck.SetTimer(nullptr, nullptr), -1);
  EXPECT_EQ(deck.SetTimer(nullptr, u"x5"), -1);
  EXPECT_EQ(deck.StartTimer(), STATUS_ERROR);
  // The value is in tenths of a second, so 25 makes the wait of 2500 ms expected below.
  ASSERT_EQ(deck.SetTimer(nullptr, u"25"), 0);
  ASSERT_EQ(deck.StartTimer(), STATUS_OK);
  EXPECT_NE(deck.CurrentState()->Flags() & WML_STATE_TIMER_RUNS, 0u);
  const double now = owner.queue.NowMs();
  EXPECT_EQ(owner.queue.MillisecondsUntilNext(now), 2500);
  // No ONTIMER task: the timer reads as run out.
  ASSERT_TRUE(owner.queue.DispatchNext(now + 2500));
  EXPECT_EQ(owner.timer_asks, 1);
  EXPECT_EQ(std::u16string(deck.CurrentState()->TimerVariable()->Value()), u"0");
  EXPECT_EQ(deck.CurrentState()->Flags() & WML_STATE_TIMER_RUNS, 0u);

  // A named timer takes the variable's value when it is set.
  ASSERT_NE(deck.SetVariable(u"t", u"7"), nullptr);
  ASSERT_EQ(deck.SetTimer(u"t", u"100"), 0);
  EXPECT_EQ(std::u16string(deck.CurrentState()->TimerVariable()->Value()), u"7");
  // Only t is counted: the unnamed timer of the first part never became one of the card's
  // variables.
  EXPECT_EQ(deck.CurrentState()->Variables()->Count(), 1);
  ASSERT_EQ(deck.SetTimer(u"fresh", u"100"), 0);
  EXPECT_EQ(Value(&deck, u"fresh"), u"100");
  // A day is the longest wait.
  ASSERT_NE(deck.SetVariable(u"fresh", u"99999999999999999999"), nullptr);
  // The wait is read from the variable when the timer starts, so the value set after SetTimer
  // counts. Its twenty digits exceed 64 bits and must end at the limit, not wrap round to a short
  // wait.
  ASSERT_EQ(deck.StartTimer(), STATUS_OK);
  EXPECT_EQ(owner.queue.MillisecondsUntilNext(owner.queue.NowMs()), WmlContext::MAX_TIMER_MS);
  // Stopped, nothing arrives; "0" stops it as it is set.
  deck.StopTimer();
  EXPECT_TRUE(owner.queue.IsEmpty());
  ASSERT_EQ(deck.StartTimer(), STATUS_OK);
  // The "0" stops the timer even though fresh already holds a value that would otherwise be kept.
  ASSERT_EQ(deck.SetTimer(u"fresh", u"0"), 0);
  EXPECT_TRUE(owner.queue.IsEmpty());
  EXPECT_EQ(deck.CurrentState()->Flags() & WML_STATE_TIMER_RUNS, 0u);
  // A context the window no longer shows lets its timer pass.
  owner.current = false;
  ASSERT_EQ(deck.SetTimer(nullptr, u"1"), 0);
  ASSERT_EQ(deck.StartTimer(), STATUS_OK);
  ASSERT_TRUE(owner.queue.DispatchNext(owner.queue.NowMs() + 100));
  EXPECT_EQ(owner.timer_asks, 2);
  // The owner was asked and said no, so the value stays "1"; a timer that had been let through
  // would read "0".
  EXPECT_EQ(std::u16string(deck.CurrentState()->TimerVariable()->Value()), u"1");
  // A new card stops the last one's timer.
  owner.current = true;
  ASSERT_EQ(deck.StartTimer(), STATUS_OK);
  ASSERT_EQ(deck.BeginCard(false), STATUS_OK);
  EXPECT_TRUE(owner.queue.IsEmpty());
}

class WmlInputTest : public doctree_test::DoctreeUrlFixture {};

TEST_F(WmlInputTest, TypedTextBecomesItsVariableButAPasswordNever) {
  {
    // Page and deck live in this inner block so that both are gone before ExpectAllReturned runs.
    document_test::KindPage page(CONTENT_HTML);
    page.Load(
        u"<input id=user name=user><input id=pin type=password name=pin><input id=ref name=ref>"
        u"<input id=empty name=empty><input id=nameless><input id=box type=checkbox name=box>",
        {});
    auto give = [&](const char16_t* id, const char16_t* text) {
      doctree_test::GiveFieldValue(page.document.FindById(id),
                                   MakeOwn<doctree_test::FieldValueText>(false, text, false));
    };
    give(u"user", u"ann");
    give(u"pin", u"1234");
    give(u"ref", u"by $user!");
    give(u"empty", u"");
    give(u"nameless", u"x");
    doctree_test::GiveFieldValue(page.document.FindById(u"box"),
                                 MakeOwn<doctree_test::FieldValueText>(true, u"", true));
    WmlContext deck;
    // The order matters: ref holds "by $user!", which gives "by ann!" only because user has been
    // stored before it.
    for (const char16_t* id : {u"user", u"pin", u"ref", u"empty", u"nameless", u"box"})
      ASSERT_EQ(deck.StoreInputValue(page.document.FindById(id)), STATUS_OK);
    EXPECT_EQ(Value(&deck, u"user"), u"ann");
    EXPECT_EQ(Value(&deck, u"pin"), u"(none)");
    EXPECT_EQ(Value(&deck, u"ref"), u"by ann!");
    EXPECT_EQ(Value(&deck, u"empty"), u"(none)");
    EXPECT_EQ(Value(&deck, u"box"), u"(none)");
    // Just user and ref. The password, the empty field, the field without a name and the checkbox
    // leave no variable behind.
    EXPECT_EQ(deck.CurrentState()->Variables()->Count(), 2);
    // The field shows the substituted text.
    UniString shown;
    ASSERT_EQ(page.document.FindById(u"ref")->GetFieldValue()->GetCurrentText(&shown), STATUS_OK);
    EXPECT_EQ(std::u16string(shown.CStr()), u"by ann!");
  }
  ExpectAllReturned();
}

}  // namespace
