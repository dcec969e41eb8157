// What the whole program paints of tables and lists: the backgrounds of a
// table and of its row groups, rows and cells at the cells' places, the
// colours collapsed borders resolve to, list markers beside their items'
// first lines, and form controls through their widgets.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tools/nimbo-render/tests/command_run.h"
#include "tools/nimbo-render/tests/png_decode.h"

namespace {

constexpr uint32_t WHITE = 0xFFFFFF;

// One fixture page painted at 300 × 200.
class PaintedPage {
 public:
  // With rects, each id's border box is read from the tool's rectangles.
  explicit PaintedPage(const std::string& page, bool rects = false) {
    char folder[] = "/tmp/nimbo-paint-test-XXXXXX";
    if (!mkdtemp(folder)) return;
    folder_ = folder;
    const std::string out = folder_ + "/page.png";
    const std::string boxes = folder_ + "/rects.txt";
    status_ = RunCommand(std::string(NIMBO_RENDER) + " --width 300 --height 200 " +
                             (rects ? "--rects " + boxes + " " : std::string()) + "file://" +
                             NIMBO_SOURCE_DIR "/tools/nimbo-render/tests/paint/" + page + " " + out,
                         &errors_);
    pixels_ = DecodePng(out, &width_, &height_);
    std::remove(out.c_str());
    if (rects) {
      std::ifstream lines(boxes);
      std::string id;
      Box box;
      while (lines >> id >> box.x >> box.y >> box.width >> box.height) boxes_[id] = box;
      std::remove(boxes.c_str());
    }
  }
  ~PaintedPage() {
    if (!folder_.empty()) rmdir(folder_.c_str());
  }
  bool Painted() const { return status_ == 0 && width_ == 300 && height_ == 200; }
  const std::string& Errors() const { return errors_; }
  uint32_t At(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
  struct Box {
    int x = 0, y = 0, width = 0, height = 0;
  };
  const std::map<std::string, Box>& Boxes() const { return boxes_; }
  // Anything but white in the rectangle [left, right) × [top, bottom).
  bool Inked(int left, int top, int right, int bottom) const {
    for (int y = top; y < bottom; ++y) {
      for (int x = left; x < right; ++x) {
        if (At(x, y) != WHITE) return true;
      }
    }
    return false;
  }
  // The first inked pixel in reading order of the rectangle, or false.
  bool FirstInk(int left, int top, int right, int bottom, int* at_x, int* at_y) const {
    for (int y = top; y < bottom; ++y) {
      for (int x = left; x < right; ++x) {
        if (At(x, y) == WHITE) continue;
        *at_x = x;
        *at_y = y;
        return true;
      }
    }
    return false;
  }

 private:
  std::string folder_;
  std::string errors_;
  int status_ = -1;
  int width_ = 0;
  int height_ = 0;
  std::vector<uint32_t> pixels_;
  std::map<std::string, Box> boxes_;
};

// The runs of inked rows down a column of the top 200 rows, as (first, end):
// the fields stacked at the page's left edge.
std::vector<std::pair<int, int>> InkedRuns(const PaintedPage& page, int x) {
  std::vector<std::pair<int, int>> runs;
  for (int y = 0; y < 200;) {
    if (page.At(x, y) == WHITE) {
      ++y;
      continue;
    }
    const int top = y;
    while (y < 200 && page.At(x, y) != WHITE) ++y;
    runs.push_back({top, y});
  }
  return runs;
}

struct Probe {
  const char* what;
  int x, y;
  uint32_t colour;
};

// A separated table 200 wide with a 5 px border and 10 px spacing, so its
// cells start at 15: the table's background shows in the spacing, the
// group's under a cell without its own, a row's over its group's, and a
// cell's own over both. Below it a collapsed table whose cells meet on a
// 6 px orange line, the wider of their borders.
TEST(RenderPaintTest, TablePartsPaintUnderTheirCellsAndCollapsedLinesTakeTheWiderBorder) {
  const PaintedPage page("table_parts.html");
  ASSERT_TRUE(page.Painted()) << page.Errors();
  const Probe probes[] = {
      {"table border", 2, 50, 0x008000},
      {"spacing above the cells", 50, 10, 0xFFFF00},
      {"spacing between the cells", 100, 30, 0xFFFF00},
      {"the cell's own background", 50, 30, 0xFF0000},
      {"the row group's under a bare cell", 140, 30, 0xFF00FF},
      {"the row's over the group's", 50, 75, 0x0000FF},
      {"a cell's own over its row's", 140, 75, 0x00FFFF},
      {"spacing between the rows", 50, 60, 0xFFFF00},
      {"the collapsed table's left border", 0, 140, 0x0000FF},
      {"inside the first collapsed cell", 20, 140, WHITE},
      {"the line the two cells share", 44, 140, 0xFF8000},
      {"inside the second collapsed cell", 70, 140, WHITE},
  };
  for (const Probe& probe : probes) {
    EXPECT_EQ(page.At(probe.x, probe.y), probe.colour)
        << probe.what << " at " << probe.x << ", " << probe.y;
  }
}

// Each item's line is 20 px high and its content starts at 40.
TEST(RenderPaintTest, MarkersInkBesideTheirItemsFirstLines) {
  const PaintedPage page("list_markers.html");
  ASSERT_TRUE(page.Painted()) << page.Errors();
  const struct {
    const char* item;
    int top;
    bool outside_ink;
  } items[] = {
      {"disc", 0, true},
      {"square", 20, true},
      {"none", 40, false},
      {"decimal", 60, true},
      {"decimal inside", 80, false},
  };
  for (const auto& item : items) {
    EXPECT_EQ(page.Inked(16, item.top, 40, item.top + 20), item.outside_ink) << item.item;
    // Nothing reaches further out than the marker's own room.
    EXPECT_FALSE(page.Inked(0, item.top, 16, item.top + 20)) << item.item;
  }
  // The inside marker takes the line's start: "3." ink before the text,
  // which begins after the marker's room.
  int x = 0, y = 0;
  ASSERT_TRUE(page.FirstInk(40, 80, 60, 100, &x, &y));
  EXPECT_LT(x, 48);

  // A disc leaves the corners of its square; a square fills them.
  ASSERT_TRUE(page.FirstInk(16, 0, 40, 20, &x, &y));
  int left = 40;
  for (int row = 0; row < 20; ++row) {
    for (int col = 16; col < 40; ++col) {
      if (page.At(col, row) != WHITE && col < left) left = col;
    }
  }
  EXPECT_EQ(page.At(left, y), WHITE) << "the disc's top left corner";
  ASSERT_TRUE(page.FirstInk(16, 20, 40, 40, &x, &y));
  EXPECT_NE(page.At(x, y), WHITE);
  EXPECT_NE(page.At(x + 1, y + 1), WHITE) << "the square is filled";
  EXPECT_NE(page.At(x, y + 3), WHITE) << "the square's left side runs down";
}

// Form controls paint through their widgets at their boxes: yellow faces
// from the page's style, a field's text, a check box's mark and a submit
// button's label from the language file; the same controls without them
// show only their face inside the frame.
TEST(RenderPaintTest, FormControlsPaintTheirTextMarksAndLabels) {
  const PaintedPage page("form_controls.html");
  ASSERT_TRUE(page.Painted()) << page.Errors();
  constexpr uint32_t YELLOW = 0xFFFF00;
  // Ink that is neither the page nor the controls' face, inside a box
  // less its frame.
  auto marked = [&](int left, int top, int width, int height) {
    int count = 0;
    for (int y = top + 3; y < top + height - 3; ++y) {
      for (int x = left + 3; x < left + width - 3; ++x) {
        const uint32_t pixel = page.At(x, y);
        if (pixel != WHITE && pixel != YELLOW) ++count;
      }
    }
    return count;
  };
  const struct {
    const char* control;
    int left, top, width, height;
    bool marked;
  } controls[] = {
      {"text field with a value", 10, 10, 100, 25, true},
      {"empty text field", 10, 50, 100, 25, false},
      {"checked box", 150, 10, 15, 15, true},
      {"unchecked box", 150, 50, 15, 15, false},
      {"submit without a value", 10, 100, 70, 25, true},
      {"submit with an empty value", 150, 100, 60, 25, false},
  };
  for (const auto& control : controls) {
    EXPECT_EQ(marked(control.left, control.top, control.width, control.height) > 0, control.marked)
        << control.control;
    // The face is the page's colour, not the system's.
    EXPECT_EQ(page.At(control.left + 4, control.top + 4), YELLOW) << control.control;
  }
  // Each control draws its own frame around the face.
  EXPECT_NE(page.At(10, 20), YELLOW);
  EXPECT_NE(page.At(10, 20), WHITE);
}

// A control that is the page's first content, or the only content of a
// block with a left margin, paints at its own box: its place on the line
// takes its own margins, not its container's.
TEST(RenderPaintTest, ControlsFirstOnTheirLinesPaintAtTheirBoxes) {
  const struct {
    const char* page;
    uint32_t colour;
    int left;
  } controls[] = {
      {"controls_first.html", 0xFFFF00, 0},
      {"controls_first.html", 0x00FFFF, 100},
      {"controls_first.html", 0xFF00FF, 0},
      {"control_in_margin.html", 0x00FFFF, 108},
  };
  for (const auto& control : controls) {
    SCOPED_TRACE(control.page);
    const PaintedPage page(control.page);
    ASSERT_TRUE(page.Painted()) << page.Errors();
    int leftmost = -1;
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 300; ++x) {
        if (page.At(x, y) == control.colour && (leftmost < 0 || x < leftmost)) leftmost = x;
      }
    }
    // The face starts inside the control's frame.
    EXPECT_GE(leftmost, control.left) << std::hex << control.colour;
    EXPECT_LE(leftmost, control.left + 4) << std::hex << control.colour;
  }
}

