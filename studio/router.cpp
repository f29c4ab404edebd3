/*
 * Matches a request against the registered routes in the order they were added and runs the first
 * handler whose path and method fit. maxBody makes the same match from the head alone, so the size
 * cap is known before the body is read; answer then checks the media type and calls the handler.
 * Both rely on matchPath, which fills the captures that handlers read by position.
 */
#include "studio/router.hpp"

#include "studio/http_error.hpp"

namespace studio {

namespace {

// Written out rather than std::regex, which keeps the matcher to the few
// shapes of path the studio has.
bool isNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

// The media type of a request's body, without its parameters.
std::string mediaType(const Request& request) {
  const std::string type = request.header("Content-Type");
  return type.substr(0, type.find(';'));
}

}  // namespace

// Runs left to right without going back, so a literal after a placeholder must start with a
// character that the placeholder cannot take. With "/texture/{name}.png", the path
// "/texture/ab1.png" gives "ab1", because {name} stops at the dot. After a failed match, captures
// may hold leftovers.
bool matchPath(std::string_view pattern, std::string_view path,
               std::vector<std::string>& captures) {
  captures.clear();
  while (!pattern.empty()) {
    const bool name = pattern.starts_with("{name}");
    if (name || pattern.starts_with("{file}")) {
      // Both placeholders are six characters long.
      pattern.remove_prefix(6);
      std::size_t taken = 0;
      while (taken < path.size() && (isNameChar(path[taken]) || (!name && path[taken] == '.'))) {
        ++taken;
      }
      if (taken == 0) return false;
      captures.emplace_back(path.substr(0, taken));
      path.remove_prefix(taken);
      continue;
    }
    if (path.empty() || path.front() != pattern.front()) return false;
    pattern.remove_prefix(1);
    path.remove_prefix(1);
  }
  return path.empty();
}

void Router::get(std::string pattern, Handler handler) {
  routes_.push_back({"GET", std::move(pattern), std::move(handler)});
}

void Router::post(std::string pattern, Handler handler) {
  routes_.push_back({"POST", std::move(pattern), std::move(handler), Body::change});
}

void Router::upload(std::string pattern, Handler handler) {
  routes_.push_back({"POST", std::move(pattern), std::move(handler), Body::file});
}

std::size_t Router::maxBody(const Request& request) const {
  std::vector<std::string> captures;
  for (const Route& route : routes_) {
    if (route.method == request.method && matchPath(route.pattern, request.path, captures)) {
      return route.body == Body::file ? kMaxUploadBody : kMaxRequestBody;
    }
  }
  // Such a request still gets a cap, and answer turns it down later.
  return kMaxRequestBody;
}

void Router::answer(Request& request, Response& response) const {
  const std::string method = request.method == "HEAD" ? "GET" : request.method;
  bool pathKnown = false;
  for (const Route& route : routes_) {
    if (!matchPath(route.pattern, request.path, request.captures)) continue;
    // The search goes on after a wrong method, because one path may have a GET and a POST route.
    pathKnown = true;
    if (route.method != method) continue;
    if (route.body == Body::file && mediaType(request) != "application/octet-stream") {
      return sendError(response, {415, "an upload must be sent as application/octet-stream"});
    }
    if (route.body == Body::change && mediaType(request) != "application/json") {
      return sendError(response, {415, "a change must be sent as application/json"});
    }
    route.handler(request, response);
    if (response.status == 0) response.status = 200;
    return;
  }
  // Clears what earlier attempts at matching left behind. Only the status is set; finishResponse
  // adds the body.
  request.captures.clear();
  response.status = pathKnown ? 405 : 404;
}

}  // namespace studio
