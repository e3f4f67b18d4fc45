#include "files/patch_file.h"

#include <random>

#include "core/comparison.h"
#include "files/input_file.h"
#include "files/load_set.h"
#include "platform/program_path.h"

namespace carcolor {
namespace {

// The folder part of `path`, up to and with its last separator; "." for
// none.
std::string FolderOf(const std::string& path) {
  const std::string folder = path.substr(0, path.size() - platform::FileNameOf(path).size());
  return folder.empty() ? "." : folder;
}

// Files written under temporary names beside the names they are to have,
// synced and closed, then all given their names at once; any not given its
// name is removed, and a folder made for them with it.
class StagedFiles {
 public:
  // Room for every file is kept from the start: once the folder is made,
  // nothing that could run out of memory stands between a file made and its
  // being known here to remove.
  StagedFiles(NameStyle style, std::size_t files) : style_(style) { staged_.reserve(files); }
  StagedFiles(const StagedFiles&) = delete;
  StagedFiles& operator=(const StagedFiles&) = delete;
  ~StagedFiles() {
    // Removing needs no memory on POSIX; where it does and there is none,
    // the rest is still tried.
    for (Staged& file : staged_) {
      file.file.Close();
      if (!file.named) NoThrow([&] { platform::RemoveFile(file.temporary); });
    }
    if (made_folder_ && !committed_) NoThrow([&] { platform::RemoveFolder(*made_folder_); });
  }

  // Makes `folder` if it is missing; its parent must be there.
  Outcome MakeFolder(const std::string& folder) {
    switch (platform::KindOf(folder)) {
      case platform::PathKind::Folder: return {};
      case platform::PathKind::File:
      case platform::PathKind::Other: return FileFailure(Failure::Create, style_(folder), "it is a file, not a folder");
      case platform::PathKind::Missing: break;
    }
    std::string made = folder;
    if (!platform::MakeFolder(folder))
      return FileFailure(Failure::Create, style_(folder), platform::LastFailureReason());
    made_folder_ = std::move(made);
    return {};
  }

