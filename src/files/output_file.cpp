/*
 * Carries a document to its destination in the order Open, Write, Close. The first failure to
 * empty or write is kept in failed_; from then on Write refuses every batch, and Close returns
 * that failure. Empty runs from both Write and Close, and emptied_ keeps it to one attempt.
 */
#include "files/output_file.h"

#include "platform/program_path.h"

namespace carcolor {

std::string AsItIs(std::string_view name) {
  return std::string(name);
}

OutputFile::OutputFile(Destination destination, std::size_t batch_bytes, NameStyle style)
    : OutputSink(batch_bytes), destination_(std::move(destination)), style_(style) {}

std::string OutputFile::Name() const {
  return destination_.path ? style_(*destination_.path) : "standard output";
}

std::string OutputFile::Subject() const {
  return destination_.path ? style_(platform::FileNameOf(*destination_.path)) : "Standard output";
}

Outcome OutputFile::Open(std::span<const GuardedInput> inputs) {
  const platform::FileHandle handle =
      destination_.path ? platform::OpenForWriting(*destination_.path) : platform::StandardOutput();
  if (handle < 0)
    return FileFailure(destination_.path ? Failure::Create : Failure::Write, Name(), platform::LastFailureReason());
  file_ = platform::File(handle);
  // The check is on the handle, so standard output redirected into an input is refused too; a
  // destination without an identity skips it.
  if (const auto identity = platform::IdentityOf(file_.Handle())) {
    for (const GuardedInput& input : inputs) {
      if (input.identity && platform::SameFile(*input.identity, *identity)) {
        file_.Close();
        return OutputIsInputFailure(Name(), input.what);
      }
    }
  }
  return {};
}

bool OutputFile::Empty() {
  // Standard output is never emptied: what a file it is redirected to already holds stays.
  if (emptied_ || !destination_.path || !file_.IsOpen()) return true;
  emptied_ = true;
  if (platform::Empty(file_.Handle())) return true;
  failed_ = FileFailure(Failure::Create, Name(), platform::LastFailureReason());
  return false;
}

bool OutputFile::Write(std::string_view bytes) {
  if (!failed_.ok() || !Empty()) return false;
  const std::int64_t written = platform::Write(file_.Handle(), std::as_bytes(std::span(bytes.data(), bytes.size())));
  // A short count fails like a negative one: 4096 written of 262144 bytes ends the document.
  if (written >= 0 && static_cast<std::size_t>(written) == bytes.size()) return true;
  failed_ = FileFailure(Failure::Write, Name(), platform::LastFailureReason());
  return false;
}

Outcome OutputFile::Close(const OutputEnd& end) {
  // A document that ran out of memory before its first byte leaves the file
  // as it was.
  if (failed_.ok() && !end.memory_ran_out) Empty();
  // The close comes before any return, so the handle is given up even after a failed write; an
  // earlier failure is then reported ahead of the close's own.
  const bool closed = file_.Close();
  if (!failed_.ok()) return failed_;
  if (!closed) return FileFailure(Failure::Write, Name(), platform::LastFailureReason());
  if (end.memory_ran_out) return FileFailure(Failure::Allocation, Name());
  return {};
}

}  // namespace carcolor
