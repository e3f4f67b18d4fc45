// A comparison's changes carried onto sets built in memory: a row per kind
// of change, each carried onto the old set (which must then give the new
// set's documents) and onto a later release that differs elsewhere; what is
// rejected and why; what is there already; the bytes kept; comparisons that
// are not; and the round trip over random pairs of sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "core/comparison.h"
#include "core/diff_document.h"
#include "core/set_patch.h"
#include "in_memory_report.h"
#include "random_sets.h"
#include "set_builder.h"
#include "test_files.h"

namespace carcolor {
namespace {

using testing::TestSet;

// A car by the text of its colours' names, whatever table holds them.
struct ModelColour {
  std::string name;
  // Five bits each of red, green and blue from the lowest up, shown times 8 in the messages:
  // 0x001F is R:248, 0x03E0 is G:248 and 0x7C00 is B:248. Bit 15 belongs to none of the three, yet
  // a change of it alone is still a change.
  std::uint16_t word;
  std::uint8_t byte;
};
// What the tests edit in place of file bytes. A colour holds its name and not an index, so the
// same edit can be made to sets whose name tables differ; Build turns the names into indices.
struct ModelCar {
  std::uint32_t id;
  bool marked;
  std::string name;
  std::vector<ModelColour> colours;
};
using Cars = std::vector<ModelCar>;

// The set of `cars` with the name table `names`, and after it every name the
// cars carry that it lacks.
TestSet Build(std::vector<std::string> names, const Cars& cars) {
  // `names` is taken by value because it grows here; the caller's table stays as it was.
  std::vector<testing::TestCar> built;
  for (const ModelCar& car : cars) {
    testing::TestCar made{car.id, {}, car.marked, car.name};
    for (const ModelColour& colour : car.colours) {
      auto found = std::find(names.begin(), names.end(), colour.name);
      // insert gives back a valid iterator to the new last element even when the vector
      // reallocates, so the index taken from `found` below holds for old and new names alike. With
      // kNames, Orange becomes index 3; with an empty table the names are numbered in the order
      // the cars first use them.
      if (found == names.end()) found = names.insert(names.end(), colour.name);
      made.colours.push_back({static_cast<std::uint16_t>(found - names.begin()), colour.word, colour.byte});
    }
    built.push_back(made);
  }
  // Built only after the loop, when the table has every name the indices point to.
  return testing::BuildSet(names, built);
}

// The comparison of two sets as its JSON text, the form in which Patch takes it. Going through the
// text means that each test that uses it covers the writer and the reader as well as the patching.
std::string Json(const TestSet& from, const TestSet& to) {
  const testing::TestImages a(from), b(to);
  auto compared = SetDiff::Compare(a.set(), b.set());
  // Does not stop the function: if the comparison failed, std::get below throws and the test ends
  // there.
  EXPECT_TRUE(std::holds_alternative<SetDiff>(compared));
  testing::StringSink sink;
  WriteDiffDocument(std::get<SetDiff>(compared), DocumentKind::Json, sink,
                    {{"a.ct", "a.cd", "a.ci"}, {"b.ct", "b.cd", "b.ci"}});
  return sink.Text();
}

// Either `set` holds the patched files and `failure` is empty, or `set` is empty and `failure`
// says why. A rejected change is no failure: it shows in `outcomes`, and the set is still made.
struct Patched {
  std::vector<ChangeOutcome> outcomes;
  std::optional<TestSet> set;
  std::string failure;  // why no set was made
};

// Reads the JSON, patches the target's images and copies the result out. The two ways to fail, a
// text that is no comparison and a set that cannot be made, both end in `failure` with no
// outcomes.
Patched Patch(const TestSet& target, const std::string& json) {
  auto read = ReadComparison(json);
  if (const auto* wrong = std::get_if<std::string>(&read)) return {{}, std::nullopt, *wrong};
  const testing::TestImages images(target);
  auto patched = PatchSet(images.set(), std::get<Comparison>(read));
  if (const auto* failed = std::get_if<Outcome>(&patched)) return {{}, std::nullopt, failed->message};
  PatchedSet& set = std::get<PatchedSet>(patched);
  // Copies the bytes, so that the result stands on its own once the images made here are gone.
  const auto bytes = [](Image& image) { return testing::Bytes(image.file_bytes().begin(), image.file_bytes().end()); };
  return {set.outcomes, TestSet{bytes(set.files[0]), bytes(set.files[1]), bytes(set.files[2])}, {}};
}

// Every document of a set, as carcolor-report writes them for these names;
// and whether the set can be walked to its end.
std::string Documents(const TestSet& set) {
  // The file names given below are the same for each set, so two results differ only through what
  // the sets hold.
  const testing::TestImages images(set);
  std::string all;
  for (const DocumentKind kind : {DocumentKind::Text, DocumentKind::Html, DocumentKind::Csv, DocumentKind::Json}) {
    testing::StringSink sink;
    const DocumentEnd end = WriteDocument(images.set(), kind, sink, {"t", "d", "i"});
    // Put into the text itself, so a set that cannot be walked to its end does not compare equal
    // to a sound one, even where the documents up to that point agree.
    if (end.walk.inconsistency) all += "INCONSISTENT: " + Describe(*end.walk.inconsistency);
    all += sink.Text();
  }
  return all;
}

// The statuses alone, in the order of the outcomes, so that one EXPECT_EQ checks both their number
// and their values.
std::vector<ChangeOutcome::Status> Statuses(const Patched& patched) {
  std::vector<ChangeOutcome::Status> statuses;
  for (const ChangeOutcome& outcome : patched.outcomes) statuses.push_back(outcome.status);
  return statuses;
}

// A set made by `json` carried again: every change there already, and not
// a byte changed.
void ExpectThereAlready(const TestSet& made, const std::string& json) {
  const Patched again = Patch(made, json);
  // An ASSERT in a helper leaves only the helper: the caller's loop goes on with its next row or
  // seed.
  ASSERT_TRUE(again.set) << again.failure;
  for (const ChangeOutcome& outcome : again.outcomes)
    EXPECT_EQ(outcome.status, ChangeOutcome::Status::AlreadyApplied) << outcome.why;
  // The files and not the documents are compared here: a second pass that merely moved a block
  // would give the same documents and still be wrong.
  EXPECT_EQ(again.set->colortext, made.colortext);
  EXPECT_EQ(again.set->colordata, made.colordata);
  EXPECT_EQ(again.set->carinfo, made.carinfo);
}

// ---- A row per kind of change --------------------------------------------------

const std::vector<std::string> kNames = {"Red", "Blue", "Green"};

// Five cars of two colours each, which the offsets worked out in later tests rely on. Beta and
// Omega carry the marker, and Delta's two colours are exactly alike, so a change to its list
// cannot be placed by looking at the values alone.
Cars Base() {
  return {{0x00010001, false, "Alpha", {{"Red", 0x001F, 0x01}, {"Blue", 0x7C00, 0x02}}},
          {0x00010002, true, "Beta", {{"Blue", 0x03E0, 0x03}, {"Green", 0x0000, 0x04}}},
          {0x00010003, false, "Gamma", {{"Green", 0x7FFF, 0x05}, {"Red", 0x0421, 0x06}}},
          {0x00010004, false, "Delta", {{"Red", 0x1234, 0x07}, {"Red", 0x1234, 0x07}}},
          {0x00010005, true, "Omega", {{"Blue", 0x4321, 0x08}, {"Green", 0x0101, 0x09}}}};
}

// A later release of the base set: another colour name first in its table,
// Delta renamed, a car of its own after it.
const std::vector<std::string> kReleaseNames = {"Silver", "Red", "Blue", "Green"};
Cars Release(Cars cars) {
  // Silver at the front of kReleaseNames moves each base name on by one, Red from index 0 to 1, so
  // a change carried by index instead of by name would give the wrong colour.
  for (ModelCar& car : cars)
    if (car.id == 0x00010004) car.name = "Delta II";
  const auto delta = std::find_if(cars.begin(), cars.end(), [](const ModelCar& car) { return car.id == 0x00010004; });
  // Zeta comes between Delta and Omega. No row of Rows() places a car after Delta, so the place a
  // row names means the same in the base set and in the release.
  cars.insert(delta + 1, {0x00090000, false, "Zeta", {{"Silver", 0x5555, 0x0A}}});
  return cars;
}

// The car with this identifier that has `occurrence` others of the same identifier before it. The
// reference is good only until a car is added to or taken out of `cars`.
ModelCar& Car(Cars& cars, std::uint32_t id, int occurrence = 0) {
  // The count goes down only on a car whose identifier matches, as && tests that first. For
  // occurrence 1 the first match sees 1 and leaves 0, and the second match sees 0 and is returned.
  for (ModelCar& car : cars)
    if (car.id == id && occurrence-- == 0) return car;
  throw std::logic_error("no such car");
}
// Finds the first car of the identifier only, so Move, Add and Remove cannot reach a later twin.
// It throws instead of returning end(), which the callers would otherwise erase or step past.
Cars::iterator Find(Cars& cars, std::uint32_t id) {
  const auto found = std::find_if(cars.begin(), cars.end(), [&](const ModelCar& car) { return car.id == id; });
  if (found == cars.end()) throw std::logic_error("no such car");
  return found;
}
// Moves the car `id` right after `after` (first for 0).
void Move(Cars& cars, std::uint32_t id, std::uint32_t after) {
  const auto from = Find(cars, id);
  // A copy, since the erase below destroys the original.
  const ModelCar moved = *from;
  // Erased before `after` is looked up, because erasing shifts the cars behind it and makes
  // iterators to them invalid. Moving Alpha after Gamma gives Beta, Gamma, Alpha, Delta, Omega.
  cars.erase(from);
  cars.insert(after == 0 ? cars.begin() : Find(cars, after) + 1, moved);
}
// Here too 0 stands for the start of the list, so no car of identifier 0 can be named as the one
// to follow.
void Add(Cars& cars, const ModelCar& car, std::uint32_t after) {
  cars.insert(after == 0 ? cars.begin() : Find(cars, after) + 1, car);
}
void Remove(Cars& cars, std::uint32_t id) {
  cars.erase(Find(cars, id));
}

// One edit, kept as a function so that it can be made to the base cars and, unchanged, to the
// release.
struct Row {
  const char* why;
  std::function<void(Cars&)> change;
};

std::vector<Row> Rows() {
  // One colour name that the base table has and one that it lacks, so adding this car also makes
  // the name table grow. The lambdas capture it by value because they outlive this function.
  const ModelCar extra{0x00020000, true, "Extra", {{"Green", 0x0F0F, 0x0B}, {"Orange", 0x03FF, 0x0C}}};
  return {
      {"the marker taken off", [](Cars& c) { Car(c, 0x00010002).marked = false; }},
      {"the marker put on", [](Cars& c) { Car(c, 0x00010003).marked = true; }},
      {"a name longer", [](Cars& c) { Car(c, 0x00010003).name = "Gamma the Second"; }},
      {"a name shorter", [](Cars& c) { Car(c, 0x00010001).name = "A"; }},
      {"a name emptied", [](Cars& c) { Car(c, 0x00010005).name = ""; }},
      {"a colour's byte", [](Cars& c) { Car(c, 0x00010001).colours[0].byte = 0x99; }},
      {"a colour's red", [](Cars& c) { Car(c, 0x00010001).colours[1].word = 0x7C01; }},
      {"a colour's green", [](Cars& c) { Car(c, 0x00010002).colours[0].word = 0x03C0; }},
      {"a colour's blue", [](Cars& c) { Car(c, 0x00010003).colours[1].word = 0x0821; }},
      {"a colour's bit 15 alone", [](Cars& c) { Car(c, 0x00010003).colours[0].word = 0xFFFF; }},
      {"a colour takes a name the set has", [](Cars& c) { Car(c, 0x00010002).colours[1].name = "Red"; }},
      {"a colour takes a new name", [](Cars& c) { Car(c, 0x00010001).colours[0].name = "Dark Red"; }},
      {"a colour of every field",
       [](Cars& c) {
         // Changes all a colour has at once: a name new to the table, a word with bit 15 and the
         // lowest bit of each of red, green and blue set, and the highest byte value.
         Car(c, 0x00010005).colours[1] = {"Teal", 0x8421, 0xFF};
       }},
      {"a colour added",
       [](Cars& c) {
         Car(c, 0x00010002).colours.push_back({"Green", 0x1111, 0x10});
       }},
      {"two colours added, one of a new name",
       [](Cars& c) {
         // Blue is in the table already and Pink is not, so one list takes an old index and a new
         // one.
         Car(c, 0x00010003).colours.push_back({"Blue", 0x2222, 0x11});
         Car(c, 0x00010003).colours.push_back({"Pink", 0x3333, 0x12});
       }},
      {"a colour removed", [](Cars& c) { Car(c, 0x00010001).colours.pop_back(); }},
      {"the last of two colours alike removed", [](Cars& c) { Car(c, 0x00010004).colours.pop_back(); }},
      {"a colour added like the last",
       [](Cars& c) { Car(c, 0x00010004).colours.push_back(Car(c, 0x00010004).colours.back()); }},
      {"every colour removed", [](Cars& c) { Car(c, 0x00010005).colours.clear(); }},
      {"a car added at the start", [extra](Cars& c) { Add(c, extra, 0); }},
      {"a car added in the middle", [extra](Cars& c) { Add(c, extra, 0x00010002); }},
      {"a car added at the end", [extra](Cars& c) { Add(c, extra, 0x00010005); }},
      {"two cars added in a row",
       [extra](Cars& c) {
         // Tiny follows a car that the same comparison adds, so it can only be placed once Extra
         // is there. Its identifier is lower than its neighbours', which shows that the list keeps
         // its given order and not that of the identifiers, and it has no colours.
         Add(c, extra, 0x00010003);
         Add(c, {0x00000001, false, "Tiny", {}}, 0x00020000);
       }},
      {"a car removed at the start", [](Cars& c) { Remove(c, 0x00010001); }},
      {"a car removed in the middle", [](Cars& c) { Remove(c, 0x00010003); }},
      {"a car removed at the end", [](Cars& c) { Remove(c, 0x00010005); }},
      {"a car moved from the start", [](Cars& c) { Move(c, 0x00010001, 0x00010003); }},
      {"a car moved to the start", [](Cars& c) { Move(c, 0x00010005, 0); }},
      {"a car moved to the end", [](Cars& c) { Move(c, 0x00010003, 0x00010005); }},
      {"a car moved and changed",
       [](Cars& c) {
         // The move comes first, and the two edits look Alpha up again by its identifier, so its
         // new place does not matter to them.
         Move(c, 0x00010001, 0x00010005);
         Car(c, 0x00010001).name = "Alpha, last";
         Car(c, 0x00010001).colours[0].word = 0x0001;
       }},
      {"a car given another identifier", [](Cars& c) { Car(c, 0x00010003).id = 0x00070007; }},
      {"everything at once",
       [extra](Cars& c) {
         // Leaves Alpha, Omega, Extra, Gamma, Delta: Omega is moved after Alpha last and so comes
         // before Extra, which was put there first.
         Remove(c, 0x00010002);
         Add(c, extra, 0x00010001);
         Move(c, 0x00010005, 0x00010001);
         Car(c, 0x00010003).colours.push_back({"Mauve", 0x7777, 0x77});
         Car(c, 0x00010001).marked = true;
       }},
  };
}

TEST(PatchSet, EachKindOfChangeOntoTheOldSetGivesTheNewOne) {
  const TestSet old_set = Build(kNames, Base());
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.why);
    Cars changed = Base();
    row.change(changed);
    const TestSet new_set = Build(kNames, changed);
    const Patched patched = Patch(old_set, Json(old_set, new_set));
    ASSERT_TRUE(patched.set) << patched.failure;
    for (const ChangeOutcome& outcome : patched.outcomes) EXPECT_EQ(outcome.status, ChangeOutcome::Status::Applied);
    // The documents are compared and not the files, as a patched set may be laid out differently
    // from a freshly built one: a block that has outgrown its place goes to the end of the file.
    EXPECT_TRUE(testing::SameBytes(Documents(*patched.set), Documents(new_set)));
  }
}

