// Where a document goes: a file, opened and checked against the inputs
// before anything of it is touched and emptied only when the first bytes go
// out, or standard output; the close is checked.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/document.h"
#include "core/outcome.h"
#include "platform/file_io.h"

namespace carcolor {

// How a file's name is shown in a message: as it is, or in a form that keeps
// the message on one line (the command-line tools').
using NameStyle = std::string (*)(std::string_view name);
std::string AsItIs(std::string_view name);

struct Destination {
  std::optional<std::string> path;  // standard output when there is none

  static Destination File(std::string path) { return {std::move(path)}; }
  static Destination StandardOutput() { return {}; }
};

// A file a document is never written over, and what messages call it
// ("colortext", "old colortext").
struct GuardedInput {
  std::optional<platform::FileIdentity> identity;
  std::string what;
};

// The writes into a file in batches of this size, each starting and ending
// on a batch's boundary in a file emptied first: the page cache takes such
// writes in large pieces (writes across its pieces took the file system a
// quarter longer, bench/README.md).
inline constexpr std::size_t kBatchBytes = std::size_t{256} << 10;

class OutputFile final : public OutputSink {
 public:
  // `batch_bytes` as an OutputSink takes it: OutputSink::kEachPiece for a
  // write per line, as the window writes, or kBatchBytes.
  OutputFile(Destination destination, std::size_t batch_bytes, NameStyle style = AsItIs);
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Opens the destination, and refuses it when it is one of `inputs`,
  // whatever names it: the handle says what was opened, where a path looked
  // up again could by then name another file. Nothing is emptied yet.
  Outcome Open(std::span<const GuardedInput> inputs);

  // Empties a file before its first bytes.
  bool Write(std::string_view bytes) override;

  // After a document that ended as `end`: empties a file nothing went to,
  // unless the document stopped short, and closes. A failure the system
  // reports only at the close is a failed write; a document that stopped
  // short, memory having run out, says so.
  Outcome Close(const OutputEnd& end = {});

  // The file as messages name it: its path, or "standard output".
  std::string Name() const;
  // As a sentence about what it holds begins: its file name, or "Standard
  // output".
  std::string Subject() const;

 private:
  bool Empty();

  Destination destination_;
  NameStyle style_;
  platform::File file_{-1};
  bool emptied_ = false;
  Outcome failed_;  // the first failure to write
};

}  // namespace carcolor
