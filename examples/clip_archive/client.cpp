// clip_client KEY TITLE URL...: asks the clip archive to describe a clip called TITLE. The
// request is sealed with KEY (hexadecimal, the server's key). Given more than one URL, the call
// fails over from one server to the next.
#include <iostream>

#include "clip_archive_intf.h"
#include "messages/bin_message.h"
#include "transport/http_channel.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: clip_client KEY TITLE URL...\n";
    return 2;
  }
  try {
    rpc::TROWinInetHTTPChannel channel;
    channel.SetTargetURL(argv[3]);
    channel.Encryption().SetEncryptionMethod(rpc::tetRijndael);
    channel.Encryption().SetEncryptionSendKey(argv[1]);
    channel.Encryption().SetEncryptionRecvKey(argv[1]);
    channel.Encryption().SetUseCompression(true);
    for (int i = 3; i < argc; ++i) channel.ServerLocators().Add().SetHost(argv[i]);
    channel.SetDispatchOptions(rpc::doFaultTolerant);
    channel.ProbeAllServers();

    rpc::TROBinMessage message;
    message.SetUseCompression(true);
    const rpc::RefPtr<clips::IClipArchive> archive = clips::CoClipArchive::Create(&message, &channel);

    clips::TClip clip;
    clip.Title = argv[2];
    clip.Channel = 2;
    clip.Frames = 750;
    clips::TMarkerArray markers;
    markers.Resize(3);
    markers[0] = 0;
    markers[1] = 250;
    markers[2] = 700;
    std::cout << archive->Describe(clip, markers) << '\n';
    return 0;
  } catch (const rpc::Exception& error) {
    std::cout << "Error: " << error.ClassName() << ": " << error.Message() << '\n';
    return 1;
  }
}
