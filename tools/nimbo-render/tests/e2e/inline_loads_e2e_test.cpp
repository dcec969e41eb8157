// nimbo-render end to end over real peers: a page from nginx whose sheets,
// imported sheet and images load as inline loads, one sheet held back by a
// scripted server and an icon it never answers, paints as the same files
// do from disk, with every sheet's styles, every image's size and each
// kind of picture's own colours.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "testing/nginx_peer.h"
#include "testing/scripted_server.h"
#include "tools/nimbo-render/tests/command_run.h"
#include "tools/nimbo-render/tests/png_decode.h"

namespace {

using nimbo_testing::NginxPeer;
using nimbo_testing::ScriptedServer;
using nimbo_testing::ServerScript;

// A file that cannot be opened reads as an empty string, so callers have to treat empty as
// missing.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The length is counted from the body, so the client can tell that the sheet is whole without
// relying on the close.
std::string CssResponse(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Type: text/css\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// The import has to stand before the other rules, or CSS ignores it. The 2px margins of
// neighbouring images collapse into one gap: the first image starts at 20 + 2 = 22 and ends at 46,
// so the next starts at 48.
constexpr char kFirstSheet[] =
    "@import \"imported.css\";\n"
    "body { margin: 0 }\n"
    "img { display: block; margin: 2px 0 }\n"
    "div.early { background: #204080; width: 120px; height: 20px }\n";
// The early box is 120 + 6 = 126 wide only when this sheet was applied; without it the width stays
// 120.
constexpr char kImportedSheet[] = "div.early { border-left: 6px solid #30a050 }\n";
// The late div is empty, so without this sheet it would have no height; 90 x 25 proves the sheet
// arrived before layout was read.
constexpr char kLateSheet[] = "div.late { background: #c03020; width: 90px; height: 25px }\n";

// The page's markup with the late sheet's and the icon's addresses.
std::string PageText(const std::string& late_sheet, const std::string& icon) {
  std::string page =
      "<!DOCTYPE html>\n<html><head><title>inline loads</title>\n"
      "<link rel=\"stylesheet\" href=\"first.css\">\n"
      "<link rel=\"stylesheet\" href=\"" + late_sheet + "\">\n";
  // An empty address leaves the icon link out, as the disk copy of the page does.
  if (!icon.empty()) page += "<link rel=\"icon\" href=\"" + icon + "\">\n";
  // Two elements name checks.png, which is what the request count in the first test rests on. The
  // order of the elements fixes the y values that the test expects.
  page +=
      "</head><body><div id=\"early\" class=\"early\"></div>\n"
      "<img id=\"i1\" src=\"checks.png\" alt=\"one\"><img id=\"i2\" src=\"checks.png\" alt=\"two\">"
      "<img id=\"i3\" src=\"checks.gif\" alt=\"three\">\n"
      "<img id=\"png\" src=\"solid.png\" alt=\"png\"><img id=\"gif\" src=\"solid.gif\" alt=\"gif\">"
      "<img id=\"jpeg\" src=\"solid.jpg\" alt=\"jpeg\">\n"
      "<div id=\"late\" class=\"late\"></div></body></html>\n";
  return page;
}

class InlineLoadsE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, since mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/nimbo-inline-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    png_ = ReadFile(NIMBO_RENDER_TESTS "/reftests/images/checks.png");
    gif_ = ReadFile(NIMBO_RENDER_TESTS "/reftests/images/checks.gif");
    // Stops here when a picture is missing, rather than later as a puzzling difference in paint.
    ASSERT_FALSE(png_.empty());
    ASSERT_FALSE(gif_.empty());
    for (const char* name : {"solid.png", "solid.gif", "solid.jpg"}) {
      solid_[name] = ReadFile(std::string(NIMBO_RENDER_TESTS "/reftests/images/solid/") + name);
      ASSERT_FALSE(solid_[name].empty()) << name;
    }
  }
  void TearDown() override {
    std::string ignored;
    static_cast<void>(RunCommand("rm -rf '" + dir_ + "'", &ignored));
  }