  // Writes `bytes` under a temporary name beside `path`.
  Outcome Stage(const std::string& path, std::span<const std::uint8_t> bytes) {
    const std::string_view name = platform::FileNameOf(path);
    Staged file{"", path, FolderOf(path), platform::File(-1), false};
    const std::string_view folder(path.data(), path.size() - name.size());  // empty for the current folder
    for (int attempt = 0; attempt < 100 && !file.file.IsOpen(); ++attempt) {
      file.temporary =
          std::string(folder) + "." + std::string(name) + "." + std::to_string(random_() % 1'000'000'000) + ".part";
      file.file = platform::File(platform::CreateNew(file.temporary));
    }
    if (!file.file.IsOpen()) return FileFailure(Failure::Create, style_(path), platform::LastFailureReason());
    staged_.push_back(std::move(file));  // in the room kept: no allocation
    const std::int64_t written = platform::Write(staged_.back().file.Handle(), std::as_bytes(bytes));
    if (written < 0 || static_cast<std::size_t>(written) != bytes.size())
      return FileFailure(Failure::Write, style_(path), platform::LastFailureReason());
    return {};
  }

  // Syncs every file and closes it, then gives each its name. The files are
  // all written before the first is synced, so that the system writes them
  // to the disk together. Once the first has its name nothing allocates.
  Outcome Commit() {
    for (Staged& file : staged_) platform::StartSync(file.file.Handle());
    for (Staged& file : staged_)
      if (!platform::Sync(file.file.Handle()) || !file.file.Close())
        return FileFailure(Failure::Write, style_(file.path), platform::LastFailureReason());
    for (Staged& file : staged_) {
      if (!platform::Rename(file.temporary, file.path))
        return FileFailure(Failure::Write, style_(file.path), platform::LastFailureReason());
      file.named = true;
    }
    committed_ = true;
    for (std::size_t k = 0; k < staged_.size(); ++k) {
      bool synced_before = false;
      for (std::size_t other = 0; other < k; ++other) synced_before |= staged_[other].folder == staged_[k].folder;
      if (!synced_before) platform::SyncFolder(staged_[k].folder);
    }
    return {};
  }

 private:
  struct Staged {
    std::string temporary, path, folder;
    platform::File file;
    bool named;
  };
  template <class Call>
  static void NoThrow(Call&& call) noexcept {
    try {
      call();
    } catch (...) {
    }
  }

  NameStyle style_;
  std::random_device random_;
  std::vector<Staged> staged_;
  std::optional<std::string> made_folder_;
  bool committed_ = false;
};

PatchOutcome Failed(Outcome outcome) {
  PatchOutcome failed;
  static_cast<Outcome&>(failed) = std::move(outcome);
  return failed;
}

}  // namespace

PatchOutcome MakePatch(const PatchRequest& request) {
  LoadedSet target;
  if (Outcome failed = LoadSet(request.inputs, request.style, target); !failed.ok()) return Failed(std::move(failed));
  const std::string changes_name = request.changes == "-" ? "standard input" : request.style(request.changes);
  InputFile changes = LoadFile(request.changes, changes_name);
  if (!changes.ok()) return Failed(std::move(changes));
  const ByteReader changes_bytes = changes.image->view().reader();
  auto read = ReadComparison(*changes_bytes.Chars(0, changes.image->file_size()));
  if (const auto* wrong = std::get_if<std::string>(&read)) return Failed(NotAComparisonFailure(changes_name, *wrong));
  const Comparison& comparison = std::get<Comparison>(read);

  auto patched = PatchSet(target.set(), comparison, FileDataBlock);
  if (auto* failed = std::get_if<Outcome>(&patched)) return Failed(std::move(*failed));
  PatchedSet& set = std::get<PatchedSet>(patched);
  PatchOutcome outcome;
  std::vector<const CarEdit*> rejected;
  for (std::size_t c = 0; c < comparison.cars.size(); ++c) {
    const bool said = request.applied_lines || set.outcomes[c].status != ChangeOutcome::Status::Applied;
    outcome.changes.push_back({set.outcomes[c].status, said ? ChangeLine(comparison.cars[c], set.outcomes[c]) : ""});
    if (set.outcomes[c].status == ChangeOutcome::Status::Rejected) rejected.push_back(&comparison.cars[c]);
  }
  outcome.rejected = !rejected.empty();
  if (!request.folder) return outcome;

  // The outputs, none of them an input, whatever names them.
  const std::string& folder = *request.folder;
  std::vector<std::string> outputs;
  for (const std::string& input : request.inputs)
    outputs.push_back(platform::InFolder(folder, platform::FileNameOf(input)));
  if (!rejected.empty()) {
    const std::string changes_file =
        request.changes == "-" ? std::string("changes") : std::string(platform::FileNameOf(request.changes));
    outputs.push_back(request.rejects ? *request.rejects : platform::InFolder(folder, changes_file + ".rej"));
  }
  std::vector<GuardedInput> inputs;
  for (std::size_t i = 0; i < kSetKinds.size(); ++i)
    inputs.push_back({target.files[i], std::string(KindName(kSetKinds[i]))});
  inputs.push_back({changes.identity, "changes"});
  for (std::size_t k = 0; k < outputs.size(); ++k) {
    for (std::size_t other = 0; other < k; ++other)
      if (outputs[other] == outputs[k]) return Failed(SameOutputFailure(request.style(outputs[k])));
    const auto identity = platform::IdentityOfPath(outputs[k]);
    if (!identity) continue;
    for (const GuardedInput& input : inputs)
      if (input.identity && platform::SameFile(*input.identity, *identity))
        return Failed(OutputIsInputFailure(request.style(outputs[k]), input.what));
  }

  const std::string text = rejected.empty() ? std::string() : ComparisonOf(comparison, rejected);
  StagedFiles staged(request.style, outputs.size());
  if (Outcome made = staged.MakeFolder(folder); !made.ok()) return Failed(std::move(made));
  for (std::size_t i = 0; i < set.files.size(); ++i)
    if (Outcome written = staged.Stage(outputs[i], set.files[i].file_bytes()); !written.ok())
      return Failed(std::move(written));
  if (!rejected.empty()) {
    if (Outcome written =
            staged.Stage(outputs.back(), std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
        !written.ok())
      return Failed(std::move(written));
  }
  if (Outcome named = staged.Commit(); !named.ok()) return Failed(std::move(named));
  return outcome;
}

}  // namespace carcolor