// Every form control has its border box among the rectangles, and a face
// in its background colour paints inside that box and nowhere else (a
// drop-down paints its own face): the button after a float and a clearing
// break stands below the float, once.
TEST(RenderPaintTest, ControlRectanglesHoldAllTheirFacesPaint) {
  const struct {
    const char* id;
    uint32_t colour;
  } controls[] = {
      {"t", 0xFFFF00}, {"b", 0x00FFFF}, {"s", 0}, {"a", 0x00FF00}, {"b2", 0xFF8000},
  };
  const PaintedPage page("control_rects.html", true);
  ASSERT_TRUE(page.Painted()) << page.Errors();
  for (const auto& control : controls) {
    SCOPED_TRACE(control.id);
    const auto found = page.Boxes().find(control.id);
    ASSERT_NE(found, page.Boxes().end()) << "no box";
    const PaintedPage::Box& box = found->second;
    EXPECT_GT(box.width, 0);
    EXPECT_GT(box.height, 0);
    if (control.colour == 0) continue;
    int faces = 0;
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 300; ++x) {
        if (page.At(x, y) != control.colour) continue;
        ++faces;
        EXPECT_TRUE(x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height)
            << x << "," << y << " outside " << box.x << "," << box.y << " " << box.width << "x"
            << box.height;
        if (HasFailure()) return;
      }
    }
    EXPECT_GT(faces, 0);
  }
  const auto clearing = page.Boxes().find("b2");
  ASSERT_NE(clearing, page.Boxes().end());
  EXPECT_EQ(clearing->second.x, 0);
  EXPECT_GE(clearing->second.y, page.Boxes().at("a").y + page.Boxes().at("a").height + 30);
}

