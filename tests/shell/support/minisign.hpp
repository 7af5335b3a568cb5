#pragma once
// Minisign keys made for one test run, and signatures in the form the updater reads.
#include <sodium.h>

#include <string>
#include <string_view>

namespace shell_test {

class minisign_key {
public:
    minisign_key();
    /// Base64 of the public-key file.
    [[nodiscard]] std::string pubkey() const;
    /// Base64 of the .minisig file for `data` (prehashed, with a trusted comment).
    [[nodiscard]] std::string sign(std::string_view data) const;

private:
    unsigned char m_pk[crypto_sign_PUBLICKEYBYTES], m_sk[crypto_sign_SECRETKEYBYTES];
    std::string m_key_id;
};

std::string base64(std::string_view bytes);

}  // namespace shell_test