  // The temporary stream is closed at the end of the statement, so the file is complete before a
  // render reads it.
  void WriteFile(const std::string& name, const std::string& text) {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
  }
  // The exit status; the rectangles file's text in *rects.
  int Render(const std::string& url, const std::string& name, std::string* rects,
             std::string* errors) {
    const std::string out = dir_ + "/" + name;
    // Both output files take their name from the caller, so each render in a test needs its own or
    // it overwrites an earlier one. The arguments sit in single quotes for the shell and must not
    // contain one. The command's output is appended to errors, not put in its place.
    const int status = RunCommand(std::string(NIMBO_RENDER) + " --no-scripts --width 320 --height 240 --rects '" +
                                      out + ".rects' '" + url + "' '" + out + ".png'",
                                  errors);
    *rects = ReadFile(out + ".rects");
    return status;
  }
  std::string CompareRows(const std::string& a, const std::string& b) {
    std::string output;
    if (RunCommand("python3 " NIMBO_RENDER_TESTS "/png_rows.py '" + dir_ + "/" + a + ".png' '" +
                       dir_ + "/" + b + ".png'",
                   &output) == 0)
      return {};
    // A failed comparison never returns an empty string, since callers take empty to mean equal.
    return output.empty() ? "the images differ" : output;
  }

  // Every pixel of the box at (x, y, 24 x 12) in the named render.
  std::string ExpectBoxColour(const std::string& name, int x, int y, uint32_t colour) {
    // Returns an empty string on a match, otherwise the first wrong pixel, so that the caller's
    // EXPECT_EQ prints it. The box must lie inside the picture, because the index is not checked
    // against its size.
    int width = 0, height = 0;
    const std::vector<uint32_t> pixels = DecodePng(dir_ + "/" + name + ".png", &width, &height);
    if (pixels.empty()) return "no image";
    for (int row = y; row < y + 12; ++row)
      for (int column = x; column < x + 24; ++column)
        if (pixels[size_t(row) * size_t(width) + size_t(column)] != colour)
          return "pixel " + std::to_string(column) + "," + std::to_string(row);
    return {};
  }

  std::string dir_;
  // The picture bytes stay in memory so that nginx and the disk copy get the same ones.
  std::string png_;
  std::string gif_;
  // Keyed by file name, which is also the name used on the server and on disk.
  std::map<std::string, std::string> solid_;
};

TEST_F(InlineLoadsE2eTest, ADelayedSheetAndSharedImagesPaintAsTheSameFilesFromDisk) {
  ScriptedServer late;
  // With the answer held for 800 ms, a render that did not wait for the sheet would lack the late
  // box's size and colour.
  ASSERT_TRUE(late.Start({ServerScript().ReadRequest().Sleep(800).Send(CssResponse(kLateSheet))}))
      << late.Error();
  ScriptedServer silent;
  // The request is read and never answered, so the render can exit with 0 only if the icon does
  // not hold up the end of the load.
  ASSERT_TRUE(silent.Start({ServerScript().ReadRequest().Stall()})) << silent.Error();
  const std::string late_url = "http://127.0.0.1:" + std::to_string(late.Port()) + "/late.css";
  const std::string icon_url = "http://127.0.0.1:" + std::to_string(silent.Port()) + "/icon.ico";

  NginxPeer nginx;
  NginxPeer::Options options;
  // The page holds the ports of both scripted servers, so they have to be started before this. The
  // late sheet is left out of the list, as it comes from its own server.
  options.files = {{"page.html", PageText(late_url, icon_url)},
                   {"first.css", kFirstSheet},
                   {"imported.css", kImportedSheet},
                   {"checks.png", png_},
                   {"checks.gif", gif_},
                   {"solid.png", solid_["solid.png"]},
                   {"solid.gif", solid_["solid.gif"]},
                   {"solid.jpg", solid_["solid.jpg"]}};
  ASSERT_TRUE(nginx.Start(options)) << nginx.Error();

  // The disk page names late.css beside itself and has no icon.
  WriteFile("page.html", PageText("late.css", ""));
  WriteFile("first.css", kFirstSheet);
  WriteFile("imported.css", kImportedSheet);
  WriteFile("late.css", kLateSheet);
  WriteFile("checks.png", png_);
  WriteFile("checks.gif", gif_);
  for (const auto& [name, bytes] : solid_) WriteFile(name, bytes);

  std::string file_rects, http_rects, errors;
  ASSERT_EQ(Render("file://" + dir_ + "/page.html", "file", &file_rects, &errors), 0) << errors;
  const std::string page_url = "http://127.0.0.1:" + std::to_string(nginx.Port()) + "/page.html";
  ASSERT_EQ(Render(page_url, "http", &http_rects, &errors), 0) << errors;

  // Both sheets, the imported one and the images' sizes are in the boxes.
  EXPECT_EQ(file_rects,
            "early 0 0 126 20\n"
            "i1 0 22 32 24\n"
            "i2 0 48 32 24\n"
            "i3 0 74 32 24\n"
            "png 0 100 24 12\n"
            "gif 0 114 24 12\n"
            "jpeg 0 128 24 12\n"
            "late 0 142 90 25\n");
  // The disk result was checked against fixed numbers above, so a failure here alone points at the
  // loads over HTTP.
  EXPECT_EQ(http_rects, file_rects);
  // Each kind of picture is decoded and painted, whichever way it came.
  for (const char* run : {"file", "http"}) {
    // The y values 100, 114 and 128 are the tops of the three solid pictures in the rectangles
    // above, and each picture is exactly the 24 x 12 box that is checked.
    EXPECT_EQ(ExpectBoxColour(run, 0, 100, 0xF8FC00u), "") << run << " png";
    EXPECT_EQ(ExpectBoxColour(run, 0, 114, 0x0000FFu), "") << run << " gif";
    EXPECT_EQ(ExpectBoxColour(run, 0, 128, 0x808080u), "") << run << " jpeg";
  }
  // Also covers the checks pictures, whose colours are not tested one by one.
  EXPECT_EQ(CompareRows("file", "http"), "");

  // The shared image is asked for once; the late sheet was waited for.
  int png_requests = 0;
  // Matching at the start, with the space after the name, counts only GET requests for exactly
  // this path.
  for (const auto& request : nginx.Requests(5))
    if (request.request_line.find("GET /checks.png ") == 0) ++png_requests;
  EXPECT_EQ(png_requests, 1);
  nginx.Stop();
  late.Stop();
  silent.Stop();
}

