#pragma once
// The collation and the SQL functions, in SQLite, that translated statements
// call, and the text rules of the suite's server they share: letter case never
// counts (accented letters too), accents do, and trailing blanks of a compared
// value are ignored.
#include <string_view>
#include <vector>

struct sqlite3;

namespace ado::sqlite {

// Registers the collation and the functions that translated statements use
// (LEN, CHARINDEX, ...). Called on every new SQLite connection.
void RegisterFunctions(sqlite3* db);

// The collation's order: <0, 0, >0 as a is before, equal to or after b.
int CompareText(std::string_view a, std::string_view b);

// A character's place in the collation: its base letter upper-cased (primary)
// and the letter upper-cased with its accent (secondary).
struct CollationKey {
    char32_t primary = 0;
    char32_t secondary = 0;
};

// A LIKE pattern as the server reads it: % _ [set] [^set] [a-z]; letter case is
// ignored, the value's trailing blanks are ignored, every character of the
// pattern counts. `escape` is 0 when there is none.
class LikePattern {
public:
    LikePattern(std::string_view pattern, char32_t escape);
    bool matches(std::string_view value) const;

private:
    struct Element {
        enum Kind { Any, One, Char, Set } kind = Char;
        CollationKey key;  // Char
        bool negated = false;
        std::vector<std::pair<CollationKey, CollationKey>> ranges;  // Set: single characters are ranges of one
    };
    bool matchesOne(const Element& e, const CollationKey& c) const;
    std::vector<Element> elements_;
};

}  // namespace ado::sqlite
