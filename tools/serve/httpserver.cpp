#include "httpserver.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#ifdef _WIN32
#include <winsock2.h>
#include <windows.h>
#include <shellapi.h>
#else
#include <spawn.h>
#include <sys/wait.h>
extern char** environ;
#endif

#include <httplib.h>

#include "gzipbody.h"
#include "webapp.h"

namespace {

bool AllDigits(const std::string& text) {
  return !text.empty() && text.size() <= 5 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsLoopbackHost(const std::string& host) {
  return host == "::1" || host == "localhost" || host.rfind("127.", 0) == 0;
}

}  // namespace

std::string ListenAddress::UrlHost() const {
  if (host == "0.0.0.0" || host.empty()) return "127.0.0.1";
  if (host == "::") return "[::1]";
  if (host.find(':') != std::string::npos) return "[" + host + "]";
  return host;
}

bool ParseListenAddress(const std::string& text, ListenAddress& address, std::string& error) {
  std::string host = "127.0.0.1";
  std::string port = text;
  if (!text.empty() && text.front() == '[') {
    const size_t close = text.find("]:");
    if (close == std::string::npos) {
      error = "write an IPv6 address as [ADDRESS]:PORT";
      return false;
    }
    host = text.substr(1, close - 1);
    port = text.substr(close + 2);
  } else if (const size_t colon = text.rfind(':'); colon != std::string::npos) {
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
    if (host.find(':') != std::string::npos) {
      error = "write an IPv6 address as [ADDRESS]:PORT";
      return false;
    }
  }
  if (host.empty() || !AllDigits(port) || std::stoi(port) > 65535) {
    error = "expected HOST:PORT with a port from 0 to 65535, got \"" + text + "\"";
    return false;
  }
  address.host = host;
  address.port = std::stoi(port);
  address.loopback = IsLoopbackHost(host);
  return true;
}

HttpServer::HttpServer(const WebHandler& app, int threads, int readTimeoutSeconds)
    : server_(std::make_unique<httplib::Server>()) {
  // One worker a connection while it lasts; more connections wait in the
  // pool's queue.
  server_->new_task_queue = [threads] {
    return new httplib::ThreadPool(static_cast<size_t>(threads));
  };
  server_->set_read_timeout(readTimeoutSeconds, 0);
  server_->set_write_timeout(kWriteTimeoutSeconds, 0);
  server_->set_keep_alive_timeout(kKeepAliveSeconds);
  server_->set_keep_alive_max_count(kKeepAliveRequests);
  server_->set_payload_max_length(kMaxBodyBytes);
  // An answer goes out as headers, then body: without TCP_NODELAY a body
  // that fits in a few segments waits for the client's delayed
  // acknowledgement of the headers (40 ms on Linux) on a kept-alive
  // connection, which made every result page take 44 ms on loopback.
  server_->set_tcp_nodelay(true);
  const auto handle = [&app](const httplib::Request& request, httplib::Response& response) {
    WebRequest web;
    web.method = request.method;
    web.target = request.target;
    web.host = request.get_header_value("Host");
    std::shared_ptr<const WebResponse> answer = app.Answer(web);
    // 200 is left to the library, which makes it 206 for a range it serves.
    response.status = answer->status == 200 ? -1 : answer->status;
    for (const auto& [name, value] : answer->headers) response.set_header(name, value);
    // A kept answer has its gzip form beside it for the clients that take
    // it; a proxy in between must keep the two apart.
    const bool gzip =
        !answer->gzipBody.empty() && AcceptsGzip(request.get_header_value("Accept-Encoding"));
    if (!answer->gzipBody.empty()) response.set_header("Vary", "Accept-Encoding");
    if (gzip) response.set_header("Content-Encoding", "gzip");
    const std::string& body = gzip ? answer->gzipBody : answer->body;
    if (body.empty()) {
      response.set_content(std::string(), answer->contentType);
      return;
    }
    // The body is written from the answer itself, which the cache may hand
    // to other requests at the same time: no copy of it is made. (A body
    // given as content would also be compressed anew for every browser that
    // accepts brotli, at the library's slowest setting: 5 ms for a hit page
    // of 2 KB.)
    response.set_content_provider(
        body.size(), answer->contentType,
        [answer, data = &body](size_t offset, size_t size, httplib::DataSink& sink) {
          return offset <= data->size() &&
                 sink.write(data->data() + offset, std::min(size, data->size() - offset));
        });
  };
  // Every GET and HEAD without a body is answered before the library's
  // routing, which matches each request's path against a regular
  // expression; the rest (other methods, requests with a body, which the
  // library reads and bounds first) take the routes below.
  server_->set_pre_routing_handler(
      [handle](const httplib::Request& request, httplib::Response& response) {
        if ((request.method != "GET" && request.method != "HEAD") ||
            request.has_header("Content-Length") || request.has_header("Transfer-Encoding")) {
          return httplib::Server::HandlerResponse::Unhandled;
        }
        handle(request, response);
        return httplib::Server::HandlerResponse::Handled;
      });
  server_->Get(".*", handle);
  server_->Post(".*", handle);
  server_->Put(".*", handle);
  server_->Patch(".*", handle);
  server_->Delete(".*", handle);
  server_->Options(".*", handle);
}

HttpServer::~HttpServer() { Stop(); }

bool HttpServer::Bind(const ListenAddress& address, int& port, std::string& error) {
  if (address.port == 0) {
    port = server_->bind_to_any_port(address.host.c_str());
  } else {
    port = server_->bind_to_port(address.host.c_str(), address.port) ? address.port : -1;
  }
  if (port <= 0) {
    error = errno != 0 ? std::strerror(errno) : "the address is in use or not this machine's";
    return false;
  }
  return true;
}

void HttpServer::Run() { server_->listen_after_bind(); }

void HttpServer::Stop() {
  if (server_) server_->stop();
}

bool OpenInBrowser(const std::string& url, std::string& error) {
#ifdef _WIN32
  const std::wstring wide(url.begin(), url.end());  // the URL is ASCII
  const auto result = reinterpret_cast<intptr_t>(
      ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (result <= 32) {
    error = "ShellExecute failed (" + std::to_string(result) + ")";
    return false;
  }
  return true;
#else
#ifdef __APPLE__
  const char* opener = "open";
#else
  const char* opener = "xdg-open";
#endif
  // The URL is one argument of the opener; no shell reads it.
  char* const arguments[] = {const_cast<char*>(opener), const_cast<char*>(url.c_str()), nullptr};
  pid_t pid = 0;
  const int code = posix_spawnp(&pid, opener, nullptr, nullptr, arguments, environ);
  if (code != 0) {
    error = std::string(opener) + ": " + std::strerror(code);
    return false;
  }
  // The opener hands the URL over and ends; it is waited for on a thread
  // of its own so that it leaves no zombie.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return true;
#endif
}