// A port on this machine that refuses connections: bound, never listened on.
int RefusingPort() {
  // Returns 0 on failure, which the caller asserts against. The address keeps port 0, so the
  // system picks a free port and getsockname reads it back.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  // Only the number is needed: a loopback connection to a port where nobody listens is refused at
  // once.
  close(fd);
  return port;
}

// A refused secure connection ends its sheet's or image's load: the page
// finishes every time, its own styles laid out and the refused part left out.
TEST_F(InlineLoadsE2eTest, RefusedSecureSheetsAndImagesEndTheirLoadsAndThePageFinishes) {
  const int port = RefusingPort();
  ASSERT_NE(port, 0);
  const std::string base = "https://127.0.0.1:" + std::to_string(port);
  const std::string own = "div.own { width: 70px; height: 15px; background: #204080 }";
  struct Case {
    const char* what;
    std::string head;
    std::string body;
  };
  // In the import case the refused address and the page's own rule share one style element, so the
  // rule has to survive the failed import. The image carries width and height attributes, so its
  // box is known without the picture.
  const Case cases[] = {
      {"import", "<style>@import url(\"" + base + "/x.css\");\n" + own + "</style>", ""},
      {"link", "<link rel=\"stylesheet\" href=\"" + base + "/x.css\"><style>" + own + "</style>",
       ""},
      {"image", "<style>" + own + "</style>",
       "<img id=\"pic\" src=\"" + base + "/x.png\" width=\"30\" height=\"20\" alt=\"\">"},
  };
  for (const Case& c : cases) {
    WriteFile(std::string(c.what) + ".html",
              "<!DOCTYPE html><html><head>" + c.head +
                  "<style>body { margin: 0 } img { display: block }</style></head><body>"
                  "<div id=\"own\" class=\"own\"></div>" +
                  c.body + "</body></html>");
    // The picture is a block below the 15px div, hence y 15; cases with no body expect the div's
    // line alone.
    const std::string expected =
        std::string("own 0 0 70 15\n") + (c.body.empty() ? "" : "pic 0 15 30 20\n");
    // Each run is a new process, and the run number in the output name (import0, import1) keeps
    // one run from reading another's files.
    for (int run = 0; run < 8; ++run) {
      SCOPED_TRACE(std::string(c.what) + " run " + std::to_string(run));
      std::string rects, errors;
      const std::string out = std::string(c.what) + std::to_string(run);
      // A load that never ended would be stopped by the tool's watchdog with its timeout code, not
      // 0.
      ASSERT_EQ(Render("file://" + dir_ + "/" + c.what + ".html", out, &rects, &errors), 0)
          << errors;
      EXPECT_EQ(rects, expected);
      // The 24 x 12 box checked lies inside the 70 x 15 div.
      EXPECT_EQ(ExpectBoxColour(out, 0, 0, 0x204080u), "");
    }
  }
}

}  // namespace
