// The parts of nimbo-render that stand on their own: its command line and
// exit codes, the profile it writes, the rectangles file and the PNG it
// writes from a view's pixels.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/layout/paint/testing/counting_paint_view.h"
#include "core/layout/testing/geometry_harness.h"
#include "core/layout/tests/harness_fixture.h"
#include "tools/nimbo-render/element_rects.h"
#include "tools/nimbo-render/render_host.h"
#include "tools/nimbo-render/render_options.h"
#include "tools/nimbo-render/render_profile.h"
#include "tools/nimbo-render/screen_png_writer.h"
#include "tools/nimbo-render/tests/command_run.h"
#include "tools/nimbo-render/tests/png_decode.h"

namespace {

// Puts the program name in front as argv[0], so the tables below list only what a user would type
// after it. The vector is taken by value, which leaves the caller's row unchanged. No null pointer
// follows the last argument, so the parser has to rely on the count.
bool Parse(std::vector<const char*> args, RenderOptions* options, std::string* error) {
  args.insert(args.begin(), "nimbo-render");
  return ParseRenderOptions(static_cast<int>(args.size()), args.data(), options, error);
}

TEST(RenderOptionsTest, DefaultsAndEveryOptionAreRead) {
  RenderOptions o;
  std::string error;
  ASSERT_TRUE(Parse({"file:///a.html", "out.png"}, &o, &error)) << error;
  EXPECT_EQ(o.width, 800);
  EXPECT_EQ(o.height, 600);
  EXPECT_EQ(o.mode, 6);
  EXPECT_FALSE(o.no_scripts);
  EXPECT_FALSE(o.fixed_clock);
  EXPECT_TRUE(o.rects_path.empty());

  // Parses into the same object as before. The numbers and flags asked for differ from the
  // defaults checked above, for example 500 against 800 and mode 0 against 6, so an option that
  // was accepted but not stored would show.
  ASSERT_TRUE(Parse({"--width", "500", "--height", "3072", "--mode", "0", "--timeout", "900",
                     "--rects", "r.txt", "--no-scripts", "--fixed-clock", "http://h/", "o.png"},
                    &o, &error))
      << error;
  EXPECT_EQ(o.width, 500);
  EXPECT_EQ(o.height, 3072);
  EXPECT_EQ(o.mode, 0);
  EXPECT_EQ(o.timeout_ms, 900);
  EXPECT_EQ(o.rects_path, "r.txt");
  EXPECT_TRUE(o.no_scripts);
  EXPECT_TRUE(o.fixed_clock);
  EXPECT_EQ(o.url, "http://h/");
  EXPECT_EQ(o.out_path, "o.png");
}

TEST(RenderOptionsTest, BadCommandLinesAreRefused) {
  // The rows sit close to what is accepted: height 3073 is one above the 3072 read above, and
  // modes 5 and 7 lie on either side of the default 6. "80x", a leading tab and a leading plus are
  // forms that strtol alone would let through, and the twenty-digit width does not fit in 64 bits.
  // The row ending in "--width" has no value to take.
  const std::vector<std::vector<const char*>> bad = {
      {},
      {"only-url"},
      {"u", "o.png", "extra"},
      {"--width", "0", "u", "o.png"},
      {"--width", "2049", "u", "o.png"},
      {"--width", "-5", "u", "o.png"},
      {"--width", "80x", "u", "o.png"},
      {"--width", "\t80", "u", "o.png"},
      {"--width", "+80", "u", "o.png"},
      {"--width", "99999999999999999999", "u", "o.png"},
      {"--height", "3073", "u", "o.png"},
      {"--mode", "5", "u", "o.png"},
      {"--mode", "7", "u", "o.png"},
      {"--timeout", "0", "u", "o.png"},
      {"--rects", "", "u", "o.png"},
      {"u", "o.png", "--width"},
      {"--colour", "u", "o.png"},
      {"", "o.png"},
  };
  // Options and error are made anew for each row, so a message left by an earlier row cannot
  // satisfy the check that this refusal gave one.
  for (const auto& args : bad) {
    RenderOptions o;
    std::string error;
    std::string line;
    for (const char* a : args) line += std::string(a) + " ";
    EXPECT_FALSE(Parse(args, &o, &error)) << line;
    EXPECT_FALSE(error.empty()) << line;
  }
}

// The program's exit status for the arguments, with what it wrote.
int RunTool(const std::string& arguments, std::string* errors) {
  return RunCommand(std::string(NIMBO_RENDER) + " " + arguments, errors);
}

TEST(RenderProgramTest, AUsageErrorEndsWithTwoAndNamesTheUsage) {
  // The empty string runs the program with no arguments at all. The other two each hold one bad
  // option before an otherwise complete URL and output path.
  for (const char* arguments : {"", "--mode 9 file:///x o.png", "--bogus file:///x o.png"}) {
    std::string errors;
    EXPECT_EQ(RunTool(arguments, &errors), RENDER_EXIT_USAGE) << arguments;
    EXPECT_NE(errors.find("usage: nimbo-render"), std::string::npos) << errors;
  }
}

// The watchdog ends a run that overruns, whatever the core is doing, and
// takes the run's profile folder with it.
TEST(RenderProgramTest, ARunPastItsTimeEndsWithThreeAndLeavesNothing) {
  // mkdtemp writes the chosen name over the X characters, so this must be a writable array and not
  // a pointer to a literal.
  char folder[] = "/tmp/nimbo-render-test-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string out = std::string(folder) + "/late.png";
  std::string errors;
  // TMPDIR points the run's temporary files into the fresh folder, where leftovers can be noticed.
  // The limit is one millisecond, and a run that still finished within it would return a different
  // code and fail here.
  EXPECT_EQ(RunCommand(std::string("TMPDIR=") + folder + " " + NIMBO_RENDER +
                           " --timeout 1 file://" NIMBO_SOURCE_DIR
                           "/tools/nimbo-render/tests/reftests/bold.html " + out,
                       &errors),
            RENDER_EXIT_TIMEOUT)
      << errors;
  // rmdir removes only an empty directory, so its success shows that neither a profile folder nor
  // late.png remains.
  EXPECT_EQ(rmdir(folder), 0) << "the run left files in " << folder;
}

TEST(RenderHostTest, OnlyTheEndOfALoadAndAFinishedPaintAreCounted) {
  RenderHost& host = RenderHost::Get();
  // The host is one object shared by the whole process, so its counts are cleared before the test
  // and again at its end.
  host.Reset();
  DruvHostMessage loaded;
  DruvHostMessage failed;
  failed.words[LOADING_WORD_PHASE] = LOADING_PHASE_FAILED;
  DruvHostMessage handed_out;  // a URL handed to the host also comes as code 8
  handed_out.words[LOADING_WORD_MESSAGE_ID] = 0x1234;
  // The failed phase is set here as well, so a host that mistook this message for the end of a
  // load would give itself away in last_phase as well as in the count.
  handed_out.words[LOADING_WORD_PHASE] = LOADING_PHASE_FAILED;
  // The expected numbers are running totals after the step, not what the step adds, so the order
  // of the rows matters.
  struct Step {
    int32_t code;
    DruvHostMessage* message;
    int32_t loads, paints;
    intptr_t phase;
  } steps[] = {
      {7, nullptr, 0, 0, 0},            // loading started
      {HOST_LOADING_FINISHED, &handed_out, 0, 0, 0},
      {HOST_LOADING_FINISHED, nullptr, 0, 0, 0},
      {HOST_LOADING_FINISHED, &loaded, 1, 0, 0},
      {HOST_PAINT_DONE, nullptr, 1, 1, 0},
      {HOST_LOADING_FINISHED, &failed, 2, 1, LOADING_PHASE_FAILED},
  };
  int32_t messages = 0;
  for (const Step& step : steps) {
    RenderHost::OnHostMessage(nullptr, nullptr, step.code, step.message);
    const RenderHostState state = host.State();
    // Every message raises this total, including those that change no other count.
    EXPECT_EQ(state.messages, ++messages);
    EXPECT_EQ(state.loads_finished, step.loads) << step.code;
    EXPECT_EQ(state.paints_done, step.paints) << step.code;
    EXPECT_EQ(state.last_phase, step.phase) << step.code;
  }
  // A waiter is woken by a message from another thread.
  std::thread core([] { RenderHost::OnHostMessage(nullptr, nullptr, HOST_PAINT_DONE, nullptr); });
  RenderHostState seen;
  // The table left paints_done at 1, so the thread's message makes it 2. The condition tests the
  // count, so it holds whether the message comes before or after the wait begins. The minute is
  // only an upper bound.
  EXPECT_TRUE(host.WaitUntil([](const RenderHostState& s) { return s.paints_done == 2; },
                             RenderHost::Clock::now() + std::chrono::seconds(60), &seen));
  core.join();
  // The deadline has already been reached and no third paint is coming, so the wait must give up
  // and return false instead of blocking.
  EXPECT_FALSE(host.WaitUntil([](const RenderHostState& s) { return s.paints_done == 3; },
                              RenderHost::Clock::now(), &seen));
  host.Reset();
}

TEST(RenderProfileTest, TheProfileHoldsOnlyDejaVuAndTheAskedPreferences) {
  RenderOptions options;
  options.no_scripts = true;
  EXPECT_NE(RenderPreferencesText(options).find("[Extensions]\nScripting=0\n"), std::string::npos);
  options.no_scripts = false;
  EXPECT_NE(RenderPreferencesText(options).find("Scripting=1"), std::string::npos);

  // Declared outside the block so that the path can still be checked once the profile has been
  // destroyed.
  std::string root;
  {
    RenderProfile profile;
    std::string error;
    options.no_scripts = true;
    ASSERT_TRUE(profile.Create(options, &error)) << error;
    root = profile.Root();
    std::ifstream in(root + "/" + RenderProfile::PREFERENCES_FILE);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), RenderPreferencesText(options));
    const std::string fonts = root + "/" + RenderProfile::FONT_FOLDER + "/";
    EXPECT_EQ(access((fonts + "DejaVuSans.ttf").c_str(), R_OK), 0);
    EXPECT_EQ(access((fonts + "DejaVuSansMono.ttf").c_str(), R_OK), 0);
  }
  EXPECT_NE(access(root.c_str(), F_OK), 0) << "the profile outlived its run";
}

