// How answers are told apart on the pipe, which carries no lengths and no
// request numbers: where an answer ends (AnswerEnd), and whether it can be
// the waiting request's (AnswerPairing).
//
// An element name is 1 to 256 letters, digits, '_', '-', '.' and ':'.
//
// Thread rule: AnswerPairing is immutable after construction and may be used
// from any thread; an AnswerEnd belongs to one exchange.
#pragma once

#include <cstddef>
#include <string>

namespace ZVK::Platform {

// The name of the outer element that `document` begins with ("<Name>"), or
// empty when it does not begin with one.
std::string OuterElementName(const std::string& document);

// Where the outer element that `document` begins with ends: just after its
// first "</Name>". std::string::npos when there is none.
std::size_t OuterElementEnd(const std::string& document);

// Whether an answer read so far is complete: it is, unless it begins with an
// element "<Name>" whose "</Name>" has not arrived (or with "<" and name
// characters only: the opening tag is still arriving). Looks at each byte a
// bounded number of times however many pieces the answer arrives in.
class AnswerEnd {
 public:
  // `answer` is what was read so far; it only ever grows between calls.
  bool Complete(const std::string& answer);

 private:
  std::string closing_;  // "</Name>" once the opening tag is known
  size_t searchFrom_ = 0;
};

// A host answers the document "XRequest" with "XResponse", and a purchase
// answer echoes the purchase's own "RequestId". An answer that names another
// request than the one waiting (a "LoginResponse" read for a "PayRequest",
// or a purchase answer whose RequestId is not the one sent, both not empty)
// belongs to another call: a second copy of an earlier answer, say. An
// answer that names nothing (its outer element does not end in "Response",
// or no RequestId on either side) may be anybody's and is taken.
class AnswerPairing {
 public:
  // For the request document `request` ("<XRequest>...</XRequest>").
  explicit AnswerPairing(const std::string& request);

  // Why `answer` cannot be this request's answer (the end of a sentence for
  // the log), or empty when it may be. Looks at its first outer element only.
  std::string Mismatch(const std::string& answer) const;

 private:
  std::string requestName_;     // "PayRequest"; empty when the request names no kind
  std::string expectedAnswer_;  // "PayResponse"
  std::string requestId_;       // a purchase's RequestId text, or empty
};

}  // namespace ZVK::Platform
