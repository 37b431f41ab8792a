// The paths of a manifest: relative, UTF-8, '/' between folders, and safe to
// write under a target folder on every system the kit serves.
//
// A path is refused when it is empty or longer than kMaxPathBytes, not
// UTF-8, holds a control character (C0, DEL or C1), begins with '/', holds '\' or ':'
// (separators, drives and streams on Windows), has an empty, "." or ".."
// component, a component that ends in '.' or ' ' (Windows drops those, so
// "a." would be "a"), or ends in kPartSuffix (the tool's own partial
// files). A set of paths is refused when two are equal, or equal once
// letters are folded to one case as Windows folds them, or when one path is
// a folder of another ("a" and "a/b").
//
// Thread rule: pure functions.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ZVK::Update {

inline constexpr std::size_t kMaxPathBytes = 4096;

// The name a new file is written under beside its final name, until it is
// whole and verified.
inline constexpr char kPartSuffix[] = ".zvk-update-part";

// Empty when `path` is a valid manifest path, else what is wrong with it
// (for a message that names the path).
std::string PathFault(std::string_view path);

// `path` with every letter of ASCII, Latin-1, Latin Extended-A, Greek and
// Cyrillic in one case: two names that Windows takes for one fold to the
// same text (for those scripts).
std::string FoldedPath(std::string_view path);

// Empty when the set of valid `paths` has no two that would be the same
// file or a file and its folder, else what is wrong.
std::string PathSetFault(const std::vector<std::string>& paths);

// Whether `text` ends in `end` (a partial file's name in kPartSuffix, say).
bool EndsWith(std::string_view text, std::string_view end);

// A path for a message, in single quotes: as printable text (a refused
// path may hold any bytes, terminal controls among them), cut to its first
// 200 bytes with "..." after a cut.
std::string QuotedPath(std::string_view path);

// A manifest path (or any UTF-8 text) as a file system path, and back.
std::filesystem::path FromUtf8(std::string_view text);
std::string ToUtf8(const std::filesystem::path& path);

// `root` joined with the manifest path `relative`.
std::filesystem::path Under(const std::filesystem::path& root, std::string_view relative);

}  // namespace ZVK::Update
