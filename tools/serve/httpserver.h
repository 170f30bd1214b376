// The HTTP side of morvane-serve: cpp-httplib's server on a pool of worker
// threads, bounded in what one connection may cost, handing every request to
// the WebApp; the listen address; starting the default browser.
#pragma once

#include <memory>
#include <string>

class WebHandler;
namespace httplib {
class Server;
}

struct ListenAddress {
  std::string host;  // as the socket takes it: "127.0.0.1", "::1", "0.0.0.0"
  int port = 8080;   // 0: any free port
  bool loopback = true;
  // The host as a URL writes it ("[::1]"; "127.0.0.1" for an address that
  // means every interface).
  std::string UrlHost() const;
};

// HOST:PORT, [IPV6]:PORT or PORT alone (on 127.0.0.1); false with a message.
bool ParseListenAddress(const std::string& text, ListenAddress& address, std::string& error);

// Connection limits: a client that sends its request slowly, keeps a
// connection idle or sends a body is cut off instead of holding a worker.
inline constexpr int kReadTimeoutSeconds = 5;
inline constexpr int kWriteTimeoutSeconds = 20;
inline constexpr int kKeepAliveSeconds = 2;
inline constexpr int kKeepAliveRequests = 1000;
inline constexpr size_t kMaxBodyBytes = 1024;

class HttpServer {
 public:
  // readTimeoutSeconds: how long a request may take to arrive (tests
  // shorten it).
  HttpServer(const WebHandler& app, int threads, int readTimeoutSeconds = kReadTimeoutSeconds);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds the socket; port receives the port bound (useful with port 0).
  bool Bind(const ListenAddress& address, int& port, std::string& error);
  // Serves until Stop (from another thread).
  void Run();
  void Stop();

 private:
  std::unique_ptr<httplib::Server> server_;
};

// Opens url in the desktop's default browser; false with a message.
bool OpenInBrowser(const std::string& url, std::string& error);
