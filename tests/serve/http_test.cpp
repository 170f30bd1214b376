// morvane-serve over HTTP on loopback: the answers as the WebApp gives them,
// the headers every answer carries, the listen address, and clients that
// send slowly or too much without holding up the others.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <httplib.h>

#include "gzipbody.h"
#include "opencollection.h"
#include "httpserver.h"
#include "support/files.h"
#include "support/tempdir.h"
#include "webapp.h"

namespace {

namespace fs = std::filesystem;

TEST(ListenAddressTest, ReadsHostAndPort) {
  const struct {
    std::string text;
    bool ok;
    std::string host;
    int port;
    bool loopback;
    std::string urlHost;
  } cases[] = {
      {"127.0.0.1:8080", true, "127.0.0.1", 8080, true, "127.0.0.1"},
      {"9000", true, "127.0.0.1", 9000, true, "127.0.0.1"},
      {"0.0.0.0:80", true, "0.0.0.0", 80, false, "127.0.0.1"},
      {"[::1]:0", true, "::1", 0, true, "[::1]"},
      {"localhost:1", true, "localhost", 1, true, "localhost"},
      {"::1:80", false, "", 0, false, ""},
      {"127.0.0.1:", false, "", 0, false, ""},
      {"127.0.0.1:65536", false, "", 0, false, ""},
      {":80", false, "", 0, false, ""},
      {"[::1]80", false, "", 0, false, ""},
  };
  for (const auto& c : cases) {
    ListenAddress address;
    std::string error;
    EXPECT_EQ(ParseListenAddress(c.text, address, error), c.ok) << c.text << ": " << error;
    if (!c.ok) continue;
    EXPECT_EQ(address.host, c.host) << c.text;
    EXPECT_EQ(address.port, c.port) << c.text;
    EXPECT_EQ(address.loopback, c.loopback) << c.text;
    EXPECT_EQ(address.UrlHost(), c.urlHost) << c.text;
  }
}

class Http : public ::testing::Test {
 protected:
  static constexpr int kTimeout = 1;  // seconds a request may take to arrive

  void SetUp() override {
    // A short page and a long one (2 KB of text, worth compressing).
    std::string verse;
    for (int i = 0; i < 120; ++i) verse += "學而時習之，";
    WriteAll(dir_.path() / "pages.jsonl",
             R"({"category":"經","book":"論語","volume":"學而","body":[{"p":["學而時習之"]}]})"
             "\n"
             R"({"category":"經","book":"論語","volume":"學而","body":[{"p":[")" +
                 verse + "\"]}]}\n");
    const ToolRun built = RunTool(MORVANE_BIN_DIR "/morvane-build",
                                  {"collection", "--source", (dir_.path() / "pages.jsonl").string(),
                                   "--out", (dir_.path() / "collection").string()});
    ASSERT_EQ(built.status, 0) << built.err;
    std::string error;
    watch_ = std::make_unique<CollectionWatch>(dir_.path() / "collection", 2, error);
    ASSERT_TRUE(watch_->Current()) << error;
    app_ = std::make_unique<WebApp>(*watch_, WebOptions());
    server_ = std::make_unique<HttpServer>(*app_, 2, kTimeout);
    ListenAddress address;
    ASSERT_TRUE(ParseListenAddress("127.0.0.1:0", address, error));
    ASSERT_TRUE(server_->Bind(address, port_, error)) << error;
    runner_ = std::thread([this] { server_->Run(); });
  }
  void TearDown() override {
    if (server_) server_->Stop();
    if (runner_.joinable()) runner_.join();
  }

  httplib::Client Client() const {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(5, 0);
    return client;
  }

  // A raw connection, for requests a client library would not send.
  int Connect() const {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port_));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    return fd;
  }

  TempDir dir_;
  std::unique_ptr<CollectionWatch> watch_;
  std::unique_ptr<WebApp> app_;
  std::unique_ptr<HttpServer> server_;
  std::thread runner_;
  int port_ = 0;
};

