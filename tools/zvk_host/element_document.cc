#include "tools/zvk_host/element_document.h"

namespace ZVK::Host {
namespace {

// The end of the element called `name` whose opening tag ends just before
// `from`: the position after its matching closing tag, or npos.
size_t MatchingClose(const std::string& text, const std::string& name, size_t from) {
  const std::string open = "<" + name + ">";
  const std::string close = "</" + name + ">";
  int depth = 1;
  size_t at = from;
  while (depth > 0) {
    const size_t nextClose = text.find(close, at);
    if (nextClose == std::string::npos) return std::string::npos;
    const size_t nextOpen = text.find(open, at);
    if (nextOpen != std::string::npos && nextOpen < nextClose) {
      ++depth;
      at = nextOpen + open.size();
    } else {
      --depth;
      at = nextClose + close.size();
    }
  }
  return at;
}

}  // namespace

bool IsWritableElementName(const std::string& name) {
  return !name.empty() && name.find_first_of("<>/ \t\r\n") == std::string::npos;
}

std::optional<Elements> ParseElements(const std::string& text) {
  Elements elements;
  size_t at = 0;
  while (at < text.size()) {
    if (text[at] != '<') return std::nullopt;
    const size_t nameEnd = text.find('>', at);
    if (nameEnd == std::string::npos) return std::nullopt;
    const std::string name = text.substr(at + 1, nameEnd - at - 1);
    if (!IsWritableElementName(name)) return std::nullopt;
    const size_t end = MatchingClose(text, name, nameEnd + 1);
    if (end == std::string::npos) return std::nullopt;
    const size_t valueEnd = end - name.size() - 3;
    elements.push_back({name, text.substr(nameEnd + 1, valueEnd - nameEnd - 1)});
    at = end;
  }
  return elements;
}

std::optional<Elements> ParseDocumentChildren(const std::string& document) {
  const auto outer = ParseElements(document);
  if (!outer || outer->size() != 1) return std::nullopt;
  return ParseElements(outer->front().value);
}

std::string WriteDocument(const std::string& outer, const Elements& elements) {
  std::string document = "<" + outer + ">";
  for (const Element& element : elements) {
    document += "<" + element.name + ">" + element.value + "</" + element.name + ">";
  }
  return document + "</" + outer + ">";
}

std::optional<std::string> FindValue(const Elements& elements, const std::string& name) {
  for (const Element& element : elements) {
    if (element.name == name) return element.value;
  }
  return std::nullopt;
}

}  // namespace ZVK::Host