TEST(PatchSet, EachKindOfChangeOntoALaterRelease) {
  const TestSet old_set = Build(kNames, Base());
  const TestSet release = Build(kReleaseNames, Release(Base()));
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.why);
    Cars changed = Base(), expected = Release(Base());
    row.change(changed);
    // The same edit is made to the release's own cars. What it yields must be what the patch
    // yields, with Silver, Zeta and the name Delta II all still there.
    row.change(expected);
    // The comparison knows only the base set and its changed form; nothing in it tells of the
    // release.
    const Patched patched = Patch(release, Json(old_set, Build(kNames, changed)));
    ASSERT_TRUE(patched.set) << patched.failure;
    for (const ChangeOutcome& outcome : patched.outcomes)
      EXPECT_EQ(outcome.status, ChangeOutcome::Status::Applied) << outcome.why;
    EXPECT_TRUE(testing::SameBytes(Documents(*patched.set), Documents(Build(kReleaseNames, expected))));
  }
}

// Cars that share an identifier are found by their occurrence among them.
TEST(PatchSet, CarsThatShareAnIdentifier) {
  // With the twin put after Gamma the order is Alpha, Beta, Gamma, Alpha 2, Delta, Omega. That
  // makes Alpha 2 occurrence 1 of its identifier and element 3 of the list, the position the last
  // two rows use.
  Cars twins = Base();
  Add(twins, {0x00010001, false, "Alpha 2", {{"Blue", 0x0042, 0x42}}}, 0x00010003);
  const struct {
    const char* why;
    std::function<void(Cars&)> change;
  } rows[] = {
      {"the second renamed", [](Cars& c) { Car(c, 0x00010001, 1).name = "Alpha the Second"; }},
      {"the first changed", [](Cars& c) { Car(c, 0x00010001, 0).colours[0].byte = 0x55; }},
      {"a third added",
       [](Cars& c) {
         // Becomes occurrence 2, at the end of the list.
         Add(c, {0x00010001, true, "Alpha 3", {}}, 0x00010005);
       }},
      {"the second removed", [](Cars& c) { c.erase(c.begin() + 3); }},
      {"the second moved first", [](Cars& c) { std::rotate(c.begin(), c.begin() + 3, c.begin() + 4); }},
  };
  const TestSet old_set = Build(kNames, twins);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    Cars changed = twins;
    row.change(changed);
    const TestSet new_set = Build(kNames, changed);
    const Patched patched = Patch(old_set, Json(old_set, new_set));
    ASSERT_TRUE(patched.set) << patched.failure;
    EXPECT_TRUE(testing::SameBytes(Documents(*patched.set), Documents(new_set)));
  }
}

