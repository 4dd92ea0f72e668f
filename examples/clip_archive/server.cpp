// clip_server KEY [PORT]: the clip archive on 127.0.0.1 (PORT 0, the default, takes any free
// port), answering sealed requests sealed with KEY. Prints "listening on URL", serves until
// SIGINT or SIGTERM.
#include <iostream>
#include <memory>
#include <string>

#include "clip_archive_intf.h"
#include "core/errors.h"
#include "server/service_http_server.h"

namespace {

// What the service does, free of the wire.
std::string describe(const clips::TClip& clip, const clips::TMarkerArray& markers) {
  if (clip.Title.empty()) rpc::RaiseError("A clip needs a title");
  std::string text = clip.Title + " on channel " + std::to_string(clip.Channel) + ": " +
                     std::to_string(clip.Frames) + " frames, markers at";
  for (std::int32_t i = 0; i < markers.Count(); ++i) text += (i ? ", " : " ") + std::to_string(markers[i]);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: clip_server KEY [PORT]\n";
    return 2;
  }
  rpc::ServiceHost host;
  host.Register("ClipArchive", "Describe", [](rpc::IROMessage& request, rpc::IROMessage& reply) {
    std::unique_ptr<clips::TClip> clip;
    std::unique_ptr<clips::TMarkerArray> markers;
    request.Read("Clip", clip);
    request.Read("Markers", markers);
    if (!clip || !markers) rpc::RaiseError("Describe needs a clip and its markers");
    reply.Write("Result", describe(*clip, *markers));
  });
  host.Encryption().SetEncryptionMethod(rpc::tetRijndael);
  host.Encryption().SetEncryptionSendKey(argv[1]);
  host.Encryption().SetEncryptionRecvKey(argv[1]);
  host.Encryption().SetUseCompression(true);

  rpc::ServiceHttpServer server(host, "/BIN");
  try {
    const int port = server.Bind("127.0.0.1", argc == 3 ? std::stoi(argv[2]) : 0);
    const auto started = [port] { std::cout << "listening on http://127.0.0.1:" << port << "/BIN" << std::endl; };
    return server.ServeUntilStopSignal(started) ? 0 : 1;
  } catch (const std::exception& error) {  // the framework's errors, and a PORT that is no number
    std::cerr << "clip_server: " << error.what() << '\n';
    return 1;
  }
}
