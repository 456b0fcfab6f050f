// See server.h. The accept loop, the keep-alive timer, the signal handling and
// the table of open connections; each connection's own work is in
// connection.cpp.
#include "serve/server.h"

#include <asio.hpp>

#include <atomic>
#include <chrono>
#include <csignal>
#include <map>
#include <optional>

#include "serve/connection.h"
#include "serve/token.h"

namespace stackmere::serve {
namespace {

constexpr std::chrono::seconds kKeepAliveInterval{15};
// After a failed accept (out of file descriptors, say), the pause before the
// next try, so the loop does not spin while the failure lasts.
constexpr std::chrono::milliseconds kAcceptRetry{100};

}  // namespace

struct ServeInstance::Impl {
  Impl(ServeBackend backend_in, EventHub& hub_in, std::filesystem::path data_dir_in, ServeLimits limits_in)
      : hub(hub_in), backend(std::move(backend_in)), data_dir(std::move(data_dir_in)), limits(limits_in) {}

  // The io context is declared first so that it is destroyed last, after
  // every socket and timer that uses it.
  asio::io_context io;
  asio::ip::tcp::acceptor acceptor{io};
  asio::signal_set signals{io};
  asio::steady_timer keep_alive_timer{io};
  asio::steady_timer accept_retry_timer{io};
  asio::steady_timer busy_timer{io};
  std::shared_ptr<Mailbox> mailbox = std::make_shared<Mailbox>(io);

  EventHub& hub;
  ServeBackend backend;
  std::filesystem::path data_dir;
  ServeLimits limits;
  std::string token;
  uint16_t port = 0;

  std::unique_ptr<Router> router;
  EventStreamSet streams;
  std::unique_ptr<ConnectionHost> host;
  std::map<const void*, std::shared_ptr<Connection>> connections;  // served
  std::map<const void*, std::shared_ptr<Connection>> refusing;     // only to be answered 503
  bool stopped = false;  // serving thread only

  // At most one accepted connection waits here for a place; the rest wait
  // in the listen backlog, where the system holds them in arrival order.
  std::optional<asio::ip::tcp::socket> waiting;
  std::chrono::steady_clock::time_point waiting_since;
  bool accepting = false;
  bool placing_posted = false;

  void accept_next() {
    if (stopped || accepting || waiting) return;
    accepting = true;
    acceptor.async_accept([this](asio::error_code ec, asio::ip::tcp::socket socket) {
      accepting = false;
      if (stopped || !acceptor.is_open()) return;
      if (ec) {
        accept_retry_timer.expires_after(kAcceptRetry);
        accept_retry_timer.async_wait([this](asio::error_code wait_ec) {
          if (!wait_ec) accept_next();
        });
        return;
      }
      waiting = std::move(socket);
      waiting_since = std::chrono::steady_clock::now();
      place_waiting();
    });
  }

  // Gives the waiting connection a place if one can be had (see
  // kMaxConnections), then accepts the next.
  void place_waiting() {
    if (stopped) return;
    if (waiting) {
      if (connections.size() < kMaxConnections || close_longest_idle()) {
        start(connections, take_waiting(), Admission::Serve);
      } else if (every_place_working() && refusing.size() < kMaxConnections) {
        auto refuse_at = waiting_since + limits.busy_wait;
        if (std::chrono::steady_clock::now() < refuse_at) {
          busy_timer.expires_at(refuse_at);
          busy_timer.async_wait([this](asio::error_code ec) {
            if (!ec) place_waiting();
          });
          return;
        }
        start(refusing, take_waiting(), Admission::RefuseBusy);
      } else {
        return;  // placed when a connection closes, falls idle or starts real work
      }
    }
    accept_next();
  }

  asio::ip::tcp::socket take_waiting() {
    asio::ip::tcp::socket socket = std::move(*waiting);
    waiting.reset();
    return socket;
  }

  // Connections call this as they change; the placing runs afterwards on
  // its own, never inside the connection's handler.
  void connection_changed() {
    if (!waiting || placing_posted || stopped) return;
    placing_posted = true;
    asio::post(io, [this] {
      placing_posted = false;
      place_waiting();
    });
  }

  bool every_place_working() const {
    for (const auto& [key, connection] : connections) {
      if (!connection->working()) return false;
    }
    return true;
  }

