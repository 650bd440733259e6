#include "engine/text/gbk.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "engine/text/char_kind.h"

namespace veldra {

// The sets are written in UTF-8 here and compiled to GBK bytes.
const char kSignSet[] = "±+—-＋";
const char kSeparatorSet[] = "∶·．／";
const char kUnitSet[] = "百千万亿佰仟％‰";
const char kNumeralSet[] =
    "零○一二两三四五六七八九十廿百千万亿壹贰叁肆伍陆柒捌玖拾佰仟∶·．／点";
const char kLeadingNumeralSet[] = "几数第上成";
const char kDigitSet[] = "+-1234567890";

const char kTransliterationSet1[] =
    "·—阿埃艾爱安昂敖奥澳笆芭巴白拜班邦保堡鲍北贝本比毕彼别波玻博勃伯泊卜布才采"
    "仓查差柴彻川茨慈次达大戴代丹旦但当道德得的登迪狄蒂帝丁东杜敦多额俄厄鄂恩尔"
    "伐法范菲芬费佛夫福弗甫噶盖干冈哥戈革葛格各根古瓜哈海罕翰汗汉豪合河赫亨侯呼"
    "胡华霍基吉及加贾坚简杰金京久居君喀卡凯坎康考柯科可克肯库奎拉喇莱来兰郎朗劳"
    "勒雷累楞黎理李里莉丽历利立力连廉良列烈林隆卢虏鲁路伦仑罗洛玛马买麦迈曼茅茂"
    "梅门蒙盟米蜜密敏明摩莫墨默姆木穆那娜纳乃奈南内尼年涅宁纽努诺欧帕潘畔庞培佩"
    "彭皮平泼普其契恰强乔切钦沁泉让热荣肉儒瑞若萨塞赛桑瑟森莎沙山善绍舍圣施诗石"
    "什史士守斯司丝苏素索塔泰坦汤唐陶特提汀图土吐托陀瓦万王旺威韦维魏温文翁沃乌"
    "吾武伍西锡希喜夏相香歇谢辛新牙雅亚彦尧叶依伊衣宜义因音英雍尤于约宰泽增詹珍"
    "治中仲朱诸卓孜祖佐伽娅尕腓滕济嘉津赖莲琳律略慕妮聂裴浦奇齐琴茹珊卫欣逊札哲"
    "智兹芙汶迦珀琪梵斐胥黛";

const char kTransliterationSet2[] =
    "安奥八白百邦保北倍本比滨博步部彩菜仓昌长朝池赤川船淳次村大代岛稻道德地典渡"
    "尔繁饭风福冈高工宫古谷关广桂贵好浩和合河黑横恒宏后户荒绘吉纪佳加见健江介金"
    "今进井静敬靖久酒菊俊康可克口梨理里礼栗丽利立凉良林玲铃柳隆鹿麻玛美萌弥敏木"
    "纳南男内鸟宁朋片平崎齐千前浅桥琴青清庆秋丘曲泉仁忍日荣若三森纱杉山善上伸神"
    "圣石实矢世市室水顺司松泰桃藤天田土万望尾未文武五舞西细夏宪相小孝新星行雄秀"
    "雅亚岩杨洋阳遥野也叶一伊衣逸义益樱永由有佑宇羽郁渊元垣原远月悦早造则泽增扎"
    "宅章昭沼真政枝知之植智治中忠仲竹助椎子佐阪坂堀荻菅薰浜濑鸠筱";

const char kTransliterationSet3[] =
    "·阿安奥巴比彼波布察茨大德得丁杜尔法夫伏甫盖格哈基加坚捷金卡科可克库拉莱兰"
    "勒雷里历利连列卢鲁罗洛马梅蒙米姆娜涅宁诺帕泼普奇齐乔切日萨色山申什斯索塔坦"
    "特托娃维文乌西希谢亚耶叶依伊以扎佐柴达登蒂戈果海赫华霍吉季津柯理琳玛曼穆纳"
    "尼契钦丘桑沙舍泰图瓦万雅卓兹";

namespace {

// Membership of one- and two-byte needles in a set string, tabled once so
// that a test costs a bit lookup instead of a strstr over the set. Built
// either with the needles found anywhere in the set (what strstr finds) or
// only at even offsets (what FindAligned finds).
class NeedleTable {
 public:
  NeedleTable(const char* set, bool aligned) {
    const std::size_t length = std::strlen(set);
    const std::size_t step = aligned ? 2 : 1;
    for (std::size_t i = 0; i < length; i += step) {
      const unsigned a = static_cast<unsigned char>(set[i]);
      singles_[a / 64] |= std::uint64_t{1} << (a % 64);
      if (i + 1 < length) {
        const unsigned pair = (a << 8) | static_cast<unsigned char>(set[i + 1]);
        pairs_[pair / 64] |= std::uint64_t{1} << (pair % 64);
      }
    }
  }
  // Whether the zero-terminated needle `ch` (at most two bytes before its
  // terminator) occurs; the empty needle occurs in every set.
  bool Has(const char* ch) const {
    const unsigned a = static_cast<unsigned char>(ch[0]);
    if (a == 0) return true;
    const unsigned b = static_cast<unsigned char>(ch[1]);
    if (b == 0) return (singles_[a / 64] >> (a % 64)) & 1;
    const unsigned pair = (a << 8) | b;
    return (pairs_[pair / 64] >> (pair % 64)) & 1;
  }

