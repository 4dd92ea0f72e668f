// A server's service description, read from the XML document it hands out: the library and the
// services it offers, as far as a client needs them.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "runtime/class_info.h"

namespace rpc {

class TStream;

class TRODLLibrary : public TObject {
  RPC_CLASS(TRODLLibrary)
public:
  std::string Name;
  std::vector<std::string> Services;
};

class TXMLToRODL : public TObject {
  RPC_CLASS(TXMLToRODL)
public:
  // Reads the document from the stream's start; raises EROException "Invalid service
  // description" when it holds no <service-description> element.
  std::unique_ptr<TRODLLibrary> Read(TStream& aStream) const;
};

}  // namespace rpc
