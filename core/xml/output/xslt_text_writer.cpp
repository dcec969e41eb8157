/*
 * Ignores the escaping flag, since text output escapes nothing, and finishes the buffer at the
 * end.
 */
#include "core/xml/output/xslt_text_writer.h"

#include "core/xml/output/xslt_output_buffer.h"

XsltTextWriter::~XsltTextWriter() = default;

bool XsltTextWriter::Characters(const uni_char* text, bool) {
  buffer_->AppendZ(text);
  return true;
}

Status XsltTextWriter::EndOfOutput() { return buffer_->Finish(); }
