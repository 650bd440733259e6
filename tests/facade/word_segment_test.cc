/*
 * Tests CWordSegment from loading its data to segmenting with it: which files it needs, how
 * failures are reported, what release leaves behind, which chunks it refuses, and whether
 * segmenters on separate threads agree. The fixture gives each test a private copy of the sample
 * data and an unloaded segmenter. A test loads that segmenter, sets a stage mask where it matters,
 * calls SegmentSentence and reads the ranked results, which stay inside the segmenter until the
 * next call.
 */
#include "engine/facade/word_segment.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/text/tag_handle.h"
#include "gtest/gtest.h"
#include "tests/facade/sample_data.h"

namespace veldra {
namespace {

namespace fs = std::filesystem;

// Tests may delete or overwrite files under data_, since the copy belongs to one test.
// LoadResources takes start_ and looks in its "data" folder, while LoadResourcesFromDir takes
// data_ itself.
class WordSegmentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An empty path would make data_ "/data", at the root of the file system.
    ASSERT_FALSE(dir_.path().empty());
    start_ = dir_.path();
    data_ = start_ + "/data";
    fs::create_directory(data_);
    std::string error;
    ASSERT_TRUE(sample::CopySampleData(data_, &error)) << error;
  }

  sample::TempDir dir_;
  std::string start_;
  std::string data_;
  std::unique_ptr<CWordSegment> seg_ = std::make_unique<CWordSegment>();
};

TEST_F(WordSegmentTest, LoadsFromTheDataFolderBelowTheStartDirectory) {
  std::string error;
  ASSERT_TRUE(seg_->LoadResources(start_, &error)) << error;
  EXPECT_TRUE(seg_->loaded());
  EXPECT_TRUE(seg_->IsStopWord("了"));
  EXPECT_TRUE(seg_->IsStopWord("\n"));
  EXPECT_FALSE(seg_->IsStopWord("书"));
  EXPECT_FALSE(seg_->IsStopWord(nullptr));
  EXPECT_FALSE(seg_->partOfSpeechTags().empty());
  EXPECT_EQ(seg_->model().person().newWordTag, kTagPersonClass);
  EXPECT_EQ(seg_->model().place().newWordTag, kTagPlaceClass);
  // The sample set has no transliteration files, yet this tag must be set after a load.
  EXPECT_EQ(seg_->model().translit().newWordTag, kTagPersonClass);

  // Loaded already: nothing is read again, even with the files gone.
  fs::remove_all(data_);
  EXPECT_TRUE(seg_->LoadResources(start_, &error));
  EXPECT_TRUE(seg_->IsStopWord("了"));

  seg_->ReleaseResources();
  EXPECT_FALSE(seg_->loaded());
  EXPECT_FALSE(seg_->IsStopWord("了"));
  // Release must drop the fixed line-break entries as well as the words read from the file.
  EXPECT_FALSE(seg_->IsStopWord("\n"));
  EXPECT_FALSE(seg_->model().coreDict().loaded());
  // With the folder gone this load has to fail, which shows that release ended the "already
  // loaded" shortcut taken above.
  EXPECT_FALSE(seg_->LoadResources(start_, &error));
}

TEST_F(WordSegmentTest, ReleaseWhenUnloadedDoesNothing) {
  seg_->ReleaseResources();
  EXPECT_FALSE(seg_->loaded());
  std::string error;
  ASSERT_TRUE(seg_->LoadResourcesFromDir(data_, &error)) << error;
  seg_->ReleaseResources();
  seg_->ReleaseResources();
  EXPECT_FALSE(seg_->loaded());
  // A released segmenter loads again.
  ASSERT_TRUE(seg_->LoadResourcesFromDir(data_, &error)) << error;
  EXPECT_TRUE(seg_->IsStopWord("的"));
}

