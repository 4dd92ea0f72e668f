// The message interfaces that proxies and channels use, and the parameter attributes.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "messages/typed_parameter.h"
#include "runtime/guid.h"
#include "runtime/ref_counted.h"
#include "runtime/type_info.h"

namespace rpc {

class Exception;
class IROTransport;
class TStream;

enum TParamAttribute : std::uint8_t { paIsDateTime, paIsArrayElement };
// A set of TParamAttribute: bit (1 << attribute).
using TParamAttributes = std::uint8_t;

class IROMessage : public virtual IInterface {
public:
  static constexpr std::string_view IID = "{092FB8BE-5FC4-48CB-BB50-623465168B98}";
  virtual void Initialize(IROTransport* aTransport, const std::string& anInterfaceName,
                          const std::string& aMessageName) = 0;
  virtual void Initialize(IROTransport* aTransport, const std::string& aLibraryName,
                          const std::string& anInterfaceName, const std::string& aMessageName) = 0;
  virtual void Finalize() = 0;
  virtual TGUID GetClientID() const = 0;
  virtual void SetClientID(const TGUID& aClientID) = 0;
  // `Ptr` addresses the value as the serializer expects it (see serializer.h).
  virtual void Write(std::string_view aName, const TTypeInfo* aTypeInfo, const void* Ptr,
                     TParamAttributes Attributes) = 0;
  virtual void Read(std::string_view aName, const TTypeInfo* aTypeInfo, void* Ptr, TParamAttributes Attributes) = 0;
  virtual std::string GetInterfaceName() const = 0;
  virtual std::string GetMessageName() const = 0;
  virtual void SetInterfaceName(const std::string& aName) = 0;
  virtual void SetMessageName(const std::string& aName) = 0;
  virtual void WriteToStream(TStream& aStream) = 0;
  virtual void ReadFromStream(TStream& aStream) = 0;
  virtual void WriteException(TStream& aStream, const Exception& E) = 0;

  // Typed forms: a plain value, or a structure, array or binary given as an object, a pointer
  // (nullptr travels as nil) or a std::unique_ptr.
  template <class T>
  void Write(std::string_view aName, const T& value, TParamAttributes Attributes = 0) {
    if constexpr (parameter::is_object<T>) {
      using C = parameter::object_class_t<T>;
      if constexpr (parameter::usable_class<C>()) {
        TObject* object = parameter::object_of(value);
        Write(aName, &C::StaticClass().TypeInfo(), &object, Attributes);
      }
    } else {
      Write(aName, type_info_of<T>(), &value, Attributes);
    }
  }
  // A structure, array or binary is read into a std::unique_ptr, which then holds the new object
  // (or nothing for nil), or into a raw pointer whose new object the caller owns; whatever the
  // raw pointer held before is left alone.
  template <class T>
  void Read(std::string_view aName, T& value, TParamAttributes Attributes = 0) {
    if constexpr (std::is_base_of_v<TObject, T>) {
      static_assert(!std::is_base_of_v<TObject, T>,
                    "a structure, array or binary is read into a std::unique_ptr<Name> (or a Name* that the "
                    "caller then owns): reading makes a new object");
    } else if constexpr (parameter::is_object<T>) {
      using C = parameter::object_class_t<T>;
      if constexpr (parameter::usable_class<C>()) {
        TObject* object = nullptr;
        Read(aName, &C::StaticClass().TypeInfo(), &object, Attributes);
        C* made = parameter::take_object<C>(object);
        if constexpr (std::is_pointer_v<T>) value = made;
        else value.reset(made);
      }
    } else {
      Read(aName, type_info_of<T>(), &value, Attributes);
    }
  }
};

class IROMessageCloneable : public virtual IInterface {
public:
  static constexpr std::string_view IID = "{4AA33660-25B7-4794-A978-CB791640475D}";
  virtual RefPtr<IROMessage> Clone() = 0;
};

class IROModuleInfo : public virtual IInterface {
public:
  static constexpr std::string_view IID = "{83ED3A44-DA4B-4F4E-884A-DDF5E726A2C1}";
  virtual void GetModuleInfo(TStream& aStream, IROTransport* aTransport, std::uint8_t& aFormat) = 0;
};

}  // namespace rpc
