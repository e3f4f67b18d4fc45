/*
 * Checks the in-memory form of an input file: its bytes followed by one zero that the view's
 * reader covers but the file's size leaves out. Images are copied from bytes, or allocated first
 * to be filled later, and are then read through view().reader(). Cutting an image short and moving
 * from it must both keep that terminator, so that a reader finds it even on an empty file.
 */
#include "core/image.h"

#include <gtest/gtest.h>

#include <vector>

#include "image_of.h"

namespace carcolor {
namespace {

TEST(Image, HoldsTheBytesAndAZeroAfterThem) {
  const std::vector<std::uint8_t> bytes = {'C', 'A', 'R', 0, 0xFF};
  const Image image = testing::ImageOf(bytes);
  const ByteReader reader = image.view().reader();
  EXPECT_EQ(image.file_size(), 5);
  EXPECT_EQ(image.view().file_size(), 5);
  // Five bytes and the terminator make 6: index 5 reads as 0, and index 6 lies past the end.
  EXPECT_EQ(reader.size(), 6);
  EXPECT_EQ(reader.U8(4), 0xFF);
  EXPECT_EQ(reader.U8(5), 0);
  EXPECT_FALSE(reader.U8(6));
}

TEST(Image, AllocatedImageHasItsTerminatorBeforeTheRead) {
  std::optional<Image> image = Image::Allocate(3);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->file_bytes().size(), 3u);
  EXPECT_EQ(image->view().reader().U8(3), 0);
  EXPECT_FALSE(Image::Allocate(-1));
}

TEST(Image, TruncatedItKeepsItsFirstBytesAndTheirTerminator) {
  std::optional<Image> image = Image::Copy(std::vector<std::uint8_t>{1, 2, 3, 4});
  ASSERT_TRUE(image);
  image->Truncate(9);  // no longer than it is
  image->Truncate(-1);
  EXPECT_EQ(image->file_size(), 4);
  EXPECT_EQ(image->view().reader().U8(3), 4);
  image->Truncate(2);
  EXPECT_EQ(image->file_size(), 2);
  // The cut puts a zero where the 3 stood: two bytes and the terminator make 3, and index 2 now
  // reads 0.
  EXPECT_EQ(image->view().reader().size(), 3);
  EXPECT_EQ(image->view().reader().U8(1), 2);
  EXPECT_EQ(image->view().reader().U8(2), 0);
  Image moved = std::move(*image);
  image->Truncate(0);  // NOLINT(bugprone-use-after-move): what is moved from is an empty file
  EXPECT_EQ(image->file_size(), 0);
  EXPECT_EQ(moved.file_size(), 2);
}

TEST(Image, EmptyViewsAreAnEmptyFileWithItsTerminator) {
  const ImageView empty;
  EXPECT_EQ(empty.file_size(), 0);
  EXPECT_EQ(empty.reader().size(), 1);
  EXPECT_EQ(empty.reader().U8(0), 0);

  Image image = testing::ImageOf(std::vector<std::uint8_t>{1, 2, 3});
  const Image moved = std::move(image);
  EXPECT_EQ(moved.view().reader().U8(2), 3);
  // What is left behind still views as a file, an empty one.
  EXPECT_EQ(image.view().reader().size(), 1);  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(image.view().reader().U8(0), 0);
  EXPECT_TRUE(image.file_bytes().empty());
  EXPECT_EQ(image.file_size(), 0);
}

}  // namespace
}  // namespace carcolor
