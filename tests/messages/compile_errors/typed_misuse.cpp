// Uses of the typed message parameters, one per CASE: 0 is the correct use and must compile,
// every other one must stop the build with a message that says what to do.
#include <memory>
#include <string>
#include <vector>

#include "messages/message_intf.h"
#include "serialization/complex_types.h"

class TClip : public rpc::TROComplexType {
  RPC_CLASS(TClip)
public:
  std::int32_t Frames = 0;
};

class TTrimmedClip : public TClip {  // forgot RPC_CLASS
public:
  std::int32_t Trim = 0;
};

struct PlainClip {
  std::int32_t Frames = 0;
};

class TPlaylist : public rpc::TROComplexType {
  RPC_CLASS(TPlaylist)
public:
  std::vector<std::string> Titles;
};

void use(rpc::IROMessage& m) {
#if CASE == 0
  TClip clip;
  m.Write("Clip", clip);
  std::unique_ptr<TClip> read;
  m.Read("Clip", read);
  TClip* raw = nullptr;
  m.Read("Clip", raw);
  m.Write("Frames", std::int32_t{1});
#elif CASE == 1
  PlainClip clip;
  m.Write("Clip", clip);
#elif CASE == 2
  TTrimmedClip clip;
  m.Write("Clip", clip);
#elif CASE == 3
  TClip clip;
  m.Read("Clip", clip);
#elif CASE == 4
  rpc::property("Titles", &TPlaylist::Titles);
#elif CASE == 5
  const int* frames = nullptr;
  m.Write("Frames", frames);
#endif
}
