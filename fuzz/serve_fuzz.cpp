// The server's reading of requests: the target (path and query string, as
// sent) and the Host header, answered over a real collection, the one our
// builder makes from the seed source, built once when the target starts.
//   input: byte 0 options (bits 0-1 method GET, HEAD, POST, OPTIONS; bit 2 a
//          foreign Host), then the request target's bytes
// Every answer must have a defined status, and every refusal must say why.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "collection.h"
#include "fuzzinput.h"
#include "opencollection.h"
#include "webapp.h"

namespace {

const WebApp& App() {
  static std::unique_ptr<CollectionWatch> watch;
  static std::unique_ptr<WebApp> app;
  if (!app) {
    CollectionFigures figures;
    std::string error;
    const auto folder = FuzzFolder() / "serve-collection";
    if (!BuildCollection(MORVANE_FUZZ_SEED_SOURCE, folder, MORVANE_FUZZ_SEED_VARIANTS, figures,
                         error)) {
      std::fprintf(stderr, "cannot build the seed collection: %s\n", error.c_str());
      std::abort();
    }
    watch = std::make_unique<CollectionWatch>(folder, 1, error);
    if (!watch->Current()) {
      std::fprintf(stderr, "cannot open the seed collection: %s\n", error.c_str());
      std::abort();
    }
    app = std::make_unique<WebApp>(*watch, WebOptions());
  }
  return *app;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const char* const kMethods[] = {"GET", "HEAD", "POST", "OPTIONS"};
  WebRequest request;
  request.method = kMethods[data[0] & 3];
  request.host = (data[0] & 4) ? "evil.example" : "127.0.0.1:8080";
  request.target.assign(reinterpret_cast<const char*>(data) + 1, size - 1);
  const WebResponse response = App().Handle(request);
  if (response.status < 200 || response.status > 599) __builtin_trap();
  if (response.status >= 400 && response.body.find("\"error\"") == std::string::npos) {
    __builtin_trap();
  }
  return 0;
}
