// The studio's route patterns: a path reaches a route only when the whole of it
// matches, and a placeholder takes only the characters of a name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "studio/router.hpp"

namespace {

// The captures are compared only where matches is true; after a failed match their content is left
// open.
struct PathCase {
  std::string pattern;
  std::string path;
  bool matches;
  std::vector<std::string> captures;
};

TEST(StudioRouter, MatchesWholePathsWithNamesOnly) {
  // The length 15 keeps the NUL inside its path. Without it the string would end at
  // "/api/car/key", which does match. The "%2F" case shows that an escape is not decoded into a
  // slash but refused, as "%" is no character of a name. {file} takes the dot of "app.js", while
  // {name} does not, so "t0.png.png" fails.
  const std::vector<PathCase> cases = {
      {"/api/cars", "/api/cars", true, {}},
      {"/api/cars", "/api/cars/", false, {}},
      {"/api/cars", "/api/car", false, {}},
      {"/api/car/{name}", "/api/car/AbC_9-x", true, {"AbC_9-x"}},
      {"/api/car/{name}", "/api/car/", false, {}},
      {"/api/car/{name}", "/api/car/../../etc/passwd", false, {}},
      {"/api/car/{name}", "/api/car/key/..", false, {}},
      {"/api/car/{name}", "/api/car/key%2F..", false, {}},
      {"/api/car/{name}", std::string("/api/car/key\0/x", 15), false, {}},
      {"/api/car/{name}/texture/{name}.png", "/api/car/k1/texture/t0.png", true, {"k1", "t0"}},
      {"/api/car/{name}/texture/{name}.png", "/api/car/k1/texture/../x.png", false, {}},
      {"/api/car/{name}/texture/{name}.png", "/api/car/k1/texture/t0.png.png", false, {}},
      {"/assets/{file}", "/assets/app.js", true, {"app.js"}},
      {"/assets/{file}", "/assets/../x", false, {}},
      {"/assets/{file}", "/assets/a/b.js", false, {}},
  };
  for (const PathCase& one : cases) {
    std::vector<std::string> captures;
    EXPECT_EQ(studio::matchPath(one.pattern, one.path, captures), one.matches)
        << one.pattern << " " << one.path;
    if (one.matches) {
      EXPECT_EQ(captures, one.captures) << one.path;
    }
  }
}

TEST(StudioRouter, AnswersByMethodAndPath) {
  studio::Router router;
  // No status is set here, so the 200 expected below is the response's default.
  router.get("/api/car/{name}", [](const studio::Request& request, studio::Response& response) {
    response.setContent("car " + request.captures[0], "text/plain");
  });
  router.post("/api/car/{name}/fedata",
              [](const studio::Request&, studio::Response& response) { response.status = 201; });
  // A path known under another method gives 405, and a path no route matches gives 404. HEAD is
  // answered by the GET route, and its body is still filled in at this level.
  const struct {
    std::string method;
    std::string path;
    int status;
    std::string body;
  } cases[] = {
      {"GET", "/api/car/k1", 200, "car k1"},  {"HEAD", "/api/car/k1", 200, "car k1"},
      {"POST", "/api/car/k1", 405, ""},       {"POST", "/api/car/k1/fedata", 201, ""},
      {"GET", "/api/car/k1/fedata", 405, ""}, {"GET", "/api/car/k1/other", 404, ""},
      {"DELETE", "/api/car/k1", 405, ""},
  };
  for (const auto& one : cases) {
    studio::Request request;
    request.method = one.method;
    request.path = one.path;
    // The POST route needs a JSON content type to reach its handler; the other methods carry the
    // header without effect on the result.
    request.headers = {{"Content-Type", "application/json"}};
    studio::Response response;
    router.answer(request, response);
    EXPECT_EQ(response.status, one.status) << one.method << " " << one.path;
    EXPECT_EQ(response.body, one.body) << one.method << " " << one.path;
  }
}

TEST(StudioRouter, AllowsTheLargerBodyOfAnUploadOnlyOnItsOwnRoute) {
  studio::Router router;
  // The handlers stay empty because only the limit is asked for and no request is answered.
  const auto none = [](const studio::Request&, studio::Response&) {};
  router.post("/api/car/{name}/fedata", none);
  router.upload("/api/cars/add", none);
  // The larger limit needs both the method and the whole path of the upload route. A GET on that
  // path, a longer path and an unknown one all fall back to the ordinary limit.
  const struct {
    std::string method;
    std::string path;
    std::size_t maxBody;
  } cases[] = {
      {"POST", "/api/cars/add", studio::kMaxUploadBody},
      {"POST", "/api/car/k1/fedata", studio::kMaxRequestBody},
      {"GET", "/api/cars/add", studio::kMaxRequestBody},
      {"POST", "/api/cars/add/x", studio::kMaxRequestBody},
      {"POST", "/nowhere", studio::kMaxRequestBody},
  };
  for (const auto& one : cases) {
    studio::Request request;
    request.method = one.method;
    request.path = one.path;
    EXPECT_EQ(router.maxBody(request), one.maxBody) << one.method << " " << one.path;
  }
}

TEST(StudioRouter, TakesAFileAsItIsOnlyOnAnUploadsRouteAndJSONEverywhereElse) {
  studio::Router router;
  // 204 differs from the default status, so seeing it proves that the handler ran.
  const auto taken = [](const studio::Request&, studio::Response& response) {
    response.status = 204;
  };
  router.post("/api/car/{name}/fedata", taken);
  router.upload("/api/cars/add", taken);
  // Parameters after the media type, such as a charset, do not matter, but a missing type is
  // refused. The rule is strict both ways: an upload route turns JSON away just as the other route
  // turns away a file.
  const struct {
    std::string path;
    std::string type;
    int status;
  } cases[] = {
      {"/api/car/k1/fedata", "application/json", 204},
      {"/api/car/k1/fedata", "application/json; charset=utf-8", 204},
      {"/api/car/k1/fedata", "application/octet-stream", 415},
      {"/api/car/k1/fedata", "", 415},
      {"/api/cars/add", "application/octet-stream", 204},
      {"/api/cars/add", "application/json", 415},
      {"/api/cars/add", "text/plain", 415},
  };
  for (const auto& one : cases) {
    studio::Request request;
    request.method = "POST";
    request.path = one.path;
    request.headers = {{"Content-Type", one.type}};
    // A fresh response for each case keeps a status from carrying over to the next.
    studio::Response response;
    router.answer(request, response);
    EXPECT_EQ(response.status, one.status) << one.path << " " << one.type;
  }
}

}  // namespace
