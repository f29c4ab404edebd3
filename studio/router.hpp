#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "studio/http_message.hpp"
#include "studio/request_guard.hpp"

namespace studio {

using Handler = std::function<void(const Request&, Response&)>;

// The routes of the studio: a method and a pattern that the whole path must
// match, HEAD taking the GET routes. In a pattern, {name} stands for one or
// more of A-Z a-z 0-9 _ - and {file} for those and the dot; each takes the
// longest run of its characters, and what it took is one of the request's
// captures.
class Router {
 public:
  void get(std::string pattern, Handler handler);
  // A change, sent as application/json of at most kMaxRequestBody bytes.
  void post(std::string pattern, Handler handler);
  // A file sent as it is, as application/octet-stream of at most
  // kMaxUploadBody bytes.
  void upload(std::string pattern, Handler handler);
  // Answers by the first route that takes the request: 404 for a path that no
  // route has, 405 for one whose routes take other methods.
  void answer(Request& request, Response& response) const;
  // The largest body that the route taking the request allows, known from
  // its head; the usual cap for a request that no route takes.
  std::size_t maxBody(const Request& request) const;

 private:
  // What a route's request carries.
  enum class Body { none, change, file };
  struct Route {
    std::string method;
    std::string pattern;
    Handler handler;
    Body body = Body::none;
  };
  std::vector<Route> routes_;
};

// Whether the path matches the pattern, with what each placeholder took.
bool matchPath(std::string_view pattern, std::string_view path, std::vector<std::string>& captures);

}  // namespace studio
