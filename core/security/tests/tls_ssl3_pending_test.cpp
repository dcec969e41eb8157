// Faults of the SSL 3.0 server whose answer the client link does not give
// yet. A 3.0 answer with 3.0 off is refused with the 3.0 form of the alert
// (handshake_failure); a TLS answer above the offered version and an
// unasked extension in a TLS answer fall back to 3.0 without an alert.
// The server should hear protocol_version or decode_error and the link fail.
#include "core/security/tests/tls_ssl3_peer_fixture.h"

namespace {

const FaultCase AWAITING_THE_LINK[] = {
    // With 3.0 off, a 3.0 answer is refused in the offered version's terms.
    {"A30AnswerWithSsl3Off", "normal", 0x002F, {false, true, false}, false, LINK_FAILED.c_str(), false, "2 70",
     "0301"},
    {"VersionAboveTheOffered31", "high_version", 0x002F, {true, true, false}, false, LINK_FAILED.c_str(), false,
     "2 70", "0301"},
    {"UnaskedExtension", "unknown_ext", 0x002F, {true, true, false}, false, LINK_FAILED.c_str(), false, "2 50",
     "0301"},
};

INSTANTIATE_TEST_SUITE_P(Ssl3AwaitingTheLink, TlsSsl3FaultTest, ::testing::ValuesIn(AWAITING_THE_LINK),
                         [](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

}  // namespace
