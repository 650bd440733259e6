// The compiled tables of a data folder (tables.bin): the tables CModel::Load
// would build from the dictionaries and models (word records, the bigram
// pair table, the trained tagger's table, the core dictionary's prefix
// index, the path scorer's weights, the word-formation model's table),
// written by `veldra train` after the other files, so that a load reads
// them in place instead of building them. docs/data-format.md describes
// the file.
//
// Its header names the data files the tables were built from, with the
// size and HashBytes of each as they were, and a stamp of the format, of
// the record layout and of the path scorer's features. The tables stand
// for the folder only while every one of those files is as recorded: otherwise (a dictionary edited, a
// file from an older release) the model builds its tables as it would
// without the file, with the same answers. A header that is there but
// malformed is an error.
//
// Thread-safety: stateless functions.
#ifndef VELDRA_ENGINE_FACADE_MODEL_TABLES_H_
#define VELDRA_ENGINE_FACADE_MODEL_TABLES_H_

#include <string>

#include "engine/lexicon/table_file.h"

namespace veldra {

// The file name in the data folder.
constexpr char kModelTablesFile[] = "tables.bin";

// Writes the header of tables compiled from the files of `dataDir` as they
// are now. False, with *error naming the file, when one cannot be read.
bool WriteTablesHeader(const std::string& dataDir, CTableWriter* out,
                       std::string* error);

enum class TablesMatch {
  kCurrent,  // built from the folder's files as they are: read on
  kStale,    // from other files, or another format: build the tables
  kBroken,   // malformed: *error says what is wrong
};

// Reads the header of a table file (`in`, at its start) and compares it
// with the files of `dataDir`.
TablesMatch ReadTablesHeader(const std::string& dataDir, CTableReader* in,
                             std::string* error);

}  // namespace veldra

#endif  // VELDRA_ENGINE_FACADE_MODEL_TABLES_H_
