#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/path_text.hpp"
#include "tests/support/background_process.hpp"

// The studio served by the real binary, for the tests that talk to it over
// HTTP; its address read from the line it prints.
namespace testing_support {

struct StudioSession {
  std::unique_ptr<BackgroundTrakker> server;
  int port = 0;
  std::string token;

  // Starts `trakker studio -no-browser INSTALLATION`; a failed start is a
  // fatal failure of the test, so call it through ASSERT_NO_FATAL_FAILURE.
  void start(const std::filesystem::path& installation) {
    server = std::make_unique<BackgroundTrakker>(
        std::vector<std::string>{"studio", "-no-browser", common::fromPath(installation)});
    const std::string line = server->firstLine();
    const std::string prefix = "trakker studio: http://127.0.0.1:";
    ASSERT_TRUE(line.starts_with(prefix)) << line;
    port = std::stoi(line.substr(prefix.size()));
    const std::string tokenMark = "/?token=";
    ASSERT_NE(line.find(tokenMark), std::string::npos) << line;
    token = line.substr(line.find(tokenMark) + tokenMark.size());
    ASSERT_EQ(token.size(), 32u) << line;
  }

  // A client without keep-alive, whose reads wait long enough for a loaded machine.
  httplib::Client client() const {
    httplib::Client http("127.0.0.1", port);
    http.set_read_timeout(120, 0);
    http.set_keep_alive(false);
    return http;
  }
  httplib::Headers withToken(httplib::Headers headers = {}) const {
    headers.emplace("X-Trakker-Token", token);
    return headers;
  }
  // A file as it is, to a route that takes uploads.
  httplib::Result upload(const std::string& path, const std::string& bytes) const {
    return client().Post(path, withToken(), bytes, "application/octet-stream");
  }
};

}  // namespace testing_support
