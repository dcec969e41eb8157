/*
 * Defines the interfaces' virtual destructors out of line, giving each class one home.
 */
#include "core/xml/xml_url.h"

XmlUrlReader::~XmlUrlReader() = default;
XmlUrlDataPin::~XmlUrlDataPin() = default;
XmlUrlRecord::~XmlUrlRecord() = default;
XmlUrlService::~XmlUrlService() = default;
InlineLoadListener::~InlineLoadListener() = default;
XmlPage::~XmlPage() = default;
