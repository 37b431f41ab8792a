#include "tools/zvk_host/element_document.h"

#include <algorithm>
#include <string_view>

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
    // Only up to the close: a search to the end for every element would
    // cost a long document's length once per element.
    const size_t inside = std::string_view(text).substr(at, nextClose - at).find(open);
    if (inside != std::string_view::npos) {
      ++depth;
      at += inside + open.size();
    } else {
      --depth;
      at = nextClose + close.size();
    }
  }
  return at;
}

}  // namespace

std::size_t ElementDepth(const std::string& text) {
  std::size_t depth = 0;
  std::size_t deepest = 0;
  for (size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1)) {
    // A '<' before the next '>' starts the next tag, if any: each byte is
    // looked at once.
    const size_t end = text.find_first_of("<>", at + 1);
    if (end == std::string::npos) break;
    if (text[end] == '<') {
      at = end - 1;
      continue;
    }
    const bool closing = end > at + 1 && text[at + 1] == '/';
    const std::string name = text.substr(at + (closing ? 2 : 1), end - at - (closing ? 2 : 1));
    if (!IsWritableElementName(name)) continue;
    if (closing) {
      if (depth > 0) --depth;
    } else {
      deepest = std::max(deepest, ++depth);
    }
    at = end;
  }
  return deepest;
}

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
