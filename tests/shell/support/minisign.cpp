/*
 * Produces minisign keys and signatures with libsodium for tests. A key is an Ed25519 pair with a
 * random eight-byte id; pubkey and sign build minisign's text files and hand each whole file out
 * base64-encoded once more.
 */
#include "support/minisign.hpp"

#include <stdexcept>

namespace shell_test {

std::string base64(std::string_view bytes) {
    // The encoded length includes room for the terminating NUL libsodium writes, which is dropped
    // below.
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    out.pop_back();  // the terminating NUL
    return out;
}

minisign_key::minisign_key() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium failed to start");
    crypto_sign_keypair(m_pk, m_sk);
    // The id appears in the public key and in every signature, so a verifier can match them.
    m_key_id.resize(8);
    randombytes_buf(m_key_id.data(), 8);
}

std::string minisign_key::pubkey() const {
    // A minisign public key is the algorithm tag "Ed", the id and the raw key bytes.
    std::string raw = "Ed" + m_key_id + std::string(reinterpret_cast<const char*>(m_pk), sizeof m_pk);
    return base64("untrusted comment: minisign public key\n" + base64(raw) + "\n");
}

std::string minisign_key::sign(std::string_view data) const {
    unsigned char hash[crypto_generichash_BYTES_MAX];
    // crypto_generichash with BYTES_MAX is BLAKE2b with a 64-byte digest; signing this digest
    // instead of the data is minisign's prehashed mode, tagged "ED" below.
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(data.data()), data.size(), nullptr, 0);
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, hash, sizeof hash, m_sk);
    std::string sig_s(reinterpret_cast<const char*>(sig), sizeof sig);
    std::string comment = "timestamp:1700000000\tfile:quendal";
    // The global signature covers the file signature followed by the trusted comment, so the
    // comment cannot change without breaking it.
    std::string global_msg = sig_s + comment;
    unsigned char global[crypto_sign_BYTES];
    crypto_sign_detached(global, nullptr, reinterpret_cast<const unsigned char*>(global_msg.data()), global_msg.size(),
                         m_sk);
    std::string file = "untrusted comment: signature from minisign secret key\n" + base64("ED" + m_key_id + sig_s) +
                       "\ntrusted comment: " + comment + "\n" +
                       base64(std::string(reinterpret_cast<const char*>(global), sizeof global)) + "\n";
    return base64(file);
}

}  // namespace shell_test
