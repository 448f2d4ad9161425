#include "common/wildcards.h"

#include <gtest/gtest.h>

#include <map>

namespace common {
namespace {

TEST(WildcardMatches, StarsQuestionMarksAndTheDotStarRule) {
    struct Case {
        std::u16string pattern;
        std::u16string name;
        bool matches;
    };
    const std::vector<Case> cases = {
        {u"*.fdi", u"disk.fdi", true},     {u"*.fdi", u".fdi", true},
        {u"*.fdi", u"disk.fdix", false}, // what the short 8.3 names let through
        {u"*.fdi", u"disk.fd", false},     {u"*", u"", true},
        {u"*", u"anything.at.all", true},  {u"d*k*.td0", u"disk1.td0", true},
        {u"d*k*.td0", u"dis.td0", false},  {u"d?sk", u"disk", true},
        {u"d?sk", u"dsk", false},          {u"d?sk", u"diisk", false},
        {u"??", u"\U0001F4BE", false}, // one character in two code units
        {u"?", u"\U0001F4BE", true},       {u"*.*", u"README", true},
        {u"a*.*", u"abc", true},           {u"a*.*", u"bc", false},
        {u"*.fd*", u"disk", false}, // only a final ".*" may stand for nothing
        {u"DISK.FDI", u"disk.fdi", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WildcardMatches(c.pattern, c.name), c.matches)
            << std::string(c.pattern.begin(), c.pattern.end());
}

// A folder tree as the system would list it, matching as on Linux.
std::vector<std::string> Listing(const std::string& folder, const std::string& pattern) {
    static const std::map<std::string, std::vector<std::string>> tree = {
        {"", {".", "..", "b.fdi", "a.FDI", "\xD0\x94.fdi", "Z.fdi", ".hidden.fdi", "notes.txt"}},
        {"sub/", {".", "..", "x.td0", "y.td0"}},
        {"empty/", {".", ".."}},
        {"C:", {"c.fdi"}},
    };
    std::vector<std::string> names;
    const auto entry = tree.find(folder);
    if (entry == tree.end()) return names;
    const std::u16string wide(pattern.begin(), pattern.end()); // ASCII patterns only
    for (const auto& name : entry->second)
        if (WildcardMatches(wide, std::u16string(name.begin(), name.end()))) names.push_back(name);
    return names;
}

TEST(ExpandWildcards, PatternsBecomeTheirMatchesInByteOrder) {
    struct Case {
        const char* what;
        std::vector<std::string> files;
        std::vector<std::string> expanded;
    };
    const std::vector<Case> cases = {
        {"plain names stay, in their place",
         {"x.fdi", "*.txt", "y.dsk"},
         {"x.fdi", "notes.txt", "y.dsk"}},
        {"byte order, capitals first, Cyrillic last; hidden names and . and .. left out",
         {"*.fdi"},
         {"Z.fdi", "b.fdi", "\xD0\x94.fdi"}},
        {"a pattern starting with a dot finds hidden names", {".*.fdi"}, {".hidden.fdi"}},
        {". and .. are never matches, though a pattern starting with a dot fits them",
         {".*", ".?", "sub/.*"},
         {".hidden.fdi", ".?", "sub/.*"}},
        {"a folder with nothing but . and ..: the patterns stay",
         {"empty/*", "empty/.*", "empty/*.*"},
         {"empty/*", "empty/.*", "empty/*.*"}},
        {"every name", {"*"}, {"Z.fdi", "a.FDI", "b.fdi", "notes.txt", "\xD0\x94.fdi"}},
        {"the folder part is kept as given", {"sub/?.td0"}, {"sub/x.td0", "sub/y.td0"}},
        {"a drive's folder", {"C:*.fdi"}, {"C:c.fdi"}},
        {"no match: the pattern stays", {"*.zzz", "none/*.fdi"}, {"*.zzz", "none/*.fdi"}},
        {"wildcards in the folder part only: as given", {"s*/x.td0"}, {"s*/x.td0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ExpandWildcards(c.files, Listing), c.expanded);
    }
}

} // namespace
} // namespace common
