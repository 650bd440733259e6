// Tables read in place: a reader given the owner of its bytes hands out
// views that keep those bytes alive, copies where a view cannot be had, and
// a numbering read as views changes by copying itself first, leaving the
// file's bytes as they were.
#include "engine/lexicon/table_file.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/lexicon/text_ids.h"
#include "gtest/gtest.h"

namespace veldra {
namespace {

// A table file of one array of `values` and a numbering of `texts`.
std::string TablesOf(const std::vector<std::uint64_t>& values,
                     const std::vector<std::string>& texts) {
  CTableWriter out;
  out.PutArray(values);
  CTextIds ids;
  for (const std::string& text : texts) ids.Intern(text);
  ids.SaveTables(&out);
  return out.bytes();
}

TEST(TableFileTest, ArraysAreViewsWhileTheKeeperLivesElseCopies) {
  const std::vector<std::uint64_t> values = {7, 0, ~std::uint64_t{0}, 42};
  const std::string image = TablesOf(values, {"a", "bc"});
  struct Case {
    const char* name;
    bool keeper;
    std::size_t shift;  // bytes before the image: 1 leaves it misaligned
    bool view;
  };
  for (const Case& c : {Case{"kept", true, 0, true},
                        Case{"no keeper", false, 0, false},
                        Case{"misaligned", true, 1, false}}) {
    SCOPED_TRACE(c.name);
    auto bytes = std::make_shared<std::string>(std::string(c.shift, '\0') +
                                               image);
    const std::string_view span = std::string_view(*bytes).substr(c.shift);
    CTableArray<std::uint64_t> array;
    {
      CTableReader in = c.keeper ? CTableReader(span, bytes)
                                 : CTableReader(span);
      ASSERT_TRUE(in.GetArray(&array, "values")) << in.error();
    }
    EXPECT_EQ(array.IsView(), c.view);
    const std::weak_ptr<std::string> watch = bytes;
    bytes.reset();
    // A view keeps the bytes alive; a copy needs them no more.
    EXPECT_EQ(watch.expired(), !c.view);
    EXPECT_EQ(std::vector<std::uint64_t>(array.begin(), array.end()), values);
    // Changing the array copies it first and lets the bytes go.
    array.Own()[0] = 9;
    EXPECT_FALSE(array.IsView());
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(array[0], 9u);
    EXPECT_EQ(array.size(), values.size());
  }
}

TEST(TableFileTest, ANumberingReadInPlaceGrowsAsItsCopy) {
  const std::vector<std::string> texts = {"中国", "人民", "@", "x"};
  auto bytes = std::make_shared<std::string>(TablesOf({}, texts));
  const std::string image = *bytes;
  CTableReader in(*bytes, bytes);
  CTableArray<std::uint64_t> none;
  CTextIds ids;
  ASSERT_TRUE(in.GetArray(&none, "values") && ids.LoadTables(&in))
      << in.error();
  for (int id = 0; id < static_cast<int>(texts.size()); ++id) {
    EXPECT_EQ(ids.Find(texts[id]), id);
  }
  CTextIds copy = ids;
  // Enough new texts to make the table grow.
  for (int k = 0; k < 3000; ++k) {
    EXPECT_EQ(ids.Intern("w" + std::to_string(k)),
              static_cast<int>(texts.size()) + k);
  }
  EXPECT_EQ(ids.Find("人民"), 1);
  EXPECT_EQ(ids.Find("w2999"), static_cast<int>(texts.size()) + 2999);
  // The copy taken before still views the file, which nobody wrote to.
  EXPECT_EQ(copy.size(), static_cast<int>(texts.size()));
  EXPECT_EQ(copy.Find("w1"), CTextIds::kNone);
  EXPECT_EQ(*bytes, image);
}

}  // namespace
}  // namespace veldra
