// Calls per second against the service host (dovranex-server, the command service on it, in a
// process of its own): through one HTTP channel and one message with KeepConnection, next to
// libcurl posting the same request bytes with one reused handle, in the same run against the
// same server, alternating. Reports the rate of each and their ratio, and the host's peak resident
// memory after 1,000 calls.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "client/dovranex_intf.h"
#include "messages/bin_message.h"
#include "transport/http_channel.h"

extern char** environ;

namespace {

using namespace rpc;

// dovranex-server on a free port of 127.0.0.1 for the whole run; its output goes to a file.
class Host {
public:
  Host() {
    char log_template[] = "/tmp/service-host-bench-XXXXXX";
    const int fd = mkstemp(log_template);
    m_log = log_template;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fd, STDOUT_FILENO);
    char* argv[] = {const_cast<char*>(DOVRANEX_SERVER), const_cast<char*>("--port"), const_cast<char*>("0"), nullptr};
    if (posix_spawn(&m_pid, DOVRANEX_SERVER, &actions, nullptr, argv, environ) != 0) fail("cannot start the host");
    posix_spawn_file_actions_destroy(&actions);
    close(fd);
    for (int i = 0; i < 200 && m_url.empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      std::ifstream log(m_log);
      std::string line;
      if (std::getline(log, line) && line.starts_with("listening on ")) m_url = line.substr(13);
    }
    if (m_url.empty()) fail("the host did not start");
  }
  ~Host() {
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
    std::remove(m_log.c_str());
  }
  const std::string& url() const { return m_url; }
  // The host's peak resident set so far, in KiB.
  long peak_kib() const {
    std::ifstream status("/proc/" + std::to_string(m_pid) + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.starts_with("VmHWM:")) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
  }

private:
  [[noreturn]] static void fail(const char* why) {
    std::cerr << why << '\n';
    std::exit(1);
  }
  pid_t m_pid = 0;
  std::string m_log;
  std::string m_url;
};

Host& host() {
  static Host running;
  return running;
}

// One channel that keeps its connection, one message, one proxy: the way a busy client calls.
struct CommandClient {
  CommandClient() {
    channel.SetTargetURL(host().url());
    channel.SetKeepConnection(true);
  }
  bool call() { return service->ExecuteCommand("faderstart 1"); }

  TROWinInetHTTPChannel channel;
  TROBinMessage message;
  RefPtr<IDovranexCommandService> service = CoDovranexCommandService::Create(&message, &channel);
};

// libcurl's side: one easy handle, reused, posting the bytes the channel sends for the same call.
class CurlPoster {
public:
  CurlPoster() {
    TROBinMessage message;
    message.Initialize(nullptr, "DovranexCommandService", "ExecuteCommand");
    message.Write("Command", std::string("faderstart 1"));
    message.Finalize();
    TMemoryStream request;
    message.WriteToStream(request);
    m_body = request.ToString();
    m_headers = curl_slist_append(nullptr, "Content-Type: application/binary");
    curl_easy_setopt(m_curl, CURLOPT_URL, host().url().c_str());
    curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, m_headers);
    curl_easy_setopt(m_curl, CURLOPT_POSTFIELDS, m_body.data());
    curl_easy_setopt(m_curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(m_body.size()));
    curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, keep_reply);
    curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, &m_reply);
  }
  ~CurlPoster() {
    curl_slist_free_all(m_headers);
    curl_easy_cleanup(m_curl);
  }
  bool post() {
    m_reply.clear();
    return curl_easy_perform(m_curl) == CURLE_OK && m_reply.size() > 28;
  }

private:
  static std::size_t keep_reply(char* data, std::size_t, std::size_t count, void* reply) {
    static_cast<std::string*>(reply)->append(data, count);
    return count;
  }
  CURL* m_curl = curl_easy_init();
  curl_slist* m_headers = nullptr;
  std::string m_body;
  std::string m_reply;
};

// Rounds of 50 calls through the channel, then 50 posts by libcurl, against the same host: the
// load of a shared machine changes while the benchmark runs, and alternating gives both sides
// the same share of it. One iteration is one round; the counters are the calls per second of
// each side and the channel's rate as a share of libcurl's.
void ChannelNextToCurl(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  constexpr int round = 50;
  CommandClient client;
  CurlPoster curl;
  Clock::duration channel_time{}, curl_time{};
  for (auto _ : state) {
    const auto start = Clock::now();
    for (int call = 0; call < round; ++call)
      if (!client.call()) state.SkipWithError("the host answered False");
    const auto middle = Clock::now();
    for (int call = 0; call < round; ++call)
      if (!curl.post()) state.SkipWithError("the post failed");
    channel_time += middle - start;
    curl_time += Clock::now() - middle;
  }
  const double calls = static_cast<double>(state.iterations()) * round;
  const double channel_seconds = std::chrono::duration<double>(channel_time).count();
  const double curl_seconds = std::chrono::duration<double>(curl_time).count();
  state.counters["channel_calls_per_s"] = calls / channel_seconds;
  state.counters["curl_calls_per_s"] = calls / curl_seconds;
  state.counters["channel_vs_curl"] = curl_seconds / channel_seconds;
}

// 1,000 calls through the channel, then the host's peak memory.
void HostPeakMemory(benchmark::State& state) {
  CommandClient client;
  for (auto _ : state)
    for (int call = 0; call < 1000; ++call)
      if (!client.call()) state.SkipWithError("the host answered False");
  state.counters["host_peak_kib"] = static_cast<double>(host().peak_kib());
}

BENCHMARK(ChannelNextToCurl)->UseRealTime()->MinTime(5);
BENCHMARK(HostPeakMemory)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "no_proxy", "NO_PROXY"})
    unsetenv(name);
  curl_global_init(CURL_GLOBAL_DEFAULT);
  benchmark::Initialize(&argc, argv);
  host();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  curl_global_cleanup();
  return 0;
}
