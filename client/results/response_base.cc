/*
 * Fills the cancelled flag and error text, which a record's Parse reads before its own fields.
 */
#include "client/results/response_base.h"

#include "client/base/response_element_reader.h"

namespace ZVK::Platform {

void ResponseBase::ParseResponseBase(const char* answer) {
  cancelled = ReadBool(answer, cancelledElement);
  error = ReadString(answer, errorElement);
}

}  // namespace ZVK::Platform
