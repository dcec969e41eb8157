// Pages with scripts through the whole program: a script that fails, one
// that throws and a long loop leave the page to render whole once they have
// run, the noscript content shows only with scripting off, and markup after
// a script that never ends waits behind it. A script's slices wait a
// moment between them, shorter than the core thread ever sleeps: on the
// fixed clock too that moment passes and the page renders whole.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "tools/nimbo-render/tests/command_run.h"

namespace {

// A script that does not compile, one that throws, and a loop of many
// slices, between two paragraphs.
constexpr char SCRIPTS_PAGE[] =
    "<!DOCTYPE html><html><body style=\"margin:0; font: 16px DejaVu Sans\">"
    "<p id=before style=\"background: navy; color: white\">before</p>"
    "<script>var broken = ;</script>"
    "<script>var seen = 1; throw new Error('thrown');</script>"
    "<script>var n = 0; for (var i = 0; i < 400000; i++) n += i % 7;</script>"
    "<noscript><p id=fallback style=\"background: red\">no scripts</p></noscript>"
    "<p id=after style=\"background: green\">after</p>"
    "</body></html>";
// What it shows once its scripts have run.
constexpr char SCRIPTS_REFERENCE[] =
    "<!DOCTYPE html><html><body style=\"margin:0; font: 16px DejaVu Sans\">"
    "<p id=before style=\"background: navy; color: white\">before</p>"
    "<p id=after style=\"background: green\">after</p>"
    "</body></html>";

class PageScriptsRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/nimbo-render-scripts-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::string ignored;
    static_cast<void>(RunCommand("rm -rf '" + dir_ + "'", &ignored));
  }
  std::string Write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
    return "file://" + dir_ + "/" + name;
  }
  int Render(const std::string& options, const std::string& url, const std::string& out,
             std::string* errors) {
    return RunCommand(std::string(NIMBO_RENDER) + " " + options + " '" + url + "' '" + out + "'",
                      errors);
  }
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The ids of the rectangles file ("id x y w h" lines).
  std::map<std::string, std::string> Rects(const std::string& path) {
    std::map<std::string, std::string> found;
    std::istringstream lines(ReadFile(path));
    std::string line;
    while (std::getline(lines, line)) {
      const size_t space = line.find(' ');
      if (space != std::string::npos) found[line.substr(0, space)] = line.substr(space + 1);
    }
    return found;
  }
  // Empty when the two images show the same pixel rows.
  std::string CompareRows(const std::string& a, const std::string& b) {
    std::string output;
    if (RunCommand("python3 " NIMBO_RENDER_TESTS "/png_rows.py '" + a + "' '" + b + "'", &output) ==
        0) {
      return {};
    }
    return output.empty() ? "the images differ" : output;
  }
  static void ExpectNoSanitizerReport(const std::string& errors) {
    for (const char* mark : {"AddressSanitizer", "LeakSanitizer", "runtime error:"})
      EXPECT_EQ(errors.find(mark), std::string::npos) << errors;
  }

  std::string dir_;
};

TEST_F(PageScriptsRenderTest, FailingThrowingAndLongScriptsRunAndThePageRendersWhole) {
  const std::string page = Write("scripts.html", SCRIPTS_PAGE);
  const std::string reference = Write("reference.html", SCRIPTS_REFERENCE);
  std::string errors;
  ASSERT_EQ(Render("--width 300 --height 200 --rects '" + dir_ + "/reference.rects'", reference,
                   dir_ + "/reference.png", &errors),
            0)
      << errors;
  for (const std::string clock : {"", "--fixed-clock "}) {
    SCOPED_TRACE(clock);
    errors.clear();
    ASSERT_EQ(Render(clock + "--width 300 --height 200 --rects '" + dir_ + "/scripts.rects'", page,
                     dir_ + "/scripts.png", &errors),
              0)
        << errors;
    ExpectNoSanitizerReport(errors);
    const std::map<std::string, std::string> rects = Rects(dir_ + "/scripts.rects");
    EXPECT_EQ(rects.count("fallback"), 0u);
    ASSERT_EQ(rects.count("after"), 1u);
    // The paragraph after the scripts stands where the page without them
    // puts it.
    EXPECT_EQ(rects.at("after"), Rects(dir_ + "/reference.rects")["after"]);
    EXPECT_EQ(CompareRows(dir_ + "/scripts.png", dir_ + "/reference.png"), "");
  }
}

TEST_F(PageScriptsRenderTest, WithScriptingOffTheNoscriptContentShowsAndNoScriptRuns) {
  const std::string page = Write("scripts.html", SCRIPTS_PAGE);
  std::string errors;
  ASSERT_EQ(Render("--no-scripts --width 300 --height 200 --rects '" + dir_ + "/off.rects'", page,
                   dir_ + "/off.png", &errors),
            0)
      << errors;
  ExpectNoSanitizerReport(errors);
  const std::map<std::string, std::string> rects = Rects(dir_ + "/off.rects");
  EXPECT_EQ(rects.count("before"), 1u);
  EXPECT_EQ(rects.count("fallback"), 1u);
  EXPECT_EQ(rects.count("after"), 1u);
}

// The markup after a script that never ends is never parsed, so the load
// never ends and the run is ended by its time limit; without scripts the
// same page renders.
TEST_F(PageScriptsRenderTest, MarkupAfterAnEndlessScriptWaitsBehindIt) {
  const std::string page =
      Write("endless.html",
            "<html><body><p id=before>before</p><script>while (true) {}</script>"
            "<p id=after>after</p></body></html>");
  std::string errors;
  EXPECT_EQ(Render("--timeout 4000", page, dir_ + "/endless.png", &errors), 3) << errors;
  EXPECT_NE(access((dir_ + "/endless.png").c_str(), F_OK), 0);
  errors.clear();
  ASSERT_EQ(
      Render("--no-scripts --rects '" + dir_ + "/off.rects'", page, dir_ + "/off.png", &errors), 0)
      << errors;
  EXPECT_EQ(Rects(dir_ + "/off.rects").count("after"), 1u);
}

}  // namespace
