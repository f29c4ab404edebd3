/*
 * Makes the studio's token from system randomness and compares a given token with it. newToken
 * fills a byte array through fillRandom and spells it as hex, passing on an error instead of a
 * weaker token.
 */
#include "studio/token.hpp"

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "common/file_io.hpp"

#ifdef _WIN32
#include <windows.h>
// windows.h first: bcrypt.h needs its types.
#include <bcrypt.h>
#else
#include <sys/random.h>
#endif

namespace studio {

namespace {

constexpr std::size_t kTokenBytes = 16;

common::Status fillRandom(std::array<std::uint8_t, kTokenBytes>& bytes) {
#ifdef _WIN32
  if (BCryptGenRandom(nullptr, bytes.data(), static_cast<ULONG>(bytes.size()),
                      BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0) {
    return common::fail("no random bytes from the system");
  }
#else
  std::size_t filled = 0;
  // getrandom may deliver fewer bytes than asked for, so the loop continues behind those already
  // filled.
  while (filled < bytes.size()) {
    const ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      // A signal interrupted the call before it delivered anything; try again.
      if (errno == EINTR) continue;
      return common::failf("random bytes: {}", common::systemErrorText(errno));
    }
    filled += static_cast<std::size_t>(got);
  }
#endif
  return {};
}

}  // namespace

common::Result<std::string> newToken() {
  std::array<std::uint8_t, kTokenBytes> bytes{};
  if (auto filled = fillRandom(bytes); !filled) return std::unexpected(filled.error());
  constexpr std::string_view digits = "0123456789abcdef";
  std::string token;
  // The high half comes first: byte 0x3f becomes "3f".
  for (const std::uint8_t byte : bytes) {
    token += digits[byte >> 4];
    token += digits[byte & 0x0f];
  }
  return token;
}

bool sameToken(std::string_view given, std::string_view token) {
  // The loop indexes both strings by token's length, so the lengths must agree first.
  if (given.size() != token.size()) return false;
  unsigned difference = 0;
  for (std::size_t i = 0; i < token.size(); ++i) {
    // Differing bits are gathered without an early exit, so a mismatch in the first byte takes as
    // many rounds as one in the last.
    difference |= static_cast<unsigned>(static_cast<unsigned char>(given[i]) ^
                                        static_cast<unsigned char>(token[i]));
  }
  return difference == 0;
}

}  // namespace studio
