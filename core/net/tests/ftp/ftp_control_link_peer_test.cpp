// The control link over the real connection layer, against vsftpd and
// pure-ftpd on 127.0.0.1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/messages/message_ids.h"
#include "core/base/messages/message_router.h"
#include "core/net/ftp/ftp_control_link.h"
#include "core/net/ftp/ftp_request_node.h"
#include "core/net/tests/net_port_fixture.h"
#include "core/url/model/url_host.h"
#include "core/url/service/net_errors.h"
#include "testing/ftp_peers.h"

namespace {

// A request's reader: everything the request gives, then how it ended.
class Reader final : public MessageListener {
 public:
  // The request is borrowed, not owned. The reader has to be unsubscribed before the request goes,
  // since a late data message would read through this pointer.
  explicit Reader(FtpRequestNode* request) : request_(request) {}
  void HandleMessage(MessageId id, MessageParam, MessageParam second) override {
    if (id == MSG_NODE_DATA_READY) {
      uint8_t buffer[4096];
      // One message can stand for more bytes than the buffer holds, so this reads until nothing is
      // left. Stopping after one read could leave the tail of the file behind.
      for (uint32_t got; (got = request_->ReadRaw(buffer, sizeof buffer)) > 0;) {
        bytes.append(reinterpret_cast<const char*>(buffer), got);
      }
    } else if (id == MSG_NODE_FINISHED) {
      finished = true;
    } else if (id == MSG_NODE_FAILED) {
      error = static_cast<int>(second);
    }
  }
  // An error of 0 counts as none, so a load is over only after a finish message or a failure with
  // a nonzero code.
  bool Done() const { return finished || error != 0; }

  std::string bytes;
  bool finished = false;
  int error = 0;

 private:
  FtpRequestNode* request_;
};

// Byte i is (i * 131 + i / 251) mod 256. The second term keeps the data from repeating every 256
// bytes: byte 0 is 0 but byte 256 is 1. A block that is lost, doubled or swapped therefore changes
// the comparison.
std::string Pattern(size_t size) {
  std::string text(size, '\0');
  for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
  return text;
}

class FtpControlLinkPeerTest : public NetPortFixture {
 protected:
  void SetUp() override {
    NetPortFixture::SetUp();
    // A fatal failure in the base's SetUp returns only from that function. Without this check the
    // lines below would go on with a network that did not come up.
    if (HasFatalFailure()) return;
    router_ = g_core.MainRouter();
    SetFtpLinkMaker(&FtpControlLink::Make);
    servers_ = MakeOwn<FtpServerEntryList>(router_);
    ASSERT_TRUE(hosts_.Create().IsOk());
    ASSERT_TRUE(hosts_.FindOrAdd("127.0.0.1", true, &host_).IsOk());
    // The address is given as text, so the tests need no name lookup.
    ASSERT_TRUE(host_->SetAddressFromText(u"127.0.0.1").IsOk());
  }
  void TearDown() override {
    // The readers stop listening first, then the requests go, then the server entries that the
    // requests point to. Deferred nodes are worked off before the network closes.
    for (auto& reader : readers_) router_->UnsubscribeListener(reader.get());
    requests_.clear();
    readers_.clear();
    servers_.reset();
    NetNode::ProcessDeferredNodes();
    SetFtpLinkMaker(nullptr);
    CloseNetwork();
    NetPortFixture::TearDown();
  }

  Reader* Load(uint16_t port, const char* path, const char* user, const char* password, int type) {
    requests_.push_back(MakeOwn<FtpRequestNode>(nullptr, router_, servers_.get()));
    FtpRequestNode* request = requests_.back().get();
    EXPECT_TRUE(request->Setup(host_, port, path, user, password, type).IsOk());
    readers_.push_back(MakeOwn<Reader>(request));
    Reader* reader = readers_.back().get();
    // Subscribed before Load is called, so that not even an early message can be missed.
    for (MessageId id : {MSG_NODE_DATA_READY, MSG_NODE_FAILED, MSG_NODE_FINISHED}) {
      EXPECT_TRUE(router_->Subscribe(reader, id, request->Id()).IsOk());
    }
    EXPECT_EQ(1, request->Load());
    // The pointer stays good until TearDown: when the vector grows it moves the owning handles,
    // not the readers themselves.
    return reader;
  }

