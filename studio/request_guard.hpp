#pragma once

#include <string>
#include <string_view>

namespace httplib {
class Server;
}

namespace studio {

inline constexpr std::string_view kLoopback = "127.0.0.1";
inline constexpr std::string_view kTokenCookie = "trakker_token";
inline constexpr std::string_view kTokenHeader = "X-Trakker-Token";
// The largest request body; a fedata change is a few hundred bytes.
inline constexpr std::size_t kMaxRequestBody = 1u << 20;

struct Guard {
  std::string token;
  int port = 0;
};

// Sets the checks that every request passes before it reaches a route, and
// the headers of every response: only this program's own page on the loopback
// address, with the token, may use the studio.
void guardRequests(httplib::Server& http, const Guard& guard);

}  // namespace studio
