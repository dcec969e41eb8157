// ScriptedServer: a python3 peer that plays one script per accepted
// connection, byte-exact, for tests of HTTP clients: read a request, send in
// chunks with pauses, close or reset mid-body, stall until the client goes.
// It records when each chunk of request bytes arrived and when each of its
// sends ended.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "testing/test_peer.h"

namespace nimbo_testing {

class ServerScript {
 public:
  // Reads one request: the header block and its Content-Length body.
  ServerScript& ReadRequest();
  ServerScript& Read(size_t count);
  ServerScript& ReadUntil(const std::string& text);
  // Sends the bytes in chunks of the given sizes (the last size repeats),
  // pausing gap_ms between chunks; no sizes: at once.
  ServerScript& Send(const std::string& bytes, const std::vector<size_t>& chunks = {}, int gap_ms = 0);
  ServerScript& Sleep(int ms);
  // Sends nothing more and reads until the client closes.
  ServerScript& Stall();
  ServerScript& Close();
  ServerScript& Reset();

  const std::string& Json() const { return json_; }

 private:
  ServerScript& Step(const std::string& fields);
  std::string json_ = "[]";
};

class ScriptedServer {
 public:
  struct Arrival {
    int connection = 0;  // in accept order, from 0
    long ms = 0;         // since the server started
    std::string bytes;   // empty: the client closed, or a send mark
    bool sent = false;   // the server finished a Send step here
  };

  // Connection i plays scripts[i]; the script ends with a close. Given
  // "cert.pem" and "key.pem", every connection speaks TLS.
  bool Start(const std::vector<ServerScript>& scripts, const std::map<std::string, std::string>& tls_files = {});
  int Stop() { return peer_.Stop(); }
  int Port() const { return peer_.Port(); }
  const std::string& Error() const { return peer_.Error(); }

  std::vector<Arrival> Arrivals() const;
  // What the connection's client sent so far, joined.
  std::string Received(int connection) const;

 private:
  TestPeer peer_;
};

}  // namespace nimbo_testing
