/*
 * Opens the studio by scanning the installation, making a token and binding a loopback port, in
 * that order, then answers HTTP requests until it is stopped. A failure in any of these steps
 * comes back as an error and no Server is made. The port is already bound when open returns, so
 * url() can be handed out before run() begins to listen.
 */
#include "studio/server.hpp"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "studio/car_page.hpp"
#include "studio/fedata_save.hpp"
#include "studio/installation.hpp"
#include "studio/request_guard.hpp"
#include "studio/routes.hpp"
#include "studio/token.hpp"

namespace studio {

struct Server::State {
  Installation installation;
  std::string token;
  int port = 0;
  httplib::Server http;
  // stop may come before run has begun to listen, or before it ever runs.
  std::atomic<bool> stopRequested = false;
  std::atomic<bool> started = false;
  std::atomic<bool> finished = false;

  explicit State(std::string root) : installation(std::move(root)) {}
};

Server::Server(std::unique_ptr<State> state) : state_(std::move(state)) {}
// Defined here, where State is complete; the unique_ptr could not delete it from the header.
Server::~Server() = default;

common::Result<std::unique_ptr<Server>> Server::open(const std::string& root, int port) {
  auto state = std::make_unique<State>(root);
  if (auto scanned = state->installation.rescan(); !scanned) {
    return std::unexpected(scanned.error());
  }
  auto token = newToken();
  if (!token) return std::unexpected(token.error());
  state->token = std::move(*token);
  if (port == 0) {
    state->port = state->http.bind_to_any_port(std::string(kLoopback));
  } else if (state->http.bind_to_port(std::string(kLoopback), port)) {
    state->port = port;
  }
  // A failed bind leaves port at 0 or sets it to -1, so this one test covers both branches.
  if (state->port <= 0) return common::failf("cannot listen on {}:{}", kLoopback, port);
  // The guard needs the port really bound, which for a request of port 0 is known only now.
  guardRequests(state->http, Guard{state->token, state->port});
  addRoutes(state->http, state->installation, state->token);
  // The constructor is private, so make_unique cannot call it.
  return std::unique_ptr<Server>(new Server(std::move(state)));
}

std::string Server::url() const {
  return fmt::format("http://{}:{}/?token={}", kLoopback, state_->port, state_->token);
}

common::Status Server::run() {
  state_->started = true;
  if (state_->stopRequested) return {};
  const bool listened = state_->http.listen_after_bind();
  state_->finished = true;
  if (!listened) return common::fail("the server stopped unexpectedly");
  return {};
}

void Server::stop() {
  state_->stopRequested = true;
  while (state_->started && !state_->finished && !state_->http.is_running()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  state_->http.stop();
}

}  // namespace studio
