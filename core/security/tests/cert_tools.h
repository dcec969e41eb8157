// Certificates made by the crypto library's command-line tool in a
// folder of the test run, read back as DER.
#pragma once

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/base/records/byte_array_record.h"
#include "core/security/cert/cert_chain.h"
#include "core/security/cert/pem_decode.h"
#include "core/security/tls/tls_messages.h"
#include "core/security/tls/tls_settings.h"

using Bytes = std::vector<uint8_t>;

// The folder of the suite's files; set by the suite before the tools run.
inline std::string g_cert_dir;

// A fresh folder for the suite's files, and its removal.
inline void MakeCertFolder(const char* name) {
  std::string pattern = "/tmp/" + std::string(name) + "-XXXXXX";
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  g_cert_dir = pattern;
}
inline void RemoveCertFolder() { ASSERT_EQ(std::system(("rm -rf " + g_cert_dir).c_str()), 0); }

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void RunTool(const std::string& command) {
  ASSERT_EQ(std::system(("cd " + g_cert_dir + " && (" + command + ") >/dev/null 2>&1").c_str()), 0) << command;
}

inline constexpr char EC_KEY_COMMAND[] = "openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256";
inline constexpr char RSA_KEY_COMMAND[] = "openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048";
inline constexpr char AUTHORITY_EXTENSIONS[] = "basicConstraints = critical, CA:TRUE\nkeyUsage = keyCertSign, cRLSign";

// A key and a certificate request for the subject.
inline void Request(const std::string& name, const std::string& subject, const std::string& key = EC_KEY_COMMAND) {
  RunTool(key + " -out " + name + ".key && "
      "openssl req -new -key " + name + ".key -subj '" + subject + "' -out " + name + ".csr");
}

// Signed by the issuer's key with the extensions (one per line); an empty
// issuer signs with the certificate's own key.
inline void Sign(const std::string& name, const std::string& issuer, const std::string& extensions,
                 const std::string& dates = "-days 30") {
  std::ofstream(g_cert_dir + "/" + name + ".ext") << extensions << "\n";
  std::string signer = issuer.empty() ? "-signkey " + name + ".key"
                                      : "-CA " + issuer + ".pem -CAkey " + issuer + ".key -CAcreateserial";
  RunTool("openssl x509 -req -in " + name + ".csr " + signer + " " + dates + " -extfile " + name + ".ext -out " +
      name + ".pem");
}

// Outside today's validity: the tool's own authority run, with fixed dates.
inline void SignDated(const std::string& name, const std::string& issuer, const std::string& start,
                      const std::string& end) {
  std::ofstream(g_cert_dir + "/ca.cnf") << "[ca]\ndefault_ca = d\n[d]\ndatabase = index.txt\nnew_certs_dir = .\n"
                                      "serial = serial\ndefault_md = sha256\npolicy = p\n"
                                      "[p]\ncommonName = supplied\n[e]\nbasicConstraints = CA:FALSE\n";
  RunTool("rm -f index.txt && touch index.txt && echo 1000 > serial && openssl ca -batch -config ca.cnf -notext "
      "-extensions e -cert " + issuer + ".pem -keyfile " + issuer + ".key -in " + name + ".csr -startdate " +
      start + " -enddate " + end + " -out " + name + ".pem");
}

inline Bytes Der(const std::string& name) {
  std::string pem = ReadFile(g_cert_dir + "/" + name + ".pem");
  ByteArrayRecord input;
  EXPECT_EQ(input.Set(reinterpret_cast<const uint8_t*>(pem.data()), pem.size()), STATUS_OK);
  ByteArrayRecord output;
  EXPECT_EQ(PemDecodeCertificate(input, output), 1) << name;
  return Bytes(output.Data(), output.Data() + output.Length());
}

// The named certificate into a store of the global settings.
inline void StoreCertificate(int store, const std::string& name, bool warn = false, bool deny = false) {
  Own<CertStoreEntry> entry = MakeOwn<CertStoreEntry>();
  const Bytes der = Der(name);
  TlsCertChain chain;
  ByteArrayRecord record, subject;
  ASSERT_EQ(record.Set(der.data(), der.size()), STATUS_OK);
  ASSERT_TRUE(chain.LoadCertificate(record));
  ASSERT_EQ(chain.SubjectName(0, subject), STATUS_OK);
  entry->Certificate().CopyFrom(record);
  entry->SubjectName().CopyFrom(subject);
  entry->warn = warn;
  entry->deny = deny;
  TlsSettings::Global()->AddStoreEntry(store, std::move(entry));
}

