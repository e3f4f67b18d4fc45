// Two arbitrary sets, A and B, split from the input as two_sets.h says, and
// the comparison of them carried onto A.
// Where both sets walk, A patched gives a set whose documents are B's, that
// walks to its end, and that carries the same comparison as applied already
// without a byte changed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "core/comparison.h"
#include "core/diff_document.h"
#include "core/image.h"
#include "core/outcome.h"
#include "core/set_patch.h"
#include "two_sets.h"

namespace {

// Ends the run, saying which property failed.
[[noreturn]] void Fail(const char* why) {
  std::fprintf(stderr, "patch_fuzzer: %s\n", why);
  std::abort();
}

using carcolor::testing::CollectingSink;

// Every document of a set, with the same names; empty when it cannot be
// walked to its end.
std::string Documents(const carcolor::CarSet& set) {
  std::string all;
  for (const auto kind : {carcolor::DocumentKind::Text, carcolor::DocumentKind::Html, carcolor::DocumentKind::Csv,
                          carcolor::DocumentKind::Json}) {
    CollectingSink sink;
    const carcolor::DocumentEnd end = carcolor::WriteDocument(set, kind, sink, {"t", "d", "i"});
    if (end.walk.inconsistency) {
      std::fprintf(stderr, "%s\n", carcolor::Describe(*end.walk.inconsistency).c_str());
      return {};
    }
    all += sink.text;
  }
  return all;
}

carcolor::PatchedSet Patched(const carcolor::CarSet& target, const std::string& json) {
  auto comparison = carcolor::ReadComparison(json);
  if (const auto* wrong = std::get_if<std::string>(&comparison)) {
    std::fprintf(stderr, "%s\n", wrong->c_str());
    Fail("a comparison did not read back");
  }
  auto patched = carcolor::PatchSet(target, std::get<carcolor::Comparison>(comparison));
  if (const auto* failed = std::get_if<carcolor::Outcome>(&patched)) {
    std::fprintf(stderr, "%s\n", failed->message.c_str());
    Fail("a small set did not fit");
  }
  return std::move(std::get<carcolor::PatchedSet>(patched));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto sets = carcolor::testing::TwoSets::Split({data, size});
  if (!sets) return 0;
  const carcolor::CarSet a = sets->first(), b = sets->second();
  const auto compared = carcolor::SetDiff::Compare(a, b);
  const auto* diff = std::get_if<carcolor::SetDiff>(&compared);
  if (diff == nullptr) return 0;
  CollectingSink json;
  carcolor::WriteDiffDocument(*diff, carcolor::DocumentKind::Json, json, {});

  carcolor::PatchedSet once = Patched(a, json.text);
  for (const auto& outcome : once.outcomes)
    if (outcome.status != carcolor::ChangeOutcome::Status::Applied) Fail(outcome.why.c_str());
  const carcolor::CarSet result{once.files[0].view(), once.files[1].view(), once.files[2].view()};
  const std::string documents = Documents(result);
  if (documents.empty()) Fail("the set made does not walk");
  if (documents != Documents(b)) Fail("the set made is not the new one");

  carcolor::PatchedSet again = Patched(result, json.text);
  for (std::size_t c = 0; c < again.outcomes.size(); ++c)
    if (const auto& outcome = again.outcomes[c]; outcome.status != carcolor::ChangeOutcome::Status::AlreadyApplied) {
      std::fprintf(stderr, "%s\nchange %zu: %s\n", json.text.c_str(), c, outcome.why.c_str());
      Fail("a change was not there already");
    }
  for (std::size_t i = 0; i < 3; ++i) {
    const auto before = once.files[i].file_bytes(), after = again.files[i].file_bytes();
    if (!std::equal(before.begin(), before.end(), after.begin(), after.end())) Fail("patched again, a byte changed");
  }
  return 0;
}
