// URL handles as the XML reader sees them: types, origins (what the
// entity checks compare), the shown text with its password masked, and
// names resolved against a base.
#include "core/doctree/xml/url_xml_adapter.h"

#include <gtest/gtest.h>

#include <string>

#include "core/doctree/tests/doctree_fixture.h"
#include "core/url/service/url_module.h"

namespace {

class UrlXmlAdapterTest : public doctree_test::DoctreeUrlFixture {
 protected:
  XmlUrl Wrapped(const char16_t* text) {
    UrlHandle url;
    EXPECT_EQ(UrlModule::Current()->Facade()->GetUrl(&url, text), STATUS_OK);
    XmlUrl wrapped;
    EXPECT_EQ(UrlXmlRecord::Wrap(url, &wrapped), STATUS_OK);
    return wrapped;
  }
};

std::string Narrow(std::u16string_view text) { return std::string(text.begin(), text.end()); }

TEST_F(UrlXmlAdapterTest, TypesOriginsAndShownText) {
  struct Case {
    const char16_t* url;
    XmlUrlType type;
    const char* origin;  // "scheme host port", or "" for none
    const char* shown;
  };
  const Case cases[] = {
      {u"http://example.com/a.xml", XML_URL_HTTP, "http example.com 80",
       "http://example.com/a.xml"},
      {u"https://Example.COM:8443/a.xml#frag", XML_URL_HTTPS, "https example.com 8443",
       "https://example.com:8443/a.xml#frag"},
      {u"http://user:secret@example.com/a.xml", XML_URL_HTTP, "http example.com 80",
       "http://user:*****@example.com/a.xml"},
      {u"file:///site/a.xml", XML_URL_FILE, "", "file:///site/a.xml"},
      {u"nimbo:config", XML_URL_INTERNAL, "", "nimbo:config"},
      {u"data:text/xml,<r/>", XML_URL_DATA, "", "data:text/xml,<r/>"},
  };
  {
    for (const Case& c : cases) {
      SCOPED_TRACE(Narrow(c.url));
      XmlUrl url = Wrapped(c.url);
      ASSERT_FALSE(url.IsEmpty());
      EXPECT_EQ(url->Type(), c.type);
      XmlUrlOrigin origin;
      std::string seen;
      if (url->GetOrigin(&origin))
        seen =
            Narrow(origin.scheme) + " " + Narrow(origin.host) + " " + std::to_string(origin.port);
      EXPECT_EQ(seen, c.origin);
      EXPECT_EQ(Narrow(url.Text()), c.shown);
      EXPECT_EQ(url->LoadState(), XML_URL_UNLOADED);
      EXPECT_FALSE(url->HasData());
      EXPECT_EQ(url->HttpStatus(), 0);
      // The handle comes back out of the value, and messages carry its record.
      const UrlHandle* handle = UrlXmlRecord::HandleOf(url);
      ASSERT_NE(handle, nullptr);
      EXPECT_EQ(url.Id(), reinterpret_cast<MessageParam>(handle->Record()));
    }
    // Two servers that differ in port are two origins; the views last
    // while the values do.
    XmlUrl first = Wrapped(u"http://example.com/");
    XmlUrl second = Wrapped(u"http://example.com:81/");
    XmlUrl third = Wrapped(u"http://example.com:80/other.xml");
    XmlUrlOrigin a, b, c;
    ASSERT_TRUE(first->GetOrigin(&a));
    ASSERT_TRUE(second->GetOrigin(&b));
    ASSERT_TRUE(third->GetOrigin(&c));
    EXPECT_FALSE(a.SameAs(b));
    EXPECT_TRUE(a.SameAs(c));
  }
  ExpectAllReturned();
}

TEST_F(UrlXmlAdapterTest, NamesResolveAgainstTheBase) {
  struct Case {
    const char16_t* base;
    const char16_t* name;
    const char* resolved;
  };
  const Case cases[] = {
      {u"http://example.com/dir/doc.xml", u"doc.dtd", "http://example.com/dir/doc.dtd"},
      {u"http://example.com/dir/doc.xml", u"/top.dtd", "http://example.com/top.dtd"},
      {u"http://example.com/dir/doc.xml", u"../up/e.xml", "http://example.com/up/e.xml"},
      {u"file:///site/dir/doc.xml", u"e.ent", "file:///site/dir/e.ent"},
      {u"file:///site/doc.xml", u"https://other.org/x.dtd", "https://other.org/x.dtd"},
      {nullptr, u"http://example.com/alone.xml", "http://example.com/alone.xml"},
  };
  {
    UrlXmlService service;
    for (const Case& c : cases) {
      SCOPED_TRACE(Narrow(c.name));
      XmlUrl base = c.base ? Wrapped(c.base) : XmlUrl();
      XmlUrl resolved;
      ASSERT_EQ(service.Resolve(base, c.name, &resolved), STATUS_OK);
      ASSERT_FALSE(resolved.IsEmpty());
      EXPECT_EQ(Narrow(resolved.Text()), c.resolved);
    }
    // A value the adapter did not make has no handle.
    EXPECT_EQ(UrlXmlRecord::HandleOf(XmlUrl()), nullptr);
  }
  ExpectAllReturned();
}

TEST_F(UrlXmlAdapterTest, AnEmptyHandleWrapsToNoUrl) {
  XmlUrl url = Wrapped(u"http://example.com/");
  EXPECT_EQ(UrlXmlRecord::Wrap(UrlHandle(), &url), STATUS_OK);
  EXPECT_TRUE(url.IsEmpty());
}

}  // namespace