// The named certificates in order, as a server sends them.
inline void FillCertificates(CertificateList& certificates, const std::vector<std::string>& names) {
  auto& list = certificates.Vector();
  ASSERT_EQ(list.SetCount(names.size()), STATUS_OK);
  for (size_t i = 0; i < names.size(); ++i) {
    const Bytes der = Der(names[i]);
    ASSERT_EQ(list.At(i)->Set(der.data(), der.size()), STATUS_OK);
  }
}

// The chain of the named certificates, leaf first.
inline void LoadChain(TlsCertChain& chain, const std::vector<std::string>& names) {
  CertificateMessage message;
  FillCertificates(message.Certificates(), names);
  ASSERT_TRUE(chain.LoadMessage(message));
  ASSERT_EQ(chain.Count(), names.size());
}

// The suite's private key file, read by the library.
inline EVP_PKEY* PrivateKey(const std::string& name) {
  FILE* file = std::fopen((g_cert_dir + "/" + name + ".key").c_str(), "r");
  EXPECT_NE(file, nullptr) << name;
  if (!file) return nullptr;
  EVP_PKEY* key = PEM_read_PrivateKey(file, nullptr, nullptr, nullptr);
  std::fclose(file);
  EXPECT_NE(key, nullptr) << name;
  return key;
}

inline Bytes Number(const EVP_PKEY* key, const char* name) {
  BIGNUM* value = nullptr;
  EXPECT_EQ(EVP_PKEY_get_bn_param(key, name, &value), 1) << name;
  Bytes bytes(size_t(BN_num_bytes(value)));
  BN_bn2bin(value, bytes.data());
  BN_free(value);
  return bytes;
}

inline void PutVector(Bytes& out, const Bytes& value) {
  out.push_back(uint8_t(value.size() >> 8));
  out.push_back(uint8_t(value.size()));
  out.insert(out.end(), value.begin(), value.end());
}

inline Bytes Digest(const EVP_MD* digest, const Bytes& data) {
  Bytes out(size_t(EVP_MD_get_size(digest)));
  unsigned int length = 0;
  EXPECT_EQ(EVP_Digest(data.data(), data.size(), out.data(), &length, digest, nullptr), 1);
  return out;
}

// The library's signature over the hashes: PKCS #1 type 1 without a
// digest info for RSA, a DSA signature of the SHA-1 value.
inline Bytes SignHashes(EVP_PKEY* key, const Bytes& hashes) {
  EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(key, nullptr);
  EXPECT_EQ(EVP_PKEY_sign_init(context), 1);
  if (EVP_PKEY_get_base_id(key) == EVP_PKEY_RSA) {
    EXPECT_EQ(EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_PADDING), 1);
  }
  size_t length = 0;
  EXPECT_EQ(EVP_PKEY_sign(context, nullptr, &length, hashes.data(), hashes.size()), 1);
  Bytes signature(length);
  EXPECT_EQ(EVP_PKEY_sign(context, signature.data(), &length, hashes.data(), hashes.size()), 1);
  signature.resize(length);
  EVP_PKEY_CTX_free(context);
  return signature;
}

// A ServerKeyExchange body of an ephemeral group as a server signs it over
// both randoms; spoil flips one bit of the signature.
inline Bytes SignedDhParams(const Bytes& client_random, const Bytes& server_random, const Bytes& p, const Bytes& g,
                            const Bytes& ys, EVP_PKEY* signer, bool spoil = false) {
  Bytes params;
  PutVector(params, p);
  PutVector(params, g);
  PutVector(params, ys);
  Bytes signed_data = client_random;
  signed_data.insert(signed_data.end(), server_random.begin(), server_random.end());
  signed_data.insert(signed_data.end(), params.begin(), params.end());
  Bytes hashes;
  if (EVP_PKEY_get_base_id(signer) == EVP_PKEY_RSA) hashes = Digest(EVP_md5(), signed_data);
  Bytes sha1 = Digest(EVP_sha1(), signed_data);
  hashes.insert(hashes.end(), sha1.begin(), sha1.end());
  Bytes signature = SignHashes(signer, hashes);
  if (spoil) signature[signature.size() / 2] ^= 1;
  PutVector(params, signature);
  return params;
}