TEST_F(WordSegmentTest, MissingOrBrokenFilesFailNamingTheFile) {
  const struct {
    const char* file;
    const char* content;  // nullptr: the file is missing
  } kCases[] = {
      {"coreDict.dct", nullptr},   {"coreDict.dct", "abc"},
      {"lexical.ctx", nullptr},    {"lexical.ctx", "abc"},
      {"nr.dct", "abc"},           {"ns.ctx", "ab"},
      {"BigramDict.dct", nullptr}, {"BigramDict.dct", ""},
      {"stopwords.txt", nullptr},
  };
  for (const auto& c : kCases) {
    std::string error;
    // Copying overwrites existing files, so each round starts from a complete set and the file
    // damaged in the previous round is restored.
    ASSERT_TRUE(sample::CopySampleData(data_, &error)) << error;
    const std::string path = data_ + "/" + c.file;
    fs::remove(path);
    // Empty content still creates a zero-byte file, so the two BigramDict.dct rows differ: one has
    // no file, the other an empty one.
    if (c.content != nullptr) sample::WriteFile(path, c.content);
    CWordSegment seg;
    EXPECT_FALSE(seg.LoadResourcesFromDir(data_, &error)) << c.file;
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_FALSE(seg.loaded()) << c.file;
    // Nothing half-loaded stays behind.
    EXPECT_FALSE(seg.model().coreDict().loaded()) << c.file;
    EXPECT_EQ(seg.model().stopWords().size(), 0u) << c.file;
  }
}

// The person role files may be absent, unlike the core dictionary, the bigrams, lexical.ctx and
// the stop words. If present they must be readable: the test above expects a broken nr.dct to fail
// the load.
TEST_F(WordSegmentTest, MissingModelFilesAreNoError) {
  fs::remove(data_ + "/nr.dct");
  fs::remove(data_ + "/nr.ctx");
  ASSERT_FALSE(fs::exists(data_ + "/tr.dct"));
  std::string error;
  EXPECT_TRUE(seg_->LoadResourcesFromDir(data_, &error)) << error;
  EXPECT_TRUE(seg_->loaded());
}

// A missing stopwords.txt must not leave the segmenter marked loaded: every
// call fails the same way until the file is there.
TEST_F(WordSegmentTest, MissingStopWordsFailEveryCall) {
  const std::string stopwords = data_ + "/stopwords.txt";
  fs::remove(stopwords);
  std::string first, second;
  EXPECT_FALSE(seg_->LoadResources(start_, &first));
  EXPECT_FALSE(seg_->loaded());
  EXPECT_FALSE(seg_->LoadResources(start_, &second));
  EXPECT_FALSE(seg_->loaded());
  // Equal messages show that the first failure left no state that changes the second attempt.
  EXPECT_EQ(first, second);
  EXPECT_NE(first.find(stopwords), std::string::npos) << first;

  // Present but unreadable (a directory by that name) fails too.
  fs::create_directory(stopwords);
  std::string error;
  // On Linux fopen can open a directory for reading and the error appears at the first read, so a
  // successful open does not prove that the file is usable.
  EXPECT_FALSE(seg_->LoadResources(start_, &error));
  EXPECT_NE(error.find(stopwords), std::string::npos) << error;
  EXPECT_FALSE(seg_->loaded());

  // This removes the empty directory, which would otherwise keep WriteFile from creating a file by
  // that name.
  fs::remove(stopwords);
  sample::WriteFile(stopwords, "了\n");
  ASSERT_TRUE(seg_->LoadResources(start_, &error)) << error;
  EXPECT_TRUE(seg_->IsStopWord("了"));
}

TEST_F(WordSegmentTest, LongStartDirectories) {
  // Far beyond the 260-byte paths of old: joined whole, no overrun.
  std::string deep = start_;
  // Six components of 61 bytes, slash included, add 366 bytes to start_, while each name stays
  // short enough for ordinary file systems.
  for (int k = 0; k < 6; ++k) deep += "/" + std::string(60, 'a' + k);
  fs::create_directories(deep + "/data");
  std::string error;
  ASSERT_TRUE(sample::CopySampleData(deep + "/data", &error)) << error;
  ASSERT_GT(deep.size(), 300u);
  EXPECT_TRUE(seg_->LoadResources(deep, &error)) << error;
  // Without this release the next LoadResources would return true at once and never try the
  // overlong path.
  seg_->ReleaseResources();

  // Longer than the system allows: an ordinary failure naming the path.
  const std::string tooLong = start_ + "/" + std::string(5000, 'x');
  EXPECT_FALSE(seg_->LoadResources(tooLong, &error));
  EXPECT_NE(error.find(tooLong), std::string::npos);
}

