/*
 * Scans text for tags, without a parser, to find where an answer ends and whether it can belong to
 * a request. AnswerEnd is asked again as pieces arrive: it learns the closing tag once the opening
 * tag is whole, then looks for it. AnswerPairing keeps the request's kind and id from construction
 * and compares them with the first element of an answer already read.
 */
#include "client/transport/answer_framing.h"

#include "client/base/response_element_reader.h"

namespace ZVK::Platform {
namespace {

constexpr size_t kMaxElementNameLength = 256;
constexpr char kRequestSuffix[] = "Request";
constexpr char kResponseSuffix[] = "Response";

bool IsElementNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == '.' || c == ':';
}

// The length of the run of name characters that starts at `from`.
size_t NameLength(const std::string& text, size_t from) {
  size_t length = 0;
  while (from + length < text.size() && IsElementNameCharacter(text[from + length])) ++length;
  return length;
}

// The kind that `name` names with `suffix` ("Pay" for "PayRequest"), or
// empty when it does not end in the suffix after at least one character.
std::string KindOf(const std::string& name, const std::string& suffix) {
  if (name.size() <= suffix.size()) return std::string();
  if (name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) return std::string();
  return name.substr(0, name.size() - suffix.size());
}

}  // namespace

std::string OuterElementName(const std::string& document) {
  if (document.empty() || document[0] != '<') return std::string();
  const size_t length = NameLength(document, 1);
  // For "<Pay>" the length is 3 and index 4 must hold '>', so a tag with a space or attributes
  // gives no name. The size test comes first to keep that index inside the text.
  if (length == 0 || length > kMaxElementNameLength || 1 + length >= document.size() ||
      document[1 + length] != '>') {
    return std::string();
  }
  return document.substr(1, length);
}

std::size_t OuterElementEnd(const std::string& document) {
  const std::string name = OuterElementName(document);
  if (name.empty()) return std::string::npos;
  const std::string closing = "</" + name + ">";
  const size_t found = document.find(closing, name.size() + 2);
  return found == std::string::npos ? found : found + closing.size();
}

bool AnswerEnd::Complete(const std::string& answer) {
  if (!closing_.empty()) {
    const size_t found = answer.find(closing_, searchFrom_);
    if (found != std::string::npos) return true;
    // The closing tag may be split between pieces, so the next search steps back by one less than
    // its length: with the 14 characters of "</PayResponse>" and 100 bytes read, it resumes at 87.
    searchFrom_ = answer.size() >= closing_.size() ? answer.size() - closing_.size() + 1 : 0;
    return false;
  }
  if (answer.empty() || answer[0] != '<') return true;
  const size_t length = NameLength(answer, 1);
  // Tested before the wait below, so an endless run of name characters ends the answer instead of
  // holding it open.
  if (length > kMaxElementNameLength) return true;
  if (1 + length == answer.size()) return false;              // the opening tag is still arriving
  if (length == 0 || answer[1 + length] != '>') return true;  // no element
  closing_ = "</" + answer.substr(1, length) + ">";
  searchFrom_ = length + 2;
  // Recurses once at most, since closing_ is now set; the closing tag may have come in the same
  // piece.
  return Complete(answer);
}

AnswerPairing::AnswerPairing(const std::string& request) {
  const std::string name = OuterElementName(request);
  const std::string kind = KindOf(name, kRequestSuffix);
  if (kind.empty()) return;
  requestName_ = name;
  expectedAnswer_ = kind + kResponseSuffix;
  // Request texts never hold markup (request_documents.h), so the element's
  // text is exactly what the game passed.
  if (name == "PayRequest") requestId_ = GetElementText(request.c_str(), "RequestId");
}

std::string AnswerPairing::Mismatch(const std::string& answer) const {
  if (requestName_.empty()) return std::string();
  const std::string name = OuterElementName(answer);
  if (!KindOf(name, kResponseSuffix).empty() && name != expectedAnswer_) {
    return "its outer element " + name + " answers another request than " + requestName_;
  }
  if (requestId_.empty()) return std::string();
  // One read may also hold the start of the next answer, whose RequestId must not be compared
  // here.
  const size_t end = OuterElementEnd(answer);
  const std::string first = end == std::string::npos ? answer : answer.substr(0, end);
  const std::string answeredId = GetElementText(first.c_str(), "RequestId");
  if (!answeredId.empty() && answeredId != requestId_) {
    return "its RequestId \"" + answeredId + "\" is not the purchase's \"" + requestId_ + "\"";
  }
  return std::string();
}

}  // namespace ZVK::Platform