// Colours removed come off the end of the list, which need only end with
// them: a release that put a colour before them keeps it.
TEST(PatchSet, ColoursRemovedFromAListThatGrewBeforeThem) {
  // The comparison takes Green, the second of two colours, off Beta. The target's Beta reads Red,
  // Blue, Green, so Green is its third colour and only its place at the end matches.
  Cars changed = Base(), target = Base();
  Car(changed, 0x00010002).colours.pop_back();
  auto& grown = Car(target, 0x00010002).colours;
  grown.insert(grown.begin(), {"Red", 0x0001, 0x0F});
  const Patched patched = Patch(Build(kNames, target), Json(Build(kNames, Base()), Build(kNames, changed)));
  ASSERT_TRUE(patched.set) << patched.failure;
  EXPECT_EQ(Statuses(patched), std::vector{ChangeOutcome::Status::Applied});
  // `grown` refers into `target`, so this turns the target into the set expected: Red and Blue
  // left.
  grown.pop_back();
  EXPECT_TRUE(testing::SameBytes(Documents(*patched.set), Documents(Build(kNames, target))));
}

// ---- What does not apply, and what is there already --------------------------------

TEST(PatchSet, AChangeWhoseOldValuesAreNotThereIsRejectedAndTheRestApplied) {
  Cars changed = Base();
  Car(changed, 0x00010001).colours[1] = {"Blue", 0x001F, 0x02};  // Alpha's second colour made red
  Car(changed, 0x00010003).name = "Gamma II";
  const std::string json = Json(Build(kNames, Base()), Build(kNames, changed));
  // A target whose Alpha has another second colour: that change is not
  // carried; Gamma's is.
  Cars target = Base();
  // Alpha's second colour now matches neither the old value of the change nor the new one, so it
  // can be neither carried nor counted as there already.
  Car(target, 0x00010001).colours[1] = {"Green", 0x03E0, 0x02};
  const Patched patched = Patch(Build(kNames, target), json);
  ASSERT_TRUE(patched.set) << patched.failure;
  // Stops here if the number is wrong, as the lines below index both outcomes. They come in the
  // order of the comparison's cars: Alpha, then Gamma.
  ASSERT_EQ(patched.outcomes.size(), 2u);
  EXPECT_EQ(patched.outcomes[0].status, ChangeOutcome::Status::Rejected);
  // Messages count colours from 1, so element 1 is colour 2. The byte goes unsaid as it is 02 on
  // both sides; a row of the next test, where only the byte differs, has it in the message.
  EXPECT_EQ(patched.outcomes[0].why,
            "colour 2 is Green (R:000 G:248 B:000) here, the change expects Blue (R:000 G:000 B:248)");
  EXPECT_EQ(patched.outcomes[1].status, ChangeOutcome::Status::Applied);
  Cars expected = target;
  Car(expected, 0x00010003).name = "Gamma II";
  EXPECT_EQ(Documents(*patched.set), Documents(Build(kNames, expected)));

  // The rejected change alone, in the comparison's shape, applies once the
  // colour it expects is there.
  const Comparison comparison = std::get<Comparison>(ReadComparison(json));
  // The car is passed by its address inside `comparison`, which has to stay alive and unchanged
  // for the call.
  const std::string rejects = ComparisonOf(comparison, {&comparison.cars[0]});
  // The summary is counted afresh for the cars kept: one changed car, where the whole comparison
  // had two.
  EXPECT_NE(
      rejects.find("\"summary\": {\"cars_added\": 0, \"cars_removed\": 0, \"cars_changed\": 1, \"cars_moved\": 0, "
                   "\"colours_changed\": 1, \"colours_added\": 0, \"colours_removed\": 0}"),
      std::string::npos)
      << rejects;
  // Starts from what the first patch made, so Gamma already has its new name, and gives Alpha back
  // the colour the rejected change expects.
  Cars fixed = expected;
  Car(fixed, 0x00010001).colours[1] = {"Blue", 0x7C00, 0x02};
  const Patched later = Patch(Build(kNames, fixed), rejects);
  ASSERT_TRUE(later.set) << later.failure;
  EXPECT_EQ(Statuses(later), std::vector{ChangeOutcome::Status::Applied});
  Car(fixed, 0x00010001).colours[1] = {"Blue", 0x001F, 0x02};
  EXPECT_EQ(Documents(*later.set), Documents(Build(kNames, fixed)));
}