// A drop-down as wide as its widest option shows its selected one. (The
// list boxes beside it are laid out at four and two rows, which the page
// layout tests hold.)
TEST(RenderPaintTest, ADropdownPaintsAsWideAsItsWidestOptionWithTheSelectedText) {
  const PaintedPage page("select_controls.html", true);
  ASSERT_TRUE(page.Painted()) << page.Errors();
  const auto found = page.Boxes().find("drop");
  ASSERT_NE(found, page.Boxes().end());
  const auto& drop = found->second;
  // The drop-down stands after its 10 px left margin, far wider than the
  // first option, "A", would make it.
  EXPECT_EQ(drop.x, 10);
  EXPECT_GT(drop.width, 100) << "the drop-down is as wide as its widest option";
  ASSERT_GT(drop.height, 10);
  // Its frame is painted round it, and inside it the selected option's
  // text, in more than the field's colour.
  EXPECT_NE(page.At(drop.x, drop.y + drop.height / 2), WHITE);
  bool text = false;
  for (int y = drop.y + 3; y < drop.y + drop.height - 3 && !text; ++y) {
    for (int x = 50; x < 90 && !text; ++x) text = page.At(x, y) != page.At(x, drop.y + 3);
  }
  EXPECT_TRUE(text) << "the selected option's text inside the drop-down";
}