TEST_F(WordSegmentTest, OverlongChunksAreRefused) {
  std::string error;
  ASSERT_TRUE(seg_->LoadResourcesFromDir(data_, &error)) << error;
  std::string chunk;
  for (int k = 0; k < 646; ++k) chunk += "北京";
  chunk += "书";  // 2586 bytes, 648 words with the markers
  ASSERT_LE(chunk.size(), static_cast<size_t>(kMaxChunkBytes));
  ASSERT_TRUE(seg_->SegmentSentence(chunk.c_str()));
  EXPECT_GE(seg_->resultCount(), 1);

  chunk += "书";  // 2588 bytes
  // The previous chunk left results behind, so this also checks that a refusal clears them: the
  // count is 0 and the first item of rank 0 is empty, which stops a loop that runs until an empty
  // text.
  EXPECT_FALSE(seg_->SegmentSentence(chunk.c_str()));
  EXPECT_EQ(seg_->resultCount(), 0);
  EXPECT_EQ(seg_->rankedResult(0)[0].text[0], '\0');

  EXPECT_FALSE(seg_->SegmentSentence(nullptr));
  EXPECT_EQ(seg_->resultCount(), 0);
}

// The words of the best result spell the chunk, also when its text holds a
// sentence marker's text or ends in a lead byte without its trail byte.
TEST_F(WordSegmentTest, BestResultSpellsOddChunks) {
  std::string error;
  ASSERT_TRUE(seg_->LoadResourcesFromDir(data_, &error)) << error;
  const std::string chunks[] = {"末##", "末##末", "中国末##末", "始##始中国",
                                "中国\xD6", "ab\xA3", "\xB0"};
  for (uint16_t mask : {0, 7, 15}) {
    // The mask can change between sentences without loading again.
    seg_->set_stageMask(mask);
    for (const std::string& chunk : chunks) {
      SCOPED_TRACE(chunk + " with mask " + std::to_string(mask));
      ASSERT_TRUE(seg_->SegmentSentence(chunk.c_str()));
      ASSERT_GE(seg_->resultCount(), 1);
      const Result& best = seg_->rankedResult(0);
      // Items end at the first empty text, or at kResultItems when the array is full, so n counts
      // the words with both sentence markers.
      int n = 0;
      while (n < kResultItems && best[n].text[0] != '\0') ++n;
      std::string joined;
      // Skips the first and last items, which are the markers. With 始##始, 中, 国, 末##末, n is 4 and k
      // takes 1 and 2, giving 中国. Going by position rather than by text matters here, because some
      // chunks contain a marker's text themselves.
      for (int k = 1; k + 1 < n; ++k) joined += best[k].text;
      EXPECT_EQ(joined, chunk);
    }
  }
}

// Using the segmenter before loading is the caller's mistake, but it only
// segments with empty data: every character a word of its own.
TEST_F(WordSegmentTest, UnloadedSegmenterSegmentsWithEmptyData) {
  seg_->set_stageMask(7);
  ASSERT_TRUE(seg_->SegmentSentence("中国"));
  ASSERT_GE(seg_->resultCount(), 1);
  const Result& best = seg_->rankedResult(0);
  const char* expected[] = {"始##始", "中", "国", "末##末", ""};
  // The fifth, empty string checks that the list ends right after the closing marker.
  for (int k = 0; k < 5; ++k) EXPECT_STREQ(best[k].text, expected[k]) << k;
}

// Flattens the results into one string per sentence: every ranked result as word/tag pairs, then
// its score and "|". Comparing these strings therefore catches a difference in words, tags, scores
// or ranking order. A sentence without results gives an empty string, which keeps the output
// aligned with the input.
std::vector<std::string> Segmentations(CWordSegment& seg,
                                       const std::vector<std::string>& text) {
  std::vector<std::string> out;
  for (const std::string& sentence : text) {
    seg.SegmentSentence(sentence.c_str());
    std::string line;
    for (int r = 0; r < seg.resultCount(); ++r) {
      for (const WordItem* w = seg.rankedResult(r).data(); w->text[0]; ++w) {
        line += std::string(w->text) + "/" + std::to_string(w->tag) + " ";
      }
      line += std::to_string(seg.rankedScore(r)) + "|";
    }
    out.push_back(line);
  }
  return out;
}