// Each row makes two sets from the same base: one that the comparison is taken with, and one that
// it is then carried onto. The two edits are chosen to collide, so that one change comes out and
// is rejected for the reason given.
TEST(PatchSet, WhyEachKindOfChangeIsRejected) {
  const TestSet old_set = Build(kNames, Base());
  const struct {
    const char* why;
    std::function<void(Cars&)> change;  // of the new set
    std::function<void(Cars&)> target;  // what the target has instead
    // The full reason expected. Empty means that the change is not rejected at all but counts as
    // there already.
    std::string said;
  } rows[] = {
      {"a name", [](Cars& c) { Car(c, 0x00010001).name = "A1"; }, [](Cars& c) { Car(c, 0x00010001).name = "Al"; },
       "its name is Al here, the change expects Alpha"},
      {"colours added to a list of another length",
       [](Cars& c) {
         // Added colours go after the old list, so the list must have its old length: the change
         // saw two colours and the target has one.
         Car(c, 0x00010001).colours.push_back({"Red", 1, 1});
       },
       [](Cars& c) { Car(c, 0x00010001).colours.pop_back(); }, "it has 1 colours here, the change expects 2"},
      {"colours removed that differ", [](Cars& c) { Car(c, 0x00010002).colours.pop_back(); },
       [](Cars& c) { Car(c, 0x00010002).colours.back().byte = 0x44; },
       "it has 2 colours here, which do not end with the 1 the change removes"},
      {"colours removed from a list that grew at its end", [](Cars& c) { Car(c, 0x00010002).colours.pop_back(); },
       [](Cars& c) {
         // Beta's Green is still in the list but no longer last. Colours before the removed ones
         // are allowed, as in ColoursRemovedFromAListThatGrewBeforeThem; colours after them are
         // not.
         Car(c, 0x00010002).colours.push_back({"Red", 1, 1});
       },
       "it has 3 colours here, which do not end with the 1 the change removes"},
      {"a car removed that differs", [](Cars& c) { Remove(c, 0x00010003); },
       [](Cars& c) { Car(c, 0x00010003).colours[0].byte = 0x50; },
       "colour 1 is Green (R:248 G:248 B:248, byte 50) here, the change expects Green (R:248 G:248 B:248, byte 05)"},
      {"a car changed that is not there", [](Cars& c) { Car(c, 0x00010004).name = "D"; },
       [](Cars& c) { Remove(c, 0x00010004); }, "it is not in this set"},
      {"a car added after one that is not there",
       [](Cars& c) {
         // New can only be placed through the car before it, and the target has no Delta.
         Add(c, {0x00030000, false, "New", {}}, 0x00010004);
       },
       [](Cars& c) { Remove(c, 0x00010004); }, "the car it comes after, 0001 0004, is not in this set"},
      {"a car added whose identifier is there and differs",
       [](Cars& c) {
         Add(c, {0x00030000, false, "New", {}}, 0x00010004);
       },
       [](Cars& c) {
         // The target has Delta, so the place is known, but a car of the same identifier stands at
         // the start. Were it equal to the one added, the change would count as there already; its
         // name differs, so it is a conflict.
         Add(c, {0x00030000, false, "Old", {}}, 0);
       },
       "a car of its identifier is here already, and its name is Old here, the change expects New"},
      {"bit 15 alone", [](Cars& c) { Car(c, 0x00010001).colours[0].word = 0x801F; },
       [](Cars& c) { Car(c, 0x00010001).colours[0].word = 0x801F; }, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    Cars changed = Base(), target = Base();
    row.change(changed);
    row.target(target);
    // The comparison is made against `old_set` and never sees the target.
    const Patched patched = Patch(Build(kNames, target), Json(old_set, Build(kNames, changed)));
    ASSERT_TRUE(patched.set) << patched.failure;
    ASSERT_EQ(patched.outcomes.size(), 1u);
    if (row.said.empty()) {
      // The target shows the new value already.
      EXPECT_EQ(patched.outcomes[0].status, ChangeOutcome::Status::AlreadyApplied);
      continue;
    }
    EXPECT_EQ(patched.outcomes[0].status, ChangeOutcome::Status::Rejected);
    EXPECT_EQ(patched.outcomes[0].why, row.said);
    // A rejected change must leave no trace: the set reads as the target did.
    EXPECT_EQ(Documents(*patched.set), Documents(Build(kNames, target)));
  }
}

// A change whose new values the target shows counts as applied; carried
// again onto what it made, every change is there already and the bytes are
// the same.
TEST(PatchSet, ChangesThereAlreadyAndTheSameBytesAgain) {
  // Here the comparison is carried onto the old set first, and ExpectThereAlready then carries it
  // onto the result. For the added and removed cars this shows that a car is not added twice and
  // that one already gone is no error.
  const TestSet old_set = Build(kNames, Base());
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.why);
    Cars changed = Base();
    row.change(changed);
    const std::string json = Json(old_set, Build(kNames, changed));
    const Patched once = Patch(old_set, json);
    ASSERT_TRUE(once.set) << once.failure;
    ExpectThereAlready(*once.set, json);
  }
}

