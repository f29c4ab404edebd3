/*
 * Decides whether a request may reach the routes and completes responses on their way out. admits
 * runs its checks in order: the host, the origin, the address that carries the token, the token
 * itself, and then the extra demands on changes. The first check that fails writes the refusal and
 * ends the run. The token, the cookie's name and the two accepted hosts are fixed at construction,
 * so admits changes no state of its own.
 */
#include "studio/request_guard.hpp"

#include <fmt/format.h>

#include "studio/http_error.hpp"
#include "studio/token.hpp"

namespace studio {

namespace {

// Images may also come from data: and blob: URLs and media from blob: URLs. Inline scripts and
// styles stay blocked, so the page must load both as files from this server.
constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; img-src 'self' data: blob:; media-src 'self' blob:; script-src 'self'; "
    "style-src 'self'; connect-src 'self'; frame-ancestors 'none'; base-uri 'none'; "
    "form-action 'self'";

// The value of one cookie of the Cookie header, empty when it has none.
std::string cookieValue(const Request& request, std::string_view name) {
  // Kept in a local because the views below point into it.
  const std::string header = request.header("Cookie");
  std::string_view rest = header;
  while (!rest.empty()) {
    // Without a further semicolon, end is the length of what remains, and the clamp below then
    // empties rest and ends the loop.
    const std::size_t end = std::min(rest.find(';'), rest.size());
    std::string_view pair = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    while (pair.starts_with(' ')) pair.remove_prefix(1);
    // The equals sign must follow the name directly; otherwise trakker_token_80 would also match
    // the cookie trakker_token_8080.
    if (pair.starts_with(name) && pair.substr(name.size()).starts_with('=')) {
      return std::string(pair.substr(name.size() + 1));
    }
  }
  return {};
}

std::string_view reasonOf(int status) {
  switch (status) {
    case 404:
      return "not found";
    case 405:
      return "method not allowed";
    case 413:
      return "the request is too large";
    default:
      return "the request failed";
  }
}

// JSON, or an upload's bytes: types that no form of another site can send
// without the browser asking this server first, which it refuses.
bool isChangeType(const Request& request) {
  // Parameters are cut off, so "application/json; charset=utf-8" compares as application/json.
  const std::string type = request.header("Content-Type");
  const std::string_view media = std::string_view(type).substr(0, type.find(';'));
  return media == "application/json" || media == "application/octet-stream";
}

}  // namespace

std::string tokenCookie(int port) {
  return fmt::format("trakker_token_{}", port);
}

RequestGuard::RequestGuard(std::string token, int port)
    : token_(std::move(token)),
      cookie_(tokenCookie(port)),
      hosts_{fmt::format("{}:{}", kLoopback, port), fmt::format("localhost:{}", port)} {}

bool RequestGuard::admits(const Request& request, Response& response) const {
  // A name that resolves to the loopback address must not reach the studio.
  if (!isOwnHost(request.header("Host"))) {
    refuse(response, 403, "the studio answers only to 127.0.0.1 and localhost");
    return false;
  }
  // Browsers leave Origin out of many plain GET requests, so its absence is no refusal and the
  // token check below decides.
  if (request.hasHeader("Origin") && !isOwnOrigin(request.header("Origin"))) {
    refuse(response, 403, "requests from other sites are refused");
    return false;
  }
  // Opening the address with the token trades it for the cookie. The redirect to / then drops the
  // token from the address bar, and false is returned because the response is already complete.
  if (request.method == "GET" && request.path == "/" && request.hasParam("token")) {
    if (!sameToken(request.param("token"), token_)) {
      refuse(response, 403, "wrong token; open the address that trakker studio printed");
      return false;
    }
    response.setHeader("Set-Cookie",
                       fmt::format("{}={}; HttpOnly; SameSite=Strict; Path=/", cookie_, token_));
    response.setRedirect("/", 303);
    return false;
  }
  // Either proof is enough to read, since page loads and image elements cannot set a header of
  // their own. The result is kept because a change needs the header itself.
  const bool headerRight = sameToken(request.header(kTokenHeader), token_);
  if (!headerRight && !sameToken(cookieValue(request, cookie_), token_)) {
    refuse(response, 403, "missing or wrong token; open the address that trakker studio printed");
    return false;
  }
  if (request.method != "GET" && request.method != "HEAD") {
    // A cookie is sent along by any site's form; only the page can set the header.
    if (!headerRight) {
      refuse(response, 403, "a change needs the X-Trakker-Token header");
      return false;
    }
    if (!isChangeType(request)) {
      refuse(response, 415,
             "a change must be sent as application/json, an upload as application/octet-stream");
      return false;
    }
  }
  return true;
}

bool RequestGuard::isOwnHost(std::string_view host) const {
  return host == hosts_[0] || host == hosts_[1];
}

bool RequestGuard::isOwnOrigin(std::string_view origin) const {
  // The prefix is seven characters long, and what follows must equal an accepted host with its
  // port. An Origin of "null" or one with https fails here.
  return origin.starts_with("http://") && isOwnHost(origin.substr(7));
}

void refuse(Response& response, int status, std::string_view message) {
  sendError(response, {status, std::string(message)});
}

// A status of 0 means that nothing answered, which becomes 500. A bare 404 or 405 from the router
// gets its JSON text here, while a failure that already has a body keeps it.
void finishResponse(Response& response) {
  if (response.status == 0) response.status = 500;
  if (response.status >= 400 && response.body.empty()) {
    refuse(response, response.status, reasonOf(response.status));
  }
  for (const auto& [name, value] :
       {std::pair<std::string_view, std::string_view>{"X-Content-Type-Options", "nosniff"},
        {"Cache-Control", "no-store"},
        {"Referrer-Policy", "no-referrer"},
        {"Content-Security-Policy", kContentSecurityPolicy}}) {
    response.setHeader(name, value);
  }
}

}  // namespace studio
