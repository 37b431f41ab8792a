#include "client/transport/request_documents.h"

#include <locale>
#include <sstream>
#include <string>

#include "client/context/context.h"
#include "client/context/enumeration_names.h"
#include "client/transport/named_pipe_request.h"

namespace ZVK::Platform {
namespace {

constexpr std::int32_t kAccessTokenMessage = 1;

// A document under construction: a text stream with the classic number
// format, whatever the game's global locale is.
class Document {
 public:
  explicit Document(const char* root) : root_(root) {
    out_.imbue(std::locale::classic());
    out_ << '<' << root_ << '>';
  }

  Document& Element(const char* name, const std::string& value) {
    out_ << '<' << name << '>' << value << "</" << name << '>';
    return *this;
  }

  // "AppId", written when the context's app id is not 0.
  Document& AppId() {
    const std::uint64_t appId = Context::Get().appId();
    if (appId != 0) {
      out_ << "<AppId>" << appId << "</AppId>";
    }
    return *this;
  }

  std::string Finish() {
    out_ << "</" << root_ << '>';
    return out_.str();
  }

 private:
  const char* root_;
  std::ostringstream out_;
};

}  // namespace

std::unique_ptr<Request> BuildLoginRequest(const std::vector<std::int32_t>& scopes) {
  Document document("LoginRequest");
  document.AppId();
  std::string permissions;
  for (size_t i = 0; i < scopes.size(); ++i) {
    permissions += LoginScopeName(scopes[i]);
    if (i + 1 < scopes.size()) permissions += ',';
  }
  document.Element("Permissions", permissions);
  return MakeNamedPipeRequest(kAccessTokenMessage, document.Finish());
}

}  // namespace ZVK::Platform
