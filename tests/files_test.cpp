// Loading real files, and the whole path from three files to a document.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "broken_sets.h"
#include "files/input_file.h"
#include "files/report_file.h"
#include "in_memory_report.h"
#include "platform/file_io.h"
#include "test_files.h"

namespace carcolor {
namespace {

using testing::ReadFile;
using testing::SampleInputs;
using testing::SourcePath;
using testing::TempDir;
using testing::WriteFile;

// Copies the file's own bytes by length, so zeros inside are kept and the terminator is left out.
std::string FileBytes(const Image& image) {
  const ByteReader reader = image.view().reader();
  return std::string(*reader.Chars(0, image.view().file_size()));
}

TEST(FileDataBlock, ImagesHoldEveryByteAskedForAndMoveAsAWhole) {
  constexpr std::int32_t kMiB = 1 << 20;
  // The sizes sit at the edges of pages and megabytes. The zero after the file needs room as well:
  // 4095 bytes and their terminator fill one 4096-byte page, while 1 MiB of file needs one byte
  // more than 1 MiB.
  for (const std::int32_t size : {0, 1, 4095, kMiB - 1, kMiB, 2 * kMiB, 2 * kMiB + 1, 5 * kMiB + 3}) {
    SCOPED_TRACE(size);
    std::optional<Image> image = Image::Allocate(size, FileDataBlock);
    ASSERT_TRUE(image);
    const std::span<std::uint8_t> bytes = image->file_bytes();
    ASSERT_EQ(bytes.size(), static_cast<std::size_t>(size));
    // Every page and the last byte can be written and read back.
    for (std::size_t at = 0; at < bytes.size(); at += 4096) bytes[at] = static_cast<std::uint8_t>(at / 4096 % 251);
    // Written after the page pattern and may replace part of it: with size 1 the only byte goes
    // from 0 to 0x5A.
    if (size > 0) bytes.back() = 0x5A;
    const ByteReader reader = image->view().reader();
    // The bound leaves out the last byte, which no longer holds the pattern when it starts a page.
    // With 2 MiB + 1 bytes, offset 2097152 is both.
    for (std::size_t at = 0; at + 1 < bytes.size(); at += 4096) {
      // The pattern repeats after 251 pages, which is no power of two, so pages 256 apart hold
      // different values and a block mapped twice would show.
      EXPECT_EQ(reader.U8(static_cast<std::int64_t>(at)), at / 4096 % 251) << at;
    }
    if (size > 0) {
      EXPECT_EQ(reader.U8(size - 1), 0x5A);
    }
    // The terminator: the test wrote nothing here, yet it must be readable and zero.
    EXPECT_EQ(reader.U8(size), 0);

    Image moved = std::move(*image);
    // A move hands over the block itself, so the address stays the same and the span taken earlier
    // still points at the bytes.
    EXPECT_EQ(moved.file_bytes().data(), bytes.data());
    EXPECT_TRUE(image->file_bytes().empty());  // NOLINT(bugprone-use-after-move)
    // One byte larger than the source, so the assignment below has a block to replace and the size
    // check can tell the two images apart.
    std::optional<Image> other = Image::Allocate(size + 1, FileDataBlock);
    ASSERT_TRUE(other);
    *other = std::move(moved);  // the block it held is given back
    EXPECT_EQ(other->file_bytes().data(), bytes.data());
    EXPECT_EQ(other->file_size(), size);
  }
}

TEST(LoadInputFile, ImageHoldsTheFileAndItsTerminator) {
  TempDir dir;
  // The length is given because the zero after the signature would otherwise end the string at 3
  // bytes.
  const std::string bytes("CAR\0\x01\x02\x03", 7);
  WriteFile(dir / "car", bytes);
  const InputFile result = LoadInputFile(dir / "car", InputKind::CarInfo, dir / "car");
  ASSERT_TRUE(result.ok()) << result.message;
  EXPECT_EQ(result.message, "");
  ASSERT_EQ(result.image->file_size(), 7);
  EXPECT_EQ(FileBytes(*result.image), bytes);
  EXPECT_EQ(result.image->view().reader().U8(7), 0);
  EXPECT_FALSE(result.image->view().reader().U8(8));  // nothing beyond the terminator
}

TEST(LoadInputFile, EmptyColortextLoads) {
  TempDir dir;
  WriteFile(dir / "empty", std::string());
  const InputFile result = LoadInputFile(dir / "empty", InputKind::ColorText, dir / "empty");
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.image->file_size(), 0);
  // With no bytes in the file, the terminator is found at offset 0.
  EXPECT_EQ(result.image->view().reader().U8(0), 0);
}

TEST(LoadInputFile, EachFailureOnRealFilesWithItsMessage) {
  TempDir dir;
  WriteFile(dir / "short-colordata", std::string("CCOL00"));  // no room for the signature's zero
  WriteFile(dir / "short-carinfo", std::string("CAR"));
  // Long enough for the signature, but the sixth character is 1 where CCOL00 has 0.
  WriteFile(dir / "wrong", std::string("CCOL01\0\0", 8));
  WriteFile(dir / "held", std::string("CAR\0", 4));
  WriteFile(dir / "huge", std::string());
  // 2147483648 is one more than a signed 32-bit size can hold, so measuring the file fails before
  // a byte of it is read.
  ASSERT_EQ(::truncate((dir / "huge").c_str(), off_t{1} << 31), 0);  // sparse, 2 GiB
  // Held by a writer, which shares it with nobody.
  const platform::File holder(platform::OpenForWriting(dir / "held"));
  ASSERT_TRUE(holder.IsOpen());

  struct Case {
    std::string path;
    InputKind kind;
    Failure failure;
    // What follows the path in the message; empty means that the file loads and there is no
    // message. The three bytes of short-carinfo appear twice: refused as carinfo, they load as
    // colortext, which needs no signature.
    std::string suffix;
  } const cases[] = {
      {dir / "missing", InputKind::ColorText, Failure::Open, " - File Open Error"},
      {dir.path().string(), InputKind::ColorText, Failure::Open, " - File Open Error"},
      {dir / "held", InputKind::CarInfo, Failure::Open, " - File Open Error"},
      {dir / "huge", InputKind::ColorText, Failure::Seek, " - File Seek Error"},
      {dir / "short-colordata", InputKind::ColorData, Failure::UnknownType, " - Unknown File Type"},
      {dir / "short-carinfo", InputKind::CarInfo, Failure::UnknownType, " - Unknown File Type"},
      {dir / "wrong", InputKind::ColorData, Failure::UnknownType, " - Unknown File Type"},
      {dir / "short-carinfo", InputKind::ColorText, Failure::None, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const InputFile result = LoadInputFile(c.path, c.kind, c.path);
    EXPECT_EQ(result.failure, c.failure);
    EXPECT_EQ(result.message, c.suffix.empty() ? "" : c.path + c.suffix);
    // The image is there exactly when nothing failed, so a caller may test either one.
    EXPECT_EQ(result.image.has_value(), c.failure == Failure::None);
  }
}

TEST(LoadInputFile, TheLargestFileLoadsWhole) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator refuses a block of 2 GiB";
#endif
  TempDir dir;
  WriteFile(dir / "largest", std::string("CAR"));
  // The largest size a signed 32-bit number holds. With its terminator the image needs 2147483648
  // bytes, a count that no longer fits in one.
  ASSERT_EQ(::truncate((dir / "largest").c_str(), off_t{0x7FFFFFFF}), 0);  // sparse: zeros after the signature
  const InputFile loaded = LoadInputFile(dir / "largest", InputKind::CarInfo, "largest");
  ASSERT_TRUE(loaded.ok()) << loaded.message;
  EXPECT_EQ(loaded.image->file_size(), 0x7FFFFFFF);
  // The last byte of the file, one below the terminator's offset.
  EXPECT_EQ(loaded.image->view().reader().U8(0x7FFFFFFE), 0);
  EXPECT_EQ(loaded.image->view().reader().U8(2), 'R');
}

TEST(LoadInputFile, StreamsAreReadAsTheyCome) {
  TempDir dir;
  const std::string fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // More than the first room a stream gets, in pieces, from a writer that
  // comes after the reader and one that was there first.
  std::string bytes = "CCOL00";
  bytes.push_back('\0');
  // The values repeat only after 256 bytes, so a lost, doubled or shifted stretch shows in the
  // comparison unless its length is a multiple of that.
  for (int i = 0; bytes.size() < 300'000; ++i) bytes.push_back(static_cast<char>(i * 7));
  for (const bool writer_first : {false, true}) {
    SCOPED_TRACE(writer_first ? "the writer first" : "the reader first");
    const pid_t writer = ::fork();
    if (writer == 0) {
      // Opening a fifo for writing blocks until a reader has opened it, so neither process has to
      // wait for the other by hand.
      const int fd = ::open(fifo.c_str(), O_WRONLY);
      // Four pieces of 70000 bytes and a last one of about 20000. A piece is larger than the 64
      // KiB a Linux pipe holds by default, so the writer depends on the reader draining it and the
      // reader sees short reads.
      for (std::size_t at = 0; at < bytes.size(); at += 70'000)
        if (fd < 0 || ::write(fd, bytes.data() + at, std::min<std::size_t>(70'000, bytes.size() - at)) < 0) ::_exit(1);
      ::_exit(0);
    }
    const InputFile loaded = LoadInputFile(fifo, InputKind::ColorData, "fifo");
    int status = 0;
    ::waitpid(writer, &status, 0);
    ASSERT_TRUE(loaded.ok()) << loaded.message;
    EXPECT_TRUE(testing::SameBytes(FileBytes(*loaded.image), bytes));
    // The terminator has to follow the last byte even though the length was not known until the
    // stream ended.
    EXPECT_EQ(loaded.image->view().reader().U8(static_cast<std::int64_t>(bytes.size())), 0);
    EXPECT_FALSE(loaded.identity);  // a pipe is no stored file
  }
  // A device read to its end: /dev/null is an empty colortext.
  const InputFile null = LoadInputFile("/dev/null", InputKind::ColorText, "/dev/null");
  ASSERT_TRUE(null.ok());
  EXPECT_EQ(null.image->file_size(), 0);
}

TEST(LoadInputFile, FileThatReadsShorterThanItMeasuresIsAReadFailure) {
  // Kernel attribute files measure a whole page and read a few bytes.
  const char* path = "/sys/devices/system/cpu/online";
  if (::access(path, R_OK) != 0) GTEST_SKIP() << path << " is not readable here";
  // Read separately to learn the true length. If the file holds "0-7" and a newline, the message
  // has to say that it gave 4 of the 4096 bytes.
  const std::string bytes = ReadFile(path);
  const InputFile result = LoadInputFile(path, InputKind::ColorText, path);
  EXPECT_EQ(result.failure, Failure::Read);
  // Text() joins the reason to the message with a colon, while message alone ends at "File Read
  // Error".
  EXPECT_EQ(result.Text(), std::string(path) + " - File Read Error: it gave " + std::to_string(bytes.size()) +
                               " of the 4096 bytes it measured");
}

// Files the system makes up as they are read say they hold nothing: they
// are read to their end, as cat reads them.
TEST(LoadInputFile, FilesThatSayTheyAreEmptyAreReadToTheirEnd) {
  for (const char* path : {"/proc/self/status", "/proc/version"}) {
    SCOPED_TRACE(path);
    if (::access(path, R_OK) != 0) GTEST_SKIP() << path << " is not readable here";
    struct stat info {};
    ASSERT_EQ(::stat(path, &info), 0);
    // Confirms the premise: a loader that believed this size would return an empty image and
    // report success.
    EXPECT_EQ(info.st_size, 0);
    const InputFile loaded = LoadInputFile(path, InputKind::ColorText, path);
    ASSERT_TRUE(loaded.ok()) << loaded.Text();
    const std::string bytes = FileBytes(*loaded.image);
    EXPECT_FALSE(bytes.empty());
    // What status says of this process as it was read; the version as it is.
    if (std::string_view(path) == "/proc/version") {
      EXPECT_EQ(bytes, ReadFile(path));
    } else {
      // The status can change between two reads, so only its opening is compared and not the whole
      // text.
      EXPECT_TRUE(bytes.starts_with("Name:\t")) << bytes;
    }
  }
}

// ---- From three files to a written document -------------------------------------

TEST(MakeReport, WritesEachDocumentOfTheSampleSet) {
  TempDir dir;
  const auto inputs = SampleInputs();
  const std::pair<DocumentKind, std::string> documents[] = {
      {DocumentKind::Text, "examples/sample-colors.txt"},
      {DocumentKind::Html, "tests/data/sample-colors.html"},
      {DocumentKind::Csv, "tests/data/sample-colors.csv"},
      {DocumentKind::Json, "tests/data/sample-colors.json"},
  };
  for (const auto& [kind, expected] : documents) {
    SCOPED_TRACE(expected);
    WriteFile(dir / "out", std::string(5000, 'x'));  // an earlier, longer output
    const Outcome outcome = MakeReport({{inputs[0], inputs[1], inputs[2]}, kind, Destination::File(dir / "out")});
    EXPECT_TRUE(outcome.ok()) << outcome.message;
    // Comparing whole files also catches a tail of the earlier output, which would remain if the
    // file were not emptied before writing.
    EXPECT_EQ(ReadFile(dir / "out"), ReadFile(SourcePath(expected)));
  }
}

TEST(MakeReport, FirstFailureGivesItsMessageAndLeavesTheOutputAlone) {
  TempDir dir;
  const auto inputs = SampleInputs();
  // Eight bytes, so the length is not what fails: the sixth is a zero byte where the signature has
  // the character 0.
  WriteFile(dir / "wrong", std::string("CCOL0\0\0\0", 8));
  struct Case {
    // In the order colortext, colordata, carinfo. The first case has two missing files and must
    // name the earlier one; the last passes a valid colordata file where carinfo belongs.
    std::array<std::string, 3> inputs;
    Failure failure;
    std::string message;
  } const cases[] = {
      {{dir / "missing", inputs[1], dir / "also-missing"}, Failure::Open, dir / "missing" + " - File Open Error"},
      {{inputs[0], dir / "wrong", inputs[2]}, Failure::UnknownType, dir / "wrong" + " - Unknown File Type"},
      {{inputs[0], inputs[1], inputs[1]}, Failure::UnknownType, inputs[1] + " - Unknown File Type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // Written anew for each case, so damage done by one cannot hide in the next.
    WriteFile(dir / "keep.txt", std::string("earlier report"));
    const Outcome outcome = MakeReport({c.inputs, DocumentKind::Text, Destination::File(dir / "keep.txt")});
    EXPECT_EQ(outcome.failure, c.failure);
    EXPECT_EQ(outcome.message, c.message);
    EXPECT_EQ(ReadFile(dir / "keep.txt"), "earlier report");
  }
}

TEST(WriteReport, InconsistentDataSaysHowManyCarsTheOutputHolds) {
  TempDir dir;
  const std::vector<testing::TestCar> fine = {
      {1, {{0, 0, 0}}, false, "One"}, {2, {}, false, "Two"}, {3, {{0, 0, 0}}, false, "Three"}};
  const std::string problem = "The carinfo file is inconsistent at car ";
  struct Case {
    // How many sound cars come before the broken one, and so how many the output should hold when
    // writing stops.
    std::size_t good_cars;
    DocumentKind kind;
    // The end of the message. It depends on the count and on the kind: with no cars written, a
    // text output is called empty, while an HTML or CSV one holds no cars.
    std::string holds;
  } const cases[] = {
      {0, DocumentKind::Text, "out is empty."},
      {1, DocumentKind::Text, "out holds the car before it."},
      {2, DocumentKind::Text, "out holds the 2 cars before it."},
      {3, DocumentKind::Text, "out holds the 3 cars before it."},
      {0, DocumentKind::Html, "out holds no cars."},
      {0, DocumentKind::Csv, "out holds no cars."},
      {2, DocumentKind::Json, "out holds the 2 cars before it."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.holds);
    std::vector<testing::TestCar> cars(fine.begin(), fine.begin() + static_cast<std::ptrdiff_t>(c.good_cars));
    cars.push_back({9, {{0, 0, 0}}, false, "Broken"});
    testing::TestSet set = testing::BuildSet({"Red"}, cars);
    // The set is built consistent and then damaged. Car records start at offset 8 and take 8 bytes
    // each, with the colour block's offset 4 bytes in: after 2 good cars the field is at 8 + 16 +
    // 4 = 28. The value 0xFFF0 points to 65520, far past the end of so small a file.
    testing::PutU16(set.carinfo, 8 + 8 * c.good_cars + 4, 0xFFF0);  // the last car's colour block
    const testing::TestImages images(set);
    const Outcome outcome =
        WriteReport(images.set(), {}, c.kind, Destination::File(dir / "out"), OutputSink::kEachPiece);
    // The broken car is the last one, so its number and the total are equal: after 2 good cars the
    // message says car 3 of 3.
    EXPECT_EQ(outcome.message, problem + std::to_string(c.good_cars + 1) + " of " + std::to_string(c.good_cars + 1) +
                                   ": the car's colour block lies outside the file. " + c.holds);
  }
}

TEST(WriteReport, CreateWriteAndDataFailuresNameTheOutput) {
  TempDir dir;
  const testing::TestImages sample(testing::BuildSet({"Red"}, {{1, {{0, 0, 0}}, false, "Fine"}}));
  // A directory cannot be opened for writing, so this fails before any report byte is produced.
  const Outcome create =
      WriteReport(sample.set(), {}, DocumentKind::Text, Destination::File(dir.path().string()), OutputSink::kEachPiece);
  EXPECT_EQ(create.failure, Failure::Create);
  EXPECT_EQ(create.message, dir.path().string() + " - File Create Error");
  EXPECT_EQ(create.reason, "Is a directory");

  // /dev/full opens like a file and refuses the bytes, so the failure comes from writing and not
  // from creating.
  const Outcome write =
      WriteReport(sample.set(), {}, DocumentKind::Text, Destination::File("/dev/full"), OutputSink::kEachPiece);
  EXPECT_EQ(write.failure, Failure::Write);
  EXPECT_EQ(write.message, "/dev/full - File Write Error");
  EXPECT_EQ(write.reason, "No space left on device");

  for (const testing::BrokenCase& c : testing::BrokenCases()) {
    SCOPED_TRACE(c.why);
    const testing::TestImages broken(c.set);
    const Outcome data = WriteReport(broken.set(), {}, DocumentKind::Text, Destination::File(dir / "colors.txt"),
                                     OutputSink::kEachPiece);
    EXPECT_EQ(data.failure, Failure::Inconsistent);
    // The message gives the output's file name without its folder. Only the start is compared,
    // because the sentence about the cars written follows it.
    EXPECT_TRUE(data.message.starts_with(c.message + " colors.txt ")) << data.message;
    // The cars before the broken one stay in the file. The same path serves all the cases, so a
    // run that did not empty it first could leave lines of the one before.
    EXPECT_EQ(testing::CountLines(ReadFile(dir / "colors.txt")), c.lines_before);
  }
}

TEST(WriteReport, NeverWritesOverTheFileAnInputWasLoadedFrom) {
  TempDir dir;
  // Copies, so that a failing check cannot damage the sample files themselves.
  const std::vector<std::string> inputs = testing::CopySample(dir);
  // A second name for the colordata file. Comparing paths would miss it; comparing identities does
  // not.
  ASSERT_EQ(::link(inputs[1].c_str(), (dir / "link").c_str()), 0);
  const InputKind kinds[] = {InputKind::ColorText, InputKind::ColorData, InputKind::CarInfo};
  // Owns the images that the views in set are taken from, so it has to outlive the reports below.
  std::vector<InputFile> loaded;
  SetFiles files;
  for (std::size_t i = 0; i < 3; ++i) {
    loaded.push_back(LoadInputFile(inputs[i], kinds[i], inputs[i]));
    ASSERT_TRUE(loaded.back().ok());
    ASSERT_TRUE(loaded.back().identity);
    // Each identity goes in the slot of its input, since the slot decides which kind the refusal
    // names.
    files[i] = loaded.back().identity;
  }
  const CarSet set{loaded[0].image->view(), loaded[1].image->view(), loaded[2].image->view()};
  // One output is an input's own path, the other reaches an input through the hard link.
  for (const auto& [output, kind] : {std::pair{inputs[0], "colortext"}, {dir / "link", "colordata"}}) {
    SCOPED_TRACE(output);
    const Outcome outcome = WriteReport(set, files, DocumentKind::Text, Destination::File(output), kBatchBytes);
    EXPECT_EQ(outcome.failure, Failure::OutputIsInput);
    EXPECT_EQ(outcome.message, output + " is the " + kind + " input file; nothing was written");
  }
  // The refusal must come before the output is emptied; a check made after that would already have
  // destroyed the input.
  testing::ExpectUnchanged(inputs);
  // Any other file is written, a missing one created.
  EXPECT_TRUE(WriteReport(set, files, DocumentKind::Text, Destination::File(dir / "new.txt"), kBatchBytes).ok());
  EXPECT_EQ(ReadFile(dir / "new.txt"), ReadFile(SourcePath("examples/sample-colors.txt")));
}

}  // namespace
}  // namespace carcolor
