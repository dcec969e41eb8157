// Events made from the input's bytes (type, target, point in the map,
// button, click count, modifiers, prevented and from-script) are handed to
// elements of small pages with links, server-side and client-side maps,
// forms, labels and WML: the walk ends, a pressed element is in the tree,
// and the budget comes back.
#include <cstdint>
#include <string>

#include "core/base/console/console_module.h"
#include "core/doctree/hooks/element_event_host.h"
#include "core/doctree/testing/element_event_host_double.h"
#include "core/doctree/tests/tree_builder_feeder.h"
#include "core/url/service/url_module.h"
#include "fuzz/markup_fuzz.h"

namespace {

using fuzz::Check;
using tree_builder_test::TreeFeeder;
using tree_builder_test::Wide;

// Adjacent literals join into one string, so the parentheses show where a page of several lines
// ends; data[0] modulo the array size picks the page, and 6 gives index 2, the WML one.
const char* const PAGES[] = {
    ("<base target=top><a href=http://example.com/x><span>go <b>now</b></span></a>"
     "<a href=http://example.com/m><img ismap usemap=#m></a><map name=m><area coords=0,0,9,9 "
     "href=http://example.com/a><area shape=default href=/d><a href=b coords=1,1,5,5>b</a></map>"),
    ("<form><label for=c>L</label><input type=checkbox id=c><a>no href</a><input type=submit>"
     "<button>b</button><select><option>o</select></form><p><a href=x>mis<p>nested</a>"),
    "<wml><card><do type=accept><go href=next></go></do><anchor>a<go href=x></go></anchor></card></wml>",
    "<table><tr><td><a href=http://example.com/t>cell</a></table><isindex><object data=x>o</object>",
};
const int32_t TYPES[] = {7, 8, 9, 10, 11, 12, 14, 15, 16, 25, 26, 27, 29, 31, 46};

}  // namespace

// Byte 0 picks the page, byte 1 sets the host's two answers, and each following group of eight
// bytes is one event; a tail shorter than eight is ignored.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // Static, so the clock outlives the call while the core holds its address.
  static ManualClock clock(0, 1.6e12);
  SetCoreClock(&clock);
  Check(Core::Create().IsOk());
  ConsoleModule console;
  UrlModule urls;
  MarkupModule markup;
  Check(g_core.InstallModule(ConsoleModule::SLOT, &console).IsOk());
  Check(g_core.InstallModule(UrlModule::SLOT, &urls).IsOk());
  Check(g_core.InstallModule(MarkupModule::SLOT, &markup).IsOk());
  Check(RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsOk());
  {
    // Opened before the tree exists, so that CheckBack compares against a state without it.
    fuzz::MarkupBalance balance(MarkupModule::ActiveRegistry());
    {
      TreeFeeder feeder;
      feeder.Feed(Wide(PAGES[data[0] % (sizeof PAGES / sizeof PAGES[0])]), false);
      MarkupNode* root = feeder.Root();
      // The count is the divisor that turns an event byte into a node index.
      int32_t nodes = 0;
      for (const TreeNode* walk = root; walk; walk = walk->Next()) ++nodes;
      doctree_testing::CallLog log;
      doctree_testing::ElementEventHostDouble host(&log);
      host.may_navigate = (data[1] & 1) != 0;
      host.left_selection = (data[1] & 2) != 0;
      for (size_t at = 2; at + 8 <= size; at += 8) {
        const uint8_t* e = data + at;
        int32_t counter = 0;
        MarkupNode* target = root->FindNthNode(e[1] % nodes, &counter);
        if (!target) continue;
        ElementEvent event;
        event.type = TYPES[e[0] % (sizeof TYPES / sizeof TYPES[0])];
        event.host = &host;
        event.state = (e[7] & 0x80) ? nullptr : &feeder.State();
        event.target = target;
        // The search takes the counter by address, so it starts from zero again.
        counter = 0;
        event.image = (e[7] & 0x40) ? root->FindNthNode(e[2] % nodes, &counter) : nullptr;
        // The signed byte is scaled for x only: 0xFF gives x -1000 but y -1.
        event.map_x = static_cast<int8_t>(e[3]) * 1000;
        event.map_y = static_cast<int8_t>(e[4]);
        event.x = event.map_x;
        event.y = event.map_y;
        // Bits 0-1 stay in the low half and bits 2-3 move to bits 16-17: 0x06 becomes 0x10002.
        event.key_or_button = (e[5] & 3u) | (static_cast<uint32_t>(e[5] >> 2 & 3) << 16);
        event.modifiers = e[6];
        event.prevented = (e[7] & 1) != 0;
        event.from_script = (e[7] & 2) != 0;
        Check(target->HandleEvent(event) == 0);
        // The host lives across events, so this also covers an element pressed by an earlier one.
        Check(!host.pressed || root->IsAncestorOf(host.pressed));
        // Keeps the log from growing with the number of events.
        if (log.text.size() > 4096) log.text.clear();
      }
    }
    // The inner scope has ended, so the feeder, host and log are already destroyed.
    balance.CheckBack();
  }
  // The modules are locals of this function, so the core must let go of them before it returns.
  g_core.DestroyModules();
  Core::Delete();
  SetCoreClock(nullptr);
  return 0;
}
