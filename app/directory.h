// Directory enumeration for the batch run: the entries of one directory of
// one kind whose names match a wildcard pattern, sorted by name in byte
// order, so that every run on every machine visits them in the same order.
//
// Thread-safety: stateless functions; safe on any thread.
#ifndef VELDRA_APP_DIRECTORY_H_
#define VELDRA_APP_DIRECTORY_H_

#include <string>
#include <vector>

namespace veldra {

enum class EntryKind {
  Directory,  // a directory, or a link to one
  Document,   // a regular file, or a link to one
};

// Lists the names of the entries of `dir` of the given kind whose names match
// `pattern` ("*" any run, "?" any byte; letters match either case, as on the
// platform the corpora come from). "." and ".." are never listed. False with
// *error naming the directory when it cannot be read. With `passedOver`,
// each matching entry that is not of the kind gets a line there naming its
// path and what it is ("a folder", "a link to nothing", "a FIFO"...).
bool ListEntries(const std::string& dir, EntryKind kind,
                 const std::string& pattern, std::vector<std::string>* names,
                 std::string* error,
                 std::vector<std::string>* passedOver = nullptr);

// Number of documents in `dir` (ending with "/") matching `pattern`;
// 0 when the directory cannot be read.
int CountDocuments(const std::string& dir, const std::string& pattern);

// A file name without its extension: without the part from its last "." on.
std::string FileTitle(const std::string& name);

}  // namespace veldra

#endif  // VELDRA_APP_DIRECTORY_H_
