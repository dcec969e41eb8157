/*
 * Exercises the text that separates the parts of a multipart body: generating it, finding it in
 * data, writing it as a delimiter and handing it to a header parameter. The text is random, so the
 * tests check its shape or compare it with a copy taken after Generate. Seeding the generator is
 * what lets the last test produce two equal texts and watch MakeUnique part them.
 */
#include "core/net/mime_boundary.h"

#include <gtest/gtest.h>

#include <string>

namespace {

bool IsBoundaryCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

TEST(MimeBoundaryTest, GeneratesFromTheParentOrTheLead) {
  struct Case {
    size_t minimum;
    size_t length;
  };
  // 24 characters is the floor and a larger minimum is met exactly. With ten leading dashes, the
  // shortest text has 14 letters or digits.
  const Case cases[] = {{0, 24}, {24, 24}, {25, 25}, {40, 40}};
  for (const Case& c : cases) {
    MimeBoundary boundary;
    ASSERT_EQ(boundary.Generate(nullptr, c.minimum), STATUS_OK);
    const std::string_view text = boundary.Text();
    ASSERT_EQ(text.size(), c.length);
    EXPECT_EQ(text.substr(0, 10), "----------");
    for (char ch : text.substr(10)) EXPECT_TRUE(IsBoundaryCharacter(ch)) << text;
  }
  MimeBoundary parent;
  MimeBoundary child;
  ASSERT_EQ(parent.Generate(nullptr, 32), STATUS_OK);
  ASSERT_EQ(child.Generate(&parent, 32), STATUS_OK);
  // A child repeats its parent's text and adds eight characters, so 32 becomes 40. A parent that
  // has no text yet counts as no parent, which gives the usual 24.
  ASSERT_EQ(child.Text().size(), parent.Text().size() + 8);
  EXPECT_EQ(child.Text().substr(0, parent.Text().size()), parent.Text());
  MimeBoundary empty_parent;
  ASSERT_EQ(child.Generate(&empty_parent, 0), STATUS_OK);
  EXPECT_EQ(child.Text().size(), 24u);
}

TEST(MimeBoundaryTest, FindsWholeAndPartialMatches) {
  MimeBoundary boundary;
  ASSERT_EQ(boundary.Generate(nullptr, 0), STATUS_OK);
  const std::string text(boundary.Text());
  struct Case {
    std::string data;
    int answer;
    size_t position;
  };
  // 2 means the whole text was found, 1 that the data ends in what may be its beginning, 0 that
  // neither holds. Without its first dash the text has only nine, so no match can start there.
  const Case cases[] = {
      {"abc" + text + "def", 2, 3},
      {text, 2, 0},
      {"abc" + text.substr(0, 5), 1, 3},
      {"abc" + text.substr(0, text.size() - 1), 1, 3},
      {"----", 1, 0},
      {"abc" + text.substr(1), 0, 99},
      {"", 0, 99},
  };
  for (const Case& c : cases) {
    // A miss must leave the position alone, which the 99 makes visible.
    size_t position = 99;
    EXPECT_EQ(boundary.FindInData(c.data.data(), c.data.size(), &position), c.answer) << c.data;
    EXPECT_EQ(position, c.position) << c.data;
  }
}

TEST(MimeBoundaryTest, WritesDelimitersOnlyWhenTheyFit) {
  MimeBoundary boundary;
  ASSERT_EQ(boundary.Generate(nullptr, 0), STATUS_OK);
  const std::string text(boundary.Text());
  // With a 24-character text the three forms take 28, 30 and 32 bytes, well inside the 64-byte
  // buffer.
  const std::string expected[] = {"--" + text + "\r\n", "\r\n--" + text + "\r\n", "\r\n--" + text + "--\r\n"};
  for (int form = 0; form < 3; ++form) {
    std::string buffer(64, '#');
    const size_t length = boundary.DelimiterLength(form);
    ASSERT_EQ(length, expected[form].size());
    // One byte too few returns the start pointer and leaves the buffer untouched, so a caller sees
    // no progress instead of half a delimiter.
    EXPECT_EQ(boundary.WriteDelimiter(buffer.data(), length - 1, form), buffer.data());
    EXPECT_EQ(buffer, std::string(64, '#'));
    EXPECT_EQ(boundary.WriteDelimiter(buffer.data(), length, form), buffer.data() + length);
    EXPECT_EQ(buffer.substr(0, length), expected[form]);
  }
}

TEST(MimeBoundaryTest, TheParameterFollowsItsBoundary) {
  auto boundary = MakeOwn<MimeBoundary>();
  ASSERT_EQ(boundary->Generate(nullptr, 0), STATUS_OK);
  BoundaryParam param;
  BoundaryParam quoted;
  ASSERT_EQ(param.Bind("boundary", boundary.get(), false), STATUS_OK);
  ASSERT_EQ(quoted.Bind("boundary", boundary.get(), true), STATUS_OK);
  EXPECT_EQ(param.Value(), boundary->Text());
  ASSERT_EQ(boundary->Generate(nullptr, 30), STATUS_OK);
  EXPECT_EQ(param.Value(), boundary->Text());
  EXPECT_EQ(quoted.Value(), "\"" + std::string(boundary->Text()) + "\"");
  {
    // Bound and destroyed before the next Generate, which would reach a dead object if the
    // destructor did not end the binding.
    BoundaryParam gone;
    ASSERT_EQ(gone.Bind("boundary", boundary.get(), false), STATUS_OK);
  }
  ASSERT_EQ(boundary->Generate(nullptr, 0), STATUS_OK);  // tells only the living
  EXPECT_EQ(param.Value(), boundary->Text());
  const std::string last(param.Value());
  boundary.reset();  // the parameters outlive it and keep their text
  EXPECT_EQ(param.Value(), last);
}

TEST(MimeBoundaryTest, MakeUniqueSeparatesEqualTexts) {
  MimeBoundaryList list;
  auto first = MakeOwn<MimeBoundary>();
  ASSERT_EQ(first->Generate(nullptr, 0), STATUS_OK);
  MimeBoundary* kept = first.get();
  list.Add(std::move(first));
  auto child = MakeOwn<MimeBoundary>();
  ASSERT_EQ(child->Generate(kept, 0), STATUS_OK);
  MimeBoundary* nested = child.get();
  list.Add(std::move(child));
  ASSERT_EQ(list.MakeUnique(), STATUS_OK);
  // Two texts made equal on purpose, from the same seed.
  SeedMimeBoundaryRandom(15);
  ASSERT_EQ(kept->Generate(nullptr, 0), STATUS_OK);
  // The nested text starts with its parent's, so it has to be generated again after the parent
  // changes.
  ASSERT_EQ(nested->Generate(kept, 0), STATUS_OK);
  auto twin = MakeOwn<MimeBoundary>();
  // Starting again from the same seed repeats the same draws, which makes the twin's text equal to
  // the first one.
  SeedMimeBoundaryRandom(15);
  ASSERT_EQ(twin->Generate(nullptr, 0), STATUS_OK);
  MimeBoundary* twin_at = twin.get();
  list.Add(std::move(twin));
  ASSERT_EQ(twin_at->Text(), kept->Text());
  SeedMimeBoundaryRandom(0);
  ASSERT_EQ(list.MakeUnique(), STATUS_OK);
  EXPECT_NE(twin_at->Text(), kept->Text());
  EXPECT_EQ(twin_at->Text().size(), 24u);
  // Whichever of the two equal texts was replaced, the nested one must still extend its parent.
  EXPECT_EQ(nested->Text().substr(0, kept->Text().size()), kept->Text());
}

}  // namespace
