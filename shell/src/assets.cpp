/*
 * Serves assets stored brotli-compressed in a table sorted by key. find_asset looks up the
 * compressed bytes by exact key, and read_asset and resolve_request_path decompress them with
 * brotli_decode. resolve_request_path percent-decodes a request path, rebuilds it as a "/a/b" key
 * and tries several fallback keys in turn, returning the first asset it finds together with the
 * key that matched.
 */
#include "shell/assets.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <memory>

namespace shell {

std::optional<std::span<const std::uint8_t>> asset_table::find_asset(std::string_view key) const {
    // The binary search is only correct if m_entries is sorted by key in ascending order.
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), key,
                               [](const asset_entry& e, std::string_view k) { return e.key < k; });
    if (it == m_entries.end() || it->key != key) return std::nullopt;
    return it->stored;
}

std::optional<std::vector<std::uint8_t>> asset_table::read_asset(std::string_view key) const {
    auto stored = find_asset(key);
    if (!stored) return std::nullopt;
    auto bytes = brotli_decode(*stored);
    if (!bytes) return std::nullopt;
    return std::move(bytes).value();
}

std::vector<std::string_view> asset_table::keys() const {
    std::vector<std::string_view> out;
    out.reserve(m_entries.size());
    for (const auto& e : m_entries) out.push_back(e.key);
    return out;
}

result<asset_table::resolved> asset_table::resolve_request_path(std::string_view path, const log_fn& log) const {
    // Only one trailing slash is removed; any others become empty parts and drop out below.
    if (!path.empty() && path.back() == '/') path.remove_suffix(1);
    std::string decoded = percent_decode(path);
    std::string_view rest = decoded;
    if (rest.empty()) rest = "index.html";
    else if (rest.front() == '/') rest.remove_prefix(1);

    // The key is made from the path's parts: empty and "." parts drop out.
    std::string key;
    while (!rest.empty()) {
        auto slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        // For example, "/docs//./guide/" becomes the key "/docs/guide"; ".." parts are kept as
        // they are.
        if (!part.empty() && part != ".") key.append("/").append(part);
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    if (key.empty()) key = "/index.html";

    // For the key "/docs/guide" the tries are "/docs/guide", "/docs/guide.html",
    // "/docs/guide/index.html" and finally "/index.html", so an unknown path falls back to the
    // index page when there is one.
    const std::string candidates[] = {key, key + ".html", key + "/index.html", "/index.html"};
    for (std::size_t i = 0; i < std::size(candidates); ++i) {
        const auto& candidate = candidates[i];
        if (auto stored = find_asset(candidate)) {
            auto bytes = brotli_decode(*stored);
            // An asset that is found but cannot be decompressed fails the request at once; later
            // candidates are not tried.
            if (!bytes) return error{"failed to decompress asset " + candidate + ": " + bytes.err()};
            return resolved{candidate, std::move(bytes).value()};
        }
        // A miss is logged only while another candidate is left; the last miss shows up as the
        // error instead.
        if (log && i + 1 < std::size(candidates)) {
            log("asset " + candidate + " not found, trying " + candidates[i + 1]);
        }
    }
    return error{"asset not found: " + std::string(path)};
}

result<std::vector<std::uint8_t>> brotli_decode(std::span<const std::uint8_t> stream) {
    std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> st(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
    if (!st) return error{"out of memory"};
    std::vector<std::uint8_t> out;
    std::size_t avail_in = stream.size();
    const std::uint8_t* next_in = stream.data();
    // Each round decodes into a 64 KiB buffer on the stack, which is appended to out before the
    // next round.
    std::uint8_t buf[1 << 16];
    for (;;) {
        std::size_t avail_out = sizeof buf;
        std::uint8_t* next_out = buf;
        auto rc = BrotliDecoderDecompressStream(st.get(), &avail_in, &next_in, &avail_out, &next_out, nullptr);
        // The output of every round is appended before rc is looked at, so a NEEDS_MORE_OUTPUT
        // round loses nothing.
        out.insert(out.end(), buf, next_out);
        if (rc == BROTLI_DECODER_RESULT_SUCCESS) {
            // Success with input left over is an error: the stream must make up the whole of the
            // stored bytes.
            if (avail_in != 0) return error{"trailing bytes after the brotli stream"};
            return out;
        }
        if (rc == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
        // The whole input was given at the start, so needing more input means the stream ends too
        // early.
        if (rc == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT) return error{"truncated brotli stream"};
        return error{BrotliDecoderErrorString(BrotliDecoderGetErrorCode(st.get()))};
    }
}

}  // namespace shell
