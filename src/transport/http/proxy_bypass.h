// Whether a host is on a proxy bypass list, read as libcurl reads the no_proxy variable. It
// decides which engine takes a request, so it answers yes only when sure: a host it cannot place
// goes to libcurl, which applies the list itself.
#pragma once
#include <string_view>

namespace rpc {

// list: names and addresses separated by commas or blanks; "*" alone bypasses every host. A name
// matches itself and every name under it ("example.com" and ".example.com" both match
// "a.example.com"); an address matches itself. Case does not count, nor a final dot of the host.
bool proxy_bypassed(std::string_view host, std::string_view list);

// Whether `host` is the name `domain` or a name under it, case ignored: the rule by which a list
// entry matches, and by which "localhost" covers "a.localhost".
bool host_in_domain(std::string_view host, std::string_view domain);

}  // namespace rpc
