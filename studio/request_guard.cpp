/*
 * Puts a gate in front of an HTTP server: guardRequests hands httplib a Checks object, which
 * httplib calls for a request before it looks for a route. Checks tests the host, the origin, the
 * token and, for methods other than GET and HEAD, the token header and content type, in that
 * order. The first test that fails answers through refuse and returns Handled, which ends the
 * request; Unhandled lets routing go on. Later errors and exceptions get the same JSON shape from
 * the two handlers set last.
 */
#include "studio/request_guard.hpp"

#include <httplib.h>

#include <array>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "studio/token.hpp"

namespace studio {

namespace {

// frame-ancestors, base-uri and form-action do not fall back to default-src, so each has to be
// spelled out. Inline scripts and styles are blocked, so the page must load both from its own
// files.
constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; img-src 'self' data: blob:; media-src 'self' blob:; script-src 'self'; "
    "style-src 'self'; connect-src 'self'; frame-ancestors 'none'; base-uri 'none'; "
    "form-action 'self'";

void refuse(httplib::Response& response, int status, std::string_view message) {
  response.status = status;
  response.set_content(nlohmann::json{{"error", message}}.dump() + "\n", "application/json");
}

// The value of one cookie of the Cookie header, empty when it has none.
std::string cookieValue(const httplib::Request& request, std::string_view name) {
  // The views below point into this string, so it must outlive the loop; the value found is
  // returned as a copy.
  const std::string header = request.get_header_value("Cookie");
  std::string_view rest = header;
  while (!rest.empty()) {
    // With no semicolon left, find gives npos and min turns it into the length, so the last pair
    // ends the loop. For "a=1; trakker_token=x", end is 3, four characters are dropped, and the
    // next pair loses its leading space before it is compared.
    const std::size_t end = std::min(rest.find(';'), rest.size());
    std::string_view pair = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    while (pair.starts_with(' ')) pair.remove_prefix(1);
    // The "=" must follow the name at once, so a cookie named trakker_token2 does not match.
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

bool isJSON(const httplib::Request& request) {
  const std::string type = request.get_header_value("Content-Type");
  // Parameters are cut off, so "application/json; charset=utf-8" passes; a missing header gives an
  // empty string and fails.
  const std::string_view media = std::string_view(type).substr(0, type.find(';'));
  return media == "application/json";
}

class Checks {
 public:
  explicit Checks(Guard guard)
      : guard_(std::move(guard)),
        hosts_{fmt::format("{}:{}", kLoopback, guard_.port),
               fmt::format("localhost:{}", guard_.port)} {}

  httplib::Server::HandlerResponse operator()(const httplib::Request& request,
                                              httplib::Response& response) const {
    using enum httplib::Server::HandlerResponse;
    // A name that resolves to the loopback address must not reach the studio.
    if (!isOwnHost(request.get_header_value("Host"))) {
      refuse(response, 403, "the studio answers only to 127.0.0.1 and localhost");
      return Handled;
    }
    // A request without an Origin header goes on to the token checks; one that has it must match,
    // so the value "null" is refused.
    if (request.has_header("Origin") && !isOwnOrigin(request.get_header_value("Origin"))) {
      refuse(response, 403, "requests from other sites are refused");
      return Handled;
    }
    // This comes before the general token check because a browser on its first visit has neither
    // cookie nor header. The redirect then drops the token from the address.
    if (request.method == "GET" && request.path == "/" && request.has_param("token")) {
      if (!sameToken(request.get_param_value("token"), guard_.token)) {
        refuse(response, 403, "wrong token; open the address that trakker studio printed");
        return Handled;
      }
      response.set_header("Set-Cookie", fmt::format("{}={}; HttpOnly; SameSite=Strict; Path=/",
                                                    kTokenCookie, guard_.token));
      response.set_redirect("/", 303);
      return Handled;
    }
    // Either the header or the cookie is enough to read; headerRight is kept because a change
    // needs the header itself.
    const std::string header = request.get_header_value(std::string(kTokenHeader));
    const bool headerRight = sameToken(header, guard_.token);
    if (!headerRight && !sameToken(cookieValue(request, kTokenCookie), guard_.token)) {
      refuse(response, 403, "missing or wrong token; open the address that trakker studio printed");
      return Handled;
    }
    if (request.method != "GET" && request.method != "HEAD") {
      // A cookie is sent along by any site's form; only the page can set the header.
      if (!headerRight) {
        refuse(response, 403, "a change needs the X-Trakker-Token header");
        return Handled;
      }
      if (!isJSON(request)) {
        refuse(response, 415, "a change must be sent as application/json");
        return Handled;
      }
    }
    return Unhandled;
  }

 private:
  bool isOwnHost(std::string_view host) const { return host == hosts_[0] || host == hosts_[1]; }
  bool isOwnOrigin(std::string_view origin) const {
    return origin.starts_with("http://") && isOwnHost(origin.substr(7));
  }

  // Must stay declared before hosts_, whose initializer reads guard_.port.
  Guard guard_;
  std::array<std::string, 2> hosts_;
};

}  // namespace

void guardRequests(httplib::Server& http, const Guard& guard) {
  http.set_default_headers({
      {"X-Content-Type-Options", "nosniff"},
      {"Cache-Control", "no-store"},
      {"Referrer-Policy", "no-referrer"},
      {"Content-Security-Policy", std::string(kContentSecurityPolicy)},
  });
  http.set_payload_max_length(kMaxRequestBody);
  http.set_pre_routing_handler(Checks(guard));
  http.set_error_handler([](const httplib::Request&, httplib::Response& response) {
    // A body already written by refuse or by a route is kept; only bare statuses, such as the 404
    // of an unmatched path, are filled in.
    if (!response.body.empty()) return;
    refuse(response, response.status, reasonOf(response.status));
  });
  // A car that breaks a handler in a way no check foresaw fails that request only.
  http.set_exception_handler(
      [](const httplib::Request&, httplib::Response& response, std::exception_ptr failure) {
        // Stays as it is when the pointer is null or the thrown object is not a std::exception.
        std::string message = "unexpected failure";
        try {
          if (failure) std::rethrow_exception(failure);
        } catch (const std::exception& caught) {
          message = caught.what();
        } catch (...) {
        }
        refuse(response, 500, message);
      });
}

}  // namespace studio
