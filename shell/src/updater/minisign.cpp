// Minisign signatures over Ed25519, checked with libsodium.
#include <sodium.h>

#include <cstring>
#include <mutex>

#include "shell/updater.hpp"

namespace shell::updater {

namespace {

// Decodes standard base64 and ignores CR and LF, with an output buffer as long as the input, which
// is always enough; any trailing text that isn't base64 makes it fail, because end must reach the
// input's end.
std::optional<std::string> base64(std::string_view text) {
    std::string out(text.size(), '\0');
    std::size_t len = 0;
    const char* end = nullptr;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(),
                          "\r\n", &len, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size()) {
        return std::nullopt;
    }
    out.resize(len);
    return out;
}

// The lines of a minisign file (without line ends).
std::vector<std::string> lines_of(const std::string& text) {
    // Splits on LF and drops one CR before it; a final line end adds no empty line, but blank
    // lines in between are kept.
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        auto nl = text.find('\n', pos);
        std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(std::move(line));
        if (nl == std::string::npos) break;
        pos = nl + 1;
    }
    return out;
}

}  // namespace

result<void> verify_signature(std::string_view pubkey_b64, std::string_view signature_b64,
                              std::span<const std::uint8_t> data) {
    // libsodium is started once per process, and a failure is remembered and returned by every
    // later call.
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = sodium_init() >= 0; });
    if (!ready) return error{"the signature library failed to start"};

    // Both key and signature arrive as base64 of a whole minisign file, whose lines are base64
    // again.
    auto key_file = base64(pubkey_b64);
    if (!key_file) return error{"the public key is not valid base64"};
    auto key_lines = lines_of(*key_file);
    if (key_lines.size() < 2) return error{"the public key is not a minisign key"};
    // The second line decodes to the 2 algorithm bytes "Ed", an 8-byte key id and the 32-byte
    // Ed25519 key, 42 bytes in all.
    auto key = base64(key_lines[1]);
    if (!key || key->size() != 2 + 8 + crypto_sign_PUBLICKEYBYTES || key->compare(0, 2, "Ed") != 0) {
        return error{"the public key is not a minisign key"};
    }

    auto sig_file = base64(signature_b64);
    if (!sig_file) return error{"the signature is not valid base64"};
    auto sig_lines = lines_of(*sig_file);
    // The first line is the untrusted comment and is not checked; the third must be the trusted
    // comment and the fourth its global signature.
    if (sig_lines.size() < 4 || sig_lines[2].rfind("trusted comment: ", 0) != 0) {
        return error{"the signature is not a minisign signature"};
    }
    auto sig = base64(sig_lines[1]);
    auto global = base64(sig_lines[3]);
    // The signature line holds 2 algorithm bytes, the 8-byte key id and a 64-byte signature, while
    // the global signature is 64 bytes alone.
    if (!sig || sig->size() != 2 + 8 + crypto_sign_BYTES || !global || global->size() != crypto_sign_BYTES) {
        return error{"the signature is not a minisign signature"};
    }
    // "ED" signs a 64-byte BLAKE2b hash of the data, and "Ed" signs the data itself.
    bool prehashed = sig->compare(0, 2, "ED") == 0;
    if (!prehashed && sig->compare(0, 2, "Ed") != 0) return error{"unsupported signature algorithm"};
    // Key ids must match: bytes 2 to 9 of the signature are compared with the same bytes of the
    // key.
    if (sig->compare(2, 8, *key, 2, 8) != 0) return error{"the signature was made with another key"};

    const auto* pk = reinterpret_cast<const unsigned char*>(key->data() + 10);
    const auto* sig_bytes = reinterpret_cast<const unsigned char*>(sig->data() + 10);
    int rc;
    if (prehashed) {
        unsigned char hash[crypto_generichash_BYTES_MAX];
        crypto_generichash(hash, sizeof hash, data.data(), data.size(), nullptr, 0);
        rc = crypto_sign_verify_detached(sig_bytes, hash, sizeof hash, pk);
    } else {
        rc = crypto_sign_verify_detached(sig_bytes, data.data(), data.size(), pk);
    }
    if (rc != 0) return error{"signature verification failed"};
    // The trusted comment is signed together with the signature.
    std::string signed_comment(sig->data() + 10, crypto_sign_BYTES);
    signed_comment += sig_lines[2].substr(std::strlen("trusted comment: "));
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(global->data()),
                                    reinterpret_cast<const unsigned char*>(signed_comment.data()),
                                    signed_comment.size(), pk) != 0) {
        return error{"signature verification failed: the trusted comment does not match"};
    }
    return {};
}

}  // namespace shell::updater