// ---- What the new set keeps ---------------------------------------------------------

// The byte offsets at which two files differ.
std::vector<std::size_t> Differing(const testing::Bytes& a, const testing::Bytes& b) {
  std::vector<std::size_t> at;
  // Runs to the longer of the two and counts the positions past the shorter one's end as
  // different, so a file that grew or shrank shows up as well. The length tests come before the
  // indexing and keep it in range.
  for (std::size_t k = 0; k < std::max(a.size(), b.size()); ++k)
    if (k >= a.size() || k >= b.size() || a[k] != b[k]) at.push_back(k);
  return at;
}

TEST(PatchSet, ChangesOfTheSameLengthChangeOnlyTheirBytes) {
  // A set with every byte the format leaves alone given a value of its own.
  const auto marked = [](TestSet set) {
    set.colordata[7] = 0x55;
    // Bytes 4 to 7 become A4 to A7. Each has its own value, so a patch that cleared or swapped
    // them would show.
    for (std::size_t k = 4; k < 8; ++k) set.carinfo[k] = static_cast<std::uint8_t>(0xA0 + k);
    // A record is 8 bytes after a header of 8: the identifier in bytes 0 to 3, the offset of the
    // block in 4 and 5, then these two. The loop writes to five records, so a set given to this
    // lambda must have five cars, which each row below keeps.
    for (std::size_t i = 0; i < 5; ++i) set.carinfo[8 + 8 * i + 6] = 0xB6, set.carinfo[8 + 8 * i + 7] = 0xB7;
    return set;
  };
  const TestSet old_set = marked(Build(kNames, Base()));
  // Alpha's block starts after the five records; its first colour word at
  // 48, its byte at 52; Alpha's list starts at 18.
  const struct {
    const char* why;
    std::function<void(Cars&)> change;
    // The offsets at which the patched file may differ from the old one, in rising order. Alpha's
    // word 001F becomes 0003 and only its low byte, at 48, changes. Its second name index is at 18
    // + 2 = 20 and goes from 1 to 2. Beta's identifier starts at 8 + 8 = 16, where 02 becomes 09.
    std::vector<std::size_t> colordata, carinfo;
  } rows[] = {
      {"a colour's word", [](Cars& c) { Car(c, 0x00010001).colours[0].word = 0x0003; }, {}, {48}},
      {"a colour's byte", [](Cars& c) { Car(c, 0x00010001).colours[1].byte = 0x77; }, {}, {53}},
      {"a colour's name the set has", [](Cars& c) { Car(c, 0x00010001).colours[1].name = "Green"; }, {20}, {}},
      {"an identifier, the car added in the place and the block of the car removed",
       [](Cars& c) { Car(c, 0x00010002).id = 0x00010009; },
       {},
       {16}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    Cars changed = Base();
    row.change(changed);
    const Patched patched = Patch(old_set, Json(old_set, marked(Build(kNames, changed))));
    ASSERT_TRUE(patched.set) << patched.failure;
    // Green is in the table already, so no row needs a new name and the name file stays whole.
    EXPECT_EQ(patched.set->colortext, old_set.colortext);
    EXPECT_EQ(Differing(patched.set->colordata, old_set.colordata), row.colordata);
    EXPECT_EQ(Differing(patched.set->carinfo, old_set.carinfo), row.carinfo);
  }
}

TEST(PatchSet, WhatNoLongerFitsGoesToTheEndAndTheRestStays) {
  const TestSet old_set = Build(kNames, Base());
  Cars changed = Base();
  Car(changed, 0x00010003).name = "Gamma, a much longer name";
  const Patched patched = Patch(old_set, Json(old_set, Build(kNames, changed)));
  ASSERT_TRUE(patched.set) << patched.failure;
  // The old bytes all where they were; Gamma's block at the end, after the
  // zero that followed the old bytes, its record pointing there.
  const testing::Bytes& carinfo = patched.set->carinfo;
  // Checked first, so that the comparison below does not read past the end of the new file.
  ASSERT_GT(carinfo.size(), old_set.carinfo.size());
  EXPECT_TRUE(std::equal(old_set.carinfo.begin() + 8 + 8 * 5, old_set.carinfo.end(), carinfo.begin() + 8 + 8 * 5));
  EXPECT_EQ(carinfo[old_set.carinfo.size()], 0);
  // Gamma is record 2, so its offset is in bytes 28 and 29, low byte first. It points one past the
  // zero checked above.
  EXPECT_EQ(carinfo[8 + 8 * 2 + 4] | carinfo[8 + 8 * 2 + 5] << 8, static_cast<int>(old_set.carinfo.size()) + 1);
  EXPECT_EQ(patched.set->colordata, old_set.colordata);
}

TEST(PatchSet, ASetThatWouldNotFitIsRefused) {
  // A carinfo file that fills its 16-bit offsets: a block moved to its end
  // would start past 65535.
  Cars cars = Base();
  // Omega is the last car, so this name makes the file long without moving any block's start: the
  // old set is still a valid one. Only the end of the file lies beyond the reach of a 16-bit
  // offset.
  Car(cars, 0x00010005).name = std::string(70'000, 'o');
  const TestSet old_set = Build(kNames, cars);
  Cars changed = cars;
  // Longer than the room Alpha's block has, which forces the block to the end of the file.
  Car(changed, 0x00010001).name = "Alpha, longer than it was";
  const Patched patched = Patch(old_set, Json(old_set, Build(kNames, changed)));
  EXPECT_FALSE(patched.set);
  EXPECT_EQ(patched.failure,
            "The patched set does not fit its files: the carinfo file would need a colour block at offset " +
                std::to_string(old_set.carinfo.size() + 1) +
                ", past the 65535 its offsets reach. Nothing was written.");
}

TEST(PatchSet, AnInconsistentTargetIsRefused) {
  TestSet broken = Build(kNames, Base());
  // Bytes 20 and 21 are the block offset in Beta's record. 0xFFF0 is 65520, far past the end of
  // this small file. The message counts cars from 1, so record 1 is car 2.
  testing::PutU16(broken.carinfo, 8 + 8 * 1 + 4, 0xFFF0);
  // Both sides are the same set, so the comparison holds no change and the refusal comes from the
  // target alone.
  const Patched patched = Patch(broken, Json(Build(kNames, Base()), Build(kNames, Base())));
  EXPECT_EQ(patched.failure,
            "The carinfo file is inconsistent at car 2 of 5: the car's colour block lies outside the file. Nothing was "
            "written.");
}

// Layouts the builder never makes, as other tools may: an odd-length list,
// a block two records share, blocks inside the records, names that run to
// the end of their files. Whatever each change does around them, the new
// set reads as the changed one does.
TEST(PatchSet, LayoutsOfEveryKind) {
  using Bytes = testing::Bytes;
  // Reads a 16-bit value, low byte first, as the offsets are stored.
  const auto word = [](const Bytes& bytes, std::size_t at) { return bytes[at] | bytes[at + 1] << 8; };
  const struct {
    const char* why;
    std::function<TestSet()> make;
  } layouts[] = {
      {"an odd-length list in the middle",
       [&] {
         TestSet set = Build(kNames, Base());
         // Gamma's list gains a byte after it: the offsets after it move on.
         // Its last index is that byte and the first of Delta's list, Red's 0.
         const std::size_t end = static_cast<std::size_t>(word(set.colordata, 8 + 2 * 3));
         // Each of the base lists takes 4 bytes, so Gamma's runs from 26 to 29 and `end` is 30.
         // With the added byte it is 5 bytes long and counts as three colours; the third index is
         // 01 from the new byte and 00 from Delta's first, which is 1, Blue.
         set.colordata.insert(set.colordata.begin() + static_cast<std::ptrdiff_t>(end), 0x01);
         // Only Delta's and Omega's lists lie behind the new byte, so only their offsets grow by
         // one, to 31 and 35.
         for (std::size_t i = 3; i < 5; ++i)
           testing::PutU16(set.colordata, 8 + 2 * i, static_cast<std::uint16_t>(word(set.colordata, 8 + 2 * i) + 1));
         return set;
       }},
      {"an odd-length list at the end, its last index taking the file's terminator",
       [&] {
         TestSet set = Build(kNames, Base());
         // Makes Omega's list 5 bytes. Its third index has 02 as its low byte and the zero after
         // the file's end as its high byte, which gives 2, Green.
         set.colordata.push_back(0x02);
         return set;
       }},
      {"a block two records share",
       [&] {
         Cars cars = Base();
         Car(cars, 0x00010004).colours.push_back({"Blue", 9, 9});  // as many colours as Omega
         TestSet set = Build(kNames, cars);
         // Delta's record now points at Omega's block. A change to Omega's words must therefore
         // not show in Delta: one of the changes below flips bits in Omega's first colour, and the
         // result has to read as if only Omega had changed.
         testing::PutU16(set.carinfo, 8 + 8 * 3 + 4, static_cast<std::uint16_t>(word(set.carinfo, 8 + 8 * 4 + 4)));
         return set;
       }},
      {"a block inside the records",
       [&] {
         Cars cars = Base();
         // With no colours the block has no words and no bytes before the name, which makes it
         // small enough to lie inside a record.
         Car(cars, 0x00010002).colours.clear();
         // Beta's block at the fifth byte of its own record: its name is the
         // record's last two bytes and Gamma's first, ended by its second.
         TestSet set = Build(kNames, cars);
         const std::size_t record = 8 + 8 * 1;
         // The record starts at 16, so the offset written is 21. Gamma's identifier 0x00010003 is
         // stored as 03 00 01 00, so Beta's name reads 'B', 'e', 03 and ends at the 00. Moving or
         // rewriting Gamma's record would change Beta's name unless the block is first put
         // elsewhere.
         testing::PutU16(set.carinfo, record + 4, static_cast<std::uint16_t>(record + 5));
         set.carinfo[record + 6] = 'B';
         set.carinfo[record + 7] = 'e';
         return set;
       }},
      {"a byte between the car list and the first colour list",
       [&] {
         TestSet set = Build(kNames, Base());
         // Goes in at 18, where Alpha's list began. All five lists move on by one, so all five
         // offsets do too, and the byte itself belongs to no list.
         set.colordata.insert(set.colordata.begin() + 8 + 2 * 5, 0x6B);
         for (std::size_t i = 0; i < 5; ++i)
           testing::PutU16(set.colordata, 8 + 2 * i, static_cast<std::uint16_t>(word(set.colordata, 8 + 2 * i) + 1));
         return set;
       }},
      {"a colour name that starts where colortext ends, at its terminator, after an odd number of bytes",
       [&] {
         TestSet set = Build(kNames, Base());
         // Entry 2 of the offsets that open the file. The name has no byte of its own in the file
         // and reads as empty.
         testing::PutU16(set.colortext, 2 * 2, static_cast<std::uint16_t>(set.colortext.size()));  // Green's entry
         return set;
       }},
      {"the same after an even number",
       [&] {
         TestSet set = Build(kNames, Base());
         set.colortext.push_back(0);
         testing::PutU16(set.colortext, 2 * 2, static_cast<std::uint16_t>(set.colortext.size()));
         return set;
       }},
      {"names that run to the end of their files",
       [&] {
         TestSet set = Build(kNames, Base());
         // Takes away the zero that ends the last car's name, and the next line does the same for
         // the last colour name, so both names end only because their files do.
         set.carinfo.pop_back();
         set.colortext.pop_back();
         return set;
       }},
  };
  // Tried on each layout. The first changes nothing and has to stay first, as the loop below asks
  // for identical files at k == 0. None of them indexes Beta's colours, since one layout leaves
  // Beta without any.
  const std::function<void(Cars&)> changes[] = {
      [](Cars&) {},
      [](Cars& c) { Car(c, 0x00010001).name = "Alpha, renamed longer"; },
      [](Cars& c) {
        Add(c, {0x00030000, true, "New", {{"Violet", 0x1234, 0x12}}}, 0x00010005);
      },
      [](Cars& c) {
        Add(c, {0x00030000, false, "First", {}}, 0);
      },
      [](Cars& c) { Remove(c, 0x00010004); },
      [](Cars& c) { Remove(c, 0x00010005); },
      [](Cars& c) { Move(c, 0x00010003, 0); },
      [](Cars& c) { Move(c, 0x00010002, 0x00010005); },
      [](Cars& c) { Car(c, 0x00010005).colours[0].word ^= 0x00FF; },
      [](Cars& c) {
        Car(c, 0x00010003).colours.push_back({"Red", 1, 1});
      },
      [](Cars& c) { Car(c, 0x00010004).name = "D"; },
      [](Cars& c) { c.clear(); },
      [](Cars& c) { Car(c, 0x00010001).colours[0].name = "Brand new"; },
  };
  for (const auto& layout : layouts) {
    for (std::size_t k = 0; k < std::size(changes); ++k) {
      SCOPED_TRACE(::testing::Message() << layout.why << ", change " << k);
      // Made anew for each pair of layout and change, so no change is made on top of another.
      const TestSet old_set = layout.make();
      // The new set as the changed cars of the old one read, laid out anew.
      const testing::TestImages images(old_set);
      Cars read;
      // carcolor::Car is written out because the plain name means the helper function above, which
      // hides the type here.
      WalkCars(images.set(), [&](std::int64_t, const carcolor::Car& car, const CarWalk& walk) {
        ModelCar model{car.identifier(), car.marked, std::string(car.name), {}};
        // A run gives the name indices, words and bytes of `count` colours side by side. Names are
        // looked up and copied as text, so the model needs neither the table nor the images
        // afterwards.
        walk.ForEachColourRun(car, [&](const ColourRun& run) {
          for (std::size_t j = 0; j < run.count; ++j)
            model.colours.push_back({std::string(walk.ColourName(run.names[j])), run.words[j], run.bytes[j]});
        });
        read.push_back(model);
        return true;
      });
      // Shows that the layout can be walked to its last car; an edit made to fewer cars would test
      // something else.
      ASSERT_EQ(read.size(), 5u);
      changes[k](read);
      // An empty starting table numbers the names by first use, so the new set's indices need not
      // be those of the old one and the comparison has to match colours by name.
      const TestSet new_set = Build({}, read);
      const Patched patched = Patch(old_set, Json(old_set, new_set));
      ASSERT_TRUE(patched.set) << patched.failure;
      for (const ChangeOutcome& outcome : patched.outcomes) EXPECT_EQ(outcome.status, ChangeOutcome::Status::Applied);
      EXPECT_TRUE(testing::SameBytes(Documents(*patched.set), Documents(new_set)));
      // With nothing to change, the odd layout has to come back byte for byte and not tidied up.
      if (k == 0) {
        EXPECT_EQ(patched.set->carinfo, old_set.carinfo);
        EXPECT_EQ(patched.set->colordata, old_set.colordata);
        EXPECT_EQ(patched.set->colortext, old_set.colortext);
      }
    }
  }
}

// ---- Comparisons that are not ----------------------------------------------------------

TEST(ReadComparison, SaysWhatIsWrongAndWhere) {
  // A sound comparison with a single changed colour, and with the fixed text that the cases below
  // break in one place each. The word 0002 is red 2 times 8, hence the "red": 16 that one case
  // looks for.
  const std::string good = Json(Build(kNames, Base()), Build(kNames, [] {
                                  Cars c = Base();
                                  Car(c, 0x00010001).colours[0].word = 0x0002;
                                  return c;
                                }()));
  ASSERT_TRUE(std::holds_alternative<Comparison>(ReadComparison(good)));
  // Replaces the first place where `from` occurs in a copy of the good text. A text not found is
  // reported with what was sought, and replace then throws on the npos position.
  const auto replaced = [&](std::string_view from, std::string_view to) {
    std::string text = good;
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
  };
  // `said` gives the path to the member, what is wrong and where, with lines and columns counted
  // from 1. In the third case the 1 is the ninth character, so the column is 9, and that is
  // reported although the object is never closed either.
  const struct {
    std::string json, said;
  } cases[] = {
      {"", "is not an object (line 1, column 1)"},
      {"[]", "is not an object (line 1, column 1)"},
      {"{\"old\": 1", "old: is not an object (line 1, column 9)"},
      {good + "x", "more follows the comparison (line 8, column 1)"},
      {replaced("\"change\": \"changed\"", "\"change\": \"renamed\""),
       "cars[0].change: \"renamed\" is not added, removed, changed or moved (line 5, column 38)"},
      {replaced("\"word\": \"0002\"", "\"word\": \"00ZZ\""),
       "cars[0].colours[0].new.word: \"00ZZ\" is not 4 upper-case hexadecimal digits (line 6, column 214)"},
      {replaced("\"red\": 16", "\"red\": 8"),
       "cars[0].colours[0].new: its red, green and blue are not those of its word "
       "(line 6, column 145)"},
      {replaced("\"occurrence\": 0", "\"occurrence\": -1"),
       "cars[0].occurrence: is -1, less than 0 (line 5, column 95)"},
      {replaced("\"summary\": {", "\"summary\": {\"cars_renamed\": 0, "),
       "summary: has a member \"cars_renamed\", which a comparison has not (line 3, column 13)"},
      {replaced(", \"moved\": false", ""), "cars[0]: has no member \"moved\" (line 5, column 1)"},
      {replaced("\"name\": \"Alpha\"}, \"new\"", "\"name\": \"Alpha\"}, \"new\": null, \"new\""),
       "cars[0]: has two members \"new\" (line 5, column 223)"},
      {replaced("\"name\": \"Alpha\"}, \"new\"", "\"name\": \"Alpha\"}, \"new\": null, \"x\""),
       "cars[0]: has a member \"x\", which a comparison has not (line 5, column 223)"},
      {replaced("\"name\": \"Red\"}, \"new\"", "\"name\": \"\\u2603\"}, \"new\""),
       "cars[0].colours[0].old.name: holds a character no name of the files can hold (line 6, column 130)"},
      {replaced("\"change\": \"changed\", \"old_index\"", "\"change\": \"added\", \"old_index\""),
       "cars[0]: its old and new cars do not say what its change says (line 5, column 1)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    const auto read = ReadComparison(c.json);
    ASSERT_TRUE(std::holds_alternative<std::string>(read));
    // Compared whole, so a change to the wording or to the layout of the JSON document moves these
    // lines and columns and has to be followed here.
    EXPECT_EQ(std::get<std::string>(read), c.said);
  }
}

// ---- The round trip ------------------------------------------------------------------

// For any two sets A and B: A patched with their comparison gives B's
// documents, a set that walks to its end, and the comparison of it with B
// finds nothing; patched again, every change is there already.
TEST(PatchSet, TheRoundTripOverRandomPairs) {
  for (std::uint32_t seed = 1; seed <= 400; ++seed) {
    // Names the seed in a failure's output, so that the pair can be made again on its own.
    SCOPED_TRACE(seed);
    const testing::RandomPair pair = testing::MakeRandomPair(seed);
    std::vector<testing::TestCar> a = pair.old_cars, b = pair.new_cars;
    const TestSet old_set = testing::BuildSet(pair.old_names, a), new_set = testing::BuildSet(pair.new_names, b);
    const std::string json = Json(old_set, new_set);
    const Patched patched = Patch(old_set, json);
    ASSERT_TRUE(patched.set) << patched.failure;
    // The pair's old set is exactly what the comparison was made from, so no change may be
    // rejected or be there already. An ASSERT here ends the whole test at the first bad seed.
    for (const ChangeOutcome& outcome : patched.outcomes)
      ASSERT_EQ(outcome.status, ChangeOutcome::Status::Applied) << outcome.why;
    ASSERT_TRUE(testing::SameBytes(Documents(*patched.set), Documents(new_set)));
    const testing::TestImages result(*patched.set), wanted(new_set);
    // Checked by the comparison itself as well as by the documents: no difference may be left
    // between the patched set and the one wanted, however differently their files are laid out.
    const auto compared = SetDiff::Compare(result.set(), wanted.set());
    ASSERT_TRUE(std::holds_alternative<SetDiff>(compared));
    EXPECT_TRUE(std::get<SetDiff>(compared).summary().same());
    ExpectThereAlready(*patched.set, json);
  }
}

}  // namespace
}  // namespace carcolor