 private:
  std::array<std::uint64_t, 4> singles_{};
  std::array<std::uint64_t, 1024> pairs_{};
};

const NeedleTable& SignTable() {
  static const NeedleTable table(kSignSet, false);
  return table;
}
const NeedleTable& SeparatorTable() {
  static const NeedleTable table(kSeparatorSet, true);
  return table;
}
const NeedleTable& UnitTable() {
  static const NeedleTable table(kUnitSet, true);
  return table;
}
const NeedleTable& NumeralTable() {
  static const NeedleTable table(kNumeralSet, true);
  return table;
}
const NeedleTable& LeadingNumeralTable() {
  static const NeedleTable table(kLeadingNumeralSet, true);
  return table;
}

// The first characters that MayReadAsNumber lets through, tabled from the
// number tests' own sets: what IsArabicNumber takes as its first character
// (a sign, a digit, a separator, a unit or '%'; one byte alone, or a lead
// byte with the byte after it) and what IsChineseNumber takes as its first
// two bytes (a numeral, a leading numeral, the 分 of 分之).
class NumberStartTable {
 public:
  NumberStartTable() {
    const NeedleTable* arabic[] = {&SignTable(), &SeparatorTable(),
                                   &UnitTable()};
    const NeedleTable* chinese[] = {&NumeralTable(), &LeadingNumeralTable()};
    for (unsigned a = 0; a < 256; ++a) {
      const char one[2] = {static_cast<char>(a), '\0'};
      bool number = (a >= '0' && a <= '9') || a == '.' || a == '/' ||
                    a == '%';
      for (const NeedleTable* t : arabic) number = number || t->Has(one);
      if (number) Set(&arabicSingles_, a);
      for (const NeedleTable* t : chinese) number = number || t->Has(one);
      if (number) Set(&singles_, a);
    }
    for (unsigned pair = 0x8000; pair < 0x10000; ++pair) {
      const char two[3] = {static_cast<char>(pair >> 8),
                           static_cast<char>(pair & 0xFF), '\0'};
      if (two[1] == 0) continue;
      bool number = (pair >= 0xA3B0 && pair <= 0xA3B9) ||
                    std::memcmp(two, "分", 2) == 0;
      for (const NeedleTable* t : arabic) number = number || t->Has(two);
      for (const NeedleTable* t : chinese) number = number || t->Has(two);
      if (number) Set(&pairs_, pair);
    }
  }
  bool Single(unsigned a) const { return Get(singles_, a); }
  bool ArabicSingle(unsigned a) const { return Get(arabicSingles_, a); }
  bool Pair(unsigned pair) const { return Get(pairs_, pair); }

 private:
  template <std::size_t N>
  static void Set(std::array<std::uint64_t, N>* bits, unsigned i) {
    (*bits)[i / 64] |= std::uint64_t{1} << (i % 64);
  }
  template <std::size_t N>
  static bool Get(const std::array<std::uint64_t, N>& bits, unsigned i) {
    return (bits[i / 64] >> (i % 64)) & 1;
  }