TEST_F(Http, AnswersAsTheAppWithItsHeaders) {
  httplib::Client client = Client();
  const auto search = client.Get("/api/search?q=%E5%AD%B8");
  ASSERT_TRUE(search);
  EXPECT_EQ(search->status, 200);
  EXPECT_EQ(search->body, app_->Handle({"GET", "/api/search?q=%E5%AD%B8", "localhost"}).body);
  EXPECT_EQ(search->get_header_value("Content-Type"), "application/json; charset=utf-8");
  EXPECT_EQ(search->get_header_value("X-Content-Type-Options"), "nosniff");
  EXPECT_FALSE(search->has_header("Set-Cookie"));

  const auto page = client.Get("/page/0");
  ASSERT_TRUE(page);
  EXPECT_NE(page->get_header_value("Content-Security-Policy").find("sandbox"), std::string::npos);
  const auto head = client.Head("/page/0");
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  EXPECT_TRUE(head->body.empty());

  const auto post = client.Post("/api/search?q=%E5%AD%B8", "x", "text/plain");
  ASSERT_TRUE(post);
  EXPECT_EQ(post->status, 405);
  const auto big = client.Post("/api/search", std::string(64 * 1024, 'x'), "text/plain");
  ASSERT_TRUE(big);
  EXPECT_EQ(big->status, 413);
  const auto longTarget = client.Get("/api/search?q=" + std::string(20000, 'a'));
  ASSERT_TRUE(longTarget);
  EXPECT_GE(longTarget->status, 400);
  EXPECT_LT(longTarget->status, 500);

  httplib::Headers foreign = {{"Host", "evil.example"}};
  const auto rebound = client.Get("/api/catalog", foreign);
  ASSERT_TRUE(rebound);
  EXPECT_EQ(rebound->status, 403);
}

// A kept answer goes out as the app made it, or in the gzip form kept beside
// it to a client that accepts gzip; it is never compressed anew for each
// request (the HTTP library did that with brotli at its slowest setting,
// 5 ms for a hit page of 2 KB). A range is served from the same answer.
TEST_F(Http, KeptAnswersGoOutAsMadeOrInTheirGzipForm) {
  const std::string stored = app_->Handle({"GET", "/page/1", "localhost"}).body;
  ASSERT_GT(stored.size(), 2000u);
  httplib::Client client = Client();
  const auto plain = client.Get("/page/1", {{"Accept-Encoding", "br"}});
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->status, 200);
  EXPECT_FALSE(plain->has_header("Content-Encoding"));
  EXPECT_EQ(plain->get_header_value("Content-Length"), std::to_string(stored.size()));
  EXPECT_EQ(plain->body, stored);
  const auto zipped = client.Get("/page/1", {{"Accept-Encoding", "gzip, deflate, br"}});
  ASSERT_TRUE(zipped);
  EXPECT_EQ(zipped->body, stored);  // unpacked by the client
  if (GzipAvailable()) {
    EXPECT_EQ(zipped->get_header_value("Content-Encoding"), "gzip");
    EXPECT_EQ(zipped->get_header_value("Vary"), "Accept-Encoding");
  }
  const auto part =
      client.Get("/page/1", {{"Range", "bytes=2-5"}, {"Accept-Encoding", "identity"}});
  ASSERT_TRUE(part);
  EXPECT_EQ(part->status, 206);
  EXPECT_EQ(part->body, stored.substr(2, 4));
  // A GET with a body header takes the library's own routes, with the same answer.
  const auto routed =
      client.Get("/page/1", {{"Content-Length", "0"}, {"Accept-Encoding", "identity"}});
  ASSERT_TRUE(routed);
  EXPECT_EQ(routed->body, stored);
}

TEST(AcceptsGzipTest, ReadsTheHeader) {
  const std::pair<const char*, bool> cases[] = {
      {"gzip", true},
      {"GZip", true},
      {"deflate, gzip;q=0.5", true},
      {"br ,gzip ; q=1", true},
      {"gzip;q=0", false},
      {"gzip; q=0.000", false},
      {"br", false},
      {"", false},
      {"x-gzip, gzipped", false},
  };
  for (const auto& [header, accepts] : cases) EXPECT_EQ(AcceptsGzip(header), accepts) << header;
}

// Two workers: two clients that send half a request each hold them only
// until the read timeout; a third client is answered after that at the
// latest, and is not kept waiting for ever.
TEST_F(Http, SlowClientsAreCutOff) {
  const int first = Connect();
  const int second = Connect();
  const char partial[] = "GET /api/catalog HTTP/1.1\r\nHost: localhost\r\n";
  ASSERT_GT(send(first, partial, sizeof partial - 1, 0), 0);
  ASSERT_GT(send(second, partial, sizeof partial - 1, 0), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const auto start = std::chrono::steady_clock::now();
  httplib::Client client = Client();
  client.set_read_timeout(kTimeout + 10, 0);
  const auto answer = client.Get("/api/catalog");
  const auto waited = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  EXPECT_LT(waited, std::chrono::seconds(kTimeout + 5));
  close(first);
  close(second);
}

}  // namespace
