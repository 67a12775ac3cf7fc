#include "platform/core/Sha256.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <array>
#include <stdexcept>

namespace kelmo {
namespace {

// libcrypto sets itself up (its configuration, and error state for the thread that
// does it) on first use. Done here, while the program starts on the main thread, that
// state is freed by libcrypto's own clean-up at exit, instead of being left behind on
// whichever pool thread asked first.
[[maybe_unused]] const bool initialised = OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CONFIG, nullptr) == 1;

std::array<unsigned char, 32> digest(std::string_view bytes) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), out, &length, EVP_sha256(), nullptr) != 1 || length != 32)
        throw std::runtime_error("SHA-256 is not available");
    std::array<unsigned char, 32> result;
    std::copy(out, out + 32, result.begin());
    return result;
}

}  // namespace

std::string sha256Hex(std::string_view bytes) {
    const auto sum = digest(bytes);
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out(2 * sum.size(), '0');
    for (std::size_t i = 0; i < sum.size(); ++i) {
        out[2 * i] = kDigits[sum[i] >> 4];
        out[2 * i + 1] = kDigits[sum[i] & 0x0F];
    }
    return out;
}

std::string sha256Base64(std::string_view bytes) {
    const auto sum = digest(bytes);
    unsigned char text[45];  // 4 characters per 3 bytes, and the terminating zero
    const int length = EVP_EncodeBlock(text, sum.data(), static_cast<int>(sum.size()));
    return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length));
}

}  // namespace kelmo
