// The tree views XPath and XSLT walk, as far as the document makes them.
// The views live above the document tree and give the document the maker
// of the view over its tree. A node of that view is the MarkupNode pointer
// itself.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"

class MarkupDocument;
class MarkupNode;
class UrlHandle;
class XmlDeclInfo;

using XmlTreeNode = uintptr_t;

class XmlTreeView {
 public:
  virtual ~XmlTreeView();
};

class DocTreeXmlView {
 public:
  static XmlTreeNode NodeFor(MarkupNode* node) noexcept { return reinterpret_cast<XmlTreeNode>(node); }
};

// Makes a DocTreeXmlView over a document's tree.
class DocTreeXmlViewMaker {
 public:
  virtual ~DocTreeXmlViewMaker();
  // The view rooted at top (the document's root or the top of a tree
  // outside it), for the URL and the declaration (null for none);
  // STATUS_NO_MEMORY leaves *view null.
  virtual Status Create(MarkupDocument* document, Own<XmlTreeView>* view, MarkupNode* top, const UrlHandle& url,
                        const XmlDeclInfo* info) = 0;
};
