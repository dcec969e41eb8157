// Meta contents of any shape: a refresh's seconds and URL part, the
// sequence of link headers and a content type's charset are read inside
// the text and end; the same text as the content of a refresh, link or
// content-type meta element in a parse leaves a consistent tree whose link
// elements from headers removal takes away, with the budget back.
#include <cstdint>
#include <string>

#include "core/doctree/document/meta_elements.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/doctree/tests/tree_builder_feeder.h"
#include "fuzz/markup_fuzz.h"

namespace {

using fuzz::Check;

bool Inside(std::u16string_view part, const std::u16string& text) {
  return part.empty() || (part.data() >= text.data() && part.data() + part.size() <= text.data() + text.size());
}

void CheckReaders(const std::u16string& text) {
  const RefreshContent refresh = ParseRefreshContent(text);
  Check(refresh.seconds >= -1);
  Check(!refresh.has_url || refresh.seconds >= 0);
  Check(refresh.url.find('\t') == std::string::npos);
  Check(refresh.url.size() + refresh.fragment.size() < 4096);
  Check(refresh.url.find('#') == std::string::npos);

  LinkHeaderReader reader(text);
  LinkHeader header;
  size_t links = 0;
  while (reader.Next(&header)) {
    Check(++links <= text.size());
    Check(Inside(header.href, text) && Inside(header.type, text) && Inside(header.rel, text) &&
          Inside(header.media, text));
    Check(header.href.find(u'>') == std::u16string_view::npos);
  }

  std::string charset;
  if (ContentTypeCharset(text, &charset)) Check(charset.size() < 4096);
}

bool HasHeaderLink(const MarkupNode* root) {
  for (const TreeNode* walk = root; walk; walk = walk->Next())
    if (static_cast<const MarkupNode*>(walk)->Origin() == NODE_ORIGIN_SYSTEM_LINK) return true;
  return false;
}

// Every node lies under its parent, and its siblings point back at it.
void CheckLinks(const MarkupNode* root) {
  for (const TreeNode* walk = root->Next(); walk; walk = walk->Next()) {
    Check(walk->Parent() && walk->Parent()->IsAncestorOf(walk));
    const TreeNode* next = walk->NextSibling();
    Check(next ? next->PrevSibling() == walk : walk->Parent()->LastChild() == walk);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const std::u16string text = fuzz::SeamTestText(data, size);
  CheckReaders(text);
  fuzz::WithMarkupCore([&] {
    fuzz::MarkupBalance balance(MarkupModule::ActiveRegistry());
    static constexpr const char16_t* KINDS[] = {u"refresh", u"link", u"content-type", u"LINK"};
    std::u16string quoted;
    for (char16_t c : text) quoted += c == u'"' ? u'\'' : c;
    const std::u16string markup = u"<head><meta http-equiv=" + std::u16string(KINDS[data[1] & 3]) + u" content=\"" +
                                  quoted + u"\"></head><p>after";
    {
      tree_builder_test::TreeFeeder feeder;
      MarkupDocState& state = feeder.State();
      state.SetInsertionHooks(&state.DocumentHooks());
      feeder.Feed(markup, false);
      Check(!state.OutOfMemory());
      CheckLinks(feeder.Root());
      RemoveHeaderLinks(feeder.Root(), &state);
      Check(!HasHeaderLink(feeder.Root()));
      Check(state.LinkRecords()->First() == nullptr);
      CheckLinks(feeder.Root());
    }
    balance.CheckBack();
  });
  return 0;
}
