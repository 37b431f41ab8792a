/*
 * Reads the token text and then cuts the account list into entries, parsing each entry on its own
 * so that one account's fields cannot come from another.
 */
#include "client/results/ember_access_token.h"

#include "client/base/enumeration_names.h"
#include "client/base/response_element_reader.h"

namespace ZVK::Platform {

bool EmberAccessToken::Parse(const char* answer) {
  ParseResponseBase(answer);
  tokenString = ReadString(answer, accessTokenElement);
  const std::string list = GetElementText(answer, accountsElement);
  // The closing bracket is part of the search text, so "<AccountType>" inside an entry is not
  // mistaken for "<Account>".
  const std::string opening = std::string("<") + accountElement + ">";
  const std::string closing = std::string("</") + accountElement + ">";
  // Each "<Account>" and the first "</Account>" after it make one account;
  // the list ends when no further complete element follows.
  size_t position = 0;
  for (;;) {
    const size_t open = list.find(opening, position);
    if (open == std::string::npos) break;
    const size_t close = list.find(closing, open + opening.size());
    if (close == std::string::npos) break;
    // For "<Account>x</Account>", open is 0 and close is 10, so this takes 1 character from offset
    // 9; position then becomes 20.
    const std::string entry = list.substr(open + opening.size(), close - open - opening.size());
    EmberAccount account;
    account.type = EmberAccountTypeFromName(ReadString(entry.c_str(), accountTypeElement));
    account.id = ReadString(entry.c_str(), idElement);
    account.accessToken = ReadString(entry.c_str(), accessTokenElement);
    // Appends without clearing first, so Parse expects a fresh record.
    accounts.push_back(std::move(account));
    position = close + closing.size();
  }
  return true;
}

}  // namespace ZVK::Platform
