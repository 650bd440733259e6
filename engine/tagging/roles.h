// Role numbers of the name recognizers: the tags of the role dictionaries
// (nr.dct, ns.dct, tr.dct) and of their statistics (.ctx), which the
// trainer writes and the role taggers read. Constants only; thread-safe.
//
// The three role taggers share one alphabet, and a role's meaning depends
// on the tagger:
// - person (nr): 1 to 6 are the parts of a Chinese name (surname, the two
//   characters of a two-character given name, a one-character given name,
//   a prefix such as 老 before a surname, a stand-in such as 某 after it),
//   23 to 25 rough words that hold two of those parts;
// - place (ns) and transliteration (tr): 1, 2 and 3 are the first, middle
//   and last word of a name; a place name's suffix word (市, 县) is 4;
// - all three: 0 is a word outside any name, 11 to 13 the words around a
//   name, 44 a word the rough pass wrongly joins across a name's edge (the
//   tagger splits it after its first character), 100 and 101 the start and
//   end of a segment.
// The person patterns spell roles as letters: the letter of a role is
// 'A' + role (B surname, C D the given name, X Y Z the joined words).
#ifndef VELDRA_ENGINE_TAGGING_ROLES_H_
#define VELDRA_ENGINE_TAGGING_ROLES_H_

namespace veldra::role {

constexpr int kOther = 0;  // A: no part of a name

// Person names.
constexpr int kSurname = 1;       // B (each character of a double surname)
constexpr int kGivenFirst = 2;    // C: first of two given-name characters
constexpr int kGivenSecond = 3;   // D: second of two given-name characters
constexpr int kGivenSingle = 4;   // E: a one-character given name
constexpr int kPrefix = 5;        // F: 老, 小 before a surname
constexpr int kGivenStandIn = 6;  // G: 某, × standing for the given name

// Place and transliterated names (the same numbers as above).
constexpr int kNameFirst = 1;
constexpr int kNameMiddle = 2;
constexpr int kNameLast = 3;
constexpr int kPlaceSuffix = 4;  // 市 of 北京市: joins the name before it

// Words next to a name, in every model.
constexpr int kBefore = 11;   // L: right before a name
constexpr int kAfter = 12;    // M: right after a name
constexpr int kBetween = 13;  // N: between two names

// Rough words holding two parts of a person name.
constexpr int kSurnameGivenFirst = 23;  // X: surname + first given character
constexpr int kSurnameGivenSingle = 24;  // Y: surname + one-character name
constexpr int kGivenWhole = 25;          // Z: two-character given name

// Roles the transliteration tagger offers a word that its dictionary lacks
// but that no training produces, so a trained model has no statistics for
// them: 21, 22 and 23 (kSurnameGivenFirst's number) cost 1 each, 30 costs
// 1 too, and 41 to 43 cost infinity and never win. A 21, 22 or 30 that wins
// ends a name run like any role outside 1 to 3.
constexpr int kUntrained21 = 21;
constexpr int kUntrained22 = 22;
constexpr int kUntrained30 = 30;
constexpr int kUntrainedForeign41 = 41;
constexpr int kUntrainedForeign42 = 42;
constexpr int kUntrainedForeign43 = 43;

// A rough word straddling a name edge by its first character: listed with
// this role, it is tagged as two positions, its first character and the
// rest.
constexpr int kSplit = 44;

// Segment boundaries of the role taggers.
constexpr int kStart = 100;
constexpr int kClose = 101;

}  // namespace veldra::role

#endif  // VELDRA_ENGINE_TAGGING_ROLES_H_
