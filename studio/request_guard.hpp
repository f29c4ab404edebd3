#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "studio/http_message.hpp"

namespace studio {

inline constexpr std::string_view kLoopback = "127.0.0.1";
inline constexpr std::string_view kTokenHeader = "X-Trakker-Token";
// The largest request body, whatever its transfer encoding, of a route that
// takes no upload; a form's fedata changes are a few kilobytes.
inline constexpr std::size_t kMaxRequestBody = 1u << 20;
// The largest upload: a car archive, an image or a sound.
inline constexpr std::size_t kMaxUploadBody = 64u << 20;

// The name of the token's cookie for the studio on that port: browsers keep
// cookies apart by host only, so two studios open at once would otherwise
// overwrite each other's.
std::string tokenCookie(int port);

// The checks that every request passes before it reaches a route: only this
// program's own page on the loopback address, with the token, may use the
// studio.
class RequestGuard {
 public:
  RequestGuard(std::string token, int port);

  // Whether the request, whose head alone has been read, may go on; if not,
  // the response holds the refusal or, for the address with the token, the
  // redirect that sets the cookie.
  bool admits(const Request& request, Response& response) const;

 private:
  bool isOwnHost(std::string_view host) const;
  bool isOwnOrigin(std::string_view origin) const;

  std::string token_;
  std::string cookie_;
  std::array<std::string, 2> hosts_;
};

// Sets the JSON body {"error"} of a failure.
void refuse(Response& response, int status, std::string_view message);
// Completes every response as it leaves: the safety headers, and a JSON body
// for a failure that has none.
void finishResponse(Response& response);

}  // namespace studio
