// Bytes from outside (a game's requests, file names, lines of a user's file)
// shown to a person safely: on one line, with nothing that a terminal would
// take as a command.
//
// Thread-safe: pure functions.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ZVK::Tools {

// `bytes` as printable text: printable ASCII and well-formed UTF-8 stay as
// they are; a backslash becomes "\\"; tab, line feed and carriage return
// become "\t", "\n" and "\r"; every other byte (the other control bytes,
// DEL, the C1 controls U+0080 to U+009F, and bytes that are not part of
// well-formed UTF-8) becomes "\xHH". So no byte can move the cursor or
// rewrite the terminal, the text is one line, and different bytes give
// different texts.
std::string PrintableText(std::string_view bytes);

// True when PrintableText(bytes) would be `bytes` itself.
bool IsPrintableText(std::string_view bytes);

// `bytes` as one field of a line, such as a file name at the end of a line
// of output: as they are when PrintableText leaves them alone but for
// backslashes (a Windows path stays readable) and they do not begin with
// '"'; otherwise in double quotes, with '"' written as \" and the rest as
// PrintableText writes it. So every field is one line, and a quoted field
// tells the bytes apart exactly.
std::string LineField(std::string_view bytes);

// Two lines that show where byte `offset` of `text` stands: the line that
// holds it (as printable text, cut to about 80 characters around the
// offset, "..." marking a cut) and under it a caret at the offset's
// character, each ending in '\n'. An offset at or past the end points just
// behind the last character of the last line.
std::string LineWithCaret(const std::string& text, std::size_t offset);

}  // namespace ZVK::Tools
