/*
 * Holds the out-of-line virtual destructors of the three tree interfaces.
 */
#include "core/xml/serialize/xml_tree_processor.h"

XmlTreeCompletion::~XmlTreeCompletion() = default;
XmlTreeCursor::~XmlTreeCursor() = default;
XmlTreeProcessor::~XmlTreeProcessor() = default;
