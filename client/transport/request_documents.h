// The request documents the library writes to the platform host, one builder
// per document. Each builds the whole document on the calling thread and
// returns it as a NamedPipeRequest tagged with the message type of its
// answer; nothing of the caller's arguments is kept.
//
// Document syntax: one outer element whose name ends in "Request", holding
// child elements "<Name>value</Name>" in a fixed order; no declaration,
// attributes, white space or escaping. Values are the caller's bytes as they
// are.
//
// Every builder throws ZVKPlatformException before initialisation.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "client/requests/request.h"

namespace ZVK::Platform {

// "LoginRequest": "AppId", then "Permissions" with the scope names in the
// order given, separated by ",". Message type 1.
std::unique_ptr<Request> BuildLoginRequest(const std::vector<std::int32_t>& scopes);

}  // namespace ZVK::Platform