// A list box paints its rows: each item's text on its own row, the selected
// option on the highlight, an optgroup's label with its options indented
// below it, and nothing past the last item.
TEST(RenderPaintTest, AListBoxPaintsItsRowsWithTheSelectedOneHighlighted) {
  const PaintedPage page("list_rows.html");
  ASSERT_TRUE(page.Painted()) << page.Errors();
  // The highlight of "Beta", the second row, gives the row height.
  constexpr int COLUMN = 60;
  // Past the list's frame line at the top, then its white rows.
  int top = 0;
  while (top < 100 && page.At(COLUMN, top) != WHITE) ++top;
  while (top < 100 && page.At(COLUMN, top) == WHITE) ++top;
  int bottom = top;
  while (bottom < 100 && page.At(COLUMN, bottom) != WHITE) ++bottom;
  const int row = bottom - top;
  ASSERT_GT(row, 10);
  // The rows start inside the list's frame, the first right above the highlight.
  const int origin = top - row;
  EXPECT_GE(origin, 0) << "the first row stands above the highlighted one";
  EXPECT_LE(origin, 4) << "the first row stands above the highlighted one";
  // The list's frame line, down its left edge, is no row's ink.
  const uint32_t frame = page.At(0, origin + row / 2);
  auto first_ink = [&](int index, int* x) {
    for (int y = origin + index * row + 2; y < origin + (index + 1) * row - 2; ++y) {
      for (int at = 0; at < 150; ++at) {
        const uint32_t colour = page.At(at, y);
        if (colour == WHITE || colour == frame) continue;
        *x = at;
        return true;
      }
    }
    return false;
  };
  int alpha = 0, group = 0, gamma = 0, delta = 0, none = 0;
  ASSERT_TRUE(first_ink(0, &alpha)) << "Alpha";
  ASSERT_TRUE(first_ink(2, &group)) << "the group's label";
  ASSERT_TRUE(first_ink(3, &gamma)) << "Gamma, inside the group";
  ASSERT_TRUE(first_ink(4, &delta)) << "Delta, after the group";
  EXPECT_GT(gamma, alpha + 4) << "an option in a group is indented";
  EXPECT_LT(delta, gamma) << "the group ends before Delta";
  EXPECT_FALSE(first_ink(5, &none) && none < 100) << "no row past the last item";
}

// Number, date, time and month inputs show their values in their widgets;
// a date without a value shows no text.
TEST(RenderPaintTest, ValueFieldsShowTheirValues) {
  const PaintedPage page("value_fields.html");
  ASSERT_TRUE(page.Painted()) << page.Errors();
  // Each field's rows, from its frame down the left edge. The text part
  // ends before x 80, where the arrows and buttons begin; a number stands
  // at its right end.
  const std::vector<std::pair<int, int>> fields = InkedRuns(page, 0);
  ASSERT_EQ(fields.size(), 5u);
  auto dark = [&](std::pair<int, int> field) {
    int count = 0;
    for (int y = field.first + 3; y < field.second - 3; ++y) {
      for (int x = 3; x < 80; ++x) {
        const uint32_t pixel = page.At(x, y);
        if (((pixel >> 16) & 0xFF) < 0x80 && ((pixel >> 8) & 0xFF) < 0x80 && (pixel & 0xFF) < 0x80) ++count;
      }
    }
    return count;
  };
  const char* names[] = {"number 42", "date 2024-02-29", "time 12:34", "month 2024-05"};
  for (size_t i = 0; i < 4; ++i) EXPECT_GT(dark(fields[i]), 20) << names[i];
  EXPECT_EQ(dark(fields[4]), 0) << "a date without a value";
}

