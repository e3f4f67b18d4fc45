/*
 * Finds the three files of a set by their first bytes, either inside a folder or among paths
 * dropped together. Both ways gather the candidates into a Heads, pass its files to the rule in
 * core/set_folder.h, and turn the indices that come back into paths again. A folder dropped alone
 * takes the folder way. Failures are returned as an Outcome in the variant, with names put through
 * the caller's style.
 */
#include "files/set_folder.h"

#include <algorithm>
#include <vector>

#include "core/set_folder.h"
#include "platform/file_io.h"
#include "platform/program_path.h"

namespace carcolor {
namespace {

// The first bytes of a regular file; none where it cannot be read, or where
// reading would take them from a pipe's reader.
std::vector<std::uint8_t> HeadOf(const std::string& path) {
  if (platform::KindOf(path) != platform::PathKind::File) return {};
  platform::File file(platform::OpenForReading(path));
  std::vector<std::uint8_t> head(kHeadSize);
  // A file that did not open counts as a failed read, -1, which ends as an empty head. A read of
  // 10 bytes cuts the head to 10, so no zero padding reaches the rule.
  const std::int32_t read = file.IsOpen() ? platform::Read(file.Handle(), std::as_writable_bytes(std::span(head))) : -1;
  head.resize(static_cast<std::size_t>(std::max(read, 0)));
  return head;
}

// Files with their first bytes, for the rule.
struct Heads {
  explicit Heads(std::vector<std::string> file_paths) : paths(std::move(file_paths)) {
    for (const std::string& path : paths) bytes.push_back(HeadOf(path));
    // Filled last, when paths and bytes no longer grow, as growth could move the strings its
    // entries look into. Index i means the same file in all three vectors.
    for (std::size_t i = 0; i < paths.size(); ++i) files.push_back({platform::FileNameOf(paths[i]), bytes[i]});
  }
  Heads(const Heads&) = delete;  // its files look into its paths and bytes
  Heads& operator=(const Heads&) = delete;
  std::vector<std::string> Shown(NameStyle style) const {
    std::vector<std::string> shown;
    for (const FileHead& file : files) shown.push_back(style(file.name));
    return shown;
  }
  std::vector<std::string> paths;
  std::vector<std::vector<std::uint8_t>> bytes;
  std::vector<FileHead> files;
};

}  // namespace

bool IsFolder(const std::string& path) {
  return platform::KindOf(path) == platform::PathKind::Folder;
}

// Kind Other passes as a file here, although HeadOf reads nothing from it.
bool IsFile(const std::string& path) {
  const platform::PathKind kind = platform::KindOf(path);
  return kind == platform::PathKind::File || kind == platform::PathKind::Other;
}

std::variant<std::array<std::string, 3>, Outcome> SetInFolder(const std::string& folder,
                                                              std::span<const std::string> others, NameStyle style) {
  auto listed = platform::FilesInFolder(folder);
  if (!listed) return FileFailure(Failure::Open, style(folder), platform::LastFailureReason());
  // Compared by identity and not by path, so another spelling of the same file is still set aside.
  // A path without an identity excludes nothing.
  std::vector<platform::FileIdentity> other_files;
  for (const std::string& other : others)
    if (const auto identity = platform::IdentityOfPath(other)) other_files.push_back(*identity);
  // In the order of their names, so that a message lists them alike on every system.
  std::sort(listed->begin(), listed->end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  std::vector<std::string> candidates;
  for (const platform::FolderFile& file : *listed) {
    if (file.hidden || !CountsInFolder(file.name)) continue;
    std::string path = platform::InFolder(folder, file.name);
    const auto identity = platform::IdentityOfPath(path);
    if (identity && std::any_of(other_files.begin(), other_files.end(),
                                [&](const auto& other) { return platform::SameFile(other, *identity); }))
      continue;
    candidates.push_back(std::move(path));
  }
  const Heads heads(std::move(candidates));
  const auto picked = PickSetInFolder(heads.files);
  if (const auto* not_a_set = std::get_if<NotASet>(&picked))
    return NotASetFailure(style(folder), *not_a_set, heads.Shown(style));
  // Indices into heads, one for each kind: 2, 0, 3 returns the third, first and fourth candidate.
  const auto& index = std::get<std::array<std::size_t, 3>>(picked);
  return std::array{heads.paths[index[0]], heads.paths[index[1]], heads.paths[index[2]]};
}

std::variant<std::array<std::optional<std::string>, 3>, Outcome> PlaceDropped(std::span<const std::string> paths,
                                                                              std::span<const std::string> others,
                                                                              NameStyle style) {
  const auto folder = std::find_if(paths.begin(), paths.end(), IsFolder);
  if (folder != paths.end()) {
    // A folder must come alone: a second folder or a file beside it is refused, and the message
    // names the first folder found.
    if (paths.size() > 1) return DroppedFolderFailure(style(*folder));
    auto found = SetInFolder(*folder, others, style);
    if (auto* failed = std::get_if<Outcome>(&found)) return std::move(*failed);
    std::array<std::optional<std::string>, 3> places;
    for (std::size_t k = 0; k < places.size(); ++k) places[k] = std::get<std::array<std::string, 3>>(found)[k];
    return places;
  }
  // Dropped files are taken as given; `others` plays no part on this way.
  const Heads heads(std::vector<std::string>(paths.begin(), paths.end()));
  const auto placed = PlaceDroppedFiles(heads.files);
  if (const auto* not_a_set = std::get_if<NotASet>(&placed))
    return NotASetFailure(std::nullopt, *not_a_set, heads.Shown(style));
  std::array<std::optional<std::string>, 3> places;
  // Indices of 1, none, 0 fill the first and third place and leave the second empty.
  for (std::size_t k = 0; k < places.size(); ++k)
    if (const auto index = std::get<std::array<std::optional<std::size_t>, 3>>(placed)[k])
      places[k] = heads.paths[*index];
  return places;
}

}  // namespace carcolor
