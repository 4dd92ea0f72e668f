// The run-time's error base and the class library's own errors. Every error knows its class
// (which the unhandled-error path prints) and can raise a copy of itself with its dynamic type.
#pragma once
#include <exception>
#include <string>

#include "runtime/class_info.h"
#include "runtime/format.h"

namespace rpc {

class Exception : public TObject, public std::exception {
  RPC_CLASS(Exception)
public:
  Exception() = default;
  explicit Exception(std::string message) : m_message(std::move(message)) {}
  Exception(std::string_view templ, std::initializer_list<FormatArg> args)
      : m_message(format(templ, args)) {}

  const std::string& Message() const { return m_message; }
  void SetMessage(std::string message) { m_message = std::move(message); }
  const char* what() const noexcept override { return m_message.c_str(); }

  // Throws a copy of this object as its most derived class.
  [[noreturn]] void Raise() const {
    throw_self();
    std::terminate();  // not reached: throw_self always throws
  }

protected:
  virtual void throw_self() const { throw *this; }

private:
  std::string m_message;
};

}  // namespace rpc

// Declares an error class that adds nothing to its parent but its name. Errors carry type
// information with no published property, so the serializer can frame them as objects.
#define RPC_EXCEPTION(Self, Parent)                                                  \
  class Self : public Parent {                                                       \
  public:                                                                            \
    using Parent::Parent;                                                            \
    Self() = default;                                                                \
    static const ::rpc::TClass& StaticClass() {                                      \
      static const ::rpc::TClass info{#Self, &Parent::StaticClass(),                 \
                                      &::rpc::make_instance<Self>};                  \
      return info;                                                                   \
    }                                                                                \
    const ::rpc::TClass& ClassType() const override { return StaticClass(); }        \
                                                                                     \
  protected:                                                                         \
    void throw_self() const override { throw *this; }                                \
  }

namespace rpc {

RPC_EXCEPTION(EAbstractError, Exception);
// The silent abort: raised where an operation is given up on purpose, e.g. a refused dialog.
RPC_EXCEPTION(EAbort, Exception);
RPC_EXCEPTION(EConvertError, Exception);
RPC_EXCEPTION(EStreamError, Exception);
RPC_EXCEPTION(EReadError, EStreamError);
RPC_EXCEPTION(EWriteError, EStreamError);
RPC_EXCEPTION(EFOpenError, EStreamError);
RPC_EXCEPTION(EFCreateError, EStreamError);
RPC_EXCEPTION(EResNotFound, Exception);
RPC_EXCEPTION(EOSError, Exception);

// The class library's texts.
namespace rtl_texts {
inline constexpr std::string_view read_error = "Stream read error";
inline constexpr std::string_view write_error = "Stream write error";
inline constexpr std::string_view operation_aborted = "Operation aborted";
inline constexpr std::string_view assign_error = "Cannot assign a %s to a %s";
inline constexpr std::string_view resource_not_found = "Resource %s not found";
inline constexpr std::string_view file_open_error = "Cannot open file \"%s\". %s";
inline constexpr std::string_view file_create_error = "Cannot create file \"%s\". %s";
inline constexpr std::string_view os_error = "System Error.  Code: %d.\r\n%s";
inline constexpr std::string_view unknown_os_error = "A call to an OS function failed";
}  // namespace rtl_texts

// The silent abort with its usual text.
[[noreturn]] void Abort();

}  // namespace rpc