// The parts a compound field places beside its text show: the arrows of a
// number and a time field at its right end and the file input's button.
// Each 160 wide: the text part's frame ends before x 150.
TEST(RenderPaintTest, SpinnerArrowsAndTheFileButtonShow) {
  const PaintedPage page("compound_fields.html");
  ASSERT_TRUE(page.Painted()) << page.Errors();
  auto dark = [&](int left, int top, int right, int bottom) {
    int count = 0;
    for (int y = top; y < bottom; ++y) {
      for (int x = left; x < right; ++x) {
        const uint32_t pixel = page.At(x, y);
        if (((pixel >> 16) & 0xFF) < 0x80 && ((pixel >> 8) & 0xFF) < 0x80 && (pixel & 0xFF) < 0x80) ++count;
      }
    }
    return count;
  };
  const std::vector<std::pair<int, int>> fields = InkedRuns(page, 0);
  ASSERT_EQ(fields.size(), 3u);
  EXPECT_GT(dark(146, fields[0].first, 175, fields[0].second), 3) << "number arrows";
  EXPECT_GT(dark(146, fields[1].first, 175, fields[1].second), 3) << "time arrows";
  EXPECT_GT(dark(50, fields[2].first, 175, fields[2].second), 20) << "file button label";
}

// A date field's one button is a drop-down's: beside its value the field
// shows the same button, frame and arrow as a drop-down of its size, under
// the skin and in the classic look a page's colours choose.
TEST(RenderPaintTest, ADateFieldShowsTheDropdownsButtonOnce) {
  const PaintedPage page("date_button.html", true);
  ASSERT_TRUE(page.Painted()) << page.Errors();
  const std::pair<const char*, const char*> pairs[] = {{"drop", "date"}, {"styled_drop", "styled_date"}};
  for (const auto& [drop_id, date_id] : pairs) {
    ASSERT_TRUE(page.Boxes().count(drop_id) && page.Boxes().count(date_id)) << date_id;
    const auto& drop = page.Boxes().at(drop_id);
    const auto& date = page.Boxes().at(date_id);
    ASSERT_EQ(drop.width, date.width) << date_id;
    ASSERT_EQ(drop.height, date.height) << date_id;
    // The button and the frame round it: the last 14 columns.
    int differing = 0, arrow = 0;
    for (int y = 0; y < drop.height; ++y) {
      for (int x = drop.width - 14; x < drop.width; ++x) {
        const uint32_t expected = page.At(drop.x + x, drop.y + y);
        if (page.At(date.x + x, date.y + y) != expected) ++differing;
        if (((expected >> 16) & 0xFF) < 0x80 && ((expected >> 8) & 0xFF) < 0x80 && (expected & 0xFF) < 0x80) ++arrow;
      }
    }
    EXPECT_GT(arrow, 3) << drop_id << " shows its arrow";
    EXPECT_EQ(differing, 0) << date_id << " differs from " << drop_id;
  }
}

// A date field is as wide as its text needs: the date inside it paints as
// wide as the same text in a text field, none of it cut by the button.
TEST(RenderPaintTest, ADateFieldShowsItsWholeText) {
  const PaintedPage page("date_width.html");
  ASSERT_TRUE(page.Painted()) << page.Errors();
  const std::vector<std::pair<int, int>> fields = InkedRuns(page, 0);
  ASSERT_EQ(fields.size(), 4u);
  // The dark columns of a field's white face (a button's face is grey).
  auto ink_width = [&](std::pair<int, int> field) {
    int first = -1, last = -1;
    for (int x = 0; x < 300; ++x) {
      if (page.At(x, field.first + 3) != WHITE) continue;
      for (int y = field.first + 3; y < field.second - 3; ++y) {
        const uint32_t pixel = page.At(x, y);
        if (((pixel >> 16) & 0xFF) < 0x80 && ((pixel >> 8) & 0xFF) < 0x80 && (pixel & 0xFF) < 0x80) {
          if (first < 0) first = x;
          last = x;
          break;
        }
      }
    }
    return first < 0 ? 0 : last - first + 1;
  };
  const int text = ink_width(fields[0]);
  ASSERT_GT(text, 40);
  EXPECT_NEAR(ink_width(fields[1]), text, 1) << "date";
  EXPECT_NEAR(ink_width(fields[2]), ink_width(fields[3]), 1) << "week";
}

