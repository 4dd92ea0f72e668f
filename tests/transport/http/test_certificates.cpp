// Making test certificates with OpenSSL.
#include "transport/http/test_certificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace rpc::test {

namespace {

// Lets std::unique_ptr free OpenSSL keys and certificates, so a throw from check leaks neither.
struct KeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateDeleter {
  void operator()(X509* certificate) const { X509_free(certificate); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using Certificate = std::unique_ptr<X509, CertificateDeleter>;

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

// The context names the issuer and the subject, so an extension such as the subject key identifier
// "hash" can read the subject's public key. X509_add_ext keeps its own copy, so the local
// extension is freed right away.
void add_extension(X509* certificate, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX context;
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
  check(extension != nullptr, "extension");
  X509_add_ext(certificate, extension, -1);
  X509_EXTENSION_free(extension);
}

// The version value 2 means an X.509 v3 certificate. Days are turned into seconds from now: -1 and
// 30 give a validity from one day ago to thirty days ahead. The subject name is set before the
// issuer name, so a null issuer copies the certificate's own name and makes it self-signed.
Certificate make_certificate(const std::string& name, EVP_PKEY* key, X509* issuer,
                             long not_before_days, long not_after_days) {
  static long serial = 1;
  Certificate certificate(X509_new());
  check(certificate != nullptr, "X509_new");
  X509* c = certificate.get();
  X509_set_version(c, 2);
  // serial is shared by every call and is incremented before use, so each certificate made in the
  // process gets a distinct number.
  ASN1_INTEGER_set(X509_get_serialNumber(c), ++serial);
  X509_gmtime_adj(X509_getm_notBefore(c), not_before_days * 86400);
  X509_gmtime_adj(X509_getm_notAfter(c), not_after_days * 86400);
  X509_set_pubkey(c, key);
  X509_NAME_add_entry_by_txt(X509_get_subject_name(c), "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(name.c_str()), -1, -1, 0);
  X509_set_issuer_name(c, X509_get_subject_name(issuer ? issuer : c));
  return certificate;
}

// X509_sign returns the signature's size, so any value of 0 or less is a failure. Extensions must
// be added before this call, because the signature covers them.
void sign(X509* certificate, EVP_PKEY* key) {
  check(X509_sign(certificate, key, EVP_sha256()) > 0, "sign");
}

// Writes the certificate when one is given, otherwise the key, without encryption. The file is
// closed before ok is checked, so a failed write still releases it.
void write_pem(const std::filesystem::path& path, X509* certificate, EVP_PKEY* key) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  check(file != nullptr, "open file");
  const bool ok = certificate ? PEM_write_X509(file, certificate) == 1
                              : PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr,
                                                     nullptr) == 1;
  std::fclose(file);
  check(ok, "write PEM");
}

Key new_key() {
  Key key(EVP_EC_gen("P-256"));
  check(key != nullptr, "key");
  return key;
}

// These are shared by every TestAuthority and read by issue. Constructing another authority
// replaces the key and certificate that later certificates are signed with.
Key g_authority_key;
Certificate g_authority;

}  // namespace

// mkdtemp fills in the X's of pattern in place, and m_folder copies the resulting name. The
// authority is a CA that may sign certificates, is signed with its own key, and is valid from a
// day ago to thirty days ahead.
TestAuthority::TestAuthority() {
  char pattern[] = "/tmp/dovranex-tls-XXXXXX";
  check(mkdtemp(pattern) != nullptr, "mkdtemp");
  m_folder = pattern;
  g_authority_key = new_key();
  g_authority = make_certificate("Dovranex Test Authority", g_authority_key.get(), nullptr, -1,
                                 30);
  add_extension(g_authority.get(), g_authority.get(), NID_basic_constraints, "critical,CA:TRUE");
  add_extension(g_authority.get(), g_authority.get(), NID_key_usage,
                "critical,keyCertSign,cRLSign");
  add_extension(g_authority.get(), g_authority.get(), NID_subject_key_identifier, "hash");
  sign(g_authority.get(), g_authority_key.get());
  m_authority = {(m_folder / "authority.pem").string(), (m_folder / "authority.key").string()};
  write_pem(m_authority.certificate, g_authority.get(), nullptr);
}

// The error_code overload keeps remove_all from throwing out of the destructor.
TestAuthority::~TestAuthority() {
  std::error_code ignored;
  std::filesystem::remove_all(m_folder, ignored);
}

CertificateFiles TestAuthority::issue(const std::string& name, const std::string& subject_alt_name,
                                      long not_before_days, long not_after_days,
                                      bool self_signed) {
  Key key = new_key();
  X509* issuer = self_signed ? nullptr : g_authority.get();
  Certificate certificate = make_certificate(name, key.get(), issuer, not_before_days,
                                             not_after_days);
  add_extension(certificate.get(), issuer ? issuer : certificate.get(), NID_subject_alt_name,
                subject_alt_name);
  add_extension(certificate.get(), issuer ? issuer : certificate.get(), NID_basic_constraints,
                "CA:FALSE");
  sign(certificate.get(), self_signed ? key.get() : g_authority_key.get());
  CertificateFiles files{(m_folder / (name + ".pem")).string(),
                         (m_folder / (name + ".key")).string()};
  write_pem(files.certificate, certificate.get(), nullptr);
  write_pem(files.key, nullptr, key.get());
  return files;
}

}  // namespace rpc::test
