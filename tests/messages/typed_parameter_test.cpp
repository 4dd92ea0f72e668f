/*
 * Checks the typed forms of message parameter Write and Read. A structure written from its object
 * gives the same bytes as the descriptor form, and structures, arrays with nil elements, and raw,
 * owning and nil pointers are read back on the server side, while a binary read into an unrelated
 * stream class is refused. RoundTrip writes parameters into a client message, serializes it into a
 * stream and has a server message read that stream back.
 */
#include "messages/typed_parameter.h"

#include <gtest/gtest.h>

#include "core/errors.h"
#include "messages/bin_message.h"
#include "serialization/complex_types.h"
#include "support/expect_raises.h"

namespace rpc::test {

namespace {

class TClip : public TROComplexType {
  RPC_CLASS(TClip)
public:
  std::string Name;
  std::int32_t Frames = 0;
};

class TClipArray : public TROObjectArray<TClip> {
  RPC_CLASS(TClipArray)
};

class TFrameArray : public TROArrayOf<std::int32_t> {
  RPC_CLASS(TFrameArray)
};

// Lists TClip's two properties, Name then Frames.
const TClass& TClip::StaticClass() {
  static const TClass info{"TClip", &TROComplexType::StaticClass(), &make_instance<TClip>,
                           {property("Name", &TClip::Name), property("Frames", &TClip::Frames)}};
  return info;
}

const TClass& TClipArray::StaticClass() {
  static const TClass info{"TClipArray", &TROArray::StaticClass(), &make_instance<TClipArray>};
  return info;
}

const TClass& TFrameArray::StaticClass() {
  static const TClass info{"TFrameArray", &TROArray::StaticClass(), &make_instance<TFrameArray>};
  return info;
}

std::unique_ptr<TClip> clip(std::string name, std::int32_t frames) {
  auto made = std::make_unique<TClip>();
  made->Name = std::move(name);
  made->Frames = frames;
  return made;
}

// A client message, filled by `write`, as the server side reads it.
class RoundTrip {
public:
  // TClip stays registered as a complex type for the life of the trip and is unregistered when the
  // trip ends.
  RoundTrip() { RegisterComplexTypeClass(TClip::StaticClass()); }
  ~RoundTrip() { UnregisterComplexTypeClass(TClip::StaticClass()); }

  template <class F>
  TROBinMessage& through(F&& write) {
    // Each call starts the client over with the same service and operation names, so two trips
    // that write equal parameters give equal bytes.
    m_client.Initialize(nullptr, "Library", "Store");
    write(m_client);
    m_client.Finalize();
    // A fresh stream per call replaces the last one, so bytes() shows only the most recent
    // request.
    m_request = std::make_unique<TMemoryStream>();
    m_client.WriteToStream(*m_request);
    m_server.ReadFromStream(*m_request);
    return m_server;
  }
  std::string bytes() const { return m_request->ToString(); }

private:
  TROBinMessage m_client;
  std::unique_ptr<TMemoryStream> m_request;  // the server reads its parameters from it
  TROBinMessage m_server;
};

}  // namespace

TEST(TypedParameter, StructureGoesAsTheDescriptorFormDoes) {
  RoundTrip trip;
  const auto sent = clip("Opener", 250);
  trip.through([&](TROMessage& m) {
    TObject* object = sent.get();
    // The descriptor form passes the type info, the address of an object pointer and attributes 0.
    m.Write("Clip", &TClip::StaticClass().TypeInfo(), &object, 0);
  });
  const std::string expected = trip.bytes();

  // The second call reuses the same server message, which now holds the typed form's parameters.
  TROMessage& server = trip.through([&](TROMessage& m) { m.Write("Clip", *sent); });
  EXPECT_EQ(trip.bytes(), expected);
  // Preset to a stale clip, so the checks below only pass on values the read put there.
  std::unique_ptr<TClip> received = clip("stale", 1);
  server.Read("Clip", received);
  ASSERT_TRUE(received);
  EXPECT_EQ(received->Name, "Opener");
  EXPECT_EQ(received->Frames, 250);
}

TEST(TypedParameter, ArraysOfStructuresAndOfIntegers) {
  RoundTrip trip;
  TClipArray clips;
  clips.Resize(3);
  clips.Set(0, clip("a", 1));
  clips.Set(2, clip("c", 3));  // element 1 stays nil
  TFrameArray frames;
  frames.Resize(4);
  // Stores 0, -1000, -2000 and -3000, so negative integers are covered.
  for (std::int32_t i = 0; i < 4; ++i) frames[i] = -i * 1000;

  TROMessage& server = trip.through([&](TROMessage& m) {
    m.Write("Clips", clips);
    m.Write("Frames", frames);
  });
  std::unique_ptr<TClipArray> read_clips;
  std::unique_ptr<TFrameArray> read_frames;
  server.Read("Clips", read_clips);
  server.Read("Frames", read_frames);
  ASSERT_TRUE(read_clips && read_frames);
  ASSERT_EQ(read_clips->Count(), 3);
  EXPECT_EQ((*read_clips)[0]->Name, "a");
  // The nil element written at index 1 comes back as nil.
  EXPECT_EQ((*read_clips)[1], nullptr);
  EXPECT_EQ((*read_clips)[2]->Frames, 3);
  ASSERT_EQ(read_frames->Count(), 4);
  for (std::int32_t i = 0; i < 4; ++i) EXPECT_EQ((*read_frames)[i], -i * 1000);
}

TEST(TypedParameter, PointerForms) {
  RoundTrip trip;
  const auto owned = clip("owned", 7);
  const TClip* const raw = owned.get();
  const TClip* const nil = nullptr;
  TROMessage& server = trip.through([&](TROMessage& m) {
    m.Write("Raw", raw);
    m.Write("Owned", owned);
    m.Write("Nil", nil);
    m.Write("NilOwned", std::unique_ptr<TClip>());
  });

  TClip* read_raw = nullptr;
  server.Read("Raw", read_raw);
  const std::unique_ptr<TClip> adopted(read_raw);  // the caller owns what a raw read makes
  ASSERT_TRUE(adopted);
  EXPECT_EQ(adopted->Name, "owned");
  std::unique_ptr<TClip> read_owned;
  server.Read("Owned", read_owned);
  ASSERT_TRUE(read_owned);
  EXPECT_EQ(read_owned->Frames, 7);
  // Pointing read_nil at a live clip first shows that reading a nil parameter sets it to nullptr
  // instead of leaving it unchanged.
  TClip* read_nil = read_owned.get();
  server.Read("Nil", read_nil);
  EXPECT_EQ(read_nil, nullptr);
  server.Read("NilOwned", read_owned);  // nil empties the std::unique_ptr and frees what it held
  EXPECT_EQ(read_owned, nullptr);
}

TEST(TypedParameter, BinaryOfAnotherClassIsRefusedAndFreed) {
  RoundTrip trip;
  TROBinaryMemoryStream blob(std::string("bytes"));
  TROMessage& server = trip.through([&](TROMessage& m) { m.Write("Blob", blob); });
  // Read needs a TFileStream or a descendant; the stored TROBinaryMemoryStream is neither, so the
  // read raises and leaves the pointer empty.
  std::unique_ptr<TFileStream> file;
  expect_raises<EROException>(
      [&] { server.Read("Blob", file); },
      "Unexpected class found in stream; class \"TROBinaryMemoryStream\" does not descend from \"TFileStream\".");
  EXPECT_EQ(file, nullptr);
}

}  // namespace rpc::test