// A text area's widget moves the page's drawing only for its own calls:
// the text the page paints after it stays at its box.
TEST(RenderPaintTest, WhatFollowsATextAreaPaintsAtItsBox) {
  const PaintedPage page("after_text_area.html");
  ASSERT_TRUE(page.Painted()) << page.Errors();
  int x = 0, y = 0;
  ASSERT_TRUE(page.FirstInk(0, 60, 300, 100, &x, &y)) << "the line after the text area";
  EXPECT_LT(x, 20) << "the words begin at the line's start";
}

// Unstyled controls take the device's interface colours: a field's face is
// the window colour inside a grey frame, a button's face is not black, and
// no part of either paints black but the button's label.
TEST(RenderPaintTest, UnstyledControlsPaintInTheDevicesColours) {
  const PaintedPage page("form_controls_unstyled.html");
  ASSERT_TRUE(page.Painted()) << page.Errors();
  constexpr uint32_t BLACK = 0x000000;
  // The field at (10, 10): frame on its edge, face inside.
  EXPECT_EQ(page.At(20, 20), WHITE) << "field face";
  const uint32_t frame = page.At(10, 20);
  EXPECT_NE(frame, WHITE) << "field frame";
  EXPECT_NE(frame, BLACK) << "field frame";
  int black = 0;
  for (int y = 10; y < 35; ++y) {
    for (int x = 10; x < 110; ++x) black += page.At(x, y) == BLACK;
  }
  EXPECT_EQ(black, 0) << "the empty field has no black pixel";
  // The button at (10, 60), 70 wide: its face beside the label.
  EXPECT_NE(page.At(12, 62), BLACK) << "button face";
  EXPECT_NE(page.At(75, 80), BLACK) << "button face";
}

}  // namespace

namespace {

// Push buttons paint a face inside a frame, not just their label: the
// skin's face for an unstyled button, the page's border and background
// colour for a styled one. Probes sit left of the centred labels. A button
// element's face is the same push button's, under its own content.
TEST(RenderPaintTest, PushButtonsPaintTheirFaceAndFrame) {
  const PaintedPage page("buttons.html", true);
  ASSERT_TRUE(page.Painted()) << page.Errors();
  for (const char* id : {"submit", "plain", "reset", "element"}) {
    SCOPED_TRACE(id);
    ASSERT_EQ(page.Boxes().count(id), 1u);
    const PaintedPage::Box box = page.Boxes().at(id);
    const int middle = box.y + box.height / 2;
    const uint32_t frame = page.At(box.x, middle);
    const uint32_t face = page.At(box.x + 4, middle);
    EXPECT_EQ(page.At(box.x - 1, middle), WHITE) << "outside";
    EXPECT_NE(frame, WHITE) << "left frame";
    EXPECT_EQ(page.At(box.x + box.width - 1, middle), frame) << "right frame";
    EXPECT_EQ(page.At(box.x + 4, box.y + box.height - 1), frame) << "bottom frame";
    EXPECT_NE(face, WHITE) << "face";
    EXPECT_NE(face, frame) << "face";
  }
  const auto face = [&page](const char* id) {
    const PaintedPage::Box box = page.Boxes().at(id);
    return page.At(box.x + 4, box.y + box.height / 2);
  };
  EXPECT_EQ(face("element"), face("submit"));
  for (const char* id : {"styled", "element_styled"}) {
    SCOPED_TRACE(id);
    ASSERT_EQ(page.Boxes().count(id), 1u);
    const PaintedPage::Box styled = page.Boxes().at(id);
    const int middle = styled.y + styled.height / 2;
    EXPECT_EQ(page.At(styled.x, middle), 0x0000FFu) << "the page's border";
    EXPECT_EQ(page.At(styled.x + 4, middle), 0xFFFF00u) << "the page's background";
  }
}

}  // namespace