  void start(std::map<const void*, std::shared_ptr<Connection>>& table, asio::ip::tcp::socket socket,
             Admission admission) {
    auto connection = std::make_shared<Connection>(std::move(socket), *host, admission);
    table.emplace(connection.get(), connection);
    connection->start();
  }

  // Frees a place by closing the served connection idle longest; false when
  // every one is busy.
  bool close_longest_idle() {
    Connection* longest = nullptr;
    for (auto& [key, connection] : connections) {
      if (connection->idle() && (!longest || connection->idle_since() < longest->idle_since())) {
        longest = connection.get();
      }
    }
    if (!longest) return false;
    longest->close();  // removes it from the table
    return true;
  }

  void schedule_keep_alive() {
    keep_alive_timer.expires_after(kKeepAliveInterval);
    keep_alive_timer.async_wait([this](asio::error_code ec) {
      if (ec || stopped) return;
      streams.broadcast(kSseKeepAlive);
      schedule_keep_alive();
    });
  }

  void shut_down() {
    if (stopped) return;
    stopped = true;
    asio::error_code ignored;
    acceptor.close(ignored);
    signals.cancel(ignored);
    keep_alive_timer.cancel();
    accept_retry_timer.cancel();
    busy_timer.cancel();
    if (waiting) {
      waiting->close(ignored);
      waiting.reset();
    }
    for (auto* table : {&connections, &refusing}) {
      auto open = *table;  // close() removes each from the table
      for (auto& [key, connection] : open) connection->close();
      table->clear();
    }
  }
};

ServeInstance::ServeInstance(ServeBackend backend, EventHub& hub, std::filesystem::path data_dir, ServeLimits limits)
    : impl_(std::make_unique<Impl>(std::move(backend), hub, std::move(data_dir), limits)) {}

ServeInstance::~ServeInstance() {
  // Replies still on their way from the dispatcher's threads find a closed mailbox.
  impl_->mailbox->close();
}

Status ServeInstance::listen(uint16_t port) {
  Impl& s = *impl_;
  SM_TRY_ASSIGN(s.token, make_token());

  asio::error_code ec;
  asio::ip::tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), port);
  s.acceptor.open(endpoint.protocol(), ec);
  if (!ec) s.acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) s.acceptor.bind(endpoint, ec);
  if (!ec) s.acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (!ec) s.port = s.acceptor.local_endpoint(ec).port();
  if (ec) {
    asio::error_code ignored;
    s.acceptor.close(ignored);
    return AppError::io(ec);
  }

  RouterConfig config;
  config.token = s.token;
  config.port = s.port;
  config.data_dir = s.data_dir;
  config.hub = &s.hub;
  config.invoke = s.backend.invoke;
  config.pages = s.backend.pages;
  s.router = std::make_unique<Router>(std::move(config));
  s.host = std::make_unique<ConnectionHost>(ConnectionHost{
      *s.router, s.streams, s.hub, s.mailbox,
      [&s](const void* connection) {
        s.connections.erase(connection);
        s.refusing.erase(connection);
        s.connection_changed();
      },
      [&s] { s.connection_changed(); }, s.limits});
  return {};
}

uint16_t ServeInstance::port() const { return impl_->port; }
const std::string& ServeInstance::token() const { return impl_->token; }

void ServeInstance::stop_on_signals() {
  Impl& s = *impl_;
  asio::error_code ignored;
  s.signals.add(SIGINT, ignored);
  s.signals.add(SIGTERM, ignored);
  s.signals.async_wait([&s](asio::error_code ec, int) {
    if (!ec) s.shut_down();
  });
}

void ServeInstance::run() {
  Impl& s = *impl_;
  if (!s.router) return;  // not listening
  // Every hub event goes to the serving thread, which writes it to the open
  // streams; the subscriber itself only posts (it runs under the hub's lock).
  std::shared_ptr<Mailbox> mailbox = s.mailbox;
  int subscription = s.hub.subscribe([mailbox, &s](const Event& event) {
    mailbox->post([&s, event] { s.streams.deliver(event); });
  });
  if (!s.stopped) {
    s.accept_next();
    s.schedule_keep_alive();
  }
  s.io.run();
  s.hub.unsubscribe(subscription);
  s.io.restart();
}

void ServeInstance::stop() {
  Impl& s = *impl_;
  asio::post(s.io, [&s] { s.shut_down(); });
}

}  // namespace stackmere::serve