  MessageRouter* router_ = nullptr;
  UrlHostTable hosts_;
  UrlHost* host_ = nullptr;
  Own<FtpServerEntryList> servers_;
  std::vector<Own<FtpRequestNode>> requests_;
  std::vector<Own<Reader>> readers_;
};

// The sizes are chosen for their edges: 300000 bytes take many reads, Pattern(1) is a single zero
// byte, and "empty" must finish without any data. The text file mixes CR LF with a lone LF, which
// a transfer that converts line ends would change.
TEST_F(FtpControlLinkPeerTest, VsftpdServesFiveFilesByteExactOverOneLogin) {
  nimbo_testing::VsftpdPeer vsftpd;
  nimbo_testing::VsftpdPeer::Options options;
  const std::vector<std::pair<std::string, std::string>> files = {
      {"a.bin", Pattern(300000)}, {"dir/b.txt", "two\r\nlines\n"}, {"dir/sub/c", Pattern(1)},
      {"empty", ""},              {"with space.txt", "spaced"}};
  for (const auto& [path, content] : files) options.files[path] = content;
  ASSERT_TRUE(vsftpd.Start(options)) << vsftpd.Error();
  for (const auto& [path, content] : files) {
    SCOPED_TRACE(path);
    const std::string escaped = path == "with space.txt" ? "with%20space.txt" : path;
    Reader* reader = Load(static_cast<uint16_t>(vsftpd.Port()), escaped.c_str(), "", "", FTP_TRANSFER_NOT_GIVEN);
    ASSERT_TRUE(PumpUntil([&] { return reader->Done(); }));
    EXPECT_EQ(0, reader->error);
    // Compared inside EXPECT_TRUE, so that a mismatch prints two sizes and not 300000 bytes of
    // binary.
    EXPECT_TRUE(reader->bytes == content) << reader->bytes.size() << " bytes of " << content.size();
  }
  EXPECT_EQ(1u, vsftpd.Logins(1));
  // Its EPSV connections came through: no fall-back to PASV.
  EXPECT_EQ(FTP_SERVER_EPSV_DECIDED,
            requests_[0]->Entry()->Words() & (FTP_SERVER_EPSV_DECIDED | FTP_SERVER_EPSV_UNUSABLE));
}

TEST_F(FtpControlLinkPeerTest, AFolderGivesItsListingAndItsFilesFollowOnTheSameLogin) {
  nimbo_testing::VsftpdPeer vsftpd;
  nimbo_testing::VsftpdPeer::Options options;
  options.files["pub/one.txt"] = "1";
  options.files["pub/two words.txt"] = "22";
  ASSERT_TRUE(vsftpd.Start(options)) << vsftpd.Error();
  const auto port = static_cast<uint16_t>(vsftpd.Port());
  Reader* listing = Load(port, "pub/", "", "", FTP_TRANSFER_DIRECTORY);
  ASSERT_TRUE(PumpUntil([&] { return listing->Done(); }));
  EXPECT_EQ(0, listing->error);
  // The space before the name and the CR LF after it tie the match to the end of a listing line,
  // where a longer name could not pass for this one. The listing has the name with a plain space,
  // while the request below escapes it as %20.
  EXPECT_NE(std::string::npos, listing->bytes.find(" one.txt\r\n")) << listing->bytes;
  EXPECT_NE(std::string::npos, listing->bytes.find(" two words.txt\r\n")) << listing->bytes;
  Reader* file = Load(port, "pub/two%20words.txt", "", "", FTP_TRANSFER_NOT_GIVEN);
  ASSERT_TRUE(PumpUntil([&] { return file->Done(); }));
  EXPECT_EQ("22", file->bytes);
  EXPECT_EQ(1u, vsftpd.Logins(1));
}

TEST_F(FtpControlLinkPeerTest, AMissingFileIsNotFound) {
  nimbo_testing::VsftpdPeer vsftpd;
  nimbo_testing::VsftpdPeer::Options options;
  options.files["here"] = "x";
  ASSERT_TRUE(vsftpd.Start(options)) << vsftpd.Error();
  // The folder is missing as well as the file, so the request must end with the same not-found
  // error whichever of the two the server complains about.
  Reader* reader = Load(static_cast<uint16_t>(vsftpd.Port()), "gone/nowhere", "", "", FTP_TRANSFER_NOT_GIVEN);
  ASSERT_TRUE(PumpUntil([&] { return reader->Done(); }));
  EXPECT_EQ(FTPERR_NOT_FOUND, reader->error);
}

TEST_F(FtpControlLinkPeerTest, PureFtpdServesItsVirtualUser) {
  nimbo_testing::PureFtpdPeer pure;
  nimbo_testing::PureFtpdPeer::Options options;
  options.files["docs/file.bin"] = Pattern(70000);
  ASSERT_TRUE(pure.Start(options)) << pure.Error();
  Reader* reader = Load(static_cast<uint16_t>(pure.Port()), "docs/file.bin", options.user.c_str(),
                        options.password.c_str(), FTP_TRANSFER_NOT_GIVEN);
  // A loaded machine slows pure-ftpd's start far more than the transfer.
  ASSERT_TRUE(PumpUntil([&] { return reader->Done(); }, 30000));
  EXPECT_EQ(0, reader->error);
  EXPECT_TRUE(reader->bytes == options.files["docs/file.bin"]) << reader->bytes.size();
  // Both bits are masked out and only one is expected: EPSV has been tried and was not found
  // unusable.
  EXPECT_EQ(FTP_SERVER_EPSV_DECIDED,
            requests_[0]->Entry()->Words() & (FTP_SERVER_EPSV_DECIDED | FTP_SERVER_EPSV_UNUSABLE));
}

}  // namespace