TEST(ElementRectsTest, EachLineSplitsIntoFiveFields) {
  // A space separates fields and a newline ends a record, so both are escaped inside an id. The
  // percent sign is escaped too, which keeps "50%" distinct from an escape sequence. Letters
  // outside ASCII are written as plain UTF-8 bytes.
  struct Case {
    std::u16string id;
    const char* line;
  } cases[] = {
      {u"box", "box 1 2 30 40\n"},
      {u"two words", "two%20words 1 2 30 40\n"},
      {u"tab\there", "tab%09here 1 2 30 40\n"},
      {u"50%", "50%25 1 2 30 40\n"},
      {u"caf\u00e9", "caf\xc3\xa9 1 2 30 40\n"},
      {u"line\nbreak", "line%0Abreak 1 2 30 40\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatElementRect(c.id, 1, 2, 30, 40), c.line);
  // Negative positions keep their sign, and a box of zero width still gets its line.
  EXPECT_EQ(FormatElementRect(u"n", -8, -1, 0, 7), "n -8 -1 0 7\n");
}

using ElementRectsWalkTest = layout_test::HarnessFixture;

// A file that cannot be opened yields an empty string, which the caller has to check for.
std::string ReadGeometryPage(const std::string& name) {
  std::ifstream in(std::string(NIMBO_SOURCE_DIR) + "/core/layout/tests/data/geometry/" + name +
                   ".html");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The walk over the box tree gives the boxes the tree's own rectangle
// query gives: blocks and margins, floats beside text, relative boxes,
// list items.
TEST_F(ElementRectsWalkTest, TheWalkAgreesWithTheTreesOwnRectangles) {
  for (const char* name : {"block_flow", "padded_parent", "text_beside_float",
                           "relative", "list_items"}) {
    SCOPED_TRACE(name);
    const std::string page = ReadGeometryPage(name);
    ASSERT_FALSE(page.empty());
    ASSERT_TRUE(harness_->Load(page, 800)) << harness_->Error();
    ASSERT_TRUE(harness_->LayOut()) << harness_->Error();
    std::string expected;
    for (const auto& box : harness_->Boxes()) {
      // Copies the id unit by unit without decoding, which is right for ASCII ids.
      std::u16string id(box.id.begin(), box.id.end());
      expected += FormatElementRect(id, box.x, box.y, box.width, box.height);
    }
    // Without this, a page that gave no boxes would pass by comparing two empty texts.
    ASSERT_FALSE(expected.empty());
    CountingPaintView view;
    RectsDocument document;
    document.root = harness_->Document()->Root();
    document.view = &view;
    // The texts are compared whole, so the walk must also list the elements in the same order as
    // the harness.
    EXPECT_EQ(CollectElementRects(document), expected);
    // With no view the result is empty, even though the root is still set.
    document.view = nullptr;
    EXPECT_EQ(CollectElementRects(document), "");
    harness_->Unload();
  }
}

TEST(ScreenPngTest, TheViewsRowsComeBackAsTheyWerePainted) {
  // 5 x 3 with two words of padding after each row.
  constexpr int W = 5, H = 3, STRIDE_WORDS = 7;
  // The filler stays in the two padding words of each row, so a copy that ignored the stride would
  // bring it into the picture.
  std::vector<uint32_t> buffer(STRIDE_WORDS * H, 0xDEADBEEF);
  std::vector<uint32_t> expected;
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      // Each position gets its own value with the top byte zero: x = 4, y = 2 gives 0x00C8C806. It
      // is stored at word 2 * 7 + 4 = 18 of the buffer but at index 14 of the tightly packed
      // expectation.
      const uint32_t pixel = (uint32_t(x * 50) << 16) | (uint32_t(y * 100) << 8) | uint32_t(x + y);
      buffer[y * STRIDE_WORDS + x] = pixel;
      expected.push_back(pixel);
    }
  }
  ScreenImage image;
  // The stride is passed in bytes, 7 * 4 = 28, while the width is in pixels.
  ASSERT_TRUE(image.CopyFrom(buffer.data(), W, H, STRIDE_WORDS * 4));
  char folder[] = "/tmp/nimbo-png-test-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string path = std::string(folder) + "/out.png";
  std::string error;
  ASSERT_TRUE(WriteScreenPng(image, path, &error)) << error;
  int width = 0, height = 0;
  EXPECT_EQ(DecodePng(path, &width, &height), expected);
  EXPECT_EQ(width, W);
  EXPECT_EQ(height, H);
  std::remove(path.c_str());

  // The writer does not create a missing directory; it reports failure.
  EXPECT_FALSE(WriteScreenPng(image, std::string(folder) + "/missing/out.png", &error));
  rmdir(folder);
}

TEST(ScreenPngTest, SizesThatDoNotDescribeTheBufferAreRefused) {
  std::vector<uint32_t> buffer(16);
  ScreenImage image;
  EXPECT_FALSE(image.CopyFrom(buffer.data(), 4, 4, 15));  // a row shorter than the width
  EXPECT_FALSE(image.CopyFrom(buffer.data(), 0, 4, 16));
  EXPECT_FALSE(image.CopyFrom(nullptr, 4, 4, 16));
  // 65536 * 65536 is 2^32 pixels, which wraps to 0 in 32-bit arithmetic. The buffer holds only 16
  // words, so the refusal must come before any pixel is read.
  EXPECT_FALSE(image.CopyFrom(buffer.data(), 65536, 65536, 65536 * 4));
  // Four rows of 16 bytes fill the buffer exactly, which shows that the refusals above come from
  // the changed argument alone.
  EXPECT_TRUE(image.CopyFrom(buffer.data(), 4, 4, 16));
  std::string error;
  // An image that was never filled has nothing to write and is refused.
  EXPECT_FALSE(WriteScreenPng(ScreenImage{}, "/tmp/never.png", &error));
}

}  // namespace
