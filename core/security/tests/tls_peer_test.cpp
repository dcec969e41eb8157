// Records of real peers: the command-line client and server of the crypto
// library (or, for the suites its tools no longer offer, of the other TLS
// library) talk through a relay here; from the master secret the client
// logs, the record layer decrypts every captured record both ways and the
// Finished values are computed over the captured handshake.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/tests/records_test_support.h"
#include "core/security/security_module.h"
#include "core/security/tls/tls_messages.h"
#include "core/security/tls/tls_version.h"
#include "testing/test_peer.h"

namespace {

using nimbo_testing::TestPeer;

// Returns a connected loopback socket that the caller must close, or -1 with nothing left open.
int ConnectTo(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(uint16_t(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// A file that cannot be opened gives an empty string, so the caller notices it when an expected
// line is not found.
std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Takes two digits a byte, so "0aff" gives 10 and 255. A last odd digit is dropped, and the form i
// + 1 < size keeps an empty string from underflowing. A pair that does not start with a hex digit
// makes stoi throw.
Bytes FromHex(const std::string& hex) {
  Bytes bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

// The raw bytes of each direction, record headers included, exactly as read from the sockets.
struct Capture {
  Bytes to_server;
  Bytes to_client;
};

// Relays between the client's connection and the server until both close.
void Relay(int client, int server, Capture& capture) {
  pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
  bool open[2] = {true, true};
  // Bounds the whole relay, so peers that hang cannot stall the test. The 200 ms poll timeout is
  // what brings the loop back to look at this deadline.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while ((open[0] || open[1]) && std::chrono::steady_clock::now() < deadline) {
    // Clearing the events of a closed side does not silence it: poll reports hang-ups and errors
    // regardless. That is why open[i] is tested again below.
    for (int i = 0; i < 2; ++i) fds[i].events = open[i] ? POLLIN : 0;
    if (poll(fds, 2, 200) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      // A hang-up may come without POLLIN. Reading is still right then, as it returns any
      // remaining bytes first and 0 afterwards.
      if (!open[i] || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      uint8_t buffer[4096];
      ssize_t got = read(fds[i].fd, buffer, sizeof(buffer));
      int other = i == 0 ? server : client;
      if (got <= 0) {
        open[i] = false;
        // Passes on only the end of this direction. The other peer can still send, for example its
        // closing alert, and the loop runs until that side has ended too.
        shutdown(other, SHUT_WR);
        continue;
      }
      Bytes& log = i == 0 ? capture.to_server : capture.to_client;
      log.insert(log.end(), buffer, buffer + got);
      // write may take fewer bytes than offered, so the rest is sent in further steps. If it fails
      // the rest is given up, but the bytes are already in the capture.
      for (ssize_t sent = 0; sent < got;) {
        ssize_t step = write(other, buffer + sent, size_t(got - sent));
        if (step <= 0) break;
        sent += step;
      }
    }
  }
}

std::vector<Own<TlsRecord>> Records(const Bytes& stream) {
  std::vector<Own<TlsRecord>> records;
  MemoryRecordSource source(stream.data(), stream.size());
  while (source.Remaining() > 0) {
    // Every record is read in the protected form, even those sent in plain, because the switch of
    // keys is not looked for here; Decrypt finds it later. A record cut off at the end of the
    // stream ends the list.
    Own<TlsRecord> record = MakeOwn<TlsRecord>(TlsRecord::Form::PROTECTED);
    if (record->ReadFrom(source) != STATUS_OK) break;
    records.push_back(std::move(record));
  }
  return records;
}

struct Peer {
  const char* cipher;  // the library's name, or the other tool's priority string
  // Passed to the OpenSSL tools as an option. Where gnutls is set it never reaches a command line
  // and only labels the test.
  const char* version_flag;
  // 1 stands for TLS 1.0 and 2 for TLS 1.1. It must agree with the version the command line asks
  // for, since it also decides whether records carry an explicit IV.
  uint8_t minor;
  int cipher_id;
  uint32_t hash;
  bool gnutls = false;  // the suites the library's own tools no longer offer
};

// The server makes its own key and certificate in its folder first.
std::vector<std::string> ServerArgs(const Peer& peer) {
  std::string command =
      "openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=peer -days 1 -keyout key.pem -out cert.pem 2>/dev/null && ";
  // exec replaces the shell, so the process that was started becomes the server itself. Tickets
  // are off because a ticket message would follow the client's Finished, and the test hashes all
  // plain server messages before that. Encrypt-then-MAC is off because it would change the record
  // layout.
  if (peer.gnutls) {
    command += "exec gnutls-serv --noticket --http -p {port} --x509certfile cert.pem --x509keyfile key.pem --priority '" +
               std::string(peer.cipher) + "'";
  } else {
    // SECLEVEL=0 lets the library agree to protocol versions and suites that its higher levels
    // refuse.
    command += "exec openssl s_server -www -no_ticket -no_etm " + std::string(peer.version_flag) + " -cipher '" +
               peer.cipher + ":@SECLEVEL=0' -accept 127.0.0.1:{port} -cert cert.pem -key key.pem";
  }
  return {"sh", "-c", command};
}

// The client connects to its own port, where the test relays to the server.
std::vector<std::string> ClientArgs(const Peer& peer) {
  // GnuTLS takes the key log's path from the environment, OpenSSL from an option; either way it
  // ends up as keys.log in the client's folder, where the test reads it.
  if (peer.gnutls) {
    return {"sh", "-c",
            "SSLKEYLOGFILE={dir}/keys.log exec gnutls-cli --noticket --insecure -p {port} 127.0.0.1 --priority '" +
                std::string(peer.cipher) + "' <request"};
  }
  return {"sh", "-c",
          "exec openssl s_client -quiet -ign_eof -no_ticket -no_etm " + std::string(peer.version_flag) + " -cipher '" +
              peer.cipher + ":@SECLEVEL=0' -connect 127.0.0.1:{port} -keylogfile keys.log <request"};
}

// One direction: plain handshake bytes until the switch to the new keys,
// then the payloads of the protected records.
struct Direction {
  Bytes handshake;
  // Runs parallel to protected_types: the same index in both describes one record, and index 0 is
  // the Finished message.
  std::vector<Bytes> protected_payloads;
  std::vector<uint32_t> protected_types;
};

class TlsPeerTest : public ::testing::TestWithParam<Peer> {
 protected:
  static void SetUpTestSuite() { module_.Init(CoreStartupInfo()); }
  static void TearDownTestSuite() { module_.Destroy(); }
  // Static, so the module is started once for the suite and shared by all its parameters.
  static SecurityModule module_;
};

SecurityModule TlsPeerTest::module_;

// Prepares a state with cipher and MAC but without keys; InstallKeys has to fill it before the
// first record. If the cipher cannot be made, the failure is recorded and the state is returned
// without one.
Own<TlsCipherState> ReadingState(const Peer& peer, TlsVersion& version) {
  Own<TlsCipherState> state = MakeOwn<TlsCipherState>();
  Status status;
  Own<TlsCipher> cipher = TlsCreateCipher(peer.cipher_id, &status);
  EXPECT_TRUE(cipher);
  if (!cipher) return state;
  // Sets the cipher to decrypt, as the states made here are only used to unprotect captured
  // records.
  cipher->SetDirection(true);
  Own<TlsMacSpec> mac = version.NewMacSpec();
  mac->SelectHash(peer.hash);
  state->SetCipher(std::move(cipher));
  state->SetMacSpec(std::move(mac));
  return state;
}

// Records must be passed in wire order from the start of the stream, because the state moves on
// with each one. A failure ends only this function, so the caller checks the number of payloads
// afterwards. The counter runs on across both directions and serves the failure message.
void Decrypt(const std::vector<Own<TlsRecord>>& records, TlsCipherState& state, bool explicit_iv,
             Direction& out, size_t* count) {
  bool protected_now = false;
  for (const Own<TlsRecord>& record : records) {
    if (!protected_now) {
      if (record->ContentType() == TLS_CONTENT_CHANGE_CIPHER_SPEC) {
        protected_now = true;
      } else if (record->ContentType() == TLS_CONTENT_HANDSHAKE) {
        out.handshake.insert(out.handshake.end(), record->Data(), record->Data() + record->Length());
      }
      // The change of cipher itself is still plain, and it is no handshake message, so it goes
      // into neither list; protection starts with the next record.
      continue;
    }
    // Has to be set before unprotecting: from TLS 1.1 on, block-cipher records start with their
    // own IV, which is not part of the payload.
    record->SetExplicitIv(explicit_iv);
    Own<TlsRecord> plain = record->Unprotect(&state);
    ASSERT_TRUE(plain) << "record " << *count << " alert " << record->Error().Description();
    out.protected_payloads.push_back(Collect(*plain));
    out.protected_types.push_back(plain->ContentType());
    ++*count;
  }
}

// The handshake messages of a byte run, each whole (header included).
std::vector<Bytes> Messages(const Bytes& bytes) {
  std::vector<Bytes> messages;
  for (size_t at = 0; at + 4 <= bytes.size();) {
    // The length is three bytes, high byte first, after the type. A header 01 00 00 2D means 45
    // bytes of body, so the message is 49 bytes long. Working on joined bytes allows several
    // messages in one record, or one spread over several.
    size_t length = size_t(bytes[at + 1]) << 16 | size_t(bytes[at + 2]) << 8 | bytes[at + 3];
    // A message that is cut off at the end is left out, not returned short.
    if (at + 4 + length > bytes.size()) break;
    messages.emplace_back(bytes.begin() + long(at), bytes.begin() + long(at + 4 + length));
    at += 4 + length;
  }
  return messages;
}

TEST_P(TlsPeerTest, RecordsAndFinishedValuesOfARealHandshake) {
  const Peer& peer = GetParam();
  TestPeer server;
  // The key is made before the server listens.
  ASSERT_TRUE(server.Start(ServerArgs(peer), {}, TestPeer::Ready::TCP_LISTEN, 30000)) << server.Error();
  TestPeer client;
  ASSERT_TRUE(client.Start(ClientArgs(peer), {{"request", "GET / HTTP/1.0\r\n\r\n"}}, TestPeer::Ready::PEER_CONNECTS))
      << client.Error();
  int downstream = client.TakeConnection();
  // The client has connected to the test, not to the server; the relay joins the two sockets.
  int upstream = ConnectTo(server.Port());
  ASSERT_GE(upstream, 0) << ReadText(server.Dir() + "/peer.log");
  Capture capture;
  Relay(downstream, upstream, capture);
  close(downstream);
  close(upstream);
  std::string keys = ReadText(client.Dir() + "/keys.log");
  std::string server_out = ReadText(server.Dir() + "/peer.log");
  std::string client_out = ReadText(client.Dir() + "/peer.log");
  client.Stop();
  server.Stop();

  // CLIENT_RANDOM <client random> <master secret>
  size_t at = keys.find("CLIENT_RANDOM ");
  ASSERT_NE(at, std::string::npos) << server_out << client_out;
  // 14 is the length of "CLIENT_RANDOM ", so the two hex fields follow directly.
  std::istringstream line(keys.substr(at + 14));
  std::string random_hex, master_hex;
  line >> random_hex >> master_hex;
  Bytes client_random = FromHex(random_hex), master = FromHex(master_hex);
  ASSERT_EQ(master.size(), 48u);

  auto to_server = Records(capture.to_server);
  auto to_client = Records(capture.to_client);
  ASSERT_GE(to_server.size(), 3u);
  ASSERT_GE(to_client.size(), 3u);
  // The server's flight parses and writes back byte for byte.
  Bytes server_flight(to_client[0]->Data(), to_client[0]->Data() + to_client[0]->Length());
  // The random follows 4 bytes of handshake header and 2 of version, and is 32 bytes long: offsets
  // 6 to 38. The check below uses the same place in the client's hello to show that the logged
  // secret belongs to this connection.
  Bytes server_random(server_flight.begin() + 6, server_flight.begin() + 38);
  EXPECT_EQ(Bytes(to_server[0]->Data() + 6, to_server[0]->Data() + 38), client_random);

  TlsVersion10 version(peer.minor);
  version.Init();
  ByteArrayRecord bytes(2);
  ASSERT_EQ(bytes.Set(client_random.data(), client_random.size()), STATUS_OK);
  version.SetSecret(TlsVersion::CLIENT_RANDOM, bytes);
  ASSERT_EQ(bytes.Set(server_random.data(), server_random.size()), STATUS_OK);
  version.SetSecret(TlsVersion::SERVER_RANDOM, bytes);
  ASSERT_EQ(bytes.Set(master.data(), master.size()), STATUS_OK);
  version.SetSecret(TlsVersion::MASTER_SECRET, bytes);
  Own<TlsCipherState> client_keys = ReadingState(peer, version);
  Own<TlsCipherState> server_keys = ReadingState(peer, version);
  // At this point bytes still holds the master secret, set just above. client_keys receives the
  // keys for what the client sent and server_keys those for the server's records, so each reads
  // one direction.
  version.InstallKeys(bytes, *client_keys, *server_keys);
  ASSERT_FALSE(version.IsPending());

  Direction from_client, from_server;
  size_t count = 0;
  Decrypt(to_server, *client_keys, peer.minor > 1, from_client, &count);
  Decrypt(to_client, *server_keys, peer.minor > 1, from_server, &count);
  ASSERT_GE(from_client.protected_payloads.size(), 2u);  // Finished, the request
  ASSERT_GE(from_server.protected_payloads.size(), 2u);  // Finished, the page
  // After Finished, the data (TLS 1.0 peers lead with an empty record),
  // then the closing alerts.
  std::string request, page;
  // Starts at 1 to pass over Finished; the type check then leaves out the alerts, whose bytes
  // would otherwise end up in the text.
  for (size_t i = 1; i < from_client.protected_payloads.size(); ++i) {
    if (from_client.protected_types[i] != TLS_CONTENT_APPLICATION_DATA) continue;
    request.append(from_client.protected_payloads[i].begin(), from_client.protected_payloads[i].end());
  }
  for (size_t i = 1; i < from_server.protected_payloads.size(); ++i) {
    if (from_server.protected_types[i] != TLS_CONTENT_APPLICATION_DATA) continue;
    page.append(from_server.protected_payloads[i].begin(), from_server.protected_payloads[i].end());
  }
  EXPECT_EQ(request, "GET / HTTP/1.0\r\n\r\n");
  // rfind with position 0 can match only at the start, so this tests the prefix without searching
  // the page.
  EXPECT_EQ(page.rfind("HTTP/1.0 200", 0), 0u) << page.substr(0, 40);

  std::vector<Bytes> client_messages = Messages(from_client.handshake);
  std::vector<Bytes> server_messages = Messages(from_server.handshake);
  ASSERT_GE(client_messages.size(), 2u);
  for (const Bytes& message : server_messages) {
    HandshakeMessage parsed;
    MemoryRecordSource source(message.data(), message.size());
    ASSERT_EQ(parsed.ReadFrom(source), STATUS_OK) << int(message[0]);
    VectorSink sink;
    // Writing the parsed message back must give the same bytes, so a field lost or altered in
    // parsing shows up even if parsing itself succeeds.
    ASSERT_EQ(parsed.WriteTo(sink, RecordElement::WRITE_WHOLE), STATUS_OK);
    EXPECT_EQ(sink.data, message) << int(message[0]);
  }
  // Hello, the server's flight, then the rest of the client's.
  std::vector<const Bytes*> order = {&client_messages[0]};
  for (const Bytes& message : server_messages) order.push_back(&message);
  // This order matters because the handshake hash runs over the messages as they were exchanged.
  // The client's later messages answer the server's flight, so they cannot directly follow its
  // hello.
  for (size_t i = 1; i < client_messages.size(); ++i) order.push_back(&client_messages[i]);
  for (const Bytes* message : order) {
    ASSERT_EQ(bytes.Set(message->data(), message->size()), STATUS_OK);
    // Whole messages are hashed with their 4-byte headers; record headers and the change of cipher
    // do not count.
    version.UpdateHandshakeHashes(bytes);
  }
  const Bytes& client_finished = from_client.protected_payloads[0];
  ByteArrayRecord computed(2);
  version.ComputeFinished(true, computed);
  // 4 bytes of handshake header and 12 of verify data. Only the last 12 are compared with the
  // computed value.
  ASSERT_EQ(client_finished.size(), 16u);
  EXPECT_EQ(Collect(computed), Bytes(client_finished.begin() + 4, client_finished.end()));
  ASSERT_EQ(bytes.Set(client_finished.data(), client_finished.size()), STATUS_OK);
  // The server's Finished also covers the client's, so that message is added after the client's
  // value has been computed and before the server's.
  version.UpdateHandshakeHashes(bytes);
  version.ComputeFinished(false, computed);
  const Bytes& server_finished = from_server.protected_payloads[0];
  EXPECT_EQ(Collect(computed), Bytes(server_finished.begin() + 4, server_finished.end()));
}

INSTANTIATE_TEST_SUITE_P(
    Suites, TlsPeerTest,
    ::testing::Values(Peer{"AES128-SHA", "-tls1", 1, TlsCipher::AES_128_CBC, TlsHash::SHA1},
                      Peer{"AES256-SHA", "-tls1_1", 2, TlsCipher::AES_256_CBC, TlsHash::SHA1},
                      Peer{"NULL-SHA", "-tls1_1", 2, TlsCipher::NULL_CIPHER, TlsHash::SHA1},
                      Peer{"NONE:+VERS-TLS1.0:+RSA:+ARCFOUR-128:+MD5:+COMP-NULL:+SIGN-ALL:%NO_ETM", "RC4-MD5", 1,
                           TlsCipher::RC4_128, TlsHash::MD5, true},
                      Peer{"NONE:+VERS-TLS1.1:+RSA:+ARCFOUR-128:+SHA1:+COMP-NULL:+SIGN-ALL:%NO_ETM", "RC4-SHA", 2,
                           TlsCipher::RC4_128, TlsHash::SHA1, true},
                      Peer{"NONE:+VERS-TLS1.0:+RSA:+3DES-CBC:+SHA1:+COMP-NULL:+SIGN-ALL:%NO_ETM", "DES-CBC3-SHA", 1,
                           TlsCipher::TRIPLE_DES_CBC, TlsHash::SHA1, true},
                      // Finite-field groups need one named, or the server has no DH values.
                      Peer{"NONE:+VERS-TLS1.0:+DHE-RSA:+AES-256-CBC:+SHA1:+COMP-NULL:+SIGN-ALL:%NO_ETM:+GROUP-FFDHE2048",
                           "DHE-RSA-AES256-SHA", 1, TlsCipher::AES_256_CBC, TlsHash::SHA1, true}),
    [](const ::testing::TestParamInfo<Peer>& info) {
      // Test names may hold only letters, digits and underscores and must be unique, so
      // "AES128-SHA" with "-tls1" becomes AES128_SHA__tls1. The priority strings are too long for
      // a name, hence the label from version_flag, which has to differ between those rows.
      std::string name = info.param.gnutls ? std::string(info.param.version_flag) + "_other_peer"
                                           : std::string(info.param.cipher) + "_" + info.param.version_flag;
      for (char& c : name) {
        // The cast is needed because isalnum is undefined for negative values, which a plain char
        // can have.
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

}  // namespace
