// A set given as its folder, and files dropped together: the set's files
// found by their first bytes, as core/set_folder.h has the rule.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "core/outcome.h"
#include "files/output_file.h"

namespace carcolor {

// True when `path` names a folder; a file of another kind.
bool IsFolder(const std::string& path);
bool IsFile(const std::string& path);

// The paths of the set's three files in the folder `folder`, in kSetKinds'
// order, or why it holds none. Hidden files, colors.txt and the run's other
// files (`others`: its outputs, its changes) do not count. Messages name
// the folder and its files in `style`.
std::variant<std::array<std::string, 3>, Outcome> SetInFolder(const std::string& folder,
                                                              std::span<const std::string> others, NameStyle style);

// What was dropped: one folder, and the set in it; or files, each placed by
// its first bytes, a kind without a file empty. Or why it is not a set.
std::variant<std::array<std::optional<std::string>, 3>, Outcome> PlaceDropped(std::span<const std::string> paths,
                                                                              std::span<const std::string> others,
                                                                              NameStyle style);

}  // namespace carcolor
