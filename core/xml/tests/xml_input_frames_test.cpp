/*
 * Drives XmlInputFrames the way a scanner would: the test moves a position through a window of
 * text, commits what it has consumed and asks for more. The frames write the window back through
 * three bound pointers, so a commit, a refill or an entity push can change what the view shows.
 * Document text arrives only when the test delivers it, whole or cut at chosen offsets, while
 * entity text is pushed as a frame on top. The tests then compare the collected text, the line and
 * column, and the depth and expansion budget shared by the frames.
 */
#include "core/xml/xml_input_frames.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/xml/testing/xml_scan_recorder.h"
#include "core/xml/testing/xml_test_input_stack.h"
#include "core/xml/xml_dtd.h"

namespace {

// What a scanner holds: the window the frames keep in step.
struct View {
  // The frames are given the addresses of these three fields and update them; a test changes only
  // position. Offsets count from the start of the window, which moves up as text is committed.
  const uni_char* text = nullptr;
  int32_t position = 0;
  int32_t length = 0;

  std::u16string Window() const { return std::u16string(text, static_cast<size_t>(length)); }
  // Steps to just after the next occurrence of what.
  void StepPast(std::u16string_view what) {
    // The search begins at the start of the window and not at position, so it finds the first
    // occurrence among the text not yet committed.
    size_t at = Window().find(what);
    ASSERT_NE(at, std::u16string::npos);
    position = static_cast<int32_t>(at + what.size());
  }
};

struct Harness {
  // The splits are offsets at which the text is cut into deliveries: {3} turns "ab\r\ncd" into
  // "ab\r" and "\ncd". Nothing is delivered yet when the constructor returns.
  explicit Harness(std::u16string_view text, const std::vector<int32_t>& splits = {}, bool xml11 = false,
                   int32_t chunk_size = 0)
      : stack(text, splits), frames(&stack.Document(), &budget, xml11, false) {
    frames.Init(chunk_size);
    frames.BindScanner(&view.text, &view.position, &view.length);
  }

  // Consumes the document piece by piece as it arrives, collecting it all.
  std::u16string CollectAll() {
    frames.StartCollecting();
    for (;;) {
      // Takes the whole window as consumed. On the first round the window is empty, and the commit
      // has nothing to do.
      view.position = view.length;
      frames.Commit();
      if (frames.Refill(false)) continue;
      // A false Refill has two meanings, the end of the input or a wait for the next delivery, so
      // HasEnded() has to be asked before more is delivered.
      if (frames.HasEnded()) break;
      if (!stack.Document().DeliverNext()) ADD_FAILURE() << "no end";
    }
    frames.StopCollecting();
    return Collected();
  }

  // The line and column of the offset.
  std::pair<int32_t, int32_t> PositionAt(int32_t offset) {
    int32_t line = -1;
    int32_t column = -1;
    frames.PositionAt(offset, &line, &column);
    return {line, column};
  }

  // Joins the pieces without changing the collection and checks that their lengths add up to the
  // reported total.
  std::u16string Collected() {
    std::u16string result;
    for (int32_t i = 0; i < frames.GetPieceCount(); ++i) {
      const uni_char* piece = nullptr;
      int32_t length = 0;
      bool last = false;
      frames.GetPiece(i, &piece, &length, &last);
      result.append(piece, static_cast<size_t>(length));
    }
    EXPECT_EQ(result.size(), static_cast<size_t>(frames.GetCollectedLength()));
    return result;
  }

