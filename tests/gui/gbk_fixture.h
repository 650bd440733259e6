// A tiny lexical data set and a few GBK documents for the dialog's end-to-end
// tests. Compiled with GBK literals, so the dialog tests (UTF-8) never spell
// GBK text themselves.
#ifndef VELDRA_TESTS_GUI_GBK_FIXTURE_H_
#define VELDRA_TESTS_GUI_GBK_FIXTURE_H_

#include <string>

namespace veldra {

// Writes coreDict.dct, BigramDict.dct, lexical.ctx and stopwords.txt into
// the existing directory `dataDir` (the name recognizers run without data).
bool WriteGuiTestData(const std::string& dataDir, std::string* error);

// The GBK bytes of sample document `i` (0, 1, 2 ...; cycles).
std::string GuiTestDocument(int i);

// GBK "中国", a dictionary word of documents 0 and 1.
std::string GuiTestWord();

}  // namespace veldra

#endif  // VELDRA_TESTS_GUI_GBK_FIXTURE_H_