namespace {

// A box whose overflow scrolls paints its bars inside its border, and its
// content is laid out beside the vertical one; a box that only clips has
// neither.
TEST(RenderPaintTest, ScrollingBoxesPaintTheirBarsBesideTheirContent) {
  const PaintedPage page("scroll_bars.html", true);
  ASSERT_TRUE(page.Painted()) << page.Errors();
  for (const char* id : {"scroll", "scrolled", "plain", "unscrolled"}) {
    ASSERT_EQ(page.Boxes().count(id), 1u) << id;
  }
  const PaintedPage::Box scroll = page.Boxes().at("scroll");
  const int bar = scroll.width - page.Boxes().at("scrolled").width;
  EXPECT_GE(bar, 8) << "the vertical bar's room";
  EXPECT_LT(bar, scroll.width / 2);
  const int right = scroll.x + scroll.width;
  const int bottom = scroll.y + scroll.height;
  EXPECT_TRUE(page.Inked(right - bar, scroll.y, right, bottom - bar)) << "vertical bar";
  EXPECT_TRUE(page.Inked(scroll.x, bottom - bar, right - bar, bottom)) << "horizontal bar";
  EXPECT_FALSE(page.Inked(scroll.x, scroll.y, right - bar, bottom - bar)) << "the content";

  const PaintedPage::Box plain = page.Boxes().at("plain");
  EXPECT_EQ(page.Boxes().at("unscrolled").width, plain.width);
  EXPECT_FALSE(page.Inked(plain.x, plain.y, plain.x + plain.width, plain.y + plain.height));
}

// A text area whose words wrap shows its vertical scroll bar beside them
// and no horizontal one under them: the words are wrapped at the width the
// vertical bar leaves, and the spaces hanging at line ends widen nothing.
TEST(RenderPaintTest, AWrappingTextAreaShowsNoHorizontalScrollBar) {
  const PaintedPage page("text_area_wrap.html", true);
  ASSERT_TRUE(page.Painted()) << page.Errors();
  ASSERT_TRUE(page.Boxes().count("area"));
  const auto& area = page.Boxes().at("area");
  ASSERT_GT(area.width, 40);
  ASSERT_GT(area.height, 30);
  // The scroll bars' track is the skin's light grey.
  auto track = [&](int left, int top, int right, int bottom) {
    int count = 0;
    for (int y = top; y < bottom; ++y) {
      for (int x = left; x < right; ++x) count += page.At(x, y) == 0xECECEC ? 1 : 0;
    }
    return count;
  };
  // The vertical bar along the right edge...
  EXPECT_GT(track(area.x + area.width - 14, area.y + 2, area.x + area.width, area.y + area.height - 2), 50);
  // ...and none along the bottom, left of it.
  EXPECT_LT(track(area.x + 2, area.y + area.height - 15, area.x + area.width - 18, area.y + area.height - 1), 20);
}

// Left of its value a date field shows the face a drop-down shows beside
// its item: the skin's, or in the classic look the page's background colour.
TEST(RenderPaintTest, ADateFieldsFaceIsTheDropdownsFace) {
  const PaintedPage page("date_button.html", true);
  ASSERT_TRUE(page.Painted()) << page.Errors();
  const std::pair<const char*, const char*> pairs[] = {{"drop", "date"}, {"styled_drop", "styled_date"}};
  for (const auto& [drop_id, date_id] : pairs) {
    ASSERT_TRUE(page.Boxes().count(drop_id) && page.Boxes().count(date_id)) << date_id;
    const auto& drop = page.Boxes().at(drop_id);
    const auto& date = page.Boxes().at(date_id);
    // Clear of the drop-down's "x" and of the date's right-aligned value.
    for (int x = 30; x < 50; x += 5) {
      EXPECT_EQ(page.At(date.x + x, date.y + date.height / 2), page.At(drop.x + x, drop.y + drop.height / 2))
          << date_id << " at " << x;
    }
  }
  EXPECT_EQ(page.At(page.Boxes().at("styled_date").x + 40, page.Boxes().at("styled_date").y + 12), 0xFFFF00u)
      << "the page's yellow";
}

}  // namespace

// The window's own scroll bars, on pages 300 × 200 of one green block under
// a white page: what each shows at the right edge and the bottom.
constexpr uint32_t GREEN = 0x00FF00;

struct WindowBars {
  int vertical = 0;    // the vertical bar's breadth at the right edge, 0 none
  int horizontal = 0;  // the horizontal bar's at the bottom, 0 none
};

