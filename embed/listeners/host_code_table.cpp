/*
 * Describes the host messages as constant data: for each code, a bit mask of the message words it
 * uses, who sends it and what it says. The masks are put together at compile time from ranges and
 * single words, with bit n standing for word n. Callers look up one code or walk the whole table;
 * nothing here sends a message or changes state, so a row has to be kept in step by hand with the
 * code that fills the words.
 */
#include "embed/listeners/host_code_table.h"

#include <iterator>

namespace {

// Both ends are included: W(6, 8) sets bits 6, 7 and 8, which is 0x1C0. A last below first gives
// 0. Words have to stay within 0 to 31; in a constant expression a larger shift does not compile.
constexpr uint32_t W(int first, int last) {
  uint32_t mask = 0;
  for (int i = first; i <= last; ++i) mask |= 1u << i;
  return mask;
}

// The mask of a single word, for gaps that a range would wrongly cover: B(5) is 0x20.
constexpr uint32_t B(int word) { return 1u << word; }

// Loading record: w0 to w4, w6 to w8, and w9 for progress.
constexpr uint32_t LOADING_RECORD = W(0, 4) | W(6, 8);

// Masks are joined with |, so uneven layouts can be written as pieces. LOADING_RECORD is 0x1F |
// 0x1C0 = 0x1DF, without word 5; code 8 adds that word and gets 0x1FF, while code 9 adds word 9
// and gets 0x3DF. The third column has to be set on its own and not derived from the mask: codes
// 34 and 41 have no words and are still true. Rows are in rising order for the reader, with gaps
// such as 32, 57 and 63, so a code is not an index into the table.
constexpr HostCodeWords TABLE[] = {
    {0, W(0, 1), true, "platform window listener", "platform window event: kind, value"},
    {1, 0, false, "window list listener", "the core closes a window"},
    {2, W(0, 3), true, "UI listener", "a script resizes the window"},
    {3, W(0, 4), true, "window list listener", "a new window was made (as code 4)"},
    {4, W(0, 4), true, "window list listener", "the core wants a new window: URL, width, height, bytes, opener view"},
    {5, W(0, 10), true, "authentication listeners", "authentication needed"},
    {6, B(0), true, "loading listener", "the address changed"},
    {7, 0, false, "loading listener", "loading starts"},
    {8, LOADING_RECORD | B(5), true, "loading listener", "loading finished, or a URL handed out (w4 URL, w5 id, w7 3 or 2)"},
    {9, LOADING_RECORD | B(9), true, "loading listener", "loading progresses: record, w7 1, w9 estimate"},
    {10, 0, false, "loading listener", "the document's loading began"},
    {11, LOADING_RECORD, true, "loading listener", "the document's loading ended"},
    {12, B(0), true, "UI listener", "the title changed"},
    {13, W(0, 3), true, "UI listener", "the document size changed"},
    {14, B(0), true, "UI listener", "the window icon changed"},
    {15, 0, false, "UI listener", "a document submits a form"},
    {16, W(0, 1), true, "UI listener", "the security state changed: level 0 to 4 (else 5), flag"},
    {17, W(0, 2), true, "UI listener", "the navigation highlight moved"},
    {18, W(0, 2), true, "UI listener", "a status text with a title"},
    {19, B(0), true, "UI listener", "the window's own status text"},
    {20, B(0), true, "UI listener", "a mail link is opened (undecoded URL)"},
    {21, B(0), true, "UI listener", "a URL of a scheme the core does not load"},
    {22, W(0, 4), true, "UI listener", "a download needs a decision"},
    {23, W(0, 2), true, "save jobs", "save job bytes"},
    {24, W(0, 2), true, "save jobs", "save job state"},
    {25, W(0, 6), true, "context menu listener, edit widgets", "a context menu is wanted or withdrawn"},
    {26, W(0, 1), true, "UI listener", "a form is about to be sent insecurely"},
    {27, W(0, 7), true, "state listener", "a state value changed"},
    {28, W(0, 8), true, "native edit bridge", "native text editing begins"},
    {29, W(0, 8), true, "native edit bridge", "the editing rectangle moves"},
    {30, W(0, 8), true, "native edit bridge", "native text editing ends"},
    {31, W(0, 5) | W(7, 9) | W(12, 16), true, "UI, security dialog and file chooser listeners", "a dialog is needed"},
    {33, 0, false, "dialog pages", "a dialog page window was opened"},
    {34, 0, true, "window calls", "a dialog page window is destroyed"},
    {35, W(0, 3) | B(7) | B(11), true, "message boxes, connection status", "a message box is wanted"},
    {36, 0, false, "notice and state listeners", "out of memory"},
    {37, 0, false, "notice and state listeners", "memory is low"},
    {38, 0, false, "host forwarder", "a host-drawn element appears"},
    {39, 0, false, "host forwarder", "a host-drawn element goes away"},
    {40, W(0, 3), true, "host forwarder", "the area of a host-drawn element"},
    {41, 0, true, "clipboard", "whether the clipboard has text"},
    {42, B(0), true, "clipboard", "set the clipboard text"},
    {43, W(0, 1), true, "clipboard", "get the clipboard text"},
    {44, W(0, 2), true, "host protocols", "a host protocol load"},
    {45, W(0, 1), true, "loading listener", "history counts after a finished load"},
    {46, W(0, 2), true, "platform window class", "an external action"},
    {47, W(0, 2), true, "edge point helper", "an edge point: quarter turns, x, y"},
    {48, B(0), true, "UI listener", "a document's markup was read completely"},
    {49, B(0), true, "password store", "save a login?"},
    {50, W(0, 1), true, "password store", "choose a login"},
    {51, 0, false, "password store", "the page has stored login data"},
    {52, B(0), true, "screen view", "repaint request"},
    {53, 0, false, "UI listener", "a document view's paint lock ended"},
    {54, B(0), true, "feeds", "feed subscribed"},
    {55, 0, false, "feeds", "feed failed"},
    {56, W(0, 3), true, "feeds", "new feed entry"},
    {58, W(0, 1), true, "call queue", "run request (handled by the queue)"},
    {59, 0, false, "update listener", "the site-patch updater's first notification"},
    {60, B(0), true, "update listener", "the site-patch update result: 0, 1 or 2"},
    {61, B(0), true, "UI listener", "a load ended with no final answer"},
    {62, 0, false, "UI listener", "a load error page is shown"},
    {64, 0, false, "paint call", "the view was painted"},
    {65, W(0, 1), true, "host text listener", "the core asks the host for a text (w1 the answer)"},
    {66, W(0, 1), true, "host text listener", "the core gives the host two texts"},
    {67, W(0, 3), true, "frames, drop-downs", "a focus rectangle"},
    {68, 0, false, "frames, drop-downs", "focus left the drop-down or frame"},
    {72, 0, false, "download hand-off", "before the download agent starts"},
    {74, W(0, 3), true, "completions", "typed-address completions"},
    {75, W(0, 1), true, "bookmarks", "bookmarks root ids"},
    {76, W(0, 1), true, "bookmarks", "a folder's children"},
};

}  // namespace

// Searches from the top, so if a code were entered twice the first row would win. A code without a
// row, such as 32, gives null, which callers have to expect. The row is static and its pointer
// stays valid for the whole run.
const HostCodeWords* FindHostCodeWords(int32_t code) {
  for (const HostCodeWords& row : TABLE) {
    if (row.code == code) return &row;
  }
  return nullptr;
}

// Gives the first row and stores the number of rows, which is taken from the array and so follows
// added or removed rows by itself. The count is written without a test, so the pointer must not be
// null. There is no end marker: a walk has to stop at the count.
const HostCodeWords* HostCodeWordsTable(int* count) {
  *count = static_cast<int>(std::size(TABLE));
  return TABLE;
}
