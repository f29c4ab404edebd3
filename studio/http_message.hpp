#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace studio {

using Fields = std::vector<std::pair<std::string, std::string>>;

// One request as the server has read it: the path already percent-decoded.
struct Request {
  std::string method;
  std::string path;
  Fields headers;
  Fields query;
  std::string body;
  // What the placeholders of the route that takes the request matched.
  std::vector<std::string> captures;

  // The first value of the header (named in any case), empty when it has none.
  std::string header(std::string_view name) const;
  bool hasHeader(std::string_view name) const;
  // The first value of the query parameter, empty when it has none.
  std::string param(std::string_view name) const;
  bool hasParam(std::string_view name) const;
};

// The answer to a request; a status of 0 is one that nothing has set yet.
struct Response {
  int status = 0;
  Fields headers;
  std::string body;

  void setHeader(std::string_view name, std::string_view value);
  void setContent(std::string content, std::string_view contentType);
  void setRedirect(std::string_view location, int redirectStatus);
};

}  // namespace studio
