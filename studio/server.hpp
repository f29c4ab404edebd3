#pragma once

#include <memory>
#include <string>

#include "common/error.hpp"

namespace studio {

// The studio's web server for the installation under root, on the loopback
// interface only.
class Server {
 public:
  // Finds the cars and binds the port (0: one the system chooses).
  static common::Result<std::unique_ptr<Server>> open(const std::string& root, int port);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // The address with the token, which the browser opens.
  std::string url() const;
  // Serves until stop is called.
  common::Status run();
  // Ends run; may be called from any thread.
  void stop();

 private:
  struct State;
  explicit Server(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace studio
