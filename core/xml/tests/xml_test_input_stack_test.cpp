/*
 * Checks the input stack and sources that other XML tests feed their readers from. A document is
 * cut into pieces that become readable one DeliverNext at a time, and Merge joins the next
 * delivered piece to what is still unread. Entities and replacement text are pushed above the
 * document and popped innermost first.
 */
#include "core/xml/testing/xml_test_input_stack.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::u16string Unread(const XmlInputSource& source) {
  return std::u16string(source.GetData(), static_cast<size_t>(source.GetAvailable()));
}

TEST(XmlTestInputStackTest, PiecesArriveAsChunksAndMergeAcrossThem) {
  // Cuts at 2 and 5 give "<a", " hr" and "=''/>".
  XmlTestInputStack stack(u"<a hr=''/>", {2, 5});
  XmlTestSource& source = stack.Document();
  EXPECT_EQ(source.PieceCount(), 3u);
  EXPECT_EQ(source.GetAvailable(), 0);
  EXPECT_FALSE(source.HasEnded());

  ASSERT_TRUE(source.DeliverNext());
  EXPECT_EQ(Unread(source), u"<a");
  EXPECT_FALSE(source.Merge());
  source.Consume(1);
  ASSERT_TRUE(source.DeliverNext());
  // One unit, "a", was left unread, so the new piece needs a merge to be seen behind it.
  ASSERT_TRUE(source.Merge());
  EXPECT_EQ(Unread(source), u"a hr");
  EXPECT_FALSE(source.IsComplete());
  source.Consume(4);
  ASSERT_TRUE(source.DeliverNext());
  EXPECT_FALSE(source.DeliverNext());
  // Complete means that all pieces were delivered; ended also requires that all were consumed.
  EXPECT_TRUE(source.IsComplete());
  EXPECT_FALSE(source.HasEnded());
  EXPECT_EQ(Unread(source), u"=''/>");
  source.Consume(5);
  EXPECT_TRUE(source.HasEnded());

  EXPECT_EQ(source.Rewind(), XmlInputSource::REWIND_DONE);
  EXPECT_EQ(Unread(source), u"<a");
  while (source.Merge()) {
  }
  EXPECT_EQ(Unread(source), u"<a hr=''/>");
}

TEST(XmlTestInputStackTest, ExternalEntitiesOnlyWhenAllowedAndListed) {
  XmlTestInputStack stack(u"<!DOCTYPE d SYSTEM 'd.dtd'><d/>", {}, false);
  stack.AddEntity({u"-//T//DTD D//EN", u"other.dtd", u"<!ELEMENT d ANY>", {}});
  // Starting from a non-null pointer shows that a refused request sets it to null, although the
  // status is OK.
  XmlInputSource* source = &stack.Document();
  ASSERT_EQ(stack.OpenExternalEntity(&source, nullptr, u"other.dtd", u"test:"), STATUS_OK);
  EXPECT_EQ(source, nullptr);

  stack.SetExternalEntitiesAllowed(true);
  ASSERT_EQ(stack.OpenExternalEntity(&source, nullptr, u"missing.dtd", u"test:"), STATUS_OK);
  EXPECT_EQ(source, nullptr);
  // The public identifier finds the entity, although the system identifier differs from the listed
  // one.
  ASSERT_EQ(stack.OpenExternalEntity(&source, u"-//T//DTD D//EN", u"d.dtd", u"test:"), STATUS_OK);
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(stack.Current(), source);
  EXPECT_EQ(source->Enclosing(), &stack.Document());
  EXPECT_EQ(std::u16string(source->GetUrl()), u"test:d.dtd");
  EXPECT_EQ(Unread(*source), u"<!ELEMENT d ANY>");
  // Requests that opened nothing are counted as well.
  EXPECT_EQ(stack.Requests().size(), 3u);

  // Replacement text has no URL of its own.
  XmlInputSource* text = nullptr;
  const std::u16string replacement = u"%p;";
  ASSERT_EQ(stack.PushText(&text, replacement.data(), 3), STATUS_OK);
  EXPECT_EQ(std::u16string(text->GetUrl()), u"test:d.dtd");
  EXPECT_EQ(stack.CountSources(), 3);

  stack.Pop(text);
  EXPECT_EQ(stack.Current(), source);
  stack.Pop(source);
  // The document is the bottom of the stack and stays there even when popped.
  stack.Pop(&stack.Document());
  EXPECT_EQ(stack.Current(), &stack.Document());
  EXPECT_EQ(stack.CountSources(), 1);
}

}  // namespace
