// A synthetic library shaped like the shipped one: many laws, one long law, indexes, padding.
#include <cstdint>
#include <string>

#include "support/fixture.hpp"

namespace fixture {

namespace {

// Word pool for phrase; it indexes this array with std::size, so added words are picked up
// automatically.
constexpr const char* words[] = {"Gesetz", "über", "die", "Verordnung", "zur", "Änderung", "des", "Rechts",
                                 "Bund", "Länder", "Verfahren", "Behörde", "Antrag", "Frist", "Pflicht", "Straße"};

// Builds count space-separated words from a linear congruential generator, so the same seed always
// yields the same phrase; count 0 gives an empty string.
std::string phrase(std::uint32_t seed, int count) {
    std::string s;
    for (int i = 0; i < count; ++i) {
        // Unsigned arithmetic wraps modulo 2^32, and the next line uses only the higher bits from
        // 16 up.
        seed = seed * 1103515245u + 12345u;
        if (i) s += ' ';
        s += words[(seed >> 16) % std::size(words)];
    }
    return s;
}

}  // namespace

void build_library(const std::filesystem::path& file, int laws, int subdivisions, std::size_t file_bytes) {
    std::filesystem::remove(file);
    resource_db db(file, 4, resource_db::columns::typed);
    db.exec("BEGIN");
    for (int i = 1; i <= laws; ++i) {
        auto n = static_cast<std::uint32_t>(i);
        // For example, i = 27 gives 'A'+1 and 'a'+1, so abbr is "BbG27".
        std::string abbr = std::string(1, static_cast<char>('A' + n % 26)) + std::string(1, static_cast<char>('a' + n / 26 % 26)) +
                           "G" + std::to_string(i);
        // Every third title ends in " Gesetz", and every fifth law gets an extra 12-word text.
        db.law(i, phrase(n, 6) + (i % 3 == 0 ? " Gesetz" : ""), abbr, "BGBl. I S. " + std::to_string(i),
               i % 5 == 0 ? phrase(n * 7, 12) : std::string());
        db.location("BGBl I", std::to_string(1990 + i % 30) + ", " + std::to_string(i), i);
        // Laws are spread over collections 1 to 10, the ones created after this loop.
        db.law_collection(i, i % 10 + 1);
    }
    for (int c = 1; c <= 10; ++c) db.collection(c, "Sammlung " + std::to_string(c));
    for (int s = 0; s < subdivisions; ++s) {
        auto n = static_cast<std::uint32_t>(s);
        std::string content = "<P>(1) " + phrase(n, 40) + ".</P><P>(2) " + phrase(n + 1, 30) + " \"" + phrase(n + 2, 3) +
                              "\".</P><DL><DT>1.</DT><DD><LA>" + phrase(n + 3, 20) + "</LA></DD></DL>";
        // All subdivisions belong to law 1 in groups of ten: s = 0, 10, 20… pass -1, and the
        // others point to their group's first id, so s = 13 points to 11.
        db.subdivision(s + 1, 1, s % 10 == 0 ? -1 : s / 10 * 10 + 1, content, "§ " + std::to_string(s + 1),
                       phrase(n + 4, 4), s % 7 == 0 ? "<P>" + phrase(n + 5, 10) + "</P>" : std::string());
    }
    db.index(1, std::string(R"({"version":"2.3.9","fields":["content"],"fieldVectors":[],"invertedIndex":[],"pipeline":["stemmer-de"]})"));
    db.exec("COMMIT");
    // Measures the committed database as page count times page size.
    const auto size = std::stoull(db.scalar("SELECT page_count * page_size FROM pragma_page_count, pragma_page_size"));
    if (file_bytes > size) {
        // Stands in for the other laws' texts, so that the file has the shipped size.
        db.exec("CREATE TABLE Filler (data BLOB)");
        db.exec("BEGIN");
        constexpr std::size_t chunk = 1 << 20;
        // Adds 1 MiB random blobs until the estimate reaches file_bytes, so the result may exceed
        // it by up to one chunk.
        for (std::size_t done = size; done < file_bytes; done += chunk) {
            db.exec("INSERT INTO Filler VALUES (randomblob(" + std::to_string(chunk) + "))");
        }
        db.exec("COMMIT");
    }
}

}  // namespace fixture
