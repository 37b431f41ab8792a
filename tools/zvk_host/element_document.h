// Element documents as they travel on the platform pipe: "<Name>value</Name>"
// elements without attributes, white space or escaping, one outer element
// holding child elements in order.
//
// Thread-safe: pure functions.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace ZVK::Host {

struct Element {
  std::string name;
  std::string value;  // raw bytes; nested elements stay text, tags included
};
using Elements = std::vector<Element>;

// `text` read as elements standing back to back with nothing before, between
// or after them; nullopt when it is not that. An element nested in one of the
// same name is matched to its own closing tag. The empty text is no elements.
std::optional<Elements> ParseElements(const std::string& text);

// The children of the outer element of `document` when the whole document is
// "<Name>" children "</Name>"; nullopt otherwise.
std::optional<Elements> ParseDocumentChildren(const std::string& document);

// "<outer>" followed by every element and "</outer>".
std::string WriteDocument(const std::string& outer, const Elements& elements);

// The value of the first element called `name`, or nullopt.
std::optional<std::string> FindValue(const Elements& elements, const std::string& name);

// How deep the tags of `text` nest: each "<Name>" opens an element, each
// "</Name>" closes the latest; other '<' and '>' are text. 0 for no tags.
std::size_t ElementDepth(const std::string& text);

// True when `name` can stand in a tag: not empty, and no '<', '>', '/' or
// white space.
bool IsWritableElementName(const std::string& name);

}  // namespace ZVK::Host
