#include "studio/server.hpp"

#ifdef _WIN32
#include <winsock2.h>
#else
#include <netinet/in.h>
#include <sys/socket.h>
#endif
#include <microhttpd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include <fmt/format.h>

#include "studio/connection_watch.hpp"
#include "studio/installation.hpp"
#include "studio/request_guard.hpp"
#include "studio/router.hpp"
#include "studio/routes.hpp"
#include "studio/token.hpp"

namespace studio {

namespace {

// The whole request head, request line and headers, must fit in this much of
// a connection's memory, which also holds its buffers while it is read.
constexpr std::size_t kConnectionMemory = 64u << 10;
// Connections the system lets the server hold at all; past the watch's bound
// of waiting connections, which is far lower, the oldest waiting one goes.
constexpr unsigned kMaxConnections = 512;
constexpr ConnectionWatch::Limits kWatchLimits{.connections = 64,
                                               .headDeadline = std::chrono::seconds(5)};
// A connection on which nothing moves for this long, in any state, is closed.
constexpr unsigned kIdleSeconds = 10;

unsigned serverThreads() {
  return std::clamp(std::thread::hardware_concurrency(), 2u, 8u);
}

void shutdownSocket(std::uintptr_t socket) {
#ifdef _WIN32
  ::shutdown(static_cast<SOCKET>(socket), SD_BOTH);
#else
  ::shutdown(static_cast<int>(socket), SHUT_RDWR);
#endif
}

// One request while it is read and answered.
struct Exchange {
  Request request;
};

MHD_Result addField(void* fields, MHD_ValueKind, const char* key, const char* value) {
  static_cast<Fields*>(fields)->emplace_back(key, value == nullptr ? "" : value);
  return MHD_YES;
}

Request requestOf(MHD_Connection* connection, const char* method, const char* url) {
  Request request;
  request.method = method;
  request.path = url;
  MHD_get_connection_values(connection, MHD_HEADER_KIND, addField, &request.headers);
  MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, addField, &request.query);
  return request;
}

bool declaresTooLargeBody(const Request& request, std::size_t maxBody) {
  const std::string length = request.header("Content-Length");
  if (length.empty()) return false;
  std::size_t declared = 0;
  const auto [end, failed] =
      std::from_chars(length.data(), length.data() + length.size(), declared);
  return failed != std::errc() || declared > maxBody;
}

MHD_Result send(MHD_Connection* connection, Response& response) {
  finishResponse(response);
  auto* body = new std::string(std::move(response.body));
  MHD_Response* reply = MHD_create_response_from_buffer_with_free_callback_cls(
      body->size(), body->data(), [](void* owned) { delete static_cast<std::string*>(owned); },
      body);
  if (reply == nullptr) {
    delete body;
    return MHD_NO;
  }
  for (const auto& [name, value] : response.headers) {
    MHD_add_response_header(reply, name.c_str(), value.c_str());
  }
  const MHD_Result queued =
      MHD_queue_response(connection, static_cast<unsigned>(response.status), reply);
  MHD_destroy_response(reply);
  return queued;
}

void answer(const Router& router, Request& request, Response& response) {
  // A car that breaks a handler in a way no check foresaw fails that request only.
  try {
    router.answer(request, response);
  } catch (const std::exception& failure) {
    response = {};
    refuse(response, 500, failure.what());
  } catch (...) {
    response = {};
    refuse(response, 500, "unexpected failure");
  }
}

// Decodes %HH as the library would, except that a path or parameter with an
// encoded zero byte is left encoded, so that it can name nothing.
std::size_t unescape(void*, MHD_Connection*, char* text) {
  const std::string_view view(text);
  for (std::size_t at = view.find('%'); at != std::string_view::npos; at = view.find('%', at + 1)) {
    if (view.substr(at + 1, 2) == "00") return view.size();
  }
  return MHD_http_unescape(text);
}

}  // namespace

struct Server::State {
  Installation installation;
  std::string token;
  int port = 0;
  Router router;
  std::optional<RequestGuard> guard;
  // Set once the guard knows the port the system chose.
  std::atomic<bool> ready = false;
  ConnectionWatch watch{kWatchLimits, shutdownSocket};
  std::mutex lock;
  std::condition_variable stopped;
  bool stopRequested = false;
  // Last, so that it stops before what its threads use goes.
  std::unique_ptr<MHD_Daemon, void (*)(MHD_Daemon*)> daemon{nullptr, MHD_stop_daemon};

  explicit State(std::string root) : installation(std::move(root)) {}