TEST_F(WordSegmentTest, TwoSegmentersOnTwoThreadsAgree) {
  const std::vector<std::string> text = {
      "王小明一九九八年在北京买了三百五十本书", "我很喜欢读书",
      "张华说他来北京", "中国人很好", "十二月三日我们去北京", "研究员看书"};
  std::string error;
  CWordSegment reference;
  // The reference and both threaded segmenters need the same mask, or their results could differ
  // for reasons unrelated to threads.
  reference.set_stageMask(7);
  ASSERT_TRUE(reference.LoadResourcesFromDir(data_, &error)) << error;
  const std::vector<std::string> expected = Segmentations(reference, text);

  auto a = std::make_unique<CWordSegment>();
  auto b = std::make_unique<CWordSegment>();
  for (CWordSegment* s : {a.get(), b.get()}) {
    s->set_stageMask(7);
    ASSERT_TRUE(s->LoadResourcesFromDir(data_, &error)) << error;
  }
  std::vector<std::string> gotA, gotB;
  std::thread ta([&] {
    // Each thread uses its own segmenter and its own output vector, and the shared text is only
    // read. Every round replaces the vector, so the comparison sees the last round's results.
    for (int round = 0; round < 20; ++round) gotA = Segmentations(*a, text);
  });
  std::thread tb([&] {
    for (int round = 0; round < 20; ++round) gotB = Segmentations(*b, text);
  });
  // Both joins must come before gotA and gotB are read, since the threads write them until they
  // finish.
  ta.join();
  tb.join();
  EXPECT_EQ(gotA, expected);
  EXPECT_EQ(gotB, expected);
}

// Segmenters that share one loaded model on two threads agree with one that
// loaded its own, also after the model's owner released it; words added to
// a sharing segmenter stay its own.
TEST_F(WordSegmentTest, SegmentersSharingOneModelAgree) {
  const std::vector<std::string> text = {
      "王小明一九九八年在北京买了三百五十本书", "我很喜欢读书",
      "张华说他来北京", "中国人很好", "十二月三日我们去北京", "研究员看书"};
  std::string error;
  CWordSegment reference;
  reference.set_stageMask(7);
  ASSERT_TRUE(reference.LoadResourcesFromDir(data_, &error)) << error;
  const std::vector<std::string> expected = Segmentations(reference, text);

  auto model = std::make_unique<CWordSegment>();
  auto a = std::make_unique<CWordSegment>();
  auto b = std::make_unique<CWordSegment>();
  // Sharing from an unloaded segmenter must fail and leave the receiver unloaded.
  EXPECT_FALSE(a->ShareResources(*model)) << "nothing loaded to share";
  EXPECT_FALSE(a->loaded());
  ASSERT_TRUE(model->LoadResourcesFromDir(data_, &error)) << error;
  for (CWordSegment* s : {a.get(), b.get()}) {
    s->set_stageMask(7);
    ASSERT_TRUE(s->ShareResources(*model));
    EXPECT_TRUE(s->loaded());
    EXPECT_TRUE(
        s->model().coreDict().SharesContentsWith(model->model().coreDict()))
        << "the dictionary is shared, not copied";
  }
  // The owner lets go before the threads start, so a and b have to keep the shared data alive
  // themselves.
  model->ReleaseResources();
  model.reset();
  std::vector<std::string> gotA, gotB;
  std::thread ta([&] {
    for (int round = 0; round < 20; ++round) gotA = Segmentations(*a, text);
  });
  std::thread tb([&] {
    for (int round = 0; round < 20; ++round) gotB = Segmentations(*b, text);
  });
  ta.join();
  tb.join();
  EXPECT_EQ(gotA, expected);
  EXPECT_EQ(gotB, expected);

  a->AddUserWords({{"很好", kTagA, 1000}});
  char word[kMaxWordBytes] = "很好";
  EXPECT_TRUE(a->model().coreDict().ContainsWord(word, -1));
  // Fills the buffer afresh, so the second lookup does not depend on what the first call did to
  // it.
  std::strcpy(word, "很好");
  EXPECT_FALSE(b->model().coreDict().ContainsWord(word, -1));
  // Segments again with b after the word was added to a; 我很喜欢读书 and the other sentences must come
  // out as before.
  EXPECT_EQ(Segmentations(*b, text), expected);
}

}  // namespace
}  // namespace veldra