  // The order of the members matters: frames is built from the addresses of the stack's document
  // and of budget, so both have to be declared before it.
  XmlTestInputStack stack;
  XmlExpansionBudget budget;
  XmlInputFrames frames;
  View view;
};

// Sets the replacement text directly, so a CR in it stays as given. The frames get only a plain
// pointer, so the returned owner has to outlive the harness that uses it.
Own<XmlEntityDecl> MakeEntity(std::u16string_view name, std::u16string_view text) {
  Own<XmlEntityDecl> entity = MakeOwn<XmlEntityDecl>();
  entity->SetName(name.data(), static_cast<int32_t>(name.size()));
  entity->SetReplacementText(text.data(), static_cast<int32_t>(text.size()));
  entity->kind = XmlEntityDecl::KIND_INTERNAL;
  return entity;
}

TEST(XmlInputFramesTest, LineEndsCollectAsOneLfWhateverTheSplits) {
  struct Case {
    std::u16string text;
    bool xml11;
    std::u16string collected;
    int32_t lines;
  } cases[] = {
      {u"a\r\nb", false, u"a\nb", 1},
      {u"a\rb", false, u"a\nb", 1},
      {u"a\nb", false, u"a\nb", 1},
      {u"a\r\r\nb\n\n", false, u"a\n\nb\n\n", 4},
      {u"\r", false, u"\n", 1},
      {u"a\u0085b\u2028c", false, u"a\u0085b\u2028c", 0},
      {u"a\u0085b\u2028c", true, u"a\nb\nc", 0},
      {u"a\r\u0085b", true, u"a\nb", 1},
      {u"a\r\u2028b", true, u"a\n\nb", 1},
      {u"a\r\nb", true, u"a\nb", 1},
      {u"ab\r\r", false, u"ab\n\n", 2},
      {u"\r\n\r\n", false, u"\n\n", 2},
      {u"x\u0085\r\u0085y", true, u"x\n\ny", 1},
      {u"\r\u0085", false, u"\n\u0085", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    Harness whole(c.text, {}, c.xml11);
    whole.stack.Document().DeliverAll();
    EXPECT_EQ(whole.CollectAll(), c.collected);
    EXPECT_EQ(whole.frames.Line(), c.lines);
    EXPECT_TRUE(whole.frames.IsInputFinished());

    // With cuts throughout the text, the two halves of a pair such as CR LF or CR U+0085 come in
    // separate deliveries, and the result must equal that of the uncut text.
    Harness split(c.text, XmlTestEverySplit(c.text.size()), c.xml11);
    EXPECT_EQ(split.CollectAll(), c.collected);
    EXPECT_EQ(split.frames.Line(), c.lines);
    EXPECT_EQ(split.frames.Column(), whole.frames.Column());
  }
}

TEST(XmlInputFramesTest, CrAtAChunkEndAndLfAtTheNextCountOneLine) {
  Harness h(u"ab\r\ncd", {3});
  h.stack.Document().DeliverNext();
  h.frames.StartCollecting();
  ASSERT_TRUE(h.frames.Refill(false));
  EXPECT_EQ(h.view.Window(), u"ab\r");
  h.view.position = 3;
  h.frames.Commit();
  // The line is counted at the CR, before it is known whether an LF follows.
  EXPECT_EQ(h.frames.Line(), 1);
  EXPECT_FALSE(h.frames.Refill(false));
  EXPECT_FALSE(h.frames.HasEnded());
  h.stack.Document().DeliverNext();
  ASSERT_TRUE(h.frames.Refill(false));
  // The window shows the raw LF; it is dropped when the text is collected. After the commit the
  // line is still 1, and the column counts only "cd".
  EXPECT_EQ(h.view.Window(), u"\ncd");
  h.view.position = 3;
  h.frames.Commit();
  EXPECT_EQ(h.frames.Line(), 1);
  EXPECT_EQ(h.frames.Column(), 2);
  EXPECT_EQ(h.Collected(), u"ab\ncd");
}

TEST(XmlInputFramesTest, RefillKeepsTheTextSinceTheLastCommit) {
  // A tag cut after "<a hr" is whole in the window once the rest arrives.
  Harness h(u"x<a hr='1'/>", {6});
  h.stack.Document().DeliverNext();
  ASSERT_TRUE(h.frames.Refill(false));
  h.view.position = 1;
  h.frames.Commit();
  h.view.position = 4;
  // The four characters passed so far are not committed, so the frames must keep "<a hr" and put
  // the rest behind it, with the position still at 4.
  EXPECT_FALSE(h.frames.Refill(false));
  h.stack.Document().DeliverNext();
  ASSERT_TRUE(h.frames.Refill(false));
  EXPECT_EQ(h.view.position, 4);
  EXPECT_EQ(h.view.Window(), u"<a hr='1'/>");
  // The offset counts from the last commit: the committed "x" takes one column and three more
  // characters make 4.
  auto [line, column] = h.PositionAt(3);
  EXPECT_EQ(line, 0);
  EXPECT_EQ(column, 4);
}

TEST(XmlInputFramesTest, PositionsCountLinesFromZeroAcrossCommits) {
  Harness h(u"ab\r\ncd\ref\ng");
  h.stack.Document().DeliverAll();
  ASSERT_TRUE(h.frames.Refill(false));
  struct Case {
    int32_t offset;
    int32_t line;
    int32_t column;
  } cases[] = {{0, 0, 0}, {2, 0, 2}, {3, 1, 0}, {4, 1, 0}, {6, 1, 2}, {7, 2, 0}, {10, 3, 0}, {11, 3, 1}};
  for (const Case& c : cases) {
    auto [line, column] = h.PositionAt(c.offset);
    EXPECT_EQ(line, c.line) << c.offset;
    EXPECT_EQ(column, c.column) << c.offset;
  }
  // A commit between CR and LF leaves the pair one line end.
  h.view.position = 3;
  h.frames.Commit();
  auto [line, column] = h.PositionAt(1);
  EXPECT_EQ(line, 1);
  EXPECT_EQ(column, 0);
}

TEST(XmlInputFramesTest, CharacterReferencesAppendTheirCodePointUnnormalised) {
  Harness h(u"a\r&#13;b&#x1F600;\r\n&#10;c");
  h.stack.Document().DeliverAll();
  ASSERT_TRUE(h.frames.Refill(false));
  h.frames.StartCollecting();
  h.view.StepPast(u"&#13;");
  // The first argument is the length of the reference in the source, 5 for "&#13;". The text
  // before the reference is collected as usual, so its CR becomes LF, while the referenced CR is
  // kept as it is.
  h.frames.AppendCodePoint(5, 13);
  h.view.StepPast(u"&#x1F600;");
  h.frames.AppendCodePoint(9, 0x1F600);
  h.view.StepPast(u"&#10;");
  h.frames.AppendCodePoint(5, 10);
  h.view.position = h.view.length;
  h.frames.Commit();
  EXPECT_EQ(h.Collected(), u"a\n\rb\U0001F600\n\nc");
  // The two lines are the CR and the CR LF of the source; the referenced characters add none. The
  // column counts source characters as well: "&#10;" and "c" make 6.
  EXPECT_EQ(h.frames.Line(), 2);
  EXPECT_EQ(h.frames.Column(), 6);
  EXPECT_FALSE(h.frames.IsCollectedWhitespace());
}

TEST(XmlInputFramesTest, EntityTextIsReadInPlaceAndNotNormalisedAgain) {
  Own<XmlEntityDecl> e = MakeEntity(u"e", u"A\rB");
  TextBuffer copy;
  Harness h(u"x\r\n&e;y");
  h.stack.Document().DeliverAll();
  ASSERT_TRUE(h.frames.Refill(false));
  h.frames.SetSubsetCopy(&copy);
  h.frames.StartCollecting();
  h.view.StepPast(u"&e;");
  h.frames.PushEntity(3, e.get());
  // Compares addresses: the window points into the entity's own text and not at a copy.
  EXPECT_EQ(h.view.text, e->ReplacementText());
  EXPECT_EQ(h.frames.CurrentEntity(), e.get());
  auto [line, column] = h.PositionAt(2);
  EXPECT_EQ(line, 1);
  EXPECT_EQ(column, 0);
  h.view.position = h.view.length;
  h.frames.Commit();
  // Committing the last of the entity's text closes its frame and brings back the enclosing text.
  EXPECT_EQ(h.frames.CurrentEntity(), nullptr);
  EXPECT_EQ(h.view.Window(), u"y");
  h.view.position = 1;
  h.frames.Commit();
  EXPECT_EQ(h.Collected(), u"x\nA\rBy");
  // The copy holds the document as written, with CR LF and the reference itself, not the
  // expansion.
  EXPECT_EQ(std::u16string(copy.CStr()), u"x\r\n&e;y");
  EXPECT_EQ(h.frames.Line(), 1);
  EXPECT_EQ(h.frames.Column(), 4);
  copy.Free();
}

TEST(XmlInputFramesTest, RefillInsideAnEntityFrame) {
  Own<XmlEntityDecl> e = MakeEntity(u"e", u"<!-");
  Harness h(u"&e;-->z");
  h.stack.Document().DeliverAll();
  ASSERT_TRUE(h.frames.Refill(false));
  h.view.position = 3;
  h.frames.PushEntity(3, e.get());
  // Asked to stay, or with a construct running over the frame's end: no.
  h.view.position = 3;
  EXPECT_FALSE(h.frames.Refill(true));
  h.view.position = 1;
  EXPECT_FALSE(h.frames.Refill(false));
  EXPECT_EQ(h.frames.CurrentEntity(), e.get());
  // Used up: the enclosing text follows.
  h.view.position = 3;
  EXPECT_TRUE(h.frames.Refill(false));
  EXPECT_EQ(h.frames.CurrentEntity(), nullptr);
  EXPECT_EQ(h.view.Window(), u"-->z");
  // Leaving the frame also gave back the nesting level that the push had taken.
  EXPECT_EQ(h.budget.Depth(), 0);
}

TEST(XmlInputFramesTest, AnEntityReferringToAnOpenOneIsFound) {
  Own<XmlEntityDecl> a = MakeEntity(u"a", u"1&b;");
  Own<XmlEntityDecl> b = MakeEntity(u"b", u"2&a;");
  Harness h(u"<r>&a;</r>");
  h.stack.Document().DeliverAll();
  ASSERT_TRUE(h.frames.Refill(false));
  h.view.StepPast(u"&a;");
  EXPECT_FALSE(h.frames.IsEntityOpen(a.get()));
  h.frames.PushEntity(3, a.get());
  h.view.StepPast(u"&b;");
  EXPECT_FALSE(h.frames.IsEntityOpen(b.get()));
  h.frames.PushEntity(3, b.get());
  // The outer entity counts as open too, so the search covers the frames below the current one.
  // That is how the second "&a;" is known to be a loop before it is pushed.
  EXPECT_TRUE(h.frames.IsEntityOpen(a.get()));
  EXPECT_TRUE(h.frames.IsEntityOpen(b.get()));
  EXPECT_EQ(h.frames.EntityDepth(), 2);
  h.frames.PopFrame();
  EXPECT_FALSE(h.frames.IsEntityOpen(b.get()));
}

TEST(XmlInputFramesTest, NestingStopsAtTheLimitSharedWithOtherSources) {
  Own<XmlEntityDecl> e = MakeEntity(u"e", u"&e;");
  for (int32_t sources : {0, 3}) {
    Harness h(u"&e;");
    // Stands for levels that other sources have already taken from the same budget.
    for (int32_t i = 0; i < sources; ++i) ASSERT_TRUE(h.budget.Enter());
    h.stack.Document().DeliverAll();
    ASSERT_TRUE(h.frames.Refill(false));
    int32_t pushed = 0;
    Status status = RecoveryFrame::Run([&] {
      for (;;) {
        // The document and the entity are both "&e;", so 3 is just past the reference at every
        // depth. The loop ends only when PushEntity raises, and that last push is not counted.
        h.view.position = 3;
        h.frames.PushEntity(3, e.get());
        ++pushed;
      }
    });
    EXPECT_EQ(status, XML_STATUS_PARSE_ERROR);
    EXPECT_TRUE(h.budget.Breached());
    EXPECT_EQ(pushed, XmlExpansionBudget::MAX_NESTING - sources);
    EXPECT_EQ(h.frames.EntityDepth(), pushed);
    while (h.frames.EntityDepth() > 0) h.frames.PopFrame();
    // Popping gives back only the levels the pushes took; the ones entered beforehand remain.
    EXPECT_EQ(h.budget.Depth(), sources);
  }
}

TEST(XmlInputFramesTest, ExpansionStaysWithinItsAllowance) {
  // A 100,000-character entity used again and again: the characters read
  // raise the allowance by ten each.
  std::u16string big(100000, u'x');
  Own<XmlEntityDecl> e = MakeEntity(u"e", big);
  std::u16string document;
  for (int i = 0; i < 200; ++i) document += u"&e;";
  Harness h(document);
  h.stack.Document().DeliverAll();
  ASSERT_TRUE(h.frames.Refill(false));
  int32_t expansions = 0;
  Status status = RecoveryFrame::Run([&] {
    for (;;) {
      h.view.position = 3;
      h.frames.PushEntity(3, e.get());
      h.view.position = h.view.length;
      // The commit uses up the entity and closes its frame, so the nesting never grows and only
      // the amount of expanded text can stop the loop.
      h.frames.Commit();
      ++expansions;
    }
  });
  EXPECT_EQ(status, XML_STATUS_PARSE_ERROR);
  EXPECT_TRUE(h.budget.Breached());
  // n expansions pass when 100,000 n <= 1,000,000 + 30 n.
  EXPECT_EQ(expansions, 10);
  EXPECT_GT(h.budget.Expanded(), XmlExpansionBudget::FREE_ALLOWANCE + 10 * h.budget.Read());
}

TEST(XmlInputFramesTest, LongTextArrivesInPiecesOfTheChunkSize) {
  // The "a" is the last character of the first chunk of 32766 and the "z" the last of the text, so
  // a character lost at either edge would show.
  std::u16string text(70000, u' ');
  text[32765] = u'a';
  text[69999] = u'z';
  Harness h(text, {1000, 40000}, false, 32766);
  EXPECT_EQ(h.CollectAll(), text);
  ASSERT_EQ(h.frames.GetPieceCount(), 3);
  EXPECT_FALSE(h.frames.IsCollectedContiguous());
  EXPECT_FALSE(h.frames.IsCollectedWhitespace());
  std::vector<int32_t> lengths;
  for (int32_t i = 0; i < 3; ++i) {
    const uni_char* piece = nullptr;
    int32_t length = 0;
    bool last = false;
    h.frames.GetPiece(i, &piece, &length, &last);
    lengths.push_back(length);
    EXPECT_EQ(last, i == 2);
  }
  // The pieces follow the chunk size and not the deliveries at 1000 and 40000: 70000 - 2 * 32766 =
  // 4468.
  EXPECT_EQ(lengths, (std::vector<int32_t>{32766, 32766, 4468}));
  bool copied = false;
  // Text in several pieces has to be joined in a new buffer. The copied flag tells the caller that
  // the buffer is its own to free.
  const uni_char* joined = h.frames.GetCollectedText(false, &copied);
  ASSERT_TRUE(copied);
  EXPECT_EQ(std::u16string(joined), text);
  CoreFree(const_cast<uni_char*>(joined));

  // A taken piece stays with its taker; the next text uses fresh chunks.
  uni_char* taken = h.frames.ReleasePiece(0);
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(taken[32765], u'a');
  h.frames.StartCollecting();
  h.frames.AppendText(u"\t\n", 2);
  EXPECT_TRUE(h.frames.IsCollectedContiguous());
  EXPECT_TRUE(h.frames.IsCollectedWhitespace());
  copied = true;
  // A single piece is handed out in place, so copied must be cleared and the result must not be
  // freed.
  const uni_char* one = h.frames.GetCollectedText(false, &copied);
  EXPECT_FALSE(copied);
  EXPECT_EQ(std::u16string(one, 2), u"\t\n");
  EXPECT_EQ(taken[32765], u'a');
  CoreFree(taken);
}

TEST(XmlInputFramesTest, EmptyCollectionIsWhitespaceAndContiguous) {
  Harness h(u"");
  h.stack.Document().DeliverAll();
  EXPECT_EQ(h.CollectAll(), u"");
  EXPECT_TRUE(h.frames.IsCollectedWhitespace());
  EXPECT_TRUE(h.frames.IsCollectedContiguous());
  bool copied = true;
  EXPECT_EQ(std::u16string(h.frames.GetCollectedText(false, &copied)), u"");
  EXPECT_FALSE(copied);
  EXPECT_TRUE(h.frames.IsInputFinished());
}

TEST(XmlInputFramesTest, RunningOutOfMemoryRaisesAndLeaksNothing) {
  Own<XmlEntityDecl> e = MakeEntity(u"e", u"entity text");
  uint64_t runs = SweepAllocationFailures([&] {
    Status status = RecoveryFrame::Run([&] {
      // A chunk size of 4 spreads the 30 collected characters over many chunks, which gives the
      // sweep more allocations to fail. The entity is made outside the sweep, so its own
      // allocations are not among them.
      Harness h(u"text &e; and more text", {}, false, 4);
      h.stack.Document().DeliverAll();
      ASSERT_TRUE(h.frames.Refill(false));
      h.frames.StartCollecting();
      h.view.StepPast(u"&e;");
      h.frames.PushEntity(3, e.get());
      // The first commit finishes the entity and the second the rest of the document.
      h.view.position = h.view.length;
      h.frames.Commit();
      h.view.position = h.view.length;
      h.frames.Commit();
      h.frames.StopCollecting();
      EXPECT_EQ(h.Collected(), u"text entity text and more text");
    });
    EXPECT_TRUE(status == STATUS_OK || status == STATUS_NO_MEMORY) << status.Value();
  });
  EXPECT_GT(runs, 3u);
}

}  // namespace