  MHD_Result onRequest(MHD_Connection* connection, const char* method, const char* url,
                       const char* upload, std::size_t* uploadSize, void** context) {
    if (*context == nullptr) {
      watch.headReceived(connection);
      auto* exchange = new Exchange{requestOf(connection, method, url)};
      *context = exchange;
      Response response;
      if (!ready) {
        refuse(response, 503, "the studio is starting");
        return send(connection, response);
      }
      if (!guard->admits(exchange->request, response)) return send(connection, response);
      if (declaresTooLargeBody(exchange->request, router.maxBody(exchange->request))) {
        response.status = 413;
        return send(connection, response);
      }
      return MHD_YES;
    }
    Exchange& exchange = *static_cast<Exchange*>(*context);
    if (*uploadSize != 0) {
      // A chunked body says nothing of its size up front; it is counted as it comes.
      if (exchange.request.body.size() + *uploadSize > router.maxBody(exchange.request)) {
        return MHD_NO;
      }
      exchange.request.body.append(upload, *uploadSize);
      *uploadSize = 0;
      return MHD_YES;
    }
    Response response;
    answer(router, exchange.request, response);
    return send(connection, response);
  }

  void onRequestEnded(MHD_Connection* connection, void** context) {
    delete static_cast<Exchange*>(*context);
    *context = nullptr;
    watch.requestEnded(connection);
  }

  void onConnection(MHD_Connection* connection, MHD_ConnectionNotificationCode code) {
    if (code == MHD_CONNECTION_NOTIFY_CLOSED) return watch.closed(connection);
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    if (info != nullptr) watch.opened(connection, static_cast<std::uintptr_t>(info->connect_fd));
  }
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
  addRoutes(state->router, state->installation, state->token);

  // The library's callbacks, which must not let anything be thrown into it.
  constexpr MHD_AccessHandlerCallback onRequest =
      [](void* self, MHD_Connection* connection, const char* url, const char* method, const char*,
         const char* upload, std::size_t* uploadSize, void** context) {
        try {
          return static_cast<State*>(self)->onRequest(connection, method, url, upload, uploadSize,
                                                      context);
        } catch (...) {
          return MHD_NO;
        }
      };
  constexpr MHD_RequestCompletedCallback onRequestEnded =
      [](void* self, MHD_Connection* connection, void** context, MHD_RequestTerminationCode) {
        static_cast<State*>(self)->onRequestEnded(connection, context);
      };
  constexpr MHD_NotifyConnectionCallback onConnection =
      [](void* self, MHD_Connection* connection, void**, MHD_ConnectionNotificationCode code) {
        try {
          static_cast<State*>(self)->onConnection(connection, code);
        } catch (...) {
        }
      };
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  state->daemon.reset(MHD_start_daemon(
      MHD_USE_AUTO_INTERNAL_THREAD | MHD_USE_ITC, 0, nullptr, nullptr, onRequest, state.get(),
      MHD_OPTION_SOCK_ADDR, reinterpret_cast<sockaddr*>(&address), MHD_OPTION_THREAD_POOL_SIZE,
      serverThreads(), MHD_OPTION_CONNECTION_MEMORY_LIMIT, kConnectionMemory,
      MHD_OPTION_CONNECTION_LIMIT, kMaxConnections, MHD_OPTION_CONNECTION_TIMEOUT, kIdleSeconds,
      MHD_OPTION_NOTIFY_COMPLETED, onRequestEnded, state.get(), MHD_OPTION_NOTIFY_CONNECTION,
      onConnection, state.get(), MHD_OPTION_UNESCAPE_CALLBACK, unescape, nullptr, MHD_OPTION_END));
  const MHD_DaemonInfo* bound =
      state->daemon ? MHD_get_daemon_info(state->daemon.get(), MHD_DAEMON_INFO_BIND_PORT) : nullptr;
  if (bound == nullptr || bound->port == 0) {
    return common::failf("cannot listen on {}:{}", kLoopback, port);
  }
  state->port = bound->port;
  state->guard.emplace(state->token, state->port);
  state->ready = true;
  return std::unique_ptr<Server>(new Server(std::move(state)));
}

std::string Server::url() const {
  return fmt::format("http://{}:{}/?token={}", kLoopback, state_->port, state_->token);
}

common::Status Server::run() {
  std::unique_lock held(state_->lock);
  state_->stopped.wait(held, [this] { return state_->stopRequested; });
  held.unlock();
  // Closes every connection, whatever its client does, once the handlers
  // under way have answered.
  state_->daemon.reset();
  return {};
}

void Server::stop() {
  {
    const std::lock_guard held(state_->lock);
    state_->stopRequested = true;
  }
  state_->stopped.notify_all();
}

}  // namespace studio