  std::array<std::uint64_t, 4> singles_{};
  std::array<std::uint64_t, 4> arabicSingles_{};
  std::array<std::uint64_t, 1024> pairs_{};
};

const NumberStartTable& NumberStarts() {
  static const NumberStartTable table;
  return table;
}

inline unsigned Byte(const char* text, int i) {
  return static_cast<unsigned char>(text[i]);
}

// Reads the character at *i into `ch` (zero-terminated) and moves *i past
// it. A lead byte at the very end of the text is read alone, so reading
// never passes the terminator. Returns the number of bytes read.
int ReadChar(const char* text, int length, int* i, char ch[3]) {
  int n = (Byte(text, *i) >= 0x80 && *i + 1 < length) ? 2 : 1;
  ch[0] = text[*i];
  ch[1] = n == 2 ? text[*i + 1] : 0;
  ch[2] = 0;
  *i += n;
  return n;
}

bool IsSeparator(const char* ch) {
  if (ch[1] == 0 && (ch[0] == '.' || ch[0] == '/')) return true;
  return SeparatorTable().Has(ch);
}

void SkipFullwidthDigits(const char* text, int length, int* i) {
  while (*i + 2 <= length && Byte(text, *i) == 0xA3 &&
         Byte(text, *i + 1) >= 0xB0 && Byte(text, *i + 1) <= 0xB9) {
    *i += 2;
  }
}

void SkipDigits(const char* text, int length, int* i) {
  while (*i < length && text[*i] >= '0' && text[*i] <= '9') ++*i;
}

}  // namespace

int CharKind(const char* text) {
  const unsigned b1 = Byte(text, 0);
  // Only the row of fullwidth forms reads the second byte.
  return CharKindOf(b1, b1 == 0xA3 ? Byte(text, 1) : 0);
}

int FindAligned(const char* haystack, const char* needle) {
  // A match at an odd offset straddles two characters; the search goes on
  // past it, so a set string holds every character it lists whole.
  for (const char* hit = std::strstr(haystack, needle); hit != nullptr;
       hit = std::strstr(hit + 1, needle)) {
    const int offset = static_cast<int>(hit - haystack);
    if (offset % 2 == 0) return offset;
  }
  return -1;
}

bool IsAllHanzi(const char* text) {
  int length = static_cast<int>(std::strlen(text));
  int i = 0;
  while (i < length - 1 && Byte(text, i) >= 0xB0 && Byte(text, i) <= 0xF7) {
    i += 2;
  }
  return i == length;
}

bool IsAllFullwidthLetters(const char* text) {
  int length = static_cast<int>(std::strlen(text));
  int i = 0;
  while (i < length - 1 && Byte(text, i) == 0xA3 &&
         ((Byte(text, i + 1) >= 0xC1 && Byte(text, i + 1) <= 0xDA) ||
          (Byte(text, i + 1) >= 0xE1 && Byte(text, i + 1) <= 0xFA))) {
    i += 2;
  }
  return i == length;
}

bool IsArabicNumber(const char* text) {
  int length = static_cast<int>(std::strlen(text));
  int i = 0;
  char ch[3];
  // An optional sign.
  if (length > 0) {
    ReadChar(text, length, &i, ch);
    if (!SignTable().Has(ch)) i = 0;
  }
  // Full-width digits with at most one separator.
  SkipFullwidthDigits(text, length, &i);
  if (i < length) {
    int n = ReadChar(text, length, &i, ch);
    if (IsSeparator(ch)) {
      SkipFullwidthDigits(text, length, &i);
    } else {
      i -= n;
    }
  }
  if (i >= length) return true;
  // One-byte digits with at most one separator.
  SkipDigits(text, length, &i);
  if (i >= length) return true;
  int n = ReadChar(text, length, &i, ch);
  if (IsSeparator(ch)) {
    if (i >= length) return true;
    SkipDigits(text, length, &i);
    if (i >= length) return true;
  } else {
    i -= n;
  }
  // At most one unit at the very end.
  if (i >= length) return true;
  n = ReadChar(text, length, &i, ch);
  if (!(UnitTable().Has(ch) || (ch[0] == '%' && ch[1] == 0))) {
    i -= n;
  }
  return i >= length;
}

bool IsChineseNumber(const char* text) {
  int length = static_cast<int>(std::strlen(text));
  int i = 0;
  while (i < length) {
    if (length - i >= 4 && std::memcmp(text + i, "分之", 4) == 0) {
      i += 4;
      continue;
    }
    // Two bytes at a time; a one-byte character goes with the byte after
    // it (the terminator at the very end).
    char ch[3] = {text[i], text[i + 1], 0};
    if (NumeralTable().Has(ch) ||
        (i == 0 && LeadingNumeralTable().Has(ch))) {
      i += 2;
      continue;
    }
    return false;
  }
  return true;
}

bool MayReadAsNumber(const char* text) {
  const unsigned a = Byte(text, 0);
  const unsigned b = a == 0 ? 0 : Byte(text, 1);
  const NumberStartTable& starts = NumberStarts();
  if (b == 0) return starts.Single(a);
  if (a >= 0x80) return starts.Pair((a << 8) | b);
  // A one-byte character: IsArabicNumber reads it alone, IsChineseNumber
  // reads it with the byte after it.
  const char raw[3] = {text[0], text[1], '\0'};
  return starts.ArabicSingle(a) || NumeralTable().Has(raw) ||
         LeadingNumeralTable().Has(raw);
}

int CountCharsInSet(const char* text, const char* set) {
  int length = static_cast<int>(std::strlen(text));
  int setLength = static_cast<int>(std::strlen(set));
  int count = 0;
  int i = 0;
  char ch[3];
  while (i < length) {
    int n = ReadChar(text, length, &i, ch);
    if (n == 1) {
      // A lone lead byte at the end is not a whole character of the set.
      if (Byte(ch, 0) < 0x80 &&
          std::memchr(set, ch[0], setLength) != nullptr) {
        ++count;
      }
    } else if (FindAligned(set, ch) >= 0) {
      ++count;
    }
  }
  return count;
}

int MaxTransliterationCount(const char* text) {
  int best = CountCharsInSet(text, kTransliterationSet1);
  int second = CountCharsInSet(text, kTransliterationSet2);
  int third = CountCharsInSet(text, kTransliterationSet3);
  if (second > best) best = second;
  if (third > best) best = third;
  return best;
}

}  // namespace veldra