// A bar is what is neither page nor block: counted in from the edge along
// a row (or a column) that the page's block or its white covers elsewhere.
WindowBars BarsOf(const PaintedPage& page) {
  auto page_colour = [](uint32_t c) { return c == GREEN || c == WHITE; };
  WindowBars bars;
  while (bars.vertical < 150 && !page_colour(page.At(299 - bars.vertical, 100))) ++bars.vertical;
  while (bars.horizontal < 100 && !page_colour(page.At(100, 199 - bars.horizontal))) {
    ++bars.horizontal;
  }
  return bars;
}

// The thumb's rows down the middle of a vertical bar of breadth b on a page
// scrolled to its top: from the end of the up arrow (as long as the bar is
// broad) to the first row of the track's own colour, which is the colour
// just above the down arrow. 0 when the track shows all along.
int ThumbLength(const PaintedPage& page, int breadth, int bar_bottom) {
  const int x = 300 - breadth / 2 - 1;
  const uint32_t track = page.At(x, bar_bottom - breadth - 1);
  int y = breadth;
  while (y < bar_bottom - breadth && page.At(x, y) != track) ++y;
  return y - breadth;
}

TEST(RenderPaintTest, APageTallerThanTheWindowShowsAVerticalBarWhoseThumbIsTheShownShare) {
  struct Case {
    const char* page;
    int height;
  };
  for (const Case& c : {Case{"view_tall.html", 1000}, Case{"view_taller.html", 2000}}) {
    SCOPED_TRACE(c.page);
    const PaintedPage page(c.page);
    ASSERT_TRUE(page.Painted()) << page.Errors();
    const WindowBars bars = BarsOf(page);
    EXPECT_GE(bars.vertical, 8);
    EXPECT_LE(bars.vertical, 30);
    // Laid out again beside the bar: the block ends where the bar starts,
    // and nothing is left to scroll across.
    EXPECT_EQ(bars.horizontal, 0);
    EXPECT_EQ(page.At(299 - bars.vertical, 100), GREEN);
    EXPECT_EQ(page.At(299 - bars.vertical, 199), GREEN);
    // The track between the arrows, in the share 200 rows are of the page.
    const int track = 200 - 2 * bars.vertical;
    const int expected = track * 200 / c.height;
    EXPECT_NEAR(ThumbLength(page, bars.vertical, 200), expected, 1);
    // The thumb stands at the track's top: the page shows its top.
    EXPECT_NE(page.At(300 - bars.vertical / 2 - 1, bars.vertical),
              page.At(300 - bars.vertical / 2 - 1, 150));
  }
}

TEST(RenderPaintTest, ARootThatScrollsShowsBothBarsWithNoThumbOnAShortPage) {
  for (const char* file : {"view_scroll_root.html", "view_scroll_body.html"}) {
    SCOPED_TRACE(file);
    const PaintedPage page(file);
    ASSERT_TRUE(page.Painted()) << page.Errors();
    const WindowBars bars = BarsOf(page);
    EXPECT_GE(bars.vertical, 8);
    EXPECT_LE(bars.vertical, 30);
    EXPECT_EQ(bars.horizontal, bars.vertical);
    // Nothing to scroll: the vertical track shows whole between its arrows,
    // which stop at the corner.
    EXPECT_EQ(ThumbLength(page, bars.vertical, 200 - bars.horizontal), 0);
    EXPECT_EQ(page.At(0, 0), GREEN);
    EXPECT_EQ(page.At(298 - bars.vertical, 0), GREEN);
  }
}

TEST(RenderPaintTest, APageThatFitsOrHidesItsOverflowShowsNoBars) {
  struct Case {
    const char* page;
    uint32_t bottom_right;  // a 50 px block leaves the page's white there
  };
  for (const Case& c : {Case{"view_short.html", WHITE}, Case{"view_hidden_root.html", GREEN}}) {
    SCOPED_TRACE(c.page);
    const PaintedPage page(c.page);
    ASSERT_TRUE(page.Painted()) << page.Errors();
    const WindowBars bars = BarsOf(page);
    EXPECT_EQ(bars.vertical, 0);
    EXPECT_EQ(bars.horizontal, 0);
    // The block reaches the right edge: laid out at the whole width.
    EXPECT_EQ(page.At(299, 10), GREEN);
    EXPECT_EQ(page.At(299, 199), c.bottom_right);
  }
}
