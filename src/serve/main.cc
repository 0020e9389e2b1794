// zarnex-serve: the HTTP service and the web page (see serve_usage()).
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <utility>
#include <vector>

#include "serve/metrics.h"
#include "serve/options.h"
#include "serve/probe.h"
#include "serve/server.h"
#include "serve/service.h"
#include "serve/systemd.h"
#include "serve/worker.h"
#include "zarnex/zarnex.hpp"

namespace {

// Every connection takes a descriptor: the soft limit (often 1024) is
// raised to the hard one so that --max_connections is what limits them.
void raise_descriptor_limit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zarnex::serve;
  // A worker of the scanning pool, started by the service itself.
  if (argc == 2 && std::string_view(argv[1]).starts_with(kWorkerArgument))
    return run_worker(argv[1]);
  // A health probe of a running service (a container's health check).
  if (argc == 2 && std::string_view(argv[1]).starts_with(kProbeArgument)) {
    std::string why;
    const int status =
        probe(std::string(std::string_view(argv[1]).substr(kProbeArgument.size())), 5, why);
    if (status != 0) std::fprintf(stderr, "zarnex-serve: --probe: %s\n", why.c_str());
    return status;
  }
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  const ServeOptions options = parse_serve_options(args, error);
  if (!error.empty()) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  if (options.help) {
    std::fputs(serve_usage(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("zarnex-serve %s\n", zarnex::version());
    return 0;
  }
  // Under a service manager: the socket it may have passed, and where to
  // tell it the service is ready or stopping. Both are read, and taken out
  // of the environment, before any thread or worker starts.
  PassedSocket passed = take_passed_socket();
  const Notifier notifier = Notifier::from_environment();
  if (!passed.error.empty()) {
    std::fprintf(stderr, "%s\n", passed.error.c_str());
    return 2;
  }

  // SIGINT, SIGTERM and SIGHUP (the hang-up of a terminal or a service
  // manager's reload: the log is standard error, so there is nothing to
  // reopen) all stop the server gracefully. They are taken by this thread
  // alone (sigwait): the server's threads, started below, inherit the
  // blocked mask.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  signal(SIGPIPE, SIG_IGN);
  raise_descriptor_limit();

  Metrics metrics;
  const Service service(options.limits, metrics, options.workers);
  Server server(options, service, metrics);
  if (passed.socket.valid()) server.listen_on(std::move(passed.socket));
  if (!server.start(error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  const std::string where = (server.address().find(':') != std::string::npos
                                 ? "[" + server.address() + "]"
                                 : server.address()) +
                            ":" + std::to_string(server.port());
  if (options.log == LogFormat::kJson)
    server.log("{\"event\":\"listening\",\"url\":\"http://" + where +
               "/\",\"port\":" + std::to_string(server.port()) +
               ",\"threads\":" + std::to_string(server.threads()) + "}\n", true);
  else
    server.log("zarnex-serve " + std::string(zarnex::version()) + ": listening on http://" +
               where + "/ with " + std::to_string(server.threads()) + " threads\n", true);
  notifier.send("READY=1\nMAINPID=" + std::to_string(::getpid()) + "\nSTATUS=Listening on http://" +
                where + "/ with " + std::to_string(server.threads()) + " threads");

  int signal_number = 0;
  sigwait(&stop_signals, &signal_number);
  const char* name = signal_number == SIGINT   ? "SIGINT"
                     : signal_number == SIGHUP ? "SIGHUP"
                                               : "SIGTERM";
  notifier.send(std::string("STOPPING=1\nSTATUS=Stopping (") + name + "), " +
                std::to_string(metrics.in_flight()) + " requests in progress");
  if (options.log == LogFormat::kJson)
    server.log(std::string("{\"event\":\"stopping\",\"signal\":\"") + name +
               "\",\"in_flight\":" + std::to_string(metrics.in_flight()) + "}\n", true);
  else if (options.log == LogFormat::kText)
    server.log(std::string("zarnex-serve: ") + name + ": stopping, " +
               std::to_string(metrics.in_flight()) + " requests in progress\n", true);
  const auto stopped = [&](std::int64_t left) {
    if (options.log == LogFormat::kJson)
      server.log("{\"event\":\"stopped\",\"unfinished\":" + std::to_string(left) + "}\n",
                 true);
    else if (options.log == LogFormat::kText)
      server.log("zarnex-serve: stopped, " + std::to_string(left) + " requests unfinished\n",
                 true);
  };
  // The requests in progress have the grace to finish; work that does not
  // give up when told (a thread deep in a third-party library) gets two
  // seconds more, then the process ends without waiting for it.
  auto stopping = std::async(std::launch::async, [&] {
    return server.stop(std::chrono::seconds(options.grace));
  });
  if (stopping.wait_for(std::chrono::seconds(options.grace + 2)) != std::future_status::ready) {
    stopped(metrics.in_flight());
    std::_Exit(0);
  }
  stopped(stopping.get());
  return 0;
}
